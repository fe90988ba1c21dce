#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/ControlPointsCommand.h"
#include "PlyraUILogic/FocusObjectCommand.h"

/// Removes points from a graphic; undo puts them back with their UIDs at their positions.
class PLYRAUILOGIC_EXPORT DeleteControlPointsCommand : public ControlPointsCommand, public FocusObjectCommand {
public:
    /// Text "Delete Control Points". Empty UIDs are skipped; with none left construction raises
    /// PlyraException (GeneralError) "The set of points to remove is empty!". A UID that names
    /// no point raises the graphic's own exception.
    DeleteControlPointsCommand(IProjectorGraphic* graphic, const IProjectorGraphic::UIDSet& uids, bool keystoneMode,
                               QUndoCommand* parent = nullptr);
    ~DeleteControlPointsCommand() override;
    /// Adds the recorded points again, at their recorded positions.
    void undo() override;
    /// Deletes the points.
    void redo() override;

private:
    struct Recorded {
        IProjectorGraphic::UIDSet uids;
        IProjectorGraphic::PointInfoSet points;
    };
    // Everything that can fail is asked before the command part enters `parent`.
    static Recorded record(IProjectorGraphic* graphic, const IProjectorGraphic::UIDSet& uids);
    DeleteControlPointsCommand(Recorded recorded, IProjectorGraphic* graphic, bool keystoneMode, QUndoCommand* parent);

    IProjectorGraphic::UIDSet m_uids;           // to delete
    IProjectorGraphic::PointInfoSet m_deleted;  // their full descriptions
};
