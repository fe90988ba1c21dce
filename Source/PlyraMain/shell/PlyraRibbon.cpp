// The canvas of the open document and the ribbon, layer panel and status bar that follow the
// application's state.
#include "PlyraMain/shell/Plyra.h"

#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/EmptyPanel.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraMain/shell/PlyraResourcePaths.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/ShowSelectedPointsModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/CollapsibleLabelPanel.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Qt/HVLQtGui/ToolCombo.h"

#include "ui_Plyra.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <initializer_list>

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Hover uses the same grey as the resting state, so the active layer's button does not
// react to the pointer, while the inactive style turns white.
const QString& activeLayerStyle() {
    static const QString style = [] {
        const QString colour = QStringLiteral("rgb(%1, %2, %3 )").arg(146).arg(146).arg(146);
        return QStringLiteral("QToolButton { background-color: ") + colour +
               QStringLiteral("; border:none; border-width:3; }:hover{ background-color: ") + colour +
               QStringLiteral("}:focus{ border-image: url(:/Plyra/Resources/focus_border.png) repeat; }");
    }();
    return style;
}

const QString& inactiveLayerStyle() {
    static const QString style = QStringLiteral(
        "QToolButton { background-color: #E0E0E0; border:none; border-width:3; }:hover{background-color: #FFFFFF "
        "}:focus{ border-image: url(:/Plyra/Resources/focus_border.png) repeat; }");
    return style;
}

// Both strings are static because a reference is returned. The empty one removes a white text
// colour set earlier.
const QString& modeStyle(bool checked) {
    static const QString white = QStringLiteral("color:white");
    static const QString none;
    return checked ? white : none;
}

}  // namespace

// The scene's layerBeforeIdentify holds Identify itself while no identification is running; any
// other value means one is in progress. Without a scene the answer is no.
bool Plyra::identifying() const {
    return m_scene && m_scene->layerBeforeIdentify != ProjectorLayer::Identify;
}

// Without a scene this is merely the enum's value 0 and says nothing about a layer, so updateBlend
// checks m_scene before it trusts the result.
ProjectorLayer Plyra::enabledLayer() const {
    return m_scene ? m_scene->getEnabledLayer() : ProjectorLayer(0);
}

// Without a document this gives 0, the same value for which updateBlend and setActiveLayer offer
// the new-blend panel. Those that need a real mode check for a document or projectors first.
int Plyra::blendMode() const {
    return m_model->document ? int(m_model->document->getConfiguration()->getBlendMode()) : 0;
}

