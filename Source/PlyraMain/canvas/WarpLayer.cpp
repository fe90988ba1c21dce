#include "PlyraMain/canvas/WarpLayer.h"

#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/WarpGraphic.h"

WarpLayer::WarpLayer(QGraphicsView* view, IForwardMap* map, QGraphicsItem* parent) : ProjectorWidgetLayer(parent) {
    if (!map)
        return;
    auto* widget = parent ? qobject_cast<ProjectorWidget*>(parent->toGraphicsObject()) : nullptr;
    m_editor = std::make_unique<WarpGraphic>(map, view, widget, this);
    m_editor->setObjectName(QStringLiteral("warpGraphic"));
    relayUndoSignals(m_editor.get());
    connect(m_editor.get(), &WarpGraphic::focusObject, this, &WarpLayer::handleFocusObject);
}

WarpLayer::~WarpLayer() = default;

std::vector<Point<float, 2>> WarpLayer::getSelectedPoints() {
    return m_editor ? m_editor->getSelectedPoints() : std::vector<Point<float, 2>>();
}

void WarpLayer::focusEditor() {
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

void WarpLayer::flipPoints(bool vertical, bool horizontal) {
    if (m_editor)
        m_editor->flipPoints(vertical, horizontal);
}

void WarpLayer::reset() {
    if (m_editor)
        CanvasGuard::run([&] { m_editor->reset(); });
}

void WarpLayer::addPointAtRightClickMousePos() {
    if (m_editor)
        CanvasGuard::run([&] { m_editor->addPointAtPos(rightClickPosition()); });
}

bool WarpLayer::canDeleteSelectedPoints() {
    return m_editor && m_editor->canDeleteSelectedControlPoints();
}

void WarpLayer::deleteSelectedPoints() {
    if (m_editor)
        CanvasGuard::run([&] { m_editor->deleteSelectedControlPoints(); });
}

void WarpLayer::handleFocusObject(IFocusObject*) {
    Q_EMIT setActiveLayer(ProjectorLayer::Warp);
    focusEditor();
}

QVariant WarpLayer::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemEnabledHasChanged && m_editor)
        m_editor->setEnabled(value.toBool());
    return ProjectorWidgetLayer::itemChange(change, value);
}
