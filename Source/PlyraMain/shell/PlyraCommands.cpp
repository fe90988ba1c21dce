// The window's slots for undo, the layer panel, the side pages and the canvas view.
#include "PlyraMain/shell/Plyra.h"

#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraUILogic/GuardedUndoStack.h"
#include "Qt/HVLQtGui/CursorScopes.h"

#include "ui_Plyra.h"

#include <QUndoStack>

// ---- undo ----

void Plyra::undo() {
    GuardedUndoStack::undo(*m_undoStack);
}

void Plyra::redo() {
    GuardedUndoStack::redo(*m_undoStack);
}

void Plyra::on_btnHomeEditUndo_clicked() {
    undo();
}

void Plyra::on_btnHomeEditRedo_clicked() {
    redo();
}

void Plyra::addUndoCommand(QUndoCommand* command) {
    // The raw pointer is owned from here on: the unique_ptr takes it before the push, so the
    // caller must not delete it or push it a second time.
    GuardedUndoStack::push(*m_undoStack, std::unique_ptr<QUndoCommand>(command));
}

void Plyra::beginUndoMacro(QString undoText) {
    // An empty text falls back to a general one. Commands pushed until endUndoMacro become one
    // undo step, and Qt offers no undo or redo while the macro is open, so each call needs its
    // matching endUndoMacro.
    m_undoStack->beginMacro(undoText.isEmpty() ? tr("Undo the last action") : undoText);
}

void Plyra::endUndoMacro() {
    m_undoStack->endMacro();
}

void Plyra::resetUndoStack() {
    m_undoStack->clear();
}

void Plyra::cleanChanged(bool clean) {
    // Only the change to unclean is stored. A stack that becomes clean, by undoing or by being
    // cleared, leaves m_clean as it is; saveFile, resetDirtyFlag and the code that loads a
    // document set it back to true themselves.
    if (!clean)
        m_clean = false;
    updateAppTitleBarText();
}

void Plyra::handleCanUndoChanged(bool canUndo) {
    if (m_ui)
        m_ui->btnHomeEditUndo->setEnabled(canUndo);
}

void Plyra::handleCanRedoChanged(bool canRedo) {
    if (m_ui)
        m_ui->btnHomeEditRedo->setEnabled(canRedo);
}

void Plyra::resetDirtyFlag() {
    m_clean = true;
}

// ---- canvas view and selection ----

void Plyra::on_btnViewZoomIn_clicked() {
    if (m_scene)
        m_view->zoomIn();
}

void Plyra::on_btnViewZoomOut_clicked() {
    if (m_scene)
        m_view->zoomOut();
}

void Plyra::on_btnViewZoomFit_clicked() {
    if (m_scene)
        m_view->zoomToFit(m_scene->sceneRect());
}

void Plyra::on_btnHomeProjectorSelectAll_clicked() {
    if (m_scene)
        m_scene->selectAllProjectors();
}

PlyraProjector* Plyra::getSelectedProjector() const {
    // Exactly one selected projector counts; with none or several the result is null, so callers
    // that act on a single projector have to test it.
    const auto& selected = m_model->getProjectorSelection()->getListSelectedProjectors();
    return selected.size() == 1 ? *selected.begin() : nullptr;
}

ProjectorWidget* Plyra::getSelectedProjectorWidget() const {
    PlyraProjector* projector = getSelectedProjector();
    ProjectorWidget* widget = nullptr;
    // The lookup fills widget through its first argument and reports success by its return value;
    // a missing canvas or no single selected projector also ends in null.
    if (!m_scene || !projector || !m_scene->getProjectorWidgetByUID(widget, projector->getUID()))
        return nullptr;
    return widget;
}

void Plyra::toggleIdentifyProjectors() {
    if (!m_scene || !m_model->hasAtLeastOneProjector() || m_model->isSending())
        return;
    WaitCursor wait;
    m_scene->toggleIdentifyProjectors();
}

void Plyra::escapePressed() {
    // setChecked emits no clicked signal, so the slot of the button does not run and the scene has
    // to be told separately that adding has ended.
    m_ui->btnSideBlendAddEdgeblend->setChecked(false);
    if (m_scene)
        m_scene->setAddingEdgeBlend(false);
}

void Plyra::handleReset() {
    if (m_scene)
        m_scene->resetProjectorLayer();
}

