#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ProjectionModelScriptRunner.h"
#include "PlyraControl/channels/ScriptedProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kDegree = 0.017453292519943295;

Viewport pictureViewport() {
    return Viewport({0, 0, 0}, {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, 1920, 1200);
}

// The pinhole lens of pictureViewport() as a script.
const std::wstring kPlanarScript =
    LR"(
local tanLeft = math.tan(math.rad(-30))
local tanWidth = math.tan(math.rad(30)) - tanLeft
local tanTop = math.tan(math.rad(20))
local tanHeight = math.tan(math.rad(-20)) - tanTop
function channelToDegrees(u, v)
  return math.deg(math.atan(tanLeft + u * tanWidth)), math.deg(math.atan(tanTop + v * tanHeight))
end
function degreesToChannel(h, w)
  return (math.tan(math.rad(h)) - tanLeft) / tanWidth, (math.tan(math.rad(w)) - tanTop) / tanHeight
end
)";

std::wstring messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const HalvaneException& e) {
        return e.getMessage();
    }
    return L"(nothing thrown)";
}

bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

void expectNear(const Point<double, 3>& a, const Point<double, 3>& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(ScriptedProjectionModel, PlanarScriptMapsLikeThePinholeModel) {
    ScriptedProjectionModel model(pictureViewport(), kPlanarScript, L"planar.lua");
    EXPECT_EQ(model.getProjectionMapFilename(), L"planar.lua");
    EXPECT_EQ(model.getProjectionMapScript(), kPlanarScript);

    Point<double, 3> heading;
    ASSERT_TRUE(model.mapChannelToHeading({960, 600}, heading));
    expectNear(heading, {0, 1, 0}, 1e-9);
    ASSERT_TRUE(model.mapChannelToHeading({0, 0}, heading));
    expectNear(heading, {-0.57735, 1, 0.36397}, 1e-5);

    Point<int, 2> channel;
    ASSERT_TRUE(model.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));

    // The same answers as the pinhole model, also for a turned pose.
    const Viewport turned({1, -2, 0.5}, {0.3, -0.2, 0.1}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree,
                          1920, 1200);
    ScriptedProjectionModel scripted(turned, kPlanarScript, L"");
    PlanarProjectionModel planar(turned);
    for (const Point<double, 2> c : {Point<double, 2>{100, 50}, {1900, 1100}, {960, 10}, {333, 777}}) {
        Point<double, 3> a;
        Point<double, 3> b;
        ASSERT_TRUE(scripted.mapChannelToHeading(c, a));
        ASSERT_TRUE(planar.mapChannelToHeading(c, b));
        expectNear(a, b, 1e-9);
        const Point<double, 3> world = turned.getPosition() + b * 7.0;
        Point<int, 2> fromScript;
        Point<int, 2> fromPlanar;
        ASSERT_TRUE(scripted.mapGlobalToChannel(world, fromScript));
        ASSERT_TRUE(planar.mapGlobalToChannel(world, fromPlanar));
        EXPECT_EQ(fromScript, fromPlanar);
    }
    // At or behind the eye plane nothing maps, and the output stays as it was.
    channel = {-1, -1};
    EXPECT_FALSE(model.mapGlobalToChannel({0, 0, 1}, channel));
    EXPECT_FALSE(model.mapGlobalToChannel({0, -3, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{-1, -1}));
}

TEST(ScriptedProjectionModel, AnswersOtherThanTwoNumbersMapNothing) {
    const std::wstring script =
        LR"(
function channelToDegrees(u, v) return 12 end
function degreesToChannel(h, w) return 0.5, "not a number" end
)";
    ScriptedProjectionModel model(pictureViewport(), script, L"");
    Point<double, 3> heading{7, 7, 7};
    EXPECT_FALSE(model.mapChannelToHeading({10, 10}, heading));
    EXPECT_EQ(heading, (Point<double, 3>{7, 7, 7}));
    Point<int, 2> channel{3, 3};
    EXPECT_FALSE(model.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{3, 3}));

    // More than two results: the last two count; numeric strings are numbers.
    const std::wstring many =
        LR"(
