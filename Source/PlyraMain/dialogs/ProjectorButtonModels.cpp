#include "PlyraMain/dialogs/ProjectorButtonModels.h"

#include "PlyraMain/shell/DeviceFailureText.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Devices/ControlInterfaces.h"
#include "Common/RunCatch.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>

#include <log4cxx/logger.h>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.ProjectorButtonModels");

constexpr int kOffButton = 0;
constexpr int kOnButton = 1;
constexpr int kOpenButton = 0;
constexpr int kCloseButton = 1;

QString translated(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

void logDeviceError(const char* what) {
    LOG4CXX_DEBUG(logger, what << ": " << RunCatch::exceptionText(std::current_exception()));
}

// A refused command: one warning in the log and one box, which shows the device's words
// literally. UI thread.
void warnRefused(QWidget* parent, const QString& title, const QString& refusal, const QString& deviceText) {
    LOG4CXX_WARN(logger, refusal.toStdString() << " " << deviceText.toStdString());
    const QString text = deviceText.isEmpty() ? refusal : refusal + QStringLiteral("\n") + deviceText;
    showWarningMessage(parent, title, DeviceFailureText::literal(text));
}

// The same for a command that ran on a pool worker: the box is shown on the UI thread, over
// the dialog when it is still there.
struct PostedRefusal {
    QPointer<QWidget> parent;
    QString title;
    QString refusal;
    QString deviceText;
};

// The refusals posted to the UI thread and not shown yet; guarded by our own mutex.
std::mutex& postedLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::shared_ptr<PostedRefusal>>& posted() {
    static std::vector<std::shared_ptr<PostedRefusal>> refusals;
    return refusals;
}

void showPostedRefusals() {
    std::vector<std::shared_ptr<PostedRefusal>> taken;
    {
        std::lock_guard<std::mutex> lock(postedLock());
        taken.swap(posted());
    }
    for (const auto& refusal : taken) {
        QWidget* parent = refusal->parent ? refusal->parent.data() : QApplication::activeWindow();
        warnRefused(parent, refusal->title, refusal->refusal, refusal->deviceText);
    }
}

void warnRefusedOnUiThread(std::shared_ptr<PostedRefusal> refusal) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Posted under the lock that its run takes first, so that the thread sanitizer sees this
    // thread's writes ordered before the UI thread's reads (Qt's own queue it cannot see).
    std::lock_guard<std::mutex> lock(postedLock());
    posted().push_back(std::move(refusal));
    QMetaObject::invokeMethod(
        application, [] { showPostedRefusals(); }, Qt::QueuedConnection);
}

// The device's power code, -1 without an interface or when it does not answer.
int askPower(ControlInterface* control) {
    if (!control)
        return PowerState::kUnknown;
    try {
        return control->getPower();
    } catch (...) {
        logDeviceError("The power state could not be read");
        return PowerState::kUnknown;
    }
}

void toggleBack(QButtonGroup& group, int id) {
    if (QAbstractButton* button = group.button(id))
        button->setChecked(!button->isChecked());
}

}  // namespace

PowerButtonModel::PowerButtonModel(QWidget* parent, QLabel* statusLabel, ControlInterface* control)
    : QButtonGroup(nullptr), m_parentWidget(parent), m_control(control), m_statusLabel(statusLabel) {
    setExclusive(false);
    connect(this, &QButtonGroup::idClicked, this, &PowerButtonModel::on_buttonClicked);
    updatePowerControls();  // "Unknown" until the first read
}

PowerButtonModel::~PowerButtonModel() = default;

PowerState PowerButtonModel::shownState() const {
    std::lock_guard<std::mutex> lock(m_commandLock);
    return m_shownState;
}

void PowerButtonModel::on_buttonClicked(int buttonId) {
    int shown;
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        shown = m_shownState;
    }
    if (buttonId == shown) {
        toggleBack(*this, buttonId);
        return;
    }
    if (buttonId != kOffButton && buttonId != kOnButton)
        return;
    bool confirmed = true;
    if ((buttonId == kOffButton && m_confirmPowerOff) || (buttonId == kOnButton && m_confirmPowerOn)) {
        const QString target = PowerState(buttonId).toString().toLower();
        const QString text =
            translated("PowerButtonModel", "Are you sure you want to power %1 the projector?").arg(target);
        confirmed = askQuestion(m_parentWidget, translated("PowerButtonModel", "Projector power"), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::No;
    }
    bool changed = false;
    PowerState state;
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        if (confirmed) {
            m_readState = buttonId == kOnButton ? PowerState::kWarmingUp : PowerState::kCoolingDown;
            changed = m_shownState != m_readState;
            m_shownState = m_readState;
            state = m_shownState;
        }
    }
    if (changed)
        Q_EMIT projectorPowerStateChanged(state);
    if (confirmed) {
        ControlInterface* control = m_control;
        const unsigned on = static_cast<unsigned>(buttonId);
        auto refusal = std::make_shared<PostedRefusal>();
        refusal->parent = m_parentWidget;
        refusal->title = translated("PowerButtonModel", "Projector power");
        refusal->refusal = translated("PowerButtonModel", "The projector refused to power %1.")
                               .arg(PowerState(buttonId).toString().toLower());
        // A refused command is reported; the next read shows what the device really does.
        startPoolJob(
            [control, on, refusal] {
                if (!control)
                    return;
                try {
                    if (control->setPower(on))
                        return;
                } catch (...) {
                    refusal->deviceText = DeviceFailureText::of(std::current_exception());
                }
                warnRefusedOnUiThread(refusal);
            },
            &m_commandRunning);
    }
    updatePowerControls();
}

