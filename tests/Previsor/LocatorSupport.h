#pragma once

#include "DeviceManager/Previsor/locator/PrevisorLocator.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/DeviceTemplate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the locator and device tests share: a pipe folder of their own, an injected clock that
// runs every timer fifty times faster and records what was asked, an observer that keeps what
// a search reported, and the short call limit that silent servers are tested with.
namespace PrevisorTest {

/// The call limit the silence tests give, in place of the 10 s default.
constexpr std::chrono::milliseconds kShortCallLimit{100};
/// How long such a test waits for work facing a silent server: far above what the short limit
/// costs, below a single wait of the default limit.
constexpr std::chrono::seconds kSilenceBound{5};

/// Runs `work` on a thread of its own and returns its result; fails the test when it has not
/// ended within kSilenceBound (that is, it waited out the default limit, not the one given).
template <class Work>
auto endsWithinBound(Work work) {
    auto running = std::async(std::launch::async, std::move(work));
    EXPECT_EQ(running.wait_for(kSilenceBound), std::future_status::ready) << "waited out the default limit";
    return running.get();
}

/// A fresh folder for the named pipes of one test, named in HALVANE_PIPE_DIR.
struct PipeFolder {
    PipeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "previsor-pipes-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        ::setenv("HALVANE_PIPE_DIR", path.c_str(), 1);
    }
    ~PipeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

struct FastClock {
    PrevisorLocatorSettings settings() {
        PrevisorLocatorSettings made;
        made.timers = [this](std::chrono::milliseconds delay) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                timers.push_back(delay.count());
            }
            return Dispatcher::monotonicTimer(delay / 50);
        };
        made.sleep = [this](std::chrono::milliseconds time) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                sleeps.push_back(time.count());
            }
            std::this_thread::sleep_for(time / 50);
        };
        return made;
    }
    std::vector<long long> askedTimers() {
        std::lock_guard<std::mutex> lock(mutex);
        return timers;
    }
    std::mutex mutex;
    std::vector<long long> timers, sleeps;
};

struct Reported {
    std::wstring type, location;
};

class KeepingObserver : public BroadcastWorkerObserver {
public:
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override {
        std::unique_ptr<DeviceTemplate> found(deviceTemplate);
        std::unique_ptr<Communicator> link(communicator);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reported.push_back(Reported{link->getType(), found->getLocationDes()});
    }
    std::vector<Reported> reported() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reported;
    }

private:
    std::mutex m_mutex;
    std::vector<Reported> m_reported;
};

}  // namespace PrevisorTest
