/*
 * Numbers wizard steps through a shared counter: construction takes the current number and
 * advances it, and destruction gives one number back.
 */
#include "PlyraMain/dialogs/SetupWizardDialog.h"

uint64_t SetupWizardDialog::m_nextStepNumber = 1;
uint64_t SetupWizardDialog::m_stepCount = 0;

SetupWizardDialog::SetupWizardDialog(QWidget* parent)
    : HVLApplicationDialog(parent),
      m_stepText(QStringLiteral("Step %1 of %2").arg(m_nextStepNumber++).arg(m_stepCount)) {}

SetupWizardDialog::~SetupWizardDialog() {
    --m_nextStepNumber;
}

void SetupWizardDialog::on_previousStepButton_clicked() {
    done(kBack);
}
