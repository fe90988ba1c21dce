#include "CommandFixtures.h"
#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Common/HalvaneException.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;

namespace {

struct Named {
    const char* name;
    std::shared_ptr<D2::Cmd> cmd;
};

// Every command class whose handler the device files itself, with the group it belongs to.
enum Group { Always, SslModule, Subliminal };
struct Registered {
    Named command;
    Group group;
};

std::vector<Registered> registeredCommands() {
    return {
        {{"SetLensFocus", std::make_shared<D2::SetLensFocus>(1)}, Always},
        {{"GetLensFocus", std::make_shared<D2::GetLensFocus>()}, Always},
        {{"GetLensFocusProperties", std::make_shared<D2::GetLensFocusProperties>()}, Always},
        {{"RunClearTo", std::make_shared<Drawing::RunClearTo>()}, Always},
        {{"RunFillWhiteTo", std::make_shared<Drawing::RunFillWhiteTo>()}, Always},
        {{"RunFill50GrayTo", std::make_shared<Drawing::RunFill50GrayTo>()}, Always},
        {{"RunFillBlackTo", std::make_shared<Drawing::RunFillBlackTo>()}, Always},
        {{"CanDrawOnLayer", std::make_shared<Drawing::CanDrawOnLayer>()}, Always},
        {{"GetColorFrameRate", std::make_shared<Drawing::GetColorFrameRate>()}, Always},
        {{"SetTimingProfileCollector", std::make_shared<D2::SetTimingProfileCollector>()}, Always},
        {{"RunTestPatternDrawBoxes", std::make_shared<Drawing::RunTestPatternDrawBoxes>()}, Always},
        {{"RunTestPatternClearBoxes", std::make_shared<Drawing::RunTestPatternClearBoxes>()}, Always},
        {{"RunTestPatternFlush", std::make_shared<Drawing::RunTestPatternFlush>()}, Always},
        {{"GetSSLEnabledState", std::make_shared<D2::GetSSLEnabledState>()}, SslModule},
        {{"GetSSLRunningState", std::make_shared<D2::GetSSLRunningState>()}, SslModule},
        {{"DoSSLCameraTriggerBlack2Black", std::make_shared<D2::DoSSLCameraTriggerBlack2Black>()}, SslModule},
        {{"SetEnableSSL", std::make_shared<D2::SetEnableSSL>()}, SslModule},
        {{"GetFrameDelay", std::make_shared<D2::GetFrameDelay>()}, Subliminal},
        {{"RunSyncQueueRequests", std::make_shared<D2::RunSyncQueueRequests>()}, Subliminal},
        {{"DoSyncClearQueuedRequests", std::make_shared<D2::DoSyncClearQueuedRequests>()}, Subliminal},
        {{"RunSyncPrepareToExecute", std::make_shared<D2::RunSyncPrepareToExecute>()}, Subliminal},
        {{"RunSyncExecute", std::make_shared<D2::RunSyncExecute>()}, Subliminal},
        {{"GetSyncExecutionResult", std::make_shared<D2::GetSyncExecutionResult>()}, Subliminal},
        {{"SetITPFps", std::make_shared<D2::SetITPFps>()}, Subliminal},
        {{"GetITPFps", std::make_shared<D2::GetITPFps>()}, Subliminal},
        {{"SetSSLCameraFps", std::make_shared<D2::SetSSLCameraFps>()}, Subliminal},
        {{"SetSSLAttachedCameraTriggerAdvanceUs", std::make_shared<D2::SetSSLAttachedCameraTriggerAdvanceUs>()},
         Subliminal},
        {{"GetOutputFps", std::make_shared<D2::GetOutputFps>()}, Subliminal},
    };
}

struct RegistryCase {
    const char* name;
    Host host;
    int ssl;            // -1: no "ssl" module
    int spriteVersion;  // of "sprites:version"
    bool sslGroup;
    bool subliminalGroup;
};

}  // namespace

