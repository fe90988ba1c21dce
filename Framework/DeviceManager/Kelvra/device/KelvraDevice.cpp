/*
 * Connects one projector, keeps the state its commands share and puts the test-pattern display
 * back at destruction. Connecting creates the communicator, logs in, reads the native resolution,
 * files the command handlers and turns full-screen test patterns on; the destructor sends the
 * stored full-screen value again before it drops the communicator. Both go through one routine
 * that fills in the settings it was not given from the projector and sends all five together.
 * Shared values are copied in and out under `m_mutex`, which is released before a request is made.
 */
#include "DeviceManager/Kelvra/device/KelvraDevice.h"

#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraLog4CxxWriter.h"
#include "DeviceManager/Kelvra/device/ServiceAccount.h"
#include "Device/Exceptions.h"
#include <log4cxx/logger.h>
#include <thread>

namespace Halvane::KelvraDevice {

namespace Exceptions = DeviceFramework2::Device::Exceptions;
using Communication::KelvraCommunicator;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice");

// The client library's log set-up, once per process; a failed one is tried again by the next
// device (std::call_once gives that: an exception leaves the flag unset).
std::once_flag loggingSetUp;

// A display setting read from the status cache.
struct DisplayItem {
    int statusId;
    const char* name;
};
constexpr DisplayItem kFullScreen{452, "Status_TestPattern_FullScreen"};
constexpr DisplayItem kUncorrected{453, "Status_TestPattern_Uncorrected"};
constexpr DisplayItem kMode3D{455, "Status_TestPattern_3DMode"};
constexpr DisplayItem kFrameRate{456, "Status_TestPattern_FrameRate"};
constexpr DisplayItem kUseMaxPeakLuminance{457, "Status_TestPattern_UseMaxPeakLuminance"};

LibKelvra::CStatusItem readDisplayItem(KelvraCommunicator& client, const DisplayItem& wanted) {
    LibKelvra::CStatusItem item;
    // Two things can go wrong separately: the request may return a non-zero code, or it may
    // succeed and still leave an item without a valid value. The name serves only the error text.
    if (client.getStatusItem(wanted.statusId, &item, true) != 0 || !item.isValid())
        throw Exceptions::DeviceException(std::string("Failed to read status item from device: ") + wanted.name);
    return item;
}

}  // namespace

void DeviceTiming::pause(std::chrono::milliseconds duration) const {
    if (sleep)
        sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

KelvraDevice::KelvraDevice() : KelvraDevice(DeviceTiming()) {}

KelvraDevice::KelvraDevice(DeviceTiming timing)
    : m_timing(std::move(timing)), m_nativeWidth(kDefaultNativeWidth), m_nativeHeight(kDefaultNativeHeight),
      m_warpNamespace(kDefaultWarpNamespace) {
    // Devices constructed on other threads at the same moment wait here until the set-up has
    // ended.
    std::call_once(loggingSetUp, setUpClientLibraryLogging);
}

KelvraDevice::~KelvraDevice() {
    // Called while the communicator still exists; the steps after it send one last request and
    // then destroy it.
    finishAsyncCommands();
    if (m_communicator) {
        try {
            // Sends the stored value and stores nothing. A DeviceException is already handled
            // inside; the catch is for other exceptions, since one that left a destructor would
            // end the process.
            saveSetRestoreFullScreenTestPattern(false, false);
        } catch (const std::exception& e) {
            LOG4CXX_WARN(logger, "The test patterns could not be shown full screen again: " << e.what());
        }
    }
    // Reset explicitly because members are destroyed in reverse order of declaration: the mutex
    // and the shared values, declared later, would otherwise be gone before the communicator's
    // thread is joined.
    m_communicator.reset();
}

std::string KelvraDevice::getWarpNamespace() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_warpNamespace;
}

QString KelvraDevice::hostAddress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostAddress;
}

::Resolution KelvraDevice::nativeResolution() const {
    // Width and height are read under one lock, so a caller cannot get the width of one connection
    // with the height of another.
    std::lock_guard<std::mutex> lock(m_mutex);
    return ::Resolution{m_nativeWidth, m_nativeHeight};
}

KelvraDevice::WarpEncodeVariant KelvraDevice::warpEncodeVariant() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_warpEncodeVariant;
}

// The reference holds until the next `connectToDevice` replaces the communicator, so it must not
// be kept beyond the command that asked for it.
KelvraCommunicator& KelvraDevice::client(const std::string& typeName) const {
    if (!m_communicator)
        throw Exceptions::NullPtrException(typeName + ": the device was never connected");
    return *m_communicator;
}

