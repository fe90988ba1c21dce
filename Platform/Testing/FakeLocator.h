#pragma once

#include "Testing/Export.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace PlatformTesting {

/// A locator for tests that reports scripted (template, communicator) pairs and counts what it
/// was asked. Reports go out
/// - CallerThread: inside broadcastObserverSearch, which then returns;
/// - OwnThread: from a thread of its own, round after round until stopped and one round more
///   (a late report, as locators whose stop does not wait for their thread make); the thread
///   is joined by the next start or the destructor;
/// - BlockUntilStop: inside broadcastObserverSearch, which then blocks until the stop.
/// setStopBlocks(true) makes stopBroadcastObserverSearch block until releaseStop().
/// Every call may come from any thread.
class PLATFORMTESTING_EXPORT FakeLocator : public DeviceFramework1Locator {
public:
    enum class Mode { CallerThread, OwnThread, BlockUntilStop };
    struct Report {
        std::shared_ptr<const DeviceTemplate> prototype;  // cloned for each report
        std::function<Communicator*()> communicator;      // null function: no communicator
        uint32_t ipv4NetworkOrder = 0;                    // the address that validates it
    };
    struct Validation {
        uint32_t ipv4NetworkOrder;
        int port;
        std::wstring password;
    };

    explicit FakeLocator(Mode mode = Mode::CallerThread);
    ~FakeLocator() override;

    void setReports(std::vector<Report> reports);
    void setStopBlocks(bool blocks);
    void releaseStop();
    /// Called with "start" or "stop" when a search starts or a stop arrives (before it blocks).
    void setEventHook(std::function<void(const char*)> hook);

    void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port, int timeoutMs,
                       const std::wstring& password) override;
    void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) override;
    void stopBroadcastObserverSearch() override;
    bool validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                               const std::wstring& password) override;

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    /// Whether a stop call is blocked now.
    bool stopBlocked() const { return m_stopBlocked; }
    /// The port filter of the last start.
    unsigned lastPortFilter() const { return m_lastPortFilter; }
    std::vector<Validation> validations() const;
    /// The reports made so far.
    int reportsMade() const { return m_reportsMade; }

private:
    void reportAll(BroadcastWorkerObserver* observer, const std::vector<Report>& reports);
    void joinThread();

    const Mode m_mode;
    mutable std::mutex m_mutex;  // guards everything below that is not atomic
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::vector<Validation> m_validations;
    std::function<void(const char*)> m_hook;
    bool m_stopRequested = false;
    bool m_stopBlocks = false;
    bool m_stopReleased = false;
    std::thread m_thread;
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
    std::atomic<int> m_reportsMade{0};
    std::atomic<bool> m_stopBlocked{false};
    std::atomic<unsigned> m_lastPortFilter{0};
};

}  // namespace PlatformTesting
