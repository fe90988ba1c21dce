/*
 * Draws one projector on the canvas as a movable item, a title bar above a frame, and stacks the
 * editing layers of its set inside. initializeLayers builds the layers; unique pointers own them
 * and m_layers only finds them by key. The canvas, when there is one, decides which layer is
 * enabled, so a change is requested by signal and takes effect through setEnabledLayer. Painting
 * leaves behind the button rectangles that the hover and press handlers test. A drag moves the
 * whole selection from mouseMoveEvent, and mouseReleaseEvent settles it into grid cells.
 */
#include "PlyraMain/canvas/ProjectorWidget.h"

#include "PlyraMain/canvas/BackgroundImageLayer.h"
#include "PlyraMain/canvas/BULayer.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/BrightnessSlider.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/canvas/ICanvasHost.h"
#include "PlyraMain/canvas/IdentityLayer.h"
#include "PlyraMain/canvas/LineSegmentsRelay.h"
#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraMain/canvas/ProjectorContextMenu.h"
#include "PlyraMain/canvas/SurfaceSnapGuide.h"
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/canvas/WarpLayer.h"
#include "PlyraMain/dialogs/ObsoletePlyraDialog.h"
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraMain/shell/PastedLayerContext.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraUILogic/ChangeGlobalIntensityCommand.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/WidgetPlacement.h"
#include "DeviceHub/DeviceManager.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QActionGroup>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <optional>

