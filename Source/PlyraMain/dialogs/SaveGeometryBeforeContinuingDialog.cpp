/*
 * Runs a three-button modal question whose result travels through m_answer, not through the
 * dialog's result code.
 */
#include "PlyraMain/dialogs/SaveGeometryBeforeContinuingDialog.h"

#include "ui_SaveGeometryBeforeContinuingDialog.h"

SaveGeometryBeforeContinuingDialog::SaveGeometryBeforeContinuingDialog()
    : HVLApplicationDialog(nullptr), m_ui(std::make_unique<Ui::SaveGeometryBeforeContinuingDialog>()) {
    m_ui->setupUi(this);
}

SaveGeometryBeforeContinuingDialog::~SaveGeometryBeforeContinuingDialog() = default;

int SaveGeometryBeforeContinuingDialog::ask() {
    SaveGeometryBeforeContinuingDialog dialog;
    dialog.exec();
    return dialog.answer();
}

void SaveGeometryBeforeContinuingDialog::on_discardButton_clicked() {
    m_answer = Discard;
    accept();
}

void SaveGeometryBeforeContinuingDialog::on_saveButton_clicked() {
    m_answer = Save;
    accept();
}

// Cancel also ends through accept(), as the other two buttons do, so exec()'s result cannot tell
// the answers apart and callers must read answer().
void SaveGeometryBeforeContinuingDialog::on_cancelButton_clicked() {
    m_answer = Cancel;
    accept();
}
