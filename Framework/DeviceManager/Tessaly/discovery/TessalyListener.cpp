/*
 * Finds media servers by listening for their multicast packets on a background thread and offers
 * the result as a list of managers to try. The thread alternates between a presence and a health
 * listener; a datagram that parses becomes a manager through record, which shares the list with
 * callers under m_lock. getManagers starts the thread on demand, waits once for first answers, and
 * merges the recorded managers with the configured address or falls back to the machine's own
 * addresses. Shutdown clears running, wakes a pause and joins the thread.
 */
#include "DeviceManager/Tessaly/discovery/TessalyListener.h"
#include "DeviceManager/Tessaly/discovery/TessalyPackets.h"
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Common/Network/DatagramListener.h"
#include "journaling/Context.h"
#include "journaling/Mediator.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr const char* journalDescriptor = "TSY Discovery";
// Both groups lie in the administratively scoped multicast range, so a host receives their packets
// only on interfaces that have joined the group.
constexpr const char* presenceGroup = "239.0.0.30";
constexpr const char* healthGroup = "239.0.0.11";

void journalAndLog(const std::string& text) {
    Halvane::Journaling::yo(journalDescriptor, text, Halvane::Journaling::Severity::Note);
    LOG4CXX_INFO(TessalyLoggers::discovery, text);
}

}  // namespace

TessalyListener::TessalyListener() : TessalyListener(Options()) {}

TessalyListener::TessalyListener(Options options) : m_options(std::move(options)) {}

TessalyListener::~TessalyListener() {
    {
        // The flag is cleared under the mutex that pause holds while it tests it. Otherwise the
        // change and the notify could fall between that test and the start of the wait, and the
        // destructor would sit out the whole backoff.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        running = false;
    }
    m_pauseWake.notify_all();
    m_thread.reset();  // cancels a start not yet run, or waits for the loop to see the flag
}

TessalyListener& TessalyListener::instance() {
    // The journal's mediator is made first so that it outlives the listener: the discovery thread
    // may journal until the listener's destructor has joined it.
    Halvane::Journaling::getGlobalMediator();
    static TessalyListener listener;
    return listener;
}

void TessalyListener::start() {
    instance().startOnce();
}

void TessalyListener::startOnce() {
    // Callers that arrive during the first start block until initOnce has returned, so the thread
    // object exists for all of them.
    std::call_once(m_started, [this] { initOnce(); });
}

void TessalyListener::initOnce() {
    LOG4CXX_INFO(TessalyLoggers::discovery, "initializing once (per DLL)");
    // Read once, here: a later change of developerMode does not reach the thread that is already
    // running.
    const bool includeLoopback = TessalySettings::developerMode.value();
    m_thread = std::make_unique<DelayedCall>([this, includeLoopback] { discoveryLoop(includeLoopback); }, 0);
}

// One round is presence, health, then a pause, and the next round begins with presence again. Each
// listen call blocks until its listener stops, so the two are not heard at the same time. The
// presence port and the backoff are read anew each round and follow changes in the settings.
void TessalyListener::discoveryLoop(bool includeLoopback) {
    while (running) {
        LOG4CXX_INFO(TessalyLoggers::discovery, "starting TessalyMultiUserPresencePacket listener");
        const auto presencePort =
            static_cast<std::uint16_t>(TessalySettings::tessalyMultiUserPresencePacketPort.value());
        listen(presencePort, presenceGroup, includeLoopback, [this](std::vector<std::uint8_t> datagram) {
            // The constructor throws on a malformed datagram, so record is reached only with a
            // fully checked packet.
            const TessalyMultiUserPresencePacket packet(datagram);
            record(TessalyManager{packet.address, static_cast<std::int32_t>(packet.domain)});
        });
        LOG4CXX_INFO(TessalyLoggers::discovery, "starting TessalyHealthPacket listener");
        listen(healthPort, healthGroup, includeLoopback, [this](std::vector<std::uint8_t> datagram) {
            const TessalyHealthPacket packet(datagram);
            // Health packets carry no domain, hence the empty optional.
            record(TessalyManager{packet.address, std::nullopt});
        });
        LOG4CXX_INFO(TessalyLoggers::discovery, "stopped listening for packets");
        // When the listeners ended because of shutdown, this leaves without journaling a failure
        // or starting a backoff.
        if (!running)
            return;
        const int backoff = TessalySettings::tessalyDelayDiscoveryBackoff.value();
        journalAndLog("discovery failed, backing off for " + std::to_string(backoff) + " milliseconds");
        pause(std::chrono::milliseconds(backoff));
    }
}