namespace {

// These sizes are in screen pixels and must be multiplied by getUnscaleFactor() before use in item
// coordinates, so that the frame and bar keep their size on screen at any zoom.
constexpr double kFrameMargin = 15.0;  // screen pixels around the content
constexpr double kTitleHeight = 40.0;  // screen pixels above the frame
constexpr double kSideMargin = 5.0;
constexpr double kIconSize = 16.0;
// 2 + 4 + 8 + 128: blend, mask, brightness uniformity and screen mask. The layer bits outside it
// are warp, identify, blend mask and mapper mask, which keyPressEvent relies on to pick what Enter
// sends.
constexpr int kLayersSentWithoutWarp = 142;

const QColor kFrameColour(146, 146, 146);
const QColor kOfflineNameColour(255, 159, 26);

struct Palette {
    QColor title, outline, bottomLine, fill;
};

// Selection wins over the pointer: a selected bar stays blue whether or not the pointer is on it.
Palette titlePalette(bool selected, bool pointerOverBar) {
    if (selected)
        return {QColor(111, 154, 211), QColor(144, 184, 226), QColor(87, 128, 183), QColor(120, 163, 222)};
    if (pointerOverBar)
        return {QColor(128, 128, 128), QColor(176, 176, 176), QColor(121, 121, 121), QColor(153, 153, 153)};
    return {QColor(100, 100, 100), QColor(136, 136, 136), QColor(70, 70, 70), QColor(120, 120, 120)};
}

// Used for the button under the pointer only. The title colour is left invalid because drawButton
// never reads it; the bar itself is filled from titlePalette.
Palette hoverPalette(bool selected) {
    if (selected)
        return {QColor(), QColor(170, 210, 252), QColor(100, 141, 196), QColor(146, 189, 248)};
    return {QColor(), QColor(176, 176, 176), QColor(121, 121, 121), QColor(153, 153, 153)};
}

// Equal when |a - b| * 10^12 <= min(|a|, |b|), as Qt's fuzzy comparison.
bool fuzzyEqual(double a, double b) {
    // The tolerance is relative, so it grows with the values: 1920 and 1920.000000001 differ by
    // 1e-9, which gives 1000 <= 1920 and counts as equal. Against zero there is no tolerance, as
    // the right side is 0: zero equals only zero.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

bool fuzzyEqual(const QRectF& a, const QRectF& b) {
    // Compares the four edges rather than position and size, so a rectangle that moved and one
    // that grew both count as changed.
    return fuzzyEqual(a.left(), b.left()) && fuzzyEqual(a.top(), b.top()) && fuzzyEqual(a.right(), b.right()) &&
           fuzzyEqual(a.bottom(), b.bottom());
}

// The outline width is given in screen pixels and scaled by u here. The bottom line is drawn last
// so that it covers the lower edge of the outline.
void drawButton(QPainter* painter, const QRectF& button, const Palette& colours, double u, double outlineWidth) {
    painter->setBrush(colours.fill);
    QPen outline(colours.outline);
    outline.setWidthF(outlineWidth * u);
    painter->setPen(outline);
    painter->drawRect(button);
    QPen bottom(colours.bottomLine);
    bottom.setWidthF(outlineWidth * u);
    painter->setPen(bottom);
    painter->drawLine(button.bottomLeft(), button.bottomRight());
}

// The bar's icons, read from the resources once; painted on the UI thread only.
const QImage& barIcon(const QString& resource) {
    // References into a std::map stay valid when later icons are added, so callers may hold the
    // returned reference. A picture that fails to load is kept as a null image and is not tried
    // again.
    static std::map<QString, QImage> icons;
    auto found = icons.find(resource);
    if (found == icons.end())
        found = icons.emplace(resource, QImage(resource)).first;
    return found->second;
}

}  // namespace

ProjectorWidget::ProjectorWidget(const QGraphicsView* view, ICanvasHost* scene, PlyraControl::Set* set,
                                 QGraphicsItem* parent)
    : QGraphicsObject(parent), m_view(view), m_scene(scene), m_set(set), m_uid(set->getUID()),
      m_lineSegments(std::make_shared<LineSegmentsRelay>()) {
    const Point<int, 2> resolution = m_set->getResolution();
    m_projectorRect = QRectF(0, 0, resolution[0], resolution[1]);
    const Point<int, 2> position = m_set->getCanvasPosition();
    // The settled and the pending cell start equal. They differ only during a drag, when the
    // pending one follows the pointer and the settled one remembers where to go back to.
    m_gridIndex = m_pendingGridIndex = QPoint(position[0], position[1]);

    // Qt needs these types registered by name before it can carry them through queued signal
    // connections.
    qRegisterMetaType<PlyraProjectorUID>("PlyraProjectorUID");
    qRegisterMetaType<ProjectorLayer>("ProjectorLayer");
    setAcceptHoverEvents(true);
    // Focusable is what lets keyPressEvent receive Enter and the clipboard keys. Position changes
    // are not requested through the flags, so itemChange handles selection and passes the rest on.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable);

    m_snapGuide = std::make_unique<SurfaceSnapGuide>(this);

    m_brightnessSlider =
        std::make_unique<BrightnessSlider>(m_set->getBrightnessUniformity()->getGlobalIntensity(), this);
    m_brightnessSlider->setObjectName(QStringLiteral("brightnessSlider"));

    initializeLayers();

    m_identityLayer = std::make_unique<IdentityLayer>(const_cast<QGraphicsView*>(m_view), this);
    m_identityLayer->setObjectName(QStringLiteral("identityLayer"));
    // The identity layer is registered after initializeLayers, which has already asked the canvas
    // to enable Warp. The setEnabledLayer call at the end of the constructor therefore has to run
    // after this line, or the identity layer would miss its enabled state and stacking value.
    m_layers[ProjectorLayer::Identify] = m_identityLayer.get();

    calculateContentBounds();
    // calculateContentBounds places the widget only when the bounds changed, so the placement is
    // made here regardless.
    moveToCell();

    ensureTestPatternColour();
    setEnabledLayer(m_scene ? m_scene->getEnabledLayer() : ProjectorLayer::Warp);
}

ProjectorWidget::~ProjectorWidget() {
    // Lines still being evaluated find no receiver from here on.
    m_lineSegments->detach();
    // The grid-size pop-up was given the warp editor, so it goes before the warp layer. The layers
    // then go in the reverse of their building order, which keeps the warp editor alive until the
    // brightness layer connected to it is gone.
    m_warpResolutionDialog.reset();
    m_brightnessSlider.reset();
    m_identityLayer.reset();
    m_backgroundImageLayer.reset();
    m_buLayer.reset();
    m_screenMaskLayer.reset();
    m_mapperMaskLayer.reset();
    m_blendMaskLayer.reset();
    m_maskLayer.reset();
    m_blendLayer.reset();
    m_warpLayer.reset();
}

// Builds every layer except the identity layer, and may replace existing ones. The undo stack is
// reset first, because commands recorded against the old layers no longer apply. The order
// matters: the blend layer connects to the blend mask's editor and the brightness layer to the
// warp editor, so the masks come before the blend and the warp before the brightness grid.
void ProjectorWidget::initializeLayers() {
    Q_EMIT resetUndoStack();
    initializeMaskLayers();
    initializeBlendLayer();
    initializeWarpLayer();
    initializeBULayer();
    m_backgroundImageLayer =
        std::make_unique<BackgroundImageLayer>(const_cast<QGraphicsView*>(m_view), m_set->getForwardMap(), this);
    m_backgroundImageLayer->setObjectName(QStringLiteral("backgroundImageLayer"));
    m_layers[ProjectorLayer::BackgroundImage] = m_backgroundImageLayer.get();
    // Fresh layers start on Warp, and so does the canvas: it gives every widget the layer.
    if (m_scene)
        m_scene->setEnabledLayer(ProjectorLayer::Warp);
    update();
}

void ProjectorWidget::initializeWarpLayer() {
    // The grid-size pop-up edits through the editor that goes.
    if (m_warpLayer)
        m_warpResolutionDialog.reset();
    // The new layer stays in a local until it is fully wired, so the old one remains in place and
    // able to take line deliveries until the relay has been pointed at the new editor.
    auto layer = std::make_unique<WarpLayer>(const_cast<QGraphicsView*>(m_view), m_set->getForwardMap(), this);
    layer->setObjectName(QStringLiteral("warpLayer"));
    WarpGraphic* editor = layer->getWarpGraphic();
    if (editor) {
        connect(editor, &ProjectorGraphic::ctrlPtsMoved, this, &ProjectorWidget::updateAllBlends);
        connect(editor, &ProjectorGraphic::clearToolTip, this, &ProjectorWidget::clearToolTip);
        if (auto* canvas = dynamic_cast<CanvasScene*>(m_scene)) {
            // A rebuilt editor starts in the canvas's modes and follows them.
            if (canvas->getSpringMode())
                editor->setSpringMode(true);
            if (canvas->getOffsetLabels())
                editor->setOffsetLabels(true);
            if (canvas->getKeystoneMode())
                editor->setKeystoneMode(true);
            connect(canvas, &CanvasScene::springModeChanged, editor, &WarpGraphic::setSpringMode);
            connect(canvas, &CanvasScene::offsetLabelsChanged, editor, &WarpGraphic::setOffsetLabels);
            connect(canvas, &CanvasScene::keystoneModeChanged, editor, &WarpGraphic::setKeystoneMode);
        }
        // The editor is told of each new view scale only when the view is a CanvasView; with
        // another view type zoomChanged is never connected here.
        if (const auto* view = qobject_cast<const CanvasView*>(m_view))
            connect(view, &CanvasView::hasNewScale, editor, &WarpGraphic::zoomChanged);
    }
    connect(layer.get(), &WarpLayer::addUndoCommand, this, &ProjectorWidget::addUndoCommand);
    connect(layer.get(), &WarpLayer::beginUndoMacro, this, &ProjectorWidget::beginUndoMacro);
    connect(layer.get(), &WarpLayer::endUndoMacro, this, &ProjectorWidget::endUndoMacro);
    connect(layer.get(), &WarpLayer::setActiveLayer, this, &ProjectorWidget::handleSetActiveLayer);
    // The evaluated lines go to the new editor before the old one is deleted: a delivery in
    // progress reaches the old one, and returns, before it goes.
    if (editor)
        m_lineSegments->setTarget([editor](const WarpLineSegmentList& lines) { editor->updateLineSegments(lines); });
    else
        m_lineSegments->setTarget({});
    // This assignment deletes the old layer. m_layers holds bare pointers, so its entry must be
    // replaced together with the owner or getLayer would return a deleted layer.
    m_warpLayer = std::move(layer);
    m_layers[ProjectorLayer::Warp] = m_warpLayer.get();
}

WarpGraphic* ProjectorWidget::getWarpGraphic() const {
    return m_warpLayer ? m_warpLayer->getWarpGraphic() : nullptr;
}

// Returns 0 both when the warp layer is not built and when it has no editor.
int ProjectorWidget::getNumControlPoints() const {
    const WarpGraphic* editor = getWarpGraphic();
    return editor ? editor->getNumCtrlPoints() : 0;
}

void ProjectorWidget::initializeBlendLayer() {
    // Without a canvas there is no model: the layer is then built with no blend state manager and
    // the side panel is not told of edge blend changes.
    PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr;
    m_blendLayer = std::make_unique<BlendLayer>(const_cast<QGraphicsView*>(m_view), m_set->getBlend(),
                                                model ? model->getBlendStateManager() : nullptr, this);
    m_blendLayer->setObjectName(QStringLiteral("blendLayer"));
    m_layers[ProjectorLayer::Blend] = m_blendLayer.get();
    if (auto* canvas = dynamic_cast<CanvasScene*>(m_scene))
        connect(canvas, &CanvasScene::addingEdgeBlendChanged, m_blendLayer.get(),
                &BlendLayer::setAddEdgeBlendPanelVisible);
    if (model)
        connect(m_blendLayer.get(), &BlendLayer::edgeBlendCountChanged, model,
                &PlyraModel::requestSidePanelFixedButtonUpdate);
    connect(m_blendLayer.get(), &BlendLayer::addUndoCommand, this, &ProjectorWidget::addUndoCommand);
    connect(m_blendLayer.get(), &BlendLayer::beginUndoMacro, this, &ProjectorWidget::beginUndoMacro);
    connect(m_blendLayer.get(), &BlendLayer::endUndoMacro, this, &ProjectorWidget::endUndoMacro);
    connect(m_blendLayer.get(), &BlendLayer::setActiveLayer, this, &ProjectorWidget::handleSetActiveLayer);
    connect(m_blendLayer.get(), &BlendLayer::resetUndoStack, this, &ProjectorWidget::resetUndoStack);
    // A changed blend mask changes the blends.
    if (m_blendMaskLayer)
        connect(m_blendMaskLayer->getEditor(), &ProjectorGraphic::ctrlPtsMoved, m_blendLayer.get(),
                &BlendLayer::latentBlendUpdate);
}

void ProjectorWidget::initializeMaskLayers() {
    // The table holds references to the owning members, so assigning through m.layer replaces the
    // member itself. A mask added here needs its own ProjectorLayer key, since a shared key would
    // overwrite the other mask's entry in m_layers.
    const struct {
        std::unique_ptr<MaskLayer>& layer;
        Mask* mask;
        ProjectorLayer key;
        const char* name;
    } masks[] = {{m_maskLayer, m_set->getMask(), ProjectorLayer::Mask, "maskLayer"},
                 {m_blendMaskLayer, m_set->getBlendMask(), ProjectorLayer::BlendMask, "blendMaskLayer"},
                 {m_mapperMaskLayer, m_set->getMapperMask(), ProjectorLayer::MapperMask, "mapperMaskLayer"},
                 {m_screenMaskLayer, m_set->getScreenMask(), ProjectorLayer::ScreenMask, "screenMaskLayer"}};
    for (const auto& m : masks) {
        m.layer = std::make_unique<MaskLayer>(const_cast<QGraphicsView*>(m_view), m.mask, m.key, this);
        MaskLayer* layer = m.layer.get();
        layer->setObjectName(QString::fromLatin1(m.name));
        m_layers[m.key] = layer;
        connect(layer->getEditor(), &ProjectorGraphic::clearToolTip, this, &ProjectorWidget::clearToolTip);
        connect(layer, &MaskLayer::addUndoCommand, this, &ProjectorWidget::addUndoCommand);
        connect(layer, &MaskLayer::beginUndoMacro, this, &ProjectorWidget::beginUndoMacro);
        connect(layer, &MaskLayer::endUndoMacro, this, &ProjectorWidget::endUndoMacro);
        connect(layer, &MaskLayer::setActiveLayer, this, &ProjectorWidget::handleSetActiveLayer);
    }
}

void ProjectorWidget::initializeBULayer() {
    m_buLayer = std::make_unique<BULayer>(m_view, m_set->getBrightnessUniformity(), this);
    m_buLayer->setObjectName(QStringLiteral("buLayer"));
    // The brightness layer keeps its own copy of the grid cell, so it is told of the cell here and
    // again in setIndex.
    m_buLayer->setSnapIndex(m_gridIndex);
    m_layers[ProjectorLayer::BrightnessUniformity] = m_buLayer.get();
    // Moved warp points make the brightness image out of date, which is why the warp layer has to
    // exist before this runs.
    if (WarpGraphic* warp = getWarpGraphic())
        connect(warp, &ProjectorGraphic::ctrlPtsMoved, m_buLayer.get(), &BULayer::updateImageData);
    connect(m_buLayer.get(), &BULayer::resetBUButtons, this, &ProjectorWidget::resetBUButtons);
    connect(m_buLayer->getGrid(), &ProjectorGraphic::clearToolTip, this, &ProjectorWidget::clearToolTip);
    connect(m_buLayer.get(), &BULayer::addUndoCommand, this, &ProjectorWidget::addUndoCommand);
    connect(m_buLayer.get(), &BULayer::beginUndoMacro, this, &ProjectorWidget::beginUndoMacro);
    connect(m_buLayer.get(), &BULayer::endUndoMacro, this, &ProjectorWidget::endUndoMacro);
    connect(m_buLayer.get(), &BULayer::setActiveLayer, this, &ProjectorWidget::handleSetActiveLayer);
}

std::wstring ProjectorWidget::getProjectorName() const {
    return m_set->getName();
}

ProjectorWidgetLayer* ProjectorWidget::getLayer(ProjectorLayer layer) const {
    const auto found = m_layers.find(layer);
    return found == m_layers.end() ? nullptr : found->second;
}

// The canvas is the authority on the enabled layer; m_enabledLayer only answers for a widget used
// without one. Code in this class should ask here and not read the member.
ProjectorLayer ProjectorWidget::enabledLayer() const {
    return m_scene ? m_scene->getEnabledLayer() : m_enabledLayer;
}

bool ProjectorWidget::isKeystoneMode() const {
    return m_scene && m_scene->getKeystoneMode();
}

ICanvasScene* ProjectorWidget::canvasScene() const {
    return m_scene;
}

bool ProjectorWidget::canvasEditsScreenMask() const {
    return enabledLayer() == ProjectorLayer::ScreenMask;
}

double ProjectorWidget::getUnscaleFactor() const {
    // Item units per screen pixel: at a view scale of 0.5 it is 2, so a 15 pixel margin takes 30
    // item units. It reads only the horizontal scale, which presumes a view scaled evenly and not
    // rotated.
    return m_view ? 1.0 / m_view->transform().m11() : 1.0;
}

// Identify and BackgroundImage have no name here, as the names serve the layer clipboard and its
// paste question.
QString ProjectorWidget::layerDisplayName(ProjectorLayer layer) {
    switch (layer) {
    case ProjectorLayer::Warp: return QStringLiteral("Warp");
    case ProjectorLayer::Blend: return QStringLiteral("Blend");
    case ProjectorLayer::Mask: return QStringLiteral("Mask");
    case ProjectorLayer::BrightnessUniformity: return QStringLiteral("Brightness Uniformity");
    case ProjectorLayer::BlendMask: return QStringLiteral("Blend Mask");
    case ProjectorLayer::MapperMask: return QStringLiteral("Mapper Mask");
    case ProjectorLayer::ScreenMask: return QStringLiteral("Screen Mask");
    default: return QString();
    }
}

// --- Geometry and placement ---

QRectF ProjectorWidget::getRubberBandRect() const {
    // This rectangle is the frame around the content without the title bar. mousePressEvent uses
    // its edge to separate presses on the content from presses that can start a drag.
    const double margin = kFrameMargin * getUnscaleFactor();
    return m_contentBounds.adjusted(-margin, -margin, margin, margin);
}

QRectF ProjectorWidget::boundingRect() const {
    // The result depends on the view scale as well as the content. With 1920x1080 content at scale
    // 0.5, the frame runs from (-30, -30) to (1950, 1110), and the sides and title bar extend it
    // to (-40, -110) and (1960, 1120). A zoom therefore changes the geometry even when no data
    // moved, which updateSize takes into account.
    const double u = getUnscaleFactor();
    return getRubberBandRect().adjusted(-kSideMargin * u, -kTitleHeight * u, kSideMargin * u, kSideMargin * u);
}

void ProjectorWidget::calculateContentBounds() {
    // The editors' data joins the raster.
    QRectF bounds = m_projectorRect;
    if (const WarpGraphic* warp = getWarpGraphic())
        bounds = bounds.united(warp->calculatedBounds());
    if (m_blendLayer)
        bounds = bounds.united(m_blendLayer->boundingRect());
    if (m_buLayer)
        bounds = bounds.united(m_buLayer->getGrid()->calculatedBounds());
    if (m_maskLayer)
        bounds = bounds.united(m_maskLayer->getEditor()->calculatedBounds());
    // Stopping here on equal bounds avoids a needless geometry change and placement each time an
    // editor is refreshed.
    if (fuzzyEqual(bounds, m_contentBounds))
        return;
    // Must come before m_contentBounds changes: the scene's index still has the item under its old
    // bounding rectangle, and boundingRect is computed from this member.
    prepareGeometryChange();
    m_contentBounds = bounds;
    moveToCell();
}

// Centres the content, not the item's origin. For a cell at x 1000 that is 800 wide and content
// 400 wide starting at -20, x is 1000 + 400 - 200 + 20 = 1220, so the content covers 1200 to 1600,
// with 200 free on both sides. Without a canvas the widget stays where it is.
QPointF ProjectorWidget::centredPosition(const QPoint& index) const {
    if (!m_scene)
        return pos();
    const QPointF cell = m_scene->getCellPosition(index);
    const QSizeF size = m_scene->getCellSize();
    return QPointF(cell.x() + size.width() / 2 - m_contentBounds.width() / 2 - m_contentBounds.left(),
                   cell.y() + size.height() / 2 - m_contentBounds.height() / 2 - m_contentBounds.top());
}

void ProjectorWidget::moveToCell() {
    setPos(centredPosition(m_gridIndex));
}

// The single place where a cell becomes final. It updates both indices, the brightness layer's
// copy, the position stored in the set and the canvas's record; changing m_gridIndex alone would
// leave these disagreeing.
void ProjectorWidget::setIndex(int column, int row) {
    m_pendingGridIndex = m_gridIndex = QPoint(column, row);
    if (m_buLayer)
        m_buLayer->setSnapIndex(m_gridIndex);
    moveToCell();
    m_set->setCanvasPosition(Point<int, 2>(column, row));
    if (m_scene)
        m_scene->recordGridIndex(this, m_gridIndex);
}

void ProjectorWidget::updateCellSize() {
    moveToCell();
}

void ProjectorWidget::updateSize() {
    // The scene repaints the whole widget with its layers for a geometry change: announced only
    // when the bounds differ from those of the last call (the view's scale changes them too).
    if (boundingRect() != m_announcedBounds)
        prepareGeometryChange();
    calculateContentBounds();
    // Recorded after the recalculation, so that the next call compares against what the scene was
    // last told, including the zoom in force at that time.
    m_announcedBounds = boundingRect();
    if (m_scene)
        m_scene->updateGridCellSize();
}

// The blend is refreshed first, because the size calculation reads the blend layer's bounding
// rectangle.
void ProjectorWidget::updateBlend() {
    if (m_blendLayer)
        m_blendLayer->updateBlend();
    updateSize();
    updateSelectedPoints(false);
}

// --- Paint ---

bool ProjectorWidget::isOfflineProjector() const {
    return isOfflineProjectorDevice(DeviceManager::getInstance().findDevice(m_uid.asString()));
}

void ProjectorWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    // All bar measures below are scaled by u, so the text and icons look the same size at any
    // zoom. The thicker outline is used while u is above 0.4, that is, for view scales below 2.5.
    const double u = getUnscaleFactor();
    const double outlineWidth = u > 0.4 ? 2.0 : 1.0;
    QPen toolTextPen(Qt::white);
    toolTextPen.setWidthF(u);
    QPen namePen(isOfflineProjector() ? kOfflineNameColour : QColor(Qt::white));
    namePen.setWidthF(u);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // A pixel size must be at least 1 for QFont. Zoomed in twenty times, 14 * 0.05 truncates to 0,
    // which the lower limit raises to 1.
    font.setPixelSize(std::max(1, static_cast<int>(14 * u)));
    const QFontMetricsF metrics(font);
    painter->setFont(font);

