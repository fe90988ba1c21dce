#pragma once

#include "DeviceManager/Kelvra/device/DeviceTiming.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "FakePqzProjector.h"
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KelvraDeviceTest {

/// The loopback hosts 127.0.0.<n> on which the device tests start projectors at the family's
/// port 5001, one per test, so that tests running at once never share one (each run of the
/// program is also in a network namespace of its own). All of them are listed here; the tree
/// check keeps them apart.
enum Host : int {
    kConnectTraffic = 150,
    kConnectWithoutColon,
    kConnectNoListener,
    kConnectNoHeight,
    kConnectNoStatusList,
    kConnectRefusedDisplay,
    kConnectWithoutPassword,
    kDestructionTraffic,
    kRunnerTwoDevicesFirst,
    kRunnerTwoDevicesSecond,
    kRegistryConstants,
    kRegistryVariant,
    kRegistryCallbacks,
    kRegistryReconnect,
    kPowerStates,
    kPowerSet,
    kShutter,
    kLens,
    kIdentity,
    kSilentProjector,
    kPatternTable,
    kPatternActive,
    kPatternShow,
    kPatternShowUnknown,
    kPatternUtf8,
    kPatternList,
    kDisplaySettingsMissing,
    kDisplaySettingsRefused,
    kHostileDripping,
    kHostileLyingLength,
    kHostileFlood,
    kHostileClosing,
    kStressCommands,
    kStressTwoDevicesFirst,
    kStressTwoDevicesSecond,
    kLocatorRange,
    kCommunicatorNoListener,
    kCommunicatorReplaced,
    kWarpSlots,
    kWarpSlotsJsonMesh,
    kWarpVariants,
    kWarpFileRefused,
    kWarpFileCommands,
    kWhiteLevelSelect,
    kWhiteLevelSelectJsonMesh,
    kWhiteLevelActive,
    kWhiteLevelActiveJsonMesh,
    kJsonMeshEncode,
    kConvergenceSend,
    kConvergenceRefused,
    kScreenMask,
    kBoxesDraw,
    kBoxesLayers,
    kBoxesRefusedLayer,
    kBoxesFills,
    kWarpSendCodec,
    kWarpSendResolutions,
    kWarpSendJsonMesh,
    kWarpSendSignatureRefused,
    kWarpSendNoSigningKey,
    kCodecEncode,
    kCodecRefused,
    kCodecSend,
    kStressGeometry,
    kHostEnd
};

/// "127.0.0.<host>".
std::string hostAddress(Host host);

/// A settings folder of its own for the test: $XDG_CONFIG_HOME points into a fresh temporary
/// folder while it lives, with the plug-in's KelvraDevice.ini holding the test's account
/// (user "svc-test", password "pw-test-1", readable by its owner alone) unless told otherwise.
class SettingsFolder {
public:
    SettingsFolder();
    ~SettingsFolder();
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    std::filesystem::path iniFile() const { return m_root / "Halvane" / "KelvraDevice.ini"; }
    void write(const std::string& content, mode_t mode = 0600) const;
    void remove() const;

    static constexpr const char* kUser = "svc-test";
    static constexpr const char* kPassword = "pw-test-1";

private:
    std::filesystem::path m_root;
    std::optional<std::string> m_previous;
};

/// One status item of the projector's list: its id, type (0 integer, 1 text, 2 flag, 255 no
/// value) and value text.
struct StatusEntry {
    int id;
    int type;
    QString value;
};

/// The status list text the projector answers 2010 with, written out as the projector does.
QString statusListXml(const std::vector<StatusEntry>& items);
/// A file list text of these names, as the projector answers 1020.
QString fileListXml(const std::vector<QString>& names);

/// A projector of the family on 127.0.0.<host>:5001 that answers what a device asks: login,
/// the status list of `defaultStatus()`, 4029 with 0, and success for every other request. Each
/// script and status change counts from the next request.
class TestProjector {
public:
    explicit TestProjector(Host host);
    PlyraTest::FakePqzProjector& fake() { return m_fake; }
    PlyraTest::FakePqzProjector* operator->() { return &m_fake; }

    /// The items of the default list: firmware (0) "4.2.1", model (11) "KP-4K", shutter (360)
    /// true, lens file (378) "lens-a", MAC (403) "00:04:a3:12:34:56", pattern shown (451) "",
    /// display settings 452 true, 453 true, 455 false, 456 24, 457 true, resolution 1920 x 1200
    /// (701, 702), host name (814) "kp-stage-left", family probe (998), power (1000) 1.
    static std::vector<StatusEntry> defaultStatus();
    /// Replaces or adds one item of the list.
    void setStatus(const StatusEntry& entry);
    void removeStatus(int id);
    /// The file list of type 8.
    void setTestPatternFiles(const std::vector<QString>& names);
    /// The requests received, in order.
    std::vector<LibKelvra::CPqzMessage> requests() const { return m_fake.requests(); }
    /// Their OIDs.
    std::vector<int> oids() const;
    /// The requests of one OID.
    std::vector<LibKelvra::CPqzMessage> requestsOf(int oid) const;

private:
    void scriptStatus();

    std::string m_address;
    PlyraTest::FakePqzProjector m_fake;
    std::mutex m_mutex;  // guards m_status
    std::vector<StatusEntry> m_status;
};

/// Records the waits a device asks for without spending them: every sleep is noted and returns
/// at once; every answer wait is noted and keeps its limit, except those of the OIDs given to
/// `shorten`, which wait 20 ms (requests the projector leaves unanswered). Outlives nothing: the
/// timing it hands out keeps its state.
class RecordingTiming {
public:
    struct Wait {
        int oid;
        int requestedMs;
    };
    static constexpr int kShortMs = 20;

    /// The timing of a projector whose HTTP side listens at `httpPort`.
    explicit RecordingTiming(int httpPort = 80);
    Halvane::KelvraDevice::DeviceTiming timing() const;
    /// The answer-wait function alone, for a communicator.
    std::function<int(const LibKelvra::CPqzMessage&, int)> answerWait() const;
    void shorten(int oid);
    std::vector<std::chrono::milliseconds> sleeps() const;
    std::vector<Wait> waits() const;
    std::vector<Wait> waitsOf(int oid) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

/// The device with its protected operations open to the tests.
class TestDevice : public Halvane::KelvraDevice::KelvraDevice {
public:
    explicit TestDevice(const RecordingTiming& timing) : KelvraDevice(timing.timing()) {}
    TestDevice() = default;
    using KelvraDevice::applyTestPatternDisplaySettings;
    using KelvraDevice::connectToDevice;
    using KelvraDevice::saveSetRestoreFullScreenTestPattern;
    using KelvraDevice::setCodecFactory;
    /// connectToDevice("127.0.0.<host>:<port>").
    bool connectTo(Host host, int port = 5001);
};

/// Parameter `index` of `message` read as a flag, a 32-bit integer, an unsigned 32-bit integer,
/// or a text (any text type); fails the test when it is not there.
bool boolAt(LibKelvra::CPqzMessage message, std::uint32_t index);
std::int32_t intAt(LibKelvra::CPqzMessage message, std::uint32_t index);
std::uint32_t uintAt(LibKelvra::CPqzMessage message, std::uint32_t index);
QString textAt(LibKelvra::CPqzMessage message, std::uint32_t index);
/// The raw octets of parameter `index`.
std::string bytesAt(LibKelvra::CPqzMessage message, std::uint32_t index);

/// The message of the exception of type E that `call` raises; "(nothing thrown)" when none.
template <class E>
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

/// A device connected to its own projector on 127.0.0.<host>:5001, with the test's settings
/// folder and recorded waits.
class ConnectedDevice {
public:
    /// `httpPort`: where the projector's HTTP side (a FakeHttpUploadServer) listens.
    explicit ConnectedDevice(Host host, int httpPort = 80);
    /// Connects again (a new communicator, which reads the status list afresh).
    bool reconnect();
    /// The requests that came after the connection's own.
    std::vector<LibKelvra::CPqzMessage> commandRequests() const;

    SettingsFolder settings;
    TestProjector projector;
    RecordingTiming timing;
    TestDevice device;

private:
    Host m_host;
    std::size_t m_connectionRequests = 0;
};

}  // namespace KelvraDeviceTest
