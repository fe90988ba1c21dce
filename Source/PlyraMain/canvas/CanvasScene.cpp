/*
 * Places projector widgets on a grid of equal cells and relays layer, mode, undo and model signals
 * between them and the rest of the program. `m_cells` maps a widget to its cell; the occupied set,
 * the identity numbers and the scene rectangle are derived from it and must be rebuilt after it
 * changes. The cell size follows the largest widget and the view's scale. Identification is a
 * temporary layer that remembers the one to return to. Model, document and view can be null, so
 * the tests for them must stay.
 */
#include "PlyraMain/canvas/CanvasScene.h"

#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/WarpBackgroundPicture.h"
#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/dialogs/ProjectorControl.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/patterns/ProjectorIdentityMarker.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Devices/DeviceCasts.h"
#include "Device/AbstractDevice.h"
#include "Common/CriticalSectionLock.h"
#include "Common/HalvaneException.h"

#include <QApplication>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <log4cxx/logger.h>

#include <exception>

#include <algorithm>
#include <limits>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.CanvasScene");

// Answers null without a model or a document. The pointer is borrowed from the document's own
// handle, so use it within the call and do not store it.
PlyraControl::Configuration* configurationOf(PlyraModel* model) {
    if (!model || !model->document)
        return nullptr;
    return model->document->getConfiguration().get();
}

}  // namespace

CanvasScene::CanvasScene(CanvasView* view, PlyraModel* model, QObject* parent)
    : QGraphicsScene(parent), m_model(model), m_view(view) {
    // The gaps between cells keep a constant size on the screen, so a new zoom means a new cell
    // size.
    if (m_view)
        connect(m_view, &CanvasView::hasNewScale, this, &CanvasScene::updateGridCellSize);
}

CanvasScene::~CanvasScene() = default;

// Setting the mode it already has emits nothing, so a listener that sets it back cannot start a
// loop.
void CanvasScene::setKeystoneMode(bool on) {
    if (on == m_keystoneMode)
        return;
    m_keystoneMode = on;
    Q_EMIT keystoneModeChanged(on);
}

bool CanvasScene::isSending() const {
    return m_model && m_model->isSending();
}