    const QRectF frame = getRubberBandRect();
    const QRectF title = boundingRect();
    // The name may use roughly the left three quarters of the bar; the last quarter is cut off
    // here.
    QRectF textArea = title.adjusted(4 * u, 4 * u, -title.width() / 4, 0);
    const double titleGap = std::abs(title.top() - frame.top());
    // b is the height of the button row and d the padding derived from it. At u = 1 the gap is 40,
    // b is 26.67 and d is ceil(8.89) = 9; the row then starts 6.67 below the top of the bar and so
    // sits centred in it.
    const double b = titleGap / 1.5;
    const double d = std::ceil(b / 3);
    const double e = d;
    const double iconSize = kIconSize * u;
    const QRectF row(textArea.left() + 2 * u, title.top() + (titleGap - b) / 2, textArea.width() - 2 * u, b);
    QRectF icon(row.left() + d, row.top() + d / 2, iconSize, iconSize);
    const QString name = QString::fromStdWString(getProjectorName());
    QString shownName = name;
    QRectF nameButton(row.left(), row.top(), iconSize + 3 * d + metrics.horizontalAdvance(name), row.height());
    // The name icon is the default hot spot. The tool button's icon replaces it below when that
    // button is drawn, so pop-ups placed by the hot spot open over the tool if there is one.
    m_hotSpot = icon;
    // A name cut shorter than three dots and its first letter says nothing useful, so below this
    // width the text is left out and only the icon stays.
    const double minimumNameWidth = metrics.horizontalAdvance(QStringLiteral("...") + name.left(1));
    bool nameDrawn = true;
    bool nameTextDrawn = true;

