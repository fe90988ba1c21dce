/*
 * Supplies the do-nothing defaults that a concrete layer overrides, keeps the two right-click
 * positions, and forwards an editor's undo signals as the layer's own.
 */
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"

#include "PlyraMain/canvas/ProjectorGraphic.h"

ProjectorWidgetLayer::ProjectorWidgetLayer(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

ProjectorWidgetLayer::~ProjectorWidgetLayer() = default;

std::vector<Point<float, 2>> ProjectorWidgetLayer::getSelectedPoints() {
    return {};
}

void ProjectorWidgetLayer::focusEditor() {}

void ProjectorWidgetLayer::setRightClickPositions(const QPointF& itemPosition, const QPointF& screenPosition) {
    m_rightClickPos = itemPosition;
    m_rightClickScreenPos = screenPosition;
}

QRectF ProjectorWidgetLayer::boundingRect() const {
    return QRectF();
}

void ProjectorWidgetLayer::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void ProjectorWidgetLayer::reset() {}

void ProjectorWidgetLayer::addPointAtRightClickMousePos() {}

// Goes with a deleteSelectedPoints() that does nothing; a layer that can refuse a deletion
// overrides both.
bool ProjectorWidgetLayer::canDeleteSelectedPoints() {
    return true;
}

void ProjectorWidgetLayer::deleteSelectedPoints() {}

// Joins signal to signal, so no slot stands between. Call it once per editor: a second call would
// connect again, and each undo command would then be passed on twice.
void ProjectorWidgetLayer::relayUndoSignals(ProjectorGraphic* editor) {
    connect(editor, &ProjectorGraphic::addUndoCommand, this, &ProjectorWidgetLayer::addUndoCommand);
    connect(editor, &ProjectorGraphic::beginUndoMacro, this, &ProjectorWidgetLayer::beginUndoMacro);
    connect(editor, &ProjectorGraphic::endUndoMacro, this, &ProjectorWidgetLayer::endUndoMacro);
}
