/*
 * Puts logging and scripted answers in front of the base device manager, which still does the real
 * work on devices and holds. A creation first looks for a script under its description or its
 * template's location, and goes to the base when there is none. Each override then records the
 * outcome in an event list that tests read back as copies. One mutex covers scripts and events,
 * and it has to be free again whenever an event is logged.
 */
#include "Testing/FakeDeviceManager.h"

#include "Testing/FakeDevice.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceTemplate.h"

namespace PlatformTesting {

std::wstring FakeDeviceManager::Event::text() const {
    // An event without a uid shows a dash, so a find that met nothing reads "find - holds=-1".
    return operation + L" " + (uid.empty() ? std::wstring(L"-") : uid) + L" holds=" + std::to_wstring(holds);
}

FakeDeviceManager::FakeDeviceManager(LastHold lastHold) : DeviceManager(lastHold == LastHold::Retires) {}

FakeDeviceManager::~FakeDeviceManager() {
    uninstall();
}

void FakeDeviceManager::install() {
    DeviceManager::setInstanceOverride(this);
}

void FakeDeviceManager::uninstall() {
    // Clears the override only while this manager is the current instance, so destroying an older
    // fake leaves one installed after it in place.
    if (&DeviceManager::getInstance() == this)
        DeviceManager::setInstanceOverride(nullptr);
}

void FakeDeviceManager::scriptCreate(const std::wstring& description, std::unique_ptr<Device> device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second script for the same description replaces the whole entry, and a device still
    // waiting in the old one is destroyed with it.
    m_scripts[description] = Scripted{std::move(device), nullptr, nullptr};
}

void FakeDeviceManager::scriptFailure(const std::wstring& description, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[description] = Scripted{nullptr, nullptr, error};
}

void FakeDeviceManager::scriptCreateFromTemplate(const std::wstring& location, std::unique_ptr<Device> device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_templateScripts[location] = Scripted{std::move(device), nullptr, nullptr};
}

void FakeDeviceManager::log(const wchar_t* operation, const Device* device) const {
    // The uid and the hold count are read before the other overload takes m_mutex.
    log(operation, device ? device->getUID() : std::wstring(), device, device ? getHoldCount(device) : -1);
}

void FakeDeviceManager::log(const wchar_t* operation, const std::wstring& uid, const Device* device, int holds) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(Event{operation, uid, device, holds});
}

std::vector<FakeDeviceManager::Event> FakeDeviceManager::events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::vector<std::wstring> FakeDeviceManager::eventTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& event : events())
        texts.push_back(event.text());
    return texts;
}

void FakeDeviceManager::clearEvents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

Device* FakeDeviceManager::getDevice(const std::wstring& uid) {
    Device* device = DeviceManager::getDevice(uid);
    log(L"get", device);
    return device;
}

Device* FakeDeviceManager::findDevice(const std::wstring& uid) const {
    Device* device = DeviceManager::findDevice(uid);
    log(L"find", device);
    return device;
}

// An error is rethrown on every call, before anything is logged, so a scripted failure leaves no
// "create" event. Otherwise the first call hands the device to the base and later ones find it by
// uid.
Device* FakeDeviceManager::createScripted(Scripted& scripted) {
    if (scripted.error)
        std::rethrow_exception(scripted.error);
    if (scripted.device) {
        scripted.created = takeCreated(std::move(scripted.device));
        return scripted.created;
    }
    // The qualified call skips this class's override, which would log an extra "get" beside the
    // "create".
    return scripted.created ? DeviceManager::getDevice(scripted.created->getUID()) : nullptr;
}

Device* FakeDeviceManager::createDevice(const std::wstring& xmlDescription, bool connect,
                                        const std::wstring& deviceTag) {
    Device* device = nullptr;
    // A unique_lock, because it must be let go early: log() locks the same non-recursive mutex and
    // would deadlock.
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_scripts.find(xmlDescription);
    if (it != m_scripts.end()) {
        Scripted& scripted = it->second;
        lock.unlock();  // the script entry stays: entries are never erased
        device = createScripted(scripted);
    } else {
        lock.unlock();
        device = DeviceManager::createDevice(xmlDescription, connect, deviceTag);
    }
    log(L"create", device);
    return device;
}

Device* FakeDeviceManager::createDevice(const DeviceTemplate& deviceTemplate, bool connect) {
    Device* device = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_templateScripts.find(deviceTemplate.getLocationDes());
    if (it != m_templateScripts.end()) {
        Scripted& scripted = it->second;
        lock.unlock();
        device = createScripted(scripted);
    } else {
        lock.unlock();
        device = DeviceManager::createDevice(deviceTemplate, connect);
    }
    log(L"create", device);
    return device;
}

void FakeDeviceManager::releaseDevice(Device* device) {
    // The uid is read only from a device with holds here; for other pointers the event carries no
    // uid, no device and -1.
    const bool held = getHoldCount(device) > 0;
    // Taken before: a manager that deletes may have deleted the device by the time it is logged.
    const std::wstring uid = held ? device->getUID() : std::wstring();
    DeviceManager::releaseDevice(device);
    const int holds = held ? getHoldCount(device) : -1;
    if (held && holds == 0)
        if (auto* fake = dynamic_cast<FakeDevice*>(device))
            fake->markReleased();
    log(L"release", uid, held ? device : nullptr, holds);
}

}  // namespace PlatformTesting
