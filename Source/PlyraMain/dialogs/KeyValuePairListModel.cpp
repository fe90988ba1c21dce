/*
 * Binds a list of choices on a projector to a combo. syncWithDevice() reads the key and the items
 * into a pending pair and marks an update; updateUI() takes the pair over into the shown entries
 * and selects the row. The other way, widgetItemSelected() sends the picked key to the device and
 * reports a refusal. The subclasses supply the device calls for inputs, test patterns and colours,
 * and the stored power state decides whether the device may be asked.
 */
#include "PlyraMain/dialogs/KeyValuePairListModel.h"

#include "PlyraMain/shell/DeviceFailureText.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include <QColor>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.KeyValuePairListModel");

const QString kBulletPath = QStringLiteral(":/Plyra/Resources/bullet_square.png");

// Uses one fixed translation context, so the subclasses' texts belong to it too.
QString translated(const char* text) {
    return QCoreApplication::translate("KeyValuePairListModel", text);
}

}  // namespace

KeyValuePairListModel::KeyValuePairListModel(ToolCombo* widget, BaseInterface* deviceInterface, PowerState powerState)
    : QAbstractListModel(nullptr), m_disabledText(translated("Disabled; Projector does not support this feature")),
      m_powerState(powerState.code()), m_widget(widget), m_deviceInterface(deviceInterface) {
    if (!widget)
        HALVANE_THROW(HalvaneException, L"Invalid argument - 'widget' is equal to a value of nullptr.");
    // Direct connections run the slot before the emit returns. updateUI() relies on this: it
    // clears the combo by a signal, and updateDataInWidget() then reads the combo's index.
    connect(widget, &ToolCombo::activated, this, &KeyValuePairListModel::widgetItemSelected, Qt::DirectConnection);
    connect(this, &KeyValuePairListModel::setSelectedItemInWidget, widget, &ToolCombo::setCurrentIndex,
            Qt::DirectConnection);
    connect(this, &KeyValuePairListModel::selectedItemChanged, this, &KeyValuePairListModel::updateToolTip,
            Qt::DirectConnection);
}

KeyValuePairListModel::~KeyValuePairListModel() = default;

int KeyValuePairListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant KeyValuePairListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const int row = index.row();
        if (!index.isValid() || row < 0 || row >= rowCount())
            return QVariant();
        return QString::fromStdWString(m_entries[static_cast<size_t>(row)].second);
    }
    if (role == Qt::ToolTipRole && !isDeviceInterfaceValid())
        return m_disabledText;
    return QVariant();
}

// The subclasses call this after the base constructor has run, so for a missing interface the
// tooltip is set at once.
void KeyValuePairListModel::setDisabledText(const QString& text) {
    m_disabledText = text;
    if (!isDeviceInterfaceValid())
        m_widget->setToolTip(text);
}

// Looser than updateEnabledState(): any known power state allows reading, while the combo is
// enabled only at kOn.
bool KeyValuePairListModel::mayAskDevice() const {
    return isDeviceInterfaceValid() && m_powerState.load() != PowerState::kUnknown;
}

template <class R, class F>
R KeyValuePairListModel::askDevice(R fallback, F&& call) {
    try {
        return call();
    } catch (...) {
        // Whatever a device throws (JSON devices throw parse errors for error replies, wrong ids
        // and junk) is a failed read, never a fault of the dialog.
        LOG4CXX_DEBUG(logger, "Device error: " << RunCatch::exceptionText(std::current_exception()));
        return fallback;
    }
}

void KeyValuePairListModel::syncWithDevice() {
    // The device is asked before the lock is taken, so a slow answer does not hold up updateUI().
    const int key = getSelectedItemFromDevice();
    Entries items = getItemsFromDevice();
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // An unchanged answer needs no update, except after a refused choice: the device still reports
    // the old key, but the combo has to be set back to it.
    if (items == m_pendingEntries && key == m_pendingKey && !m_choiceRefused.load())
        return;
    m_pendingKey = key;
    m_pendingEntries = std::move(items);
    setUpdatePending(true);
}

bool KeyValuePairListModel::updateUI() {
    // Entries are not replaced under an open menu. False tells the caller that nothing was taken
    // over; the pending values stay.
    if (QMenu* menu = m_widget->menu(); menu && menu->isVisible())
        return false;
    beginResetModel();
    {
        // Held just for the copy, so the signals below are emitted without the lock.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_entries = m_pendingEntries;
        m_selectedKey = m_pendingKey;
    }
    // After a refused pick the combo shows the refused row: it takes the device's choice again.
    if (m_choiceRefused.exchange(false))
        Q_EMIT setSelectedItemInWidget(-1);
    updateDataInWidget();
    endResetModel();
    updateEnabledState();
    return true;
}