    // The bar lights up only when the pointer is on it but on no button. This must be read before
    // the button code below clears the hover flags.
    const bool hoveringBar = isUnderMouse() && !m_hoverName && !m_hoverGlobalIntensity && !m_hoverGridSize;
    const Palette colours = titlePalette(isSelected(), hoveringBar);
    const Palette hovered = hoverPalette(isSelected());

    painter->setPen(Qt::NoPen);
    painter->setBrush(colours.title);
    painter->drawRoundedRect(title, 5 * u, 5 * u);
    painter->setBrush(kFrameColour);
    painter->drawRect(frame);
    painter->setBrush(Qt::white);
    painter->drawRect(m_projectorRect);

    // The tool button at the right of the bar: global intensity or grid size.
    m_globalIntensityButton = QRectF();
    m_gridSizeButton = QRectF();
    m_drawnToolText.clear();
    const bool toolButton = m_brightnessActive || m_warpActive;
    if (toolButton) {
        QString text;
        if (m_brightnessActive) {
            const double intensity = m_set->getBrightnessUniformity()->getGlobalIntensity();
            text = QString::number(intensity * 100.0, 'f', 1) + QStringLiteral("%");
        } else {
            const Point<int, 2> grid = m_set->getForwardMap()->getResolution();
            text = QString::number(grid[0]) + QStringLiteral("x") + QString::number(grid[1]);
        }
        const double rightEdge = m_brightnessActive ? frame.right() : frame.right() - u;
        // The text width is estimated as d per character instead of measured: "100.0%" has 6
        // characters, which gives 54 at u = 1.
        QRectF textRect(0, row.top(), d * text.size(), row.height());
        textRect.moveRight(frame.right() - e);
        QRectF toolIcon(textRect.left() - e - iconSize, row.top() + d / 2, iconSize, iconSize);
        QRectF button(QPointF(toolIcon.left() - e, row.top()), QPointF(rightEdge, row.bottom()));
        // The buttons must keep a seventh of the frame's width between them: 90 units for a frame
        // 630 wide. The lambda reads the current rectangles, so calling it again after they shrink
        // gives a fresh answer.
        const auto collides = [&] { return button.left() < frame.width() / 7 + nameButton.right(); };
        bool textKept = true;
        bool buttonDrawn = true;
        // Room is gained in steps. First the tool button loses its text and moves its icon to the
        // right; if that is not enough, the name is shortened, then reduced to its icon. If even
        // the two icons overlap, neither button is drawn.
        if (collides()) {
            textKept = false;
            toolIcon.moveRight(textRect.right());
            button.setLeft(toolIcon.left() - e);
            if (collides()) {
                // The space left for the name after both icons, the gap and the padding. For a 630
                // wide frame at u = 1 with the brightness button, that is 630 - 16 - 34 - 90 - 27
                // = 463. It can become negative in a narrow frame, hence the limit at 0 below.
                const double room = std::floor(frame.width() - iconSize - button.width() - frame.width() / 7 - 3 * d);
                shownName = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, room));
                if (shownName != name && metrics.horizontalAdvance(shownName) < minimumNameWidth) {
                    nameTextDrawn = false;
                    nameButton.setRight(icon.right() + e);
                    if (button.left() < nameButton.right() + e)
                        nameDrawn = buttonDrawn = false;
                } else {
                    nameButton.setWidth(iconSize + 3 * d + metrics.horizontalAdvance(shownName));
                }
            }
        }
        if (buttonDrawn) {
            const bool hover = m_brightnessActive ? m_hoverGlobalIntensity : m_hoverGridSize;
            // In keystone mode the grid size cannot be changed, so it is shown as plain icon and
            // text without a button box. Its rectangle is still recorded, because the tooltip
            // needs it.
            const bool boxDrawn = m_brightnessActive || !isKeystoneMode();
            if (boxDrawn)
                drawButton(painter, button, hover ? hovered : colours, u, outlineWidth);
            if (textKept) {
                painter->setPen(toolTextPen);
                painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, text);
                m_drawnToolText = text;
            }
            const QString picture = m_brightnessActive
                                        ? QStringLiteral(":/Plyra/Resources/globalbrightnessuniformity_white.png")
                                        : QStringLiteral(":/Plyra/Resources/warp_res_white_16.png");
            painter->drawImage(toolIcon, barIcon(picture));
            m_hotSpot = toolIcon;
            (m_brightnessActive ? m_globalIntensityButton : m_gridSizeButton) = button;
            (m_brightnessActive ? m_hoverGlobalIntensity : m_hoverGridSize) = false;
        }
    }

    // The name button.
    m_nameButton = QRectF();
    m_drawnName.clear();
    m_nameTextRect = QRectF();
    if (nameDrawn) {
        // Reached when the name alone is wider than the frame. The brightness button's case has
        // been settled by the layout above, so this shortening applies to the other layers only.
        if (nameButton.right() > frame.right() - u && !m_brightnessActive) {
            shownName =
                metrics.elidedText(name, Qt::ElideRight, std::max(0.0, std::floor(frame.width() - iconSize - 3 * d)));
            nameButton.setRight(frame.right() - u);
            textArea.setRight(frame.right() - u);
            if (metrics.horizontalAdvance(shownName) < minimumNameWidth) {
                nameTextDrawn = false;
                nameButton.setRight(icon.right() + e);
            }
        }
        // Shrinks the button to its icon also when the collision handling above, and not this
        // block, decided to drop the text.
        if (!nameTextDrawn)
            nameButton.setRight(icon.right() + e);
        drawButton(painter, nameButton, m_hoverName ? hovered : colours, u, outlineWidth);
        painter->drawImage(icon, barIcon(QStringLiteral(":/Plyra/Resources/projector_preview_16_white.png")));
        if (nameTextDrawn) {
            QRectF textRect(icon.right() + 2 * d, row.top(), metrics.horizontalAdvance(shownName), row.height());
            painter->setPen(namePen);
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shownName);
            // The stored rectangle is limited to the text area, although the text itself was drawn
            // without clipping.
            textRect.setWidth(std::min(textRect.width(), textArea.width()));
            m_nameTextRect = textRect;
            m_drawnName = shownName;
        }
        m_nameButton = nameButton;
        m_hoverName = false;
    }
}