TEST(OmbrinCommands, TheRegisteredSetFollowsTheModulesAndTheSpriteEngine) {
    const RegistryCase cases[] = {
        {"ssl 1, sprites 3", kCommandRegistry, 1, 3, true, true},
        {"no ssl, sprites 3", kCommandRegistryWithoutSsl, -1, 3, false, true},
        {"ssl 1, sprites 2", kCommandRegistrySprites2, 1, 2, true, false},
    };
    RecordingPatterns patterns;
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestProjector projector(c.host);
        projector.setModules(moduleTable(4, c.ssl));
        projector->setResult("sprites:version", json(R"({"version":)" + std::to_string(c.spriteVersion) + "}"));
        auto device = makeDevice(projector);
        for (const Registered& r : registeredCommands()) {
            SCOPED_TRACE(r.command.name);
            const bool expected = r.group == Always || (r.group == SslModule && c.sslGroup) ||
                                  (r.group == Subliminal && c.subliminalGroup);
            EXPECT_EQ(device->supports(*r.command.cmd), expected);
        }
    }
}

TEST(OmbrinCommands, ASecondRegistrationIsRefusedAndTheFirstStays) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandFailure);
    projector->setResult("control:set", json(R"({"ok":1})"));
    auto device = makeDevice(projector);
    bool replacementRan = false;
    const bool filed = device->registerCmdHandler(Ombrin::Commands::cmdClassKey<D2::SetLensFocus>(),
                                                  [&](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
                                                      replacementRan = true;
                                                      return cmd;
                                                  });
    EXPECT_FALSE(filed);
    device->execInternal(std::make_shared<D2::SetLensFocus>(7), {});
    EXPECT_FALSE(replacementRan);
    EXPECT_EQ(projector->count("control:set"), 1u);

    // The outcome of a failing handler: only the failure callback with a failure callback set,
    // the exception itself without one.
    projector->setError("control:set", 5, "busy");
    CallbackRecord withFailure;
    auto cmd = std::make_shared<D2::SetLensFocus>(8);
    const auto returned = device->execInternal(cmd, withFailure.callbacks(true));
    EXPECT_EQ(returned, cmd);
    EXPECT_EQ(withFailure.successes, 0);
    EXPECT_EQ(withFailure.failures, 1);
    EXPECT_EQ(withFailure.failureText.rfind("Could not set Projector focus, reply: ", 0), 0u)
        << withFailure.failureText;
    EXPECT_EQ(withFailure.lastCommand, cmd);

    CallbackRecord withoutFailure;
    EXPECT_THROW(device->execInternal(std::make_shared<D2::SetLensFocus>(9), withoutFailure.callbacks(false)),
                 D2::Exceptions::DeviceException);
    EXPECT_EQ(withoutFailure.successes, 0);
}

namespace {

struct TraceCase {
    const char* name;
    std::function<void()> hookThrows;  // empty: the hook returns
    bool withFailure;
    int successes, failures;
    const char* leaves;  // "" none, else the kind that leaves
};

}  // namespace

TEST(OmbrinCommands, TraceAndNotifyReportsOnlyTheDeviceFamilyToTheFailureCallback) {
    const TraceCase cases[] = {
        {"success", {}, true, 1, 0, ""},
        {"device failure, callback", [] { throw D2::Exceptions::CmdResponseParseException("x"); }, true, 0, 1, ""},
        {"device failure, no callback", [] { throw D2::Exceptions::CmdResponseParseException("x"); }, false, 0, 0,
         "device"},
        {"maker's exception, callback", [] { throw HalvaneException(L"broken"); }, true, 0, 0, "halvane"},
        {"maker's exception, no callback", [] { throw HalvaneException(L"broken"); }, false, 0, 0, "halvane"},
        {"standard error, callback", [] { throw std::runtime_error("Type is not convertible to int"); }, true, 0, 0,
         "standard"},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackRecord record;
        auto cmd = std::make_shared<D2::GetFrameDelay>();
        std::string typeName;
        const auto run = [&] {
            return Ombrin::Commands::traceAndNotifyCmd<D2::GetFrameDelay>(cmd, record.callbacks(c.withFailure),
                                                                          [&](const std::string& name) {
                                                                              typeName = name;
                                                                              if (c.hookThrows)
                                                                                  c.hookThrows();
                                                                          });
        };
        const std::string leaves = c.leaves;
        if (leaves.empty())
            EXPECT_EQ(run(), cmd);
        else if (leaves == "device")
            EXPECT_THROW(run(), D2::Exceptions::DeviceException);
        else if (leaves == "halvane")
            EXPECT_THROW(run(), HalvaneException);
        else
            EXPECT_THROW(run(), std::runtime_error);
        EXPECT_EQ(typeName, "Halvane::DeviceFramework2::Device::GetFrameDelay");
        EXPECT_EQ(record.successes, c.successes);
        EXPECT_EQ(record.failures, c.failures);
    }
}

