/*
 * Lets the user decide for each missing projector whether another device replaces it, an offline
 * one stands in, or it is removed. Rows of the table model and entries of m_missing share one
 * order, so a row number finds both. A button applies its action to the checked rows; a device
 * made on the way sits in a DeviceHold until it passes its checks and goes to the model. Changes
 * the model reports run updateStatus, which releases the devices of removed rows and enables Open
 * once no row is undecided. The outcome is then read per projector with getReplacementDevice and
 * isRemovalChosen.
 */
#include "PlyraMain/dialogs/ProjectorRemoveReplaceDialog.h"

#include "ui_ProjectorRemoveReplaceDialog.h"
#include "PlyraMain/dialogs/HTMLDelegate.h"
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "PlyraMain/dialogs/ReplaceSelectedDeviceObserver.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/search/ProjectorSearchDialog.h"
#include "Devices/ControlInterfaces.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "Communicator/DeviceException.h"
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include <log4cxx/logger.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.ProjectorRemoveReplaceDialog");

// The quoted value after the first name= of a stored device description.
const QRegularExpression kNamePattern(QStringLiteral("name=[\"']([^\"']*)[\"']"));

// Takes the first source that answers: the set in the configuration, then the stored device
// description, then the UID. A description holding name="Left" gives Left when no set has the
// projector. An empty quoted value also counts as a match, so the UID appears only when the
// pattern is not found.
std::wstring rowName(const PlyraManager& document, const PlyraProjector& projector) {
    if (const PlyraControl::Set* set = document.getConfiguration()->getSet(projector.getUID()))
        return set->getName();
    const QRegularExpressionMatch match = kNamePattern.match(QString::fromStdWString(projector.getDeviceSnippet()));
    if (match.hasMatch())
        return match.captured(1).toStdWString();
    return projector.getUID().asString();
}

/// The message of an exception as the user reads it: without the place it was raised.
QString messageOf(std::exception_ptr error) {
    try {
        // Rethrowing is how the type behind the pointer is found, so the pointer must not be null.
        // Handlers are tried in order: the project's exceptions come first and give getMessage()
        // even where they are standard exceptions too.
        std::rethrow_exception(error);
    } catch (const HalvaneExceptionBase& e) {
        return QString::fromStdWString(e.getMessage());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromStdString(RunCatch::exceptionText(error));
    }
}

[[noreturn]] void internalError() {
    HALVANE_THROW(DeviceException, L"Internal");
}

StatusInterface* statusOf(Device& device) {
    return dynamic_cast<StatusInterface*>(device.getInterface(StatusInterface::interfaceTypeName));
}

/// Releases the device unless it is handed on: a device made for a row and then refused
/// (no status interface, another resolution, a failed offline call) goes straight back.
class DeviceHold {
public:
    DeviceHold(IDeviceManager& manager, Device* device) : m_manager(manager), m_device(device) {}
    ~DeviceHold() {
        if (m_device)
            m_manager.releaseDevice(m_device);
    }
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;
    Device* get() const { return m_device; }
    // Empties the holder, so its destructor releases nothing and the caller takes over the duty to
    // release the device.
    Device* handOver() { return std::exchange(m_device, nullptr); }

private:
    IDeviceManager& m_manager;
    Device* m_device;
};

}  // namespace

ProjectorRemoveReplaceDialog::ProjectorRemoveReplaceDialog(PlyraManager* document, std::vector<PlyraProjector*> missing,
                                                           IDeviceManager* manager, QWidget* parent)
    : HVLApplicationDialog(parent, Qt::WindowFlags(), HVLApplicationDialog::dialogFlags->removedFlags()),
      m_ui(std::make_unique<Ui::ProjectorRemoveReplaceDialog>()), m_missing(std::move(missing)), m_document(document),
      m_manager(manager) {
    m_ui->setupUi(this);
    // Filled in the order of m_missing, which rowOf and applyAction rely on when they use one
    // index for both. The parameter has been moved from by now, so the member is read.
    std::vector<MissingProjectorModel::MissingDevice> rows;
    rows.reserve(m_missing.size());
    for (const PlyraProjector* projector : m_missing)
        rows.push_back(
            {rowName(*m_document, *projector), projector->getUID().asString(), projector->getDeviceSnippet()});
    m_model = std::make_unique<MissingProjectorModel>(rows);
    m_ui->tableViewMissingProjectors->setModel(m_model.get());
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this, &ProjectorRemoveReplaceDialog::updateStatus);
    auto* delegate = new HTMLDelegate(m_ui->tableViewMissingProjectors);
    m_ui->tableViewMissingProjectors->setItemDelegateForColumn(1, delegate);
    m_ui->tableViewMissingProjectors->setItemDelegateForColumn(2, delegate);
    resizeTable();
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Open"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ProjectorRemoveReplaceDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &ProjectorRemoveReplaceDialog::reject);
    // No change has been reported yet, so the buttons and the select-all box get their first state
    // from this direct call.
    updateStatus();
}

