/*
 * Runs projector searches from the UI thread and turns the search service's callbacks into table
 * rows. A callback packs what it learnt into a Report, queues it under reportsLock and wakes the
 * UI thread, where event() empties the queue into the table. The number in a row's first column
 * leads back to its template however the table is sorted, and the hand-over to the observer relies
 * on it. A manual search also raises a flag under its own mutex; cancelling, handing over and
 * destruction wait for it to fall.
 */
#include "Qt/HVLQtGui/search/ProjectorSearchPanel.h"

#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/NetworkingDetailsDialog.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Qt/HVLQtGui/search/IpValidators.h"
#include "Qt/HVLQtGui/search/SelectedDeviceObserver.h"
#include "ui_ProjectorSearchPanel.h"
#include "Common/SanitizerHandoff.h"
#include "DeviceHub/DeviceType.h"
#include "devflags/DeveloperSettings.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include <algorithm>

namespace {

const char* const kModelListResource = ":/KnownProjectorTypes.cfg";
const char* const kModelListFile = "KnownProjectorTypes.cfg";
const int kAutoSelectMs = 3000;
const int kReportsEvent = QEvent::User + 43;  // wakes the UI thread for the waiting reports

// Sorting re-orders the whole table; it is off while a burst of rows is added or completed.
class SortingPause {
public:
    explicit SortingPause(QTableWidget* table) : m_table(table) { m_table->setSortingEnabled(false); }
    // Switching sorting back on sorts the table at once by the header's current column, so a row
    // number taken during the pause must not be used after it.
    ~SortingPause() { m_table->setSortingEnabled(true); }
    SortingPause(const SortingPause&) = delete;
    SortingPause& operator=(const SortingPause&) = delete;

private:
    QTableWidget* m_table;
};

// A button text as it shows: "&&" is an ampersand, a single "&" marks the mnemonic.
QString shownText(const QString& text) {
    // At an ampersand the index steps on and the character after it is copied: "A && &B" gives "A
    // & B". A single ampersand at the very end is dropped.
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && ++i == text.size())
            break;
        shown += text.at(i);
    }
    return shown;
}

bool developerModeInSettings() {
    const QSettings settings;
    return settings.contains(QStringLiteral("developerMode")) &&
           settings.value(QStringLiteral("developerMode")).toBool();
}

}  // namespace

