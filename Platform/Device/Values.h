#pragma once

#include <cstdint>
#include <string>

namespace Halvane::DeviceFramework2::Device {

/// The power state of a device.
enum EPowerState : int32_t { On = 0, WarmingUp = 1, Standby = 2, CoolingDown = 3 };

/// A numbered slot or item with its name (UTF-8).
struct IndexedItem {
    int32_t index = 0;
    std::string name;
};

inline const IndexedItem kInvalidSlot{-1, "Invalid Slot Index"};
inline const IndexedItem kDisabledSlot{-2, "Disabled Slot Index"};

}  // namespace Halvane::DeviceFramework2::Device

/// A picture size in pixels.
struct Resolution {
    int32_t width = 0;
    int32_t height = 0;
};