ProjectorRemoveReplaceDialog::~ProjectorRemoveReplaceDialog() {
    // The table is a child widget and is destroyed after the members, so it would outlive the
    // model it shows. Detaching it first leaves it no pointer to a dead model.
    m_ui->tableViewMissingProjectors->setModel(nullptr);
}

int ProjectorRemoveReplaceDialog::rowOf(const PlyraProjector* projector) const {
    const auto it = std::find(m_missing.begin(), m_missing.end(), projector);
    // Finds the projector by address, not by UID. Null and unknown projectors give -1, which the
    // two queries below turn into "no device" and "not removed".
    return it == m_missing.end() || !projector ? -1 : static_cast<int>(it - m_missing.begin());
}

Device* ProjectorRemoveReplaceDialog::getReplacementDevice(const PlyraProjector* projector) const {
    const int row = rowOf(projector);
    return row < 0 ? nullptr : m_model->getReplacement(row);
}

bool ProjectorRemoveReplaceDialog::isRemovalChosen(const PlyraProjector* projector) const {
    const int row = rowOf(projector);
    return row >= 0 && m_model->getSelectionAction(row) == MissingProjectorModel::Remove;
}

void ProjectorRemoveReplaceDialog::resizeColumns() {
    // The last column keeps stretching over the rest of the table: sized to its contents it
    // would shrink to its icon.
    QTableView* table = m_ui->tableViewMissingProjectors;
    for (int column = 0; column + 1 < m_model->columnCount(); ++column)
        table->resizeColumnToContents(column);
}

void ProjectorRemoveReplaceDialog::resizeTable() {
    resizeColumns();
    m_ui->tableViewMissingProjectors->resizeRowsToContents();
}

void ProjectorRemoveReplaceDialog::updateStatus() {
    const int rows = m_model->rowCount();
    // A row is undecided only while it has neither an action nor a replacement. An empty table has
    // no such row, so Open is enabled for it.
    bool everyRowHasAnAction = true;
    for (int row = 0; row < rows; ++row) {
        Device* replacement = m_model->getReplacement(row);
        const Action action = m_model->getSelectionAction(row);
        if (action == MissingProjectorModel::Remove && replacement) {
            // Taken out of the model before it is released, so the row does not point at a device
            // that has already gone back to the manager.
            m_model->setReplacement(row, nullptr);
            m_manager->releaseDevice(replacement);
            replacement = nullptr;
        }
        if (action == MissingProjectorModel::NoAction && !replacement)
            everyRowHasAnAction = false;
    }
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(everyRowHasAnAction);
    const int checked = m_model->getNumberSelectedProjectors();
    // Replacing opens a search for a single device, so exactly one row must be checked; the other
    // two actions can run over several rows.
    m_ui->pushButtonReplace->setEnabled(checked == 1);
    m_ui->pushButtonOffline->setEnabled(checked > 0);
    m_ui->pushButtonRemove->setEnabled(checked > 0);
    // Of three rows, none checked gives an unchecked box, three a checked one, and two a partly
    // checked one. Zero is tested first, so an empty table shows an unchecked box although the
    // count also equals the number of rows.
    m_ui->checkBoxSelectAll->setCheckState(checked == 0      ? Qt::Unchecked
                                           : checked == rows ? Qt::Checked
                                                             : Qt::PartiallyChecked);
    resizeColumns();
}

void ProjectorRemoveReplaceDialog::on_checkBoxSelectAll_clicked(bool) {
    // A click on the partly checked box moves it on to checked, as it then checks every row.
    if (m_ui->checkBoxSelectAll->checkState() == Qt::PartiallyChecked)
        m_ui->checkBoxSelectAll->setCheckState(Qt::Checked);
    // The target is worked out once, before the loop over the rows. A reported row change runs
    // updateStatus, which may set this box to partly checked midway, so reading the box again
    // inside the loop would give another answer.
    setAllRowsChecked(m_ui->checkBoxSelectAll->checkState() == Qt::Checked);
}

void ProjectorRemoveReplaceDialog::setAllRowsChecked(bool checked) {
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->setData(m_model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ProjectorRemoveReplaceDialog::on_pushButtonReplace_clicked() {
    applyActionToCheckedRows(MissingProjectorModel::Replace);
}

void ProjectorRemoveReplaceDialog::on_pushButtonOffline_clicked() {
    applyActionToCheckedRows(MissingProjectorModel::UseOffline);
}

void ProjectorRemoveReplaceDialog::on_pushButtonRemove_clicked() {
    applyActionToCheckedRows(MissingProjectorModel::Remove);
}

void ProjectorRemoveReplaceDialog::applyActionToCheckedRows(Action action) {
    // The slot keeps what the action raises: out of it, the error would end the event loop
    // that runs this dialog. The row it concerns keeps its state.
    try {
        // The checked rows are taken as a snapshot before any action changes the model. An
        // exception ends the loop: if rows 0, 1 and 2 are checked and row 1 throws, row 0 keeps
        // its new action and row 2 is not tried. The checks are cleared in either case.
        const std::vector<bool> checked = m_model->getProjectorsSelectedState();
        for (int row = 0; row < static_cast<int>(checked.size()); ++row)
            if (checked[row])
                applyAction(row, action);
    } catch (...) {
        LOG4CXX_ERROR(logger, "The action on the missing projectors failed: "
                                  << RunCatch::exceptionText(std::current_exception()));
        showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(),
                            messageOf(std::current_exception()), QMessageBox::Close);
    }
    setAllRowsChecked(false);
}

std::vector<std::wstring> ProjectorRemoveReplaceDialog::inUseUids() const {
    std::set<std::wstring> uids;
    for (const PlyraProjector* projector : m_document->getProjectors())
        uids.insert(projector->getUID().asString());
    // The order matters: missing projectors are taken out before the chosen replacements go in, so
    // a replacement whose UID equals that of a missing projector stays listed. With A missing, B
    // present and C already chosen for a row, the answer is B and C. The set also sorts the UIDs
    // and drops duplicates.
    for (const PlyraProjector* projector : m_missing)
        uids.erase(projector->getUID().asString());
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const Device* replacement = m_model->getReplacement(row))
            uids.insert(DeviceType::buildUID(replacement->getType(), replacement->getMac()));
    return {uids.begin(), uids.end()};
}