ProjectorSearchPanel::ProjectorSearchPanel(QWidget* parent, SelectedDeviceObserver* observer_, int passwordTypeId_,
                                           int maximumSelection_)
    : QWidget(parent), ui(std::make_unique<Ui::ProjectorSearchPanel>()), passwordTypeId(passwordTypeId_),
      observer(observer_), maximumSelection(maximumSelection_), selectAllTimer(new HVLTimer(this)) {
    selectAllTimer->setSingleShot(true);
    selectAllTimer->setInterval(kAutoSelectMs);
    connect(selectAllTimer, &HVLTimer::timeout, this, &ProjectorSearchPanel::onSelectAllTimerExpired);

    // setupUi also connects the slots named after a widget and its signal, such as
    // on_searchButton_clicked. Renaming the slot or the widget breaks that connection without a
    // compile error.
    ui->setupUi(this);
    ui->searchModeTabs->setCurrentIndex(0);
    connect(ui->btnNetworkingDetails, &QToolButton::clicked, this, &ProjectorSearchPanel::showNetworkingDetails);

    QTableWidget* table = ui->resultsTable;
    table->resizeColumnsToContents();
    table->horizontalHeader()->setMinimumSectionSize(20);  // the style's minimum is wider than "#" needs
    // The form's widths, widened where the header's font and sort arrow need more.
    const int widths[] = {30, 170, 80};
    // A column never starts narrower than its header needs: with a size hint of 42 the first
    // column gets 42 instead of 30, with a hint of 25 it stays at 30.
    for (int column = 0; column < 3; ++column)
        table->setColumnWidth(column, std::max(widths[column], table->horizontalHeader()->sectionSizeHint(column)));
    table->verticalHeader()->hide();
    table->setSortingEnabled(true);

    // Installing a validator also gives the spin box its range, 1..65535.
    ui->portSpinner->setValidator(new IpPortNumberValidator(this));
    ui->manualPortSpinner->setValidator(new IpPortNumberValidator(this));
    // One validator serves all five boxes. It keeps no state between calls, which also lets the
    // paste code check every piece of an address with the validator of whichever box has the
    // focus.
    auto* octetValidator = new IpLineEditValidator(this);
    for (QLineEdit* box : {ui->ipOctet1, ui->ipOctet2, ui->ipOctet3, ui->ipOctet4, ui->ipOctet5}) {
        box->setValidator(octetValidator);
        box->setMaxLength(3);
        box->installEventFilter(this);
    }

    loadModelList();

    QFont font = ui->clearSearchButton->font();
    const int room = ui->clearSearchButton->width() - 4;
    const QString text = shownText(ui->clearSearchButton->text());
    // Takes one point off at a time until the text fits. The second condition ends the loop at
    // size 1, and at once for a font set in pixels, whose pointSize() is -1.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSize() > 1)
        font.setPointSize(font.pointSize() - 1);
    ui->clearSearchButton->setFont(font);

    // Automatic connections: an emission from the search's thread arrives queued.
    connect(ui->modelNameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ProjectorSearchPanel::onModelSelectionChanged);
    connect(this, &ProjectorSearchPanel::manualSearchFinishedSignal, this,
            &ProjectorSearchPanel::onManualSearchFinished);

    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    table->setFocus(Qt::OtherFocusReason);
    // The model list was read before the model connection existed: its first line stays the
    // model searched for and the password entry stays disabled.
    ui->modelBox->hide();
    ui->passwordBox->hide();
}

ProjectorSearchPanel::~ProjectorSearchPanel() {
    // The override cursor belongs to the whole application, so one still set here would outlive
    // the panel.
    popBusyCursor();
    DeviceFinderManager::getInstance().stopSearch(false, 0);
    // Done in the destructor's body, while the mutex, the flag and the widgets still exist: a
    // manual search that is ending needs the first two to report its end.
    waitForManualSearch();
    std::lock_guard<std::mutex> guard(reportsLock);
    reports.clear();  // copies that never reached the table
    foundDevices.clear();
}

void ProjectorSearchPanel::setMaximumSelection(int maximum) {
    maximumSelection = maximum;
}

void ProjectorSearchPanel::setSingleSelection() {
    ui->resultsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->selectAllButton->hide();
}

// Empty fields are dropped before counting, so "Model A,,12" gives the name "Model A" and the id
// 12. Lines with one field, or with a second field that is no integer, are skipped without a
// message.
std::vector<ProjectorSearchPanel::Model> ProjectorSearchPanel::readModelList(QTextStream& stream) {
    std::vector<Model> models;
    while (!stream.atEnd()) {
        const QStringList fields = stream.readLine().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        bool number = false;
        const int typeId = fields.at(1).toInt(&number, 10);
        if (number)
            models.push_back({fields.at(0), typeId});
    }
    return models;
}

