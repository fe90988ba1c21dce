/*
 * Holds the basic data and default answers of a device type, and the process-wide registry through
 * which types are found by name. A type is registered by reference and the registry stores its
 * address, so it must stay alive for as long as the registry is used. Ordinary and broadcast types
 * sit in two separate lists under one mutex, and each list accepts a name only once. Lookups
 * search the ordinary list, and the list getters hand out copies.
 */
#include "DeviceHub/DeviceType.h"

#include "Common/Utf.h"

#include <log4cxx/logger.h>

#include <algorithm>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.DeviceHub.DeviceTypeManager");

// Appends `type` unless a type of its name is in `list`; false when ignored.
bool addByName(std::vector<const DeviceType*>& list, const DeviceType& type) {
    // Names are compared, not addresses, so a second object with a known name counts as a
    // duplicate and the first one registered stays.
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const DeviceType* held) { return held->getName() == type.getName(); });
    if (!known)
        list.push_back(&type);
    return !known;
}

}  // namespace

DeviceType::DeviceType(std::wstring name, std::wstring version, std::wstring category, DeviceFramework1Locator* locator,
                       DeviceBuilder* builder)
    : m_name(std::move(name)), m_version(std::move(version)), m_category(std::move(category)), m_locator(locator),
      m_builder(builder) {}

DeviceType::~DeviceType() = default;

void DeviceType::setLocator(DeviceFramework1Locator* locator) {
    // The member is atomic, so this may run while another thread reads getLocator().
    m_locator = locator;
}

std::vector<std::wstring> DeviceType::getKnownModels() const {
    return {};
}

bool DeviceType::supports(const Halvane::DeviceFramework2::Device::Cmd&) const {
    return false;
}

bool DeviceType::isOfNamedType(const std::wstring& name) const {
    return m_name == name;
}

// A type named "OFP" with mac "a1b2" gives "OFP-a1b2". The mac is used exactly as passed, so two
// spellings of one address give two identifiers.
std::wstring DeviceType::buildUID(const DeviceType& type, const std::wstring& mac) {
    return type.getName() + L"-" + mac;
}

DeviceBuilder::~DeviceBuilder() = default;

const std::wstring DeviceTypeManager::phantomProjectorTypeName = L"OFP";

DeviceTypeManager::DeviceTypeManager() = default;

DeviceTypeManager& DeviceTypeManager::getInstance() {
    static DeviceTypeManager instance;
    return instance;
}

void DeviceTypeManager::addDeviceType(const DeviceType& type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!addByName(m_types, type))
        LOG4CXX_DEBUG(logger, "Device type " << Common::wideToUtf8(type.getName()) << " is registered already");
}

void DeviceTypeManager::addBroadcastDeviceType(const DeviceType& type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the broadcast list is touched: getType() finds this type only if addDeviceType() was
    // called for it too.
    if (!addByName(m_broadcastTypes, type))
        LOG4CXX_DEBUG(logger,
                      "Broadcast device type " << Common::wideToUtf8(type.getName()) << " is registered already");
}

const DeviceType* DeviceTypeManager::getType(const std::wstring& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const DeviceType* type : m_types)
        if (type->getName() == name)
            return type;
    return nullptr;
}

std::vector<const DeviceType*> DeviceTypeManager::getTypes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made while the lock is held, so callers can iterate without it and don't see
    // later registrations.
    return m_types;
}

std::vector<const DeviceType*> DeviceTypeManager::getBroadcastTypes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_broadcastTypes;
}
