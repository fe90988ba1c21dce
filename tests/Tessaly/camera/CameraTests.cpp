/*
 * Checks the conversions between a camera's parameters, a flat viewport and a point of view,
 * mostly against numbers worked out by hand. The Cameras tests run against the fake media server:
 * values set in `parameters` feed the reads of the code under test, and its writes are recorded
 * there in order. Writes are posted, so settle() must run before they are counted. The CameraPoses
 * tests call the pose and matrix calculations directly and look at the results and the log lines,
 * with TestSettings supplying the options.
 */
#include "DeviceManager/Tessaly/camera/TessalyCamera.h"
#include "DeviceManager/Tessaly/camera/Viewport.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include "support/CameraParameters.h"
#include "support/MediaServer.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

using Halvane::TessalyCamera;
using PlyraTest::FakeMediaServer;
using namespace TessalyTest;
namespace Tsy = Halvane::Tessaly;

const TessalyDmxTag kCamera{1, 7};
const Halvane::OutputDimensions kOutput{{1, 2}, 1920, 1080};

// The leading byte 6 marks the value as a double; aspectRatio() gives 0.0 for an integer with the
// mark 2.
std::string doubleAttribute(double value) {
    return std::string(1, '\6') + real(value);
}

// A camera on a 3-D server site, 10 units in front of its target, 90 degrees wide.
class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connectToMediaServer());
        server().setReply(318, FakeMediaServer::echo(318, text("SERVER")));
        // With a field of view of 90 degrees and the target 10 units away, the picture is 2 x 10 x
        // tan(45) = 20 units wide, the base of the viewport numbers below.
        parameters.set("FOV", 90.0);
        parameters.set("Target Z Pos", 0.0);
        parameters.set("Viewpoint Z Pos", -10.0);
        parameters.set("Aspect", 1.0);
        parameters.set("X Offset", 1.0);
        parameters.set("Y Offset", 2.0);
    }
    // The fixture does not own the server, so the lasting answer "SERVER" is replaced here and
    // does not reach other tests.
    void TearDown() override { server().setReply(318, FakeMediaServer::echo(318)); }
    FakeMediaServer& server() { return mediaServer(); }
    // Waits until the server has the packets that were posted so far.
    void settle() {
        // The read goes out behind the posted writes, so once its packet, code 79, is there, they
        // are too. The count is taken first, or an earlier read would satisfy the wait. A failed
        // ASSERT leaves settle() only; the calling test goes on.
        const std::size_t from = server().packets().size();
        TSY::GetParam(0, 0, "settle");
        ASSERT_TRUE(waitForCommand(from, 79));
    }

    CameraParameters parameters{mediaServer()};
    TestSettings settings;
};

// The roll turns the centre of the viewport, not its sides: 0 puts it at (-1, 2), -90 at (2, 1),
// 90 at (-2, -1) and 180 at (1, -2), each time 20 wide and 11.25 high. At roll 0 that gives -1 -
// 10 = -11 as the first value and 2 - 5.625 = -3.625 as the third.
TEST_F(Cameras, OnlyRollsOfWholeRightAnglesGiveAViewportTurnedByThem) {
    struct Case {
        double roll;
        bool accepted;
        double viewport[4];
    };
    // h = 20 (90 degrees at depth 10), v = 20 / (1920 / 1080) = 11.25, offsets (1, 2).
    const Case cases[] = {{0.0, true, {-11, 9, -3.625, 7.625}},
                          {360.5, true, {-11, 9, -3.625, 7.625}},
                          {-90.0, true, {-8, 12, -4.625, 6.625}},
                          {450.0, true, {-12, 8, -6.625, 4.625}},
                          {180.0, true, {-9, 11, -7.625, 3.625}},
                          {359.9, false, {}},
                          {45.0, false, {}},
                          {-0.5, true, {-11, 9, -3.625, 7.625}}};
    // The cases fit a roll cut to whole degrees towards zero before it is compared: 360.5 counts
    // as 360 and -0.5 as 0, while 359.9 becomes 359 and is refused, although it is nearer to a
    // full turn than 360.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        parameters.set("Z Roll", c.roll);
        // No case expects 42, so it shows that a refused roll leaves the caller's array untouched.
        double viewport[4] = {42, 42, 42, 42};
        EXPECT_EQ(Tsy::cameraToPlanarViewport(kOutput, kCamera, viewport), c.accepted);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(viewport[i], c.accepted ? c.viewport[i] : 42.0, 1e-5) << i;
        // The refused roll writes nothing on the way back either.
        if (!c.accepted) {
            const std::size_t writes = parameters.writes().size();
            const double back[4] = {-11, 9, -3.625, 7.625};
            EXPECT_FALSE(Tsy::planarViewportToCamera(kOutput, kCamera, back));
            // Without the wait a forbidden write could still be on its way, and the count would
            // match by chance.
            settle();
            EXPECT_EQ(parameters.writes().size(), writes);
        }
    }
}

