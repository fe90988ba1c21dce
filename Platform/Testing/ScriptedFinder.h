#pragma once

#include "Testing/Export.h"
#include "DeviceHub/DeviceFinderManager.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace PlatformTesting {

/// A search service for tests, installed for DeviceFinderManager::getInstance() while it lives.
/// A broadcast search plays the script on a thread of its own: for each step it waits the
/// step's delay, reports the template (a clone, deleted afterwards) and, when the observer
/// answers true, the step's details. A manual search calls searchFinished after the manual
/// delay (at once when stopped). stopSearch waits for a callback in flight and joins the
/// thread: no callback runs after it returns. Call from any thread.
class PLATFORMTESTING_EXPORT ScriptedFinder : public DeviceFinderManager {
public:
    struct Step {
        std::chrono::milliseconds delay{0};
        std::shared_ptr<const DeviceTemplate> deviceTemplate;
        DeviceTemplateDetails details;
    };
    struct BroadcastRequest {
        int port;
        int pacing;
        std::string text;
    };
    struct ManualRequest {
        std::string first, last;
        int port;
        int deviceTypeId;
        std::wstring password;
    };

    ScriptedFinder();
    ~ScriptedFinder() override;

    void setScript(std::vector<Step> steps);
    void setManualDelay(std::chrono::milliseconds delay);

    void broadcastSearch(int port, SearchResultObserver* observer, int pacing, std::string text) override;
    bool isSearching() const override;
    void stopSearch(bool userRequested, int reserved) override;
    void manualSearch(const std::string& firstIPv4, const std::string& lastIPv4, int port, int deviceTypeId,
                      const std::wstring& password, SearchResultObserver* observer) override;
    bool waitForSearch(int milliseconds) override;

    int broadcastSearches() const { return m_broadcasts; }
    int stops() const { return m_stops; }
    std::vector<ManualRequest> manualRequests() const;
    /// Every broadcast search asked for, in order.
    std::vector<BroadcastRequest> broadcastRequests() const;

private:
    void start(SearchResultObserver* observer, bool manual);
    void play(SearchResultObserver* observer, std::vector<Step> steps);
    void finishManual(SearchResultObserver* observer, std::chrono::milliseconds delay);
    // Waits `delay` or until stopped; false when stopped.
    bool waitFor(std::chrono::milliseconds delay);

    mutable std::mutex m_mutex;  // guards the script, the state and the thread
    std::condition_variable m_changed;
    std::vector<Step> m_steps;
    std::chrono::milliseconds m_manualDelay{0};
    std::vector<ManualRequest> m_manualRequests;
    std::vector<BroadcastRequest> m_broadcastRequests;
    bool m_stopped = true;
    bool m_running = false;
    std::thread m_thread;
    std::recursive_mutex m_callbackMutex;  // held while a callback runs; stopSearch takes it
    std::atomic<bool> m_gateOpen{false};
    std::atomic<int> m_broadcasts{0};
    std::atomic<int> m_stops{0};
    DeviceFinderManager* m_previous = nullptr;
};

}  // namespace PlatformTesting
