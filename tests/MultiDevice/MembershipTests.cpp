/*
 * Checks how a group tracks its members: what an empty one answers, when adding or removing counts
 * as a change, and how a liveness query travels through the members. The fakes are owned by each
 * test and handed over as raw pointers, so they are declared before the group and outlive it.
 */
#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "Testing/FakeDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using PlatformTesting::FakeDevice;

namespace {

std::unique_ptr<FakeDevice> namedDevice(const std::wstring& name) {
    FakeDevice::Config config;
    config.name = name;
    config.mac = name;
    return std::make_unique<FakeDevice>(config);
}

}  // namespace

TEST(MultiDevice, AnEmptyGroupHasNoMemberAndIsAlive) {
    MultiDevice group;
    EXPECT_EQ(group.size(), 0);
    EXPECT_EQ(group.getDevice(), nullptr);
    EXPECT_FALSE(group.isBroadcastDevice());
    // With no members there is nobody to fail the query, so the group counts as alive although
    // isCommunicatable is false.
    EXPECT_TRUE(group.isAlive(3));
    EXPECT_FALSE(group.isOffline());
    EXPECT_EQ(group.getId(), L"MULTI DEVICE");
    EXPECT_EQ(group.getModel(), L"MULTI DEVICE");
    EXPECT_EQ(group.getType().getName(), L"MultiDevice");
    EXPECT_TRUE(group.getType().isSameType(&getMultiDeviceType()));
    EXPECT_FALSE(group.isCommunicatable());
}

TEST(MultiDevice, AddingAndRemovingAnswerWhetherMembershipChanged) {
    auto left = namedDevice(L"Left");
    auto right = namedDevice(L"Right");
    MultiDevice group;

    EXPECT_TRUE(group.addDevice(left.get()));
    EXPECT_EQ(group.getName(), L"Left");
    EXPECT_TRUE(group.addDevice(right.get()));
    EXPECT_EQ(group.getName(), L"Right");
    EXPECT_TRUE(group.isBroadcastDevice());

    // A member added again keeps one membership and still names the group.
    EXPECT_FALSE(group.addDevice(left.get()));
    EXPECT_EQ(group.getName(), L"Left");
    EXPECT_EQ(group.size(), 2);
    EXPECT_EQ(group.getDeviceList(), (std::set<Device*>{left.get(), right.get()}));
    // getDevice returns the member with the lowest address, whatever the order of adding, so the
    // expectation is computed from the pointers.
    EXPECT_EQ(group.getDevice(), std::min<Device*>(left.get(), right.get()));
    EXPECT_FALSE(group.addDevice(nullptr));
    EXPECT_EQ(group.size(), 2);

    EXPECT_TRUE(group.removeDevice(left.get()));
    EXPECT_FALSE(group.removeDevice(left.get()));
    EXPECT_FALSE(group.hasDevice(left.get()));
    EXPECT_TRUE(group.hasDevice(right.get()));
    EXPECT_EQ(group.getName(), L"Left");  // removal keeps the name

    group.removeAllDevices();
    EXPECT_EQ(group.size(), 0);
    EXPECT_EQ(group.getName(), L"Left");
    EXPECT_TRUE(left->log().violations().empty());
}

TEST(MultiDevice, ConstructorsTakeEachDeviceOnce) {
    auto a = namedDevice(L"A");
    auto b = namedDevice(L"B");
    // Three pointers, two distinct: the repeated a counts once and the size is 2.
    EXPECT_EQ(MultiDevice(std::vector<Device*>{a.get(), b.get(), a.get()}).size(), 2);
    EXPECT_EQ(MultiDevice(std::set<Device*>{a.get()}).size(), 1);
    MultiDevice single(b.get());
    EXPECT_EQ(single.getDevice(), b.get());
    EXPECT_EQ(single.getName(), L"");  // constructors do not name the group
}

TEST(MultiDevice, AliveOnlyWhenEveryMemberIsAndStopsAtTheFirstThatIsNot) {
    std::vector<std::unique_ptr<FakeDevice>> devices;
    for (const wchar_t* name : {L"A", L"B", L"C"})
        devices.push_back(namedDevice(name));
    MultiDevice group;
    for (auto& device : devices)
        group.addDevice(device.get());
    EXPECT_TRUE(group.isAlive(3));

    // The query starts at the member getDevice returns, which need not be "A", so the test asks
    // the group which one to script.
    FakeDevice* first = static_cast<FakeDevice*>(group.getDevice());
    first->script(L"Device", L"isAlive").returns(false);
    // The successful isAlive above was logged too; without clearing, the counts below would
    // include it.
    for (auto& device : devices)
        device->log().clear();
    EXPECT_FALSE(group.isAlive(3));
    // One call on the failing member and none on the others proves the early stop.
    for (auto& device : devices)
        EXPECT_EQ(device->log().count(L"Device", L"isAlive"), device.get() == first ? 1 : 0);
}
