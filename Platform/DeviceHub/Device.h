#pragma once

#include "DeviceHub/Export.h"
#include <pthread.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

class BaseInterface;
class Communicator;
class DeviceType;

/// One device: its identity, its communicator, and its interfaces fetched by type name.
/// The device owns its interfaces and its communicators. Interfaces are deleted before the
/// communicators, in reverse order of addition. A derived device whose interfaces touch its
/// own members in their destructors calls deleteInterfaces() in its destructor; every device
/// stops its own polling thread in its own destructor.
class PLATFORMDEVICEHUB_EXPORT Device {
protected:
    Device();

public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual std::wstring getName() const;
    virtual void setName(const std::wstring& name);
    /// By value: another thread may update it meanwhile.
    virtual std::wstring getId() const;
    virtual void updateId(const std::wstring& id);
    virtual const DeviceType& getType() const = 0;
    /// Default: DeviceType::buildUID(getType(), getMac()). By value: the identifier follows
    /// the MAC address, which another thread may change meanwhile.
    virtual std::wstring getUID() const;
    virtual std::wstring getModel() const;
    virtual int getModelId() const;
    virtual void setModelId(int modelId);
    virtual std::wstring getDescription() const;
    /// The version given to setVersion.
    virtual std::wstring getVersion() const;
    virtual std::wstring getMac() const;
    virtual Communicator* getCommunicator() const;
    /// Takes ownership. The previous communicator is kept until the device goes, because
    /// users may still hold it.
    virtual void setCommunicator(Communicator* communicator);
    virtual bool containsInterface(const std::wstring& typeName) const;
    /// Base: a communicator exists and is not offline. `attempts` is how often a derived device may try.
    virtual bool isAlive(int attempts);
    /// Base: no communicator, or an offline one.
    virtual bool isOffline() const;
    virtual bool canDeviceDoTiling() const;
    /// The whole "device" element at indent 0.
    virtual std::wstring toXml() const;
    /// Writes the "device" element, its attributes type, name, UID, password and version, the
    /// derived device's children (toXmlInternal) and the end tag. It never talks to the device:
    /// the version is the one given to setVersion. The password is never written into documents.
    virtual void toXml(std::wostream& out, int indent) const;
    virtual void updatePassword(const std::wstring& password);
    virtual std::wstring getPassword() const;
    virtual void observerRegistered(BaseInterface* iface);
    virtual void observerDeregistered(BaseInterface* iface);
    virtual void interfaceInvalid(BaseInterface* iface);
    virtual void setDataWaiting(BaseInterface* iface);
    virtual void setDataInvalid(BaseInterface* iface);
    /// Switches the traffic flag on (it starts on).
    virtual void startObserving();
    /// Switches the traffic flag off.
    virtual void stopObserving();
    virtual bool observing() const;
    /// Joins the polling thread when it runs (not from the polling thread itself).
    virtual void stopPolling();
    virtual BaseInterface* getInternalInterface(const std::wstring& typeName) const;
    /// The derived device's children of the "device" element; the base writes nothing.
    virtual void toXmlInternal(std::wostream& out, int indent) const;
    /// Base: an empty thread.
    virtual std::thread startThread();

    /// Takes ownership; files the interface under its getInterfaceType(). An interface of the
    /// same type name already there is replaced and deleted.
    void addInterface(BaseInterface* iface);
    /// The interface of that type name, or null.
    BaseInterface* getInterface(const std::wstring& typeName) const;
    void setVersion(const std::wstring& version);
    void setCommunicatable(bool communicatable);
    bool isCommunicatable() const;
    bool isTrafficEnabled() const;
    /// Names a thread; the UTF-8 name is cut to the 15 bytes the system keeps, at a character boundary.
    static void SetThreadName(pthread_t thread, const std::string& utf8Name);

protected:
    /// Deletes the interfaces now, in reverse order of addition.
    void deleteInterfaces();
    /// The device lock: recursive.
    std::recursive_mutex& deviceLock() const { return m_lock; }

    std::thread m_pollingThread;
    /// The interfaces by type name, for reading; add them with addInterface, which owns them.
    /// Guarded by the device lock.
    std::map<std::wstring, BaseInterface*> m_interfaces;

private:
    mutable std::recursive_mutex m_lock;
    std::wstring m_name;
    std::wstring m_id;
    std::wstring m_version;
    std::wstring m_password;
    int m_modelId = 0;
    std::unique_ptr<Communicator> m_communicator;
    std::vector<std::unique_ptr<Communicator>> m_retiredCommunicators;
    std::vector<std::unique_ptr<BaseInterface>> m_interfaceOrder;  // owns m_interfaces' entries, in order of addition
    std::atomic<bool> m_traffic{true};
    std::atomic<bool> m_communicatable{false};
};