// Builds the canvas for the open document: scene, connections, view, one widget per set, and last
// the starting layer. It overwrites m_scene, so shutdownGUI has to have removed an earlier scene.
void Plyra::setupGUI() {
    WaitCursor wait;
    // Runs before the scene exists, so what depends on the scene, such as the identify button, is
    // set again by the updates at the end.
    updateRibbon();
    m_ui->stackedPanels->setCurrentWidget(m_view);

    m_scene = new CanvasScene(m_view, m_model, this);
    connect(m_model, SIGNAL(projectorAdded(PlyraControl::Set*)), m_scene, SLOT(addProjectorWidget(PlyraControl::Set*)),
            Qt::UniqueConnection);
    connect(m_model, SIGNAL(projectorAboutToBeRemoved(PlyraProjectorUID)), m_scene,
            SLOT(removeProjectorWidget(PlyraProjectorUID)), Qt::UniqueConnection);
    connect(m_model, SIGNAL(projectorRemoved(PlyraProjectorUID)), this, SLOT(projectorRemoved(PlyraProjectorUID)));
    connect(m_model, SIGNAL(projectorAdded(PlyraControl::Set*)), this, SLOT(updateLayerButtons()));
    connect(m_scene, SIGNAL(showSelectedPointsColourChanged()), m_showSelectedPointsModel.get(),
            SLOT(selectedProjectorPointColourChanged()));
    // Stands after the connection to the points model because Qt calls slots in the order they
    // were connected: the model takes in the new colour first, and updateHomeRibbon then reads its
    // current index.
    connect(m_scene, SIGNAL(showSelectedPointsColourChanged()), this, SLOT(updateHomeRibbon()));
    connect(m_scene, SIGNAL(warpResolutionChanged()), this, SLOT(handleTestPatternDrawIfRequired()));
    connect(m_scene, SIGNAL(projectorsLocationChanged()), this, SLOT(handleTestPatternDrawIfRequired()));
    connect(m_scene, SIGNAL(identityMarkersChanged()), this, SLOT(identifyProjectorsChanged()));
    connect(m_scene, SIGNAL(keystoneModeChanged(bool)), this, SLOT(keystoneModeChanged(bool)));
    connect(m_scene, &CanvasScene::addUndoCommand, this, &Plyra::addUndoCommand);
    connect(m_scene, &CanvasScene::beginUndoMacro, this, &Plyra::beginUndoMacro);
    connect(m_scene, &CanvasScene::endUndoMacro, this, &Plyra::endUndoMacro);
    connect(m_scene, &CanvasScene::resetUndoStack, this, &Plyra::resetUndoStack);
    connect(m_scene, &CanvasScene::setActiveLayer, this, &Plyra::setActiveLayer);

    // The button outlives the scene, so a new scene takes over the mode the user last chose.
    m_scene->setSpringMode(m_ui->btnSideWarpSpringMode->isChecked());
    m_scene->setOffsetLabels(m_scene->getOffsetLabels());

    m_view->setScene(m_scene);
    // The view must already have its scene here, since the zoom fits that scene's rectangle.
    m_view->zoomToFit(m_scene->sceneRect());
    // With the scroll bars always shown, zooming does not make them come and go and so does not
    // change the size of the visible area.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFrameShape(QFrame::NoFrame);

    m_ui->frameModeRibbon->show();
    m_ui->statusBar->show();
    // Stays hidden until updateBlend or setActiveLayer finds a Blend layer without a blend mode.
    m_newBlendPanel->hide();
    m_newBlendPanel->setModel(m_model);

    if (m_model->document) {
        // The sets already in the document were added before the connections above existed, so
        // their widgets are made by hand. The widget has to come first, as the background image is
        // assigned to it by UID.
        for (const auto& [uid, set] : m_model->document->getConfiguration()->getSets()) {
            m_scene->addProjectorWidget(set.get());
            if (!set->getWarpBkImgName().empty())
                m_scene->setWarpBackImg(uid, m_model->document->getWarpBkgndImgByName(set->getWarpBkImgName()));
        }
    }

    // Needs the widgets created above: it derives the mode and the diameter from them.
    updateBUModeButtons();
    m_model->notifyBlendChanged();

    // Connected only now, so that layer changes while the scene is being filled do not refresh the
    // buttons each time. It has to precede setEnabledLayer below, whose signal brings the buttons
    // in line with the Warp layer.
    connect(m_scene, &CanvasScene::enabledLayerChanged, this, &Plyra::updateLayerButtons);
    connect(m_scene, &CanvasScene::addingEdgeBlendChanged, this, &Plyra::updateAddingEdgeBlend);

    m_scene->setEnabledLayer(ProjectorLayer::Warp);
    updateShowSelectedPointsModel();
    // Comes last, so that commands which filling the scene may have pushed through addUndoCommand
    // cannot be undone by the user.
    m_undoStack->clear();
}

// Takes down what setupGUI built and can also be called without a scene. The blend manager is
// stopped and the warp jobs are cancelled before the scene is deleted.
void Plyra::shutdownGUI() {
    if (auto manager = m_model->getBlendStateManager())
        manager->stop();
    updateAppTitleBarText();
    m_ui->btnSideBlendAddEdgeblend->setChecked(false);
    if (m_scene)
        m_scene->setAddingEdgeBlend(false);
    m_ui->stackedPanels->setCurrentWidget(m_emptyPanel);
    m_model->cancelAllWarpEvaluatorJobs();
    if (m_scene) {
        // The view lets go first, so it never paints a scene that is going.
        m_view->setScene(nullptr);
        delete m_scene;
        // The other methods use m_scene as their test for an open canvas, so it must not keep
        // pointing at the deleted scene.
        m_scene = nullptr;
    }
}

void Plyra::updateRibbon() {
    updateFileRibbon();
    updateHomeRibbon();
    updateProjectorRibbon();
    updateTestPatternRibbon();
    // Only the first call finds the tab; after that indexOf gives -1 and nothing happens. Removing
    // a tab does not delete its page, so updateProjectorRibbon can go on setting the buttons on
    // it.
    if (const int index = m_ui->tabWidget->indexOf(m_ui->tabProjector); index >= 0)
        m_ui->tabWidget->removeTab(index);
    // The developer tab stays only if the setting is on. Once it is removed nothing here puts it
    // back, so switching the setting on later has no effect on this window.
    if (!QSettings().value(QStringLiteral("developerMode"), false).toBool()) {
        if (const int index = m_ui->tabWidget->indexOf(m_ui->tabDeveloper); index >= 0)
            m_ui->tabWidget->removeTab(index);
    }
    updateSideFixedButtons();
    updateAppTitleBarText();
}

