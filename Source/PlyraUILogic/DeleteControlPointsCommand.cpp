#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"

#include <QCoreApplication>

DeleteControlPointsCommand::DeleteControlPointsCommand(IProjectorGraphic* graphic,
                                                       const IProjectorGraphic::UIDSet& uids, bool keystoneMode,
                                                       QUndoCommand* parent)
    : DeleteControlPointsCommand(record(graphic, uids), graphic, keystoneMode, parent) {}

DeleteControlPointsCommand::DeleteControlPointsCommand(Recorded recorded, IProjectorGraphic* graphic, bool keystoneMode,
                                                       QUndoCommand* parent)
    : ControlPointsCommand(graphic, keystoneMode, parent), FocusObjectCommand(graphic, parent),
      m_uids(std::move(recorded.uids)), m_deleted(std::move(recorded.points)) {
    setText(QCoreApplication::translate("QObject", "Delete Control Points"));
}

DeleteControlPointsCommand::~DeleteControlPointsCommand() = default;

DeleteControlPointsCommand::Recorded DeleteControlPointsCommand::record(IProjectorGraphic* graphic,
                                                                        const IProjectorGraphic::UIDSet& uids) {
    checkedGraphic(graphic);
    Recorded recorded;
    for (const std::wstring& uid : uids) {
        if (uid.empty())
            continue;
        recorded.uids.insert(uid);
        recorded.points.insert(graphic->getPointInformation(uid));
    }
    if (recorded.points.empty())
        PLYRA_THROW(PlyraException::GeneralError, L"The set of points to remove is empty!");
    return recorded;
}

void DeleteControlPointsCommand::undo() {
    runStep([this] { focusTarget(); }, [this] { m_graphic->addControlPoints(m_deleted, true); });
}

void DeleteControlPointsCommand::redo() {
    runStep([this] { focusTarget(); }, [this] { m_graphic->deleteControlPoints(m_uids); });
}
