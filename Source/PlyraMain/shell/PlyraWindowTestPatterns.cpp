// The window's test patterns (chosen from the blend mode and the ribbon, drawn and cleared) and
// its power-on question.
#include "PlyraMain/shell/Plyra.h"

#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "PlyraMain/shell/HVLColorDialog.h"
#include "PlyraMain/shell/PlyraResourcePaths.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Qt/HVLQtGui/AdvProgressDialog.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ToolCombo.h"

#include "ui_Plyra.h"

#include <QApplication>
#include <QPointer>

#include <log4cxx/logger.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>

namespace {

// Both progress dialogs in these sources take these flags: a title bar and, on Windows, a thin
// frame that cannot be resized.
const Qt::WindowFlags kProgressFlags = Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
constexpr int kProgressGraceMs = 1000;

}  // namespace

// The colour arrives as a reference to the caller's member, so one routine serves the five colour
// buttons. It stores the choice, repaints the button and, with automatic drawing on, draws the
// pattern again.
void Plyra::chooseTestPatternColour(QColor& colour, QAbstractButton* button) {
    {
        const HVLColorDialog presets(colour);  // its construction offers the preset colours
    }
    const QColor chosen = QColorDialog::getColor(colour, nullptr, QString(), QColorDialog::ColorDialogOptions());
    // A cancelled picker returns an invalid colour. That, or picking the same colour again, leaves
    // the member, the icon and the projectors untouched.
    if (!chosen.isValid() || chosen == colour)
        return;
    // Must be stored before the redraw, because handleTestPatternDraw reads the colour members and
    // not this argument.
    colour = chosen;
    button->setIcon(recolorIcon(QString::fromLatin1(PlyraResourcePaths::kColourSquare), colour));
    if (m_ui->btnTestPatternTestPatternAuto->isChecked())
        handleTestPatternDraw();
}

void Plyra::on_btnSphericalTestPattern1Degrees_clicked() {
    chooseTestPatternColour(m_sphericalColour1, m_ui->btnSphericalTestPattern1Degrees);
}

void Plyra::on_btnSphericalTestPattern5Degrees_clicked() {
    chooseTestPatternColour(m_sphericalColour5, m_ui->btnSphericalTestPattern5Degrees);
}

void Plyra::on_btnSphericalTestPattern90Degrees_clicked() {
    chooseTestPatternColour(m_sphericalColour90, m_ui->btnSphericalTestPattern90Degrees);
}

void Plyra::on_btnProjectorCentricTestPatternMajor_clicked() {
    chooseTestPatternColour(m_projectorCentricMajorColour, m_ui->btnProjectorCentricTestPatternMajor);
}

void Plyra::on_btnProjectorCentricTestPatternMinor_clicked() {
    chooseTestPatternColour(m_projectorCentricMinorColour, m_ui->btnProjectorCentricTestPatternMinor);
}

// With the automatic button off, a changed option waits until the draw button is clicked.
void Plyra::handleTestPatternDrawIfRequired() {
    if (m_ui->btnTestPatternTestPatternAuto->isChecked())
        handleTestPatternDraw();
}

// The argument is ignored because the button already has its new state when the signal arrives:
// switching on draws at once, switching off leaves the present pattern standing.
void Plyra::on_btnTestPatternTestPatternAuto_toggled(bool) {
    handleTestPatternDrawIfRequired();
}

// While identifying() still holds, the draw returns at its first check, so a call has an effect
// once identification is over.
void Plyra::identifyProjectorsChanged() {
    handleTestPatternDrawIfRequired();
}