void Plyra::updateFileRibbon() {
    // The model may still be null here, and any then guards the reads of the selection that
    // follow.
    const bool any = m_model && m_model->hasAtLeastOneProjector();
    const bool selected = any && !m_model->getProjectorSelection()->listIsEmpty();
    // New and Open need only this condition, since they make sense without projectors; saving and
    // downloading also need a projector or a selection.
    const bool free = !(m_model && m_model->isSending()) && !identifying();
    m_ui->btnFileFileSave->setEnabled(any && free);
    m_ui->btnFileFileSaveAs->setEnabled(any && free);
    m_ui->btnFileFileNew->setEnabled(free);
    m_ui->btnFileFileOpen->setEnabled(free);
    m_ui->btnFileDownloadWarp->setEnabled(selected && free);
    m_ui->btnFileDownloadBlend->setEnabled(selected && free);
    m_ui->btnFileFileProperties->setEnabled(any);
    m_ui->btnFileEditOptions->setEnabled(true);
}

void Plyra::updateHomeRibbon() {
    const bool any = m_model && m_model->hasAtLeastOneProjector();
    const bool selected = any && !m_model->getProjectorSelection()->listIsEmpty();
    const bool sending = m_model && m_model->isSending();
    const bool ident = identifying();
    m_ui->btnHomeProjectorAdd->setEnabled(any && !ident);
    m_ui->btnHomeProjectorRemove->setEnabled(selected && !sending && !ident);
    m_ui->btnHomeProjectorSwap->hide();
    if (m_scene && any) {
        // Not tied to ident as its neighbours are: the button has to stay usable during
        // identification so that the user can end it.
        m_ui->btnHomeProjectorIdentify->setEnabled(!sending);
        m_ui->btnHomeProjectorIdentify->setChecked(ident);
    } else {
        m_ui->btnHomeProjectorIdentify->setEnabled(false);
    }
    for (QToolButton* send : {m_ui->btnHomeSendAll, m_ui->btnHomeSendWarp, m_ui->btnHomeSendBlend})
        send->setEnabled(selected && !sending && !ident);
    // An index of -1 means there is no colour to show, and the list is then disabled. The index
    // comes from the points model, so that has to be up to date before this method runs.
    const int colourIndex = m_showSelectedPointsModel->currentIndex();
    m_ui->cmbHomeSelectPointsColor->setCurrentIndex(colourIndex);
    m_ui->cmbHomeSelectPointsColor->setEnabled(colourIndex != -1 && !ident);
    m_ui->btnHomeSelectPointsShow->setEnabled(m_scene && any && !ident);
}

void Plyra::updateProjectorRibbon() {
    const bool any = m_model && m_model->hasAtLeastOneProjector();
    // Importing an image needs exactly one selected projector; none or several disable it.
    const bool one = any && m_model->getProjectorSelection()->getListSelectedProjectors().size() == 1;
    m_ui->btnProjectorImageImport->setEnabled(one);
    m_ui->ribbonProjectorImage->hide();
}

