/*
 * Puts the search panel in a dialog that hides when the panel reports its closing, passes the
 * selection settings on to it, and can start a search and arm the automatic selection on each
 * showing.
 */
#include "Qt/HVLQtGui/search/ProjectorSearchDialog.h"

#include "Qt/HVLQtGui/search/ProjectorSearchPanel.h"
#include "ui_ProjectorSearchDialog.h"

ProjectorSearchDialog::ProjectorSearchDialog(QWidget* parent, SelectedDeviceObserver* observer, int passwordTypeId,
                                             Qt::WindowFlags flags, int maximumSelection)
    : QDialog(parent, flags), ui(std::make_unique<Ui::ProjectorSearchDialog>()) {
    ui->setupUi(this);
    m_panel = new ProjectorSearchPanel(this, observer, passwordTypeId, maximumSelection);
    ui->gridLayout_5->addWidget(m_panel);
    connect(m_panel, &ProjectorSearchPanel::panelClosing, this, &ProjectorSearchDialog::onPanelClosing);
}

ProjectorSearchDialog::~ProjectorSearchDialog() = default;

void ProjectorSearchDialog::setAutoSearch() {
    autoSearch = true;
}

void ProjectorSearchDialog::setAutoSelect() {
    autoSelect = true;
}

void ProjectorSearchDialog::setMaximumSelection(int maximum) {
    m_panel->setMaximumSelection(maximum);
}

void ProjectorSearchDialog::setSingleSelection() {
    m_panel->setSingleSelection();
}

void ProjectorSearchDialog::onPanelClosing() {
    hide();
}

void ProjectorSearchDialog::showEvent(QShowEvent* event) {
    if (autoSearch) {
        // This order matters: the search slot first cancels any pending automatic selection, so a
        // timer armed before it would be stopped at once. autoSelect without autoSearch has no
        // effect here.
        m_panel->on_searchButton_clicked();
        if (autoSelect)
            m_panel->startAutoSelect();
    }
    QDialog::showEvent(event);
}
