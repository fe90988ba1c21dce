#pragma once

#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/Export.h"
#include "Communicator/DeviceException.h"
#include <mutex>
#include <string>
#include <vector>

class ErrorInterface;

/// Hears when the errors of a device change.
class PLATFORMDEVICEHUB_EXPORT ErrorObserver : public Observer {
public:
    ~ErrorObserver() override;
    virtual void errorsChanged(ErrorInterface& errors) = 0;
};

/// The errors a device currently reports, one per (source, property). Safe from any thread;
/// observers are told outside the lock, on the thread that changed the errors.
class PLATFORMDEVICEHUB_EXPORT ErrorInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;  // L"ErrorInterface"

    explicit ErrorInterface(Device* device);
    ~ErrorInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// Stores, or replaces, the error of (source, property) with the exception's message; the
    /// observers hear of it when that changed the errors.
    void errorNotify(const std::wstring& source, const std::wstring& property, DeviceException error);
    /// Removes the error of (source, property); the observers hear of it when there was one.
    void clearErrorNotify(const std::wstring& source, const std::wstring& property);

    struct Entry {
        std::wstring source;
        std::wstring property;
        std::wstring message;
    };
    /// The errors, in the order they arose.
    std::vector<Entry> getErrors() const;

private:
    void notify();
    mutable std::mutex m_mutex;  // guards m_errors
    std::vector<Entry> m_errors;
};