// Builds the widget, wires it, finds it a cell and then refreshes what depends on the grid.
// Without a model the widget still gets its place and the scene's own connections, but nothing
// that comes from the document.
ProjectorWidget* CanvasScene::addProjectorWidget(PlyraControl::Set* plyraCtrlSet) {
    auto* widget = new ProjectorWidget(m_view, this, plyraCtrlSet);  // owned by the scene below
    connect(this, &CanvasScene::gridCellSizeChanged, widget, &ProjectorWidget::updateCellSize);
    if (m_model)
        connect(widget, &ProjectorWidget::projectorGotSelected, m_model->getProjectorSelection(),
                &ProjectorSelection::changeSelectedProjector);
    connect(this, &CanvasScene::enabledLayerChanged, widget, &ProjectorWidget::setEnabledLayer);
    connect(this, &CanvasScene::layerVisibilityChanged, widget, &ProjectorWidget::setLayerVisibility);
    if (m_model) {
        connect(widget, &ProjectorWidget::sendToProj, m_model, &PlyraModel::sendToSelectedProjectors);
        connect(m_model, &PlyraModel::blendChanged, widget, &ProjectorWidget::updateBlend);
    }
    connect(widget, &ProjectorWidget::allBlendsNeedUpdating, this, &CanvasScene::updateAllCanvasBlends);
    if (m_model) {
        connect(m_model, &PlyraModel::maskChanged, widget, &ProjectorWidget::updateMask);
        connect(m_model, &PlyraModel::blendMaskChanged, widget, &ProjectorWidget::updateBlendMask);
        connect(m_model, &PlyraModel::mapperMaskChanged, widget, &ProjectorWidget::updateMapperMask);
        connect(m_model, &PlyraModel::screenMaskChanged, widget, &ProjectorWidget::updateScreenMask);
        connect(m_model, &PlyraModel::BUChanged, widget, &ProjectorWidget::updateBU);
        connect(m_model, &PlyraModel::warpChanged, widget, &ProjectorWidget::updateWarp);
        connect(m_model, &PlyraModel::warpChanged, widget, &ProjectorWidget::updateSize);
    }
    connect(widget, &ProjectorWidget::addUndoCommand, this, &CanvasScene::addUndoCommand);
    connect(widget, &ProjectorWidget::beginUndoMacro, this, &CanvasScene::beginUndoMacro);
    connect(widget, &ProjectorWidget::endUndoMacro, this, &CanvasScene::endUndoMacro);
    connect(widget, &ProjectorWidget::resetUndoStack, this, &CanvasScene::resetUndoStack);
    connect(widget, &ProjectorWidget::setActiveLayer, this, &CanvasScene::setActiveLayer);
    connect(widget, &ProjectorWidget::focusProjector, this, &CanvasScene::exclusivelySelect);
    if (m_model) {
        if (WarpEvaluator* evaluator = m_model->getWarpEvaluator(plyraCtrlSet->getUID())) {
            connect(widget, &ProjectorWidget::requestWarpEval, evaluator, &WarpEvaluator::evalWarp);
            // The callback goes in before the first evaluation, so that evaluation already has
            // somewhere to deliver its line segments.
            evaluator->setLineSegmentsCallback(widget->getLineSegmentsCallback());
            evaluator->evalWarp();
        }
    }

    // The widget was not connected when these states were last announced, so it is given them
    // directly.
    widget->setEnabledLayer(m_enabledLayer);
    widget->setTestPatternEnabled(m_showSelectedPoints);
    addItem(widget);

    const Point<int, 2> stored = plyraCtrlSet->getCanvasPosition();
    QPoint cell(stored[0], stored[1]);
    // A stored cell is used when it is set and free. Otherwise the search walks right along row 0:
    // with (0,0) and (1,0) taken, the widget goes to (2,0).
    if (stored == PlyraControl::Set::DEFAULT_CANVAS_POSITION || isIndexOccupied(cell)) {
        cell = QPoint(0, 0);
        while (isIndexOccupied(cell))
            cell.rx()++;
    }
    // The widget has to be in the list before `updateGridCellSize`, which measures the listed
    // widgets and does nothing for an empty list.
    m_widgets.push_back(widget);
    widget->setIndex(cell.x(), cell.y());

    updateGridCellSize();
    buildOccupiedIndexSet();
    buildProjectorIdentityStrings();
    updateSceneRect();
    setTestPatternColor(widget, widget->getTestPatternColour());

    bringIntoView(widget);

    // Emitted although nothing changed, so that listeners connected since the last change learn
    // the current modes.
    Q_EMIT setActiveLayer(m_enabledLayer);
    Q_EMIT springModeChanged(m_springMode);
    Q_EMIT offsetLabelsChanged(m_offsetLabels);
    Q_EMIT keystoneModeChanged(m_keystoneMode);
    return widget;
}

// A scene more than 5 widgets high or 8 wide would make the widgets too small when fitted, so the
// view keeps its zoom and centres on the new one. With a widget 1000 high, a scene of 6000 is
// centred and one of 4000 is fitted if its width allows.
void CanvasScene::bringIntoView(ProjectorWidget* widget) {
    if (!m_view)
        return;
    const QRectF bounds = widget->sceneBoundingRect();
    const QRectF all = sceneRect();
    if (all.height() > 5 * bounds.height() || all.width() > 8 * bounds.width())
        m_view->centerOn(bounds.center());
    else
        m_view->zoomToFit(all);
}

void CanvasScene::removeProjectorWidget(PlyraProjectorUID projUID) {
    std::vector<ProjectorWidget*> kept;
    std::vector<ProjectorWidget*> removed;
    for (ProjectorWidget* widget : m_widgets)
        (*widget->getUID() == projUID ? removed : kept).push_back(widget);
    // The widget leaves the list and the cell map before it is deleted, so neither holds a
    // dangling pointer while its destructor runs.
    m_widgets = kept;
    for (ProjectorWidget* widget : removed) {
        m_cells.erase(widget);
        delete widget;  // leaves the scene with it
    }
    // Undo commands such as the flip hold widget pointers, so the history cannot outlive a removed
    // widget.
    Q_EMIT resetUndoStack();
    buildOccupiedIndexSet();
    buildProjectorIdentityStrings();
    updateSceneRect();
}

