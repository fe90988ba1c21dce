#pragma once

#include "Qt/HVLQtGui/Export.h"
#include "DeviceHub/DeviceFinderManager.h"
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Ui {
class ProjectorSearchPanel;
}
class HVLTimer;
class QLineEdit;
class QTextStream;
class SelectedDeviceObserver;

/// Finds projectors through the process-wide search service (a broadcast search on one port,
/// or a manual search of one address or a range), lists each reported device once under its
/// padded address and hands copies of the chosen ones to a SelectedDeviceObserver.
///
/// Thread rule: the widget, its lists and its flags belong to the UI thread. The search
/// service calls deviceFound, deviceDetailsFound and searchFinished on its own thread; they
/// touch no widget and post what they learnt to the UI thread. The panel keeps every template
/// it lists and deletes them with itself; the observer gets copies.
class HVLQTGUI_EXPORT ProjectorSearchPanel : public QWidget, public SearchResultObserver {
    Q_OBJECT
public:
    /// One line of the model list: what the model chooser shows and the type id it searches.
    struct Model {
        QString name;
        int typeId = 0;
    };

    /// `passwordTypeId`: the device type whose manual search takes a password (-1: none);
    /// `maximumSelection`: most rows handed over at once (-1: no limit).
    ProjectorSearchPanel(QWidget* parent, SelectedDeviceObserver* observer, int passwordTypeId, int maximumSelection);
    /// Stops the search; no callback reaches the panel afterwards.
    ~ProjectorSearchPanel() override;

    void setMaximumSelection(int maximum);
    /// One row at a time; the Select All button goes.
    void setSingleSelection();
    /// Selects every row listed within the next 3000 ms (on the current time source), unless
    /// the user acts first; shows the busy cursor until then.
    void startAutoSelect();

    bool deviceFound(DeviceTemplate* deviceTemplate) override;
    void deviceDetailsFound(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) override;
    void searchFinished() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    /// "10.1.2.30:3002" gives "010.001.002.030:3002"; a text that does not start with a
    /// dotted address stays as it is.
    static QString normalizeLocation(const QString& location);
    /// Up to two leading zeros go ("007" gives "7"); zeros alone give "0".
    static QString normalizeOctet(const QString& octet);
    /// The accepted lines of a model list: at least two fields left once empty ones are
    /// dropped, the second a decimal integer.
    static std::vector<Model> readModelList(QTextStream& stream);

Q_SIGNALS:
    void manualSearchFinishedSignal();
    void panelClosing();
    void useSelectedClicked();

public Q_SLOTS:
    void on_searchButton_clicked();

private Q_SLOTS:
    void on_resultsTable_itemSelectionChanged();
    void on_selectAllButton_clicked();
    void on_selectNoneButton_clicked();
    void onModelSelectionChanged(int index);
    void on_searchModeTabs_currentChanged(int index);
    void on_clearSearchButton_clicked();
    void on_useSelectedButton_clicked();
    void on_ipModeCombo_currentIndexChanged(int index);
    void on_cancelButton_clicked();
    void onIpBoxEdited(const QString& text);
    void onManualSearchFinished();
    void showNetworkingDetails();
    void onSelectAllTimerExpired();

private:
    // What the search's threads learnt, waiting for the UI thread: a found device (its copy) or
    // the details of one.
    struct Report {
        int generation = 0;
        std::unique_ptr<DeviceTemplate> found;
        QString location, id, model;
        bool disable = false;
    };
    void post(Report report);
    void takeReports();
    void loadModelList();
    void addDevice(std::unique_ptr<DeviceTemplate> deviceTemplate);
    void addDeviceInfo(const QString& locationDes, const QString& id, const QString& model, bool disableDevice);
    void popBusyCursor();
    void waitForManualSearch();
    int selectedRowCount() const;
    QString locationText(const DeviceTemplate& deviceTemplate) const;
    int findRow(const QString& normalizedLocation) const;
    bool isOctetBox(QObject* object) const;
    // Moves the focus from `from` to the next (or previous) widget of the tab order that takes it.
    static void moveFocus(QWidget* from, bool next);

    std::unique_ptr<Ui::ProjectorSearchPanel> ui;
    // Every listed template in arrival order: entry k is the row whose "#" shows k + 1.
    std::vector<std::unique_ptr<DeviceTemplate>> foundDevices;
    std::vector<int> typeIds;  // type id of each model chooser entry
    int passwordTypeId;
    SelectedDeviceObserver* observer;  // borrowed
    int maximumSelection;
    std::mutex lock;  // guards manualSearchRunning against the search's thread
    bool manualSearchRunning = false;
    bool busyCursorSet = false;
    HVLTimer* selectAllTimer;  // child; runs while the automatic selection is armed
    // Counts Clear & Search: a report posted by a search that was cleared away is dropped.
    std::atomic<int> searchGeneration{0};
    std::mutex reportsLock;       // guards reports and wakePosted (search threads and UI thread)
    std::vector<Report> reports;  // in arrival order
    bool wakePosted = false;      // a wake-up event is on its way to the UI thread
};
