#include "PlyraMain/dialogs/OptionsDialog.h"

#include "ui_OptionsDialog.h"
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "PlyraMain/shell/PlyraUiConstants.h"
#include <QSettings>

#include <algorithm>

namespace {

constexpr int kDensityRows = 5;

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent)
    : SetupWizardDialog(parent), m_ui(std::make_unique<Ui::OptionsDialog>()),
      m_densities(std::make_unique<TestPatternGridDensityModel>()) {
    m_ui->setupUi(this);
    m_ui->spinBoxWarpResolutionX->setRange(2, 9);
    m_ui->spinBoxWarpResolutionY->setRange(2, 9);
    connect(m_ui->previousStepButton, &QPushButton::clicked, this, &SetupWizardDialog::on_previousStepButton_clicked);
    m_ui->previousStepButton->hide();
    m_ui->labelInstructions->setText(tr("These settings are saved and applied to each new file."));
    m_ui->checkBoxDoNotShowSetupWizard->hide();
    m_ui->checkBoxDoNotShowSetupWizard->setChecked(false);

    using namespace PlyraUiConstants;
    const QSettings settings;
    m_ui->spinBoxWarpResolutionX->setValue(settings.value(optionWarpResolutionX, 3).toInt());
    m_ui->spinBoxWarpResolutionY->setValue(settings.value(optionWarpResolutionY, 3).toInt());
    m_ui->checkBoxSpringMode->setChecked(settings.value(optionEnableSpringMode, false).toBool());
    m_ui->checkBoxOffsetLabels->setChecked(settings.value(optionEnableOffsetLabels, false).toBool());
    m_ui->checkBoxSelectedPoints->setChecked(settings.value(optionShowSelectedPoints, true).toBool());
    m_ui->checkBoxTestPattern->setChecked(settings.value(optionShowTestPattern, true).toBool());
    m_ui->checkBoxShowWizard->setChecked(settings.value(optionShowSetupWizard, true).toBool());
    m_ui->comboBoxGridDensity->setEnabled(m_ui->checkBoxTestPattern->isChecked());
    m_ui->comboBoxGridDensity->setDisplayMode(3);
    m_ui->comboBoxGridDensity->setModel(m_densities.get());
    // Unclamped: a stored value outside the list selects nothing, and OK writes it back clamped.
    m_ui->comboBoxGridDensity->setCurrentIndex(settings.value(optionTestPatternGridDensity, 4).toInt());
    m_ui->okButton->setDefault(true);
}

// The selector drops its model before the model goes (members go after the form's widgets,
// which the dialog's base deletes later, so the model is detached first).
OptionsDialog::~OptionsDialog() {
    m_ui->comboBoxGridDensity->setModel(nullptr);
}

int OptionsDialog::execAsWizardStep(const QString& title) {
    setWindowTitle(title);
    m_ui->okButton->setText(tr("Finish"));
    m_ui->labelInstructions->setText(stepText() + tr(": Set New File Options"));
    m_ui->labelInstructions->show();
    m_ui->previousStepButton->show();
    m_ui->checkBoxDoNotShowSetupWizard->show();
    m_ui->checkBoxShowWizard->hide();
    setFixedSize(sizeHint());
    return exec();
}

void OptionsDialog::on_okButton_clicked() {
    using namespace PlyraUiConstants;
    QSettings settings;
    settings.setValue(optionWarpResolutionX, m_ui->spinBoxWarpResolutionX->value());
    settings.setValue(optionWarpResolutionY, m_ui->spinBoxWarpResolutionY->value());
    settings.setValue(optionEnableSpringMode, m_ui->checkBoxSpringMode->isChecked());
    settings.setValue(optionEnableOffsetLabels, m_ui->checkBoxOffsetLabels->isChecked());
    settings.setValue(optionShowSelectedPoints, m_ui->checkBoxSelectedPoints->isChecked());
    settings.setValue(optionShowTestPattern, m_ui->checkBoxTestPattern->isChecked());
    const int row = m_ui->comboBoxGridDensity->currentIndex();
    settings.setValue(optionTestPatternGridDensity, std::clamp(row, 0, kDensityRows - 1));
    settings.setValue(optionShowSetupWizard,
                      m_ui->checkBoxShowWizard->isChecked() && !m_ui->checkBoxDoNotShowSetupWizard->isChecked());
    accept();
}

void OptionsDialog::on_cancelButton_clicked() {
    reject();
}

void OptionsDialog::on_checkBoxTestPattern_clicked(bool checked) {
    m_ui->comboBoxGridDensity->setEnabled(checked);
}
