#pragma once

#include "DeviceHub/Export.h"
#include <mutex>
#include <string>
#include <vector>

class Device;

/// Base of every observer of a device interface.
class PLATFORMDEVICEHUB_EXPORT Observer {
public:
    virtual ~Observer();
};

/// Base of every device interface. A device holds its interfaces by their type name
/// (getInterfaceType, the class's interfaceTypeName) and owns them. The observer list is
/// guarded by a lock of its own; the interface does not own its observers.
class PLATFORMDEVICEHUB_EXPORT BaseInterface {
public:
    /// `owner` may be null; the interface never owns it.
    explicit BaseInterface(Device* owner);
    virtual ~BaseInterface();
    BaseInterface(const BaseInterface&) = delete;
    BaseInterface& operator=(const BaseInterface&) = delete;

    /// The interfaceTypeName of the interface class.
    virtual const std::wstring& getInterfaceType() const = 0;
    /// Removes `observer`; when it was registered, then onObserverDeregistered and the
    /// device's observerDeregistered follow.
    virtual void deregisterObserver(Observer* observer);
    /// Tells the observers about the interface's state; the base does nothing.
    virtual void updateObservers();

    void registerObserver(Observer* observer);
    bool hasObservers() const;
    Device* getDevice() const { return m_device; }

protected:
    /// Appends `observer` unless it is registered already, then tells the device.
    virtual void registerObserver2(Observer* observer);
    /// Runs after an observer was removed, so a derived interface can forget it.
    virtual void onObserverDeregistered(Observer* observer);
    /// A copy of the observer list, taken under the lock.
    std::vector<Observer*> observersSnapshot() const;

private:
    Device* const m_device;
    mutable std::mutex m_observerMutex;  // guards m_observers
    std::vector<Observer*> m_observers;
};