void CanvasScene::setLayerVisibility(ProjectorLayer layer, bool visible) {
    Q_EMIT layerVisibilityChanged(layer, visible);
}

// `layerBeforeIdentify` doubles as a flag: the value Identify means that no identification is
// running, and another value is the layer to return to. Choosing a layer other than Identify while
// it runs therefore ends it, whether through the toggle or directly, and first puts the projectors
// back on the configuration's memory location.
void CanvasScene::setEnabledLayer(ProjectorLayer layer) {
    if (layer != ProjectorLayer::Identify && layerBeforeIdentify != ProjectorLayer::Identify) {
        if (m_model && m_model->document) {
            // Blocks until every projector answered, as the operator expects the old picture back.
            // One that did not is named: it still shows the disabled location.
            QString failure;
            {
                WaitCursor waitCursor;
                try {
                    selectMemoryEverywhere(m_model->document->getConfiguration()->getMemoryLocation());
                } catch (const HalvaneExceptionBase& error) {
                    failure = QString::fromStdWString(error.getMessage());
                } catch (const std::exception& error) {
                    failure = QString::fromUtf8(error.what());
                }
            }
            // Shown after the inner block, when the wait cursor is gone.
            if (!failure.isEmpty())
                showCriticalMessage(QApplication::activeWindow(), tr("Error"), failure, QMessageBox::Close);
        }
        // Reached after a failed selection too: identification ends in the editor even if a
        // projector did not follow.
        layerBeforeIdentify = ProjectorLayer::Identify;
        Q_EMIT identityMarkersChanged();
    }
    m_enabledLayer = layer;
    Q_EMIT enabledLayerChanged(layer);
    if (m_model)
        Q_EMIT m_model->ribbonNeedsUpdate();
}

void CanvasScene::setSpringMode(bool on) {
    m_springMode = on;
    Q_EMIT springModeChanged(on);
}

void CanvasScene::setOffsetLabels(bool on) {
    m_offsetLabels = on;
    Q_EMIT offsetLabelsChanged(on);
    // The size itself is the same; the signal makes the widgets run their cell update again now
    // that the labels have changed.
    Q_EMIT gridCellSizeChanged();
}

// Adding needs the Blend layer and manual blending. If either is missing, a request to turn it on
// is announced as off.
void CanvasScene::setAddingEdgeBlend(bool on) {
    const PlyraControl::Configuration* configuration = configurationOf(m_model);
    const bool manual = configuration && configuration->getBlendMode() == BlendModeManual;
    Q_EMIT addingEdgeBlendChanged(on && m_enabledLayer == ProjectorLayer::Blend && manual);
}

// Rounds to the nearest cell instead of cutting off, so a widget changes cell once it is moved by
// half a cell: with cells 200 wide, x 290 gives 1 and x 310 gives 2. Needs a cell size other than
// zero.
QPoint CanvasScene::getIndexFromScenePos(const QPointF& position) const {
    return QPoint(qRound(position.x() / m_cellSize.width()), qRound(position.y() / m_cellSize.height()));
}

QPointF CanvasScene::getScenePosFromIndex(const QPoint& index) const {
    return QPointF(index.x() * m_cellSize.width(), index.y() * m_cellSize.height());
}

// The result follows the order in which the widgets were added, not the order of selection.
std::vector<ProjectorWidget*> CanvasScene::selectedProjectorWidgets() const {
    std::vector<ProjectorWidget*> selected;
    std::copy_if(m_widgets.begin(), m_widgets.end(), std::back_inserter(selected),
                 [](ProjectorWidget* widget) { return widget->isSelected(); });
    return selected;
}

// On a miss `widget` keeps what it held, so callers set it to null first or test the answer.
bool CanvasScene::getProjectorWidgetByUID(ProjectorWidget*& widget, const PlyraProjectorUID& uid) const {
    for (ProjectorWidget* candidate : m_widgets)
        if (*candidate->getUID() == uid) {
            widget = candidate;
            return true;
        }
    return false;
}

