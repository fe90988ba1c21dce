/*
 * Checks the device interfaces and the small records that travel with them, mostly against a fake
 * device whose configuration decides which interfaces it offers. The busy pattern tests replace
 * the drawing step with a recorder, so they can check where the box would go and which calls reach
 * the device log when it is hidden. The remaining tests cover the type names used for lookup,
 * record setters, point of view commands and observer notification.
 */
#include "Devices/ContentLayoutCommands.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/Observers.h"
#include "Devices/PatternInterfaces.h"
#include "Devices/Values.h"
#include "Testing/FakeDevice.h"
#include "Device/BaseDevice.h"
#include "Device/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;

namespace {

// Refers to the interface's own name instead of copying it, so the table compares the very object
// that callers pass to a lookup.
struct NameCase {
    const std::wstring& name;
    const wchar_t* expected;
};

// Records the points it is asked to draw.
class RecordingBusyPattern : public ProjectorBusyPatternGenerator {
public:
    using ProjectorBusyPatternGenerator::ProjectorBusyPatternGenerator;
    // One entry for each draw request, holding the points passed with it.
    std::vector<std::vector<Point<int, 2>>> drawn;
    // Makes visible whether the base class found a user test pattern on the device it was given.
    bool hasUserTestPattern() const { return m_userTestPattern != nullptr; }

protected:
    // Stands in for the real drawing and sends nothing to the device, so the log afterwards shows
    // only what hiding did.
    void drawProjectorBusyPattern(const std::vector<Point<int, 2>>& points) override { drawn.push_back(points); }
};

}  // namespace

// These names are lookup keys: getInterface() is called with one of them in the observer test
// below. Changing a name changes what such a lookup has to ask for.
TEST(DeviceInterfaces, EachTypeNameIsItsClassName) {
    const NameCase cases[] = {
        {WarpInterface::interfaceTypeName, L"WarpInterface"},
        {BlendingInterface::interfaceTypeName, L"BlendingInterface"},
        {BlackLevelInterface::interfaceTypeName, L"BlackLevelInterface"},
        {MaskingInterface::interfaceTypeName, L"MaskingInterface"},
        {TilingInterface::interfaceTypeName, L"TilingInterface"},
        {WarpPreviewInterface::interfaceTypeName, L"WarpPreviewInterface"},
        {TestPatternInterface::interfaceTypeName, L"TestPatternInterface"},
        {UserTestPatternInterface::interfaceTypeName, L"UserTestPatternInterface"},
        {UploadTestPatternInterface::interfaceTypeName, L"UploadTestPatternInterface"},
        {CheckPatternInterface::interfaceTypeName, L"CheckPatternInterface"},
        {IdentifyProjectorTestPatternInterface::interfaceTypeName, L"IdentifyProjectorTestPatternInterface"},
        {PreWarpBlockPatternInterface::interfaceTypeName, L"PreWarpBlockPatternInterface"},
        {ProjectorBlockPatternInterface::interfaceTypeName, L"ProjectorBlockPatternInterface"},
        {GridTestPatternInterface::interfaceTypeName, L"GridTestPatternInterface"},
        {ProjectorBusyInterface::interfaceTypeName, L"ProjectorBusyInterface"},
        {StatusInterface::interfaceTypeName, L"StatusInterface"},
        {ControlInterface::interfaceTypeName, L"ControlInterface"},
        {ModelInterface::interfaceTypeName, L"ModelInterface"},
        {IGInterface::interfaceTypeName, L"IGInterface"},
        {ColorInterface::interfaceTypeName, L"ColorInterface"},
        {GammaInterface::interfaceTypeName, L"GammaInterface"},
        {DynamicStatusInterface::interfaceTypeName, L"DynamicStatusInterface"},
        {OSDInterface::interfaceTypeName, L"OSDInterface"},
        {RemoteInterface::interfaceTypeName, L"RemoteInterface"},
        {LanguageInterface::interfaceTypeName, L"LanguageInterface"},
        {RelativeLensInterface::interfaceTypeName, L"RelativeLensInterface"},
        {MenuInterface::interfaceTypeName, L"MenuInterface"},
        {NetworkInterface::interfaceTypeName, L"NetworkInterface"},
        {FirmwareInterface::interfaceTypeName, L"FirmwareInterface"},
        {InterrogatorInterface::interfaceTypeName, L"InterrogatorInterface"},
        {LensInterface::interfaceTypeName, L"LensInterface"},
        {LampInterface::interfaceTypeName, L"LampInterface"},
        {LampLOCInterface::interfaceTypeName, L"LampLOCInterface"},
    };
    // One side is a std::wstring, so this compares the characters and not the pointers.
    for (const auto& c : cases)
        EXPECT_EQ(c.name, c.expected);
}