void Plyra::updateTestPatternRibbon() {
    const bool any = m_model && m_model->hasAtLeastOneProjector();
    // Without projectors the mode counts as 0, so the planar options are shown.
    const int mode = any ? blendMode() : 0;
    const bool spherical = any && mode == 1;
    const bool centric = any && (mode == 5 || mode == 6);
    // Exactly one of the three option groups is visible: mode 1 shows the spherical one, modes 5
    // and 6 the projector-centric one, and all others the planar one.
    m_ui->ribbonTestPatternOptionsPlanar->setVisible(!spherical && !centric);
    m_ui->ribbonTestPatternOptionsSpherical->setVisible(spherical);
    m_ui->ribbonTestPatternOptionsProjectorCentric->setVisible(centric);
    const bool busy = (m_model && m_model->isSending()) || identifying();
    for (QToolButton* button : {m_ui->btnTestPatternTestPatternAuto, m_ui->btnTestPatternTestPatternDraw,
                                m_ui->btnTestPatternTestPatternClear})
        button->setEnabled(any && !busy);
    // Being busy locks the options only when automatic drawing is on, because a change would then
    // call for a new drawing at once. With it off, the user can prepare the next pattern during a
    // transmission.
    const bool options = any && !(m_ui->btnTestPatternTestPatternAuto->isChecked() && busy);
    // The list type is written out because the entries are buttons and combo buttons of different
    // classes, from which the loop could not deduce one common type.
    for (QToolButton* option : std::initializer_list<QToolButton*>{
             m_ui->btnSphericalTestPattern1Degrees, m_ui->btnSphericalTestPattern5Degrees,
             m_ui->btnSphericalTestPattern90Degrees, m_ui->btnSphericalTestPatternDrawBorders,
             m_ui->cmbSphericalTestPatternFillColor, m_ui->cmbSphericalTestPatternPointSize,
             m_ui->cmbPlanarTestPatternFillColor, m_ui->cmbPlanarTestPatternGridDensity,
             m_ui->cmbPlanarTestPatternLineColor, m_ui->cmbProjectorCentricTestPatternPointSize,
             m_ui->cmbProjectorCentricTestPatternGridDensity, m_ui->btnProjectorCentricTestPatternMajor,
             m_ui->btnProjectorCentricTestPatternMinor, m_ui->cmbProjectorCentricTestPatternFillColor})
        option->setEnabled(options);
}

// Called with false when there is nothing to show on the canvas, which hides the ribbon frame and
// the status bar and disables the zoom and select-all buttons.
void Plyra::updateRibbonEmpty(bool visible) {
    m_ui->frameModeRibbon->setVisible(visible);
    m_ui->statusBar->setVisible(visible);
    for (QToolButton* button :
         {m_ui->btnHomeProjectorSelectAll, m_ui->btnViewZoomFit, m_ui->btnViewZoomIn, m_ui->btnViewZoomOut})
        button->setEnabled(visible);
}