void TessalyListener::listen(std::uint16_t port, const char* group, bool includeLoopback,
                             std::function<void(std::vector<std::uint8_t>)> handler) {
    Halvane::DatagramListening listening;
    listening.stopCheckMs = m_options.stopCheckMs;
    listening.adapters = m_options.adapters;
    listening.listening = m_options.listening;
    // running is handed over as the stop flag, which is how clearing it in the destructor ends a
    // blocking receive.
    Halvane::listenForAndProcessDatagram(running, Halvane::IPv4Address::parse(group), port, includeLoopback,
                                         std::move(handler), listening);
}

void TessalyListener::pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    // The predicate makes the wait return at once if the listener has already stopped and ignores
    // spurious wake-ups. A negative backoff, such as -5, is treated as 0.
    m_pauseWake.wait_for(lock, std::max(duration, std::chrono::milliseconds(0)), [this] { return !running; });
}

void TessalyListener::record(const TessalyManager& manager) {
    bool full = false;
    {
        // The lock covers the search and the insertion but not the journaling further down, so
        // slow logging does not hold up callers of managers().
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the address is compared. A server first heard through a health packet therefore
        // stays without a domain even if a presence packet names one later.
        const bool known = std::any_of(m_managers.begin(), m_managers.end(),
                                       [&](const TessalyManager& m) { return m.address == manager.address; });
        if (known)
            return;
        // With 64 managers kept, the 65th new address sets m_fullLogged and is logged after the
        // lock is released; the 66th returns silently. This keeps a busy network from flooding the
        // log.
        if (m_managers.size() >= maxManagers) {
            if (m_fullLogged)
                return;
            m_fullLogged = true;
            full = true;
        } else {
            m_managers.push_back(manager);
        }
    }
    if (full) {
        LOG4CXX_WARN(TessalyLoggers::discovery, "TSY Discovery keeps " << maxManagers << " managers; "
                                                                       << manager.address.toString()
                                                                       << " and any further ones are not kept");
        return;
    }
    journalAndLog(manager.domain ? "TSY Manager for domain " + std::to_string(*manager.domain) + " found at " +
                                       manager.address.toString()
                                 : "TSY found at " + manager.address.toString());
}

std::vector<TessalyManager> TessalyListener::managers() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_managers;
}

bool TessalyListener::empty() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_managers.empty();
}

void TessalyListener::waitOnce(const std::function<void()>& wait) {
    // If wait throws, the flag stays unset and the next caller waits instead.
    std::call_once(m_waited, wait);
}

void TessalyListener::sleepFor(std::chrono::milliseconds duration) const {
    if (m_options.sleep)
        m_options.sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

NetworkAdapters::AdapterList TessalyListener::adapters() const {
    return m_options.adapters ? m_options.adapters() : NetworkAdapters::adapters();
}

namespace TessalyDiscovery {

std::vector<TessalyManager> getManagers() {
    return getManagers(TessalyListener::instance());
}

std::vector<TessalyManager> getManagers(TessalyListener& listener) {
    // The thread is started before the wait, which gives it time to hear something. Later calls
    // that still find nothing recorded skip the wait and go straight on.
    if (listener.empty()) {
        listener.startOnce();
        listener.waitOnce([&listener] {
            listener.sleepFor(std::chrono::milliseconds(TessalySettings::tessalyDelayDiscoveryTime.value()));
        });
    }
    std::vector<TessalyManager> result;
    std::optional<Halvane::IPv4Address> configured;
    const std::string configuredText = TessalySettings::mediaServerAddress.value();
    if (!configuredText.empty())
        configured = Halvane::IPv4Address::parse(configuredText);
    if (configured)
        result.push_back(TessalyManager{*configured, std::nullopt});

    // Works on a copy, so the discovery thread may add managers meanwhile.
    const std::vector<TessalyManager> recorded = listener.managers();
    if (!recorded.empty()) {
        for (const TessalyManager& manager : recorded) {
            // The configured entry was pushed first, so front() is that entry; it takes over the
            // domain instead of appearing twice. With A configured and B, then A with domain 3
            // recorded, the result is A with domain 3, then B.
            if (configured && manager.address == *configured)
                result.front().domain = manager.domain;
            else
                result.push_back(manager);
        }
        return result;
    }
    const std::string text = "no devices discovered, reverting to local IP list";
    Halvane::Journaling::yo(journalDescriptor, text, Halvane::Journaling::Severity::Note);
    LOG4CXX_WARN(TessalyLoggers::discovery, text);
    const bool includeLoopback = TessalySettings::developerMode.value();
    for (const Halvane::IPv4Address& address :
         NetworkAdapters::localIPv4Addresses(listener.adapters(), includeLoopback))
        if (!configured || address != *configured)
            result.push_back(TessalyManager{address, std::nullopt});
    return result;
}

}  // namespace TessalyDiscovery
