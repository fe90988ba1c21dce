#include "PlyraMain/canvas/BlendLayer.h"

#include "PlyraMain/canvas/AddEdgeBlendPanel.h"
#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/DropOffDialog.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "Qt/HVLQtGui/TimeSource.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QThread>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kImageReduction = 10;  // the picture has a tenth of the blend's resolution each way
const QColor kStaleVeil(192, 192, 192, 64);

}  // namespace

BlendLayer::BlendLayer(QGraphicsView* view, Blend* blend, std::shared_ptr<BlendStateManager> manager,
                       QGraphicsItem* parent)
    : ProjectorWidgetLayer(parent), m_blend(blend), m_view(view),
      m_projectorWidget(parent ? qobject_cast<ProjectorWidget*>(parent->toGraphicsObject()) : nullptr),
      m_manager(std::move(manager)) {
    const Point<int, 2> resolution = m_blend ? m_blend->getResolution() : Point<int, 2>(0, 0);
    m_imageWidth = std::max(0, resolution[0] / kImageReduction);
    m_imageHeight = std::max(0, resolution[1] / kImageReduction);
    const std::size_t bytes = static_cast<std::size_t>(m_imageWidth) * m_imageHeight * 4;
    m_displayBuffer.assign(bytes, 0);
    m_renderBuffer.assign(bytes, 0);

    setAcceptHoverEvents(true);
    setFlag(ItemIsFocusable);
    m_pictureWait = new HVLTimer(this);
    m_pictureWait->setSingleShot(true);
    connect(m_pictureWait, &HVLTimer::timeout, this, &BlendLayer::repaintWaiting);

    m_renderThread = std::make_unique<QThread>();
    m_renderThread->setObjectName(QStringLiteral("BlendRenderer"));
    m_renderer = std::make_unique<BlendRenderer>(m_blend, m_renderThread.get(), m_manager,
                                                 m_renderBuffer.empty() ? nullptr : m_renderBuffer.data(), m_imageWidth,
                                                 m_imageHeight);
    // Started once the renderer and its connection are made, so that its thread sees them whole.
    m_renderThread->start(QThread::InheritPriority);

    if (m_manager)
        m_newImageConnection =
            connect(this, &BlendLayer::newImageNeeded, m_manager.get(), &BlendStateManager::setDirty);
    connect(m_renderer.get(), &BlendRenderer::imageDataReady, this, &BlendLayer::receiveRenderedImage);
    connect(m_renderer.get(), &BlendRenderer::renderEnded, this, &BlendLayer::renderEnded);

    m_addPanel = new AddEdgeBlendPanel(m_blend, m_view, this);  // a child item: the layer deletes it
    m_addPanel->setObjectName(QStringLiteral("addEdgeBlendPanel"));
    connect(m_addPanel, &AddEdgeBlendPanel::edgeBlendAdded, this, &BlendLayer::newEdgeBlendGraphic);
    m_addPanel->hide();
    m_addPanel->setZValue(2);

    updateBlend();
}

BlendLayer::~BlendLayer() {
    if (m_newImageConnection)
        disconnect(m_newImageConnection);
    delete m_dropOffDialog.data();
    // No render starts any more; the one in progress ends; the thread stops before the renderer
    // that lives on it goes, so no call queued to it can arrive at a deleted object.
    m_renderer->disconnectFromManager();
    m_renderer->abortAndWait();
    m_renderThread->quit();
    m_renderThread->wait();
    delete m_addPanel;
    m_addPanel = nullptr;
    m_renderer.reset();
    for (EdgeBlendGraphic* editor : m_editors)
        delete editor;
    m_editors.clear();
    m_renderThread.reset();
    m_manager.reset();
}

DropOffDialog* BlendLayer::getDropOffDialog() const {
    return m_dropOffDialog.data();
}

bool BlendLayer::isManualBlending() const {
    return m_blend && m_blend->getMode() == BlendModeManual;
}