TEST_F(Cameras, ARollZeroViewportWrittenBackKeepsAspectAndOffsetsAndTheFieldOfViewNearly) {
    parameters.set("Z Roll", 0.0);
    // With a factor of 1, a conversion that dropped the aspect both ways would pass too; 1.25
    // shows that it is carried through.
    parameters.set("Aspect", 1.25);
    double viewport[4];
    ASSERT_TRUE(Tsy::cameraToPlanarViewport(kOutput, kCamera, viewport));
    ASSERT_TRUE(Tsy::planarViewportToCamera(kOutput, kCamera, viewport));
    settle();
    const auto writes = parameters.writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].first, "Aspect");
    EXPECT_EQ(writes[1].first, "FOV");
    EXPECT_EQ(writes[2].first, "X Offset");
    EXPECT_EQ(writes[3].first, "Y Offset");
    EXPECT_NEAR(parameters.value("Aspect"), 1.25, 1e-12);
    EXPECT_NEAR(parameters.value("X Offset"), 1.0, 1e-12);
    EXPECT_NEAR(parameters.value("Y Offset"), 2.0, 1e-12);
    // An exact round trip would fail here as well: the relative error has to lie between 1e-9 and
    // 1e-7, so evening out the two factors means changing this check too.
    const double change = std::fabs(parameters.value("FOV") - 90.0) / 90.0;
    EXPECT_GT(change, 1e-9);  // the two degree factors differ
    EXPECT_LT(change, 1e-7);
}

TEST_F(Cameras, AnAspectOfZeroTakesTheCamerasRatioAndCannotBeWrittenBack) {
    parameters.set("Z Roll", 0.0);
    parameters.set("Aspect", 0.0);
    // The ratio 2.0 comes from the camera's attribute and takes the place of the output's 16:9:
    // the height is 20 / 2 = 10, and the third value 2 - 5 = -3.
    server().setNextReply(322, FakeMediaServer::echo(322, doubleAttribute(2.0)));
    double viewport[4];
    ASSERT_TRUE(Tsy::cameraToPlanarViewport(kOutput, kCamera, viewport));
    EXPECT_NEAR(viewport[2], 2.0 - 5.0, 1e-5);  // v = 20 / 2
    EXPECT_FALSE(Tsy::planarViewportToCamera(kOutput, kCamera, viewport));
    settle();
    // The refusal comes before the first write, so the camera is not left half changed.
    EXPECT_TRUE(parameters.writes().empty());
}

TEST_F(Cameras, OnAPlayersSiteTheDepthIsPixelsPerUnitTimesTwentyFive) {
    server().setReply(318, FakeMediaServer::echo(318, text("PLAYER")));
    server().setNextReply(392, FakeMediaServer::echo(392, real(0.4)));
    const TessalyCamera camera(kCamera);
    EXPECT_FALSE(camera.is3D());
    EXPECT_DOUBLE_EQ(camera.zViewpoint(), -10.0);
    EXPECT_EQ(camera.zTarget(), 0.0);
    parameters.set("Target Z Pos", 99.0);
    // The fixture's "Viewpoint Z Pos" is -10 as well, so the value alone does not tell where it
    // came from; the list of reads does.
    const auto reads = parameters.reads();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "Target Z Pos"), 0);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "Viewpoint Z Pos"), 0);
}

