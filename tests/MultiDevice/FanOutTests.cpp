#include "GroupMembers.h"

#include "DeviceManager/MultiDevice/GroupControls.h"
#include "DeviceManager/MultiDevice/Operation.h"
#include "DeviceManager/MultiDevice/OperationApplier.h"
#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"
#include "Devices/ControlInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlatformTesting::FakeInterface;
using namespace std::chrono_literals;

namespace {

ControlInterface& controlOf(MultiDevice& group) {
    return *dynamic_cast<ControlInterface*>(group.getInterface(ControlInterface::interfaceTypeName));
}

// Records every write with its flag and count, as a member's link would carry it.
class RecordingCommunicator : public Communicator {
public:
    struct Write {
        std::string bytes;
        bool flag;
        int n;
    };
    std::wstring getType() const override { return L"RECORDING"; }
    std::wstring getLocationDes() const override { return L"recording"; }
    void writeBytes(const char* data, int length, bool flag, int n) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writes.push_back(Write{std::string(data, static_cast<size_t>(length)), flag, n});
    }
    std::vector<Write> writes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

protected:
    int readInternal(char*, int, int) override { return -1; }
    void writeInternal(const char*, int) override {}
    void connectInternal() override {}
    void disconnectInternal() override {}
    void toXmlInternal(std::wostream&, int) const override {}

private:
    mutable std::mutex m_mutex;
    std::vector<Write> m_writes;
};

}  // namespace

TEST(MultiDeviceFanOut, RunsTenMembersAtOnceAndTheRestAsWorkersComeFree) {
    GroupMembers members(12, {FakeInterface::Control});
    auto gate = std::make_shared<FakeGate>();
    members.scriptEach(L"ControlInterface", L"setShutter", [&](auto& script) { script.blockOn(gate); });
    auto group = members.group();

    std::thread caller([&] { controlOf(*group).setShutter(1); });
    ASSERT_TRUE(gate->waitForWaiting(10));
    // Every worker of the pool is held at the gate: the last two members have not been called.
    EXPECT_EQ(members.log->count(L"ControlInterface", L"setShutter"), 10);
    gate->open();
    caller.join();
    EXPECT_EQ(members.log->count(L"ControlInterface", L"setShutter"), 12);
    for (const auto& device : members.devices)
        EXPECT_EQ(device->log().texts(L"ControlInterface").size(), 12u);
}

TEST(MultiDeviceFanOut, AnEmptyGroupCallsNobodyAndLeavesTheOperationAlone) {
    MultiDevice group;
    int calls = 0;
    LambdaOperation operation([&calls](Device*) { ++calls; });
    group.applyOperation(operation);
    EXPECT_EQ(calls, 0);
    // The caller's reference is still the only one: a release brings it to 0 (the operation
    // would delete itself), so it is checked on one made with new.
    auto* counted = new LambdaOperation([&calls](Device*) { ++calls; });
    group.applyOperation(*counted);
    EXPECT_EQ(counted->addReference(), 2);
    EXPECT_EQ(counted->releaseReference(), 1);
    EXPECT_EQ(counted->releaseReference(), -1);
}

TEST(MultiDeviceFanOut, AThrowingMemberLeavesTheOthersCalled) {
    GroupMembers members(5, {FakeInterface::Control});
    members.devices[2]->script(L"ControlInterface", L"setInputSignal").throws(DeviceException(L"gone"));
    members.devices[0]->script(L"ControlInterface", L"setInputSignal").throws(std::runtime_error("odd"));
    auto group = members.group();
    EXPECT_NO_THROW(controlOf(*group).setInputSignal(4));
    EXPECT_EQ(members.log->count(L"ControlInterface", L"setInputSignal"), 5);
}