// Prefers the list built into the resources and falls back to a file beside the program. Both file
// objects are declared at function level because `list` points into one of them while the stream
// reads it.
void ProjectorSearchPanel::loadModelList() {
    QFile resource(QString::fromLatin1(kModelListResource));
    std::unique_ptr<QFile> beside;
    QFile* list = nullptr;
    if (resource.exists() && resource.open(QIODevice::ReadOnly)) {
        list = &resource;
    } else {
        const QDir folder(QCoreApplication::applicationDirPath());
        const QStringList found = folder.entryList({QString::fromLatin1(kModelListFile)}, QDir::Files, QDir::Unsorted);
        // The name filter ignores case, so a case-sensitive file system can return several
        // matches; the fallback is used only when there is exactly one. Its name is taken from the
        // listing, in the spelling on the disk.
        if (found.size() == 1) {
            beside = std::make_unique<QFile>(folder.filePath(found.front()));
            if (beside->open(QIODevice::ReadOnly))
                list = beside.get();
        }
    }
    if (!list) {
        showWarningMessage(
            this, QStringLiteral("Projector Search Warning"),
            QStringLiteral("Error occurred loading the projector model types.\nManual Search will be disabled"),
            QMessageBox::Ok);
        ui->manualTab->setEnabled(false);
        return;
    }
    QTextStream stream(list);
    // Entry i of the chooser and typeIds[i] belong together. Sorting the chooser, or adding to one
    // without the other, would search for the wrong type.
    for (const Model& model : readModelList(stream)) {
        ui->modelNameCombo->addItem(model.name);
        typeIds.push_back(model.typeId);
    }
}

// "007" loses two zeros and gives "7", "010" gives "10". "000" leaves a single "0", and an empty
// text leaves nothing; both end at the last line as "0".
QString ProjectorSearchPanel::normalizeOctet(const QString& octet) {
    if (octet == QLatin1String("0"))
        return octet;
    int zeros = 0;
    while (zeros < 2 && zeros < octet.size() && octet.at(zeros) == QLatin1Char('0'))
        ++zeros;
    const QString rest = octet.mid(zeros);
    for (const QChar c : rest) {
        if (c != QLatin1Char('0'))
            return rest;
    }
    return QStringLiteral("0");
}

QString ProjectorSearchPanel::normalizeLocation(const QString& location) {
    static const QRegularExpression address(QStringLiteral("^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(.*)$"));
    const QRegularExpressionMatch match = address.match(location);
    if (!match.hasMatch())
        return location;
    QStringList pieces = match.captured(1).split(QLatin1Char('.'));
    for (QString& piece : pieces)
        piece = piece.rightJustified(3, QLatin1Char('0'));
    return pieces.join(QLatin1Char('.')) + match.captured(2);
}

void ProjectorSearchPanel::on_searchButton_clicked() {
    // Override cursors form a stack and restoring takes off the top one. The busy cursor must
    // therefore go before WaitCursor puts its own on top; this holds for the other slots that use
    // both.
    popBusyCursor();
    WaitCursor wait;
    DeviceFinderManager& finder = DeviceFinderManager::getInstance();
    if (ui->searchModeTabs->currentIndex() == 0) {
        // The default port is passed as 0, not as the number in the spin box.
        const int port = ui->defaultPortButton->isChecked() ? 0 : ui->portSpinner->value();
        const QSlider* slider = ui->pingDelaySlider;
        // A slider value of 3 gives 3 * 50 + 20 = 170. The slider's maximum is a special case and
        // passes 0.
        const int pacing = slider->value() == slider->maximum() ? 0 : slider->value() * 50 + 20;
        finder.broadcastSearch(port, this, pacing, std::string());
    } else if (ui->modelNameCombo->currentIndex() != -1 &&
               ui->modelNameCombo->currentIndex() < static_cast<int>(typeIds.size())) {
        // The box is enabled only for the password type, so text left in it from an earlier model
        // choice is not sent along with another model.
        const QString password = ui->manualPasswordBox->isEnabled() ? ui->manualPasswordBox->text() : QString();
        QLineEdit* const octets[] = {ui->ipOctet1, ui->ipOctet2, ui->ipOctet3, ui->ipOctet4, ui->ipOctet5};
        for (QLineEdit* box : octets) {
            if (box->text().isEmpty())
                box->setText(QStringLiteral("0"));
        }
        const bool range = ui->ipModeCombo->currentIndex() == 1;
        // A range entered backwards is turned round in the boxes themselves, so the user sees what
        // is searched: 50 and 20 become 20 and 50, and the addresses run from .20 to .50. It
        // compares numbers, as the texts "100" and "20" would order wrongly.
        if (range && ui->ipOctet5->text().toInt() < ui->ipOctet4->text().toInt()) {
            const QString low = ui->ipOctet5->text();
            ui->ipOctet5->setText(ui->ipOctet4->text());
            ui->ipOctet4->setText(low);
        }
        const QString ipPrefix = normalizeOctet(ui->ipOctet1->text()) + QLatin1Char('.') +
                                 normalizeOctet(ui->ipOctet2->text()) + QLatin1Char('.') +
                                 normalizeOctet(ui->ipOctet3->text()) + QLatin1Char('.');
        const QString first = ipPrefix + normalizeOctet(ui->ipOctet4->text());
        const QString last = range ? ipPrefix + normalizeOctet(ui->ipOctet5->text()) : first;
        const int typeId = typeIds[static_cast<std::size_t>(ui->modelNameCombo->currentIndex())];
        const int port = ui->manualPortSpinner->value();
        ui->searchButton->setEnabled(false);
        ui->clearSearchButton->setEnabled(false);
        {
            // The flag goes up before the search starts. Set afterwards, it could overwrite the
            // false from a search that had already finished, and waitForManualSearch would then
            // wait for an end that is past.
            std::lock_guard<std::mutex> guard(lock);
            manualSearchRunning = true;
        }
        finder.manualSearch(first.toStdString(), last.toStdString(), port, typeId, password.toStdWString(), this);
    }
    ui->statusLabel->setText(QStringLiteral("Searching..."));
    ui->useSelectedButton->setDefault(true);
}

