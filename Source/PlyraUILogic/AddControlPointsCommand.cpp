#include "PlyraUILogic/AddControlPointsCommand.h"

#include <QCoreApplication>

AddControlPointsCommand::AddControlPointsCommand(IProjectorGraphic* graphic, IProjectorGraphic::PointInfo_2Dim point,
                                                 bool restorePositions, bool keystoneMode, QUndoCommand* parent)
    : ControlPointsCommand(graphic, keystoneMode, parent),
      FocusObjectCommand(graphic, parent), m_points{std::move(point)}, m_restorePositions(restorePositions) {
    setText(QCoreApplication::translate("QObject", "Add Control Point"));
}

AddControlPointsCommand::AddControlPointsCommand(IProjectorGraphic* graphic, IProjectorGraphic::PointInfoSet& points,
                                                 bool restorePositions, bool keystoneMode, QUndoCommand* parent)
    : ControlPointsCommand(graphic, keystoneMode, parent), FocusObjectCommand(graphic, parent), m_points(points),
      m_restorePositions(restorePositions) {
    setText(QCoreApplication::translate("QObject", "Add Control Points"));
}

AddControlPointsCommand::~AddControlPointsCommand() = default;

void AddControlPointsCommand::undo() {
    runStep([this] { focusTarget(); }, [this] { m_graphic->deleteControlPoints(m_uids); });
}

void AddControlPointsCommand::redo() {
    runStep([this] { focusTarget(); },
            [this] {
                m_uids = m_graphic->addControlPoints(m_points, m_restorePositions);
                if (m_uids.empty() || m_points.empty() || !m_points.begin()->uid.empty())
                    return;
                // The point without UID (there is at most one: the set orders by UID) is replaced
                // by the description of each UID that none of the other points brought, so that
                // a later redo re-creates it under the same UID; the other points stay.
                IProjectorGraphic::PointInfoSet learned(std::next(m_points.begin()), m_points.end());
                for (const std::wstring& uid : m_uids)
                    if (learned.find(IProjectorGraphic::PointInfo_2Dim(0, 0, 0, 0, -1, -1.0, uid)) == learned.end())
                        learned.insert(m_graphic->getPointInformation(uid));
                m_points = std::move(learned);
            });
}
