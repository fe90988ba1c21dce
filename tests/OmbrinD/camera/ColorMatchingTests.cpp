#include "CameraFixtures.h"

#include "../CommandFixtures.h"

#include "DeviceManager/Ombrin/camera/DaventaCameraCommands.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "Device/Exceptions.h"
#include <gtest/gtest.h>
#include <future>
#include <string>
#include <vector>

using namespace OmbrinTest;
using Halvane::DeviceFramework2::DaventaDevice;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Acm = DaventaCamera::AutoColorMatching;

namespace {

// The requests of one colour-matching action, as the camera received them.
std::vector<PlyraTest::FakeOculonCamera::Request> requestsOf(const PlyraTest::FakeOculonCamera& camera,
                                                             const std::string& action) {
    std::vector<PlyraTest::FakeOculonCamera::Request> found;
    for (const auto& request : camera.requests())
        if (request.method == "Camera:AutoColorMatching" && request.params["action"].asString() == action)
            found.push_back(request);
    return found;
}

// The time-out of the latest request of `method` that the interpreter was given.
unsigned lastTimeoutOf(const TimeoutNotingInterpreter& noting, const std::string& method) {
    unsigned found = 0;
    for (const auto& [asked, timeout] : noting.timeouts())
        if (asked == method)
            found = timeout;
    return found;
}

TEST(ColorMatching, ARunThatTimesOutStillAnswersWithClientResultMinusOne) {
    CameraRig rig(kCameraAcmTimeout);
    rig.settings.set("oculon_acmRunTimeoutMs", 150);
    rig.camera.holdRuns(true);
    TimeoutNotingInterpreter* noting = nullptr;
    const auto device = rig.makeDevice(&noting);
    CallbackRecord record;
    const auto cmd = runCmd(*device, std::make_shared<DaventaCamera::RunAutoColorMatching>(Acm::Projectors{"a", "b"}),
                            record.callbacks(true));
    EXPECT_EQ(record.successes, 1) << "the command succeeds";
    const Acm::Result& result = cmd->getResult();
    EXPECT_EQ(result.clientResult, -1);
    EXPECT_EQ(result.resultCode, 0);
    EXPECT_EQ(result.projector, "");
    EXPECT_EQ(result.errorMessage.rfind(
                  "[" + hostAddress(kCameraAcmTimeout) + ":3003]JsonConnection read line timed out @ ", 0),
              0u)
        << result.errorMessage;
    EXPECT_EQ(lastTimeoutOf(*noting, "Camera:AutoColorMatching"), 300u) << "twice the time-out per projector";
    EXPECT_EQ(rig.camera.releaseRuns(), 1u);
}

TEST(ColorMatching, ARunWhoseConnectionIsLostAnswersMinusTwo) {
    CameraRig rig(kCameraAcmLost);
    rig.camera.holdRuns(true);
    const auto device = rig.makeDevice();
    auto running = std::async(std::launch::async, [&] {
        return runCmd(*device, std::make_shared<DaventaCamera::RunAutoColorMatching>(Acm::Projectors{"a"}))
            ->getResult();
    });
    ASSERT_TRUE(eventually([&] { return requestsOf(rig.camera, "run").size() == 1; }));
    rig.projector->kill();
    const Acm::Result result = running.get();
    EXPECT_EQ(result.clientResult, -2);
    EXPECT_EQ(result.resultCode, 0);
    EXPECT_FALSE(result.errorMessage.empty());
}

TEST(ColorMatching, ACancelTravelsOnAConnectionOfItsOwnAndEndsTheRun) {
    CameraRig rig(kCameraAcmCancel);
    rig.camera.holdRuns(true);
    Json::Value runAnswer(Json::objectValue);
    runAnswer["ClientResult"] = 1;
    runAnswer["result"] = 4;
    runAnswer["Projector"] = "b";
    runAnswer["message"] = "cancelled";
    rig.camera.setColorMatchingAnswer("run", runAnswer);
    const auto device = rig.makeDevice();
    auto running = std::async(std::launch::async, [&] {
        return runCmd(*device, std::make_shared<DaventaCamera::RunAutoColorMatching>(Acm::Projectors{"a", "b"}))
            ->getResult();
    });
    ASSERT_TRUE(eventually([&] { return requestsOf(rig.camera, "run").size() == 1; }));
    const auto cancel =
        runCmd(*device, std::make_shared<DaventaCamera::CancelAutoColorMatching>(Acm::Projectors{"a", "b"}));
    EXPECT_EQ(cancel->getResult().clientResult, 0);
    const Acm::Result run = running.get();
    EXPECT_EQ(run.clientResult, 1);
    EXPECT_EQ(run.resultCode, 4);
    EXPECT_EQ(run.projector, "b");
    EXPECT_EQ(run.errorMessage, "cancelled");
    const auto runs = requestsOf(rig.camera, "run");
    const auto cancels = requestsOf(rig.camera, "cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_NE(cancels[0].connection, runs[0].connection);

    // A cancel that fails still closes its connection (the sanitizer sees its communicator go).
    rig.camera.setColorMatchingAnswer("cancel", Json::Value("refused"));
    EXPECT_EQ(whatOf([&] {
                  runCmd(*device, std::make_shared<DaventaCamera::CancelAutoColorMatching>(Acm::Projectors{"a"}));
              }),
              "result is not an object");
    EXPECT_EQ(requestsOf(rig.camera, "cancel").size(), 2u);
    EXPECT_EQ(whatOf([&] { runCmd(*device, std::make_shared<DaventaCamera::CancelAutoColorMatching>()); }),
              "requires at least 1 device");
}

TEST(ColorMatching, ASelectWaitsItsTimeOutPerProjectorAndFailsWrappedWhenItPasses) {
    CameraRig rig(kCameraAcmSelect);
    TimeoutNotingInterpreter* noting = nullptr;
    const auto device = rig.makeDevice(&noting);
    DaventaCamera::SelectAutoColorMatchingParams parameters;
    parameters.projectors = {"a", "b"};
    parameters.slot = Acm::Slot::Previous;
    const auto cmd = runCmd(*device, std::make_shared<DaventaCamera::SelectAutoColorMatching>(parameters));
    EXPECT_EQ(cmd->getResult().clientResult, 0);
    const auto selects = requestsOf(rig.camera, "select");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].params["slot"].asString(), "previous");
    EXPECT_EQ(lastTimeoutOf(*noting, "Camera:AutoColorMatching"), 60000u);
    EXPECT_TRUE(rig.camera.sequence().size() == 1u) << "colour matching sets no camera up";

    rig.settings.set("oculon_acmSelectTimeoutMs", 100);
    rig.camera.holdRuns(true);
    rig.camera.setColorMatchingAnswer("select", Json::Value(Json::objectValue));
    rig.projector->setMethodResponder("Camera:AutoColorMatching", [](const PlyraTest::FakeJsonRpcProjector::Request&) {
        return std::vector<std::string>();  // silence
    });
    CallbackRecord record;
    std::string text;
    try {
        runCmd(*device, std::make_shared<DaventaCamera::SelectAutoColorMatching>(parameters), record.callbacks(true));
    } catch (const D2::Exceptions::WrappedD1Exception& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "A Device1 layer exception caught: [[" + hostAddress(kCameraAcmSelect) +
                        ":3003]JsonConnection read line timed out]");
    EXPECT_EQ(record.failures + record.successes, 0);
}

}  // namespace
