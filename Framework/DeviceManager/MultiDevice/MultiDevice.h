#pragma once

#include "DeviceManager/MultiDevice/Export.h"
#include "DeviceManager/MultiDevice/OperationApplier.h"
#include "Device/BaseDevice.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceType.h"
#include <log4cxx/logger.h>
#include <set>
#include <string>
#include <vector>

/// The type of every MultiDevice: "MultiDevice", version "1.0", category "MultiDevice", without
/// locator or builder. It is never registered: groups are made in code, never found or built.
class MULTIDEVICE_EXPORT MultiDeviceDeviceType : public DeviceType {
public:
    MultiDeviceDeviceType();
    ~MultiDeviceDeviceType() override;
    /// The type knows no models.
    std::vector<std::wstring> getKnownModels() const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The MultiDevice type, made on the first call.
MULTIDEVICE_EXPORT const DeviceType& getMultiDeviceType();

/// A device that stands for a group of member devices, so that one call can reach every
/// selected projector. The members are single devices owned elsewhere (by their device
/// manager); the group never deletes one, and a member is removed from the group before it is
/// destroyed. Members are kept in address order, each at most once.
///
/// A call through one of the group's interfaces (or applyOperation, sendStringCommand) runs on
/// every member at once, on one pool of ten threads that every group of the process shares,
/// and returns when each member is done.
///
/// Thread rule: fan-outs may come from any thread; one group runs one at a time (a second
/// one, and a change of membership, waits for the running one). The member set itself is not
/// locked: changes of membership and the reads of it (hasDevice, getDeviceList, size,
/// isBroadcastDevice, getDevice, isAlive, isOffline) come from one thread at a time.
class MULTIDEVICE_EXPORT MultiDevice : public Device, public virtual Halvane::DeviceFramework2::Device::BaseDevice {
public:
    /// "MULTI DEVICE", the group's fixed identity text.
    static const std::wstring multiDeviceString;
    /// "DeviceManager.MultiDevice".
    static log4cxx::LoggerPtr log;

    MultiDevice();
    explicit MultiDevice(Device* device);
    explicit MultiDevice(const std::set<Device*>& devices);
    /// A device listed twice is a member once.
    explicit MultiDevice(const std::vector<Device*>& devices);
    /// Deletes no member.
    ~MultiDevice() override;

    /// The pool every group fans out on: ten workers, made by the first group and kept for the
    /// rest of the process.
    static ThreadPool& groupPool();

    /// Names the group after the device (also when it is a member already), then takes it in.
    /// False when it was a member already. A null device is refused (false, nothing changed).
    bool addDevice(Device* device);
    bool hasDevice(Device* device) const;
    /// True when the device was a member; the group's name stays.
    bool removeDevice(Device* device);
    void removeAllDevices();
    std::set<Device*> getDeviceList() const { return m_members; }
    int size() const { return static_cast<int>(m_members.size()); }
    /// More than one member.
    bool isBroadcastDevice() const { return m_members.size() > 1; }
    /// The first member (lowest address), or null.
    Device* getDevice() const;
    /// Runs `operation` on every member at once; returns when every member is done. A
    /// member's failure is discarded and the others are still called.
    void applyOperation(Operation<Device*>& operation);
    /// Writes the bytes to every member's communicator (members without one are skipped); the
    /// buffer only has to last until the call returns.
    void sendStringCommand(const char* bytes, int length);

    std::wstring getId() const override;
    const DeviceType& getType() const override;
    std::wstring getModel() const override;
    std::wstring getDescription() const override;
    std::wstring getMac() const override;
    /// True when every member is; members after the first one that is not are not asked. A
    /// member that throws makes the answer false. An empty group is alive.
    bool isAlive(int attempts) override;
    /// True as soon as one member is (or throws); an empty group is not offline.
    bool isOffline() const override;
    bool canDeviceDoTiling() const override;
    /// The group has no settings of its own: nothing is read, false.
    bool restoreSettings(const std::wstring& settings);
    void saveSettings(const std::wstring& settings);

protected:
    /// Writes nothing: a group is never stored.
    void toXmlInternal(std::wostream& out, int indent) const override;
    /// The group answers no command itself.
    void installCmdHandlers() override;

private:
    void initalize();

    std::set<Device*> m_members;
    OperationApplier<Device*> m_applier;  // registers the same members; serialises fan-outs
};
