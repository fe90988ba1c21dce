#include "DeviceHub/BaseInterface.h"

#include "DeviceHub/Device.h"

#include <algorithm>

Observer::~Observer() = default;

BaseInterface::BaseInterface(Device* owner) : m_device(owner) {}

BaseInterface::~BaseInterface() = default;

void BaseInterface::registerObserver(Observer* observer) {
    registerObserver2(observer);
}

void BaseInterface::registerObserver2(Observer* observer) {
    if (!observer)
        return;
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            return;
        m_observers.push_back(observer);
    }
    if (m_device)
        m_device->observerRegistered(this);
}

void BaseInterface::deregisterObserver(Observer* observer) {
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        auto it = std::find(m_observers.begin(), m_observers.end(), observer);
        if (it == m_observers.end())
            return;
        m_observers.erase(it);
    }
    onObserverDeregistered(observer);
    if (m_device)
        m_device->observerDeregistered(this);
}

void BaseInterface::updateObservers() {}

void BaseInterface::onObserverDeregistered(Observer*) {}

bool BaseInterface::hasObservers() const {
    std::lock_guard<std::mutex> lock(m_observerMutex);
    return !m_observers.empty();
}

std::vector<Observer*> BaseInterface::observersSnapshot() const {
    std::lock_guard<std::mutex> lock(m_observerMutex);
    return m_observers;
}
