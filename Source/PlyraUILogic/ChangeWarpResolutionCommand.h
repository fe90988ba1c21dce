#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/IWarpGraphic.h"

#include <string>

class IForwardMapRBF;

/// Gives a control-point warp a new grid. Works on the warp's XML form: the text before the
/// change is kept at construction, the text after it at the first redo, so that undo and every
/// later redo put back exactly those warps without resampling again.
class PLYRAUILOGIC_EXPORT ChangeWarpResolutionCommand : public FocusObjectCommand {
public:
    /// Text "Change Warp Resolution". A null warp model raises PlyraException (InvalidArgument)
    /// "fwdMapRBF cannot be nullptr".
    ChangeWarpResolutionCommand(IWarpGraphic* warpGraphic, IForwardMapRBF* fwdMapRBF, int resolutionX, int resolutionY,
                                QUndoCommand* parent = nullptr);
    ~ChangeWarpResolutionCommand() override;
    /// Focuses the editor, restores the warp from before the change and rebuilds the editor.
    void undo() override;
    /// Focuses the editor, resamples (first time) or restores the resampled warp, and rebuilds
    /// the editor. A warp text the model refuses raises PlyraException (GeneralError) "The warp
    /// could not be restored"; the warp and the editor stay as they were.
    void redo() override;

private:
    // The warp text is written before the command part enters `parent`.
    static std::wstring warpText(IWarpGraphic* warpGraphic, const IForwardMapRBF* fwdMapRBF);
    ChangeWarpResolutionCommand(IWarpGraphic* warpGraphic, IForwardMapRBF* fwdMapRBF, int resolutionX, int resolutionY,
                                std::wstring xmlBefore, QUndoCommand* parent);
    void restore(const std::wstring& xml);

    IWarpGraphic* m_warpGraphic;  // borrowed
    int m_resolutionX;
    int m_resolutionY;
    std::wstring m_xmlBefore;
    std::wstring m_xmlAfter;      // empty until the first redo
    IForwardMapRBF* m_fwdMapRBF;  // borrowed
};