TEST(ProjectorBusyPattern, DrawsOneBoxAtTheNativeCentreAndHidesInOrder) {
    // Offers both interfaces the pattern works with: the status for the native size and the user
    // test pattern for clearing.
    FakeDevice device(FakeDevice::Config().with({FakeInterface::Status, FakeInterface::UserTestPattern}));
    RecordingBusyPattern busy(&device);
    EXPECT_EQ(busy.getInterfaceType(), L"ProjectorBusyInterface");
    EXPECT_EQ(busy.getDevice(), &device);
    ASSERT_TRUE(busy.hasUserTestPattern());
    busy.showProjectorBusy();
    // The size is asserted before indexing, since a failed ASSERT leaves the test before an empty
    // vector is read. One request with one point means a single box.
    ASSERT_EQ(busy.drawn.size(), 1u);
    ASSERT_EQ(busy.drawn[0].size(), 1u);
    // (960, 600) is the centre of a 1920 x 1200 picture.
    EXPECT_EQ(busy.drawn[0][0].x, 960);
    EXPECT_EQ(busy.drawn[0][0].y, 600);

    busy.hideProjectorBusy();
    // The order is part of the contract: the pattern is cleared first and flushed second, each
    // once and each with false. An extra or swapped call fails the comparison of the whole list.
    const std::vector<std::wstring> expected = {L"UserTestPatternInterface::clearUserTestPattern(false)",
                                                L"UserTestPatternInterface::flushUserTestPattern(false)"};
    EXPECT_EQ(device.log().texts(L"UserTestPatternInterface"), expected);
}

TEST(ProjectorBusyPattern, FallsBackWithoutStatusAndStaysQuietWithoutUserPattern) {
    // Without a status interface there is no native size to halve, so the box goes to (960, 540),
    // the centre of 1920 x 1080. The vertical value differs from the 600 above, which tells the
    // fallback from a size that was read.
    FakeDevice noStatus(FakeDevice::Config().with({FakeInterface::UserTestPattern}));
    RecordingBusyPattern busy(&noStatus);
    busy.showProjectorBusy();
    ASSERT_EQ(busy.drawn.size(), 1u);
    ASSERT_EQ(busy.drawn[0].size(), 1u);
    EXPECT_EQ(busy.drawn[0][0].x, 960);
    EXPECT_EQ(busy.drawn[0][0].y, 540);

    FakeDevice::Config unknownSize;
    // The status interface is present here but reports a width without a height. An incomplete
    // size is not used in part: the fallback centre applies, giving 540 again.
    unknownSize.nativeResolution = {1920};
    unknownSize.with({FakeInterface::Status});
    FakeDevice bare(unknownSize);
    RecordingBusyPattern quiet(&bare);
    EXPECT_FALSE(quiet.hasUserTestPattern());
    // With no user test pattern to clear, hiding must neither fail nor leave a call in the log.
    quiet.hideProjectorBusy();
    EXPECT_TRUE(bare.log().texts(L"UserTestPatternInterface").empty());
    // at() throws on an empty list, so a missing point shows up as a test failure instead of an
    // undefined read.
    EXPECT_EQ(quiet.busyPoints().at(0).y, 540);

    // A null device is accepted. Hiding then does nothing, and the points still come from the
    // fallback.
    RecordingBusyPattern detached(nullptr);
    EXPECT_EQ(detached.getDevice(), nullptr);
    detached.hideProjectorBusy();
    EXPECT_EQ(detached.busyPoints().at(0).x, 960);
}

TEST(DeviceInterfaces, FirstUploadSlotIsAboveTheBuiltInPatterns) {
    EXPECT_EQ(InternalTestPattern::getDefaultFirstUploadSlot(), 1000);
}