// --- Layers ---

void ProjectorWidget::setEnabledLayer(ProjectorLayer layer) {
    m_enabledLayer = layer;
    for (const auto& [key, item] : m_layers) {
        if (key == ProjectorLayer::BackgroundImage) {
            item->setZValue(0);
            continue;
        }
        item->setEnabled(key == layer);
        item->setZValue(key == layer ? 1 : 0.1);
    }
    // Only a selected widget moves the keyboard focus; otherwise each projector on the canvas
    // would take it in turn when the layer changes.
    if (isSelected())
        if (ProjectorWidgetLayer* enabled = getLayer(layer))
            enabled->focusEditor();
    m_brightnessActive = layer == ProjectorLayer::BrightnessUniformity;
    m_warpActive = layer == ProjectorLayer::Warp;
    update();
    if (m_scene)
        m_scene->updateSelectedPoints(this, false);
    // Has to follow the loop, because the marker depends on whether the identity layer has just
    // been enabled.
    updateProjectorIdentityMarker();
}

void ProjectorWidget::setLayerVisibility(ProjectorLayer layer, bool visible) {
    if (ProjectorWidgetLayer* item = getLayer(layer))
        item->setVisible(visible);
    // The background image belongs to the warp view and has no visibility switch of its own, so it
    // follows the Warp layer.
    if (layer == ProjectorLayer::Warp && m_backgroundImageLayer)
        m_backgroundImageLayer->setVisible(visible);
    if (layer == ProjectorLayer::Blend && visible && m_blendLayer)
        m_blendLayer->showEvent();
    update();
}

// Coordinates are cut towards zero, not rounded: a point at (12.9, 7.2) is reported as (12, 7).
// Positions meant for exact editing should come from the layer itself.
std::vector<Point<int, 2>> ProjectorWidget::getSelectedPoints() {
    std::vector<Point<int, 2>> points;
    if (ProjectorWidgetLayer* item = getLayer(enabledLayer()))
        for (const auto& point : item->getSelectedPoints())
            points.emplace_back(static_cast<int>(point[0]), static_cast<int>(point[1]));
    return points;
}

bool ProjectorWidget::canDeleteSelectedPointsFromLayer() {
    ProjectorWidgetLayer* item = getLayer(enabledLayer());
    return item && item->canDeleteSelectedPoints();
}

void ProjectorWidget::deleteSelectedPointsFromLayer() {
    if (ProjectorWidgetLayer* item = getLayer(enabledLayer())) {
        item->deleteSelectedPoints();
        // Deleting a point at the edge can shrink the content, so the bounds and the cell size are
        // worked out again.
        updateSize();
    }
}

void ProjectorWidget::applyResetToLayer() {
    const ProjectorLayer layer = enabledLayer();
    ProjectorWidgetLayer* item = getLayer(layer);
    // The screen mask is left out on purpose by this test: resetting does nothing while it is
    // enabled.
    if (!item || layer == ProjectorLayer::ScreenMask)
        return;
    item->reset();
    updateSize();
}

double ProjectorWidget::getBUDiameter() const {
    return m_set->getBrightnessUniformity()->getBUCircleDiameter();
}

double ProjectorWidget::getBUDiameterDefault() {
    return BrightnessUniformity::kDiameterDefault;
}

void ProjectorWidget::setBUDiameter(double diameter) {
    m_set->getBrightnessUniformity()->setBUCircleDiameter(diameter);
}

bool ProjectorWidget::getBUMode() const {
    return m_set->getBrightnessUniformity()->isBUBoundaryMode();
}

void ProjectorWidget::setBUMode(bool boundaryMode) {
    m_set->getBrightnessUniformity()->setBUBoundaryMode(boundaryMode);
}

void ProjectorWidget::setWarpBackImg(const QImage& image) {
    m_backgroundImageLayer->setImage(image);
    update();
}

void ProjectorWidget::setIdentityString(const QString& text) {
    m_identityLayer->setIdentityString(text);
}

void ProjectorWidget::updateProjectorIdentityMarker() {
    if (!m_scene || !m_identityLayer)
        return;
    const QString text = m_identityLayer->isEnabled() ? m_identityLayer->getShownText() : QString();
    m_scene->showIdentificationMarkerOnProjector(this, text, isSelected());
}

void ProjectorWidget::flipConfiguration(bool vertical, bool horizontal, bool includeBlend) {
    // The warp, mask and brightness layers mirror their points; the identity and background
    // layers have none.
    if (m_warpLayer)
        m_warpLayer->flipPoints(vertical, horizontal);
    if (includeBlend && m_blendLayer)
        m_blendLayer->flipConfiguration(vertical, horizontal);
    for (MaskLayer* mask :
         {m_maskLayer.get(), m_blendMaskLayer.get(), m_mapperMaskLayer.get(), m_screenMaskLayer.get()})
        if (mask)
            mask->mirrorPoints(vertical, horizontal);
    if (m_buLayer)
        m_buLayer->mirrorPoints(vertical, horizontal);
}

EdgeBlendGraphic* ProjectorWidget::getSelectedEdgeBlend() const {
    return m_blendLayer ? m_blendLayer->getSelectedEdgeBlendGraphic() : nullptr;
}

void ProjectorWidget::removeEdgeBlend() {
    if (m_blendLayer)
        m_blendLayer->removeSelectedEdgeBlend();
}

void ProjectorWidget::launchDropOff() {
    if (m_blendLayer)
        m_blendLayer->changeDropOffCurve();
}

bool ProjectorWidget::hasEdgeBlend() const {
    return m_blendLayer && m_blendLayer->hasEdgeBlend();
}

bool ProjectorWidget::isManualBlending() const {
    return m_blendLayer && m_blendLayer->isManualBlending();
}

