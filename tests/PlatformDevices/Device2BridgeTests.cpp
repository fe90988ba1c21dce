#include "Testing/FakeDevice.h"
#include "Devices/PatternInterfaces.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Communicator/EthernetCommunicator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;

namespace {

FakeDevice::Config everything() {
    FakeDevice::Config config;
    config.with({FakeInterface::Warp, FakeInterface::Status, FakeInterface::TestPattern, FakeInterface::UserTestPattern,
                 FakeInterface::Control});
    return config;
}

std::vector<TestPatternItem> builtInPatterns(bool withBlack) {
    std::vector<TestPatternItem> list{{0, L"Off"}, {3, L"White"}, {5, L"Grey"}};
    if (withBlack)
        list.push_back({9, L"Black"});
    return list;
}

}  // namespace

TEST(Device2Bridge, RegistersOnlyWhatTheDevicesInterfacesCanAnswer) {
    struct Case {
        const char* command;
        std::shared_ptr<D2::Cmd> cmd;
        bool withoutInterfaces;
        bool withInterfaces;
    };
    const Case cases[] = {
        {"GetUid", std::make_shared<D2::GetUid>(), true, true},
        {"GetIpAddress", std::make_shared<D2::GetIpAddress>(), true, true},
        {"IsOffline", std::make_shared<D2::IsOffline>(), true, true},
        {"GetNativeResolutionWidth", std::make_shared<D2::GetNativeResolutionWidth>(), false, true},
        {"GetEPowerState", std::make_shared<D2::GetEPowerState>(), false, true},
        {"SetShutter", std::make_shared<D2::SetShutter>(), false, true},
        {"GetITPList", std::make_shared<D2::GetITPList>(), false, true},
        {"GetWarpSlotIndexRange", std::make_shared<D2::Geometry::GetWarpSlotIndexRange>(), false, true},
        {"RunClearTo", std::make_shared<D2::Drawing::RunClearTo>(), false, true},
        {"RunFill50GrayTo", std::make_shared<D2::Drawing::RunFill50GrayTo>(), false, true},
        {"RunTestPatternDrawBoxes", std::make_shared<D2::Drawing::RunTestPatternDrawBoxes>(), false, true},
        {"CanDrawOnLayer", std::make_shared<D2::Drawing::CanDrawOnLayer>(), false, true},
        // Never answered by the bridge: the name suggestion would otherwise always take it.
        {"GetExternalName", std::make_shared<D2::GetExternalName>(), false, false},
        {"RunSaveLastSetWarp", std::make_shared<D2::Geometry::RunSaveLastSetWarp>(), false, false},
    };
    const FakeDevice bare{FakeDevice::Config()};
    const FakeDevice full{everything()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(bare.supports(*c.cmd), c.withoutInterfaces);
        EXPECT_EQ(full.supports(*c.cmd), c.withInterfaces);
    }
}

TEST(Device2Bridge, MapsThePowerCodesOfTheControlInterface) {
    struct Case {
        int power;
        D2::EPowerState state;
    };
    const Case cases[] = {{1, D2::On}, {11, D2::WarmingUp}, {0, D2::Standby}, {10, D2::CoolingDown}};
    FakeDevice device(everything());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        device.script(L"ControlInterface", L"getPower").reset();
        device.script(L"ControlInterface", L"getPower").returns(c.power);
        EXPECT_EQ(D2::execSync(device, D2::GetEPowerState())->getResult(), c.state);
    }
    device.script(L"ControlInterface", L"getPower").reset();
    device.script(L"ControlInterface", L"getPower").returns(5);
    EXPECT_THROW(D2::execSync(device, D2::GetEPowerState()), D2::Exceptions::CmdResponseParseException);

    device.log().clear();
    D2::execSync(device, D2::SetEPowerState(D2::On));
    D2::execSync(device, D2::SetEPowerState(D2::WarmingUp));
    D2::execSync(device, D2::SetShutter(true));
    EXPECT_EQ(device.log().texts(L"ControlInterface"),
              (std::vector<std::wstring>{L"ControlInterface::setPower(1)", L"ControlInterface::setPower(0)",
                                         L"ControlInterface::setShutter(1)"}));
    device.script(L"ControlInterface", L"getShutter").returns(0);
    EXPECT_FALSE(D2::execSync(device, D2::GetShutter())->getResult());
}

namespace {

// Stands for the routed communicator, which lives in a library the bridge does not link.
class RoutedLikeCommunicator : public Communicator {
public:
    explicit RoutedLikeCommunicator(std::wstring url) : m_url(std::move(url)) {}
    std::wstring getType() const override { return L"QXRProjector"; }
    std::wstring getLocationDes() const override { return m_url; }

protected:
    int readInternal(char*, int, int) override { return -1; }
    void writeInternal(const char*, int) override {}
    void connectInternal() override {}
    void disconnectInternal() override {}
    void toXmlInternal(std::wostream&, int) const override {}

private:
    const std::wstring m_url;
};

}  // namespace