// Brings the combo to the device's key. An invalid key clears it; a key that is not among the
// entries changes nothing.
void KeyValuePairListModel::updateDataInWidget() {
    if (m_selectedKey == kInvalidItem) {
        Q_EMIT setSelectedItemInWidget(-1);
        Q_EMIT selectedItemChanged(Entry(kInvalidItem, std::wstring()));
        return;
    }
    const int current = m_widget->currentIndex();
    for (size_t row = 0; row < m_entries.size(); ++row) {
        const int index = static_cast<int>(row);
        // The row is set only if the combo shows none or this very one. If the device holds row 1
        // and refused row 2, the combo is at 2 and would not match; updateUI() first sets it to
        // -1, and then row 1 is accepted.
        if (m_entries[row].first == m_selectedKey && (current == -1 || current == index)) {
            Q_EMIT setSelectedItemInWidget(index);
            Q_EMIT selectedItemChanged(m_entries[row]);
            return;
        }
    }
}

void KeyValuePairListModel::projectorPowerStateChanged(PowerState newProjectorPowerState) {
    // Stored first, because the sync and the enabled state below both depend on it.
    m_powerState.store(newProjectorPowerState.code());
    setUpdatePending(true);
    if (!isDeviceInterfaceValid()) {
        m_widget->setEnabled(false);
        return;
    }
    beginSyncWithDevice();
    updateEnabledState();
}

void KeyValuePairListModel::updateEnabledState() {
    // Needs the current entries, which is why updateUI() calls this after taking them over: an
    // empty list disables the combo.
    m_widget->setEnabled(isDeviceInterfaceValid() && m_powerState.load() == PowerState::kOn && !m_entries.empty());
}

void KeyValuePairListModel::widgetItemSelected(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= rowCount())
        return;
    // A copy, so the entry stays valid should m_entries be replaced during the device call or the
    // warning.
    const Entry entry = m_entries[static_cast<size_t>(itemIndex)];
    // A slot of the combo's signal: nothing may escape into the event loop.
    try {
        setSelectedItemInDevice(entry.first);
    } catch (...) {
        reportRefusedChoice(entry, std::current_exception());
        return;
    }
    // Reached only if the device call did not throw. m_selectedKey is left alone and follows with
    // the next updateUI().
    Q_EMIT selectedItemChanged(entry);
}

void KeyValuePairListModel::reportRefusedChoice(const Entry& entry, std::exception_ptr failure) {
    // Set before the message is shown, so that a sync running meanwhile already sees it.
    // updateUI() clears it.
    m_choiceRefused.store(true);
    const QString choice = QString::fromStdWString(entry.second);
    LOG4CXX_WARN(logger, "The projector refused the " << m_choiceName.toStdString() << " \"" << choice.toStdString()
                                                      << "\": " << RunCatch::exceptionText(failure));
    // The arg() call with three texts fills all places in one pass, so a "%1" inside a choice's
    // name is not replaced in turn.
    const QString text = translated("The projector refused the %1 \"%2\":\n%3")
                             .arg(m_choiceName, choice, DeviceFailureText::of(failure));
    showWarningMessage(m_widget->window(), translated("Projector Properties"), DeviceFailureText::literal(text));
}

void KeyValuePairListModel::updateToolTip(KeyValuePairListModel::Entry selectedItem) {
    // A widget of a feature the device lacks keeps saying so.
    m_widget->setToolTip(isDeviceInterfaceValid() ? QString::fromStdWString(selectedItem.second) : m_disabledText);
}

// The base class sees the interface only as present or missing; the typed pointer kept here makes
// the calls.
InputSelectModel::InputSelectModel(ToolCombo* widget, ControlInterface* control, PowerState powerState)
    : KeyValuePairListModel(widget, control, powerState), m_control(control) {
    setChoiceName(translated("input"));
    if (!control)
        setDisabledText(translated("Input Select disabled; Projector does not support this feature"));
}

int InputSelectModel::getSelectedItemFromDevice() {
    if (!mayAskDevice())
        return kInvalidItem;
    // The cast makes the fallback, and so the result of askDevice(), an int.
    return askDevice(int(kInvalidItem), [this] { return m_control->getInputSignal(); });
}

// Not wrapped in askDevice(): an exception has to reach widgetItemSelected(), which reports it as
// a refusal.
void InputSelectModel::setSelectedItemInDevice(int key) {
    if (mayAskDevice())
        m_control->setInputSignal(static_cast<unsigned>(key));
}

