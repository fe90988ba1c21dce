#pragma once

#include "DeviceHub/Export.h"
#include <xercesc/dom/DOMNode.hpp>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Halvane::DeviceFramework2::Device {
class Cmd;
}
class Communicator;
class Device;
class DeviceBuilder;
class DeviceFramework1Locator;
class DeviceTemplate;

/// A kind of device: its name, version and category, and the locator and builder that find
/// and make its devices. The type borrows both: builders and locators are often process-wide
/// objects of their plug-in. Types are registered with DeviceTypeManager and live until the
/// process ends.
class PLATFORMDEVICEHUB_EXPORT DeviceType {
protected:
    DeviceType(std::wstring name, std::wstring version, std::wstring category, DeviceFramework1Locator* locator,
               DeviceBuilder* builder);
    /// For a type that gets its locator after construction.
    void setLocator(DeviceFramework1Locator* locator);

public:
    virtual ~DeviceType();
    DeviceType(const DeviceType&) = delete;
    DeviceType& operator=(const DeviceType&) = delete;

    /// The models this type knows; the base knows none.
    virtual std::vector<std::wstring> getKnownModels() const;
    /// Whether devices of this type run the command; the base answers false.
    virtual bool supports(const Halvane::DeviceFramework2::Device::Cmd& cmd) const;
    /// Whether `other` is of the same kind (a dynamic type test in each type).
    virtual bool isSameType(const DeviceType* other) const = 0;

    const std::wstring& getName() const { return m_name; }
    const std::wstring& getVersion() const { return m_version; }
    const std::wstring& getCategory() const { return m_category; }
    DeviceFramework1Locator* getLocator() const { return m_locator; }
    DeviceBuilder* getBuilder() const { return m_builder; }
    /// getName() == name, exactly.
    bool isOfNamedType(const std::wstring& name) const;

    /// The identifier of a device of `type` with the network hardware address `mac`: "<name>-<mac>".
    static std::wstring buildUID(const DeviceType& type, const std::wstring& mac);

private:
    const std::wstring m_name;
    const std::wstring m_version;
    const std::wstring m_category;
    std::atomic<DeviceFramework1Locator*> m_locator;
    DeviceBuilder* const m_builder;
};

/// Makes the devices of one type. Each build answers a new device that the caller owns, or null.
class PLATFORMDEVICEHUB_EXPORT DeviceBuilder {
public:
    virtual ~DeviceBuilder();
    /// From a stored "device" element, or an element that holds one.
    virtual Device* build(xercesc::DOMNode* node) = 0;
    virtual Device* build(const DeviceTemplate& deviceTemplate) = 0;
    virtual Device* build(Communicator* communicator) = 0;
};

/// The process-wide registry of device types. It keeps references; a second type of a name
/// already registered is ignored. Safe from any thread.
class PLATFORMDEVICEHUB_EXPORT DeviceTypeManager {
public:
    static DeviceTypeManager& getInstance();
    DeviceTypeManager(const DeviceTypeManager&) = delete;
    DeviceTypeManager& operator=(const DeviceTypeManager&) = delete;

    void addDeviceType(const DeviceType& type);
    /// Also searched for by broadcast searches.
    void addBroadcastDeviceType(const DeviceType& type);
    /// The registered type of that name, or null.
    const DeviceType* getType(const std::wstring& name) const;
    std::vector<const DeviceType*> getTypes() const;
    std::vector<const DeviceType*> getBroadcastTypes() const;

    /// The name of the offline projector's type, which device descriptions may name as their tag.
    static const std::wstring phantomProjectorTypeName;

private:
    DeviceTypeManager();
    mutable std::mutex m_mutex;  // guards both lists
    std::vector<const DeviceType*> m_types;
    std::vector<const DeviceType*> m_broadcastTypes;
};
