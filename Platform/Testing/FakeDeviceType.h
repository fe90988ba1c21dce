#pragma once

#include "Testing/Export.h"
#include "Testing/FakeDevice.h"
#include "DeviceHub/DeviceType.h"
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace PlatformTesting {

class FakeDeviceBuilder;
struct FakeBuilderHolder {  // made before the DeviceType base, which borrows the builder
    std::unique_ptr<FakeDeviceBuilder> builder;
};

/// A device type for tests, registered with the DeviceTypeManager under its name, whose
/// builder (when it has one) makes FakeDevices:
/// - from a stored element: it looks level by level, as the offline projector's builder does,
///   for a "device" element and takes its UID (required: "Device UID is invalid"), name and
///   version attributes and its "id" and "connection" children;
/// - from a template or a communicator: the link's location serves as the MAC address.
/// Built devices start from deviceDefaults() (interfaces, resolution, log).
class PLATFORMTESTING_EXPORT FakeDeviceType : private FakeBuilderHolder, public DeviceType {
public:
    /// The process-wide fake type of that name, made and registered on first use; `withBuilder`
    /// counts on that first use only.
    static FakeDeviceType& named(const std::wstring& name, bool withBuilder = true);

    ~FakeDeviceType() override;
    bool isSameType(const DeviceType* other) const override;
    /// Gives the type a locator (borrowed; null: none), for searches in tests.
    using DeviceType::setLocator;

    /// What built devices start from; change it before they are built.
    FakeDevice::Config deviceDefaults() const;
    void setDeviceDefaults(FakeDevice::Config defaults);
    /// Devices its builder built.
    int builds() const { return m_builds; }

private:
    FakeDeviceType(const std::wstring& name, bool withBuilder);
    friend class FakeDeviceBuilder;
    mutable std::mutex m_mutex;  // guards m_defaults
    FakeDevice::Config m_defaults;
    std::atomic<int> m_builds{0};
};

}  // namespace PlatformTesting