function channelToDegrees(u, v) return "x", 0, "45" end
function degreesToChannel(h, w) return 1, 2, 0.25, 0.75 end
)";
    ScriptedProjectionModel lastTwo(pictureViewport(), many, L"");
    ASSERT_TRUE(lastTwo.mapChannelToHeading({0, 0}, heading));
    expectNear(heading, {0, 1, 1}, 1e-12);
    ASSERT_TRUE(lastTwo.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{480, 900}));
}

TEST(ScriptedProjectionModel, BrokenScriptsFailTheConstructionWithLuasMessage) {
    struct Case {
        const wchar_t* script;
        const wchar_t* part;
    };
    const Case cases[] = {
        {L"function channelToDegrees(u, v", L"[string \"projection map\"]:1:"},
        {L"error('refused at load')", L"refused at load"},
        {L"function channelToDegrees(u, v) return 0, 0 end", L"attempt to call"},
        {L"function channelToDegrees(u, v) error('self test') end\nfunction degreesToChannel() end", L"self test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::wstring message = messageOf([&] { ScriptedProjectionModel(pictureViewport(), c.script, L""); });
        EXPECT_TRUE(contains(message, c.part)) << std::string(message.begin(), message.end());
    }
}

TEST(ScriptedProjectionModel, ALuaErrorWhileMappingThrowsAndTheRunnerStaysUsable) {
    const std::wstring script = kPlanarScript +
                                LR"(
local inverse = degreesToChannel
function degreesToChannel(h, w)
  if math.abs(h) > 45 then error("angle too wide") end
  return inverse(h, w)
end
)";
    ScriptedProjectionModel model(pictureViewport(), script, L"");
    Point<int, 2> channel;
    EXPECT_TRUE(contains(messageOf([&] { model.mapGlobalToChannel({10, 5, 0}, channel); }), L"angle too wide"));
    EXPECT_EQ(model.getPooledRunnerCount(), 1u);
    ASSERT_TRUE(model.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));
}

TEST(ProjectionModelScriptRunner, FailedCallsLeaveAnEmptyStack) {
    ProjectionModelScriptRunner runner(
        LR"(
function channelToDegrees(u, v) if u > 0.5 then error("right half") end return u, v end
function degreesToChannel(h, w) return h, w end
)");
    for (int i = 0; i < 100; ++i) {
        std::pair<double, double> out;
        EXPECT_THROW(runner.channelToDegrees(0.9, 0, out), HalvaneException);
        EXPECT_EQ(runner.stackDepth(), 0);
    }
    std::pair<double, double> out;
    ASSERT_TRUE(runner.channelToDegrees(0.25, 0.5, out));
    EXPECT_EQ(out, std::make_pair(0.25, 0.5));
    EXPECT_EQ(runner.stackDepth(), 0);
}

TEST(ProjectionModelScriptRunner, ScriptsReachNoFilesOrPrograms) {
    const std::wstring functions =
        L"\nfunction channelToDegrees(u, v) return 0, 0 end\nfunction degreesToChannel(h, w) return 0, 0 end\n";
    for (const wchar_t* use :
         {L"io.open('/tmp/x', 'w')", L"os.execute('true')", L"dofile('/etc/passwd')", L"loadfile('/etc/passwd')",
          L"loadstring('return 1')()", L"load(function() end)", L"require('io')", L"package.loadlib('x', 'y')"}) {
        SCOPED_TRACE(use);
        EXPECT_THROW(ProjectionModelScriptRunner(use + functions), HalvaneException);
    }
    // What the sandbox keeps still works.
    ProjectionModelScriptRunner kept(L"local t = {} table.insert(t, string.format('%d', math.floor(2.5)))" +
                                     std::wstring(L"\nassert(t[1] == '2' and tostring(3) == '3' and pcall(type, 1))") +
                                     functions);
    std::pair<double, double> out;
    EXPECT_TRUE(kept.channelToDegrees(0, 0, out));
}