TEST(DeviceRecords, MenuItemsReadWholeNumbersAndRecordsKeepWhatTheirSettersGet) {
    // Menu properties are stored as text and getInt() converts them on request. Text that is no
    // number, such as "x", and a property that was never set both give 0, so the result alone does
    // not tell them from a real 0.
    MenuItem item;
    item.props[MenuItemProp2] = L"42";
    item.props[MenuItemProp3] = L"-7";
    item.props[MenuItemProp4] = L"x";
    EXPECT_EQ(item.getInt(MenuItemProp2), 42);
    EXPECT_EQ(item.getInt(MenuItemProp3), -7);
    EXPECT_EQ(item.getInt(MenuItemProp4), 0);
    EXPECT_EQ(item.getInt(MenuItemProp8), 0);

    EventStatus status;
    // Progress is passed as the value followed by its maximum: 3 of 10 overall, and 1 of 2 for the
    // task.
    status.setOverallProgress(3, 10);
    status.setTaskProgress(1, 2);
    status.setTaskName(L"flash");
    status.setTimeRemaining(30);
    status.setState(2);
    EXPECT_EQ(status.overallValue, 3);
    EXPECT_EQ(status.overallMax, 10);
    EXPECT_EQ(status.taskValue, 1);
    EXPECT_EQ(status.taskMax, 2);
    EXPECT_EQ(status.taskName, L"flash");
    EXPECT_EQ(status.timeRemaining, 30);
    EXPECT_EQ(status.state, 2);

    LampHistoryBean lamp;
    lamp.setHours(1200);
    lamp.setSerialNumber(L"S1");
    lamp.setStrikes(40);
    lamp.setInstallTime(L"2024-01-01");
    lamp.setType(L"X");
    EXPECT_EQ(lamp.hours, 1200);
    EXPECT_EQ(lamp.serialNumber, L"S1");
    EXPECT_EQ(lamp.strikes, 40);
    EXPECT_EQ(lamp.installTime, L"2024-01-01");
    EXPECT_EQ(lamp.type, L"X");
}

TEST(DeviceInterfaces, PointOfViewCommandsCarryTheRecordAndABareDeviceRefusesThem) {
    namespace L = Halvane::DeviceFramework2::ContentLayoutCommands;
    namespace D2 = Halvane::DeviceFramework2::Device;
    PointOfView view;
    view.yaw = 12.5;
    view.bottom = -3;
    // The command takes the view when it is constructed, and getValue() hands back the same
    // fields.
    const L::SetPointOfView set(view);
    EXPECT_DOUBLE_EQ(set.getValue().yaw, 12.5);
    EXPECT_DOUBLE_EQ(set.getValue().bottom, -3);
    L::GetPointOfView get;
    // A get command has no result until it has been executed.
    EXPECT_FALSE(get.hasResult());
    // This device has had no command support added, so both the get and the set have to end in an
    // exception instead of being dropped silently.
    D2::BaseDevice bare;
    EXPECT_THROW(D2::execSync(bare, L::GetPointOfView()), D2::Exceptions::CommandNotSupportedException);
    EXPECT_THROW(D2::execSync(bare, set), D2::Exceptions::CommandNotSupportedException);
}

TEST(DeviceObservers, AnObserverHearsOnlyWhatItOverridesThroughTheBaseOperations) {
    // Overrides a single notification. The others fall through to the base class, where they must
    // be harmless to call.
    struct PowerOnly : ControlObserver {
        std::vector<unsigned> powers;
        void powerChanged(unsigned value) override { powers.push_back(value); }
    } observer;
    // Calling through the base type shows that the override is reached by virtual dispatch, as it
    // would be by a caller that knows only ControlObserver.
    ControlObserver& base = observer;
    base.autoSetupEnabledChanged(true);
    base.powerChanged(10);
    base.inputListChanged({{1, L"HDMI"}});
    base.powerChanged(1);
    // Exactly the two power values arrive, in the order sent. The setup and input list
    // notifications leave no trace.
    EXPECT_EQ(observer.powers, (std::vector<unsigned>{10, 1}));

    // Observers register on an interface without being owned by it.
    FakeDevice device(FakeDevice::Config().with({FakeInterface::Control}));
    // Looks the interface up by its type name. It comes from the device and is not deleted here.
    BaseInterface* control = device.getInterface(ControlInterface::interfaceTypeName);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->hasObservers());
    control->registerObserver(&observer);
    EXPECT_TRUE(control->hasObservers());
    // Removal goes by the same pointer that was registered. Taking out the sole observer makes
    // hasObservers() false again.
    control->deregisterObserver(&observer);
    EXPECT_FALSE(control->hasObservers());
}
