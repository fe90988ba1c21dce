#include "PlyraUILogic/MoveControlPointsCommand.h"

#include <QCoreApplication>

MoveControlPointsCommand::MoveControlPointsCommand(IProjectorGraphic* graphic, const IProjectorGraphic::MoveSet& moves,
                                                   bool alreadyMoved, bool keystoneMode, QUndoCommand* parent)
    : ControlPointsCommand(graphic, keystoneMode, parent), FocusObjectCommand(graphic, parent),
      m_alreadyMoved(alreadyMoved), m_moves(moves) {
    for (const auto& [uid, offset] : m_moves)
        m_inverseMoves.emplace(uid, offset * -1.0);
    setText(getCommandText());
}

MoveControlPointsCommand::~MoveControlPointsCommand() = default;

QString MoveControlPointsCommand::getCommandText() {
    return QCoreApplication::translate("QObject", "Move Control Points");
}

void MoveControlPointsCommand::undo() {
    runStep([this] { focusTarget(); }, [this] { m_graphic->moveControlPoints(m_inverseMoves); });
}

void MoveControlPointsCommand::redo() {
    runStep([this] { focusTarget(); },
            [this] {
                if (m_firstRedo && m_alreadyMoved) {
                    m_firstRedo = false;
                    return;
                }
                m_graphic->moveControlPoints(m_moves);
            });
}