void Plyra::offsetLabelsToggled() {
    if (!m_scene)
        return;
    // The scene holds the state; the display is then set from what the scene reports back, not
    // from the value requested.
    m_scene->setOffsetLabels(!m_scene->getOffsetLabels());
    setOffsetLabelsGUI(m_scene->getOffsetLabels());
}

void Plyra::keystoneModeChanged(bool) {
    // The argument is ignored and the scene's own state counts. When button and scene already
    // agree nothing happens, which also ends the round trip if the slot called below makes the
    // scene report its mode again.
    if (!m_scene || m_scene->getKeystoneMode() == m_ui->btnSideWarpKeystoneMode->isChecked())
        return;
    m_ui->btnSideWarpKeystoneMode->setChecked(m_scene->getKeystoneMode());
    on_btnSideWarpKeystoneMode_clicked();
}

void Plyra::on_btnSideWarpKeystoneMode_clicked() {
    // Keystone mode and spring mode exclude each other; spring mode comes back afterwards.
    const bool keystone = m_ui->btnSideWarpKeystoneMode->isChecked();
    if (keystone) {
        // Example: with spring mode on, entering keystone mode stores true and unchecks the spring
        // button; leaving it checks the button again, and the scene receives the restored state
        // below.
        m_springModeBeforeKeystone = m_ui->btnSideWarpSpringMode->isChecked();
        m_ui->btnSideWarpSpringMode->setChecked(false);
    } else {
        m_ui->btnSideWarpSpringMode->setChecked(m_springModeBeforeKeystone);
    }
    if (m_scene) {
        m_scene->setSpringMode(m_ui->btnSideWarpSpringMode->isChecked());
        m_scene->setKeystoneMode(keystone);
    }
    updateLayerButtons();
}

void Plyra::on_btnSideWarpSpringMode_clicked() {
    if (m_ui->btnSideWarpKeystoneMode->isChecked()) {
        // The button is unchecked before the scene is told, so a report from the scene that
        // reaches keystoneModeChanged finds both equal and does not restore the older spring state
        // over the one just chosen.
        m_ui->btnSideWarpKeystoneMode->setChecked(false);
        if (m_scene)
            m_scene->setKeystoneMode(false);
    }
    if (m_scene)
        m_scene->setSpringMode(m_ui->btnSideWarpSpringMode->isChecked());
    updateLayerButtons();
}

// ---- layer panel ----

void Plyra::on_btnWarpLayer_clicked() {
    setActiveLayer(ProjectorLayer::Warp);
}

void Plyra::on_btnBlendingLayer_clicked() {
    setActiveLayer(ProjectorLayer::Blend);
}

void Plyra::on_btnBlendMaskingLayer_clicked() {
    setActiveLayer(ProjectorLayer::BlendMask);
}

void Plyra::on_btnMaskingLayer_clicked() {
    setActiveLayer(ProjectorLayer::Mask);
}

void Plyra::on_btnMapperMaskingLayer_clicked() {
    setActiveLayer(ProjectorLayer::MapperMask);
}

void Plyra::on_btnScreenMaskingLayer_clicked() {
    setActiveLayer(ProjectorLayer::ScreenMask);
}

void Plyra::on_btnBrightnessLayer_clicked() {
    setActiveLayer(ProjectorLayer::BrightnessUniformity);
}

void Plyra::on_btnWarpVisible_toggled(bool) {
    updateLayerButtons();
}

void Plyra::on_btnBlendVisible_toggled(bool) {
    updateLayerButtons();
}

void Plyra::on_btnMaskVisible_toggled(bool) {
    updateLayerButtons();
}

void Plyra::on_btnScreenMaskVisible_toggled(bool) {
    updateLayerButtons();
}

void Plyra::on_btnBrightnessVisible_toggled(bool) {
    updateLayerButtons();
}

void Plyra::on_btnBlendSendable_toggled(bool checked) {
    updateLayerButtons();
    // The button is checked to hold the layer back: checked gives a send flag of false, unchecked
    // one of true. The three slots below follow the same rule.
    m_model->setEnableSendFlag(ProjectorLayer::Blend, !checked);
}

void Plyra::on_btnMaskSendable_toggled(bool checked) {
    updateLayerButtons();
    m_model->setEnableSendFlag(ProjectorLayer::Mask, !checked);
}

void Plyra::on_btnScreenMaskSendable_toggled(bool checked) {
    updateLayerButtons();
    m_model->setEnableSendFlag(ProjectorLayer::ScreenMask, !checked);
}

