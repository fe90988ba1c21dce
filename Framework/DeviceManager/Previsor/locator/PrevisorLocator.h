#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "DeviceManager/Previsor/device/Previsor.h"
#include "DeviceManager/Previsor/discovery/Dispatcher.h"
#include "DeviceHub/Locator.h"
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/// What a Previsor search waits for and where it looks.
struct PREVISOR_EXPORT PrevisorLocatorSettings {
    /// The local server's pipe.
    std::wstring localPipe = L"\\\\.\\pipe\\Prelumen";
    std::string group = "239.192.1.68";
    uint16_t groupPort = 8068;
    std::chrono::milliseconds probeInterval{500};
    /// How long the multicast discovery runs.
    std::chrono::milliseconds discoveryTime{5000};
    /// How long detectDevices waits before it stops the search.
    std::chrono::milliseconds blockingWait{5000};
    /// The timers of the discovery's dispatcher.
    Dispatcher::TimerFactory timers = &Dispatcher::monotonicTimer;
    /// How long each question to a server or endpoint waits for its answer: a silent one is
    /// skipped after it.
    std::chrono::milliseconds callTimeout{Previsor::kCallTimeoutMs};
    /// How detectDevices waits.
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds time) {
        std::this_thread::sleep_for(time);
    };
};

/// Finds Previsor projectors: first those of the Prelumen server on this computer (asked over
/// its named pipe), then those of the servers that answer the multicast probe (asked over TCP
/// at the port they announce). A server that answers wrongly or not at all is skipped.
///
/// Thread rule: searches are started and stopped from one thread; the observer is called on
/// the search's own thread, which stop and the destructor join.
class PREVISOR_EXPORT PrevisorLocator : public DeviceFramework1Locator {
public:
    using Settings = PrevisorLocatorSettings;

    PrevisorLocator();

    explicit PrevisorLocator(Settings settings);
    /// Waits for a running search.
    ~PrevisorLocator() override;

    /// Searches for the blocking wait, then hands out what was found with its details.
    void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port, int timeoutMs,
                       const std::wstring& password) override;
    /// Waits for the previous search, then starts one on a thread of its own and returns.
    void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) override;
    /// Waits until the search has ended: it cannot be cut short.
    void stopBroadcastObserverSearch() override;
    /// False: Previsor projectors are not validated by address.
    bool validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                               const std::wstring& password) override;

    /// What a search reads of the servers: the endpoints the local server lists over `local`
    /// (borrowed), a pipe for each name ("Prelumen::getProjectorPipes") that a pipe takes.
    /// Raises what the call raises.
    static std::vector<std::unique_ptr<Communicator>> askLocalEndpoints(Communicator* local,
                                                                        std::chrono::milliseconds timeout);
    /// The TCP port a server's answer to the probe announces: a decimal number as the server
    /// writes it (leading white space, a sign, digits); none without digits or beyond an int.
    static std::optional<int> announcedPort(const std::string& answer);
    /// The endpoints' ports a server lists over `server` (borrowed;
    /// "Prelumen::getProjectorPorts"), each a decimal number as above; none when one is not.
    /// Raises what the call raises.
    static std::optional<std::vector<int>> askEndpointPorts(Communicator* server, std::chrono::milliseconds timeout);

private:
    void search(BroadcastWorkerObserver* observer) const;
    void searchPrelumenPipe(BroadcastWorkerObserver* observer) const;
    void discoverPrelumenServers(BroadcastWorkerObserver* observer) const;
    void queryPrelumenServer(BroadcastWorkerObserver* observer, const std::string& address,
                             const std::string& answer) const;

    const Settings m_settings;
    std::thread m_worker;
};