TEST_F(Cameras, ResolutionAspectRatioAndTaggedName) {
    const TessalyCamera camera(kCamera);
    server().setNextReply(383, FakeMediaServer::echo(383, i32(1280) + i32(720)));
    const Point<int, 2> size = camera.resolution();
    EXPECT_EQ(size.x, 1280);
    EXPECT_EQ(size.y, 720);
    server().setNextReply(383, FakeMediaServer::error(4));
    const Point<int, 2> none = camera.resolution();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    // Only a double counts as the ratio.
    server().setNextReply(322, FakeMediaServer::echo(322, doubleAttribute(1.5)));
    EXPECT_EQ(camera.aspectRatio(), 1.5);
    server().setNextReply(322, FakeMediaServer::echo(322, std::string(1, '\2') + i32(2)));
    EXPECT_EQ(camera.aspectRatio(), 0.0);
    server().setNextReply(385, FakeMediaServer::echo(385, text("Cam A")));
    EXPECT_EQ(camera.taggedName(), "1.7 Cam A");
}

TEST_F(Cameras, FindTakesCamerasAndTheCamerasOfOutputsOnceEach) {
    server().setReply(400, FakeMediaServer::echo(400, idList({3})));
    server().setReply(320, FakeMediaServer::echo(320, idList({4, 5, 6, 8})));
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));      // 4
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));      // 5
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));      // 6
    server().setNextReply(385, FakeMediaServer::echo(385, text("Other")));     // 8
    server().setNextReply(321, FakeMediaServer::echo(321, text("Camera")));    // 4
    server().setNextReply(321, FakeMediaServer::echo(321, text("Output 1")));  // 5, its camera 4
    server().setNextReply(321, FakeMediaServer::echo(321, text("Graphic")));   // 6: skipped
    // The output's "Camera" parameter names camera 4 of site 3 (file id, then folder id).
    server().setNextReply(105, FakeMediaServer::echo(105, i32(4) + i32(3) + text("") + text("")));
    // Names decide first: 4, 5 and 6 match, and types are queued for these three only. Device 4 is
    // a camera itself, 5 leads to camera 4 again, and 6 is neither, so one entry remains.
    const std::vector<TessalyCamera> cameras = TessalyCamera::find("Left");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].tag().site, 3);
    EXPECT_EQ(cameras[0].tag().device, 4);
    // TearDown() resets only the site's type, so the lists set here are taken back by hand.
    server().setReply(400, FakeMediaServer::echo(400));
    server().setReply(320, FakeMediaServer::echo(320));
}

TEST_F(Cameras, APointOfViewBecomesElevenParametersWithPixelOrientationOffAroundThem) {
    parameters.set("Near Plane", 0.1);
    server().setNextReply(322, FakeMediaServer::echo(322, doubleAttribute(1.0)));
    TessalyCamera camera(kCamera);
    settle();  // the camera's own switch to pixel orientation
    const std::size_t from = server().packets().size();
    PointOfView view;
    view.x = 1, view.y = 2, view.z = 3;
    view.left = -45, view.right = 45, view.top = 30, view.bottom = -30;
    ASSERT_TRUE(Tsy::applyPointOfViewToCamera(camera, view));
    settle();
    const auto writes = parameters.writes();
    const char* const names[] = {
        "Viewpoint X Pos", "Viewpoint Y Pos", "Viewpoint Z Pos", "Target X Pos", "Target Y Pos", "Target Z Pos",
        "X Offset",        "Y Offset",        "Z Roll",          "FOV",          "Aspect"};
    // The second and third coordinate change places, so (1, 2, 3) becomes the viewpoint (1, 3, 2),
    // and the target lies one unit further on the last axis. The aspect is the width 2 x tan(45) =
    // 2 over the height 2 x tan(30), about 1.73, divided by the camera's ratio 1.0.
    const double values[] = {1, 3, 2, 1, 3, 3, 0, 0, 0, 90, 2.0 / (2 * std::tan(M_PI / 6))};
    ASSERT_EQ(writes.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(writes[i].first, names[i]);
        EXPECT_NEAR(writes[i].second, values[i], 1e-9) << names[i];
    }
    // Pixel orientation is switched off before the first write and on after the last.
    std::vector<std::string> sequence;
    // Codes and bodies are matched by index, which needs both lists to cover the same packets;
    // settle() has run, and nothing is sent between the two calls.
    const auto codes = commandsSince(from);
    const auto bodies = bodiesSince(from);
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 375)
            sequence.push_back(bodies[i] == flag(true) ? "on" : "off");
        else if (codes[i] == 84)
            sequence.push_back("set");
    ASSERT_EQ(sequence.size(), 13u);
    EXPECT_EQ(sequence.front(), "off");
    EXPECT_EQ(sequence.back(), "on");
}

