/*
 * Keeps the current errors of a device, keyed by source and property, and tells observers only
 * when the list really changed. Both mutators search and edit under the mutex, then leave that
 * scope before notify(). The mutex is not recursive, so an observer that calls getErrors() from
 * errorsChanged() would deadlock if the lock were still held.
 */
#include "DeviceHub/ErrorInterface.h"

#include <algorithm>

ErrorObserver::~ErrorObserver() = default;

const std::wstring ErrorInterface::interfaceTypeName = L"ErrorInterface";

ErrorInterface::ErrorInterface(Device* device) : BaseInterface(device) {}

ErrorInterface::~ErrorInterface() = default;

const std::wstring& ErrorInterface::getInterfaceType() const {
    return interfaceTypeName;
}

void ErrorInterface::errorNotify(const std::wstring& source, const std::wstring& property, DeviceException error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_errors.begin(), m_errors.end(),
                               [&](const Entry& e) { return e.source == source && e.property == property; });
        // A new key is appended, a different message replaces the old one in place and keeps its
        // position, and a repeated identical message returns without notifying.
        if (it == m_errors.end())
            m_errors.push_back(Entry{source, property, error.getMessage()});
        else if (it->message != error.getMessage())
            it->message = error.getMessage();
        else
            return;
    }
    notify();
}

void ErrorInterface::clearErrorNotify(const std::wstring& source, const std::wstring& property) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_errors.begin(), m_errors.end(),
                               [&](const Entry& e) { return e.source == source && e.property == property; });
        if (it == m_errors.end())
            return;
        m_errors.erase(it);
    }
    notify();
}

std::vector<ErrorInterface::Entry> ErrorInterface::getErrors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

void ErrorInterface::notify() {
    // Observers of other kinds fail the cast and are skipped.
    for (Observer* observer : observersSnapshot())
        if (auto* errors = dynamic_cast<ErrorObserver*>(observer))
            errors->errorsChanged(*this);
}
