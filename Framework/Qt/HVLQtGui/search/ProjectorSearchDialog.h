#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QDialog>
#include <memory>

namespace Ui {
class ProjectorSearchDialog;
}
class ProjectorSearchPanel;
class SelectedDeviceObserver;

/// The modal "Select Projectors" window around the projector search panel. Clients read the
/// outcome from their observer: the dialog ends by hiding (Cancel, or a hand-over the observer
/// accepts) or by its close button, so exec() answers Rejected either way. UI thread only.
class HVLQTGUI_EXPORT ProjectorSearchDialog : public QDialog {
    Q_OBJECT
public:
    /// `passwordTypeId` and `maximumSelection` go to the panel (-1: no password entry, no
    /// limit); `observer` is borrowed.
    ProjectorSearchDialog(QWidget* parent, SelectedDeviceObserver* observer, int passwordTypeId, Qt::WindowFlags flags,
                          int maximumSelection);
    ~ProjectorSearchDialog() override;

    /// Starts a search with the panel's settings each time the dialog is shown.
    void setAutoSearch();
    /// With the automatic search, also selects what is found within 3000 ms of showing.
    void setAutoSelect();
    void setMaximumSelection(int maximum);
    void setSingleSelection();

    ProjectorSearchPanel* panel() const { return m_panel; }

public Q_SLOTS:
    void onPanelClosing();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ProjectorSearchDialog> ui;
    bool autoSearch = false;
    bool autoSelect = false;
    ProjectorSearchPanel* m_panel;  // child, deleted with the dialog
};