TEST(CameraPoses, LookingStraightUpMovesTheTargetBelowTheViewpointByTheNudge) {
    TestSettings settings;
    // A pitch of 90 puts the target straight above the viewpoint: y goes from 3 to 4. A line of
    // sight parallel to the up axis gives the roll no reference; the nudge tilts it by moving the
    // target's z down by 0.0001, or with the setting at 0.5 to 2 - 0.5 = 1.5.
    const Halvane::TessalyPose pose = Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 90, 0}, {-45, 45, 30, -30});
    EXPECT_NEAR(pose.xViewpoint, 1, 1e-12);
    EXPECT_NEAR(pose.yViewpoint, 3, 1e-12);
    EXPECT_NEAR(pose.zViewpoint, 2, 1e-12);
    EXPECT_NEAR(pose.yTarget, 4, 1e-12);
    EXPECT_DOUBLE_EQ(pose.zTarget, pose.zViewpoint - 0.0001);
    EXPECT_FALSE(pose.pixelOrientedValues);
    settings.setValue("tessalyPosesGimbleNudge", 0.5);
    EXPECT_DOUBLE_EQ(Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 90, 0}, {-45, 45, 30, -30}).zTarget, 1.5);
}

TEST(CameraPoses, OffsetsFollowTheEdgeAnglesAndVanishWhenTheyAreSymmetric) {
    TestSettings settings;
    struct Case {
        double angles[4];
    };
    const Case cases[] = {{{-45, 45, 30, -30}}, {{-30, 45, 20, -10}}, {{-10, 50, 35, 5}}};
    for (const auto& c : cases) {
        const Halvane::TessalyPose pose = Tsy::poseFromPointOfView(
            1.5, 0.2, {0, 0, 0}, {0, 0, 0}, {c.angles[0], c.angles[1], c.angles[2], c.angles[3]});
        double t[4];
        for (int i = 0; i < 4; ++i)
            t[i] = std::tan(c.angles[i] * M_PI / 180);
        // For the edges -30 and 45 the tangents are -0.577 and 1, so the x offset is -2.5 x 0.2 x
        // 0.423 = -0.211. The field of view comes from the tangents too: 2 x atan(1.577 / 2) is
        // about 76.5 degrees, not the 75 between the edges.
        EXPECT_NEAR(pose.xOffset, -2.5 * 0.2 * (t[0] + t[1]), 1e-12);
        EXPECT_NEAR(pose.yOffset, -2.5 * 0.2 * (t[2] + t[3]), 1e-12);
        EXPECT_NEAR(pose.fovAngle, 2 * std::atan((t[1] - t[0]) / 2) * 180 / M_PI, 1e-9);
        EXPECT_NEAR(pose.aspect, (t[1] - t[0]) / (t[2] - t[3]) / 1.5, 1e-12);
    }
    const Halvane::TessalyPose symmetric = Tsy::poseFromPointOfView(1.0, 0.2, {0, 0, 0}, {0, 0, 0}, {-45, 45, 30, -30});
    EXPECT_EQ(symmetric.xOffset, 0.0);
    EXPECT_EQ(symmetric.yOffset, 0.0);
}