// Null matches no widget and so clears the selection.
void CanvasScene::exclusivelySelect(ProjectorWidget* pw) {
    for (ProjectorWidget* widget : m_widgets)
        widget->setSelected(widget == pw);
}

void CanvasScene::selectAllProjectors() {
    for (ProjectorWidget* widget : m_widgets) {
        widget->setSelected(true);
        widget->setFocus(Qt::OtherFocusReason);
    }
}

// The points are converted to the pattern manager's type and queued under the projector's UID, so
// the drawing is not done here.
void CanvasScene::updateSelectedPoints(ProjectorWidget* projector, bool redraw) {
    if (!m_model || !m_model->getTestPatternManager())
        return;
    std::vector<Point2I> points;
    for (const Point<int, 2>& point : projector->getSelectedPoints())
        points.push_back(point);
    m_model->getTestPatternManager()->queueUpdateSelectedPointsEvent(*projector->getUID(), points, redraw);
}

void CanvasScene::setTestPatternColor(ProjectorWidget* widget, int colour) {
    if (!m_model || !m_model->getTestPatternManager())
        return;
    m_model->getTestPatternManager()->queueUpdateColourEvent(
        *widget->getUID(), static_cast<TestPatternInterface::TestPatternColour>(colour));
}

void CanvasScene::showSelectedPointsColourChanged(ProjectorWidget*) {
    Q_EMIT showSelectedPointsColourChanged();
}

void CanvasScene::showIdentificationMarkerOnProjector(ProjectorWidget* widget, const QString& text, bool selected) {
    if (!m_model || !m_model->document)
        return;
    PlyraProjector* projector = m_model->document->getProjectorByUID(*widget->getUID());
    if (!projector || !projector->getDevice())
        return;
    auto* device = Halvane::DeviceFramework2::Device::abstractDeviceFromDevice(projector->getDevice());
    if (!device)
        return;
    // The silent clause stands before the one for the base type, which would otherwise catch the
    // same exceptions and log them. No failure leaves this method, so one projector cannot keep
    // the others from getting their markers.
    try {
        ProjectorIdentityMarker::drawText(*device, text.toStdWString(),
                                          selected ? ProjectorIdentityMarker::Selected
                                                   : ProjectorIdentityMarker::Plain);
    } catch (const HalvaneException&) {
        // A projector that cannot show its marker just stays without one.
    } catch (const HalvaneExceptionBase& error) {
        LOG4CXX_ERROR(logger, "Drawing the identity marker failed: " << error.fullMessageUtf8());
    } catch (const std::exception& error) {
        LOG4CXX_ERROR(logger, "Drawing the identity marker failed: " << error.what());
    }
}

// The selection moves to this projector first, even when the dialog then cannot open because the
// projector or its set is not found.
void CanvasScene::invokeProjectorControlDialog(PlyraProjectorUID projectorUID) {
    for (ProjectorWidget* widget : m_widgets)
        widget->setSelected(*widget->getUID() == projectorUID);
    if (!m_model || !m_model->document)
        return;
    PlyraProjector* projector = m_model->document->getProjectorByUID(projectorUID);
    if (!projector)
        return;
    PlyraControl::Set* set = m_model->document->getConfiguration()->getSet(projectorUID);
    if (!set) {
        LOG4CXX_DEBUG(logger, "Couldn't find PlyraControl::Set for projector with Uid "
                                  << QString::fromStdWString(projectorUID.asString()).toStdString());
        return;
    }
    // `exec` runs its own event loop until the dialog closes; the set and the projector are
    // borrowed from the document and have to exist for all that time.
    ProjectorControl dialog(set, projector, nullptr);
    dialog.exec();
}

