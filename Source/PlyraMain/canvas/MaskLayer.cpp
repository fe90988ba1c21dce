#include "PlyraMain/canvas/MaskLayer.h"

#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskingImage.h"
#include "Common/ParallelFor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kImageReduction = 5;  // the overlay has a fifth of the raster's resolution each way
constexpr int kRowsATask = 16;

ProjectorWidget* projectorWidgetOf(QGraphicsItem* parent) {
    return parent ? qobject_cast<ProjectorWidget*>(parent->toGraphicsObject()) : nullptr;
}

}  // namespace

MaskLayer::MaskLayer(QGraphicsView* view, Mask* mask, ProjectorLayer layer, QGraphicsItem* parent)
    : ProjectorWidgetLayer(parent), m_mask(mask), m_layer(layer) {
    ProjectorWidget* widget = projectorWidgetOf(parent);
    m_editor = std::make_unique<MaskGraphic>(m_mask, view, widget, this);
    m_editor->setObjectName(QStringLiteral("maskGraphic"));
    m_maskingImage = std::make_unique<MaskingImage>(m_mask);
    // A raster narrower or lower than the reduction still gets a picture of one pixel.
    const Point<int, 2> resolution = m_mask->getResolution();
    m_imageWidth = std::max(1, resolution.x / kImageReduction);
    m_imageHeight = std::max(1, resolution.y / kImageReduction);
    m_pixels.assign(static_cast<std::size_t>(m_imageWidth) * m_imageHeight * 4, 0);
    updateImageData();

    connect(m_editor.get(), &ProjectorGraphic::ctrlPtsMoved, this, &MaskLayer::updateImageData);
    relayUndoSignals(m_editor.get());
    connect(m_editor.get(), &MaskGraphic::focusObject, this, &MaskLayer::handleFocusObject);
    // Points added to the mask reach the widget's `updateMask`, which updates the projector
    // mask's layer; the other masks' layers follow their own editor.
    if (!widget || layer != ProjectorLayer::Mask)
        connect(m_editor.get(), &ProjectorGraphic::maskChanged, this, &MaskLayer::updateMask);
}

MaskLayer::~MaskLayer() {
    m_editor.reset();
}

// ---- The picture ----

void MaskLayer::updateImageData() {
    fillImageData();
    m_transparent = BlendRenderer::isTransparent(m_pixels.data(), m_pixels.size() / 4);
}

void MaskLayer::fillImageData() {
    const Point<int, 2> resolution = m_mask->getResolution();
    const double sx = double(resolution.x) / m_imageWidth;
    const double sy = double(resolution.y) / m_imageHeight;
    // Most places are wholly hidden or wholly visible: their bytes are made once.
    std::array<std::uint8_t, 4> hidden{}, visible{};
    BlendRenderer::tintPixel(0.0f, hidden.data());
    BlendRenderer::tintPixel(1.0f, visible.data());
    const auto tint = [&](float v, std::uint8_t* pixel) {
        if (v == 0.0f)
            std::memcpy(pixel, hidden.data(), 4);
        else if (v == 1.0f)
            std::memcpy(pixel, visible.data(), 4);
        else
            BlendRenderer::tintPixel(v, pixel);
    };

    if (m_mask->isEmptyMask()) {
        const float v = m_mask->getInverted() ? 0.0f : 1.0f;
        std::uint8_t* pixel = m_pixels.data();
        for (int i = 0; i < m_imageWidth * m_imageHeight; ++i, pixel += 4)
            tint(v, pixel);
        return;
    }
    m_maskingImage->updateCurvePoints();
    m_maskingImage->render(static_cast<int>(sx));
    // The rendered lattice is only read from here on, so the rows are sampled side by side.
    const float fx = static_cast<float>(sx);
    const float fy = static_cast<float>(sy);
    const MaskingImage& lattice = *m_maskingImage;
    Common::parallelForRanges(0, m_imageHeight, kRowsATask, [&](Common::IndexRange rows) {
        for (int i = rows.begin(); i < rows.end(); ++i) {
            const float y = (static_cast<float>(i) + 0.5f) * fy;
            std::uint8_t* pixel = m_pixels.data() + static_cast<std::size_t>(i) * m_imageWidth * 4;
            for (int j = 0; j < m_imageWidth; ++j, pixel += 4)
                tint(lattice.getLatticeValue((static_cast<float>(j) + 0.5f) * fx, y), pixel);
        }
    });
}

QRectF MaskLayer::boundingRect() const {
    const Point<int, 2> resolution = m_mask->getResolution();
    return QRectF(0, 0, resolution.x, resolution.y);
}

void MaskLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // A picture of no hidden place is transparent throughout: drawn over the canvas it would
    // leave every pixel as it was.
    if (m_transparent)
        return;
    const QImage image(m_pixels.data(), m_imageWidth, m_imageHeight, m_imageWidth * 4, QImage::Format_ARGB32);
    painter->drawImage(boundingRect(), image);
}

// ---- Slots ----

void MaskLayer::updateMask() {
    CanvasGuard::run([&] {
        m_editor->refreshControl();
        updateImageData();
    });
    update();
}

void MaskLayer::invertMask() {
    CanvasGuard::run([&] { m_editor->undoableInvert(); });
}

void MaskLayer::reset() {
    CanvasGuard::run([&] { m_editor->reset(); });
}

void MaskLayer::addPointAtRightClickMousePos() {
    const QPointF at = rightClickPosition();
    CanvasGuard::run([&] { m_editor->addPoint(Point<double, 2>(at.x(), at.y())); });
}

void MaskLayer::deleteSelectedPoints() {
    CanvasGuard::run([&] { m_editor->deleteSelectedControlPoints(); });
}

void MaskLayer::handleFocusObject(IFocusObject*) {
    Q_EMIT setActiveLayer(m_layer);
    focusEditor();
}

void MaskLayer::mirrorPoints(bool vertical, bool horizontal) {
    m_editor->mirrorPoints(vertical, horizontal);
}

std::vector<Point<float, 2>> MaskLayer::getSelectedPoints() {
    return m_editor->getSelectedPoints();
}

void MaskLayer::focusEditor() {
    m_editor->setFocus(Qt::OtherFocusReason);
}
