/*
 * Supports the search tests with an observer that records what the device finder reports and a
 * clock that stands in for the finder's waits. The observer takes ownership of the reported
 * objects, reads them on the reporting thread, then files the result under its mutex and wakes a
 * test blocked in waitFor(). The clock's hooks are static functions, so they reach the living
 * instance through a static pointer that its constructor sets and its destructor clears.
 */
#include "LocatorTestSupport.h"

#include "DeviceManager/Ombrin/locator/DaventasDetailedDeviceTemplate.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

#include "Communicator/Communicator.h"
#include <poll.h>
#include <algorithm>

namespace OmbrinTest {

RecordingObserver::~RecordingObserver() = default;

void RecordingObserver::deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) {
    // Ownership is taken before anything is read, so an exception further down still frees both
    // objects. Either pointer may be null; the matching fields of the record then keep their
    // defaults.
    std::unique_ptr<DeviceTemplate> ownedTemplate(deviceTemplate);
    std::unique_ptr<Communicator> ownedCommunicator(communicator);
    Seen seen;
    if (ownedTemplate) {
        seen.modelId = ownedTemplate->modelId;
        seen.type = &ownedTemplate->getType();
        seen.daventas = dynamic_cast<DaventasDetailedDeviceTemplate*>(ownedTemplate.get()) != nullptr;
        if (auto* detailed = dynamic_cast<OmbrinDetailedDeviceTemplate*>(ownedTemplate.get())) {
            seen.detailed = true;
            seen.identityPending = detailed->isIdentityPending();
        }
        seen.details = ownedTemplate->getDetails(nullptr);
    }
    if (ownedCommunicator)
        seen.location = ownedCommunicator->getLocationDes();
    // The callback is copied under the lock but called after it is released, so it can itself call
    // seen(), count() or setOnFound() without deadlocking on the non-recursive mutex.
    std::function<void()> onFound;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
        m_templates.push_back(std::move(ownedTemplate));
        m_communicators.push_back(std::move(ownedCommunicator));
        onFound = m_onFound;
        m_changed.notify_all();
    }
    if (onFound)
        onFound();
}

bool RecordingObserver::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_seen.size() >= count; });
}

std::vector<Seen> RecordingObserver::seen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

std::size_t RecordingObserver::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen.size();
}

void RecordingObserver::setOnFound(std::function<void()> onFound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onFound = std::move(onFound);
}

std::atomic<VirtualSearchClock*> VirtualSearchClock::s_current{nullptr};

VirtualSearchClock::VirtualSearchClock() {
    m_waits.poll = &VirtualSearchClock::poll;
    m_waits.sleep = &VirtualSearchClock::sleep;
    // The instance is published before the hooks are installed, so a hook that runs at once
    // already finds it; the destructor undoes the two steps in reverse.
    s_current = this;
    OmbrinDeviceFinder::setWaitsForTesting(&m_waits);
}

VirtualSearchClock::~VirtualSearchClock() {
    OmbrinDeviceFinder::setWaitsForTesting(nullptr);
    s_current = nullptr;
}

std::vector<VirtualSearchClock::PollCall> VirtualSearchClock::polls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_polls;
}

std::vector<int> VirtualSearchClock::pausesMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pauses;
}

int VirtualSearchClock::poll(pollfd* entries, nfds_t count, int timeoutMs) {
    VirtualSearchClock* self = s_current.load();
    // With a time-out of 1000 and no traffic, this blocks for 5 real milliseconds and the virtual
    // clock then moves by 1000. When a descriptor is ready the clock stays where it is.
    const int ready = ::poll(entries, count, std::min(timeoutMs, 5));
    if (self) {
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_polls.push_back({static_cast<std::size_t>(count), timeoutMs});
        }
        if (ready == 0)
            self->m_nowMs += timeoutMs;
    }
    return ready;
}

void VirtualSearchClock::sleep(std::chrono::milliseconds duration) {
    if (VirtualSearchClock* self = s_current.load()) {
        self->m_nowMs += duration.count();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_pauses.push_back(static_cast<int>(duration.count()));
    }
}

std::string ownLoopbackAddress(int index) {
    return "127.0.40." + std::to_string(index);
}

}  // namespace OmbrinTest