void CanvasScene::setWarpBackImg(const PlyraProjectorUID& uid, const WarpBackgroundImage* image) {
    ProjectorWidget* widget = nullptr;
    if (!image || !getProjectorWidgetByUID(widget, uid))
        return;
    // The projector's raster bounds the picture; a widget whose projector the document does not
    // hold has its set's resolution.
    QSize raster;
    if (PlyraProjector* projector = m_model && m_model->document ? m_model->document->getProjectorByUID(uid) : nullptr)
        raster = QSize(projector->getScreenWidth(), projector->getScreenHeight());
    else if (widget->getSet())
        raster = QSize(widget->getSet()->getResolution().x, widget->getSet()->getResolution().y);
    // Three outcomes: a refusal is logged and shown, an empty picture without a refusal is dropped
    // silently, and in both cases the widget and the layer stay as they are; otherwise the picture
    // is set and the Warp layer comes up.
    const WarpBackgroundPicture shown = decodeWarpBackgroundPicture(*image, raster);
    if (!shown.refusal.isEmpty()) {
        LOG4CXX_WARN(logger, shown.refusal.toStdString());
        showWarningMessage(QApplication::activeWindow(), PlyraConstants::applicationName(), shown.refusal,
                           QMessageBox::Close);
        return;
    }
    if (shown.picture.isNull())
        return;
    widget->setWarpBackImg(shown.picture);
    // Goes through the common method, so a running identification ends here as well.
    setEnabledLayer(ProjectorLayer::Warp);
}

// Turns the list of projectors that refused into one exception whose text names them. Called from
// the UI thread and from the pool job of the identification, so it must not touch widgets. The
// model must not be null.
void CanvasScene::selectMemoryEverywhere(const PlyraControl::MemoryLocation& location) {
    const auto refused = m_model->selectMemoryOnAllProjectors(location, PlyraModel::Both, false);
    if (!refused.empty())
        HALVANE_THROW(HalvaneException, m_model->refusedSelectionText(location, refused).toStdWString());
}

// Started on Blend, it stores Blend, selects the disabled location on the projectors and enables
// Identify. The second call finds Blend stored and passes it to `setEnabledLayer`, which restores
// the memory location and clears the flag.
void CanvasScene::toggleIdentifyProjectors() {
    // Copied first, because both branches below change the member.
    const ProjectorLayer old = layerBeforeIdentify;
    if (old == ProjectorLayer::Identify) {
        layerBeforeIdentify = m_enabledLayer;
        if (m_model) {
            // The job runs on the pool: it keeps its failure for the box shown here afterwards.
            QString failure;
            // The job writes to `failure` by reference, so it has to be over when `run` returns
            // and the text is read.
            OperationInProgressDialog dialog(
                [this, &failure] {
                    try {
                        selectMemoryEverywhere(PlyraControl::MemoryLocation(-2, -2, -2, L"Disabled"));
                    } catch (const HalvaneExceptionBase& error) {
                        failure = QString::fromStdWString(error.getMessage());
                    } catch (const std::exception& error) {
                        failure = QString::fromUtf8(error.what());
                    }
                },
                tr("Identifying projectors"), QApplication::activeWindow());
            dialog.run();
            if (!failure.isEmpty())
                showCriticalMessage(QApplication::activeWindow(), tr("Error"), failure, QMessageBox::Close);
        }
    }
    // Runs after a failure as well, so identification starts even when a projector refused.
    setEnabledLayer(old);
    // Keeps the remembered layer visible beneath the markers. On the way back the flag has been
    // cleared and this is skipped.
    if (layerBeforeIdentify != ProjectorLayer::Identify)
        Q_EMIT layerVisibilityChanged(layerBeforeIdentify, true);
    Q_EMIT identityMarkersChanged();
}

bool CanvasScene::multipleProjectorsSelected() const {
    return m_model && m_model->getProjectorSelection()->getListSelectedProjectors().size() > 1;
}

bool CanvasScene::doSelectedProjectorWidgetsContainEdgeBlends() const {
    if (!m_model)
        return false;
    // Null entries and projectors without a widget on this canvas are passed over.
    for (const PlyraProjector* projector : m_model->getProjectorSelection()->getListSelectedProjectors()) {
        ProjectorWidget* widget = nullptr;
        if (projector && getProjectorWidgetByUID(widget, projector->getUID()) && widget->hasEdgeBlend())
            return true;
    }
    return false;
}

