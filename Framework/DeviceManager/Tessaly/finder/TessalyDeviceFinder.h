#pragma once

#include "DeviceManager/Tessaly/discovery/TessalyManager.h"
#include "DeviceHub/Locator.h"
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace Halvane {

/// Searches the media servers that discovery knows of for their outputs, and offers each as a
/// template. The framework searches on its search thread and stops from any thread: the state
/// is the only shared member, and atomic. A survey holds the automation lock from its connect
/// to its disconnect.
class TessalyDeviceFinder : public DeviceFramework1Locator {
public:
    enum State : std::int32_t { Running = 0, Stopping = 1, Stopped = 2 };

    /// What a test changes; the plug-in's finder keeps the defaults.
    struct Options {
        /// The managers a search tries; empty: TessalyDiscovery::getManagers.
        std::function<std::vector<TessalyManager>()> managers;
        /// The wait of a stop; empty: a real sleep.
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    TessalyDeviceFinder();
    explicit TessalyDeviceFinder(Options options);
    ~TessalyDeviceFinder() override;

    /// The plug-in's finder, made on first use from any thread.
    static TessalyDeviceFinder& instance();

    /// Does nothing: media servers are found by discovery only.
    void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port, int timeoutMs,
                       const std::wstring& password) override;
    /// Surveys each manager, and those that failed once more, unless stopped meanwhile.
    void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) override;
    /// At once when stopped; else asks the search to stop and waits tessalyDelayStopSearching.
    void stopBroadcastObserverSearch() override;
    /// Surveys the media server whose address bytes are `address` (lowest-order byte first)
    /// in domain `number`.
    bool validateProjectorType(BroadcastWorkerObserver* observer, std::uint32_t address, int number,
                               const std::wstring& typeText) override;

    /// Reports a template for each output of the manager's media server, in site then device
    /// order; with `honourStop` it ends early once a stop is asked. False when it cannot connect.
    virtual bool locateOutputDevicesAt(TessalyManager manager, BroadcastWorkerObserver* observer, bool honourStop);

    State state() const { return State(m_state.load()); }

private:
    bool stopAsked(bool honourStop) const { return honourStop && m_state.load() != Running; }

    const Options m_options;
    std::atomic<std::int32_t> m_state{Stopped};
};

}  // namespace Halvane
