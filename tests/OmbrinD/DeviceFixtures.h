#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/device/PollingTiming.h"
#include "FakeJsonRpcProjector.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BaseInterface;
class Communicator;
class Device;

namespace OmbrinTest {

/// The loopback hosts 127.0.0.<n> on which the device tests start projectors at the family
/// port, one per test, so that tests running at once never share one. All of them are listed
/// here; the check below keeps them apart. (Hosts below 100 belong to other tests.)
enum Host : int {
    kBuilderFromElement = 100,
    kBuilderWithoutName,
    kBuilderFromTemplate,
    kBuilderSavedId,
    kRefusedModules,
    kRefusedCinema,
    kSilentProjector,
    kSilentProjectorDerived,
    kGuardRethrows,
    kGuardJsonType,
    kGuardLongVersion,
    kGeometryLevels,
    kCreatorOrder,
    kIdentityMac,
    kIdentityModel,
    kIdentityVersion,
    kIdentityId,
    kFeatureRows,
    kFeatureBadMember,
    kFeatureStatusSerial,
    kFeatureStatusResolution,
    kFeatureStatusFixed,
    kSavedForm,
    kSavedFormEscaped,
    kDestruction,
    kHeartbeat,
    kHeartbeatWrap,
    kThreadName,
    kNotification,
    kLoopGoesOn,
    kScriptPlaybackOrder,
    kScriptPlaybackUploads,
    kScriptPlaybackConverted,
    kScriptPlaybackRefusals,
    kScriptPlaybackRefusedLines,
    kDisconnect,
    kTrafficOff,
    kIsAlive,
    kSetCommunicatorFirst,
    kSetCommunicatorSecond,
    kSetCommunicatorStopped,
    kSyncDelay,
    kDataWaiting,
    kStress,
    kPluginLoader,
    kBuilderIncomplete,
    kRefusedModuleList,
    kCreatorOrderDerived,
    kSavedFormReadBack,
    kCommandRegistry,
    kCommandRegistryWithoutSsl,
    kCommandRegistrySprites2,
    kCommandFailure,
    kCommandSaveState,
    kCommandFills,
    kCommandCanDraw,
    kCommandBoxes,
    kCommandLens,
    kCommandSync,
    kCommandSyncStress,
    kCommandSyncExecute,
    kCommandSsl,
    kCommandRates,
    kCommandCollector,
    kCommandNoInterfaces,
    kCommandCollectorStress,
    kPatternRows,
    kUserPatternGrid,
    kUserPatternBoxes,
    kIdentifyPattern,
    kBusyPattern,
    kSecondFeatureRows,
    kFirmwareDevice,
    kObserversAfterAFailure,
    kCommandFillRefusals,
    kWarpSend,
    kWarpJsonMesh,
    kWarpFailures,
    kWarpPreviewAll,
    kWarpWithoutBlending,
    kWarpArtifacts,
    kWarpDownload,
    kWarpDownloadRefused,
    kWarpLocations,
    kBlendEncode,
    kBlendSet,
    kBlendStats,
    kBlendLocations,
    kBlackLevelSet,
    kUploadPattern,
    kUploadPatternCopy,
    kGeometryRows,
    kGeometryStress,
    kUploadPatternRefused,
    kGeometryCommandsGeometry4,
    kGeometryCommandsGeometry5,
    kGeometryCommandsSprites2,
    kGeometryCommandsEarlyHandler,
    kGeometryCommandsBlends,
    kGeometryCommandsSetBlend,
    kGeometryCommandsWithoutBlending,
    kGeometryCommandsWarp4,
    kGeometryCommandsWarp5,
    kGeometryCommandsConvergence,
    kGeometryCommandsEncoderFailure,
    kGeometryCommandsUploadImage,
    kGeometryCommandsDrawCollection,
    kGeometryCommandsDrawStress,
    kGeometryCommandsWithoutBlackLevel,
    kGeometryCommandsJsonMesh,
    kCommandSaveStress,
    kWarpNotFinite,
    kGeometryCommandsNotFinite,
    kVelkorInterfaces,
    kVelkorGate,
    kVelkorGate2,
    kVelkorPower,
    kVelkorCall,
    kVelkorLayers,
    kVelkorUploadImage,
    kVelkorNoUpload,
    kVelkorWarpSave,
    kVelkorWarpArtifacts,
    kVelkorBlendSave,
    kVelkorNoGeometry,
    kVelkorWhiteBlend,
    kVelkorBuilder,
    kVelkorBuilderRefusals,
    kVelkorStress,
    kQXRCommands,
    kQXRExternalName,
    kQXREmulator,
    kQXREmulatorStress,
    kQXRWhiteBlends,
    kQXRBlackBlends,
    kQXRArtifacts,
    kQXRRouted,
    kQXRUploads,
    kCameraSetup,
    kCameraSetupRefusals,
    kCameraSetupOnce,
    kCameraTimeouts,
    kCameraCaptures,
    kCameraIds,
    kCameraImages,
    kCameraResolutions,
    kCameraExposure,
    kCameraFailures,
    kCameraUndecodable,
    kCameraLongFrame,
    kCameraAcmTimeout,
    kCameraAcmLost,
    kCameraAcmCancel,
    kCameraAcmSelect,
    kCameraStress,
    kHostEnd
};
/// "127.0.0.<host>".
std::string hostAddress(Host host);
std::wstring hostAddressW(Host host);

/// A projector of the family on 127.0.0.<host>:3003 that answers what a device asks while it
/// is built: family 58, MAC, host name, power 1, the modules geometry 3, sprites 3,
/// testPattern 1 and checks 1, sprite engine version 3, configuration and version.
class TestProjector {
public:
    explicit TestProjector(Host host);
    PlyraTest::FakeJsonRpcProjector& fake() { return m_fake; }
    PlyraTest::FakeJsonRpcProjector* operator->() { return &m_fake; }
    /// A new TCP communicator to the projector (2 s connect time-out).
    Communicator* communicator() const;
    /// Replaces the module table the projector publishes (a JSON text).
    void setModules(const std::string& json);
    /// The request texts of `method`, in order.
    std::vector<std::string> requestsOf(const std::string& method) const;

