#include "DeviceHub/DeviceFinderManager.h"

#include "DeviceHub/DeviceType.h"
#include "DeviceHub/Locator.h"
#include "Communicator/Communicator.h"
#include "Common/HalvaneException.h"
#include "Common/MonotonicClock.h"

#include <log4cxx/logger.h>

#include <arpa/inet.h>

#include <algorithm>
#include <thread>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.DeviceHub.DeviceFinderManager");

// Lets reports through until it is closed. close() waits for the reports in flight, except one
// on the closing thread itself (a callback that stops its own search).
class Gate {
public:
    bool enter() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return false;
        m_inFlight.push_back(std::this_thread::get_id());
        return true;
    }
    void leave() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find(m_inFlight.begin(), m_inFlight.end(), std::this_thread::get_id());
            if (it != m_inFlight.end())
                m_inFlight.erase(it);
        }
        m_left.notify_all();
    }
    void close() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open = false;
        const auto self = std::this_thread::get_id();
        m_left.wait(lock, [&] {
            return std::all_of(m_inFlight.begin(), m_inFlight.end(), [&](std::thread::id id) { return id == self; });
        });
    }

private:
    std::mutex m_mutex;  // guards m_open and m_inFlight
    std::condition_variable m_left;
    bool m_open = true;
    std::vector<std::thread::id> m_inFlight;
};

// What the locators report to: passes each report through the gate to the search's observer,
// and deletes what it was given.
class Bridge : public BroadcastWorkerObserver {
public:
    explicit Bridge(SearchResultObserver* observer) : m_observer(observer) {}
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override {
        std::unique_ptr<DeviceTemplate> found(deviceTemplate);
        std::unique_ptr<Communicator> link(communicator);
        if (!found || !m_gate.enter())
            return;
        try {
            if (m_observer->deviceFound(found.get())) {
                const DeviceTemplateDetails details = found->getDetails(link.get());
                m_observer->deviceDetailsFound(found.get(), details);
            }
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_WARN(logger, "A search report failed: " << e.fullMessageUtf8());
        } catch (const std::exception& e) {
            LOG4CXX_WARN(logger, "A search report failed: " << e.what());
        }
        m_gate.leave();
    }
    Gate& gate() { return m_gate; }

private:
    SearchResultObserver* const m_observer;
    Gate m_gate;
};

// Bridges of stopped searches. A locator may still report to one from a thread of its own, so
// they stay (closed) until the process ends; each is a few bytes.
std::mutex g_retiredMutex;
std::vector<std::shared_ptr<Bridge>> g_retiredBridges;

void retire(std::shared_ptr<Bridge> bridge) {
    std::lock_guard<std::mutex> lock(g_retiredMutex);
    g_retiredBridges.push_back(std::move(bridge));
}

std::optional<uint32_t> parseIPv4(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

}  // namespace

struct DeviceFinderManager::Search {
    enum class Kind { Broadcast, Manual };
    struct Worker {
        DeviceFramework1Locator* locator = nullptr;
        std::thread thread;
        bool entered = false;
        bool done = false;
    };

    Kind kind = Kind::Broadcast;
    SearchResultObserver* observer = nullptr;
    int port = 0;
    int pacing = 0;
    std::vector<DeviceFramework1Locator*> locators;
    PacingWait pacingWait;
    // Manual range, as host-order numbers in 64 bits, so that 255.255.255.255 ends the walk.
    bool rangeValid = false;
    uint64_t first = 0, last = 0;
    std::wstring password;
    std::vector<std::shared_ptr<Search>> previous;  // stopped and joined by this search's thread

    std::shared_ptr<Bridge> bridge;
    std::thread controller;

    std::mutex mutex;  // guards stop, workers and finished
    std::condition_variable changed;
    bool stop = false;
    bool finished = false;
    std::vector<std::unique_ptr<Worker>> workers;

    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
    bool isOwnThread() {
        const auto self = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(mutex);
        if (controller.get_id() == self)
            return true;
        return std::any_of(workers.begin(), workers.end(),
                           [&](const std::unique_ptr<Worker>& w) { return w->thread.get_id() == self; });
    }

