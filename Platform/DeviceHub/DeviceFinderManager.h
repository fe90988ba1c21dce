#pragma once

#include "DeviceHub/Export.h"
#include "DeviceHub/DeviceTemplate.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceFramework1Locator;

/// Receives the results of a search of DeviceFinderManager, on the search's threads.
class PLATFORMDEVICEHUB_EXPORT SearchResultObserver {
public:
    virtual ~SearchResultObserver();
    /// A device was found. `deviceTemplate` stays the manager's (clone it to keep it); answer
    /// true to get its details.
    virtual bool deviceFound(DeviceTemplate* deviceTemplate) = 0;
    /// The details of a device just reported with deviceFound answering true.
    virtual void deviceDetailsFound(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) = 0;
    /// A manual search ended (also when it was stopped): once per manual search.
    virtual void searchFinished() = 0;
};

/// The process-wide search service: broadcast searches through the locators of the broadcast
/// device types, and manual searches over a range of IPv4 addresses.
///
/// Every report of a search passes its gate. stopSearch closes the gate first (waiting for a
/// report in flight), then stops the locators and joins the search's threads; reports that come
/// later (locators may report from threads of their own) are dropped and their objects deleted,
/// so that after stopSearch returns no callback runs. A new search closes the gate of the one
/// before and leaves its stops and joins to the new search's thread, so it returns at once.
/// No locator is called under the manager's lock. Call from any thread.
class PLATFORMDEVICEHUB_EXPORT DeviceFinderManager {
public:
    /// The process-wide service (or the one a test installed with setInstanceOverride). It lives
    /// until the process ends.
    static DeviceFinderManager& getInstance();
    /// Makes getInstance() answer `instance` (null: the process-wide one again); for tests.
    /// Answers the previous override.
    static DeviceFinderManager* setInstanceOverride(DeviceFinderManager* instance);

    DeviceFinderManager();
    /// Stops the search.
    virtual ~DeviceFinderManager();
    DeviceFinderManager(const DeviceFinderManager&) = delete;
    DeviceFinderManager& operator=(const DeviceFinderManager&) = delete;

    /// Starts a search through every broadcast type that has a locator; `pacing` ms pass between
    /// the starts of successive locators (0: none); `port` 0 means any port. `text` is not used.
    /// A broadcast search has no end of its own: it runs until stopped or replaced.
    virtual void broadcastSearch(int port, SearchResultObserver* observer, int pacing, std::string text);
    /// Whether a search runs (a broadcast one until it is stopped).
    virtual bool isSearching() const;
    /// Stops the search; see the class comment. A manual search cut short still sends its one
    /// searchFinished, before this returns.
    virtual void stopSearch(bool userRequested, int reserved);
    /// Asks every address from `firstIPv4` to `lastIPv4` (dotted decimal, both included) through
    /// the candidate types' locators: `deviceTypeId` <= 0 every broadcast type, n > 0 the n-th
    /// broadcast type. Ends with searchFinished on the search's thread, also for an empty range
    /// or an address that cannot be read.
    virtual void manualSearch(const std::string& firstIPv4, const std::string& lastIPv4, int port, int deviceTypeId,
                              const std::wstring& password, SearchResultObserver* observer);
    /// Waits up to `milliseconds` for the manual search to end; true when none runs.
    virtual bool waitForSearch(int milliseconds);

    /// The wait between locator starts; it answers early (false) when `stopped` holds. Tests
    /// install one that records what was asked (null: a real wait).
    using PacingWait = std::function<bool(std::chrono::milliseconds, const std::function<bool()>& stopped)>;
    void setPacingWaitForTesting(PacingWait wait);

    struct Search;

private:
    void replaceSearch(std::shared_ptr<Search> search);
    static void runBroadcast(Search* search);
    static void runManual(Search* search);

    mutable std::mutex m_mutex;  // guards m_current, m_pacingWait and m_stopping
    std::condition_variable m_changed;
    std::shared_ptr<Search> m_current;
    PacingWait m_pacingWait;
    // Searches whose thread stopped itself from within a callback; joined by the next search or
    // the destructor.
    std::vector<std::shared_ptr<Search>> m_stopping;
    static std::atomic<DeviceFinderManager*> s_override;
};