// Reads the blend mode and the ribbon on the UI thread and packs the values into a callable, which
// runs either in the progress dialog's worker or right here. Without a model, a projector or a
// scene, or during identification, it does nothing.
void Plyra::handleTestPatternDraw() {
    if (!m_model || !m_model->hasAtLeastOneProjector() || !m_scene || identifying())
        return;
    const int mode = blendMode();
    // Mode 1 reads the spherical combo, 5 and 6 the projector-centric one, and any other value,
    // such as 2, falls through to the planar one. The branches below split the modes in the same
    // way.
    const int fill = TestPatternFillColorModel::getInternalTestPatternFromIndex(
        mode == 1 ? m_ui->cmbSphericalTestPatternFillColor->currentIndex()
                  : (mode == 5 || mode == 6 ? m_ui->cmbProjectorCentricTestPatternFillColor->currentIndex()
                                            : m_ui->cmbPlanarTestPatternFillColor->currentIndex()));
    // A local copy, so that the [=] lambdas capture this pointer. Naming m_model inside them would
    // capture the window itself and let the worker read its members.
    PlyraModel* model = m_model;
    if (mode == 5 || mode == 6) {
        // The pose-based patterns block their caller until drawn: the progress dialog's worker
        // runs them.
        const int density = m_ui->cmbProjectorCentricTestPatternGridDensity->currentIndex();
        const int pointSize = TestPatternPointSizeModel::getPointSizeFromIndex(
            m_ui->cmbProjectorCentricTestPatternPointSize->currentIndex());
        const QColor major = m_projectorCentricMajorColour;
        const QColor minor = m_projectorCentricMinorColour;
        // The worker gets its own copy of the set, but the projectors in it are only borrowed and
        // must outlive the job.
        const std::set<PlyraProjector*> projectors = m_model->getProjectorList();
        if (mode == 5)
            executeDrawTestPattern([=] {
                model->alignmentTestPatternProjectorCentric(density, pointSize, major, minor, fill, projectors);
            });
        else
            executeDrawTestPattern(
                [=] { model->alignmentTestPatternCustomPlanar(density, pointSize, major, minor, fill, projectors); });
        // Cancelling and failure have been dealt with in executeDrawTestPattern, so the code below
        // serves the background patterns alone.
        return;
    }
    // The background patterns only start the model's job, whose watcher belongs to the UI
    // thread: they start here.
    std::function<void()> request;
    if (mode == 1) {
        const int pointSize =
            TestPatternPointSizeModel::getPointSizeFromIndex(m_ui->cmbSphericalTestPatternPointSize->currentIndex());
        const QColor c1 = m_sphericalColour1;
        const QColor c5 = m_sphericalColour5;
        const QColor c90 = m_sphericalColour90;
        const bool borders = m_ui->btnSphericalTestPatternDrawBorders->isChecked();
        request = [=] { model->alignmentTestPatternSpherical(pointSize, c1, c5, c90, fill, borders); };
    } else {
        const int density =
            TestPatternGridDensityModel::getGridDensityFromIndex(m_ui->cmbPlanarTestPatternGridDensity->currentIndex());
        // The planar patterns take the combo's row, not a QColor as the spherical ones do.
        const int colourRow = m_ui->cmbPlanarTestPatternLineColor->currentIndex();
        // Density 4 selects the warp lines instead of a regular grid, so that call passes no
        // density.
        if (density == 4)
            request = [=] { model->warpLinesTestPattern(colourRow, fill); };
        else
            request = [=] { model->alignmentTestPatternPlanar(density, colourRow, fill); };
    }
    bool succeeded = true;
    try {
        request();
    } catch (...) {
        succeeded = false;
    }
    // Reported after the handler has ended, so the exception is already released while the modal
    // message box is open.
    if (!succeeded)
        reportTestPatternFailure();
}

// Runs a blocking request in the progress dialog's worker while the UI thread waits in exec(). An
// exception stops at the job's own handler and comes back as a flag, since it could not reach this
// thread by itself.
void Plyra::executeDrawTestPattern(std::function<void()> request) {
    // Shared, because copies of the job must all write to one flag, and atomic, because the worker
    // writes it and the UI thread reads it.
    auto succeeded = std::make_shared<std::atomic<bool>>(true);
    auto job = [request = std::move(request), succeeded] {
        try {
            request();
        } catch (...) {
            *succeeded = false;
        }
    };
    int result = 0;
    {
        // The inner block destroys the dialog before anything is cleared or a message box opens.
        BaseUILib::AdvProgressDialog dialog(QApplication::activeWindow(), job, tr("Applying test pattern..."),
                                            kProgressFlags, kProgressGraceMs);
        result = dialog.exec();
    }
    // Zero is the value of QDialog::Rejected: the drawing was given up, so whatever has been drawn
    // so far is removed. A request that also failed is still reported afterwards.
    if (result == 0)
        clearAllTestPatterns();
    if (!*succeeded)
        reportTestPatternFailure();
}

