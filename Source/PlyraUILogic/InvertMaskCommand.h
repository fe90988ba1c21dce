#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/FocusObjectCommand.h"
#include "PlyraUILogic/IMaskGraphic.h"

/// Inverts a mask; a second inversion restores it, so undo and redo are the same step.
class PLYRAUILOGIC_EXPORT InvertMaskCommand : public FocusObjectCommand {
public:
    /// Text "Invert Mask".
    explicit InvertMaskCommand(IMaskGraphic* maskGraphic, QUndoCommand* parent = nullptr);
    ~InvertMaskCommand() override;
    /// Both focus the mask editor and invert the mask.
    void undo() override;
    void redo() override;

private:
    IMaskGraphic* m_maskGraphic;  // borrowed
};
