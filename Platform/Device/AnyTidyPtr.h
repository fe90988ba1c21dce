#pragma once

#include <functional>
#include <memory>

namespace Halvane::DeviceFramework2::Device {

/// An owning pointer whose clean-up is whatever keeps the object alive: deleting it, or
/// handing a device back to its device manager.
template <class T>
using any_tidy_ptr = std::unique_ptr<T, std::function<void(T*)>>;

}  // namespace Halvane::DeviceFramework2::Device
