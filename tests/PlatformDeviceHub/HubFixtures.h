#pragma once

#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"

#include <atomic>
#include <memory>
#include <string>

namespace HubTest {

/// Counts the devices of these fixtures that were deleted.
extern std::atomic<int> deletions;

/// A device written as the plug-ins write theirs: its attributes from the base, then an "id"
/// child and the communicator's "connection" element.
class TestDevice : public Device {
public:
    TestDevice(const DeviceType& type, std::wstring uid, Communicator* communicator = nullptr);
    ~TestDevice() override;
    const DeviceType& getType() const override { return m_type; }
    std::wstring getUID() const override { return m_uid; }
    void toXmlInternal(std::wostream& out, int indent) const override;

    int projectorWidth = -1;  // what the level-scanning builder found
    int projectorHeight = -1;

private:
    const DeviceType& m_type;
    const std::wstring m_uid;
};

/// A type whose builder reads stored "device" elements: UID from the attribute, the id from an
/// "id" child (missing: HalvaneParseException "Device id incorrect"), the link from a
/// "connection" child; a UID of "none" makes no device. With `scanLevels` it looks for its
/// elements as the offline projector's builder does: level by level from the node it is given,
/// and also reads a "Projector" element's size.
class TestBuilder;
struct TestBuilderHolder {  // made before the DeviceType base, which borrows the builder
    std::unique_ptr<TestBuilder> builder;
};

class TestType : private TestBuilderHolder, public DeviceType {
public:
    TestType(const std::wstring& name, bool scanLevels);
    ~TestType() override;
    bool isSameType(const DeviceType* other) const override;
    int builds() const { return m_builds; }

private:
    std::atomic<int> m_builds{0};
    friend class TestBuilder;
};

/// The registered fixture types: "HubTest" reads the element it is given, "OFP" scans levels.
const TestType& hubTestType();
const TestType& levelScanningType();

/// A stored description of a HubTest device.
std::wstring description(const std::wstring& uid, const std::wstring& id = L"7");

/// A device manager with either behaviour at the last hold, without the process-wide one.
class LocalManager : public DeviceManager {
public:
    explicit LocalManager(bool retireAtZero) : DeviceManager(retireAtZero) {}
    /// Takes a device as if this manager had built it.
    Device* take(std::unique_ptr<Device> device) { return takeCreated(std::move(device)); }
};

}  // namespace HubTest