// Runs on the search's thread. The clone is made here, during the call, so the UI thread never has
// to touch the caller's object. The generation is stamped now, so that takeReports can tell
// whether the table was cleared in between.
bool ProjectorSearchPanel::deviceFound(DeviceTemplate* deviceTemplate) {
    if (!deviceTemplate)
        return false;
    Report report;
    report.generation = searchGeneration.load();
    report.found = deviceTemplate->clone();
    post(std::move(report));
    return true;
}

void ProjectorSearchPanel::deviceDetailsFound(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) {
    if (!deviceTemplate)
        return;
    Report report;
    report.generation = searchGeneration.load();
    report.location = locationText(*deviceTemplate);
    report.id = QString::fromStdWString(details.getId());
    report.model = QString::fromStdWString(details.getModel());
    // filterDevice is called on the search's thread, not the UI thread, so an observer must not
    // touch widgets in it. Without an observer no row is disabled.
    report.disable = observer && observer->filterDevice(deviceTemplate, details);
    post(std::move(report));
}

// Any number of reports share one wake-up: the first one posts the event, and those that follow
// before takeReports runs only join the queue.
void ProjectorSearchPanel::post(Report report) {
    std::lock_guard<std::mutex> guard(reportsLock);
    reports.push_back(std::move(report));
    if (wakePosted)
        return;
    wakePosted = true;
    // The reports pass through our own lock; the event only wakes the UI thread. It is made
    // here and freed on the UI thread (or with the panel, which frees the reports too).
    auto* wake = new QEvent(static_cast<QEvent::Type>(kReportsEvent));
    // Pairs with handOffAcquire in event(). It comes before postEvent because the UI thread may
    // read the event as soon as it is queued.
    Common::handOffRelease(this);
    QCoreApplication::postEvent(this, wake);
}

bool ProjectorSearchPanel::event(QEvent* event) {
    Common::handOffAcquire(this);  // before the event is read: a wake-up is made on a search thread
    if (event->type() != static_cast<QEvent::Type>(kReportsEvent))
        return QWidget::event(event);
    takeReports();
    return true;
}