// The drop-off editor belongs to a single projector, so it opens for exactly one selected widget
// and under manual blending on the Blend layer.
void CanvasScene::launchDropOff() {
    const PlyraControl::Configuration* configuration = configurationOf(m_model);
    if (m_enabledLayer != ProjectorLayer::Blend || !configuration || configuration->getBlendMode() != BlendModeManual)
        return;
    const auto selected = selectedProjectorWidgets();
    if (selected.size() == 1)
        selected.front()->launchDropOff();
}

void CanvasScene::removeEdgeBlend() {
    for (ProjectorWidget* widget : selectedProjectorWidgets())
        widget->removeEdgeBlend();
}

bool CanvasScene::canDeleteSelectedPoints() {
    const auto selected = selectedProjectorWidgets();
    return std::any_of(selected.begin(), selected.end(),
                       [](ProjectorWidget* widget) { return widget->canDeleteSelectedPointsFromLayer(); });
}

// Joins the widgets' points in the order they were added. The result no longer tells which
// projector a point came from.
std::vector<Point<int, 2>> CanvasScene::getSelectedPoints() {
    std::vector<Point<int, 2>> points;
    for (ProjectorWidget* widget : selectedProjectorWidgets()) {
        const auto own = widget->getSelectedPoints();
        points.insert(points.end(), own.begin(), own.end());
    }
    return points;
}

void CanvasScene::deleteSelectedPoints() {
    for (ProjectorWidget* widget : selectedProjectorWidgets())
        widget->deleteSelectedPointsFromLayer();
}

void CanvasScene::resetProjectorLayer() {
    for (ProjectorWidget* widget : selectedProjectorWidgets())
        widget->applyResetToLayer();
}

float CanvasScene::getDefaultDiameter() const {
    return static_cast<float>(ProjectorWidget::getBUDiameterDefault());
}

void CanvasScene::redrawSelectedPointsOnAllProjectors() {
    for (ProjectorWidget* widget : m_widgets)
        widget->updateSelectedPoints(true);
}

void CanvasScene::showSelectedPointsOnAllProjectors(bool show) {
    for (ProjectorWidget* widget : m_widgets)
        widget->setTestPatternEnabled(show);
    // Remembered for widgets added later, which get it in `addProjectorWidget`.
    m_showSelectedPoints = show;
}

void CanvasScene::setInitialWarpResolutionOnAllProjectors(const Point<int, 2>& resolution) {
    for (ProjectorWidget* widget : m_widgets)
        widget->setInitialWarpResolution(resolution);
}

void CanvasScene::flipConfigurationVert() {
    flipConfiguration(true, false);
}

void CanvasScene::flipConfigurationHoriz() {
    flipConfiguration(false, true);
}

// Wraps one command per selected widget in a macro, so that a single undo turns all of them back.
// Whether the blend is manual is read from each set; a set without a blend counts as not manual.
void CanvasScene::flipConfiguration(bool vertical, bool horizontal) {
    const auto selected = selectedProjectorWidgets();
    Q_EMIT beginUndoMacro(tr("Flip Configuration"));
    for (ProjectorWidget* widget : selected) {
        const Blend* blend = widget->getSet()->getBlend();
        const bool manual = blend && blend->getMode() == BlendModeManual;
        Q_EMIT addUndoCommand(
            new FlipConfigurationCommand(widget, manual, vertical, horizontal));  // the stack takes it
    }
    // Has to match the begin above, or later commands would land in the still open macro.
    Q_EMIT endUndoMacro();
}

// Records the cell and, under planar blending, recalculates the blend positions, which depend on
// where the projectors stand. An unchanged cell returns early and saves that work. The occupied
// set, numbers and scene rectangle are not updated here; the caller follows with `updateGrid` once
// its moves are done.
void CanvasScene::setProjectorGridIndex(ProjectorWidget* projector, QPoint newIndex) {
    const auto found = m_cells.find(projector);
    if (found != m_cells.end() && found->second == newIndex)
        return;
    m_cells[projector] = newIndex;
    PlyraControl::Configuration* configuration = configurationOf(m_model);
    if (configuration && configuration->getBlendMode() == BlendModePlanar) {
        {
            // The calculation thread reads the canvas positions and the planar positions.
            CriticalSectionLock::Scope blendLock(configuration->getBlendLock());
            configuration->calculatePlanarBlendPositions();
        }
        // Sent after the lock is released, so the calculation thread does not wait while listeners
        // redraw. A configuration was found, so the model is not null.
        m_model->notifyBlendChanged();
    }
}

