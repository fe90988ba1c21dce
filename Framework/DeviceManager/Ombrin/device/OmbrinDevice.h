#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/PollingTiming.h"
#include "DeviceManager/Ombrin/device/SupportedModules.h"
#include "Devices/Device2Bridge.h"
#include <atomic>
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
/// virtual member of the device, so it may run while a derived device is constructed.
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

    mutable std::wstring macAddress;                       // guarded by the device lock
    std::shared_ptr<const Ombrin::CreationTable> m_table;  // fixed at construction
    const Ombrin::PollingTiming m_timing;
    std::mutex m_threadMutex;  // serialises starting and stopping the polling thread
};

}  // namespace Halvane::DeviceFramework2