void ProjectorSearchPanel::takeReports() {
    std::vector<Report> taken;
    {
        std::lock_guard<std::mutex> guard(reportsLock);
        // The swap and the reset of the flag share one lock, so a report either is in this batch
        // or posts a new wake-up; none is left waiting unnoticed. The table work then runs without
        // the lock and does not hold up the search threads.
        taken.swap(reports);
        wakePosted = false;
    }
    if (taken.empty())
        return;
    // One pause of the sorting for the whole burst.
    SortingPause pause(ui->resultsTable);
    const int generation = searchGeneration.load();
    for (Report& report : taken) {
        if (report.generation != generation)
            continue;  // from a search that was cleared away
        if (report.found)
            addDevice(std::move(report.found));
        else
            addDeviceInfo(report.location, report.id, report.model, report.disable);
    }
}

// The flag falls before the signal goes out, and the lock is released in between. A waiter that
// saw the flag still up has connected its dialog by then and gets the signal; a later one does not
// wait at all.
void ProjectorSearchPanel::searchFinished() {
    {
        std::lock_guard<std::mutex> guard(lock);
        manualSearchRunning = false;
    }
    Q_EMIT manualSearchFinishedSignal();
}

// The location is what ties details to a found device, so both callbacks must derive it in this
// one way, including the fallback to the description when the location is empty.
QString ProjectorSearchPanel::locationText(const DeviceTemplate& deviceTemplate) const {
    const std::wstring location = deviceTemplate.getLocationDes();
    if (!location.empty())
        return QString::fromStdWString(location);
    return QString::fromStdWString(deviceTemplate.getDetails(nullptr).getDescription());
}

int ProjectorSearchPanel::findRow(const QString& normalizedLocation) const {
    const QTableWidget* table = ui->resultsTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        if (item && item->text() == normalizedLocation)
            return row;
    }
    return -1;
}

// Must run while sorting is paused: with sorting on, filling the first cell could move the new
// row, and the next cell would land in another one. takeReports provides the pause.
void ProjectorSearchPanel::addDevice(std::unique_ptr<DeviceTemplate> deviceTemplate) {
    if (!deviceTemplate)
        return;
    const QString location = locationText(*deviceTemplate);
    // Types whose name holds "EB" are listed for developers only; the template goes with it.
    if (!developerModeInSettings() &&
        QString::fromStdWString(deviceTemplate->getType().getName()).contains(QLatin1String("EB")))
        return;
    QTableWidget* table = ui->resultsTable;
    const QString normalized = normalizeLocation(location);
    if (findRow(normalized) >= 0)
        return;  // a second report of a listed device
    const int row = table->rowCount();
    // Templates are only appended, or cleared all together, so the size after the append is this
    // row's lasting number: the third device shows 3 and sits at index 2. Removing a single entry
    // would shift the numbers of those after it.
    foundDevices.push_back(std::move(deviceTemplate));
    const int number = static_cast<int>(foundDevices.size());
    table->insertRow(row);
    auto* numberItem = new QTableWidgetItem;
    numberItem->setData(Qt::DisplayRole, number);  // an integer, so that it sorts as a number
    table->setItem(row, 0, numberItem);
    table->setItem(row, 1, new QTableWidgetItem(normalized));
    ui->numDevicesLabel->setText(QStringLiteral("Devices found: ") + QString::number(number));
}

void ProjectorSearchPanel::addDeviceInfo(const QString& locationDes, const QString& id, const QString& model,
                                         bool disableDevice) {
    QTableWidget* table = ui->resultsTable;
    // Details of a device that is not listed, for instance one left out by addDevice, find no row
    // and are dropped.
    const int row = findRow(normalizeLocation(locationDes));
    if (row < 0)
        return;
    table->setItem(row, 2, new QTableWidgetItem(id));
    table->setItem(row, 3, new QTableWidgetItem(model));
    // Comes after the new items are set, so that they lose their flags too. Without flags the row
    // can't be selected, which keeps it out of Select All and of the hand-over.
    if (disableDevice) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem* item = table->item(row, column))
                item->setFlags(Qt::NoItemFlags);
        }
    }
}

// A row counts as selected when its first cell is. The hand-over applies the same test, so the
// limit check and the list of chosen devices agree.
int ProjectorSearchPanel::selectedRowCount() const {
    const QTableWidget* table = ui->resultsTable;
    int count = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        if (item && item->isSelected())
            ++count;
    }
    return count;
}