// Brings the scene's layer visibility, the layer panel, the side tool page and the central panel
// in line with the enabled layer. It runs on every enabledLayerChanged and whenever a projector is
// added.
void Plyra::updateLayerButtons() {
    if (m_scene) {
        const ProjectorLayer layer = m_scene->getEnabledLayer();
        const struct {
            ProjectorLayer layer;
            QToolButton* eye;
        } visibility[] = {
            {ProjectorLayer::Blend, m_ui->btnBlendVisible},
            {ProjectorLayer::Mask, m_ui->btnMaskVisible},
            {ProjectorLayer::ScreenMask, m_ui->btnScreenMaskVisible},
            {ProjectorLayer::BrightnessUniformity, m_ui->btnBrightnessVisible},
            {ProjectorLayer::Warp, m_ui->btnWarpVisible},
        };
        // The enabled layer is shown whatever its eye button says. With Warp enabled and only the
        // Blend eye checked, Warp and Blend are visible and the other three are not.
        for (const auto& v : visibility)
            m_scene->setLayerVisibility(v.layer, v.eye->isChecked() || layer == v.layer);
        // These two layers have no eye button, so they are visible only while enabled.
        m_scene->setLayerVisibility(ProjectorLayer::BlendMask, layer == ProjectorLayer::BlendMask);
        m_scene->setLayerVisibility(ProjectorLayer::MapperMask, layer == ProjectorLayer::MapperMask);

        // A null eye or send entry marks a layer without that button, and the loop below skips it.
        const struct {
            ProjectorLayer layer;
            QToolButton* button;
            QToolButton* eye;
            QToolButton* send;
        } rows[] = {
            {ProjectorLayer::Warp, m_ui->btnWarpLayer, m_ui->btnWarpVisible, nullptr},
            {ProjectorLayer::Blend, m_ui->btnBlendingLayer, m_ui->btnBlendVisible, m_ui->btnBlendSendable},
            {ProjectorLayer::BlendMask, m_ui->btnBlendMaskingLayer, nullptr, nullptr},
            {ProjectorLayer::Mask, m_ui->btnMaskingLayer, m_ui->btnMaskVisible, m_ui->btnMaskSendable},
            {ProjectorLayer::MapperMask, m_ui->btnMapperMaskingLayer, nullptr, nullptr},
            {ProjectorLayer::ScreenMask, m_ui->btnScreenMaskingLayer, m_ui->btnScreenMaskVisible,
             m_ui->btnScreenMaskSendable},
            {ProjectorLayer::BrightnessUniformity, m_ui->btnBrightnessLayer, m_ui->btnBrightnessVisible,
             m_ui->btnBrightnessSendable},
        };
        for (const auto& row : rows) {
            const QString& style = row.layer == layer ? activeLayerStyle() : inactiveLayerStyle();
            row.button->setStyleSheet(style);
            if (row.eye) {
                row.eye->setStyleSheet(style);
                // The eye of the enabled layer is locked because that layer is shown in any case.
                // Its check state is kept and counts again once another layer is enabled.
                row.eye->setEnabled(row.layer != layer);
                row.eye->setIcon(QIcon(row.eye->isChecked() ? QString::fromLatin1(PlyraResourcePaths::kEyeShown)
                                                            : QString::fromLatin1(PlyraResourcePaths::kEyeHidden)));
            }
            if (row.send) {
                row.send->setStyleSheet(style);
                // The toggle works in reverse: checked means that the layer is not sent.
                row.send->setIcon(QIcon(row.send->isChecked() ? QString::fromLatin1(PlyraResourcePaths::kSendOff)
                                                              : QString::fromLatin1(PlyraResourcePaths::kSendOn)));
            }
        }
        m_ui->btnBrightnessSendable->setEnabled(true);

        switch (layer) {
        case ProjectorLayer::Warp:
            m_ui->stackedSideToolBar->setCurrentIndex(0);
            m_ui->btnSideWarpSpringMode->setStyleSheet(modeStyle(m_ui->btnSideWarpSpringMode->isChecked()));
            m_ui->btnSideWarpKeystoneMode->setStyleSheet(modeStyle(m_ui->btnSideWarpKeystoneMode->isChecked()));
            break;
        case ProjectorLayer::Blend:
        // The blend mask shares the blend tools, and the three masks below share one page, so a
        // page number does not identify a layer.
        case ProjectorLayer::BlendMask: m_ui->stackedSideToolBar->setCurrentIndex(1); break;
        case ProjectorLayer::Mask:
        case ProjectorLayer::MapperMask:
        case ProjectorLayer::ScreenMask: m_ui->stackedSideToolBar->setCurrentIndex(2); break;
        case ProjectorLayer::BrightnessUniformity:
            m_ui->stackedSideToolBar->setCurrentIndex(3);
            m_ui->btnSideBUPointMode->setStyleSheet(modeStyle(m_ui->btnSideBUPointMode->isChecked()));
            m_ui->btnSideBUBoundaryMode->setStyleSheet(modeStyle(m_ui->btnSideBUBoundaryMode->isChecked()));
            break;
        case ProjectorLayer::Identify: m_ui->stackedSideToolBar->setCurrentIndex(4); break;
        default: break;
        }
    }
    // Stands outside the scene check, so the empty panel is also chosen when there is no scene.
    // The view appears only if the document holds at least one set.
    const bool hasSets = m_model->document && m_model->hasAtLeastOneProjector() &&
                         m_model->document->getConfiguration()->getSetCount() > 0;
    // The cast gives both branches a common type, as the two widgets have different classes.
    m_ui->stackedPanels->setCurrentWidget(hasSets ? static_cast<QWidget*>(m_view) : m_emptyPanel);
    updateRibbonEmpty(hasSets);
}

