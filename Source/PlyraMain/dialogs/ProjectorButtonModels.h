#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "PlyraMain/dialogs/PowerState.h"
#include <QButtonGroup>

#include <atomic>
#include <mutex>

class ControlInterface;
class QLabel;
class QWidget;

/// The power cluster of the projector control dialog: an Off button (id 0), an On button (id 1)
/// and a status label. Reads the power in the background, sends power commands on a pool worker
/// after an optional confirmation, and broadcasts every change of the shown state. A command the
/// device refuses (an exception, or a false answer) is warned about on the UI thread, over the
/// dialog while it is there; a read that fails only shows "Unknown".
/// Thread rule: as AsyncDeviceModel; the shown and read states are guarded by the command lock,
/// which a read takes inside the model lock and a click takes alone (UI thread).
class PLYRAMAIN_EXPORT PowerButtonModel : public QButtonGroup, public AsyncDeviceModel {
    Q_OBJECT
    Q_INTERFACES(AsyncDeviceModel)
public:
    /// All borrowed; `statusLabel` and `control` may be null.
    PowerButtonModel(QWidget* parent, QLabel* statusLabel, ControlInterface* control);
    ~PowerButtonModel() override;

    void setAllowPowerOffWhileWarmingUp(bool allow) { m_allowPowerOffWhileWarmingUp = allow; }
    void setAllowPowerOnWhileCoolingDown(bool allow) { m_allowPowerOnWhileCoolingDown = allow; }
    void setConfirmPowerOn(bool confirm) { m_confirmPowerOn = confirm; }
    void setConfirmPowerOff(bool confirm) { m_confirmPowerOff = confirm; }

    /// The state the buttons and the label show (UI thread).
    PowerState shownState() const;
    /// Whether the last power command is still being sent.
    bool isCommandRunning() const { return m_commandRunning.load(); }

    void syncWithDevice() override;
    bool updateUI() override;

Q_SIGNALS:
    void projectorPowerStateChanged(PowerState newProjectorPowerState);

private Q_SLOTS:
    void on_buttonClicked(int buttonId);

private:
    void updatePowerControls();

    bool m_allowPowerOffWhileWarmingUp = false;
    bool m_allowPowerOnWhileCoolingDown = false;
    bool m_confirmPowerOn = false;
    bool m_confirmPowerOff = false;
    QWidget* const m_parentWidget;
    ControlInterface* const m_control;
    QLabel* const m_statusLabel;

    mutable std::mutex m_commandLock;  // guards the two states below
    int m_shownState = PowerState::kUnknown;
    int m_readState = PowerState::kUnknown;
    std::atomic<bool> m_commandRunning{false};
};

/// The shutter cluster: an Open button (id 0) and a Close button (id 1). Reads the shutter in
/// the background and sets it on the UI thread, under the wait cursor, while the projector is on;
/// a refused command is warned about with the device's words.
/// Thread rule: as AsyncDeviceModel. A read fills the pending shutter state (its own small lock,
/// inside the model lock); updateUI publishes it; a click writes both.
class PLYRAMAIN_EXPORT ShutterButtonModel : public QButtonGroup, public AsyncDeviceModel {
    Q_OBJECT
    Q_INTERFACES(AsyncDeviceModel)
public:
    /// All borrowed; `control` may be null.
    ShutterButtonModel(QWidget* parent, ControlInterface* control, PowerState powerState);
    ~ShutterButtonModel() override;

    /// 0 open, 1 closed, -1 unknown, as shown (UI thread).
    int shutterState() const { return m_shutterState; }
    int powerState() const { return m_powerState.load(); }

    void syncWithDevice() override;
    bool updateUI() override;

public Q_SLOTS:
    void projectorPowerStateChanged(PowerState newProjectorPowerState);
    void updateShutterControls();

private Q_SLOTS:
    void on_buttonClicked(int buttonId);

private:
    void showShutterState(int state);

    QWidget* const m_parentWidget;
    ControlInterface* const m_control;
    std::atomic<int> m_powerState;  // written on the UI thread, read by clicks

    mutable std::mutex m_pendingLock;  // guards m_pendingShutter
    int m_pendingShutter = -1;
    int m_shutterState = -1;  // published; UI thread
};