void BlendLayer::setDirty() {
    if (m_manager)
        m_manager->setDirty();
}

// --- The picture ---

void BlendLayer::askForNewImage() {
    if (isVisible()) {
        if (m_renderer->isBusy())
            m_imageStale = true;
        else
            Q_EMIT newImageNeeded();
    } else {
        m_imageStale = true;
    }
    repaintWithNextPicture();
}

void BlendLayer::repaintWithNextPicture() {
    if (!m_manager || !isVisible()) {
        update();
        return;
    }
    m_repaintWaiting = true;
    if (!m_pictureWait->isActive())
        m_pictureWait->start(kPictureWaitMs);  // from the first request: a long drag still shows
}

void BlendLayer::repaintWaiting() {
    m_pictureWait->stop();
    if (!m_repaintWaiting)
        return;
    m_repaintWaiting = false;
    for (EdgeBlendGraphic* editor : m_editors)
        editor->update();
    update();
}

void BlendLayer::receiveRenderedImage() {
    if (m_imageStale) {
        // The picture of the blend before the change: dropped, a new one asked for.
        m_imageStale = false;
        Q_EMIT newImageNeeded();
        repaintWaiting();
        repaintPicture();
        return;
    }
    // A picture an abort cut short is not shown; whoever aborted asks for the next one.
    bool changed = false;
    if (!m_displayBuffer.empty())
        m_renderer->copyWholeRenderedImage(m_displayBuffer.data(), changed);
    repaintWaiting();
    // The picture shown, painted again, would leave every pixel as it stands: a recalculation
    // of every blend after an edit of one projector brings each of the others theirs unchanged.
    // A veil painted meanwhile goes with the render's end.
    if (changed)
        repaintPicture();
}

void BlendLayer::repaintPicture() {
    m_veilMayShow = false;  // the repaint covers the whole layer; a veil it paints sets it again
    update();
}

void BlendLayer::renderEnded() {
    if (m_renderer->isBusy())
        return;
    if (!m_imageStale) {
        // A paint while the render ran drew the veil, which the picture need not have removed.
        if (m_veilMayShow)
            repaintPicture();
        return;
    }
    // A change that came after the picture was taken, while the renderer was still busy, only
    // marked the picture stale, and no picture follows to ask again: the render's end does.
    if (!isVisible())
        return;
    m_imageStale = false;
    Q_EMIT newImageNeeded();
    repaintWaiting();
    repaintPicture();
}

void BlendLayer::showEditorsForMode() {
    const bool manual = isManualBlending();
    for (EdgeBlendGraphic* editor : m_editors)
        editor->setVisible(manual);
}

void BlendLayer::updateBlend() {
    syncEdgeBlendGraphics();
    showEditorsForMode();
    askForNewImage();
}

void BlendLayer::latentBlendUpdate() {
    if (isVisible())
        setDirty();
    else
        m_latentUpdatePending = true;
}

void BlendLayer::showEvent() {
    if (!m_latentUpdatePending)
        return;
    m_latentUpdatePending = false;
    setDirty();
}

QVariant BlendLayer::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged && value.toBool() && m_imageStale) {
        m_imageStale = false;
        Q_EMIT newImageNeeded();
    }
    return ProjectorWidgetLayer::itemChange(change, value);
}

// --- The editors ---