KeyValuePairListModel::Entries InputSelectModel::getItemsFromDevice() {
    if (!mayAskDevice())
        return {};
    // A failed read gives an empty list, which in turn disables the combo.
    return askDevice(Entries(), [this] { return Entries(m_control->getInputSignalList()); });
}

InternalTestPatternModel::InternalTestPatternModel(ToolCombo* widget, TestPatternInterface* patterns,
                                                   PowerState powerState)
    : KeyValuePairListModel(widget, patterns, powerState), m_patterns(patterns) {
    setChoiceName(translated("test pattern"));
    if (!patterns)
        setDisabledText(translated("Test Pattern disabled; Projector does not support this feature"));
}

int InternalTestPatternModel::getSelectedItemFromDevice() {
    if (!mayAskDevice())
        return kInvalidItem;
    return askDevice(int(kInvalidItem), [this] { return m_patterns->getInternalTestPattern(); });
}

// As with the inputs, a device's exception passes through to widgetItemSelected().
void InternalTestPatternModel::setSelectedItemInDevice(int key) {
    if (mayAskDevice())
        m_patterns->setInternalTestPattern(static_cast<unsigned>(key));
}

KeyValuePairListModel::Entries InternalTestPatternModel::getItemsFromDevice() {
    if (!mayAskDevice())
        return {};
    return askDevice(Entries(), [this] { return Entries(m_patterns->getInternalTestPatternList()); });
}

ColorEnableModel::ColorEnableModel(ToolCombo* widget, ColorInterface* color, PowerState powerState)
    : KeyValuePairListModel(widget, color, powerState), m_color(color) {
    setChoiceName(translated("colour enable"));
    if (!color)
        setDisabledText(translated("Colour Enable disabled; Projector does not support this feature"));
    // The base constructor connected the combo to this signal earlier, and slots run in the order
    // of connection, so the icon is set after the combo's row.
    connect(this, &KeyValuePairListModel::setSelectedItemInWidget, this, &ColorEnableModel::updateWidgetIcon,
            Qt::DirectConnection);
}

// Each key equals its row, so key 3 is row 3, "Blue".
const KeyValuePairListModel::Entries& ColorEnableModel::colorList() {
    static const Entries colours{{0, L"White"},  {1, L"Red"},  {2, L"Green"},  {3, L"Blue"},
                                 {4, L"Yellow"}, {5, L"Cyan"}, {6, L"Magenta"}};
    return colours;
}

QIcon ColorEnableModel::bulletIcon(int row) {
    const auto& colours = colorList();
    if (row < 0 || row >= static_cast<int>(colours.size()))
        return QIcon();
    QString name = QString::fromStdWString(colours[static_cast<size_t>(row)].second);
    // Qt's "Green" is half as bright as the others; the bullets use the full green.
    if (name == QLatin1String("Green"))
        name = QStringLiteral("Lime");
    // The entry's text doubles as the colour name for QColor, so the names in colorList() must
    // stay ones that Qt knows.
    return recolorIcon(kBulletPath, QColor(name));
}

QVariant ColorEnableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // Answers from the fixed list instead of the entries; the row count still comes from the
    // entries, which getItemsFromDevice() fills from the same list.
    if (!index.isValid() || row < 0 || row >= static_cast<int>(colorList().size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdWString(colorList()[static_cast<size_t>(row)].second);
    if (role == Qt::DecorationRole)
        return bulletIcon(row);
    return QVariant();
}

void ColorEnableModel::updateWidgetIcon(int itemIndex) {
    // Clearing the combo with -1 ends here and leaves the old icon in place.
    if (itemIndex < 0 || itemIndex >= rowCount())
        return;
    widget()->setIcon(bulletIcon(itemIndex));
}

void ColorEnableModel::widgetItemSelected(int itemIndex) {
    // The icon changes before the device is asked. After a refusal, updateUI() selects the
    // device's row again, and that signal brings its icon back.
    updateWidgetIcon(itemIndex);
    KeyValuePairListModel::widgetItemSelected(itemIndex);
}

int ColorEnableModel::getSelectedItemFromDevice() {
    if (!mayAskDevice())
        return kInvalidItem;
    return askDevice(int(kInvalidItem), [this] { return static_cast<int>(m_color->getColorEnable()); });
}

void ColorEnableModel::setSelectedItemInDevice(int key) {
    if (mayAskDevice())
        m_color->setColorEnable(static_cast<unsigned>(key));
}

KeyValuePairListModel::Entries ColorEnableModel::getItemsFromDevice() {
    // The device is not asked for its colours, so this list is never empty, and the combo's state
    // depends on the interface and the power state.
    return colorList();
}
