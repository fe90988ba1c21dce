#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/ICanvasScene.h"
#include "PlyraUILogic/IProjectorGraphic.h"

class QUndoCommand;

/// The common part of the point commands: the graphic they edit, and the canvas's keystone
/// mode, pinned to the command's own while a step edits and put back afterwards to the mode
/// that was in force when the command was made.
class PLYRAUILOGIC_EXPORT ControlPointsCommand {
public:
    ControlPointsCommand(const ControlPointsCommand&) = default;
    ControlPointsCommand& operator=(const ControlPointsCommand&) = default;

protected:
    /// A null graphic raises PlyraException (GeneralError) "The projector graphic cannot be
    /// null!", a graphic without scene "The canvas scene cannot be null!". `parent` is not
    /// used: the command part of the subclass carries it.
    ControlPointsCommand(IProjectorGraphic* graphic, bool keystoneMode, QUndoCommand* parent = nullptr);
    virtual ~ControlPointsCommand();

    /// Both set the scene's keystone mode to the command's.
    void redoState();
    void undoState();
    /// Sets the scene's keystone mode to the one found at construction.
    void restoreKeystoneState();

    /// Runs one step: the command's keystone mode, the focus, `edit`, then the mode found at
    /// construction again, also when the focus or the edit throws.
    template <typename Focus, typename Edit>
    void runStep(Focus&& focus, Edit&& edit) {
        try {
            redoState();
            focus();
            edit();
        } catch (...) {
            restoreAfterFailure();
            throw;
        }
        restoreKeystoneState();
    }

    /// The checks of the constructor, for subclasses that must look at the graphic before their
    /// command part is made; answers the graphic.
    static IProjectorGraphic* checkedGraphic(IProjectorGraphic* graphic);

    IProjectorGraphic* m_graphic;  // borrowed
    ICanvasScene* m_scene;         // borrowed, the graphic's at construction

private:
    /// restoreKeystoneState while an exception is in flight; a second failure is logged, so the
    /// first one reaches the caller.
    void restoreAfterFailure() noexcept;

    bool m_keystoneMode;            // the mode to edit in
    bool m_keystoneAtConstruction;  // the scene's mode when the command was made
};
