#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "PlyraMain/dialogs/PowerState.h"
#include <QAbstractListModel>
#include <QString>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class BaseInterface;
class ColorInterface;
class ControlInterface;
class TestPatternInterface;
class ToolCombo;

/// A choice the device offers in a list (input signal, internal test pattern, colour enable),
/// shown in a ToolCombo. The list and the current choice are read in the background; a row the
/// user picks is sent to the device on the UI thread; the widget is enabled only when the device
/// has the feature, the projector is on and the list is not empty. A read that fails, however
/// it fails, shows no choice and no rows; a pick the device refuses is shown in a warning with
/// the device's words, and the combo goes back to the device's choice at the next read.
/// Thread rule: as AsyncDeviceModel. A read fills the pending copy (its own small lock, inside
/// the model lock); updateUI publishes it; rowCount, data and the click handling read only the
/// published copy, on the UI thread.
class PLYRAMAIN_EXPORT KeyValuePairListModel : public QAbstractListModel, public AsyncDeviceModel {
    Q_OBJECT
    Q_INTERFACES(AsyncDeviceModel)
public:
    using Entry = std::pair<int, std::wstring>;
    using Entries = std::vector<Entry>;
    /// No choice.
    static constexpr int kInvalidItem = -1;

    /// `widget` is borrowed and must not be null (HalvaneException); `deviceInterface` is
    /// borrowed and may be null (the device lacks the feature).
    KeyValuePairListModel(ToolCombo* widget, BaseInterface* deviceInterface, PowerState powerState);
    ~KeyValuePairListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isDeviceInterfaceValid() const { return m_deviceInterface != nullptr; }
    /// The published choice and list (UI thread).
    int selectedKey() const { return m_selectedKey; }
    const Entries& entries() const { return m_entries; }
    int powerState() const { return m_powerState.load(); }
    QString disabledText() const { return m_disabledText; }

    void syncWithDevice() override;
    bool updateUI() override;

Q_SIGNALS:
    void setSelectedItemInWidget(int itemIndex);
    void selectedItemChanged(KeyValuePairListModel::Entry item);

public Q_SLOTS:
    void updateDataInWidget();
    void projectorPowerStateChanged(PowerState newProjectorPowerState);

protected Q_SLOTS:
    virtual void updateEnabledState();
    /// The user picked `itemIndex` in the menu: sends its key to the device at once.
    virtual void widgetItemSelected(int itemIndex);
    virtual void updateToolTip(KeyValuePairListModel::Entry selectedItem);

protected:
    virtual int getSelectedItemFromDevice() = 0;
    /// Makes `key` the device's choice; a refusal is thrown as the device throws it.
    virtual void setSelectedItemInDevice(int key) = 0;
    virtual Entries getItemsFromDevice() = 0;

    /// Replaces the disabled text; without a device interface it is also the tooltip at once.
    void setDisabledText(const QString& text);
    /// What the list chooses, as a refusal names it ("input").
    void setChoiceName(const QString& name) { m_choiceName = name; }
    ToolCombo* widget() const { return m_widget; }
    BaseInterface* deviceInterface() const { return m_deviceInterface; }
    /// Whether the device may be asked: it has the feature and its power state is known.
    bool mayAskDevice() const;
    /// Runs a device read; any failure gives `fallback`, logged at debug level only: reads are
    /// polled, and a projector that keeps failing shows no choice rather than box after box.
    template <class R, class F>
    static R askDevice(R fallback, F&& call);

private:
    void reportRefusedChoice(const Entry& entry, std::exception_ptr failure);

    QString m_disabledText;
    QString m_choiceName;
    std::atomic<int> m_powerState;  // written on the UI thread, read by the reads
    ToolCombo* const m_widget;
    BaseInterface* const m_deviceInterface;

    mutable std::mutex m_pendingLock;  // guards the pending copy; taken inside the model lock
    Entries m_pendingEntries;
    int m_pendingKey = kInvalidItem;

    Entries m_entries;  // published; UI thread
    int m_selectedKey = kInvalidItem;
    // Set on the UI thread when the device refused a pick: the next read is published even when
    // it found nothing new, and the combo, which took the refused row, is put back.
    std::atomic<bool> m_choiceRefused{false};
};

/// The input signal, on the device's ControlInterface.
class PLYRAMAIN_EXPORT InputSelectModel : public KeyValuePairListModel {
    Q_OBJECT
public:
    InputSelectModel(ToolCombo* widget, ControlInterface* control, PowerState powerState);

protected:
    int getSelectedItemFromDevice() override;
    void setSelectedItemInDevice(int key) override;
    Entries getItemsFromDevice() override;

private:
    ControlInterface* const m_control;
};

/// The internal test pattern, on the device's TestPatternInterface.
class PLYRAMAIN_EXPORT InternalTestPatternModel : public KeyValuePairListModel {
    Q_OBJECT
public:
    InternalTestPatternModel(ToolCombo* widget, TestPatternInterface* patterns, PowerState powerState);

protected:
    int getSelectedItemFromDevice() override;
    void setSelectedItemInDevice(int key) override;
    Entries getItemsFromDevice() override;

private:
    TestPatternInterface* const m_patterns;
};

/// The colour enable, on the device's ColorInterface: a fixed list of seven colours whose key is
/// the index, each shown with a bullet in its colour.
class PLYRAMAIN_EXPORT ColorEnableModel : public KeyValuePairListModel {
    Q_OBJECT
public:
    ColorEnableModel(ToolCombo* widget, ColorInterface* color, PowerState powerState);

    /// "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta".
    static const Entries& colorList();
    /// The bullet of row `row` in its colour ("Green" drawn in "Lime").
    static QIcon bulletIcon(int row);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected Q_SLOTS:
    void updateWidgetIcon(int itemIndex);
    void widgetItemSelected(int itemIndex) override;

protected:
    int getSelectedItemFromDevice() override;
    void setSelectedItemInDevice(int key) override;
    Entries getItemsFromDevice() override;

private:
    ColorInterface* const m_color;
};
