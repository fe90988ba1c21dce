// The window's projector commands: adding and removing projectors, showing the selected points,
// the projector pop-ups, the background-image import and the blend-mode dialog.
#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/BlendModeDialog.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraMain/dialogs/NewBlendPanel.h"
#include "PlyraMain/shell/FileDialogs.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "ui_Plyra.h"
#include <QBuffer>
#include <QImage>

#include <memory>

void Plyra::projectorAdd() {
    // The projectors are added first, so the ribbon and layer buttons are refreshed from the new
    // state. The test pattern is redrawn last, and only when the auto button is checked.
    addProjectors();
    updateRibbon();
    updateLayerButtons();
    if (m_ui->btnTestPatternTestPatternAuto->isChecked())
        handleTestPatternDraw();
}

void Plyra::openProjectorControlDialog() {
    // The panel test uses isHidden(), which is false for a panel nobody has hidden explicitly,
    // even when its parent window is not on screen. The dialog therefore stays shut until that
    // panel is really hidden.
    if (!m_scene || m_model->isSending() || !m_newBlendPanel->isHidden())
        return;
    if (PlyraProjector* projector = getSelectedProjector())
        m_scene->invokeProjectorControlDialog(projector->getUID());
}

void Plyra::openProjectorWarpResolutionDialog() {
    ProjectorWidget* widget = getSelectedProjectorWidget();
    if (!widget)
        return;
    // The dialog opens at the centre of the hot spot: x 100, y 200, width 40, height 30 gives the
    // point (120, 215).
    const QRect hotSpot = widget->toolBarHotSpotRectInScreenCoordinates();
    widget->showWarpResolutionDialogAtPoint(
        QPoint(hotSpot.x() + hotSpot.width() / 2, hotSpot.y() + hotSpot.height() / 2));
}

void Plyra::openProjectorGlobalIntensityDialog() {
    ProjectorWidget* widget = getSelectedProjectorWidget();
    if (!widget)
        return;
    // Here the point is the middle of the right edge, so the same kind of rectangle (100, 200, 40
    // x 30) gives (140, 215).
    const QRect hotSpot = widget->toolBarHotSpotRectInScreenCoordinates();
    widget->showGlobalIntensityDialogAtPoint(QPoint(hotSpot.x() + hotSpot.width(), hotSpot.y() + hotSpot.height() / 2));
}

void Plyra::on_btnHomeProjectorAdd_clicked() {
    projectorAdd();
}

void Plyra::on_btnHomeProjectorRemove_clicked() {
    m_model->removeProjector();
    updateRibbon();
    updateLayerButtons();
    updateBlend();
}

void Plyra::on_btnHomeSelectPointsShow_clicked() {
    // A checkable button changes state before clicked is emitted, so isChecked() is already the
    // new state.
    if (m_scene)
        m_scene->showSelectedPointsOnAllProjectors(m_ui->btnHomeSelectPointsShow->isChecked());
}

void Plyra::on_btnProjectorImageImport_clicked() {
    if (m_ui->stackedPanels->currentWidget() == m_introPanel || !m_model->document)
        return;
    PlyraProjector* projector = getSelectedProjector();
    if (!projector)
        return;
    const QString path = chooseFileToOpen(this, tr("Import Image"), tr("Image Files (*.png)"));
    // Both tests come before the document is touched, so giving up here leaves no half-finished
    // import.
    if (path.isNull() || !m_scene)
        return;

    // A file that is not a readable PNG gives an empty picture: no data, 0 x 0.
    QImage image;
    image.load(path, "PNG");
    // The picture is stretched to the projector's own pixel size: 1000 x 1000 on a 1920 x 1200
    // screen becomes 1920 x 1200, distorted rather than cropped.
    const QImage scaled = image.isNull() ? QImage()
                                         : image.scaled(projector->getScreenWidth(), projector->getScreenHeight(),
                                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    if (!scaled.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, "PNG");
    }
    const QByteArray base64 = png.isEmpty() ? QByteArray() : png.toBase64();

    auto background = std::make_unique<WarpBackgroundImage>(path.toStdWString(), base64.toStdString(), scaled.width(),
                                                            scaled.height());
    // The plain pointer is taken before the move, because background is null afterwards and the
    // scene still needs the image.
    const WarpBackgroundImage* added = background.get();
    m_model->document->addWarpBackgroundImage(std::move(background));
    m_model->warpBackgroundImageData.push_back(base64);

    if (PlyraControl::Set* set = m_model->document->getConfiguration()->getSet(projector->getUID()))
        set->setWarpBkImgName(path.toStdWString());
    m_scene->setWarpBackImg(projector->getUID(), added);
}

void Plyra::on_btnSideBlendMode_clicked() {
    if (!m_model->document)
        return;
    BlendModeDialog dialog(m_model->document->getConfiguration().get(),
                           m_model->document->getBlendUndershootHandlingMaximum(), this);
    // Cancelling sends no notice. While a send is running, the model holds the notice back until
    // the send completes.
    if (dialog.exec() == QDialog::Accepted)
        m_model->notifyBlendChanged();
}