TEST(MultiDeviceFanOut, WithoutAPoolMembersRunInAddressOrderOnTheCallersThreadUntilOneThrows) {
    GroupMembers members(5, {FakeInterface::Control});
    std::vector<Device*> byAddress;
    for (const auto& device : members.devices)
        byAddress.push_back(device.get());
    std::sort(byAddress.begin(), byAddress.end(), std::less<Device*>());
    Device* const throwing = byAddress[2];

    OperationApplier<Device*> applier(onCallingThread);
    for (const auto& device : members.devices)  // registered in another order than their addresses
        applier.add(device.get());
    std::vector<Device*> called;
    std::vector<std::thread::id> threads;
    auto* operation = new LambdaOperation([&](Device* member) {
        called.push_back(member);
        threads.push_back(std::this_thread::get_id());
        if (member == throwing)
            throw DeviceException(L"gone");
    });
    EXPECT_THROW(applier.apply(*operation), DeviceException);
    EXPECT_EQ(called, std::vector<Device*>(byAddress.begin(), byAddress.begin() + 3));
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    // The applier gave its reference back and its lock free despite the throw.
    EXPECT_EQ(operation->addReference(), 2);
    EXPECT_EQ(operation->releaseReference(), 1);

    applier.remove(throwing);
    called.clear();
    applier.apply(*operation);
    EXPECT_EQ(called, (std::vector<Device*>{byAddress[0], byAddress[1], byAddress[3], byAddress[4]}));
    EXPECT_EQ(operation->releaseReference(), -1);
}

TEST(MultiDeviceFanOut, TheSecondCallOnOneGroupStartsAfterTheFirstHasFinished) {
    GroupMembers members(3, {FakeInterface::Control});
    auto gate = std::make_shared<FakeGate>();
    std::mutex orderMutex;
    std::vector<std::wstring> order;
    auto note = [&](const std::wstring& what) {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(what);
    };
    for (auto& device : members.devices) {
        device->script(L"ControlInterface", L"setShutter").blockOn(gate).onCall([&](const auto&) { note(L"shutter"); });
        device->script(L"ControlInterface", L"setInputSignal").onCall([&](const auto&) { note(L"input"); });
    }
    auto group = members.group();

    std::thread first([&] { controlOf(*group).setShutter(1); });
    ASSERT_TRUE(gate->waitForWaiting(3));
    std::thread second([&] { controlOf(*group).setInputSignal(2); });
    // A group that let the second call through would have it reach its members now.
    EXPECT_FALSE(members.log->waitForCount(L"ControlInterface", L"setInputSignal", 1, 100ms));
    gate->open();
    first.join();
    second.join();

    ASSERT_EQ(order.size(), 6u);
    const auto firstInput = std::find(order.begin(), order.end(), L"input");
    EXPECT_EQ(std::count(order.begin(), firstInput, L"shutter"), 3);
}

TEST(MultiDeviceFanOut, AfterRemovingEveryMemberNobodyIsCalledAndNoMemberIsDeleted) {
    GroupMembers members(4, {FakeInterface::Control});
    {
        auto group = members.group();
        group->removeDevice(members.devices[1].get());
        controlOf(*group).setShutter(1);
        EXPECT_EQ(members.log->count(L"ControlInterface", L"setShutter"), 3);
        EXPECT_EQ(members.devices[1]->log().count(L"ControlInterface", L"setShutter"), 3);  // shared log
        group->removeAllDevices();
        controlOf(*group).setShutter(0);
        EXPECT_EQ(members.log->count(L"ControlInterface", L"setShutter"), 3);
        group->addDevice(members.devices[3].get());
    }  // destroyed with a member still in it
    // The members are still whole (AddressSanitizer would report a use after free here).
    for (const auto& device : members.devices)
        EXPECT_EQ(device->getName().substr(0, 1), L"P");
}

TEST(MultiDeviceFanOut, SendStringCommandWritesTheBytesToEveryMembersCommunicator) {
    std::vector<RecordingCommunicator*> links;
    std::vector<std::unique_ptr<FakeDevice>> devices;
    for (int i = 0; i < 3; ++i) {
        FakeDevice::Config config;
        config.mac = L"M" + std::to_wstring(i);
        if (i != 1) {  // the middle one has no communicator and is skipped
            links.push_back(new RecordingCommunicator);
            config.communicator = links.back();
        }
        devices.push_back(std::make_unique<FakeDevice>(config));
    }
    MultiDevice group(std::vector<Device*>{devices[0].get(), devices[1].get(), devices[2].get()});
    const char command[] = {'P', 'W', 'R', 0, '1'};
    group.sendStringCommand(command, 5);
    for (RecordingCommunicator* link : links) {
        const auto writes = link->writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].bytes, std::string("PWR\0"
                                               "1",
                                               5));
        EXPECT_TRUE(writes[0].flag);
        EXPECT_EQ(writes[0].n, 1);
    }
}