void Plyra::updateSideFixedButtons() {
    if (!m_model || !m_ui)
        return;
    const bool any = m_model->hasAtLeastOneProjector();
    const bool sending = m_model->isSending();
    const ProjectorLayer layer = enabledLayer();
    QString base;
    if (!sending && m_scene) {
        switch (layer) {
        case ProjectorLayer::Warp: base = tr("Send Warp"); break;
        case ProjectorLayer::Blend:
            base = tr("Send Blend");
            if (any) {
                // Deleting works on edge blends of several projectors at once, but the drop-off is
                // offered only for a single selected projector.
                const bool edgeBlends = m_scene->doSelectedProjectorWidgetsContainEdgeBlends();
                m_ui->btnSideBlendDeleteEdgeblend->setEnabled(edgeBlends);
                m_ui->btnSideBlendDropoff->setEnabled(edgeBlends && !m_scene->multipleProjectorsSelected());
            }
            break;
        case ProjectorLayer::Mask: base = tr("Send Mask"); break;
        case ProjectorLayer::BrightnessUniformity: base = tr("Send Brightness Uniformity"); break;
        case ProjectorLayer::ScreenMask: base = tr("Send Screen Mask"); break;
        default: break;
        }
    }
    // One condition covers sending and the resets: something is selected, nothing is being sent
    // and no identification is running.
    const bool free = !m_model->getProjectorSelection()->listIsEmpty() && !sending && !identifying();
    m_ui->btnSideFixedSend->setEnabled(free);
    m_ui->btnSideFixedSend->setToolTip(base + QStringLiteral(" (Enter)"));
    m_ui->btnSideWarpResetWarp->setEnabled(free);
    // The screen mask has no reset, and the tool tip below tells the user why the button is
    // disabled.
    m_ui->btnSideMaskResetMask->setEnabled(free && layer != ProjectorLayer::ScreenMask);
    m_ui->btnSideMaskResetMask->setToolTip(layer == ProjectorLayer::ScreenMask
                                               ? tr("Screen Mask was generated in Quillon and cannot be reset")
                                               : tr("Reset Mask"));
    m_ui->btnSideBUResetBU->setEnabled(free);
}

void Plyra::updateBlend() {
    // Hidden first in every case; only mode 0 on the Blend layer shows it again. A panel left over
    // from an earlier state therefore goes away without a check of its own.
    m_newBlendPanel->hide();
    const int mode = blendMode();
    if (m_scene && enabledLayer() == ProjectorLayer::Blend) {
        if (mode == 0) {
            m_newBlendPanel->show();
            m_scene->setAddingEdgeBlend(false);
        } else if (mode != 4) {
            m_scene->setAddingEdgeBlend(false);
        }
    }
    const bool manual = mode == 4;
    const bool edgeBlends = m_scene && m_scene->doSelectedProjectorWidgetsContainEdgeBlends();
    // The edge-blend buttons belong to mode 4 alone and are hidden in the others. Within it,
    // delete and drop-off also need a selected projector that has edge blends.
    m_ui->btnSideBlendAddEdgeblend->setVisible(manual);
    m_ui->btnSideBlendDeleteEdgeblend->setVisible(manual);
    m_ui->btnSideBlendDropoff->setVisible(manual);
    m_ui->btnSideBlendAddEdgeblend->setEnabled(manual);
    m_ui->btnSideBlendDeleteEdgeblend->setEnabled(edgeBlends);
    m_ui->btnSideBlendDropoff->setEnabled(edgeBlends);
    updateTestPatternRibbon();
    // Every mode but 0 and 4 marks the document as changed here, and the title then gets its star.
    if (mode != 0 && mode != 4) {
        m_clean = false;
        updateAppTitleBarText();
    }
}

void Plyra::updateBUModeButtons() {
    bool boundary = false;
    double diameter = 0;
    bool anyWidget = false;
    if (m_scene) {
        for (ProjectorWidget* widget : m_scene->getProjectorWidgets()) {
            anyWidget = true;
            // The widgets can differ, but there is one pair of buttons and one diameter: boundary
            // mode wins if any widget uses it, and the largest diameter is shown. Widgets with 20
            // and 35 give 35.
            boundary = boundary || widget->getBUMode();
            diameter = std::max(diameter, widget->getBUDiameter());
        }
    }
    // Without widgets the loop leaves 0, which is no usable size, so the default is taken from the
    // scene, or from the widget class when there is no scene.
    if (!anyWidget)
        diameter = m_scene ? m_scene->getDefaultDiameter() : ProjectorWidget::getBUDiameterDefault();
    if (boundary) {
        m_ui->btnSideBUPointMode->setChecked(false);
        // The click handler is called directly because setChecked emits no clicked signal, so
        // changing the button alone would not apply the mode.
        on_btnSideBUBoundaryMode_clicked();
    } else {
        on_btnSideBUPointMode_clicked();
        m_ui->btnSideBUPointMode->setChecked(true);
    }
    m_ui->doubleSpinBoxSideBUDiameter->setValue(diameter);
}

void Plyra::resetSideBUButtons() {
    // Needs a selection: without one, neither the spin box nor the projectors are changed.
    if (!m_scene || m_scene->selectedProjectorWidgets().empty())
        return;
    m_ui->doubleSpinBoxSideBUDiameter->setValue(m_scene->getDefaultDiameter());
    applyBUModeToAllProjectors();
}