    // Closes the gate, stops the locators and joins the threads. False when called from one of
    // the search's own threads, which cannot be joined there: the caller keeps the search and
    // calls again from elsewhere.
    bool stopAndJoin() {
        bridge->gate().close();
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (isOwnThread()) {
            std::vector<DeviceFramework1Locator*> others;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (auto& worker : workers)
                    if (worker->thread.get_id() != std::this_thread::get_id())
                        others.push_back(worker->locator);
            }
            for (DeviceFramework1Locator* locator : others)
                locator->stopBroadcastObserverSearch();
            return false;
        }
        const auto begun = Common::MonotonicClock::now();
        if (controller.joinable())
            controller.join();
        for (auto& worker : workers) {  // final once the controller is joined
            if (!worker->thread.joinable())
                continue;
            // A stop that came before the locator's start is repeated until its call returns.
            for (;;) {
                try {
                    worker->locator->stopBroadcastObserverSearch();
                } catch (...) {
                    LOG4CXX_WARN(logger, "A locator's stop failed");
                }
                std::unique_lock<std::mutex> lock(mutex);
                if (changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return worker->done; }))
                    break;
            }
            worker->thread.join();
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Common::MonotonicClock::now() - begun);
        if (took > std::chrono::seconds(1))
            LOG4CXX_INFO(logger, "Stopping the search took " << took.count() << " ms");
        retire(bridge);
        return true;
    }

    void stopPrevious() {
        for (auto& old : previous)
            if (!old->stopAndJoin())
                LOG4CXX_WARN(logger, "A search could not be joined");
        previous.clear();
    }
};

std::atomic<DeviceFinderManager*> DeviceFinderManager::s_override{nullptr};

SearchResultObserver::~SearchResultObserver() = default;

DeviceFinderManager& DeviceFinderManager::getInstance() {
    if (DeviceFinderManager* instance = s_override.load())
        return *instance;
    // Never destroyed: the device manager stops it at shutdown, possibly from a static
    // destructor, and locators may report to its bridges until the process ends.
    static DeviceFinderManager* instance = new DeviceFinderManager();
    return *instance;
}

DeviceFinderManager* DeviceFinderManager::setInstanceOverride(DeviceFinderManager* instance) {
    return s_override.exchange(instance);
}

DeviceFinderManager::DeviceFinderManager() = default;

DeviceFinderManager::~DeviceFinderManager() {
    DeviceFinderManager* self = this;
    s_override.compare_exchange_strong(self, nullptr);
    stopSearch(false, 0);
}

void DeviceFinderManager::setPacingWaitForTesting(PacingWait wait) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pacingWait = std::move(wait);
}

void DeviceFinderManager::replaceSearch(std::shared_ptr<Search> search) {
    std::vector<std::shared_ptr<Bridge>> oldBridges;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_current)
            search->previous.push_back(std::move(m_current));
        for (auto& old : m_stopping)
            search->previous.push_back(std::move(old));
        m_stopping.clear();
        for (auto& old : search->previous)
            oldBridges.push_back(old->bridge);
        search->pacingWait = m_pacingWait;
        Search* raw = search.get();  // the search lives until it is joined
        {
            std::lock_guard<std::mutex> searchLock(search->mutex);
            if (search->kind == Search::Kind::Broadcast)
                search->controller = std::thread([raw] { runBroadcast(raw); });
            else
                search->controller = std::thread([raw] { runManual(raw); });
        }
        m_current = std::move(search);
    }
    // No report of the old searches passes from here on; their stops and joins are the new
    // search thread's work.
    for (auto& bridge : oldBridges)
        bridge->gate().close();
    m_changed.notify_all();
}

void DeviceFinderManager::broadcastSearch(int port, SearchResultObserver* observer, int pacing, std::string) {
    if (!observer)
        return;
    auto search = std::make_shared<Search>();
    search->kind = Search::Kind::Broadcast;
    search->observer = observer;
    search->port = port;
    search->pacing = std::max(0, pacing);
    search->bridge = std::make_shared<Bridge>(observer);
    for (const DeviceType* type : DeviceTypeManager::getInstance().getBroadcastTypes())
        if (DeviceFramework1Locator* locator = type->getLocator())
            search->locators.push_back(locator);
    replaceSearch(std::move(search));
}

void DeviceFinderManager::manualSearch(const std::string& firstIPv4, const std::string& lastIPv4, int port,
                                       int deviceTypeId, const std::wstring& password, SearchResultObserver* observer) {
    if (!observer)
        return;
    auto search = std::make_shared<Search>();
    search->kind = Search::Kind::Manual;
    search->observer = observer;
    search->port = port;
    search->password = password;
    search->bridge = std::make_shared<Bridge>(observer);
    const auto first = parseIPv4(firstIPv4);
    const auto last = parseIPv4(lastIPv4);
    search->rangeValid = first && last;
    if (!search->rangeValid)
        LOG4CXX_WARN(logger, "The address range \"" << firstIPv4 << "\" to \"" << lastIPv4 << "\" cannot be read");
    search->first = first.value_or(0);
    search->last = last.value_or(0);
    const auto types = DeviceTypeManager::getInstance().getBroadcastTypes();
    if (deviceTypeId <= 0) {
        for (const DeviceType* type : types)
            if (type->getLocator())
                search->locators.push_back(type->getLocator());
    } else if (static_cast<std::size_t>(deviceTypeId) <= types.size()) {
        if (DeviceFramework1Locator* locator = types[static_cast<std::size_t>(deviceTypeId) - 1]->getLocator())
            search->locators.push_back(locator);
    } else {
        LOG4CXX_WARN(logger, "No device type " << deviceTypeId << " to search for");
    }
    replaceSearch(std::move(search));
}

