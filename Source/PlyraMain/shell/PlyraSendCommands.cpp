// The window's send commands: everything, the warp, the blend layers and the side page's Send.
#include "PlyraMain/shell/Plyra.h"

#include "PlyraMain/canvas/CanvasScene.h"
#include "Qt/HVLQtGui/MessageBoxes.h"

#include "ui_Plyra.h"

#include <QApplication>

namespace {

// Clears the warp bits from the full mask, leaving each other sendable layer set.
constexpr int kAllButWarp = kAllSendableLayers & ~layerBits(ProjectorLayer::Warp);

/// "blend, mask and screen mask": the switched-off layers of `enabled`, the last two joined by
/// " and ".
QString switchedOffLayers(int enabled) {
    QString list;
    if (!(enabled & layerBits(ProjectorLayer::Blend)))
        list += QStringLiteral("blend, ");
    if (!(enabled & layerBits(ProjectorLayer::Mask)))
        list += QStringLiteral("mask, ");
    if (!(enabled & layerBits(ProjectorLayer::ScreenMask)))
        list += QStringLiteral("screen mask, ");
    if (!(enabled & layerBits(ProjectorLayer::BrightnessUniformity)))
        list += QStringLiteral("brightness uniformity, ");
    // Every entry brings its own trailing separator, so the last two characters go. Chopping an
    // empty string does nothing.
    list.chop(2);
    const int last = list.lastIndexOf(QStringLiteral(", "));
    // With one entry lastIndexOf gives -1 and the text stays as it is. "blend, mask, screen mask"
    // has its last separator at 11 and becomes "blend, mask and screen mask".
    if (last > 0)
        list.replace(last, 2, QStringLiteral(" and "));
    return list;
}

}  // namespace

// Sends nothing until sending is enabled for the full set; cancelling the question leaves both the
// toggles and the projectors untouched.
void Plyra::on_btnHomeSendAll_clicked() {
    const int enabled = m_model->getSendEnabled();
    // Masking first ignores bits outside the sendable set, so only a missing sendable layer brings
    // up the question.
    if ((enabled & kAllSendableLayers) != kAllSendableLayers) {
        const QString text = tr("To send all, Plyra needs to enable sending to %1.").arg(switchedOffLayers(enabled));
        if (showInformationMessage(QApplication::activeWindow(), QCoreApplication::applicationName(), text,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
            return;
        // Their toggle slots switch sending of those layers on again.
        m_ui->btnBlendSendable->setChecked(false);
        m_ui->btnBrightnessSendable->setChecked(false);
        m_ui->btnMaskSendable->setChecked(false);
        m_ui->btnScreenMaskSendable->setChecked(false);
    }
    m_model->sendToSelectedProjectors(kAllSendableLayers);
}

void Plyra::on_btnHomeSendWarp_clicked() {
    m_model->sendToSelectedProjectors(layerBits(ProjectorLayer::Warp));
}

// Sends the other non-warp layers along with the blend, not the blend alone.
void Plyra::on_btnHomeSendBlend_clicked() {
    m_model->sendToSelectedProjectors(kAllButWarp);
}

void Plyra::on_btnSideFixedSend_clicked() {
    // Warp and the mapper mask are sent alone; with any other layer enabled, the whole non-warp
    // group goes out, just as with the Blend button.
    const ProjectorLayer layer = enabledLayer();
    if (layer == ProjectorLayer::Warp || layer == ProjectorLayer::MapperMask)
        m_model->sendToSelectedProjectors(layerBits(layer));
    else
        m_model->sendToSelectedProjectors(kAllButWarp);
}
