#pragma once

#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include <chrono>
#include <functional>

namespace Halvane::KelvraDevice {

/// The waits of a device in one record, so that tests shorten them and see what was asked for:
/// the fixed pauses after the test-pattern display settings, a warp file's activation and
/// drawn boxes, and the time an answer is waited
/// for. A device copies it at construction; the functions are called on the threads that run
/// commands.
struct DeviceTiming {
    /// How long the projector is given to apply new test-pattern display settings.
    std::chrono::milliseconds displaySettingsPause{2000};
    /// How long the projector is given after each request that makes a warp file active.
    std::chrono::milliseconds warpFilePause{2000};
    /// How long the projector is given after each request that draws boxes.
    std::chrono::milliseconds boxesPause{500};
    /// The projector's HTTP port, which warp uploads go to.
    int httpPort = 80;
    /// Sleeps the calling thread; empty: std::this_thread::sleep_for.
    std::function<void(std::chrono::milliseconds)> sleep;
    /// How long the answer to `request` is waited for, given the limit its operation asks for;
    /// empty: that limit.
    std::function<int(const LibKelvra::CPqzMessage& request, int requestedMs)> answerWait;

    /// Sleeps through `sleep`.
    void pause(std::chrono::milliseconds duration) const;
};

}  // namespace Halvane::KelvraDevice
