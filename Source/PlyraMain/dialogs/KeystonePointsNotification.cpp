/*
 * Fills the dialog from its generated form; the destructor is defined here because unique_ptr
 * needs the complete Ui type.
 */
#include "PlyraMain/dialogs/KeystonePointsNotification.h"

#include "ui_KeystonePointsNotification.h"

KeystonePointsNotification::KeystonePointsNotification(QWidget* parent)
    : HVLApplicationDialog(parent), m_ui(std::make_unique<Ui::KeystonePointsNotification>()) {
    m_ui->setupUi(this);
}

KeystonePointsNotification::~KeystonePointsNotification() = default;
