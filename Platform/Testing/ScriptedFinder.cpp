/*
 * Runs a scripted device search on a worker thread and passes its results to the caller's
 * observer. Both search calls record their arguments, then go through start, which ends the
 * previous search and launches play or finishManual. The worker waits on m_changed, so a stop
 * wakes it early. m_mutex guards the state and is free during observer calls, which run under
 * m_callbackMutex; m_gateOpen, closed under that second mutex, keeps play from reporting after a
 * stop.
 */
#include "Testing/ScriptedFinder.h"

namespace PlatformTesting {

ScriptedFinder::ScriptedFinder() {
    m_previous = DeviceFinderManager::setInstanceOverride(this);
}

ScriptedFinder::~ScriptedFinder() {
    // The worker uses this object's members, so it must be joined before they are destroyed.
    stopSearch(false, 0);
    DeviceFinderManager::setInstanceOverride(m_previous);
}

void ScriptedFinder::setScript(std::vector<Step> steps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps = std::move(steps);
}

void ScriptedFinder::setManualDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manualDelay = delay;
}

std::vector<ScriptedFinder::ManualRequest> ScriptedFinder::manualRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_manualRequests;
}

std::vector<ScriptedFinder::BroadcastRequest> ScriptedFinder::broadcastRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_broadcastRequests;
}

bool ScriptedFinder::waitFor(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value: false when the delay ran out, true when stopped,
    // hence the negation.
    return !m_changed.wait_for(lock, delay, [this] { return m_stopped; });
}

void ScriptedFinder::play(SearchResultObserver* observer, std::vector<Step> steps) {
    for (const Step& step : steps) {
        if (!waitFor(step.delay))
            break;
        std::lock_guard<std::recursive_mutex> callback(m_callbackMutex);
        // The delay can run out just before stopSearch takes the callback mutex; the closed gate
        // then ends the script here.
        if (!m_gateOpen)
            break;
        std::unique_ptr<DeviceTemplate> found(step.deviceTemplate->clone());
        // deviceFound may itself call stopSearch, which the recursive mutex lets through, so the
        // gate is read again before the details.
        if (observer->deviceFound(found.get()) && m_gateOpen)
            observer->deviceDetailsFound(found.get(), step.details);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_changed.notify_all();
}

void ScriptedFinder::finishManual(SearchResultObserver* observer, std::chrono::milliseconds delay) {
    waitFor(delay);
    {
        std::lock_guard<std::recursive_mutex> callback(m_callbackMutex);
        observer->searchFinished();  // also when stopped: a manual search always ends with it
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_changed.notify_all();
}

void ScriptedFinder::start(SearchResultObserver* observer, bool manual) {
    stopSearch(false, 0);
    // The thread gets its own copy of the script, so a later setScript affects only the next
    // search.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
    m_running = true;
    m_gateOpen = true;
    if (manual)
        m_thread = std::thread(&ScriptedFinder::finishManual, this, observer, m_manualDelay);
    else
        m_thread = std::thread(&ScriptedFinder::play, this, observer, m_steps);
}

// Without an observer the request is only recorded and counted; a search already running goes on.
void ScriptedFinder::broadcastSearch(int port, SearchResultObserver* observer, int pacing, std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_broadcastRequests.push_back({port, pacing, std::move(text)});
    }
    ++m_broadcasts;
    if (observer)
        start(observer, false);
}

void ScriptedFinder::manualSearch(const std::string& firstIPv4, const std::string& lastIPv4, int port, int deviceTypeId,
                                  const std::wstring& password, SearchResultObserver* observer) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_manualRequests.push_back({firstIPv4, lastIPv4, port, deviceTypeId, password});
    }
    if (observer)
        start(observer, true);
}

bool ScriptedFinder::isSearching() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running && !m_stopped;
}

void ScriptedFinder::stopSearch(bool, int) {
    // start comes through here too: one observed broadcast followed by one explicit stop counts 2.
    ++m_stops;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    std::thread thread;
    {
        // Waits for a report in flight; a manual search's searchFinished still comes, on its
        // thread, before the join below returns.
        std::lock_guard<std::recursive_mutex> callback(m_callbackMutex);
        m_gateOpen = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.get_id() == std::this_thread::get_id())
            return;  // stopped from its own callback: the next start or the destructor joins it
        // Joined only after the lock is released, since the worker needs m_mutex to clear
        // m_running before it ends.
        thread.swap(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

bool ScriptedFinder::waitForSearch(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_running falls after the last callback, whereas isSearching turns false as soon as a stop
    // is requested.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_running; });
}

}  // namespace PlatformTesting