void ProjectorWidget::setInitialWarpResolution(const Point<int, 2>& resolution) {
    {
        // The blend calculation copies the warps under the blend lock.
        const BlendLockScope blendLock(m_set->getBlend());
        const CriticalSectionLock::Scope setLock(m_set->getLock());
        if (ForwardMapMesh* mesh = m_set->getForwardMapMesh())
            mesh->setResolution(nullptr, resolution[0], resolution[1]);
        else if (ForwardMapRBF* rbf = m_set->getForwardMapRBF())
            rbf->resample(nullptr, resolution[1], resolution[0]);
    }
    if (WarpGraphic* editor = getWarpGraphic())
        editor->setToFwdMap(false, nullptr);
    update();
}

void ProjectorWidget::updateWarp() {
    if (WarpGraphic* editor = getWarpGraphic())
        editor->setToFwdMap(false, m_set->getForwardMap());
    update();
}

void ProjectorWidget::updateMask() {
    if (m_maskLayer)
        m_maskLayer->updateMask();
    // This mask is part of the content bounds, so the size is updated too. The blend, mapper and
    // screen masks do not count in calculateContentBounds, and their update methods leave the size
    // alone.
    updateSize();
}

void ProjectorWidget::updateBlendMask() {
    if (m_blendMaskLayer)
        m_blendMaskLayer->updateMask();
}

void ProjectorWidget::updateMapperMask() {
    if (m_mapperMaskLayer)
        m_mapperMaskLayer->updateMask();
}

void ProjectorWidget::updateScreenMask() {
    if (m_screenMaskLayer)
        m_screenMaskLayer->updateMask();
}

void ProjectorWidget::updateBU() {
    if (m_buLayer)
        m_buLayer->updateBU();
    // The slider is set in thousandths, while the set holds a fraction: 0.85 becomes 850. Reading
    // the slider back gives the fraction again, as setGlobalBrightness expects.
    m_brightnessSlider->setBrightness(m_set->getBrightnessUniformity()->getGlobalIntensity() * 1000.0, true);
    update();
}

void ProjectorWidget::updateAllBlends() {
    Q_EMIT allBlendsNeedUpdating();
}

void ProjectorWidget::updateSelectedPoints(bool redraw) {
    if (m_scene)
        m_scene->updateSelectedPoints(this, redraw);
}

std::function<void(WarpLineSegmentList)> ProjectorWidget::getLineSegmentsCallback() const {
    // The callback is made from the relay and not from the widget or an editor. That lets
    // initializeWarpLayer redirect it and the destructor cut it off while an evaluation is still
    // running.
    return LineSegmentsRelay::makeCallback(m_lineSegments);
}

// --- Requests to the canvas ---

void ProjectorWidget::handleSetActiveLayer(ProjectorLayer layer) {
    // A layer that is already enabled needs no request. Otherwise the focus is requested before
    // the layer, so that listeners know which projector the change comes from.
    if (m_scene && layer == m_scene->getEnabledLayer())
        return;
    Q_EMIT focusProjector(this);
    Q_EMIT setActiveLayer(layer);
}

void ProjectorWidget::focusObject(IFocusObject*) {
    handleSetActiveLayer(ProjectorLayer::BrightnessUniformity);
}

void ProjectorWidget::showProjectorControlDialog() {
    Q_EMIT invokeProjectorControlDialog(m_uid);
}

void ProjectorWidget::sendWarpToSelectedProj() {
    Q_EMIT sendToProj(layerBits(ProjectorLayer::Warp));
}

void ProjectorWidget::sendBlendToSelectedProj() {
    Q_EMIT sendToProj(kLayersSentWithoutWarp);
}

void ProjectorWidget::clearToolTip() {
    setToolTip(QString());
    update();
}

void ProjectorWidget::resetBUButtons() {
    if (PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr)
        Q_EMIT model->resetBUButtons();
}

// --- Layer clipboard ---

namespace {

bool isMask(ProjectorLayer layer) {
    return layer == ProjectorLayer::Mask || layer == ProjectorLayer::BlendMask || layer == ProjectorLayer::MapperMask ||
           layer == ProjectorLayer::ScreenMask;
}

}  // namespace

bool ProjectorWidget::severalProjectorsSelected() const {
    // An item outside a scene has no selection to count. Items that are not graphics objects give
    // null in the cast and add 0.
    if (!scene())
        return false;
    int selected = 0;
    for (QGraphicsItem* item : scene()->selectedItems())
        selected += qobject_cast<ProjectorWidget*>(item->toGraphicsObject()) != nullptr;
    return selected > 1;
}

void ProjectorWidget::copyCurrentLayer() {
    PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr;
    const ProjectorLayer layer = enabledLayer();
    if (!model || severalProjectorsSelected())
        return;
    // Blend data can be copied only in manual mode; in the other modes the request is silently
    // dropped.
    if (layer == ProjectorLayer::Blend && m_set->getBlendMode() != BlendModeManual)
        return;
    model->setClipboardTextFromLayer(*m_set, layer, layerDisplayName(layer));
}

