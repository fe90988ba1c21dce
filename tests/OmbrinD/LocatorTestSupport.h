#pragma once

#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"
#include <poll.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Communicator;
class DeviceType;

namespace OmbrinTest {

/// What an observer was told of one found projector, read on the thread that reported it.
struct Seen {
    int modelId = 0;
    const DeviceType* type = nullptr;
    bool daventas = false;          // a DaventasDetailedDeviceTemplate
    bool detailed = false;          // an OmbrinDetailedDeviceTemplate (or derived)
    bool identityPending = false;   // of a detailed template
    DeviceTemplateDetails details;  // as kept, asked without a communicator
    std::wstring location;          // of the communicator
};

/// Keeps every template and communicator it is given and what they said when they came.
class RecordingObserver : public BroadcastWorkerObserver {
public:
    ~RecordingObserver() override;
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override;

    /// Waits until `count` projectors were reported; false when `timeout` passed first.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<Seen> seen() const;
    std::size_t count() const;
    /// Runs on the reporting thread after each report, with no lock held.
    void setOnFound(std::function<void()> onFound);

private:
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::vector<std::unique_ptr<DeviceTemplate>> m_templates;
    std::vector<std::unique_ptr<Communicator>> m_communicators;
    std::function<void()> m_onFound;
};

/// The waits of the search on a virtual clock: a wait looks at its descriptors for at most a
/// few real milliseconds and moves the clock by its whole time-out when nothing came; a pause
/// moves the clock and returns at once. Installed for the family's locator while it lives;
/// one at a time.
class VirtualSearchClock {
public:
    struct PollCall {
        std::size_t descriptors;
        int timeoutMs;
    };

    VirtualSearchClock();
    ~VirtualSearchClock();
    VirtualSearchClock(const VirtualSearchClock&) = delete;
    VirtualSearchClock& operator=(const VirtualSearchClock&) = delete;

    std::int64_t nowMs() const { return m_nowMs.load(); }
    std::vector<PollCall> polls() const;
    std::vector<int> pausesMs() const;

private:
    static int poll(pollfd* entries, nfds_t count, int timeoutMs);
    static void sleep(std::chrono::milliseconds duration);

    static std::atomic<VirtualSearchClock*> s_current;
    std::atomic<std::int64_t> m_nowMs{0};
    mutable std::mutex m_mutex;  // guards the two records
    std::vector<PollCall> m_polls;
    std::vector<int> m_pauses;
    OmbrinDeviceFinder::Waits m_waits;
};

/// A loopback address of this test program's own, so that a peer can take the family's fixed
/// port beside the peers of other tests that run at the same time: 127.0.40.<index>.
std::string ownLoopbackAddress(int index);

}  // namespace OmbrinTest
