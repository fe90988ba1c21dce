#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvane::DeviceFramework2::Device {

class Cmd;

/// The power state of a device.
enum EPowerState : int32_t { On = 0, WarmingUp = 1, Standby = 2, CoolingDown = 3 };

/// A numbered slot or item with its name (UTF-8).
struct IndexedItem {
    int32_t index = 0;
    std::string name;
};

inline const IndexedItem kInvalidSlot{-1, "Invalid Slot Index"};
inline const IndexedItem kDisabledSlot{-2, "Disabled Slot Index"};

/// The lens focus: whether it can be driven, its range and where it stands.
struct FocusSettings {
    bool enabled = false;
    int max = 0, min = 0, value = 0;
};

/// Switches the subliminal structured light on or off, triggered from the named GPIO.
struct SSLEnableParameters {
    bool enable = false;
    std::string gpioTrigger;
};

/// Commands held back to run together on several devices.
struct SyncQueueRequestsParameters {
    std::vector<std::shared_ptr<Cmd>> requests;
};

struct SyncPrepareToExecuteParameters {
    std::string master;
    int timeoutInUsec = -1;
};

struct SyncExecuteParameters {
    std::vector<std::string> slaves;
    int timeoutInUsec = -1;
};

/// Told the name of each timed step and its duration in milliseconds.
using TimingProfileCallback = std::function<void(std::string, int64_t)>;

}  // namespace Halvane::DeviceFramework2::Device

/// A picture size in pixels.
struct Resolution {
    int32_t width = 0;
    int32_t height = 0;
};

namespace Halvane {

/// A frequency in hertz, with the range a device may report.
struct Hertz {
    double value = 0;
    static constexpr double kMax = 9223372036.854776;
    static constexpr double kMin = 1.0842021724855043e-10;
};

}  // namespace Halvane

namespace Halvane::DeviceFramework2::ContentLayoutCommands {

/// The part of the content a planar output shows, in content coordinates.
struct PlanarViewport {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

}  // namespace Halvane::DeviceFramework2::ContentLayoutCommands
