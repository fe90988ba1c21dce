#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/PollingTiming.h"
#include "DeviceManager/Ombrin/device/SupportedModules.h"
#include "Devices/Device2Bridge.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Values.h"
#include "devflags/TimingProfile.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

class BaseInterface;
class Communicator;
class DeviceType;
class OmbrinSpriteProcessor;
class OmbrinWarpImpl;
namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

namespace Halvane::DeviceFramework2 {
namespace Device::Geometry {
struct SaveLastSetGeometryParameters;
}

/// How far a projector takes colour blends.
enum ColorBlendSupportLevel : int {
    NoColorBlends = 0,
    ColorBlends = 1,
    ColorBlendsWithCanvasUniformity = 2,
};

/// One projector of the family. Construction tests the connection (falling back to an offline
/// communicator when the projector is silent), reads the projector's module table, refuses
/// projectors the plug-in cannot drive and installs the interfaces the modules allow. A polling
/// thread then sends a heartbeat about once a second, hands on what the projector sends by
/// itself and reports lost and regained connections through the device's ErrorInterface.
///
/// Thread rule: every member may be called from any thread, except that setCommunicator,
/// stopPolling and the destructor are not called from the polling thread. The id and the MAC
/// cache are guarded by the device lock; the module table and the interface pointers are fixed
/// when construction ends; every exchange with the projector is serialised by the shared
/// interpreter. The polling thread reads the interface table under the device lock and calls no
/// virtual member of the device, so it may run while a derived device is constructed. Commands
/// run on any thread; the timing-profile collector and emulator are swapped under their mutex and copied at
/// each use, the action members are assigned during construction only.
class OmbrinDevice : public Device2Bridge, public virtual Halvane::DeviceFramework2::Device::BaseDevice {
public:
    static constexpr int kMinimumRequiredGeometryVersion = 3;
    static constexpr int kMinimumRequiredGeometryVersionFor3x3Blends = 5;
    static constexpr int kMinimumRequiredSSLVersion = 1;
    /// The family id of the projectors that take neither black-level nor colour blends.
    static constexpr int kFamilyWithoutBlackLevel = 64;

    /// `communicator` becomes the device's. An empty `id` is asked from the projector ("NET+HOST")
    /// on first use; without an interpreter the device makes one on the communicator. With
    /// `derivedInstallsInterfaces` a derived device adds the interfaces and reads the module
    /// table itself. Raises what the connection test, the module query or an interface raises
    /// (HalvaneCantConnectException for a refused projector), with no polling thread left.
    OmbrinDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                 std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool derivedInstallsInterfaces,
                 Ombrin::PollingTiming timing = Ombrin::PollingTiming::system());
    ~OmbrinDevice() override;

    // Identity.
    /// The id; asked once from the projector when empty. Raises DeviceException when that fails.
    std::wstring getId() const override;
    void updateId(const std::wstring& id) override;
    const DeviceType& getType() const override;
    /// The configuration ("CONF") the projector reports, asked at every call; "" when it does not say.
    std::wstring getModel() const override;
    std::wstring getDescription() const override;
    /// The version ("VERS"), asked at every call. Raises DeviceException when that fails.
    std::wstring getVersion() const override;
    /// The MAC address; asked from the projector until it answers.
    std::wstring getMac() const override;
    bool canDeviceDoTiling() const override;

    // Connection and polling.
    /// Stops polling, takes the communicator, reconnects the interpreter and polls again.
    void setCommunicator(Communicator* communicator) override;
    /// Asks the power state up to `attempts` times; alive when one answer is an integer.
    bool isAlive(int attempts) override;
    void setDataWaiting(BaseInterface* iface) override;
    /// Stops and joins the polling thread; safe when none runs.
    void stopPolling() override;
    bool isRunning() const { return running; }
    void sendHeartbeat();
    /// One message step of the polling loop.
    void processMessages();
    /// Tells every interface's observers that something arrived.
    void emitMessage(Jaydev::DeviceMessage* message);
    /// Sleeps "drawSyncDelayMs" (34 by default) after a drawing command's flush.
    void imposeSyncDelayNow();