void ProjectorSearchPanel::on_resultsTable_itemSelectionChanged() {
    // Any change of the selection, by the user or by code, cancels a pending automatic selection.
    popBusyCursor();
    const int count = selectedRowCount();
    ui->numDeviceSelectedLabel->setText(QStringLiteral("Devices Selected: ") + QString::number(count));
    ui->useSelectedButton->setEnabled(count > 0);
}

void ProjectorSearchPanel::on_selectAllButton_clicked() {
    popBusyCursor();
    ui->resultsTable->selectAll();
}

void ProjectorSearchPanel::on_selectNoneButton_clicked() {
    popBusyCursor();
    ui->resultsTable->clearSelection();
}

// An index of -1, from an empty chooser, switches the password entry off. With a passwordTypeId of
// -1 it stays off as long as no listed model has that id.
void ProjectorSearchPanel::onModelSelectionChanged(int index) {
    const bool password = index >= 0 && index < static_cast<int>(typeIds.size()) &&
                          typeIds[static_cast<std::size_t>(index)] == passwordTypeId;
    ui->passwordBox->setEnabled(password);
    ui->manualPasswordBox->setEnabled(password);
}

void ProjectorSearchPanel::on_searchModeTabs_currentChanged(int index) {
    // The buttons are blocked only on the manual tab, and only when the model list could not be
    // loaded; going back to the broadcast tab enables them again.
    ui->topButtonWidget->setEnabled(!(index == 1 && !ui->manualTab->isEnabled()));
    if (index == 0) {
        if (ui->customPortButton->isChecked())
            ui->portSpinner->setFocus(Qt::OtherFocusReason);
        else
            ui->resultsTable->setFocus(Qt::OtherFocusReason);
    } else if (index == 1) {
        ui->ipOctet1->setFocus(Qt::OtherFocusReason);
    }
}

void ProjectorSearchPanel::on_clearSearchButton_clicked() {
    popBusyCursor();
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // Stopped first, then cleared: reports of the cleared search that are still on their way
    // to the UI thread are dropped, so no row can outlive its template.
    DeviceFinderManager::getInstance().stopSearch(true, 0);
    // A report stamped 4 that still waits in the queue no longer matches once the counter is 5, so
    // takeReports skips it.
    ++searchGeneration;
    // Removes the rows but keeps the headers. Rows and templates go together, because the
    // numbering starts again at 1 from the size of the emptied list.
    ui->resultsTable->setRowCount(0);
    foundDevices.clear();
    ui->numDevicesLabel->setText(QStringLiteral("Devices found: 0"));
    // Restored before the search slot is called, which sets and removes a cursor of its own.
    QGuiApplication::restoreOverrideCursor();
    on_searchButton_clicked();
}