TEST(Device2Bridge, AnswersIdentityFromTheDevice) {
    FakeDevice::Config config = everything();
    config.uid = L"Q6M-00:11";
    config.model = L"Q6M";
    config.version = L"1.5.0";
    config.mac = L"00:11";
    config.id = L"proj\u00e9";
    config.nativeResolution = {1280, 800};
    config.communicator = new EthernetCommunicator(L"10.0.0.5", 3002);
    FakeDevice device(config);
    EXPECT_EQ(D2::execSync(device, D2::GetUid())->getResult(), "Q6M-00:11");
    EXPECT_EQ(D2::execSync(device, D2::GetIpAddress())->getResult(), "10.0.0.5");
    EXPECT_EQ(D2::execSync(device, D2::GetModel())->getResult(), "Q6M");
    EXPECT_EQ(D2::execSync(device, D2::GetFirmware())->getResult(), "1.5.0");
    EXPECT_EQ(D2::execSync(device, D2::GetMacAddress())->getResult(), "00:11");
    EXPECT_EQ(D2::execSync(device, D2::GetHostName())->getResult(), "proj\xc3\xa9");
    EXPECT_FALSE(D2::execSync(device, D2::IsOffline())->getResult());
    device.script(L"Device", L"isAlive").returns(false);
    EXPECT_FALSE(D2::execSync(device, D2::GetAlive())->getResult());
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolutionWidth())->getResult(), 1280);
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolutionHeight())->getResult(), 800);
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolution())->getResult().height, 800);

    device.script(L"StatusInterface", L"getNativeResolution").returns(std::vector<int>{1280});
    EXPECT_FALSE(D2::execSync(device, D2::GetNativeResolutionWidth())->hasResult());  // not known
    EXPECT_FALSE(D2::execSync(device, D2::GetNativeResolution())->hasResult());

    // A routed device answers its whole location, which holds the scene id.
    FakeDevice::Config routedConfig;
    routedConfig.communicator = new RoutedLikeCommunicator(L"wss://127.0.0.1:8443/scene?sceneId=42");
    FakeDevice routed(routedConfig);
    EXPECT_EQ(D2::execSync(routed, D2::GetIpAddress())->getResult(), "wss://127.0.0.1:8443/scene?sceneId=42");

    FakeDevice unlinked{FakeDevice::Config()};
    EXPECT_THROW(D2::execSync(unlinked, D2::GetIpAddress()), D2::Exceptions::CommandNotAvailableNowException);
    EXPECT_TRUE(D2::execSync(unlinked, D2::IsOffline())->getResult());
}

TEST(Device2Bridge, RunsSlotsTestPatternsAndFillsThroughTheInterfaces) {
    FakeDevice device(everything());
    device.script(L"WarpInterface", L"getWarpMemLocRange").returns(std::pair<int, int>(0, 7));
    const auto range = D2::execSync(device, D2::Geometry::GetWarpSlotIndexRange())->getResult();
    EXPECT_EQ(range.lowest, 0);
    EXPECT_EQ(range.highest, 7);

    device.script(L"TestPatternInterface", L"getInternalTestPatternList").returns(builtInPatterns(true));
    const auto list = D2::execSync(device, D2::GetITPList())->getResult();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].index, 5);
    EXPECT_EQ(list[2].name, "Grey");

    device.log().clear();
    D2::execSync(device, D2::Drawing::RunFill50GrayTo(D2::Drawing::FillParameters{D2::Drawing::Layer5}));
    D2::execSync(device, D2::Drawing::RunFillBlackTo());
    D2::execSync(device, D2::Drawing::RunClearTo(D2::Drawing::FillParameters{D2::Drawing::PreWarp}));
    D2::execSync(device, D2::SetActiveITPIndex(3));
    const std::vector<std::wstring> sent{
        L"Cmd::Drawing::RunFill50GrayTo(5)",
        L"TestPatternInterface::getInternalTestPatternList()",
        L"TestPatternInterface::setInternalTestPattern(5)",
        L"Cmd::Drawing::RunFillBlackTo(0)",
        L"TestPatternInterface::getInternalTestPatternList()",
        L"TestPatternInterface::setInternalTestPattern(9)",
        L"Cmd::Drawing::RunClearTo(2)",
        L"TestPatternInterface::setInternalTestPattern(0)",
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
        L"Cmd::SetActiveITPIndex(3)",
        L"TestPatternInterface::setInternalTestPattern(3)",
    };
    EXPECT_EQ(device.log().texts(), sent);

    device.script(L"TestPatternInterface", L"getInternalTestPatternList").reset();
    device.script(L"TestPatternInterface", L"getInternalTestPatternList").returns(builtInPatterns(false));
    EXPECT_THROW(D2::execSync(device, D2::Drawing::RunFillBlackTo()), D2::Exceptions::CommandNotAvailableNowException);
}