void Plyra::reportTestPatternFailure() {
    showCriticalMessage(QApplication::activeWindow(), QCoreApplication::applicationName(),
                        tr("Plyra was unable to draw the test patterns.<p> <ul><li>Please verify the projector "
                           "definitions.</li></ul><p>"),
                        QMessageBox::Close, QMessageBox::NoButton);
}

// Clearing comes first: the selected points go back onto projectors whose patterns are already
// gone.
void Plyra::handleTestPatternClear(bool redrawSelectedPoints) {
    if (!m_model->hasAtLeastOneProjector() || !m_scene || identifying())
        return;
    m_model->clearAllTestPatterns();
    if (redrawSelectedPoints)
        m_scene->redrawSelectedPointsOnAllProjectors();
}

// Has the same effect as handleTestPatternClear(false): the selected points are not drawn again.
void Plyra::clearAllTestPatterns() {
    if (!m_model->hasAtLeastOneProjector() || !m_scene || identifying())
        return;
    m_model->clearAllTestPatterns();
}

// Needs only a scene. Unlike drawing and clearing a pattern, it does not stop for a running
// identification.
void Plyra::drawSelectedPointsOnAllProjectors() {
    if (m_scene)
        m_scene->redrawSelectedPointsOnAllProjectors();
}

// Before drawing, brings the projectors to the memory location of the document's configuration
// where that is needed. An automatic redraw skips this step.
void Plyra::on_btnTestPatternTestPatternDraw_clicked() {
    try {
        if (m_model->document) {
            const PlyraControl::MemoryLocation location = m_model->document->getConfiguration()->getMemoryLocation();
            if (m_model->needSelectMemoryOnAllProjectors(location, PlyraModel::Both)) {
                // Asked before the memory is switched; a refusal ends the click with nothing
                // selected and nothing drawn.
                if (!m_model->canContinueOperationPromptSaveAllGeometryIfNeeded())
                    return;
                m_model->selectMemoryOnAllProjectors(location, PlyraModel::Both, false);
            }
        }
    } catch (...) {
        // A failed selection is only logged, and the pattern is still drawn after it.
        LOG4CXX_ERROR(log4cxx::Logger::getLogger("Plyra"),
                      "There was an unknown error selecting the warps on all projectors.");
    }
    handleTestPatternDraw();
}

void Plyra::on_btnTestPatternTestPatternClear_clicked() {
    handleTestPatternClear(true);
}

// At most one of the two callbacks runs, and an empty one is skipped. When no projector needs
// power, onContinue runs at once without a question.
void Plyra::handlePowerOnProjectorsIfRequired(std::set<PlyraProjector*> projectors,
                                              PlyraModel::UserResponseCallbacks callbacks) {
    const std::vector<PlyraProjector*> off = PlyraModel::getProjectorsNotPoweredOn(std::move(projectors));
    if (off.empty()) {
        if (callbacks.onContinue)
            callbacks.onContinue();
        return;
    }
    const QMessageBox::StandardButton answer = showQuestionMessage(
        nullptr, QCoreApplication::applicationName(),
        tr("This operation requires the projector(s) to be powered on.<br><br>Would you like to power on the "
           "projector(s) now?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Any answer other than Yes counts as a refusal.
    if (answer != QMessageBox::Yes) {
        if (callbacks.onCancel)
            callbacks.onCancel();
        return;
    }
    {
        // Cancel in the dialog stops the wait at each projector's next poll.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // The lambda holds its own copy of the list and a share of the flag, so the raw pointer
        // from stop.get() stays valid as long as the job exists.
        BaseUILib::AdvProgressDialog dialog(
            QApplication::activeWindow(), [off, stop] { PlyraModel::waitForProjectorsToPowerOn(off, stop.get()); },
            tr("Powering on projector(s)..."), kProgressFlags, kProgressGraceMs);
        connect(&dialog, &BaseUILib::BaseProgressDialog::cancelled, &dialog, [stop] { *stop = true; });
        dialog.exec();
    }
    if (callbacks.onContinue)
        callbacks.onContinue();
}