void DeviceFinderManager::runBroadcast(Search* search) {
    search->stopPrevious();
    for (std::size_t i = 0; i < search->locators.size(); ++i) {
        if (i > 0 && search->pacing > 0) {
            const auto pacing = std::chrono::milliseconds(search->pacing);
            const auto stopped = [&] { return search->stopped(); };
            if (search->pacingWait) {
                if (!search->pacingWait(pacing, stopped))
                    break;
            } else {
                std::unique_lock<std::mutex> lock(search->mutex);
                if (search->changed.wait_for(lock, pacing, [&] { return search->stop; }))
                    break;
            }
        }
        std::unique_lock<std::mutex> lock(search->mutex);
        if (search->stop)
            break;
        auto worker = std::make_unique<Search::Worker>();
        Search::Worker* w = worker.get();
        w->locator = search->locators[i];
        Search* s = search;
        w->thread = std::thread([s, w] {
            {
                std::lock_guard<std::mutex> guard(s->mutex);
                w->entered = true;
            }
            s->changed.notify_all();
            try {
                w->locator->broadcastObserverSearch(s->bridge.get(), static_cast<unsigned>(std::max(0, s->port)));
            } catch (const HalvaneExceptionBase& e) {
                LOG4CXX_WARN(logger, "A locator's search failed: " << e.fullMessageUtf8());
            } catch (const std::exception& e) {
                LOG4CXX_WARN(logger, "A locator's search failed: " << e.what());
            }
            {
                std::lock_guard<std::mutex> guard(s->mutex);
                w->done = true;
            }
            s->changed.notify_all();
        });
        search->workers.push_back(std::move(worker));
        // The next locator's pacing counts from this one's start.
        search->changed.wait(lock, [&] { return w->entered || search->stop; });
    }
}

void DeviceFinderManager::runManual(Search* search) {
    search->stopPrevious();
    if (search->rangeValid && !search->locators.empty()) {
        for (uint64_t address = search->first; address <= search->last; ++address) {
            for (DeviceFramework1Locator* locator : search->locators) {
                if (search->stopped())
                    goto walked;
                try {
                    locator->validateProjectorType(search->bridge.get(), htonl(static_cast<uint32_t>(address)),
                                                   search->port, search->password);
                } catch (const HalvaneExceptionBase& e) {
                    LOG4CXX_INFO(logger, "Validation failed: " << e.fullMessageUtf8());
                } catch (const std::exception& e) {
                    LOG4CXX_INFO(logger, "Validation failed: " << e.what());
                }
            }
        }
    }
walked:
    try {
        search->observer->searchFinished();
    } catch (...) {
        LOG4CXX_WARN(logger, "The end of a search could not be reported");
    }
    {
        std::lock_guard<std::mutex> lock(search->mutex);
        search->finished = true;
    }
    search->changed.notify_all();
}

bool DeviceFinderManager::isSearching() const {
    std::shared_ptr<Search> search;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        search = m_current;
    }
    if (!search)
        return false;
    std::lock_guard<std::mutex> lock(search->mutex);
    return !(search->kind == Search::Kind::Manual && search->finished);
}

void DeviceFinderManager::stopSearch(bool, int) {
    std::vector<std::shared_ptr<Search>> searches;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_current) {
            m_current->requestStop();  // a walk ends at its next address, even before the gate closes
            searches.push_back(std::move(m_current));
        }
        m_current.reset();
        for (auto& old : m_stopping)
            searches.push_back(std::move(old));
        m_stopping.clear();
    }
    std::vector<std::shared_ptr<Search>> unjoined;
    for (auto& search : searches)
        if (!search->stopAndJoin())
            unjoined.push_back(std::move(search));
    if (!unjoined.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& search : unjoined)
            m_stopping.push_back(std::move(search));
    }
    m_changed.notify_all();
}

bool DeviceFinderManager::waitForSearch(int milliseconds) {
    std::shared_ptr<Search> search;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        search = m_current;
    }
    if (!search || search->kind != Search::Kind::Manual)
        return true;
    std::unique_lock<std::mutex> lock(search->mutex);
    return search->changed.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                    [&] { return search->finished; });
}