TEST(Device2Bridge, DrawsBoxesOnTheUserTestPattern) {
    FakeDevice device(everything());
    device.script(L"UserTestPatternInterface", L"getBoxLimit").returns(64u);
    device.script(L"UserTestPatternInterface", L"isUserTestPatternDisplayed").returns(true);
    D2::Drawing::TestPatternDrawBoxesParameters boxes;
    boxes.layer = D2::Drawing::PreWarp;
    boxes.points = {{10, 20}, {30, 40}};
    boxes.w = 8;
    boxes.h = 6;
    boxes.r = 255;
    boxes.flush = true;
    device.log().clear();
    D2::execSync(device, D2::Drawing::RunTestPatternDrawBoxes(boxes));
    D2::execSync(device, D2::Drawing::RunTestPatternClearBoxes(
                             D2::Drawing::TestPatternFlushParameters{true, D2::Drawing::PreWarp}));
    EXPECT_EQ(device.log().texts(L"UserTestPatternInterface"),
              (std::vector<std::wstring>{L"UserTestPatternInterface::drawBoxes([(10,20) (30,40)], 8, 6, 255, 0, 0)",
                                         L"UserTestPatternInterface::flushUserTestPattern(false)",
                                         L"UserTestPatternInterface::clearUserTestPattern(true)"}));
    EXPECT_EQ(D2::execSync(device, D2::Drawing::GetBoxLimit())->getResult(), 64u);
    EXPECT_TRUE(D2::execSync(device, D2::Drawing::HaveDrawnBoxes())->getResult());
    EXPECT_TRUE(D2::execSync(device, D2::Drawing::CanDrawOnLayer(D2::Drawing::PreWarp))->getResult());
    EXPECT_FALSE(D2::execSync(device, D2::Drawing::CanDrawOnLayer(D2::Drawing::PostWarp))->getResult());
}

TEST(Device2Bridge, ConnectsTheHandlersOfAnInterfaceAddedLater) {
    FakeDevice::Config config;
    config.nativeResolution = {800, 600};
    config.scriptCommand<D2::GetNativeResolution>();
    FakeDevice device(config);
    device.command<D2::GetNativeResolution>().returns(::Resolution{1, 1});
    EXPECT_FALSE(device.supports(D2::GetNativeResolutionWidth()));
    device.addFakeInterface(FakeInterface::BlackLevel);  // no bridged command reaches it
    EXPECT_FALSE(device.supports(D2::GetNativeResolutionWidth()));
    EXPECT_FALSE(device.supports(D2::GetEPowerState()));

    device.addFakeInterface(FakeInterface::Status);
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolutionWidth())->getResult(), 800);
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolution())->getResult().width, 1);  // the device's own stays
    EXPECT_FALSE(device.supports(D2::GetEPowerState()));  // only the added interface's handlers
}

TEST(Device2Bridge, ADevicesOwnHandlerRegisteredFirstWins) {
    FakeDevice::Config config = everything();
    config.scriptCommand<D2::GetEPowerState>();
    FakeDevice device(config);
    device.command<D2::GetEPowerState>().returns(D2::Standby);
    device.script(L"ControlInterface", L"getPower").returns(1);
    EXPECT_EQ(D2::execSync(device, D2::GetEPowerState())->getResult(), D2::Standby);
    EXPECT_EQ(device.log().count(L"ControlInterface", L"getPower"), 0);
}

TEST(Device2Bridge, ReportsToTheCallbacks) {
    FakeDevice device(everything());
    int successes = 0;
    std::string failure;
    D2::CmdResultCallbacks callbacks;
    callbacks.success = [&](std::shared_ptr<D2::Cmd>) { ++successes; };
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& e) { failure = e.what(); };
    device.execInternal(std::make_shared<D2::GetUid>(), callbacks);
    device.script(L"ControlInterface", L"getPower").returns(42);
    EXPECT_THROW(device.execInternal(std::make_shared<D2::GetEPowerState>(), callbacks),
                 D2::Exceptions::CmdResponseParseException);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failure, "Unknown power state 42");
}

// A device released while an asynchronous command runs on it waits for the command, which
// completes against the live device; commands started by several threads all hold it.
TEST(Device2Bridge, ADeviceReleasedDuringAnAsyncCommandWaitsForIt) {
    for (int commands : {1, 4}) {
        SCOPED_TRACE(commands);
        FakeDevice::Config config = everything();
        config.uid = L"Q6M-00:11";
        auto device = std::make_unique<FakeDevice>(config);
        auto gate = std::make_shared<PlatformTesting::FakeGate>();
        device->blockCommandsOn(gate);
        std::vector<std::shared_future<std::shared_ptr<D2::Cmd>>> futures(static_cast<std::size_t>(commands));
        std::vector<std::thread> starters;
        for (int k = 0; k < commands; ++k)
            starters.emplace_back([&, k] {
                futures[static_cast<std::size_t>(k)] = device->execAsync(std::make_shared<D2::GetUid>(), {});
            });
        for (std::thread& starter : starters)
            starter.join();
        ASSERT_TRUE(gate->waitForWaiting(commands));  // every command is inside the device
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            device.reset();
            released = true;
        });
        EXPECT_FALSE(released.load());  // the commands still hold it
        gate->open();
        releaser.join();
        for (auto& future : futures)
            EXPECT_EQ(std::dynamic_pointer_cast<D2::GetUid>(future.get())->getResult(), "Q6M-00:11");
    }
}
