#pragma once

#include "DeviceManager/Tessaly/discovery/TessalyManager.h"
#include "Common/DelayedCall.h"
#include "Common/Network/NetworkAdapters.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// The media servers heard on the network. One discovery thread listens for presence packets
/// and, whenever that listener stops, for health packets, pausing after both have stopped; every
/// valid packet records its manager, once per address, in the order first heard, and nothing is
/// ever removed. Destruction stops the thread: it clears running and joins, which a receive
/// notices within DatagramListening::stopCheckMs and a pause at once.
/// Thread rule: record runs on the discovery thread only; managers, start and the destructor on
/// any other thread (never on the discovery thread).
class TessalyListener {
public:
    /// Managers kept at most; a further one is logged once and dropped.
    static constexpr std::size_t maxManagers = 64;
    /// The health packets' port.
    static constexpr std::uint16_t healthPort = 8992;

    /// What a test changes of the listener; the process-wide one keeps the defaults.
    struct Options {
        /// The adapters whose interfaces join the groups; empty: the system's.
        std::function<NetworkAdapters::AdapterList()> adapters;
        /// Called on the discovery thread with the port of each listener once it listens.
        std::function<void(std::uint16_t port)> listening;
        /// The first wait of TessalyDiscovery::getManagers; empty: a real sleep.
        std::function<void(std::chrono::milliseconds)> sleep;
        int stopCheckMs = 250;
    };

    TessalyListener();
    explicit TessalyListener(Options options);
    ~TessalyListener();
    TessalyListener(const TessalyListener&) = delete;
    TessalyListener& operator=(const TessalyListener&) = delete;

    /// The listener of this loaded plug-in, made on first use, stopped when the library goes.
    static TessalyListener& instance();
    /// Starts the discovery thread of instance() once; an exception leaves to the caller, and a
    /// later call tries again.
    static void start();
    /// start for this listener.
    void startOnce();

    /// Adds `manager` unless one of its address is recorded; the first record of an address stays
    /// as it is. Journals and logs what was found.
    void record(const TessalyManager& manager);
    /// A copy of the recorded managers, in the order first heard.
    std::vector<TessalyManager> managers() const;
    bool empty() const;

    /// Runs `wait` once in this listener's life: callers that come during it wait for it, later
    /// ones return at once.
    void waitOnce(const std::function<void()>& wait);
    /// The first wait of TessalyDiscovery::getManagers, as Options::sleep gives it.
    void sleepFor(std::chrono::milliseconds duration) const;
    /// The adapters as Options::adapters gives them.
    NetworkAdapters::AdapterList adapters() const;

    /// True from construction until destruction; the stop flag of the datagram listeners.
    std::atomic<bool> running{true};

private:
    void initOnce();
    void discoveryLoop(bool includeLoopback);
    void listen(std::uint16_t port, const char* group, bool includeLoopback,
                std::function<void(std::vector<std::uint8_t>)> handler);
    /// Waits `duration` or until the listener stops.
    void pause(std::chrono::milliseconds duration);

    const Options m_options;
    std::once_flag m_started;
    std::once_flag m_waited;

    mutable std::mutex m_lock;               // guards m_managers and m_fullLogged
    std::vector<TessalyManager> m_managers;  // in the order first heard; never changed
    bool m_fullLogged = false;

    std::mutex m_pauseMutex;  // with m_pauseWake: ends a pause when running is cleared
    std::condition_variable m_pauseWake;

    std::unique_ptr<DelayedCall> m_thread;  // empty until started; joined by the destructor
};

/// The managers a search tries.
namespace TessalyDiscovery {

/// The configured mediaServerAddress first (without domain, or the domain of the recorded
/// manager of that address), then the recorded managers; with none recorded, the machine's own
/// IPv4 addresses. The first call that finds nothing recorded starts discovery and waits
/// tessalyDelayDiscoveryTime once. A configured address with a group that is no number throws
/// the parse's std::invalid_argument or std::out_of_range.
std::vector<TessalyManager> getManagers();
std::vector<TessalyManager> getManagers(TessalyListener& listener);

}  // namespace TessalyDiscovery