void Plyra::on_btnBrightnessSendable_toggled(bool checked) {
    updateLayerButtons();
    m_model->setEnableSendFlag(ProjectorLayer::BrightnessUniformity, !checked);
}

void Plyra::on_blendMaskWidget_collapsed() {
    // Collapsing the panel of the layer being edited moves editing to the blend layer, so the
    // active layer is not one whose panel is closed; with another layer active nothing changes.
    if (m_scene && m_scene->getEnabledLayer() == ProjectorLayer::BlendMask)
        setActiveLayer(ProjectorLayer::Blend);
}

void Plyra::on_mapperMaskWidget_collapsed() {
    if (m_scene && m_scene->getEnabledLayer() == ProjectorLayer::MapperMask)
        setActiveLayer(ProjectorLayer::Mask);
}

void Plyra::on_screenMaskWidget_collapsed() {
    if (m_scene && m_scene->getEnabledLayer() == ProjectorLayer::ScreenMask)
        setActiveLayer(ProjectorLayer::Mask);
}

// ---- brightness-uniformity page ----

void Plyra::on_btnSideBUPointMode_clicked() {
    // A click on the mode already active has just unchecked its button; the first test catches
    // that and checks it again, so one of the two modes stays chosen. The second test catches the
    // change from boundary mode.
    if (!m_ui->btnSideBUPointMode->isChecked() || m_ui->btnSideBUBoundaryMode->isChecked()) {
        m_ui->btnSideBUPointMode->setChecked(true);
        m_ui->btnSideBUBoundaryMode->setChecked(false);
        m_ui->groupBoxSideBUDiameter->hide();
        m_ui->widgetSideBUPlaceholder->show();
    }
    updateLayerButtons();
    applyBUModeToAllProjectors();
}

void Plyra::on_btnSideBUBoundaryMode_clicked() {
    if (m_ui->btnSideBUPointMode->isChecked() || !m_ui->btnSideBUBoundaryMode->isChecked()) {
        m_ui->btnSideBUPointMode->setChecked(false);
        m_ui->btnSideBUBoundaryMode->setChecked(true);
        m_ui->groupBoxSideBUDiameter->show();
        m_ui->widgetSideBUPlaceholder->hide();
    }
    updateLayerButtons();
    applyBUModeToAllProjectors();
}

void Plyra::on_doubleSpinBoxSideBUDiameter_valueChanged(double value) {
    if (!m_scene)
        return;
    for (ProjectorWidget* widget : m_scene->getProjectorWidgets()) {
        widget->setBUDiameter(value);
        widget->updateBU();
    }
    m_scene->update();
}

void Plyra::applyBUModeToAllProjectors() {
    if (!m_scene)
        return;
    for (ProjectorWidget* widget : m_scene->getProjectorWidgets()) {
        // The values come from the page's controls, so addProjectors can call this method to bring
        // newly added widgets into line with the page.
        widget->setBUDiameter(m_ui->doubleSpinBoxSideBUDiameter->value());
        widget->setBUMode(m_ui->btnSideBUBoundaryMode->isChecked());
        widget->updateBU();
        m_scene->update();
    }
}

// ---- folders ----

void Plyra::launchLogsDir() {
    m_model->launchFolder(PlyraDiagnostics::getLoggingSubDirectory());
}

void Plyra::launchDiagnosticsDir() {
    m_model->launchFolder(PlyraDiagnostics::getDatedDirectory());
}

void Plyra::launchExportDiagnosticsDlg() {
    m_model->launchExportDiagnosticsDlg(this);
}

// ---- nothing to do ----

void Plyra::on_btnDeveloperOfflineModeOpen_clicked() {}

void Plyra::projectorRemoved(const PlyraProjectorUID&) {}

// ---- blend page ----

void Plyra::on_btnSideBlendAddEdgeblend_clicked() {
    // A second click unchecks the button and so ends the adding mode again.
    if (m_scene)
        m_scene->setAddingEdgeBlend(m_ui->btnSideBlendAddEdgeblend->isChecked());
}

void Plyra::on_btnSideBlendDeleteEdgeblend_clicked() {
    if (m_scene)
        m_scene->removeEdgeBlend();
}

void Plyra::on_btnSideBlendDropoff_clicked() {
    if (m_scene)
        m_scene->launchDropOff();
}