TEST(ProjectionModelScriptRunner, AnEndlessScriptStopsWithALuaError) {
    const std::wstring functions =
        LR"(
function channelToDegrees(u, v) while u > 0.5 do end return u, v end
function degreesToChannel(h, w) return h, w end
)";
    ProjectionModelScriptRunner runner(functions);
    std::pair<double, double> out;
    std::wstring message;
    try {
        runner.channelToDegrees(0.75, 0, out);
    } catch (const HalvaneException& e) {
        message = e.getMessage();
    }
    EXPECT_TRUE(contains(message, L"instruction budget"));
    EXPECT_EQ(runner.stackDepth(), 0);
    // The budget is per call: the next call runs in full.
    ASSERT_TRUE(runner.channelToDegrees(0.25, 0.125, out));
    EXPECT_EQ(out, std::make_pair(0.25, 0.125));
    // An endless first run fails the construction.
    EXPECT_TRUE(contains(messageOf([] { ProjectionModelScriptRunner(L"while true do end"); }), L"instruction budget"));
}

TEST(ProjectionModelScriptRunner, ScriptTextGoesToLuaAsUtf8) {
    ProjectionModelScriptRunner runner(
        LR"(
local s = "é→"
function channelToDegrees(u, v) return #s, 0 end
function degreesToChannel(h, w) return h, w end
)");
    std::pair<double, double> out;
    ASSERT_TRUE(runner.channelToDegrees(0, 0, out));
    EXPECT_EQ(out.first, 5.0);  // two bytes for é, three for the arrow
}

TEST(ProjectionModelScriptRunner, TheFunctionsAreKeptWhenTheScriptsGlobalsChange) {
    ProjectionModelScriptRunner runner(
        LR"(
function channelToDegrees(u, v)
  degreesToChannel = nil
  channelToDegrees = function() return 99, 99 end
  return u + 1, v + 1
end
function degreesToChannel(h, w) return h * 2, w * 2 end
)");
    std::pair<double, double> out;
    ASSERT_TRUE(runner.channelToDegrees(1, 2, out));
    EXPECT_EQ(out, std::make_pair(2.0, 3.0));
    ASSERT_TRUE(runner.degreesToChannel(1, 2, out));
    EXPECT_EQ(out, std::make_pair(2.0, 4.0));
}

TEST(ScriptedProjectionModel, CopiesAndAssignmentsLoadTheirOwnRunners) {
    ScriptedProjectionModel original(pictureViewport(), kPlanarScript, L"a.lua");
    ScriptedProjectionModel copy(original);
    EXPECT_EQ(copy.getPooledRunnerCount(), 1u);
    EXPECT_EQ(copy.getViewport(), original.getViewport());
    Point<int, 2> channel;
    ASSERT_TRUE(copy.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));

    const std::wstring fixed =
        L"function channelToDegrees(u, v) return 0, 0 end\n"
        L"function degreesToChannel(h, w) return 0.25, 0.5 end";
    const Viewport small({0, 0, 0}, {0, 0, 0}, -0.5, 0.5, 0.5, -0.5, 100, 10);
    ScriptedProjectionModel other(small, fixed, L"b.lua");
    copy = other;
    EXPECT_EQ(copy.getProjectionMapFilename(), L"b.lua");
    EXPECT_EQ(copy.getProjectionMapScript(), fixed);
    EXPECT_EQ(copy.getPooledRunnerCount(), 1u);
    ASSERT_TRUE(copy.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{25, 5}));

    auto& self = copy;
    copy = self;
    EXPECT_EQ(copy.getProjectionMapFilename(), L"b.lua");
    ASSERT_TRUE(copy.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{25, 5}));
}

TEST(ScriptedProjectionModelStress, ManyThreadsMapAtOnce) {
    ScriptedProjectionModel model(pictureViewport(), kPlanarScript, L"");
    const unsigned threads = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&model, &wrong, t] {
            for (int i = 0; i < 200; ++i) {
                const Point<double, 3> world{(static_cast<int>(t) - 4) * 0.3, 5.0, (i % 7 - 3) * 0.2};
                Point<int, 2> channel;
                Point<double, 3> heading;
                if (!model.mapGlobalToChannel(world, channel) ||
                    !model.mapChannelToHeading(Point<double, 2>(channel), heading))
                    ++wrong;
                // The heading points back at the world point (to pixel rounding).
                else if (std::abs(heading.x * 5.0 - world.x) > 0.01 || std::abs(heading.z * 5.0 - world.z) > 0.01)
                    ++wrong;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(model.getPooledRunnerCount(), 1u);
    EXPECT_LE(model.getPooledRunnerCount(), threads);
}