void PowerButtonModel::syncWithDevice() {
    const int answer = askPower(m_control);
    std::lock_guard<std::mutex> lock(m_commandLock);
    if (answer != m_shownState)
        setUpdatePending(true);
    m_readState = PowerState::normalised(answer);
}

bool PowerButtonModel::updateUI() {
    bool changed;
    PowerState state;
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        changed = m_shownState != m_readState;
        m_shownState = m_readState;
        state = m_shownState;
    }
    if (changed)
        Q_EMIT projectorPowerStateChanged(state);
    updatePowerControls();
    return true;
}

void PowerButtonModel::updatePowerControls() {
    const PowerState state = shownState();
    if (m_statusLabel)
        m_statusLabel->setText(state.toString());
    QAbstractButton* off = button(kOffButton);
    QAbstractButton* on = button(kOnButton);
    if (!off || !on)
        return;
    bool offChecked = false, onChecked = false, offEnabled = false, onEnabled = false;
    switch (state.code()) {
    case PowerState::kOff: offChecked = offEnabled = onEnabled = true; break;
    case PowerState::kOn: onChecked = offEnabled = onEnabled = true; break;
    case PowerState::kCoolingDown:
        offChecked = true;
        onEnabled = m_allowPowerOnWhileCoolingDown;
        break;
    case PowerState::kWarmingUp:
        onChecked = true;
        offEnabled = m_allowPowerOffWhileWarmingUp;
        break;
    default: break;
    }
    off->setChecked(offChecked);
    on->setChecked(onChecked);
    off->setEnabled(offEnabled);
    on->setEnabled(onEnabled);
}

ShutterButtonModel::ShutterButtonModel(QWidget* parent, ControlInterface* control, PowerState powerState)
    : QButtonGroup(nullptr), m_parentWidget(parent), m_control(control), m_powerState(powerState.code()) {
    setExclusive(false);
    connect(this, &QButtonGroup::idClicked, this, &ShutterButtonModel::on_buttonClicked);
}

ShutterButtonModel::~ShutterButtonModel() = default;

void ShutterButtonModel::showShutterState(int state) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pendingShutter = state;
    m_shutterState = state;
}

void ShutterButtonModel::on_buttonClicked(int buttonId) {
    if (buttonId == m_shutterState) {
        toggleBack(*this, buttonId);
        return;
    }
    if (buttonId < 0 || buttonId >= 2)
        return;
    int power = m_powerState.load();
    if (power == PowerState::kUnknown && m_control)
        power = PowerState::normalised(askPower(m_control));
    if (m_control && power == PowerState::kOn) {
        int state = -1;
        bool refused = false;
        QString deviceText;
        {
            WaitCursor wait;
            try {
                m_control->setShutter(static_cast<unsigned>(buttonId));
                try {
                    state = m_control->getShutter();
                } catch (...) {
                    logDeviceError("The shutter state could not be read");
                }
            } catch (...) {
                refused = true;
                deviceText = DeviceFailureText::of(std::current_exception());
            }
        }
        showShutterState(state);
        if (refused) {
            const QString action = buttonId == kOpenButton ? translated("ShutterButtonModel", "open")
                                                           : translated("ShutterButtonModel", "close");
            warnRefused(m_parentWidget, translated("ShutterButtonModel", "Projector Shutter"),
                        translated("ShutterButtonModel", "The projector refused to %1 the shutter.").arg(action),
                        deviceText);
        }
    } else {
        const QString action = buttonId == kOpenButton ? translated("ShutterButtonModel", "Open")
                                                       : translated("ShutterButtonModel", "Close");
        const QString text = translated("ShutterButtonModel",
                                        "Power state of projector has changed since dialog opened.\n"
                                        "Can't %1 shutter while projector is %2.")
                                 .arg(action, PowerState(power).toString());
        showInformationMessage(m_parentWidget, translated("ShutterButtonModel", "Projector Shutter"), text);
        // Shown until the next read brings the device's answer.
        showShutterState(buttonId);
    }
    updateShutterControls();
}

void ShutterButtonModel::projectorPowerStateChanged(PowerState newProjectorPowerState) {
    m_powerState.store(newProjectorPowerState.code());
    if (m_control)
        beginSyncWithDevice();
    updateUI();
}

void ShutterButtonModel::syncWithDevice() {
    int answer = -1;
    if (m_control) {
        try {
            answer = m_control->getShutter();
        } catch (...) {
            logDeviceError("The shutter state could not be read");
        }
    }
    std::lock_guard<std::mutex> lock(m_pendingLock);
    if (answer != m_pendingShutter) {
        m_pendingShutter = answer;
        setUpdatePending(true);
    }
}

bool ShutterButtonModel::updateUI() {
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_shutterState = m_pendingShutter;
    }
    updateShutterControls();
    return true;
}

void ShutterButtonModel::updateShutterControls() {
    QAbstractButton* open = button(kOpenButton);
    QAbstractButton* close = button(kCloseButton);
    if (!open || !close)
        return;
    if (m_shutterState == -1) {
        open->setEnabled(false);
        close->setEnabled(false);
        return;
    }
    open->setChecked(m_shutterState == 0);
    close->setChecked(m_shutterState != 0);
    const bool enabled = m_powerState.load() == PowerState::kOn;
    open->setEnabled(enabled);
    close->setEnabled(enabled);
}
