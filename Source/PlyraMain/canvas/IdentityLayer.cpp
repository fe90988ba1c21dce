/*
 * Paints a projector's marker as one filled square with smaller squares on top that form the
 * letters. setIdentityString only stores a text; itemChange copies it to the shown text, or clears
 * that, when the enabled state changes, and paint draws nothing while it is empty. A new text for
 * a layer that is already enabled therefore needs the layer to be disabled and enabled again.
 */
#include "PlyraMain/canvas/IdentityLayer.h"

#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/ProjectorIdentityMarker.h"

#include <QPainter>

namespace {

QPen squarePen(const Point<int, 3>& colour, int width) {
    QPen pen(QColor(colour[0], colour[1], colour[2], 255));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

IdentityLayer::IdentityLayer(QGraphicsView* view, QGraphicsItem* parent) : ProjectorWidgetLayer(parent), m_view(view) {
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsFocusable);
}

IdentityLayer::~IdentityLayer() = default;

void IdentityLayer::setIdentityString(const QString& text) {
    m_identityText = text;
}

QRectF IdentityLayer::boundingRect() const {
    if (!isEnabled())
        return QRectF();
    const auto* widget = qobject_cast<const ProjectorWidget*>(parentObject());
    return widget ? widget->getContentBounds() : QRectF();
}

void IdentityLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (m_shownText.isEmpty())
        return;
    // The layout works in whole units, so fractions are cut: a width of 1919.6 is laid out as
    // 1919.
    const QRectF bounds = boundingRect();
    const Point<int, 2> resolution(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    const std::wstring text = m_shownText.toStdWString();
    Point<int, 2> centre, boxSize, textPosition, textBoxSize;
    ProjectorIdentityMarker::getPositionDetails(centre, boxSize, textPosition, textBoxSize, text, resolution);
    // The same size spaces the letter squares and sets the pen that fills them, so the two must
    // stay equal for the strokes to join.
    const int pixel = textBoxSize[0];
    const std::vector<Point<int, 2>> boxes = AlignmentTestPattern::convertTextToBoxes(textPosition, text, pixel);

    const auto* widget = parentItem();
    const int mode =
        widget && widget->isSelected() ? ProjectorIdentityMarker::Selected : ProjectorIdentityMarker::Plain;
    // A point drawn with a square cap is a filled square as wide as the pen.
    painter->setPen(squarePen(ProjectorIdentityMarker::getBackgroundBoxColor(mode), boxSize[1]));
    painter->drawPoint(QPointF(centre[0], centre[1]));
    painter->setPen(squarePen(ProjectorIdentityMarker::getTextColor(mode), pixel));
    for (const auto& box : boxes)
        painter->drawPoint(QPointF(box[0], box[1]));
}

void IdentityLayer::handleFocusObject(IFocusObject*) {}

QVariant IdentityLayer::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Qt sends this before the state changes: isEnabled still gives the old state and `value`
    // holds the new one. prepareGeometryChange has to come now, because boundingRect depends on
    // the enabled state.
    if (change == ItemEnabledChange) {
        prepareGeometryChange();
        m_shownText = value.toBool() ? m_identityText : QString();
    }
    return ProjectorWidgetLayer::itemChange(change, value);
}
