#pragma once

#include "Testing/Export.h"
#include "DeviceHub/DeviceManager.h"
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformTesting {

/// A device manager for tests: the real hold model, except that a device whose last hold goes
/// is retired rather than deleted (a released FakeDevice is marked, so calls on it show up as
/// violations in its log, without undefined behaviour). It logs every create, get, find and
/// release with the holds that follow, and answers scripted creations before asking the types.
/// A manager made with LastHold::Deletes deletes such a device at once, as the process-wide
/// manager does, for tests of who keeps a device alive (the address sanitizer reports a use
/// after that).
class PLATFORMTESTING_EXPORT FakeDeviceManager : public DeviceManager {
public:
    /// What becomes of a device whose last hold goes.
    enum class LastHold { Retires, Deletes };

    explicit FakeDeviceManager(LastHold lastHold = LastHold::Retires);
    /// Deletes its devices; stops being the process-wide instance when it was installed.
    ~FakeDeviceManager() override;

    /// DeviceManager::getInstance() answers this manager from now on, until uninstall() or destruction.
    void install();
    void uninstall();

    /// createDevice with exactly this description answers `device` (taken) with its creation
    /// hold; later creations with the same text answer it again with one more hold while held.
    void scriptCreate(const std::wstring& description, std::unique_ptr<Device> device);
    /// createDevice with exactly this description throws a copy of `error`.
    template <class E>
    void scriptCreateFailure(const std::wstring& description, E error) {
        scriptFailure(description, std::make_exception_ptr(std::move(error)));
    }
    /// The same for a template, by its location description.
    void scriptCreateFromTemplate(const std::wstring& location, std::unique_ptr<Device> device);

    struct Event {
        std::wstring operation;  // "create", "get", "find", "release"
        std::wstring uid;        // of the device concerned; "" when none was answered
        const Device* device;    // the device answered or released (may be null)
        int holds;               // its holds afterwards (-1: not held here)
        /// "create Q6M-1 holds=1".
        std::wstring text() const;
    };
    std::vector<Event> events() const;
    std::vector<std::wstring> eventTexts() const;
    void clearEvents();

    Device* getDevice(const std::wstring& uid) override;
    Device* findDevice(const std::wstring& uid) const override;
    Device* createDevice(const std::wstring& xmlDescription, bool connect, const std::wstring& deviceTag) override;
    Device* createDevice(const DeviceTemplate& deviceTemplate, bool connect) override;
    void releaseDevice(Device* device) override;

private:
    struct Scripted {
        std::unique_ptr<Device> device;  // until created
        Device* created = nullptr;
        std::exception_ptr error;
    };
    void scriptFailure(const std::wstring& description, std::exception_ptr error);
    Device* createScripted(Scripted& scripted);
    void log(const wchar_t* operation, const Device* device) const;
    void log(const wchar_t* operation, const std::wstring& uid, const Device* device, int holds) const;

    mutable std::mutex m_mutex;  // guards the scripts and the events
    std::map<std::wstring, Scripted> m_scripts;
    std::map<std::wstring, Scripted> m_templateScripts;
    mutable std::vector<Event> m_events;
};

}  // namespace PlatformTesting
