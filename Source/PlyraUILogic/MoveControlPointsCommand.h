#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/ControlPointsCommand.h"
#include "PlyraUILogic/FocusObjectCommand.h"

#include <QString>

/// Moves points by offsets. A move the user already made by dragging is recorded with
/// `alreadyMoved` and is not applied a second time when the stack pushes the command.
class PLYRAUILOGIC_EXPORT MoveControlPointsCommand : public ControlPointsCommand, public FocusObjectCommand {
public:
    /// Text "Move Control Points". The moves are not checked: an empty set moves nothing.
    MoveControlPointsCommand(IProjectorGraphic* graphic, const IProjectorGraphic::MoveSet& moves, bool alreadyMoved,
                             bool keystoneMode, QUndoCommand* parent = nullptr);
    ~MoveControlPointsCommand() override;
    /// Moves by the opposite offsets.
    void undo() override;
    /// Moves by the offsets, except at the first redo of an already made move.
    void redo() override;

    /// The translated "Move Control Points", the command's text.
    static QString getCommandText();

private:
    bool m_firstRedo = true;
    bool m_alreadyMoved;
    IProjectorGraphic::MoveSet m_moves;
    IProjectorGraphic::MoveSet m_inverseMoves;
};