// Pastes the clipboard onto this projector after asking the user. The layer is switched before the
// question, so the user sees what would be overwritten, and each refusal switches back to the
// layer that was enabled at the start.
void ProjectorWidget::pasteCopiedLayer() {
    PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr;
    if (!model || severalProjectorsSelected())
        return;
    const ProjectorLayer enabled = enabledLayer();
    // Read once: what is applied is what the user confirmed, whatever the clipboard holds later.
    const std::unique_ptr<PastedLayerContext> pasted = PastedLayerContext::create(model->getClipboardText());
    if (!pasted)
        return;
    ProjectorLayer target = enabled;
    // The four mask kinds can be pasted onto one another: a copied Blend Mask goes into the Mask
    // layer if that one is enabled. Any other content goes to its own layer, so Warp data pasted
    // while Blend is enabled switches to Warp.
    if (!(isMask(enabled) && isMask(pasted->layer()))) {
        target = pasted->layer();
        Q_EMIT setActiveLayer(target);
    }
    const QString question =
        QStringLiteral("This change cannot be undone.\n\nAre you sure you want to paste and overwrite the\n") +
        layerDisplayName(target) + QStringLiteral(" Layer for ") + QString::fromStdWString(getProjectorName()) +
        QStringLiteral("?\n");
    if (showWarningMessage(QApplication::activeWindow(), PlyraConstants::applicationName(), question,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
        Q_EMIT setActiveLayer(enabled);
        return;
    }
    // Only data from a newer file format needs this second consent; equal or older versions go
    // straight on.
    if (PlyraManager::getFileFormatVersion() < pasted->fileVersion()) {
        ObsoletePlyraDialog dialog(ObsoletePlyraDialog::pasteDataTooNewMessage());
        if (dialog.exec() != QDialog::Accepted) {
            Q_EMIT setActiveLayer(enabled);
            return;
        }
    }
    // The paste goes to whatever layer is enabled at this moment, so the setActiveLayer request
    // above must already have taken effect. The undo stack is emptied only on success, since
    // earlier commands would act on data that has been replaced.
    if (applyToLayerFromPasteContext(m_set, *pasted))
        Q_EMIT resetUndoStack();
}

bool ProjectorWidget::applyToLayerFromPasteContext(PlyraControl::Set* set, const PastedLayerContext& context) {
    PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr;
    return model && set && model->applyPastedLayer(*set, enabledLayer(), context);
}

// --- Test patterns ---

void ProjectorWidget::ensureTestPatternColour() {
    if (!m_needsDefaultColour)
        return;
    // A directly connected listener can answer by calling setTestPatternColour, which clears the
    // flag before this call returns. If nobody answers in time, the default is used, and the
    // question is not asked again.
    Q_EMIT needDefaultTestPatternColour(m_uid);
    if (m_needsDefaultColour) {
        m_testPatternColour = kDefaultTestPatternColour;
        m_needsDefaultColour = false;
    }
}

void ProjectorWidget::setTestPatternColour(int colour) {
    m_testPatternColour = colour;
    m_needsDefaultColour = false;
    if (m_scene)
        m_scene->setTestPatternColor(this, colour);
}

void ProjectorWidget::setTestPatternEnabled(bool enabled) {
    if (enabled == m_testPatternEnabled)
        return;
    // The colour has to be settled before the pattern is switched on. Repeated calls with the same
    // state never get this far, so no duplicate update is queued.
    ensureTestPatternColour();
    m_testPatternEnabled = enabled;
    if (PlyraModel* model = m_scene ? m_scene->getApplicationModel() : nullptr)
        if (TestPatternDrawManager* manager = model->getTestPatternManager())
            manager->queueUpdateEnabledEvent(m_uid, enabled);
}

void ProjectorWidget::setSelPtsColor(QAction* action) {
    QActionGroup* group = action ? action->actionGroup() : nullptr;
    if (!group)
        return;
    // The colour is taken from the action's place in its group: the first seven actions, 0 to 6,
    // give colours 1 to 7. Reordering the group changes the colours, and an action beyond the
    // seventh is ignored.
    const int index = group->actions().indexOf(action);
    if (index < 0 || index > 6)
        return;
    const int previous = m_testPatternColour;
    setTestPatternColour(index + 1);
    if (m_testPatternColour != previous && m_scene)
        m_scene->showSelectedPointsColourChanged(this);
}

// --- Pop-ups ---

void ProjectorWidget::showGlobalIntensityDialogAtPoint(QPoint screenPoint) {
    if (enabledLayer() != ProjectorLayer::BrightnessUniformity)
        return;
    // Remembers the value from before the pop-up, which handleBrightnessSliderClosed needs as the
    // undo value.
    m_intensityAtPopUp = m_set->getBrightnessUniformity()->getGlobalIntensity();
    showWidgetAtPoint(m_brightnessSlider.get(), screenPoint);
    m_brightnessSlider->activateWindow();
}

// Gives the position that openContextMenu stored in the enabled layer, cut to whole pixels. There
// is none if the enabled layer does not exist.
std::optional<QPoint> ProjectorWidget::rightClickScreenPoint() const {
    const ProjectorWidgetLayer* item = getLayer(enabledLayer());
    if (!item)
        return std::nullopt;
    const QPointF point = item->rightClickScreenPosition();
    return QPoint(static_cast<int>(point.x()), static_cast<int>(point.y()));
}

void ProjectorWidget::showGlobalIntensityDialogAtRightClick() {
    if (const auto point = rightClickScreenPoint())
        showGlobalIntensityDialogAtPoint(*point);
}

void ProjectorWidget::updateGlobalBrightness() {
    setGlobalBrightness(m_brightnessSlider->getBrightness());
}

// Takes a fraction, applies it to the set at once and makes no undo command. Moving the slider
// from 1.0 over 0.9 to 0.8 can thus pass through here many times and still end in one command when
// the slider closes.
void ProjectorWidget::setGlobalBrightness(double value) {
    m_set->getBrightnessUniformity()->setGlobalIntensity(static_cast<float>(value));
    m_brightnessSlider->setBrightness(value * 1000.0, true);
    if (m_buLayer)
        m_buLayer->getGrid()->updateBrightness();
    update();
}

void ProjectorWidget::handleBrightnessSliderClosed() {
    const double value = m_brightnessSlider->getBrightness();
    // The set stores the intensity as a float, so a value can come back slightly changed: 0.8
    // returns as about 0.80000001. The tolerance keeps that rounding from creating an undo step
    // for an untouched slider.
    if (std::abs(value - m_intensityAtPopUp) > 1e-7)
        Q_EMIT addUndoCommand(new ChangeGlobalIntensityCommand(this, value, m_intensityAtPopUp));
}

void ProjectorWidget::showWarpResolutionDialogAtPoint(QPoint screenPoint) {
    if (enabledLayer() != ProjectorLayer::Warp || isKeystoneMode())
        return;
    // A new pop-up is made each time, as it works with the editor that exists now. The old one is
    // deleted first, so two of them never share that editor.
    m_warpResolutionDialog.reset();
    m_warpResolutionDialog = std::make_unique<WarpResolutionDialog>(m_set, getWarpGraphic());
    m_warpResolutionDialog->setObjectName(QStringLiteral("warpResolutionDialog"));
    connect(m_warpResolutionDialog.get(), &WarpResolutionDialog::addUndoCommand, this,
            &ProjectorWidget::addUndoCommand);
    connect(m_warpResolutionDialog.get(), &WarpResolutionDialog::beginUndoMacro, this,
            &ProjectorWidget::beginUndoMacro);
    connect(m_warpResolutionDialog.get(), &WarpResolutionDialog::endUndoMacro, this, &ProjectorWidget::endUndoMacro);
    showWidgetAtPoint(m_warpResolutionDialog.get(), screenPoint);
    m_warpResolutionDialog->activateWindow();
}

void ProjectorWidget::showWarpResolutionDialogAtRightClick() {
    if (const auto point = rightClickScreenPoint())
        showWarpResolutionDialogAtPoint(*point);
}

QRect ProjectorWidget::toolBarHotSpotRectInScreenCoordinates() const {
    if (!m_view)
        return QRect();
    // The hot spot is in item coordinates, so its corner goes from item to scene to view to
    // screen. The size is only multiplied by the scale, which undoes the u used in paint and
    // brings the icon back to about 16 pixels.
    const QPoint inView = m_view->mapFromScene(mapToScene(m_hotSpot.topLeft()));
    const QPoint global = m_view->viewport()->mapToGlobal(inView);
    const double scale = m_view->transform().m11();
    return QRect(global,
                 QSize(static_cast<int>(m_hotSpot.width() * scale), static_cast<int>(m_hotSpot.height() * scale)));
}

// --- Input ---

void ProjectorWidget::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    CanvasGuard::run([&] {
        const QPointF point = event->pos();
        // Paint clears a flag only for a button it draws, so all three are reset before the
        // pointer's position is tested.
        m_hoverName = m_hoverGridSize = m_hoverGlobalIntensity = false;
        // While a send is running the name button neither lights up nor, in mousePressEvent, opens
        // the properties.
        if (m_nameButton.contains(point) && !(m_scene && m_scene->isSending())) {
            m_hoverName = true;
            setToolTip(QStringLiteral("Edit properties for ") + QString::fromStdWString(getProjectorName()) +
                       QStringLiteral(" (Ctrl+P)"));
            setCursor(Qt::ArrowCursor);
        } else if (m_warpActive && m_gridSizeButton.contains(point)) {
            m_hoverGridSize = true;
            // The tooltip is left unchanged while the pop-up is open, so that it does not cover
            // it.
            if (!(m_warpResolutionDialog && m_warpResolutionDialog->isVisible()))
                setToolTip(isKeystoneMode() ? QStringLiteral("Grid Size")
                                            : QStringLiteral("Change Grid Size (Ctrl+G)"));
            setCursor(Qt::ArrowCursor);
        } else if (m_brightnessActive && m_globalIntensityButton.contains(point)) {
            m_hoverGlobalIntensity = true;
            if (!m_brightnessSlider->isVisible())
                setToolTip(QStringLiteral("Set Global Intensity  (Ctrl+I)"));
            setCursor(Qt::ArrowCursor);
        } else {
            setCursor(Qt::OpenHandCursor);
            setToolTip(QString());
        }
        update();
    });
}

