#include "PlyraMain/dialogs/ProjectorApplicationDialog.h"

#include "ui_ProjectorApplicationDialog.h"

namespace {

QString modeName(BlendMode mode) {
    return QString::fromStdWString(blendModeEnumToStdWString(mode));
}

}  // namespace

ProjectorApplicationDialog::ProjectorApplicationDialog(BlendMode dataMode, BlendMode currentMode, QWidget* parent)
    : HVLApplicationDialog(parent), m_ui(std::make_unique<Ui::ProjectorApplicationDialog>()) {
    m_ui->setupUi(this);
    const QString data = modeName(dataMode);
    const QString current = modeName(currentMode);
    const QString created = tr("The blend you are applying was created with <b>") + data +
                            tr("</b> mode.  You currently have <b>") + current + tr("</b> mode enabled. <br> ");
    m_ui->cmdLnkBtnApplyAndSwitch->setDescription(tr("Apply the blend and switch to ") + data + tr(" mode."));
    if (currentMode == BlendModeAdvancedPlanar && dataMode == BlendModePlanar) {
        m_ui->cmdLnkBtnApplyNoSwitch->hide();
        m_ui->labelProjApplication->setText(created + tr("You must change the blend mode in order to use this data"));
    } else {
        m_ui->labelProjApplication->setText(created + tr("Continue by selecting one of the options below"));
        m_ui->cmdLnkBtnApplyNoSwitch->setDescription(tr("Apply the blend and stay in current ") + current +
                                                     tr(" mode."));
    }
    adjustSize();
}

ProjectorApplicationDialog::~ProjectorApplicationDialog() = default;

void ProjectorApplicationDialog::on_btnCancel_clicked() {
    reject();
}

void ProjectorApplicationDialog::on_cmdLnkBtnApplyAndSwitch_clicked() {
    m_switchMode = true;
    accept();
}

void ProjectorApplicationDialog::on_cmdLnkBtnApplyNoSwitch_clicked() {
    m_switchMode = false;
    accept();
}