// The way to switch layers from the GUI and from the scene's own request. The scene keeps the
// layer, and the buttons follow through its enabledLayerChanged signal and not from here.
void Plyra::setActiveLayer(ProjectorLayer layer) {
    if (!m_scene)
        return;
    // The new-blend panel is offered only when the user turns to the Blend layer with projectors
    // present and no blend mode set yet.
    const bool offerBlend = layer == ProjectorLayer::Blend && m_model->hasAtLeastOneProjector() && blendMode() == 0;
    m_newBlendPanel->setVisible(offerBlend);
    // Without the panel the keyboard focus goes back to the selected projectors, so that keys act
    // on them and not on the button just pressed. With the panel open the focus is left alone.
    if (!offerBlend) {
        for (ProjectorWidget* widget : m_scene->selectedProjectorWidgets())
            widget->setFocus(Qt::OtherFocusReason);
    }
    m_scene->setEnabledLayer(layer);
}

// Translates the selected projectors into their widgets, which the points model works on.
void Plyra::updateShowSelectedPointsModel() {
    std::set<ProjectorWidget*> widgets;
    if (m_scene) {
        for (PlyraProjector* projector : m_model->getProjectorSelection()->getListSelectedProjectors()) {
            ProjectorWidget* widget = nullptr;
            // The widget comes back through the first argument; a projector without a widget in
            // this scene is left out.
            if (m_scene->getProjectorWidgetByUID(widget, projector->getUID()))
                widgets.insert(widget);
        }
    }
    // Without a scene this hands over an empty set. It has to come before updateHomeRibbon, which
    // reads the model's current index.
    m_showSelectedPointsModel->setSelectedWidgets(widgets);
    updateHomeRibbon();
}

void Plyra::updateAddingEdgeBlend(bool on) {
    // Only mirrors the scene's state: setChecked emits no clicked signal, so the button's click
    // handling does not run again.
    m_ui->btnSideBlendAddEdgeblend->setChecked(on);
}

void Plyra::setOffsetLabelsGUI(bool on) {
    m_ui->btnSideWarpOffsetLabels->setChecked(on);
    m_ui->btnSideWarpOffsetLabels->setStyleSheet(on ? QStringLiteral("QToolButton {color: white;}") : QString());
}

// The status label and the spinner take turns in the status bar. This leaves m_spinnerActive
// alone, so a spinner that was running returns when the text goes.
void Plyra::statusMessage(QString text) {
    m_ui->statusBar->removeWidget(m_spinnerWidget);
    m_statusLabel->setText(text);
    m_ui->statusBar->addPermanentWidget(m_statusLabel, 0);
    // Needed because removeWidget hides a widget without deleting it, and adding it again does not
    // make it visible.
    m_statusLabel->show();
    HVLTimer::singleShot(5000, this, [this] { statusClear(); });
}

void Plyra::statusClear() {
    m_ui->statusBar->removeWidget(m_statusLabel);
    // Work that was still going on when the message appeared gets its spinner back; after
    // spinnerClear the bar stays empty.
    if (m_spinnerActive) {
        m_ui->statusBar->addPermanentWidget(m_spinnerWidget, 0);
        m_spinnerWidget->show();
    }
}

void Plyra::spinnerMessage(QString text) {
    m_ui->statusBar->removeWidget(m_statusLabel);
    // Remembered so that statusClear can restore the spinner after a status message has pushed it
    // aside.
    m_spinnerActive = true;
    m_spinnerTextLabel->setText(text);
    m_ui->statusBar->addPermanentWidget(m_spinnerWidget, 0);
    m_spinnerWidget->show();
}

void Plyra::spinnerClear() {
    // Clearing the flag matters as much as removing the widget, or statusClear would bring the
    // spinner back later. This is why testPatternCompleted emits spinnerClear before its closing
    // status message.
    m_spinnerActive = false;
    m_ui->statusBar->removeWidget(m_spinnerWidget);
}

// Shows the application name, the file name without its path, and a star for unsaved changes. A
// document that was never saved has no file name and, once changed, ends in Untitled *.
void Plyra::updateAppTitleBarText() {
    QString name = tr("Untitled");
    if (m_model && m_model->document && !m_model->document->getFilename().empty())
        name = QString::fromStdWString(m_model->document->getFilenameNoPath());
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + name +
                   (m_clean ? QString() : QStringLiteral(" *")));
}
