#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/ControlPointsCommand.h"
#include "PlyraUILogic/FocusObjectCommand.h"

/// Adds points to a graphic. A point added without UID learns its UID and full description at
/// the first redo, so that every later redo puts back the same point with the same UID and the
/// UIDs that later commands recorded stay valid.
class PLYRAUILOGIC_EXPORT AddControlPointsCommand : public ControlPointsCommand, public FocusObjectCommand {
public:
    /// One point; text "Add Control Point".
    AddControlPointsCommand(IProjectorGraphic* graphic, IProjectorGraphic::PointInfo_2Dim point, bool restorePositions,
                            bool keystoneMode, QUndoCommand* parent = nullptr);
    /// A set of points (copied; the argument stays as it is); text "Add Control Points".
    AddControlPointsCommand(IProjectorGraphic* graphic, IProjectorGraphic::PointInfoSet& points, bool restorePositions,
                            bool keystoneMode, QUndoCommand* parent = nullptr);
    ~AddControlPointsCommand() override;
    /// Deletes the UIDs the last redo answered.
    void undo() override;
    /// Adds the points and keeps the UIDs the graphic answers.
    void redo() override;

private:
    IProjectorGraphic::PointInfoSet m_points;  // what redo adds
    IProjectorGraphic::UIDSet m_uids;          // answered by the last redo
    bool m_restorePositions;
};