bool KelvraDevice::connectToDevice(const QString& address) {
    const ServiceAccount account = readServiceAccount();
    if (account.password.empty()) {
        LOG4CXX_ERROR(logger, "no service-account password configured");
        return false;
    }
    // From here on the device has a communicator even if a later step fails, so the destructor
    // will try to send the full-screen setting. An earlier communicator is destroyed by this
    // assignment, which ends its connection.
    m_communicator = std::make_unique<KelvraCommunicator>(m_timing.answerWait);
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // Everything before the first colon is the host: "a.b.c.d:9000" gives "a.b.c.d", and the 9000
    // is not read.
    const QString host = address.left(colon);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hostAddress = host;
    }
    m_communicator->openConnection(host.toStdString(), kFamilyPort, kConnectWaitMs);
    // The login's outcome is not looked at: a refused one shows in the requests that follow.
    m_communicator->login(QString::fromStdString(account.user), QString::fromStdString(account.password));
    if (!m_communicator->isConnected())
        return false;
    LibKelvra::CStatusItem width;
    if (m_communicator->getStatusItem(701, &width, true) != 0 || !width.isValid())
        return false;
    LibKelvra::CStatusItem height;
    if (m_communicator->getStatusItem(702, &height, true) != 0 || !height.isValid())
        return false;
    {
        // Stored only after both items were read, so a failure at the height leaves the earlier
        // pair whole rather than mixing a new width with an old height.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nativeWidth = width.valueInt();
        m_nativeHeight = height.valueInt();
    }
    installCmdHandlers();
    // Sends full screen as on and, if that succeeds, stores the value sent; the destructor later
    // sends this stored value.
    return saveSetRestoreFullScreenTestPattern(true, true);
}

bool KelvraDevice::saveSetRestoreFullScreenTestPattern(bool save, bool set) {
    bool fullScreen = true;
    if (!set) {
        // The lock ends with this block, before the settings are applied, because that step makes
        // requests and sleeps.
        std::lock_guard<std::mutex> lock(m_mutex);
        fullScreen = m_savedFullScreenTestPattern;
    }
    try {
        // The four empty settings are read back from the projector and sent unchanged, so only
        // full screen can differ.
        const TestPatternDisplaySettings applied =
            applyTestPatternDisplaySettings(fullScreen, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        if (save) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Reached only when the request was accepted; an exception skips it and the earlier
            // stored value stays.
            m_savedFullScreenTestPattern = applied.fullScreen;
        }
        return true;
    } catch (const Exceptions::DeviceException& e) {
        LOG4CXX_WARN(logger, "The test-pattern display settings were not applied: " << e.what());
        return false;
    }
}

// The request carries all five settings at once, so the ones left empty must be read first or they
// would be overwritten. Given only `fullScreen`, it reads items 453, 455, 456 and 457 and then
// sends a single request. All reads come before the send, so a failed read changes nothing on the
// projector.
TestPatternDisplaySettings KelvraDevice::applyTestPatternDisplaySettings(std::optional<bool> fullScreen,
                                                                         std::optional<bool> uncorrected,
                                                                         std::optional<bool> mode3D,
                                                                         std::optional<std::int32_t> frameRate,
                                                                         std::optional<bool> useMaxPeakLuminance) {
    KelvraCommunicator& c = client("applyTestPatternDisplaySettings");
    TestPatternDisplaySettings settings;
    settings.fullScreen = fullScreen ? *fullScreen : readDisplayItem(c, kFullScreen).valueBool();
    settings.uncorrected = uncorrected ? *uncorrected : readDisplayItem(c, kUncorrected).valueBool();
    settings.mode3D = mode3D ? *mode3D : readDisplayItem(c, kMode3D).valueBool();
    settings.frameRate = frameRate ? *frameRate : readDisplayItem(c, kFrameRate).valueInt();
    settings.useMaxPeakLuminance =
        useMaxPeakLuminance ? *useMaxPeakLuminance : readDisplayItem(c, kUseMaxPeakLuminance).valueBool();
    // Parameters 3 and 5 are the projector's constants 0 and 1.
    if (c.testPatternRequest1028(settings.fullScreen, settings.uncorrected, settings.mode3D, 0u,
                                 static_cast<quint32>(settings.frameRate), true, settings.useMaxPeakLuminance) != 0)
        throw Exceptions::DeviceException("Failed to set the test pattern display settings on the device.");
    // Sleeps on the calling thread, 2000 ms by default, and only after an accepted request; a
    // refused one has already thrown. The caller must not hold `m_mutex` here.
    m_timing.pause(m_timing.displaySettingsPause);
    return settings;
}

// A communicator must have been made before this is called. Setting 2 chooses JSON meshes, and any
// other value, such as 0, 1 or 3, the binary codec.
void KelvraDevice::chooseWarpEncodeVariant() {
    quint8 setting = 0;
    // A failed request leaves 0: the binary codec.
    m_communicator->request4029(&setting);
    // Taken after the request has returned, so getters on other threads are not held up by the
    // exchange.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_warpEncodeVariant = setting == 2 ? WarpEncodeVariant::JsonMesh : WarpEncodeVariant::Binary;
}

}  // namespace Halvane::KelvraDevice
