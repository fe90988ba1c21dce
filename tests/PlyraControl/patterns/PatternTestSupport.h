#pragma once

#include "Testing/FakeDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace PatternTest {

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;

/// A recording device with exactly these interfaces; its native resolution answers through
/// scripted commands, so that the log holds nothing but what the pattern code asked for.
inline std::unique_ptr<FakeDevice> makeDevice(std::initializer_list<FakeInterface> interfaces, int width = 1920,
                                              int height = 1080) {
    namespace D2 = Halvane::DeviceFramework2::Device;
    FakeDevice::Config config;
    config.uid = L"pattern-device";
    config.with(interfaces);
    config.scriptCommand<D2::GetNativeResolutionWidth>().scriptCommand<D2::GetNativeResolutionHeight>();
    auto device = std::make_unique<FakeDevice>(config);
    device->command<D2::GetNativeResolutionWidth>().returns(width);
    device->command<D2::GetNativeResolutionHeight>().returns(height);
    return device;
}

/// Every call the device received, as "Interface::operation(arguments)".
inline std::vector<std::wstring> callsOf(const FakeDevice& device) {
    return device.log().texts();
}

}  // namespace PatternTest
