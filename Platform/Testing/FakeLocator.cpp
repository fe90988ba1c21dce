#include "Testing/FakeLocator.h"

#include "DeviceHub/JavaDeviceTemplate.h"
#include "Communicator/Communicator.h"

namespace PlatformTesting {

FakeLocator::FakeLocator(Mode mode) : m_mode(mode) {}

FakeLocator::~FakeLocator() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
        m_stopReleased = true;
    }
    m_changed.notify_all();
    joinThread();
}

void FakeLocator::setReports(std::vector<Report> reports) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports = std::move(reports);
}

void FakeLocator::setStopBlocks(bool blocks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopBlocks = blocks;
    m_stopReleased = false;
}

void FakeLocator::releaseStop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopReleased = true;
    }
    m_changed.notify_all();
}

void FakeLocator::setEventHook(std::function<void(const char*)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

void FakeLocator::reportAll(BroadcastWorkerObserver* observer, const std::vector<Report>& reports) {
    for (const Report& report : reports) {
        DeviceTemplate* found = report.prototype->clone().release();  // the observer takes it
        Communicator* link = report.communicator ? report.communicator() : nullptr;
        ++m_reportsMade;
        observer->deviceFound(found, link);
    }
}

void FakeLocator::joinThread() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        thread.swap(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

void FakeLocator::detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring&, unsigned, int,
                                const std::wstring&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Report& report : m_reports)
        found.push_back(new JavaDeviceTemplate(report.prototype->clone().release(), DeviceTemplateDetails(), true));
}

void FakeLocator::broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;  // ends the reporting thread of the search before
    }
    joinThread();
    std::vector<Report> reports;
    std::function<void(const char*)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = false;
        reports = m_reports;
        hook = m_hook;
    }
    m_lastPortFilter = portFilter;
    if (hook)
        hook("start");
    ++m_starts;  // after the hook: a test that sees the count sees the hook's event
    switch (m_mode) {
    case Mode::CallerThread: reportAll(observer, reports); break;
    case Mode::BlockUntilStop: {
        reportAll(observer, reports);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopRequested; });
        break;
    }
    case Mode::OwnThread: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = std::thread([this, observer, reports] {
            for (;;) {
                bool stopped;
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    stopped = m_stopRequested;
                }
                reportAll(observer, reports);  // the round after the stop is the late report
                if (stopped)
                    return;
                std::this_thread::yield();
            }
        });
        break;
    }
    }
}

void FakeLocator::stopBroadcastObserverSearch() {
    std::function<void(const char*)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
        hook = m_hook;
    }
    m_changed.notify_all();
    if (hook)
        hook("stop");
    ++m_stops;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopBlocks) {
        m_stopBlocked = true;
        m_changed.wait(lock, [this] { return m_stopReleased; });
        m_stopBlocked = false;
    }
}

bool FakeLocator::validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                                        const std::wstring& password) {
    std::vector<Report> matching;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_validations.push_back({ipv4NetworkOrder, port, password});
        for (const Report& report : m_reports)
            if (report.ipv4NetworkOrder == ipv4NetworkOrder)
                matching.push_back(report);
    }
    reportAll(observer, matching);
    return !matching.empty();
}

std::vector<FakeLocator::Validation> FakeLocator::validations() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_validations;
}

}  // namespace PlatformTesting
