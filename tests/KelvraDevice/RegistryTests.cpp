/*
 * Tests the path of a command through KelvraDevice to its handler and back, as a result, a
 * callback or an exception. The registry tests run commands on a device connected to a fake
 * projector, and cover the constant answers, the failure paths and what is read anew on
 * connecting. The handler tests need neither device nor projector: they wrap small lambdas with
 * the KC helper templates and call the resulting handlers directly.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/commands/HandlerSupport.h"
#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include <gtest/gtest.h>
#include <memory>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::KelvraDevice;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace KC = Halvane::KelvraDevice::Commands;

TEST(KelvraCommandRegistry, TheConstantAnswersNeedNoProjector) {
    ConnectedDevice connected(kRegistryConstants);
    KelvraDevice& device = connected.device;

    const auto disabled = D2::execSync(device, Halvane::KelvraDevice::GetWarpDisabledFile());
    EXPECT_TRUE(disabled->hasResult());
    EXPECT_EQ(disabled->getResult(), "Bypass");
    // 4294967295 is the largest 32-bit unsigned value, 2^32 - 1.
    EXPECT_EQ(D2::execSync(device, D2::Drawing::GetBoxLimit())->getResult(), 4294967295u);
    const auto range = D2::execSync(device, D2::Geometry::GetWarpSlotIndexRange())->getResult();
    EXPECT_EQ(range.lowest, 1);
    EXPECT_EQ(range.highest, 1);
    // Box drawing takes layers 2, 3 and 5 only, and this says so.
    const bool drawable[] = {false, false, true, true, false, true, false};
    // The layer number is the index into drawable, so layer 4, between two layers that can be
    // drawn on, must answer false.
    for (int layer = 0; layer <= 6; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(
            D2::execSync(device, D2::Drawing::CanDrawOnLayer(static_cast<D2::Drawing::Layer>(layer)))->getResult(),
            drawable[layer]);
    }
    // The namespace is kept in the device object, so setting it sends no request either.
    D2::execSync(device, D2::Geometry::SetWarpNamespace("T"));
    EXPECT_EQ(device.getWarpNamespace(), "T");
    EXPECT_TRUE(connected.commandRequests().empty()) << "nothing reached the projector";
}

TEST(KelvraCommandRegistry, ResultsAndFailuresReachTheCallbacks) {
    ConnectedDevice connected(kRegistryCallbacks);
    KelvraDevice& device = connected.device;

    auto model = std::make_shared<D2::GetModel>();
    int successes = 0;
    D2::CmdResultCallbacks callbacks;
    callbacks.success = [&](std::shared_ptr<D2::Cmd> done) {
        ++successes;
        // The callback gets the very command object that was passed in, and execInternal returns
        // that object too, so a caller can read the result from its own pointer.
        EXPECT_EQ(done, model);
        EXPECT_EQ(model->getResult(), "KP-4K") << "set before the callback";
    };
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception&) { ADD_FAILURE() << "no failure"; };
    EXPECT_EQ(device.execInternal(model, callbacks), model);
    EXPECT_EQ(successes, 1);

    // A failing command: the failure callback hears of it, the command comes back without a result.
    auto missing = std::make_shared<D2::GetLensActiveFile>();
    // Status item 378 is removed and the connection made again before the command runs, which
    // leaves GetLensActiveFile without a value to return.
    connected.projector.removeStatus(378);
    ASSERT_TRUE(connected.reconnect());
    std::string failure;
    D2::CmdResultCallbacks failing;
    failing.success = [&](std::shared_ptr<D2::Cmd>) { ADD_FAILURE() << "no success"; };
    failing.failure = [&](std::shared_ptr<D2::Cmd> done, const std::exception& e) {
        EXPECT_EQ(done, missing);
        failure = e.what();
    };
    EXPECT_EQ(device.execInternal(missing, failing), missing);
    EXPECT_NE(failure.find("Halvane::DeviceFramework2::Device::GetLensActiveFile("), std::string::npos) << failure;
    EXPECT_FALSE(missing->hasResult());
    // Reading the result of a failed command throws an exception that names the command's class;
    // it does not return a default value.
    EXPECT_EQ(messageOf<D2::Exceptions::CmdResultNotAvailableException>([&] { (void)missing->getResult(); }),
              "CmdResultNotAvailableException: Halvane::DeviceFramework2::Device::GetLensActiveFile");
    // Without a failure callback the failure reaches the caller.
    EXPECT_NE(messageOf<D2::Exceptions::DeviceException>([&] { D2::execSync(device, D2::GetLensActiveFile()); }),
              "(nothing thrown)");
}

TEST(KelvraCommandRegistry, TheProjectorsSettingChoosesTheWarpEncodeVariant) {
    SettingsFolder settings;
    struct Case {
        const char* name;
        FakePqzProjector::Reply reply;
        KelvraDevice::WarpEncodeVariant variant;
    };
    const auto setting = [](std::uint8_t value) {
        FakePqzProjector::Reply reply;
        reply.fill = [value](CPqzMessage& m) { m.setUInt8(0, value); };
        return reply;
    };
    // The refused reply still carries the value 2, which alone would choose JsonMesh, so the case
    // shows that the result code counts before the value.
    FakePqzProjector::Reply refused = setting(2);
    refused.resultCode = 4;
    FakePqzProjector::Reply silent;
    silent.silent = true;
    // Only an accepted answer of 2 chooses JsonMesh. Other values, a refusal and no answer all
    // fall back to Binary, and connecting succeeds in each case.
    const Case cases[] = {{"2", setting(2), KelvraDevice::WarpEncodeVariant::JsonMesh},
                          {"0", setting(0), KelvraDevice::WarpEncodeVariant::Binary},
                          {"1", setting(1), KelvraDevice::WarpEncodeVariant::Binary},
                          {"3", setting(3), KelvraDevice::WarpEncodeVariant::Binary},
                          {"refused", refused, KelvraDevice::WarpEncodeVariant::Binary},
                          {"unanswered", silent, KelvraDevice::WarpEncodeVariant::Binary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProjector projector(kRegistryVariant);
        projector->script(4029, c.reply);
        RecordingTiming timing;
        // The wait for 4029 is cut short so that the unanswered case does not hold up the test.
        timing.shorten(4029);
        TestDevice device(timing);
        EXPECT_TRUE(device.connectTo(kRegistryVariant));
        EXPECT_EQ(device.warpEncodeVariant(), c.variant);
        // The setting is asked for once per connection, and a refusal or silence does not lead to
        // a second request.
        EXPECT_EQ(projector.requestsOf(4029).size(), 1u);
    }
}

TEST(KelvraCommandRegistry, AReconnectionKeepsTheHandlersAndTheyUseTheNewConnection) {
    ConnectedDevice connected(kRegistryReconnect);
    KelvraDevice& device = connected.device;
    // This is the state before the change. The model and the setting are both altered on the
    // projector below, and the new values are checked after the reconnection.
    EXPECT_EQ(device.warpEncodeVariant(), KelvraDevice::WarpEncodeVariant::Binary);
    EXPECT_EQ(D2::execSync(device, D2::GetModel())->getResult(), "KP-4K");
    connected.projector.setStatus({11, 1, "KP-8K"});
    FakePqzProjector::Reply json;
    json.fill = [](CPqzMessage& m) { m.setUInt8(0, 2); };
    connected.projector->script(4029, json);
    ASSERT_TRUE(connected.reconnect());
    EXPECT_EQ(device.warpEncodeVariant(), KelvraDevice::WarpEncodeVariant::JsonMesh);
    EXPECT_EQ(D2::execSync(device, D2::GetModel())->getResult(), "KP-8K");
}

// The handlers' adaptation of a command to an operation, on their own.
TEST(KelvraCommandHandlers, ACommandOfAnotherClassIsRefusedBeforeTheOperationRuns) {
    int ran = 0;
    const auto setter = KC::setHandler<D2::Geometry::SetWarpNamespace>([&](const std::string&, std::string) { ++ran; });
    const auto getter = KC::getWithParameterHandler<D2::Drawing::CanDrawOnLayer>(
        [&](const std::string&, bool&, D2::Drawing::Layer) { ++ran; });
    // Both helpers return the same handler type, whatever command they were made for, which lets
    // one loop check a setter and a getter.
    for (const auto& handler : {setter, getter}) {
        // With no failure callback the refusal is thrown to the caller; with one, as below, it
        // goes to the callback and the handler returns the command it was given.
        EXPECT_EQ(messageOf<D2::Exceptions::IncorrectCommandTypeException>(
                      [&] { handler(std::make_shared<D2::GetModel>(), D2::CmdResultCallbacks{}); }),
                  "Incorrect command type: Halvane::DeviceFramework2::Device::GetModel");
        std::string heard;
        D2::CmdResultCallbacks callbacks;
        callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& e) { heard = e.what(); };
        const auto wrong = std::make_shared<D2::SetShutter>(true);
        EXPECT_EQ(handler(wrong, callbacks), wrong);
        EXPECT_EQ(heard, "Incorrect command type: Halvane::DeviceFramework2::Device::SetShutter");
    }
    // The operations would have counted their calls, so 0 shows that the class check comes first.
    EXPECT_EQ(ran, 0);
}

TEST(KelvraCommandHandlers, TheOperationGetsTheClassNameTheValueAndFillsTheResult) {
    std::string seenName;
    std::string seenValue;
    const auto setter = KC::setHandler<D2::Geometry::SetWarpNamespace>([&](const std::string& name, std::string value) {
        seenName = name;
        seenValue = value;
    });
    setter(std::make_shared<D2::Geometry::SetWarpNamespace>("ns"), D2::CmdResultCallbacks{});
    EXPECT_EQ(seenName, "Halvane::DeviceFramework2::Device::Geometry::SetWarpNamespace");
    EXPECT_EQ(seenValue, "ns");

    // The operation writes its answer through the bool reference, and the handler stores it as the
    // command's result. Layer5 equals the compared layer, so the result is true.
    const auto getter = KC::getWithParameterHandler<D2::Drawing::CanDrawOnLayer>(
        [](const std::string&, bool& value, D2::Drawing::Layer layer) { value = layer == D2::Drawing::Layer5; });
    auto command = std::make_shared<D2::Drawing::CanDrawOnLayer>(D2::Drawing::Layer5);
    getter(command, D2::CmdResultCallbacks{});
    EXPECT_TRUE(command->getResult());

    // An exception outside the framework's family calls no callback.
    const auto throwing =
        KC::getHandler<D2::GetModel>([](const std::string&, std::string&) { throw std::runtime_error("plain"); });
    int called = 0;
    D2::CmdResultCallbacks callbacks;
    callbacks.success = [&](std::shared_ptr<D2::Cmd>) { ++called; };
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception&) { ++called; };
    // std::runtime_error passes straight to the caller although a failure callback is set. Code
    // that relies on callbacks alone would miss such an exception.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { throwing(std::make_shared<D2::GetModel>(), callbacks); }), "plain");
    EXPECT_EQ(called, 0);
}