// The three steps read the cell map and not each other's results, so call this after the last cell
// change.
void CanvasScene::updateGrid() {
    buildOccupiedIndexSet();
    buildProjectorIdentityStrings();
    updateSceneRect();
}

void CanvasScene::updateGridAfterDrop() {
    updateGrid();
    Q_EMIT projectorsLocationChanged();
}

void CanvasScene::updateGridCellSize() {
    if (m_widgets.empty())
        return;
    // The horizontal scale stands for both directions. At scale 0.5 the factor is 2, so the
    // margins of 25 and 60 become 50 and 120 scene units and still cover 25 and 60 pixels on the
    // screen. A scale of 0 is treated as 1.
    const double scale = m_view ? m_view->transform().m11() : 1.0;
    const double s = scale != 0 ? 1.0 / scale : 1.0;
    QSizeF size;
    bool first = true;
    for (ProjectorWidget* widget : m_widgets) {
        const QRectF r = widget->getRubberBandRect();
        const QSizeF candidate(r.width() + 25 * s, r.height() + 60 * s);
        // Width and height grow separately: widgets of 800 x 600 and 600 x 800 at scale 1 give a
        // cell of 825 x 860, which holds either.
        size = first ? candidate : size.expandedTo(candidate);
        first = false;
    }
    if (size == m_cellSize)
        return;
    // Stored before the signal, so slots that ask for a cell's scene position get the new one.
    m_cellSize = size;
    Q_EMIT gridCellSizeChanged();
    updateSceneRect();
}

// Built anew instead of adjusted, so cells that widgets have left disappear from the set.
void CanvasScene::buildOccupiedIndexSet() {
    m_occupied.clear();
    for (const auto& entry : m_cells)
        m_occupied.insert(entry.second);
}

// Numbers the projectors row by row from the top, left to right, and skips empty cells: (1,0),
// (0,1) and (0,0) become 2, 3 and 1. Moving or removing one can therefore renumber others.
void CanvasScene::buildProjectorIdentityStrings() {
    std::vector<std::pair<QPoint, ProjectorWidget*>> order;
    for (const auto& entry : m_cells)
        order.emplace_back(entry.second, entry.first);
    // Spelled out because QPoint has no ordering of its own. The row decides first, the column
    // within a row.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    int number = 1;
    for (const auto& entry : order)
        entry.second->setIdentityString(QString::number(number++));
}

void CanvasScene::updateAllCanvasBlends() {
    for (ProjectorWidget* widget : m_widgets)
        widget->updateBlend();
}

void CanvasScene::updateSceneRect() {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Starts the bounds from the first cell; starting from 0 would always include the origin, even
    // when all widgets stand far from it. Without cells the bounds stay 0 and the scene is one
    // cell.
    bool first = true;
    for (const auto& entry : m_cells) {
        const QPoint& cell = entry.second;
        minX = first ? cell.x() : std::min(minX, cell.x());
        maxX = first ? cell.x() : std::max(maxX, cell.x());
        minY = first ? cell.y() : std::min(minY, cell.y());
        maxY = first ? cell.y() : std::max(maxY, cell.y());
        first = false;
    }
    const double w = m_cellSize.width();
    const double h = m_cellSize.height();
    // The bounds are inclusive, hence the added 1, and a twentieth of a cell is left free above
    // the top row. Cells 0 to 2 by 0 to 1 of 100 x 100 give a rectangle from (0, -5), 300 wide and
    // 205 high.
    setSceneRect(w * minX, h * (minY - 0.05), w * (maxX - minX + 1), h * (maxY - minY + 1.05));
}