void ProjectorSearchPanel::on_useSelectedButton_clicked() {
    popBusyCursor();
    WaitCursor wait;
    waitForManualSearch();
    if (!observer)
        return;
    const int count = selectedRowCount();
    // With a limit of 4, four rows pass and five are refused. The observer is asked first and can
    // answer true to suppress the standard message; either way nothing is handed over and the
    // selection stays.
    if (maximumSelection != -1 && count > maximumSelection) {
        NormalCursorScope normal;
        if (!observer->selectionLimitExceeded(maximumSelection, count)) {
            showCriticalMessage(
                this, QCoreApplication::applicationName(),
                QString::asprintf("Please select up to %d projector(s) from the list. \n", maximumSelection),
                QMessageBox::Close, QMessageBox::NoButton);
            ui->resultsTable->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    Q_EMIT useSelectedClicked();
    std::vector<std::unique_ptr<DeviceTemplate>> chosen;
    const QTableWidget* table = ui->resultsTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        if (!item || !item->isSelected())
            continue;
        // The row's position says nothing about the template once the table is sorted. The number
        // does: a row showing 3 takes foundDevices[2].
        const int j = item->data(Qt::DisplayRole).toInt() - 1;
        if (j < 0 || j >= static_cast<int>(foundDevices.size())) {
            if (DeveloperSettings::developerMode()) {
                ui->statusLabel->setText(
                    QStringLiteral("Row without a device:") + QStringLiteral(" foundDevices.size()=") +
                    QString::number(foundDevices.size()) + QStringLiteral(" row=") + QString::number(row) +
                    QStringLiteral(" index=") + QString::number(j) + QStringLiteral(" ui.resultsTable->rowCount()=") +
                    QString::number(table->rowCount()));
            }
            return;
        }
        // The clones are gathered first and handed over in one call, in the order the table shows
        // them, so leaving the loop early passes nothing to the observer.
        chosen.push_back(foundDevices[static_cast<std::size_t>(j)]->clone());
    }
    observer->devicesSelected(std::move(chosen));
    // When nothing was added and the observer does not want to close in that case, the panel stays
    // open for another choice.
    if (observer->devicesWereAdded() || observer->closeWhenNothingAdded()) {
        Q_EMIT panelClosing();
        unsetCursor();
    }
}

void ProjectorSearchPanel::on_ipModeCombo_currentIndexChanged(int index) {
    ui->ipOctet5->setEnabled(index == 1);
    ui->ipOctet1->setFocus(Qt::OtherFocusReason);
}

void ProjectorSearchPanel::on_cancelButton_clicked() {
    popBusyCursor();
    // The panel closes only after a running manual search has ended, so this call can keep the
    // user waiting behind the progress dialog.
    waitForManualSearch();
    Q_EMIT panelClosing();
}

void ProjectorSearchPanel::onIpBoxEdited(const QString& text) {
    // Three digits fill a box, so the focus moves on by itself: "192" leaves the box, while "10"
    // waits for a period or another key. sender() is set only when a signal brought the call here.
    if (text.size() == 3) {
        if (auto* box = qobject_cast<QWidget*>(sender()))
            moveFocus(box, true);
    }
}

void ProjectorSearchPanel::onManualSearchFinished() {
    ui->searchButton->setEnabled(true);
    ui->clearSearchButton->setEnabled(true);
    ui->statusLabel->setText(QStringLiteral("Search Complete"));
}

void ProjectorSearchPanel::showNetworkingDetails() {
    NetworkingDetailsDialog dialog(this);
    dialog.exec();
}

// busyCursorSet stands for two things at once: one override cursor pushed by this panel and a
// timer that runs. A second call while it is set changes nothing, so the cursor is not pushed
// twice and the 3000 ms do not start again.
void ProjectorSearchPanel::startAutoSelect() {
    if (busyCursorSet)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    selectAllTimer->start();
    busyCursorSet = true;
}

// Cancels the automatic selection and can be called at any time, as it does nothing when none is
// pending. Slots that act for the user call it first, so the timer can't change the selection
// behind them.
void ProjectorSearchPanel::popBusyCursor() {
    if (!busyCursorSet)
        return;
    selectAllTimer->stop();
    QGuiApplication::restoreOverrideCursor();
    busyCursorSet = false;
}

void ProjectorSearchPanel::onSelectAllTimerExpired() {
    if (!busyCursorSet)
        return;  // the user acted first
    QGuiApplication::restoreOverrideCursor();
    // Must be reset before selectAll: the selection change calls popBusyCursor, which would
    // otherwise take a second cursor off the application's stack.
    busyCursorSet = false;
    ui->resultsTable->selectAll();
}

// Blocks the caller until the manual search has reported its end, behind a modal dialog without a
// cancel button. It returns at once when none is running; a broadcast search does not set the
// flag.
void ProjectorSearchPanel::waitForManualSearch() {
    std::unique_lock<std::mutex> guard(lock);
    if (!manualSearchRunning)
        return;
    QProgressDialog dialog(QApplication::activeWindow(),
                           Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setObjectName(QStringLiteral("waitForSearchDialog"));
    dialog.setModal(true);
    dialog.setLabelText(QStringLiteral("Waiting for search to finish..."));
    dialog.setCancelButtonText(QString());
    dialog.setRange(0, 0);
    auto* bar = new QProgressBar(&dialog);
    bar->setAlignment(Qt::AlignCenter);
    dialog.setBar(bar);
    dialog.setCancelButton(nullptr);
    // Connected under the lock: a search that ends from here on reaches the dialog (queued).
    connect(this, &ProjectorSearchPanel::manualSearchFinishedSignal, &dialog, &QDialog::accept);
    // searchFinished takes the same mutex, so holding it through the wait would stop the search
    // from ever reporting its end.
    guard.unlock();
    DeviceFinderManager::getInstance().waitForSearch(1000);
    // The end of the search arrives as a queued call, which this event loop delivers; accept then
    // closes the dialog.
    dialog.exec();
}

bool ProjectorSearchPanel::isOctetBox(QObject* object) const {
    return object == ui->ipOctet1 || object == ui->ipOctet2 || object == ui->ipOctet3 || object == ui->ipOctet4 ||
           object == ui->ipOctet5;
}

// The focus chain is a ring, so the walk ends at `from` when no other widget qualifies, and the
// focus stays put. Disabled widgets are passed over, such as the fifth octet box outside range
// mode.
void ProjectorSearchPanel::moveFocus(QWidget* from, bool next) {
    QWidget* candidate = next ? from->nextInFocusChain() : from->previousInFocusChain();
    while (candidate && candidate != from) {
        if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled() &&
            candidate->isVisibleTo(from->window())) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
}

// Sees each key before the octet box does. Returning false lets the box handle the key as well,
// even after the focus has moved; only a paste of a dotted address is consumed.
bool ProjectorSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (!isOctetBox(watched) || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* box = static_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) {
        // A whole address fills the first four boxes. The box itself does not get the paste,
        // which would put the cut-off address into its free room.
        const QString text = QGuiApplication::clipboard()->text();
        // Text without exactly three dots, such as "42", is left to the box's own paste, which
        // applies its validator and length limit.
        if (text.count(QLatin1Char('.')) != 3)
            return false;
        QStringList sections = text.split(QLatin1Char('.'));
        // setText does not ask the validator: an address with a piece that no box would take
        // changes nothing.
        for (QString& section : sections) {
            section = section.trimmed().left(3);
            int position = 0;
            if (box->validator()->validate(section, position) != QValidator::Acceptable)
                return true;
        }
        QLineEdit* const boxes[] = {ui->ipOctet1, ui->ipOctet2, ui->ipOctet3, ui->ipOctet4};
        for (int i = 0; i < 4; ++i)
            boxes[i]->setText(sections.at(i));
        return true;
    }
    // The right arrow stops at the last box in use, the fifth for a range and the fourth
    // otherwise, so it does not leave the address.
    QLineEdit* const lastBox = ui->ipOctet5->isEnabled() ? ui->ipOctet5 : ui->ipOctet4;
    switch (key->key()) {
    case Qt::Key_Minus:
        // Lets a range be typed as "20-50": the minus after 20 moves on from the fourth box. In an
        // empty box it moves nothing.
        if (box == ui->ipOctet4 && !box->text().isEmpty())
            moveFocus(box, true);
        break;
    case Qt::Key_Period:
        if (!box->text().isEmpty() && box != ui->ipOctet4 && box != ui->ipOctet5)
            moveFocus(box, true);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        // Goes back only when the cursor is already at the start, so inside a number both keys
        // keep their usual effect. The first box has no octet before it.
        if (box->cursorPosition() == 0 && box != ui->ipOctet1)
            moveFocus(box, false);
        break;
    case Qt::Key_Right:
        if (box->cursorPosition() == box->text().size() && box != lastBox)
            moveFocus(box, true);
        break;
    default: break;
    }
    return false;
}