void ProjectorRemoveReplaceDialog::applyAction(int row, Action action) {
    if (action == MissingProjectorModel::Remove) {
        m_model->setAction(row, action);  // its change report runs updateStatus
        return;
    }
    if (action != MissingProjectorModel::Replace && action != MissingProjectorModel::UseOffline)
        return;
    const PlyraProjector& projector = *m_missing[row];
    Device* device = action == MissingProjectorModel::Replace
                         ? chooseReplacementProjector(inUseUids(), projector)
                         : createOfflineProjector(projector, m_document->getConfiguration()->getMemoryLocation());
    // Null means that nothing was picked or the pick was refused. The row then keeps its action
    // and any earlier replacement.
    if (!device)
        return;
    // The earlier device is given back only now that its successor exists; a failed or cancelled
    // choice never gets this far.
    if (Device* previous = m_model->getReplacement(row))
        m_manager->releaseDevice(previous);
    m_model->setReplacement(row, device);
    m_model->setAction(row, action);
    updateStatus();
    // The new texts may need other row heights, which updateStatus leaves alone, as it sizes only
    // the columns.
    resizeTable();
}

Device* ProjectorRemoveReplaceDialog::chooseReplacementProjector(const std::vector<std::wstring>& inUseUids,
                                                                 const PlyraProjector& projector) {
    // Declared outside the block because the search dialog keeps its address and must be gone
    // first. The result of exec() is not used: whether something was chosen is learned only from
    // the observer.
    ReplaceSelectedDeviceObserver observer(inUseUids);
    {
        ProjectorSearchDialog search(
            QApplication::activeWindow(), &observer, -1,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, -1);
        search.setAutoSearch();
        search.setSingleSelection();
        search.exec();
    }
    const std::unique_ptr<DeviceTemplate> chosen = observer.takeSelectedDevice();
    if (!chosen)
        return nullptr;
    DeviceHold device(*m_manager, m_manager->createDevice(*chosen, true));
    if (!device.get())
        internalError();
    StatusInterface* status = statusOf(*device.get());
    if (!status)
        internalError();
    // Width and height must both match in this order. For a projector of 1920 x 1080, {1920, 1080}
    // passes, while {1920, 1200}, {1080, 1920} and an empty list are refused. The size is tested
    // first because the entries are read by index. On a refusal the holder releases the device as
    // the method returns.
    const std::vector<int> resolution = status->getNativeResolution();
    const int width = projector.getScreenWidth();
    const int height = projector.getScreenHeight();
    // A device that does not tell its resolution cannot be shown to match.
    if (resolution.size() < 2 || resolution[0] != width || resolution[1] != height) {
        showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(),
                            tr("The chosen projector cannot be used as a replacement. The replacement projector's "
                               "resolution must be %1 x %2.")
                                .arg(width)
                                .arg(height),
                            QMessageBox::Close);
        return nullptr;
    }
    return device.handOver();
}

Device* ProjectorRemoveReplaceDialog::createOfflineProjector(const PlyraProjector& projector,
                                                             const PlyraControl::MemoryLocation& location) {
    // Both parts are put in unescaped, so each must already be well-formed XML; the wrapper gives
    // them the single root element an XML document needs.
    const std::wstring description = L"<Wrapper>" + projector.toXml() + projector.getDeviceSnippet() + L"</Wrapper>";
    DeviceHold device(*m_manager,
                      m_manager->createDevice(description, true, DeviceTypeManager::phantomProjectorTypeName));
    if (!device.get())
        internalError();
    if (!statusOf(*device.get()))
        internalError();
    const auto calls = offlineProjectorCalls();
    // Warp and blend locations are both set before the device is handed over. If either call
    // throws, the holder releases the device and the row keeps what it had.
    calls->setWarpMemoryLocation(*device.get(), location.warpLocation(), location.name());
    calls->setBlendMemoryLocation(*device.get(), location.blendLocation(), location.name());
    return device.handOver();
}