void ProjectorWidget::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // The base class goes first, because it updates the selection that isSelected() is asked for
    // below.
    QGraphicsObject::mousePressEvent(event);
    CanvasGuard::run([&] {
        const QPointF point = event->pos();
        if (event->button() == Qt::LeftButton) {
            if (m_brightnessActive && m_globalIntensityButton.contains(point))
                showGlobalIntensityDialogAtPoint(event->screenPos());
            else if (m_warpActive && m_gridSizeButton.contains(point))
                showWarpResolutionDialogAtPoint(event->screenPos());
            else if (m_nameButton.contains(point) && !(m_scene && m_scene->isSending()))
                Q_EMIT invokeProjectorControlDialog(m_uid);
        }
        if (getRubberBandRect().contains(point)) {
            // A right press is kept, so that its release opens the context menu over the
            // selection as it stands (the scene clears the selection on a press nobody takes).
            if (event->button() != Qt::RightButton)
                event->ignore();
        } else if (!isSelected() || !(event->modifiers() & Qt::ControlModifier)) {
            if (ProjectorWidgetLayer* item = getLayer(enabledLayer()))
                item->focusEditor();
        }
        setToolTip(QString());
        setCursor(Qt::ClosedHandCursor);
    });
}

std::vector<ProjectorWidget*> ProjectorWidget::selectedWidgets() const {
    std::vector<ProjectorWidget*> selected;
    if (QGraphicsScene* canvas = scene())
        for (QGraphicsItem* item : canvas->selectedItems())
            if (auto* widget = dynamic_cast<ProjectorWidget*>(item))
                selected.push_back(widget);
    return selected;
}

void ProjectorWidget::preDrag() {
    // Called on every mouse move, but only the first call of a drag may record the start, before
    // the base class has moved the widget.
    if (m_dragging)
        return;
    setZValue(1);
    m_snapGuide->setRect(boundingRect());
    m_snapGuide->setPos(0, 0);
    m_snapGuide->show();
    m_dragStart = m_snapGuide->scenePos();
    m_dragging = true;
}

bool ProjectorWidget::dragStep() {
    if (!m_scene)
        return true;
    const QPointF s = scenePos();
    const QSizeF cell = m_scene->getCellSize();
    const QRectF frame = getRubberBandRect();
    // The probe is the cell corner that would go with the widget's present centre. A widget
    // resting in a cell at x 1000, with 800 wide cells, content from 0 to 400 and a margin of 15,
    // stands at 1200 and probes 1200 - 400 + 215 = 1015, just inside its own cell.
    const QPointF probe(s.x() - cell.width() / 2 + frame.width() / 2, s.y() - cell.height() / 2 + frame.height() / 2);
    const QPoint index = m_scene->getIndexFromScenePos(probe);
    // An occupied cell sends the guide back to the start and is reported as false, so that
    // mouseMoveEvent can hold back the rest of the selection too.
    if (m_scene->isIndexOccupied(index)) {
        revertDrag();
        return false;
    }
    m_pendingGridIndex = index;
    // The guide is a child of the widget and moves along with it. The target must be mapped back
    // from the scene at each step for the guide to stand still on the cell.
    m_snapGuide->setPos(mapFromScene(centredPosition(index)));
    return true;
}

// Takes back the planned cell and the guide only; the widget itself keeps following the pointer. A
// release after this drops it into its old cell.
void ProjectorWidget::revertDrag() {
    m_pendingGridIndex = m_gridIndex;
    m_snapGuide->setPos(mapFromScene(m_dragStart));
}

void ProjectorWidget::endDrag() {
    setZValue(0);
    // Snaps the widget to the pending cell, which is the old one if the last step was reverted.
    setIndex(m_pendingGridIndex.x(), m_pendingGridIndex.y());
    m_snapGuide->hide();
    m_snapGuide->setPos(0, 0);
    m_dragging = false;
}

void ProjectorWidget::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // Only the left button drags: a drag begun under the right one would never be dropped.
    if (m_gridUpdateGuard || !(event->buttons() & Qt::LeftButton))
        return;
    const std::vector<ProjectorWidget*> selected = selectedWidgets();
    // The starting positions have to be recorded for the whole selection before the next call, in
    // which the base class moves all selected items.
    for (ProjectorWidget* widget : selected)
        widget->preDrag();
    QGraphicsObject::mouseMoveEvent(event);
    bool taken = false;
    for (ProjectorWidget* widget : selected)
        taken = !widget->dragStep() || taken;
    // The selection is dropped as a whole: one occupied cell sends every widget's plan back to its
    // old cell.
    if (taken)
        for (ProjectorWidget* widget : selected)
            widget->revertDrag();
    if (m_scene)
        m_scene->buildOccupiedIndexSet();
}

void ProjectorWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsObject::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        // The menu waits until no button is held, so a right click during a left drag does not
        // open it. The Identify layer has no menu.
        if (event->buttons() == Qt::NoButton && enabledLayer() != ProjectorLayer::Identify)
            CanvasGuard::run([&] { openContextMenu(event->pos(), event->screenPos()); });
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    bool released = false;
    // The dragged widgets are found by their flag and not by the selection, which the base class
    // may have changed on this release.
    if (QGraphicsScene* canvas = scene())
        for (QGraphicsItem* item : canvas->items())
            if (auto* widget = dynamic_cast<ProjectorWidget*>(item); widget && widget->m_dragging) {
                widget->endDrag();
                released = true;
            }
    if (released && m_scene) {
        // The guard makes mouseMoveEvent ignore any move that arrives while the canvas is
        // rearranging its grid.
        m_gridUpdateGuard = true;
        m_scene->updateGridAfterDrop();
        m_gridUpdateGuard = false;
    }
    setCursor(Qt::OpenHandCursor);
}

ProjectorContextMenu* ProjectorWidget::openContextMenu(QPointF itemPosition, QPoint screenPosition) {
    auto* canvas = dynamic_cast<CanvasScene*>(m_scene);
    if (!canvas)
        return nullptr;
    // A click on an unselected widget selects it alone; a click on a selected one keeps the whole
    // selection, so the menu can act on several projectors.
    if (!isSelected())
        canvas->exclusivelySelect(this);
    if (ProjectorWidgetLayer* layer = getLayer(enabledLayer()))
        layer->setRightClickPositions(mapToItem(layer, itemPosition), QPointF(screenPosition));
    const bool inside = getRubberBandRect().contains(itemPosition);
    auto* menu = new ProjectorContextMenu(this, canvas, ProjectorContextMenu::sample(this, canvas, inside),
                                          m_view ? m_view->viewport() : nullptr);  // deletes itself when hidden
    // popup returns at once, without waiting for a choice. The returned pointer must not be used
    // after the menu is hidden.
    menu->popup(screenPosition);
    return menu;
}

void ProjectorWidget::keyPressEvent(QKeyEvent* event) {
    CanvasGuard::run([&] {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            const ProjectorLayer layer = enabledLayer();
            if (layer != ProjectorLayer::Identify) {
                const int bits = layerBits(layer);
                // Enter on a layer in the set of 142 sends that whole set: Blend is 2, and 2 & 142
                // is not 0, so 142 goes out. The layers outside it are sent alone: Warp as 1, the
                // Blend Mask as 32 and the Mapper Mask as 64.
                Q_EMIT sendToProj((bits & kLayersSentWithoutWarp) ? kLayersSentWithoutWarp : bits);
            }
            return;
        }
        if (event->modifiers() & Qt::ControlModifier) {
            if (event->key() == Qt::Key_C) {
                copyCurrentLayer();
                return;
            }
            if (event->key() == Qt::Key_V) {
                pasteCopiedLayer();
                return;
            }
        }
        QGraphicsObject::keyPressEvent(event);
    });
}

QVariant ProjectorWidget::itemChange(GraphicsItemChange change, const QVariant& value) {
    // This notice comes after the change, so isSelected() already has the new value when the
    // identity marker is updated. Qt ignores the value returned for it.
    if (change == ItemSelectedHasChanged) {
        CanvasGuard::run([&] {
            Q_EMIT projectorGotSelected(m_uid, value.toBool());
            updateProjectorIdentityMarker();
        });
        return value;
    }
    return QGraphicsObject::itemChange(change, value);
}
