/*
 * Turns the brightness map into a small ARGB buffer and stretches that buffer over the map's full
 * resolution when painting. The buffer is filled at construction, after each intensityChanged from
 * the grid, and by updateBU and reset; paint only reads it. Point and polyline edits go to the
 * grid, while boundary mode and circle diameter go straight to the map. Recomputing the buffer
 * does not schedule a repaint by itself.
 */
#include "PlyraMain/canvas/BULayer.h"

#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "Devices/Images.h"
#include "Common/ParallelFor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// The wash has a fifth of the raster's resolution each way.
constexpr int kImageReduction = 5;

}  // namespace

BULayer::BULayer(const QGraphicsView* view, BrightnessUniformity* map, QGraphicsItem* parent)
    : ProjectorWidgetLayer(parent), m_map(map) {
    // Without a map the resolution counts as 0 x 0, which gives a 1 x 1 buffer of zero bytes and
    // an empty bounding rectangle.
    const Point<int, 2> resolution = m_map ? m_map->getResolution() : Point<int, 2>(0, 0);
    // A raster narrower or lower than the reduction still gets one pixel of wash.
    m_width = std::max(1, resolution.x / kImageReduction);
    // The division drops the remainder: a raster of 1923 x 1080 gives a wash of 384 x 216 pixels.
    m_height = std::max(1, resolution.y / kImageReduction);
    auto* widget = parent ? qobject_cast<ProjectorWidget*>(parent->toGraphicsObject()) : nullptr;
    m_grid = std::make_unique<BrightnessGrid>(m_map, view, widget, this);
    m_grid->setObjectName(QStringLiteral("brightnessGrid"));
    connect(m_grid.get(), &BrightnessGrid::intensityChanged, this, &BULayer::updateImageData);
    relayUndoSignals(m_grid.get());
    connect(m_grid.get(), &ProjectorGraphic::focusObject, this, &BULayer::handleFocusObject);
    // Must come before updateImageData, which writes through a raw pointer and never resizes the
    // buffer.
    m_image.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
    updateImageData();
}

BULayer::~BULayer() {
    // The grid is also a child item. Deleting it here takes it out of the layer's children, so the
    // base destructor does not delete it a second time.
    m_grid.reset();
}

void BULayer::updateImageData() {
    if (!m_map)
        return;
    const std::unique_ptr<GrayscaleImage> image = m_map->getImage(m_width, m_height);
    // Scale from wash pixels to image pixels. With an image of the size asked for, both factors
    // are 1 and pixel j is sampled at its centre, j + 0.5; with an image half as wide, a is 0.5
    // and pixel 10 is sampled at 5.25.
    const double a = double(image->getHSize()) / m_width;
    const double b = double(image->getVSize()) / m_height;
    // Rows in parallel: the image's lookups only read, and each row writes its own bytes. The UI
    // thread waits in the loop, so the map does not change meanwhile.
    const GrayscaleImage& values = *image;
    std::uint8_t* const bytes = m_image.data();
    const int width = m_width;
    Common::parallelFor(0, m_height, [&](int i) {
        std::uint8_t* pixel = bytes + static_cast<std::size_t>(i) * width * 4;
        for (int j = 0; j < width; ++j, pixel += 4)
            BlendRenderer::tintPixel(values.getValue(float((j + 0.5) * a), float((i + 0.5) * b)), pixel);
    });
    m_transparent = BlendRenderer::isTransparent(m_image.data(), m_image.size() / 4);
}

QRectF BULayer::boundingRect() const {
    const Point<int, 2> resolution = m_map ? m_map->getResolution() : Point<int, 2>(0, 0);
    return QRectF(0, 0, resolution.x, resolution.y);
}

void BULayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // A wash of full intensity everywhere is transparent throughout: drawn over the canvas it
    // would leave every pixel as it was.
    if (m_transparent)
        return;
    // This QImage wraps m_image without copying it, so the buffer must stay in place until
    // drawImage returns. Each row is m_width * 4 bytes with no padding, as updateImageData writes
    // it.
    const QImage image(m_image.data(), m_width, m_height, m_width * 4, QImage::Format_ARGB32);
    painter->drawImage(boundingRect(), image);
}

QVariant BULayer::itemChange(GraphicsItemChange change, const QVariant& value) {
    // The null check covers a change of the enabled state that arrives while there is no grid.
    if (change == ItemEnabledHasChanged && m_grid)
        m_grid->setEnabled(value.toBool());
    return ProjectorWidgetLayer::itemChange(change, value);
}

void BULayer::mirrorPoints(bool first, bool second) {
    m_grid->mirrorPoints(first, second);
}

void BULayer::setSnapIndex(QPoint index) {
    m_grid->setSnapIndex(index);
}

std::vector<Point<float, 2>> BULayer::getSelectedPoints() {
    return m_grid->getSelectedPoints();
}

void BULayer::focusEditor() {
    m_grid->setFocus(Qt::OtherFocusReason);
}

void BULayer::addPointAtRightClickMousePos() {
    const QPointF pos = rightClickPosition();
    m_grid->addBUPoint({float(pos.x()), float(pos.y())});
}

void BULayer::deleteSelectedPoints() {
    m_grid->deleteSelectedControlPoints();
}

void BULayer::removePolygonSegments() {
    m_grid->deleteSelectedPolylineSegments();
}

void BULayer::updateBU() {
    m_grid->clearSelectedPoints();
    updateImageData();
}

void BULayer::reset() {
    Q_EMIT resetBUButtons();
    m_grid->reset();
    // Called directly, so the wash follows the map whether or not the grid's reset emits
    // intensityChanged.
    updateImageData();
}

void BULayer::editBrightness() {
    m_grid->showGainControl();
}

void BULayer::handleFocusObject(IFocusObject*) {
    Q_EMIT setActiveLayer(ProjectorLayer::BrightnessUniformity);
    focusEditor();
}

bool BULayer::isBUBoundaryMode() const {
    return m_map->isBUBoundaryMode();
}

bool BULayer::isSegmentSelected() const {
    return m_grid->isSegmentSelected();
}

double BULayer::getBUCircleDiameter() const {
    return m_map->getBUCircleDiameter();
}

double BULayer::getBUCircleDiameterDefault() {
    return BrightnessUniformity::kDiameterDefault;
}

void BULayer::setBUBoundaryMode(bool value) {
    m_map->setBUBoundaryMode(value);
}

void BULayer::setBUCircleDiameter(double diameter) {
    m_map->setBUCircleDiameter(diameter);
}

void BULayer::createPolylineFromSelected() {
    m_grid->createPolylineFromSelected(BrightnessGrid::OpenPolyline);
}

void BULayer::createPolygonFromSelected() {
    m_grid->createPolylineFromSelected(BrightnessGrid::ClosedPolygon);
}