void BlendLayer::syncEdgeBlendGraphics() {
    const int count = m_blend ? m_blend->getNumEdgeBlends() : 0;
    const auto inBlend = [&](EdgeBlendGraphic* editor) {
        for (int i = 0; i < count; ++i)
            if (m_blend->getEdgeBlend(i) == editor->getEdgeBlend() && editor->isEdgeBlendValid())
                return true;
        return false;
    };
    std::vector<EdgeBlendGraphic*> stale;
    for (EdgeBlendGraphic* editor : m_editors)
        if (count == 0 || !inBlend(editor))
            stale.push_back(editor);
    bool changed = !stale.empty();
    if (changed) {
        // The undo history may hold commands for the editors that go.
        Q_EMIT resetUndoStack();
        for (EdgeBlendGraphic* editor : stale) {
            m_editors.erase(std::find(m_editors.begin(), m_editors.end(), editor));
            delete editor;
        }
    }
    for (int i = 0; i < count; ++i) {
        EdgeBlend* edgeBlend = m_blend->getEdgeBlend(i);
        const bool shown = std::any_of(m_editors.begin(), m_editors.end(),
                                       [&](EdgeBlendGraphic* editor) { return editor->getEdgeBlend() == edgeBlend; });
        if (shown)
            continue;
        auto* editor = new EdgeBlendGraphic(edgeBlend, m_view, m_projectorWidget, this);  // owned by m_editors
        editor->setObjectName(QStringLiteral("edgeBlendGraphic"));
        relayUndoSignals(editor);
        connect(editor, &ProjectorGraphic::focusObject, this, &BlendLayer::handleFocusObject);
        m_editors.push_back(editor);
        selectAlone(editor);
        changed = true;
    }
    if (!m_editors.empty() && !getSelectedEdgeBlendGraphic())
        selectAlone(m_editors.front());
    if (changed)
        Q_EMIT edgeBlendCountChanged(m_projectorWidget ? m_projectorWidget->getUID()->asString() : std::wstring(),
                                     static_cast<unsigned>(m_editors.size()));
}

EdgeBlendGraphic* BlendLayer::getSelectedEdgeBlendGraphic() const {
    for (EdgeBlendGraphic* editor : m_editors)
        if (editor->isEdgeBlendSelected())
            return editor;
    return nullptr;
}

void BlendLayer::selectAlone(const EdgeBlendGraphic* selected) {
    for (EdgeBlendGraphic* editor : m_editors)
        editor->setEdgeBlendSelected(editor == selected);
}

void BlendLayer::selectEdgeBlend(EdgeBlendGraphic* ebg) {
    selectAlone(ebg);
}

void BlendLayer::selectEdgeBlendAt(QPointF pos) {
    for (EdgeBlendGraphic* editor : m_editors)
        if (editor->blendArea().contains(pos)) {
            selectAlone(editor);
            return;
        }
}

// --- Adding and removing edge blends ---

void BlendLayer::addEdgeBlendAtRightClickMousePos() {
    if (!m_blend)
        return;
    const Point<int, 2> resolution = m_blend->getResolution();
    auto edgeBlend = std::make_unique<EdgeBlend>(resolution[0], resolution[1]);
    const QPointF at = rightClickPosition();
    edgeBlend->setInitialCurves(Point<double, 2>(at.x(), at.y()), Point<int, 2>(3, 3));
    {
        const BlendLockScope lock(m_blend);
        m_blend->addEdgeBlend(std::move(edgeBlend));
    }
    newEdgeBlendGraphic();
}

void BlendLayer::newEdgeBlendGraphic() {
    if (auto* canvas = m_view ? qobject_cast<CanvasScene*>(m_view->scene()) : nullptr)
        canvas->setAddingEdgeBlend(false);
    if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
        canvas->exclusivelySelect(m_projectorWidget);
    setDirty();
    updateBlend();
    if (EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic())
        selected->setFocus(Qt::OtherFocusReason);
}

void BlendLayer::removeSelectedEdgeBlend() {
    EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic();
    if (!selected)
        return;
    selected->deselectPointsAndCurves();
    m_renderer->abortAndWait();  // before the blend lock: the render in progress holds it
    // The dialog would keep the edge blend that goes; it is made anew when opened again.
    delete m_dropOffDialog.data();
    {
        const BlendLockScope lock(m_blend);
        m_blend->deleteEdgeBlend(selected->getEdgeBlend());
    }
    setDirty();
    m_renderer->clearAbort();
    updateBlend();
    if (m_projectorWidget)
        m_projectorWidget->updateSize();
}