    const std::shared_ptr<Jaydev::JsonInterpreter>& getInterpreter() const { return interpreter; }
    const std::shared_ptr<OmbrinSpriteProcessor>& getSpriteProcessor() const { return spriteProcessor; }
    const std::shared_ptr<OmbrinWarpImpl>& getWarpImpl() const { return warpImpl; }
    /// The blending interface once made (the interface table owns it), else null.
    BaseInterface* getBlending() const { return blending; }
    const SupportedModules& getSupportedModules() const { return modules; }
    bool getImposeSyncDelay() const { return imposeSyncDelay; }

    // Commands.
    /// Files `handler` under the command key `typeKey` unless one is filed there already; true
    /// when it did. Never replaces a handler.
    bool registerCmdHandler(const std::string& typeKey, Handler handler);
    /// Removes the handler filed under `typeKey`, if any.
    void unregisterCmdHandler(const std::string& typeKey);
    /// Copies of the timing-profile collector (set by SetTimingProfileCollector) and of the
    /// emulator that the timed command steps report to; either may be empty.
    TimingProfileSampleFunction timingProfileCollector() const;
    TimingProfileSampleFunction timingProfileEmulator() const;
    void setTimingProfileCollector(TimingProfileSampleFunction collector);
    /// Replaces the emulator (SetTimingProfileEmulator of the web-service projectors); empty: none.
    void setTimingProfileEmulator(TimingProfileSampleFunction emulator);
    /// Held by the drawing commands for their whole action: they switch the shared sprite
    /// processor's location and subliminal flag. Recursive, for the nested flush.
    std::recursive_mutex& drawingMutex() const { return m_drawingMutex; }

    /// What a geometry kind last set on the projector is and whether its save runs.
    struct GeometrySaveInfo;
    /// An encoded warp on its way to the projector (geometry/WarpParams.h).
    struct WarpParams;
    /// The device's own command that uploads an encoded warp and shows it (commands/SetWarp.h).
    class SetWarp;
    /// The save progress in per cent of the geometry `info` describes.
    static void implGetSaveProgress(const std::string& typeName, std::int32_t& progress, GeometrySaveInfo& info);
    /// Starts saving the geometry set last into the memory location of `parameters`.
    static void implRunSaveLastSetGeometry(
        const std::string& typeName,
        const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters,
        GeometrySaveInfo& info);

    // The actions of the commands that a derived device may replace: (command type name, the
    // parameters or the result). The installers fill them; a handler copies its member each time
    // it runs. Assigned during construction only.
    template <class T>
    using SetAction = std::function<void(const std::string& typeName, T value)>;
    template <class T>
    using GetAction = std::function<void(const std::string& typeName, T& result)>;
    using RunAction = std::function<void(const std::string& typeName)>;

protected:
    /// The handlers every device of the family answers.
    void installCommonCmdHandlers();
    /// SetLensFocus, GetLensFocus and GetLensFocusProperties.
    void installLensFocusCmdHandlers();