    static const char* const kMac;
    static const char* const kHostName;

private:
    Host m_host;
    PlyraTest::FakeJsonRpcProjector m_fake;
};

/// A clock and sleep for the polling thread that the test moves: the tick count stays where the
/// test puts it; the polling threads' sleeps (threads named "Poll Device: ...") are short real
/// ones, counted as turns; sleeps of other threads only move the steady clock and are recorded.
class FakeTiming {
public:
    FakeTiming();
    Ombrin::PollingTiming timing();

    void setTick(std::uint32_t tick) { m_tick = tick; }
    /// Makes the tick count throw once, at its next read.
    void throwAtNextTick() { m_throwOnce = true; }
    /// Waits until the polling loop has made `turns` more turns; false after 10 s.
    bool waitForTurns(long turns);
    long turns() const { return m_turns; }
    /// The polling threads that made turns, each by a serial number given at its first turn,
    /// in order of their turns (a thread that comes back after another appears again).
    std::vector<long> turnThreads() const;
    /// The sleeps asked for by other threads than the polling threads.
    std::vector<std::chrono::steady_clock::duration> sleeps() const;
    /// Lets the sleeps of other threads move the clock by only half of what they asked.
    void wakeEarly(bool early) { m_wakeEarly = early; }
    std::chrono::steady_clock::time_point now() const;

private:
    void sleep(std::chrono::steady_clock::duration duration);
    std::atomic<std::uint32_t> m_tick{0};
    std::atomic<bool> m_throwOnce{false};
    std::atomic<bool> m_wakeEarly{false};
    std::atomic<long> m_turns{0};
    std::atomic<std::int64_t> m_steadyNs{0};
    mutable std::mutex m_mutex;  // guards the members below
    std::condition_variable m_turned;
    std::vector<long> m_turnThreads;
    std::vector<std::chrono::steady_clock::duration> m_sleeps;
};

/// A device of the family on the projector's communicator; `name` "Q6M" and an empty id
/// unless given.
std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> makeDevice(const TestProjector& projector,
                                                                    FakeTiming* timing = nullptr,
                                                                    const std::wstring& name = L"Q6M",
                                                                    const std::wstring& id = std::wstring(),
                                                                    bool derivedInstallsInterfaces = false);

/// An interface that only has a type name, for any device.
BaseInterface* makeFakeInterface(Device* device, const std::wstring& interfaceTypeName);

/// While it lives, devices make their interfaces and warp implementation through creators that
/// note each call (row name, device, interpreter, sprite processor) and answer a fake interface
/// of the row's type name (the warp implementation: null). A row may be told to throw.
class RecordingCreators {
public:
    struct Call {
        std::string row;  // "OmbrinWarpImpl" for the warp implementation
        Device* device = nullptr;
        const void* interpreter = nullptr;
        const void* spriteProcessor = nullptr;
        BaseInterface* made = nullptr;
    };
    RecordingCreators();
    ~RecordingCreators();
    RecordingCreators(const RecordingCreators&) = delete;
    RecordingCreators& operator=(const RecordingCreators&) = delete;

    std::vector<Call> calls() const;
    std::vector<std::string> rows() const;
    /// The row's creator throws std::runtime_error("creator of <row> failed") from now on.
    void throwAt(Ombrin::InterfaceRow row);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::shared_ptr<const Ombrin::CreationTable> m_previous;
};

/// The names of this process's threads (/proc/self/task/*/comm).
std::vector<std::string> threadNames();
/// How many threads of this process bear the polling thread's name for a "Q6M" device.
int pollingThreadCount();
/// The nice value of the thread of that name, or a value above 40 when there is none.
int niceOfThreadNamed(const std::string& name);

/// Parses compact JSON (test input).
Json::Value json(const std::string& text);

/// The message of the DeviceException that `call` raises, as UTF-8; fails the test when none is
/// raised.
std::string deviceExceptionOf(const std::function<void()>& call);

/// Waits until `condition` holds; false after 10 s.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace OmbrinTest