TEST(OmbrinCommands, ReplyFailureTextNamesErrorsAndNullResults) {
    Jaydev::DeviceMessage error("error");
    error.setErrorString("timed out");
    EXPECT_EQ(Ombrin::Commands::replyFailureText(error), "Error result sending json message; error string: timed out");
    EXPECT_EQ(Ombrin::Commands::replyFailureText(Jaydev::DeviceMessage()), "Error result is null sending json message");
    Jaydev::DeviceMessage good;
    good.setParams(json("[1]"));
    EXPECT_EQ(Ombrin::Commands::replyFailureText(good), "");
}

TEST(OmbrinCommands, AGeometrySaveRunsFromSetThroughSavingToIdle) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandSaveState);
    auto device = makeDevice(projector);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDevice");
    OmbrinDevice::GeometrySaveInfo info;
    info.reset("Q6M", "warp", device->getInterpreter());
    const std::string type = "Halvane::DeviceFramework2::Device::Geometry::RunSaveLastSetWarp";
    std::int32_t progress = -1;

    OmbrinDevice::implGetSaveProgress(type, progress, info);
    EXPECT_EQ(progress, 100);
    OmbrinDevice::implRunSaveLastSetGeometry(type, {3, "M"}, info);
    EXPECT_TRUE(log.contains("There is no warp to save for Q6M"));
    EXPECT_EQ(projector->count("geometry:save"), 0u);

    info.setLastSet("N");
    OmbrinDevice::implGetSaveProgress(type, progress, info);
    EXPECT_EQ(progress, 0);
    projector->setResult("geometry:save", Json::Value());
    OmbrinDevice::implRunSaveLastSetGeometry(type, {3, "M"}, info);
    const auto saves = projector.requestsOf("geometry:save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(paramsOf(saves[0]), json(R"({"idx":3,"name":"M","srcName":"N","type":"warp"})"));

    // A second save while saving is refused and sends nothing.
    EXPECT_THROW(OmbrinDevice::implRunSaveLastSetGeometry(type, {4, "M"}, info),
                 D2::Exceptions::CommandNotAvailableNowException);
    EXPECT_TRUE(log.contains("There is already a warp save in progress for Q6M"));
    EXPECT_EQ(projector->count("geometry:save"), 1u);

    projector->setResult("geometry:getSaveStatus", json("[1]"));
    OmbrinDevice::implGetSaveProgress(type, progress, info);
    EXPECT_EQ(progress, 50);
    const auto statuses = projector.requestsOf("geometry:getSaveStatus");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(paramsOf(statuses[0]), json("[]"));
    OmbrinDevice::implGetSaveProgress(type, progress, info);
    EXPECT_EQ(progress, 50);

    for (const char* empty : {"[]", "{}"}) {
        SCOPED_TRACE(empty);
        info.setLastSet("N");
        projector->setResult("geometry:save", json("true"));
        OmbrinDevice::implRunSaveLastSetGeometry(type, {3, "M"}, info);
        projector->setResult("geometry:getSaveStatus", json(empty));
        OmbrinDevice::implGetSaveProgress(type, progress, info);
        EXPECT_EQ(progress, 100);
        EXPECT_EQ(info.currentState(), OmbrinDevice::GeometrySaveInfo::kIdle);
    }

    // An error reply fails with its text and leaves the state.
    info.setLastSet("N");
    projector->setError("geometry:save", 3, "disk full");
    try {
        OmbrinDevice::implRunSaveLastSetGeometry(type, {3, "M"}, info);
        ADD_FAILURE() << "no failure";
    } catch (const D2::Exceptions::CmdResponseIndicatesFailureException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error result sending json message; error string: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
    }
    EXPECT_EQ(info.currentState(), OmbrinDevice::GeometrySaveInfo::kSetNotSaved);
}