    std::function<void(const std::string& typeName, bool& result,
                       Halvane::DeviceFramework2::Device::Drawing::Layer layer)>
        implCanDrawOnLayer;
    SetAction<Halvane::DeviceFramework2::Device::Drawing::TestPatternDrawBoxesParameters> implRunTestPatternDrawBoxes;
    SetAction<Halvane::DeviceFramework2::Device::Drawing::TestPatternFlushParameters> implRunTestPatternClearBoxes;
    SetAction<Halvane::DeviceFramework2::Device::Drawing::TestPatternFlushParameters> implRunTestPatternFlush;
    SetAction<int> implSetLensFocus;
    GetAction<int> implGetLensFocus;
    GetAction<Halvane::DeviceFramework2::Device::FocusSettings> implGetLensFocusProperties;
    SetAction<Halvane::DeviceFramework2::Device::SyncQueueRequestsParameters> implRunSyncQueueRequests;
    RunAction implDoSyncClearQueuedRequests;
    SetAction<Halvane::DeviceFramework2::Device::SyncPrepareToExecuteParameters> implRunSyncPrepareToExecute;
    SetAction<Halvane::DeviceFramework2::Device::SyncExecuteParameters> implRunSyncExecute;
    GetAction<std::string> implGetSyncExecutionResult;
    GetAction<bool> implGetSSLEnabledState;
    GetAction<bool> implGetSSLRunningState;
    RunAction implDoSSLCameraTriggerBlack2Black;
    SetAction<int> implSetSSLCameraFps;
    SetAction<int> implSetSSLAttachedCameraTriggerAdvanceUs;
    SetAction<int> implSetITPFps;
    GetAction<int> implGetITPFps;
    GetAction<double> implGetOutputFps;
    GetAction<int> implGetFrameDelay;
    GetAction<Halvane::DeviceFramework2::Device::Geometry::ColorBlendSupportLevel> implGetColorBlendSupport;
    std::function<void(const std::string& typeName, std::shared_ptr<std::string>& result,
                       Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters parameters)>
        implEncodeConvergenceWarp;
    SetAction<std::shared_ptr<std::string>> implSetConvergenceWarpData;

protected:
    void toXmlInternal(std::wostream& out, int indent) const override;
    /// Starts the polling thread; the caller keeps the handle.
    std::thread startThread() override;
    /// Sends "system:getFamily": the family id, or -1 after switching to an offline
    /// communicator when the projector did not answer.
    int testConnection();
    /// Reads the module table, refuses what the plug-in cannot drive and adds the
    /// module-dependent interfaces.
    void determineIfRequiredQuillonModulesAreSupported();
    virtual void addQuillonD1Interfaces();
    virtual ColorBlendSupportLevel getColorBlendSupportLevel() const;

public:
    /// The white-level and colour blend file of the family's codec.
    virtual Halvane::DeviceFramework2::Device::Geometry::BlendEncodeResult execEncodeWhiteBlend(
        const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params);
    /// The black-level blend in the form the projector asks for: fixed point (type 2), half
    /// floats of 0 to 1 (type 3), the white-level codec for the older forms. Type 4, which no
    /// encoder writes, raises CommandNotAvailableNowException.
    virtual Halvane::DeviceFramework2::Device::Geometry::BlendEncodeResult execEncodeBlackBlend(
        const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params);

protected:
    /// Makes the object of one row of the creation table and adds it; the object or null.
    BaseInterface* addInterfaceFromRow(Ombrin::InterfaceRow row);

    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;
    std::atomic<bool> running{false};  // the polling thread's stop signal
    bool disconnected = false;         // the polling thread's alone
    std::shared_ptr<OmbrinSpriteProcessor> spriteProcessor;
    std::shared_ptr<OmbrinWarpImpl> warpImpl;
    BaseInterface* blending = nullptr;  // borrowed from the interface table
    bool imposeSyncDelay = true;
    SupportedModules modules;

private:
    static int deviceThreadFunc(OmbrinDevice* device, std::string threadName);
    void stopPollingLocked();
    void installCmdHandlers() override;
    /// The blend, colour-blend support and warp encode commands (the warp encoding by the
    /// geometry module's version).
    void installGeometryCmdHandlers();
    /// SetWarp, signing the JSON meshes of geometry 5 and later.
    void installSetWarpCmdHandler();
    template <class C, class T>
    void registerSetAction(SetAction<T> OmbrinDevice::*action);
    template <class C, class T>
    void registerGetAction(GetAction<T> OmbrinDevice::*action);
    template <class C>
    void registerRunAction(RunAction OmbrinDevice::*action);

    mutable std::recursive_mutex m_drawingMutex;
    mutable std::mutex m_timingMutex;  // guards the two functions below
    TimingProfileSampleFunction m_timingCollector;
    TimingProfileSampleFunction m_timingEmulator;

    mutable std::wstring macAddress;                       // guarded by the device lock
    std::shared_ptr<const Ombrin::CreationTable> m_table;  // fixed at construction
    const Ombrin::PollingTiming m_timing;
    std::mutex m_threadMutex;  // serialises starting and stopping the polling thread
};

}  // namespace Halvane::DeviceFramework2
