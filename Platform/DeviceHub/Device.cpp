#include "DeviceHub/Device.h"

#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/DeviceType.h"
#include "Communicator/Communicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <sstream>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.DeviceHub.Device");

std::wstring tabs(int indent) {
    return std::wstring(indent > 0 ? static_cast<size_t>(indent) : 0, L'\t');
}

std::wstring escaped(const std::wstring& text) {
    return Common::Xml::escape(std::wstring_view(text));
}

}  // namespace

Device::Device() = default;

Device::~Device() {
    if (m_pollingThread.joinable()) {
        LOG4CXX_ERROR(logger, "Device destroyed with its polling thread running; joining it");
        if (m_pollingThread.get_id() != std::this_thread::get_id())
            m_pollingThread.join();
        else
            m_pollingThread.detach();
    }
    deleteInterfaces();
    m_communicator.reset();
    m_retiredCommunicators.clear();
}

std::wstring Device::getName() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_name;
}

void Device::setName(const std::wstring& name) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_name = name;
}

std::wstring Device::getId() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_id;
}

void Device::updateId(const std::wstring& id) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_id = id;
}

std::wstring Device::getUID() const {
    return DeviceType::buildUID(getType(), getMac());
}

std::wstring Device::getModel() const {
    return std::wstring();
}

int Device::getModelId() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_modelId;
}

void Device::setModelId(int modelId) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_modelId = modelId;
}

std::wstring Device::getDescription() const {
    return std::wstring();
}

std::wstring Device::getVersion() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_version;
}

std::wstring Device::getMac() const {
    return std::wstring();
}

Communicator* Device::getCommunicator() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_communicator.get();
}

void Device::setCommunicator(Communicator* communicator) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (communicator == m_communicator.get())
        return;
    if (m_communicator)
        m_retiredCommunicators.push_back(std::move(m_communicator));
    m_communicator.reset(communicator);
}

bool Device::containsInterface(const std::wstring& typeName) const {
    return getInterface(typeName) != nullptr;
}

bool Device::isAlive(int) {
    return !isOffline();
}

bool Device::isOffline() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_communicator || m_communicator->getType() == OfflineCommunicator::typeName;
}

bool Device::canDeviceDoTiling() const {
    return false;
}

std::wstring Device::toXml() const {
    std::wostringstream out;
    toXml(out, 0);
    return out.str();
}

void Device::toXml(std::wostream& out, int indent) const {
    out << tabs(indent) << L"<device type=\"" << escaped(getType().getName()) << L"\" name=\"" << escaped(getName())
        << L"\" UID=\"" << escaped(getUID()) << L"\" password=\"\" version=\"" << escaped(Device::getVersion())
        << L"\">\n";
    toXmlInternal(out, indent + 1);
    out << tabs(indent) << L"</device>\n";
}

void Device::updatePassword(const std::wstring& password) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_password = password;
}

std::wstring Device::getPassword() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_password;
}

void Device::observerRegistered(BaseInterface*) {}
void Device::observerDeregistered(BaseInterface*) {}
void Device::interfaceInvalid(BaseInterface*) {}
void Device::setDataWaiting(BaseInterface*) {}
void Device::setDataInvalid(BaseInterface*) {}

void Device::startObserving() {
    m_traffic = true;
}

void Device::stopObserving() {
    m_traffic = false;
}

bool Device::observing() const {
    return m_traffic;
}

void Device::stopPolling() {
    if (!m_pollingThread.joinable())
        return;
    if (m_pollingThread.get_id() == std::this_thread::get_id()) {
        LOG4CXX_WARN(logger, "stopPolling called from the polling thread itself; not joined");
        return;
    }
    m_pollingThread.join();
}

BaseInterface* Device::getInternalInterface(const std::wstring& typeName) const {
    return getInterface(typeName);
}

void Device::toXmlInternal(std::wostream&, int) const {}

std::thread Device::startThread() {
    return std::thread();
}

void Device::addInterface(BaseInterface* iface) {
    if (!iface)
        return;
    std::unique_ptr<BaseInterface> owned(iface);
    std::unique_ptr<BaseInterface> replaced;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const std::wstring& typeName = iface->getInterfaceType();
        auto existing = m_interfaces.find(typeName);
        if (existing != m_interfaces.end()) {
            auto it = std::find_if(m_interfaceOrder.begin(), m_interfaceOrder.end(),
                                   [&](const auto& held) { return held.get() == existing->second; });
            if (it != m_interfaceOrder.end()) {
                replaced = std::move(*it);
                m_interfaceOrder.erase(it);
            }
        }
        m_interfaces[typeName] = iface;
        m_interfaceOrder.push_back(std::move(owned));
    }
}

BaseInterface* Device::getInterface(const std::wstring& typeName) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_interfaces.find(typeName);
    return it == m_interfaces.end() ? nullptr : it->second;
}

void Device::setVersion(const std::wstring& version) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_version = version;
}

void Device::setCommunicatable(bool communicatable) {
    m_communicatable = communicatable;
}

bool Device::isCommunicatable() const {
    return m_communicatable;
}

bool Device::isTrafficEnabled() const {
    return m_traffic;
}

void Device::SetThreadName(pthread_t thread, const std::string& utf8Name) {
    constexpr size_t kMaxBytes = 15;
    size_t length = utf8Name.size();
    if (length > kMaxBytes) {
        length = kMaxBytes;
        while (length > 0 && (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80)
            --length;  // do not cut a character in two
    }
    ::pthread_setname_np(thread, utf8Name.substr(0, length).c_str());
}

void Device::deleteInterfaces() {
    std::vector<std::unique_ptr<BaseInterface>> interfaces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        interfaces.swap(m_interfaceOrder);
        m_interfaces.clear();
    }
    while (!interfaces.empty())
        interfaces.pop_back();  // reverse order of addition
}