void BlendLayer::changeDropOffCurve() {
    EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic();
    if (!selected)
        return;
    delete m_dropOffDialog.data();
    // The dialog writes the drop-off under the blend lock, which the renderer reads under.
    m_dropOffDialog = new DropOffDialog(selected->getEdgeBlend(), BlendLockScope::lockOf(m_blend),
                                        m_view);  // deleted by the layer
    m_dropOffDialog->setObjectName(QStringLiteral("dropOffDialog"));
    connect(m_dropOffDialog.data(), &DropOffDialog::newEdgeBlendValues, this, &BlendLayer::newBlendValues);
    m_dropOffDialog->show();
    m_dropOffDialog->activateWindow();
}

void BlendLayer::newBlendValues() {
    setDirty();
    updateBlend();
}

void BlendLayer::flipConfiguration(bool vertical, bool horizontal) {
    if (!m_blend)
        return;
    {
        const BlendLockScope lock(m_blend);
        m_blend->flipConfiguration(vertical, horizontal);
    }
    for (EdgeBlendGraphic* editor : m_editors)
        editor->refreshControl(false);
    setDirty();
    syncEdgeBlendGraphics();
    showEditorsForMode();
    askForNewImage();
}

// --- Points, selection and focus ---

void BlendLayer::handleFocusObject(IFocusObject* object) {
    Q_EMIT setActiveLayer(ProjectorLayer::Blend);
    if (auto* editor = dynamic_cast<EdgeBlendGraphic*>(object)) {
        selectAlone(editor);
        focusEditor();
    }
}

void BlendLayer::focusEditor() {
    if (!isManualBlending()) {
        if (m_projectorWidget)
            m_projectorWidget->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic())
        selected->setFocus(Qt::OtherFocusReason);
}

std::vector<Point<float, 2>> BlendLayer::getSelectedPoints() {
    EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic();
    if (!selected || !isManualBlending())
        return {};
    return selected->getSelectedPoints();
}

void BlendLayer::addPointAtRightClickMousePos() {
    if (EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic()) {
        const QPointF at = rightClickPosition();
        selected->addPoint(Point<double, 2>(at.x(), at.y()));
        selected->refreshControl(true);
    }
}

void BlendLayer::deleteSelectedPoints() {
    if (EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic())
        selected->deleteSelectedControlPoints();
}

void BlendLayer::setAddEdgeBlendPanelVisible(bool val) {
    m_addPanel->setVisible(val);
    if (!val) {
        QToolTip::hideText();
        m_addPanel->resetHoverPosition();
        setCursor(Qt::ArrowCursor);
    }
}

// --- Item ---

QRectF BlendLayer::boundingRect() const {
    if (!m_blend)
        return QRectF();
    const Point<int, 2> resolution = m_blend->getResolution();
    QRectF bounds(0, 0, resolution[0], resolution[1]);
    if (isManualBlending())
        for (const EdgeBlendGraphic* editor : m_editors)
            bounds = bounds.united(editor->calculatedBounds());
    return bounds;
}

void BlendLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_blend)
        return;
    const Point<int, 2> resolution = m_blend->getResolution();
    const QRectF target(0, 0, resolution[0], resolution[1]);
    if (!m_displayBuffer.empty()) {
        const std::uint8_t* pixels = m_displayBuffer.data();
        const QImage image(pixels, m_imageWidth, m_imageHeight, m_imageWidth * 4, QImage::Format_ARGB32);
        painter->drawImage(target, image);
    }
    if (m_imageStale || m_renderer->isBusy()) {
        painter->fillRect(target, kStaleVeil);
        m_veilMayShow = true;
    }
}

void BlendLayer::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool clipboard =
        (event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_C || event->key() == Qt::Key_V);
    if (enter || clipboard)
        event->ignore();  // the projector widget sends, copies and pastes
}

void BlendLayer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
        canvas->exclusivelySelect(m_projectorWidget);
    if (EdgeBlendGraphic* selected = getSelectedEdgeBlendGraphic())
        selected->deselectPointsAndCurves();
}
