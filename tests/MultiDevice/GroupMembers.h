#pragma once

#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "Testing/FakeDevice.h"

#include <memory>
#include <string>
#include <vector>

// Scripted member devices for the group tests: every member offers the interfaces asked for
// and writes its calls into one shared log.
struct GroupMembers {
    explicit GroupMembers(
        int count, std::initializer_list<PlatformTesting::FakeInterface> interfaces = {},
        std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>())
        : log(std::move(log)) {
        for (int i = 0; i < count; ++i) {
            PlatformTesting::FakeDevice::Config config;
            config.name = L"P" + std::to_wstring(i);
            config.mac = config.name;
            config.log = this->log;
            config.with(interfaces);
            devices.push_back(std::make_unique<PlatformTesting::FakeDevice>(config));
        }
    }
    /// A group holding every member.
    std::unique_ptr<MultiDevice> group() const {
        auto made = std::make_unique<MultiDevice>();
        for (const auto& device : devices)
            made->addDevice(device.get());
        return made;
    }
    /// The script of one operation on every member.
    template <class F>
    void scriptEach(const std::wstring& interface, const std::wstring& operation, const F& configure) {
        for (auto& device : devices)
            configure(device->script(interface, operation));
    }

    std::shared_ptr<PlatformTesting::FakeCallLog> log;
    std::vector<std::unique_ptr<PlatformTesting::FakeDevice>> devices;
};