TEST(CameraPoses, TheRollFollowsThePointOfViewsRollAndTheSettingsMoveAndScale) {
    TestSettings settings;
    for (double roll : {0.0, 30.0, 90.0, 200.0}) {
        SCOPED_TRACE(roll);
        const Halvane::TessalyPose pose =
            Tsy::poseFromPointOfView(1.0, 0.1, {0, 0, 0}, {0, 0, roll}, {-45, 45, 30, -30});
        const double expected = roll;
        // remainder() takes whole turns out, so a roll just below 360 would count as close to 0;
        // the two range checks then hold the roll itself in [0, 360).
        const double difference = std::remainder(pose.zRoll - expected, 360.0);
        EXPECT_NEAR(difference, 0.0, 1e-9) << pose.zRoll;
        EXPECT_GE(pose.zRoll, 0.0);
        EXPECT_LT(pose.zRoll, 360.0);
    }
    settings.setValue("tessalyPosesTranslationZ", 1.0);
    settings.setValue("tessalyPosesScale", 2.0);
    settings.setValue("tessalyPosesTargetDistance", 3.0);
    const Halvane::TessalyPose moved = Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 0, 0}, {-45, 45, 30, -30});
    EXPECT_NEAR(moved.xViewpoint, 2, 1e-12);
    EXPECT_NEAR(moved.yViewpoint, 8, 1e-12);  // (3 + 1) x 2, z up becoming y
    EXPECT_NEAR(moved.zViewpoint, 4, 1e-12);
    EXPECT_NEAR(moved.zTarget, 4 + 6, 1e-12);  // three units ahead, scaled
}

TEST(CameraPoses, EachPoseWritesOneNumberedDebugLine) {
    TestSettings settings;
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyViewport");
    Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 0, 0}, {-45, 45, 30, -30});
    Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 0, 0}, {-45, 45, 30, -30});
    std::vector<std::string> lines;
    for (const auto& entry : log.entries())
        if (entry.level == "DEBUG")
            lines.push_back(entry.message);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.front(), ',');
        EXPECT_EQ(line.back(), ',');
        // Thirteen commas, one of them at each end, enclose twelve fields: the counter and eleven
        // numbers.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 13) << line;
    }
    const auto counter = [](const std::string& line) { return std::stoll(line.substr(1, line.find(',', 1) - 1)); };
    // Other poses made by the same process may have moved the counter on, so only the step of one
    // between the two lines is checked.
    EXPECT_EQ(counter(lines[1]), counter(lines[0]) + 1);
    EXPECT_NE(lines[0].find(",1,3,2,1,3,3,90,"), std::string::npos) << lines[0];
}

TEST(CameraPoses, RotationAboutAZeroAxisStaysZeroAndAboutZTurnsXToY) {
    // An axis of length zero cannot be normalised; dividing by its length would fill the matrix
    // with NaN.
    const Tsy::Matrix4x4 zero = Tsy::rotationAboutAxis(90, {0, 0, 0});
    EXPECT_EQ(zero[0][1], 0.0);
    EXPECT_EQ(zero[3][3], 1.0);
    const Tsy::Matrix4x4 quarter = Tsy::rotationAboutAxis(90, {0, 0, 5});  // normalised
    // The first index is the row: x = (1, 0, 0) picks out the first column and becomes (0, 1, 0).
    EXPECT_NEAR(quarter[1][0], 1.0, 1e-15);
    EXPECT_NEAR(quarter[0][1], -1.0, 1e-15);
    EXPECT_NEAR(quarter[2][2], 1.0, 1e-15);
}

}  // namespace

namespace {

TEST(CameraPoses, TheRollsTraceNamesEachStepInOrder) {
    TestSettings settings;
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyViewport");
    log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyViewport")->setLevel(log4cxx::Level::getTrace());
    Tsy::poseFromPointOfView(1.0, 0.1, {1, 2, 3}, {0, 0, 0}, {-45, 45, 30, -30});
    std::vector<std::string> traces;
    for (const auto& entry : log.entries())
        if (entry.level == "TRACE")
            traces.push_back(entry.message);
    const char* const starts[] = {"evalRoll -> viewMatrix = \n{{",  "evalRoll -> view = (1,3,2)",
                                  "evalRoll -> target = (1,3,3)",   "evalRoll -> dir = (0,0,1)",
                                  "evalRoll -> right = (-1,0,0)",   "evalRoll -> v2 = (-1,",
                                  "evalRoll -> roll (option 1) = ", "evalRoll -> roll (option 2) = "};
    ASSERT_EQ(traces.size(), 8u);
    // Only the starts are compared, which leaves open the digits of the two computed rolls and the
    // further components of v2.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(traces[i].rfind(starts[i], 0), 0u) << traces[i];
    EXPECT_NE(traces[0].find("},\n}"), std::string::npos) << traces[0];
}

}  // namespace
