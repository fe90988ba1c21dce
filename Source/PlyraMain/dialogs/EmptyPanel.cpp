/*
 * Turns a click on the page's add button into the addProjector() signal.
 */
#include "PlyraMain/dialogs/EmptyPanel.h"

#include "ui_EmptyPanel.h"

EmptyPanel::EmptyPanel(QWidget*) : QWidget(nullptr), m_ui(std::make_unique<Ui::EmptyPanel>()) {
    m_ui->setupUi(this);
}

EmptyPanel::~EmptyPanel() = default;

void EmptyPanel::on_btnProjectorAdd_clicked() {
    Q_EMIT addProjector();
}
