#pragma once

#include "DeviceHub/Export.h"
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Device;
class DeviceTemplate;

/// Creates, holds and hands out devices. Every device it gives out carries holds:
/// creation gives the first, getDevice adds one, findDevice adds none, releaseDevice takes
/// one away.
class PLATFORMDEVICEHUB_EXPORT IDeviceManager {
public:
    virtual ~IDeviceManager();
    /// The device held under `uid`, with one more hold; null when none.
    virtual Device* getDevice(const std::wstring& uid) = 0;
    /// The device held under `uid`, without a hold; null when none.
    virtual Device* findDevice(const std::wstring& uid) const = 0;
    /// Builds the device a stored description names, through its type's builder. With an empty
    /// `deviceTag` the first "device" element's "type" attribute names the type; otherwise the
    /// tag names it and the builder is given the whole description. Null when no type or
    /// builder makes a device; parse and builder failures are thrown. `connect` is accepted
    /// and ignored.
    virtual Device* createDevice(const std::wstring& xmlDescription, bool connect, const std::wstring& deviceTag) = 0;
    /// Builds a found device through its template's type.
    virtual Device* createDevice(const DeviceTemplate& deviceTemplate, bool connect) = 0;
    /// Takes one hold away. A device this manager does not hold is ignored.
    virtual void releaseDevice(Device* device) = 0;
    /// The devices that can be looked up, in the order they came.
    virtual std::vector<Device*> getDevices() const = 0;
};

/// The device manager. It owns every device it created or adopted. A created device that has
/// the identifier of a device held already is dropped and the held one is answered instead,
/// so that one projector never lives twice.
///
/// When the last hold goes, the process-wide manager deletes the device. A temporary manager
/// (the one a document is opened into) retires it instead: the device stays alive, is no
/// longer found, and is deleted by adoptDevices or by the manager's destructor, because the
/// document being opened may still point at it.
///
/// All operations are guarded by one recursive lock; builders run outside it, and devices
/// are deleted outside it.
class PLATFORMDEVICEHUB_EXPORT DeviceManager : public IDeviceManager {
public:
    /// The process-wide manager (or the instance a test installed with setInstanceOverride).
    static DeviceManager& getInstance();
    /// A new, empty temporary manager, owned by the caller.
    static std::unique_ptr<IDeviceManager> getTemporaryInstance();
    /// Deletes the devices it still holds.
    ~DeviceManager() override;
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    /// Moves every device of `temporary` (a DeviceManager) here with its holds, and deletes the
    /// devices it retired; `temporary` is left empty and still belongs to the caller. A device
    /// held here under the identifier of an adopted one is no longer found (the adopted one is,
    /// as the opened document uses it); it lives until its own holds are released.
    void adoptDevices(IDeviceManager* temporary);
    /// The folder of the device plug-ins: $HALVANE_DEVICE_PLUGIN_DIR when set, else
    /// <program dir>/plugins when that is a folder, else <program dir>/../lib/plugins (the
    /// build tree's layout, where the programs sit in bin/ and the plug-ins in lib/plugins/).
    static std::string devicePluginFolder();
    /// Loads the device plug-ins of devicePluginFolder(): every "*.so", in byte order of file name, is opened and its entry called with 1. A
    /// plug-in answering 0 is kept; one answering otherwise, throwing, or lacking its
    /// dependencies is logged and skipped; a library without the entry is closed. False only
    /// when the folder cannot be read. Plug-ins stay loaded until the process ends.
    bool loadDevicePlugins();
    /// The process-wide manager (not temporary ones): stops the search service, deletes every
    /// device, then calls the uninitialise entry of each kept plug-in once. Temporary managers
    /// only delete their devices.
    void shutdown();

    Device* getDevice(const std::wstring& uid) override;
    Device* findDevice(const std::wstring& uid) const override;
    Device* createDevice(const std::wstring& xmlDescription, bool connect, const std::wstring& deviceTag) override;
    Device* createDevice(const DeviceTemplate& deviceTemplate, bool connect) override;
    void releaseDevice(Device* device) override;
    std::vector<Device*> getDevices() const override;

    /// The holds on `device`: -1 when this manager does not own it, 0 when it is retired.
    int getHoldCount(const Device* device) const;
    bool isTemporary() const { return m_retireAtZero; }

    /// Makes getInstance() answer `instance` (null: the process-wide manager again); for tests.
    /// Answers the previous override.
    static DeviceManager* setInstanceOverride(DeviceManager* instance);

protected:
    /// `retireAtZero`: keep devices whose last hold went (temporary managers, test managers).
    explicit DeviceManager(bool retireAtZero);

    /// Takes a newly built device: answers it with its creation hold, or, when a device with its
    /// identifier is held already, deletes it and answers the held one with one more hold.
    Device* takeCreated(std::unique_ptr<Device> device);

private:
    struct Entry {
        std::unique_ptr<Device> device;
        int holds = 0;
        bool findable = true;  // false once retired, or shadowed by an adopted device of the same identifier
    };
    Entry* findEntry(const std::wstring& uid) const;

    struct Plugins;
    std::unique_ptr<Plugins> m_plugins;  // guarded by m_mutex

    const bool m_retireAtZero;
    mutable std::recursive_mutex m_mutex;  // guards m_entries
    mutable std::vector<Entry> m_entries;
    static std::atomic<DeviceManager*> s_override;
};
