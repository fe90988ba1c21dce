#include "DeviceManager/MultiDevice/MultiDevice.h"

const std::wstring MultiDevice::multiDeviceString = L"MULTI DEVICE";
log4cxx::LoggerPtr MultiDevice::log = log4cxx::Logger::getLogger("DeviceManager.MultiDevice");

MultiDeviceDeviceType::MultiDeviceDeviceType() : DeviceType(L"MultiDevice", L"1.0", L"MultiDevice", nullptr, nullptr) {}

MultiDeviceDeviceType::~MultiDeviceDeviceType() = default;

std::vector<std::wstring> MultiDeviceDeviceType::getKnownModels() const {
    return {};
}

bool MultiDeviceDeviceType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const MultiDeviceDeviceType*>(other) != nullptr;
}

const DeviceType& getMultiDeviceType() {
    static const MultiDeviceDeviceType type;
    return type;
}

MultiDevice::MultiDevice() {
    initalize();
}

MultiDevice::MultiDevice(Device* device) {
    if (device)
        m_members.insert(device);
    initalize();
}

MultiDevice::MultiDevice(const std::set<Device*>& devices) {
    for (Device* device : devices)
        if (device)
            m_members.insert(device);
    initalize();
}

MultiDevice::MultiDevice(const std::vector<Device*>& devices) {
    for (Device* device : devices)
        if (device)
            m_members.insert(device);
    initalize();
}

MultiDevice::~MultiDevice() {
    m_members.clear();
}

void MultiDevice::initalize() {
    // The group has no communicator of its own.
    setCommunicatable(false);
    initialize();
}

bool MultiDevice::addDevice(Device* device) {
    if (!device)
        return false;
    setName(device->getName());
    return m_members.insert(device).second;
}

bool MultiDevice::hasDevice(Device* device) const {
    return m_members.count(device) != 0;
}

bool MultiDevice::removeDevice(Device* device) {
    return m_members.erase(device) != 0;
}

void MultiDevice::removeAllDevices() {
    m_members.clear();
}

Device* MultiDevice::getDevice() const {
    return m_members.empty() ? nullptr : *m_members.begin();
}

std::wstring MultiDevice::getId() const {
    return multiDeviceString;
}

const DeviceType& MultiDevice::getType() const {
    return getMultiDeviceType();
}

std::wstring MultiDevice::getModel() const {
    return multiDeviceString;
}

std::wstring MultiDevice::getDescription() const {
    return multiDeviceString;
}

std::wstring MultiDevice::getMac() const {
    return multiDeviceString;
}

bool MultiDevice::isAlive(int attempts) {
    LOG4CXX_DEBUG(log, "isAlive()");
    bool alive = true;
    try {
        for (auto it = m_members.begin(); alive && it != m_members.end(); ++it)
            alive = (*it)->isAlive(attempts);
    } catch (...) {
        return false;
    }
    return alive;
}

bool MultiDevice::isOffline() const {
    LOG4CXX_DEBUG(log, "isOffline()");
    bool offline = false;
    try {
        for (auto it = m_members.begin(); !offline && it != m_members.end(); ++it)
            offline = (*it)->isOffline();
    } catch (...) {
        return true;
    }
    return offline;
}

bool MultiDevice::canDeviceDoTiling() const {
    return false;
}

bool MultiDevice::restoreSettings(const std::wstring&) {
    return false;
}

void MultiDevice::saveSettings(const std::wstring&) {}

void MultiDevice::toXmlInternal(std::wostream&, int) const {}

void MultiDevice::installCmdHandlers() {}
