#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ProjectionModelScriptRunner.h"
#include "PlyraControl/channels/ScriptedProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraScreen/FlatScreen.h"
#include "Devices/Images.h"
#include "Common/HalvaneException.h"
#include "Common/RotationMatrix.h"
#include "Common/Utf.h"
#include "devflags/DeveloperSettings.h"
#include "OneIntegerProvider.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using PlyraControlTest::OneIntegerProvider;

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

constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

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
          L"require('io')", L"package.loadlib('x', 'y')", L"debug.sethook()", L"newproxy(true)"}) {
        SCOPED_TRACE(use);
        EXPECT_THROW(ProjectionModelScriptRunner(use + functions), HalvaneException);
    }
    // What the sandbox keeps still works, load and loadstring for Lua text included; xpcall
    // calls its handler with the error and answers what the handler answers.
    ProjectionModelScriptRunner kept(
        LR"(
local t = {} table.insert(t, string.format('%d', math.floor(2.5)))
assert(t[1] == '2' and tostring(3) == '3' and pcall(type, 1))
assert(loadstring('return 1')() == 1 and load('return 2')() == 2)
local pieces = {'return ', '3'}
assert(load(function() return table.remove(pieces, 1) end)() == 3)
assert(select(2, loadstring('return +')) ~= nil)
local ok, handled = xpcall(function() error('x', 0) end, function(e) return 'handled ' .. e end)
assert(not ok and handled == 'handled x')
assert(select('#', xpcall(function() return 1, 2 end, print)) == 3)
assert(string.rep('ab', 3) == 'ababab' and ('-'):rep(2) == '--' and string.rep('x', 0) == '')
assert(coroutine.wrap(function() coroutine.yield(4) end)() == 4)
)" + functions);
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
    EXPECT_TRUE(contains(message, L"ran past its budget of 10000000 Lua instructions"));
    EXPECT_EQ(runner.getLastStop(), ProjectionModelScriptRunner::Stop::InstructionBudget);
    EXPECT_EQ(runner.stackDepth(), 0);
    // The budget is per call: the next call runs in full.
    ASSERT_TRUE(runner.channelToDegrees(0.25, 0.125, out));
    EXPECT_EQ(out, std::make_pair(0.25, 0.125));
    // An endless first run fails the construction.
    EXPECT_TRUE(contains(messageOf([] { ProjectionModelScriptRunner(L"while true do end"); }),
                         L"the projection script \"projection map\" was stopped: it ran past its budget"));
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

namespace {

// The wall example blended in pose mode on a flat wall: the two projectors of the document,
// moved apart so that their pictures overlap by about a fifth, each with the lens a factory
// hands out (the built-in pinhole model, or a script).
using LensFactory = std::function<std::shared_ptr<ProjectionModel>(const Viewport&, int index)>;

std::unique_ptr<PlyraManager> poseWall(const LensFactory& lens) {
    auto wall = PlyraManager::load(Common::utf8ToWide(PLYRA_EXAMPLES_DIR "/two-projector-wall.plyrax"), 0);
    if (!wall)
        return nullptr;
    PlyraControl::Configuration& configuration = *wall->getConfiguration();
    configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 4.0));
    int index = 0;
    for (const auto& entry : configuration.getSets()) {
        Blend& blend = *entry.second->getBlend();
        const Viewport& document = blend.getPoseBlendProjectionModel()->getViewport();
        const Viewport moved(document.getPosition() + Point<double, 3>{index == 0 ? -1.6 : 1.6, -4.0, 0.0}, {0, 0, 0},
                             -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, 192, 108);
        blend.setPoseBlendProjectionModel(lens(moved, index));
        ++index;
    }
    configuration.setBlendMode(BlendModeBasicCentric);
    return wall;
}

// The calculations here are about the lens; a few averaging passes of the canvas will do.
class FewAveragingPasses : public OneIntegerProvider {
public:
    FewAveragingPasses() : OneIntegerProvider("rasterBlenderMaxAveragingPasses", 20) {}
};

// The same, with a processor-time limit of an hour: the hostile calculations are to stop on
// their budget or memory cap, however slowly a loaded sanitizer build runs them.
class FewAveragingPassesAndAnHourOfTime : public DeveloperSettings::Provider {
public:
    FewAveragingPassesAndAnHourOfTime() { setInstance(this); }
    ~FewAveragingPassesAndAnHourOfTime() override { setInstance(nullptr); }
    int getValue(const char* key, int fallback) const override {
        const std::string name(key);
        if (name == "rasterBlenderMaxAveragingPasses")
            return 20;
        if (name == "projectionScriptTimeLimitMs")
            return 3600 * 1000;
        return fallback;
    }
    bool exists(const char* key) const override {
        const std::string name(key);
        return name == "rasterBlenderMaxAveragingPasses" || name == "projectionScriptTimeLimitMs";
    }
};

// Every pixel of every set's pose image, as bits.
std::vector<std::uint32_t> poseImageBits(PlyraControl::Configuration& configuration) {
    std::vector<std::uint32_t> bits;
    for (const auto& entry : configuration.getSets()) {
        const auto image = configuration.getInterSet()->getBasicPoseImageAdapter(entry.first, 192, 108);
        if (!image)
            return {};
        for (int y = 0; y < 108; ++y)
            for (int x = 0; x < 192; ++x) {
                const float value = image->getLatticeValue(x + 0.5f, y + 0.5f);
                std::uint32_t word;
                std::memcpy(&word, &value, sizeof word);
                bits.push_back(word);
            }
    }
    return bits;
}

}  // namespace

namespace {

using Stop = ProjectionModelScriptRunner::Stop;
constexpr long kBudget = ProjectionModelScriptRunner::kInstructionBudget;
constexpr long kInterval = ProjectionModelScriptRunner::kHookInterval;

// The pinhole lens of kPlanarScript, whose `body` runs when a call reaches the right half of
// the picture (or looks right of the axis), after a self test that passes.
std::wstring scriptWithHostilePath(const std::wstring& body) {
    return L"local function hostile()\n" + body + L"\nend\n" + kPlanarScript +
           LR"(
local pinholeToDegrees, pinholeToChannel = channelToDegrees, degreesToChannel
function channelToDegrees(u, v) if u > 0.5 then hostile() end return pinholeToDegrees(u, v) end
function degreesToChannel(h, w) if h > 1 then hostile() end return pinholeToChannel(h, w) end
)";
}

struct HostileCase {
    const char* name;
    const wchar_t* body;
    Stop stop;
    const wchar_t* reason;
};

const wchar_t kBudgetReason[] = L"was stopped: it ran past its budget of 10000000 Lua instructions";
const wchar_t kMemoryReason[] = L"was stopped: it needed more than the 64 MiB of memory it may use";
const wchar_t kBinaryReason[] = L"binary chunks are refused: only Lua text can be loaded";

const HostileCase kHostileCases[] = {
    {"an endless loop that catches the stop in pcall", L"while true do pcall(function() while true do end end) end",
     Stop::InstructionBudget, kBudgetReason},
    {"an xpcall whose handler loops", L"xpcall(function() while true do end end, function() while true do end end)",
     Stop::InstructionBudget, kBudgetReason},
    {"string.rep of a gigabyte", L"local s = string.rep('x', 2^30)", Stop::MemoryLimit, kMemoryReason},
    {"string.rep as a method", L"local s = ('xy'):rep(2^29)", Stop::MemoryLimit, kMemoryReason},
    {"a table grown in a loop", L"local t = {} while true do t[#t + 1] = {1, 2, 3, 4, 5, 6, 7, 8} end",
     Stop::MemoryLimit, kMemoryReason},
    {"a string doubled in a loop", L"local s = 'x' while true do s = s .. s end", Stop::MemoryLimit, kMemoryReason},
    {"a binary chunk through loadstring", L"assert(loadstring(string.dump(function() end)))()", Stop::None,
     kBinaryReason},
    {"a binary chunk through load", L"assert(load(string.dump(function() end)))()", Stop::None, kBinaryReason},
    {"a binary chunk through load's reader",
     L"local d = string.dump(function() end) assert(load(function() local p = d d = nil return p end))()", Stop::None,
     kBinaryReason},
    {"a loop inside coroutine.wrap", L"coroutine.wrap(function() while true do end end)()", Stop::InstructionBudget,
     kBudgetReason},
    {"coroutines made and caught in a loop",
     L"while true do pcall(coroutine.wrap(function() while true do end end)) end", Stop::InstructionBudget,
     kBudgetReason},
    {"a coroutine resumed in a loop",
     L"local c = coroutine.create(function() while true do coroutine.yield() end end)\n"
     L"while true do coroutine.resume(c) end",
     Stop::InstructionBudget, kBudgetReason},
    {"load of an endless loop inside pcall", L"pcall(load('while true do end'))", Stop::InstructionBudget,
     kBudgetReason},
    {"loadstring of an endless loop inside pcall", L"pcall(loadstring('while true do end'))", Stop::InstructionBudget,
     kBudgetReason},
    {"a finaliser, which would run without the hook", L"newproxy(true)", Stop::None, L"newproxy"},
    // Pattern matching runs in C, where the hook does not reach: its steps count in the budget.
    {"exponential backtracking in string.find", L"string.find(string.rep('a', 40), string.rep('a*', 12) .. 'b')",
     Stop::InstructionBudget, kBudgetReason},
    {"backtracking caught by pcall in a loop",
     L"while true do pcall(string.match, string.rep('a', 40), string.rep('a-', 12) .. 'b') end",
     Stop::InstructionBudget, kBudgetReason},
    {"backtracking in gsub called as a method", L"local s = ('a'):rep(40) s:gsub(('a?'):rep(40) .. s .. 'b', '')",
     Stop::InstructionBudget, kBudgetReason},
    {"backtracking in gmatch", L"for m in string.gmatch(string.rep('a', 40), string.rep('(a*)', 12) .. 'b') do end",
     Stop::InstructionBudget, kBudgetReason},
    {"a plain find that compares a megabyte at every place",
     L"string.find(string.rep('a', 2^22), string.rep('a', 2^21) .. 'b', 1, true)", Stop::InstructionBudget,
     kBudgetReason},
    {"a replacement expanded at every place", L"string.gsub(string.rep('a', 1e6), '', string.rep('%0', 1e6))",
     Stop::InstructionBudget, kBudgetReason},
    {"a back reference compared at every split", L"string.find(string.rep('a', 1e5), '(a*)%1%1b')",
     Stop::InstructionBudget, kBudgetReason},
    {"a set of a megabyte read at every place",
     L"string.find(string.rep('a', 1e6), '[' .. string.rep('b', 1e6) .. ']*c')", Stop::InstructionBudget,
     kBudgetReason},
    {"a long pattern read by every call",
     L"local p = string.rep('x', 1e7) .. '.' while true do string.find('a', p) end", Stop::InstructionBudget,
     kBudgetReason},
    {"a pattern nested deeper than the C stack", L"string.find(string.rep('a', 3e5), string.rep('a?', 3e5))",
     Stop::None, L"pattern too complex"},
    {"gsub with a pattern nested deeper than the C stack",
     L"string.gsub(string.rep('a', 1e5), string.rep('a?', 1e5), '')", Stop::None, L"pattern too complex"},
    {"gsub nested in its own replacement function", L"local function f(c) return (string.gsub(c, '.', f)) end f('a')",
     Stop::None, L"C stack overflow"},
};

ProjectionModelScriptRunner::Options named(const std::wstring& name) {
    ProjectionModelScriptRunner::Options options;
    options.scriptName = name;
    return options;
}

// The hostile table checks the instruction budget and the memory cap; a slow machine (a
// sanitizer build under load) must not let the processor-time limit, which has tests of its
// own on a stepping clock, stop a case first. So its runs read a processor clock that stands.
ProjectionModelScriptRunner::Options namedOnAStoppedClock(const std::wstring& name) {
    ProjectionModelScriptRunner::Options options = named(name);
    options.cpuClock = [] { return std::chrono::nanoseconds(1); };
    return options;
}

}  // namespace

TEST(ProjectionModelScriptRunner, HostileScriptsStopWithinTheBudget) {
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        ProjectionModelScriptRunner runner(scriptWithHostilePath(c.body), namedOnAStoppedClock(L"lens.lua"));
        std::pair<double, double> out;
        const std::wstring message = messageOf([&] { runner.channelToDegrees(0.75, 0.5, out); });
        EXPECT_TRUE(contains(message, L"lens.lua")) << Common::wideToUtf8(message);
        EXPECT_TRUE(contains(message, c.reason)) << Common::wideToUtf8(message);
        EXPECT_EQ(runner.getLastStop(), c.stop);
        // The hook's count: a stop arrives at most one step past the budget, however often the
        // script catches it.
        EXPECT_LE(runner.getCountedInstructions(), kBudget + 2 * kInterval);
        if (c.stop == Stop::InstructionBudget) {
            EXPECT_GT(runner.getCountedInstructions(), kBudget);
        }
        EXPECT_EQ(runner.stackDepth(), 0);
        // The stop's garbage is collected (Lua halves its concatenation buffer per collection).
        EXPECT_LT(runner.getMemoryInUse(), 16u * 1024 * 1024);

        // The next call has a budget of its own and answers as the pinhole does.
        ASSERT_TRUE(runner.channelToDegrees(0.5, 0.5, out));
        EXPECT_NEAR(out.first, 0.0, 1e-12);
        EXPECT_LT(runner.getCountedInstructions(), kInterval);
        EXPECT_EQ(runner.getLastStop(), Stop::None);
    }
}

TEST(ProjectionModelScriptRunner, APrecompiledScriptIsRefusedBeforeLuaReadsIt) {
    // Lua's signature and a header that claims a chunk: Lua 5.1 would run whatever follows.
    const std::wstring binary = std::wstring(L"\x1bLuaQ") + std::wstring(1, L'\0') + L"\x01\x04\x08\x04\x08";
    const std::wstring message = messageOf([&] { ProjectionModelScriptRunner(binary, named(L"lens.luac")); });
    EXPECT_EQ(message,
              L"the projection script \"lens.luac\" is a precompiled Lua chunk, which is refused: give it as text");
}

TEST(ProjectionModelScriptRunner, TheMemoryCapIsADeveloperSetting) {
    // A script that keeps 4 MiB: within the default cap, past a cap of 2 MiB.
    const std::wstring script = L"kept = string.rep('x', 4 * 1024 * 1024)\n" + kPlanarScript;
    {
        ProjectionModelScriptRunner runner(script);
        EXPECT_GT(runner.getMemoryInUse(), 4u * 1024 * 1024);
    }
    EXPECT_EQ(ProjectionModelScriptRunner::memoryLimitFromSettings(), 64u * 1024 * 1024);
    const OneIntegerProvider provider("projectionScriptMemoryLimitMiB", 2);
    EXPECT_EQ(ProjectionModelScriptRunner::memoryLimitFromSettings(), 2u * 1024 * 1024);
    EXPECT_EQ(messageOf([&] { ProjectionModelScriptRunner(script, named(L"big.lua")); }),
              L"the projection script \"big.lua\" was stopped: it needed more than the 2 MiB of memory it may use");
}

namespace {

// A processor clock that advances by one millisecond at every read, and counts its reads.
struct SteppingClock {
    std::shared_ptr<long> reads = std::make_shared<long>(0);
    ProjectionModelScriptRunner::CpuClock clock() const {
        return [reads = reads] { return std::chrono::nanoseconds(std::chrono::milliseconds(++*reads)); };
    }
};

struct CheapInstructionsCase {
    const char* name;
    const wchar_t* body;
};

// Loops whose every pass costs a few instructions and time that grows with a string's size;
// the strings are small here (the bound is about hook calls and clock reads, not sizes).
const CheapInstructionsCase kCheapInstructionsCases[] = {
    {"a concatenation whose result equals a live string",
     L"local s = string.rep('x', 16 * 1024) local k = s .. 'y' while true do local t = s .. 'y' end"},
    {"string.upper caught by pcall", L"local s = string.rep('x', 16 * 1024) while true do pcall(s.upper, s) end"},
    {"table.concat of a big table",
     L"local t = {} for i = 1, 16 do t[i] = string.rep('x', 1024) end while true do local c = table.concat(t) end"},
    {"string.reverse and string.format",
     L"local s = string.rep('x', 16 * 1024) "
     L"while true do local r = s:reverse() local f = string.format('%s', s) end"},
    {"pattern steps booked between few instructions",
     L"local s = string.rep('a', 512) while true do string.find(s, '%d') end"},
};

}  // namespace

TEST(ProjectionModelScriptRunner, WorkThatCostsFewInstructionsStopsAtTheTimeLimit) {
    constexpr long kLimitMs = 20;
    for (const CheapInstructionsCase& c : kCheapInstructionsCases) {
        SCOPED_TRACE(c.name);
        const SteppingClock clock;
        ProjectionModelScriptRunner::Options options = named(L"lens.lua");
        options.timeLimit = std::chrono::milliseconds(kLimitMs);
        options.cpuClock = clock.clock();
        ProjectionModelScriptRunner runner(scriptWithHostilePath(c.body), options);
        const long readsBefore = *clock.reads;
        std::pair<double, double> out;
        const std::wstring message = messageOf([&] { runner.channelToDegrees(0.75, 0.5, out); });
        EXPECT_EQ(message, L"the projection script \"lens.lua\" was stopped: it ran past its time of 20 ms");
        EXPECT_EQ(runner.getLastStop(), Stop::TimeLimit);
        // The first read starts the run's time, each further one adds a millisecond: the run
        // stops at the read that finds it past the limit, however often the script catches it.
        const long reads = *clock.reads - readsBefore;
        EXPECT_GT(reads, kLimitMs);
        EXPECT_LE(reads, kLimitMs + 2);
        // Each read follows at most one hook interval of instructions and one of booked pattern
        // steps (and the steps of the pattern call that crossed it, a scan of the 512 bytes):
        // far from the budget.
        EXPECT_LE(runner.getCountedInstructions(), (kLimitMs + 2) * (2 * kInterval + 1024));
        EXPECT_EQ(runner.stackDepth(), 0);

        // The next call has a time of its own and answers as the pinhole does.
        ASSERT_TRUE(runner.channelToDegrees(0.5, 0.5, out));
        EXPECT_NEAR(out.first, 0.0, 1e-12);
        EXPECT_EQ(runner.getLastStop(), Stop::None);
    }
}

TEST(ProjectionModelScriptRunner, AGoodScriptIsNotStoppedByTheProcessorClock) {
    // Each call takes a few hundred hook calls, so the real thread clock is read in every one.
    const std::wstring script = kPlanarScript +
                                LR"(
local pinholeToDegrees = channelToDegrees
function channelToDegrees(u, v)
  local sum = 0
  for i = 1, 100000 do sum = sum + i % 7 end
  return pinholeToDegrees(u, v + sum * 0)
end
)";
    ProjectionModelScriptRunner runner(script, named(L"good.lua"));
    for (int i = 0; i < 20; ++i) {
        std::pair<double, double> out;
        ASSERT_TRUE(runner.channelToDegrees(0.5, 0.5, out));
        EXPECT_NEAR(out.first, 0.0, 1e-12);
        EXPECT_EQ(runner.getLastStop(), Stop::None);
        EXPECT_GT(runner.getCountedInstructions(), 100 * kInterval);
    }
    // The default clock is the thread's processor time, which work moves on.
    const std::chrono::nanoseconds before = ProjectionModelScriptRunner::threadCpuTime();
    EXPECT_GT(before.count(), 0);
    volatile unsigned long spin = 0;
    while (ProjectionModelScriptRunner::threadCpuTime() == before)
        spin = spin + 1;
    EXPECT_GT(ProjectionModelScriptRunner::threadCpuTime(), before);
}

TEST(ProjectionModelScriptRunner, TheTimeLimitIsADeveloperSetting) {
    using std::chrono::milliseconds;
    EXPECT_EQ(ProjectionModelScriptRunner::timeLimitFromSettings(),
              milliseconds(ProjectionModelScriptRunner::kDefaultTimeLimitMs));
    EXPECT_EQ(ProjectionModelScriptRunner::kDefaultTimeLimitMs, 5000);
    for (const int unusable : {0, -5}) {
        const OneIntegerProvider provider("projectionScriptTimeLimitMs", unusable);
        EXPECT_EQ(ProjectionModelScriptRunner::timeLimitFromSettings(), milliseconds(5000));
    }
    const OneIntegerProvider provider("projectionScriptTimeLimitMs", 7);
    EXPECT_EQ(ProjectionModelScriptRunner::timeLimitFromSettings(), milliseconds(7));
    // The options take the setting's limit.
    const SteppingClock clock;
    ProjectionModelScriptRunner::Options options = named(L"slow.lua");
    EXPECT_EQ(options.timeLimit, milliseconds(7));
    options.cpuClock = clock.clock();
    EXPECT_EQ(messageOf([&] {
                  ProjectionModelScriptRunner(L"local s = string.rep('x', 1024) while true do local t = s .. 'y' end",
                                              options);
              }),
              L"the projection script \"slow.lua\" was stopped: it ran past its time of 7 ms");
    EXPECT_LE(*clock.reads, 9);
}

namespace {

// A processor clock and a bound clock on one made-up time line: each reading of the bound clock
// moves real time by `step` and the thread's processor time by `share` of it; both count their
// readings. The share and the step can change while a run goes on.
struct TwoClocks {
    struct Line {
        std::chrono::nanoseconds real{0};
        std::chrono::nanoseconds cpu{0};
        std::chrono::nanoseconds step{std::chrono::milliseconds(1)};
        double share = 1.0;
        // The next `slowReads` readings move by `slowStep` instead.
        long slowReads = 0;
        std::chrono::nanoseconds slowStep{0};
        long cpuReads = 0;
        long boundReads = 0;
    };
    std::shared_ptr<Line> line = std::make_shared<Line>();

    void applyTo(ProjectionModelScriptRunner::Options& options) const {
        options.cpuClock = [line = line] {
            ++line->cpuReads;
            return line->cpu;
        };
        options.boundClock = [line = line] {
            ++line->boundReads;
            std::chrono::nanoseconds step = line->step;
            if (line->slowReads > 0) {
                --line->slowReads;
                step = line->slowStep;
            }
            line->real += step;
            line->cpu += std::chrono::nanoseconds(static_cast<long>(static_cast<double>(step.count()) * line->share));
            return line->real;
        };
        options.boundClockStep = std::chrono::milliseconds(1);
    }
};

ProjectionModelScriptRunner::Options onTwoClocks(const TwoClocks& clocks, std::chrono::milliseconds limit) {
    ProjectionModelScriptRunner::Options options = named(L"loop.lua");
    options.timeLimit = limit;
    options.instructionBudget = 1'000'000'000'000L;  // only the time can stop these runs
    clocks.applyTo(options);
    return options;
}

const wchar_t kTimeReason100[] = L"the projection script \"loop.lua\" was stopped: it ran past its time of 100 ms";

}  // namespace

TEST(ProjectionModelScriptRunner, TheProcessorClockIsReadOnlyWhenTheBoundClockAllowsThatTheLimitIsPassed) {
    using std::chrono::milliseconds;
    {
        SCOPED_TRACE("the thread has the processor to itself");
        const TwoClocks clocks;
        const auto options = onTwoClocks(clocks, milliseconds(100));
        EXPECT_EQ(messageOf([&] { ProjectionModelScriptRunner(L"while true do end", options); }), kTimeReason100);
        // A check per hook call; the processor clock once to learn where the run started and a
        // few times when the limit is near.
        EXPECT_GE(clocks.line->boundReads, 100);
        EXPECT_LE(clocks.line->boundReads, 102);
        EXPECT_LE(clocks.line->cpuReads, 5);
        EXPECT_LE(clocks.line->cpu, milliseconds(102));
    }
    {
        SCOPED_TRACE("the thread has half of the processor");
        const TwoClocks clocks;
        clocks.line->share = 0.5;
        const auto options = onTwoClocks(clocks, milliseconds(100));
        EXPECT_EQ(messageOf([&] { ProjectionModelScriptRunner(L"while true do end", options); }), kTimeReason100);
        // The processor time stops the run, not the real time: the time before the first
        // reading of the processor clock (two steps) counts as the run's in full.
        EXPECT_GE(clocks.line->cpu, milliseconds(98));
        EXPECT_LE(clocks.line->cpu, milliseconds(102));
        EXPECT_GE(clocks.line->real, milliseconds(196));
        EXPECT_LE(clocks.line->cpuReads, 16);
    }
    {
        SCOPED_TRACE("a limit of a few steps of the bound clock");
        const TwoClocks clocks;
        const auto options = onTwoClocks(clocks, milliseconds(20));
        EXPECT_EQ(messageOf([&] { ProjectionModelScriptRunner(L"while true do end", options); }),
                  L"the projection script \"loop.lua\" was stopped: it ran past its time of 20 ms");
        // Its run's time starts at the first check, which reads the processor clock.
        EXPECT_GE(clocks.line->cpu, milliseconds(20));
        EXPECT_LE(clocks.line->cpu, milliseconds(22));
    }
}

TEST(ProjectionModelScriptRunner, ChecksFarApartShortenTheHooksInterval) {
    using std::chrono::milliseconds;
    // Each interval of the hook takes 8 ms: the interval shrinks to a single instruction, so
    // the run stops within an instruction of its limit.
    const TwoClocks slow;
    slow.line->step = milliseconds(8);
    ProjectionModelScriptRunner runner(
        L"function channelToDegrees(u, v) while u > 0.5 do end return u, v end\n"
        L"function degreesToChannel(h, w) return h, w end",
        onTwoClocks(slow, milliseconds(100)));
    std::pair<double, double> out;
    EXPECT_EQ(messageOf([&] { runner.channelToDegrees(0.75, 0, out); }), kTimeReason100);
    EXPECT_LE(slow.line->cpu, milliseconds(108 + 8));
    // Two full intervals (the first check only starts the run's time), then ever shorter ones.
    EXPECT_LT(runner.getCountedInstructions(), 3 * kInterval);

    // A slow stretch, then fast again: the interval grows back, and the rest of a long call
    // checks once per kHookInterval instructions, as it did before.
    const TwoClocks recovering;
    recovering.line->step = milliseconds(0);
    ProjectionModelScriptRunner second(
        LR"(
function channelToDegrees(u, v) local s = 0 for i = 1, 100000 do s = s + i end return u, s end
function degreesToChannel(h, w) return h, w end
)",
        onTwoClocks(recovering, milliseconds(100)));
    recovering.line->slowReads = 4;
    recovering.line->slowStep = milliseconds(8);
    const long readsBefore = recovering.line->boundReads;
    ASSERT_TRUE(second.channelToDegrees(0.25, 0, out));
    EXPECT_EQ(out.second, 5000050000.0);
    EXPECT_EQ(recovering.line->slowReads, 0);
    EXPECT_GT(second.getCountedInstructions(), 150000);
    EXPECT_LE(recovering.line->boundReads - readsBefore, second.getCountedInstructions() / kInterval + 20);
}

namespace {

struct ChargeCase {
    const char* name;
    const wchar_t* setup;  // run once, at the script's top level
    const wchar_t* work;   // run by each call
    long least;            // the steps the work is charged
    long most;
};

// Work that library functions do in C, charged to the instruction budget; the calls take fewer
// instructions than a hook interval, so what the runner counts is the charge.
const ChargeCase kChargeCases[] = {
    {"load of a text, per byte", L"text = string.rep(' ', 5000)", L"load(text)", 5000, 5000},
    {"loadstring of a text, per byte", L"text = string.rep(' ', 5000)", L"loadstring(text)", 5000, 5000},
    {"load through a reader, per byte of its pieces", L"piece = string.rep(' ', 1000)",
     L"local n = 0 load(function() n = n + 1 if n <= 5 then return piece end end)", 5000, 5000 + kInterval},
    {"table.sort, n ceil(log2 n) for n elements", L"t = {} for i = 1, 1000 do t[i] = i end", L"table.sort(t)", 10000,
     10000},
    {"table.insert and table.remove at the front, per element moved", L"t = {} for i = 1, 1000 do t[i] = i end",
     L"table.insert(t, 1, 0) table.remove(t, 1)", 2000, 2000},
    {"table.insert and table.remove at the end move nothing", L"t = {} for i = 1, 1000 do t[i] = i end",
     L"table.insert(t, 0) table.remove(t) table.remove(t, #t)", 0, 0},
    {"table.insert before the first element, every place between", L"t = {} for i = 1, 1000 do t[i] = i end",
     L"table.insert(t, -9000, 0)", 10001, 10001},
    {"collectgarbage, per byte held", L"kept = string.rep('x', 2^20)", L"collectgarbage()", 1 << 20, 1 << 22},
    {"collectgarbage's step, per byte held", L"kept = string.rep('x', 2^20)", L"collectgarbage('step')", 1 << 20,
     1 << 22},
    {"collectgarbage's count costs nothing", L"kept = string.rep('x', 2^20)", L"collectgarbage('count')", 0, 0},
};

}  // namespace

TEST(ProjectionModelScriptRunner, CWorkOfLibraryFunctionsIsChargedToTheBudget) {
    for (const ChargeCase& c : kChargeCases) {
        SCOPED_TRACE(c.name);
        // The work is not done by the self test, which calls with u = 0.
        ProjectionModelScriptRunner runner(std::wstring(c.setup) + L"\nfunction channelToDegrees(u, v) if u > 0 then " +
                                           c.work + L" end return u, v end\n" +
                                           L"function degreesToChannel(h, w) return h, w end");
        std::pair<double, double> out;
        ASSERT_TRUE(runner.channelToDegrees(0.5, 0.25, out));
        EXPECT_GE(runner.getCountedInstructions(), c.least);
        EXPECT_LE(runner.getCountedInstructions(), c.most);
    }
    // Work past the budget does not run: the comparator is never called.
    ProjectionModelScriptRunner::Options options = named(L"sort.lua");
    options.instructionBudget = 5000;
    ProjectionModelScriptRunner runner(
        LR"(
t = {} for i = 1, 1000 do t[i] = i end
compared = 0
function channelToDegrees(u, v)
  if u > 0.5 then table.sort(t, function(a, b) compared = compared + 1 return a < b end) end
  return compared, 0
end
function degreesToChannel(h, w) return h, w end
)",
        options);
    std::pair<double, double> out;
    EXPECT_EQ(messageOf([&] { runner.channelToDegrees(0.75, 0, out); }),
              L"the projection script \"sort.lua\" was stopped: it ran past its budget of 5000 Lua instructions");
    EXPECT_LE(runner.getCountedInstructions(), 5001);
    ASSERT_TRUE(runner.channelToDegrees(0.25, 0, out));
    EXPECT_EQ(out.first, 0.0);
}

TEST(ProjectionModelScriptRunner, ChargedWorkAndAllocationsCheckTheTime) {
    struct Case {
        const char* name;
        const wchar_t* pass;  // one pass of an endless loop, a few instructions
    };
    const Case cases[] = {
        // Each load is charged 1000 steps, more than a hook interval: the time is checked
        // before each of them.
        {"a charge of a hook interval or more", L"load(s)"},
        // Each pass allocates a MiB (a new string each time); past the limit the allocator
        // refuses, so the run ends with the time's text long before the memory cap.
        {"a MiB allocated", L"t[#t + 1] = string.rep('x', 2^20) .. #t"},
    };
    constexpr long kLimitMs = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SteppingClock clock;
        ProjectionModelScriptRunner::Options options = named(L"lens.lua");
        options.timeLimit = std::chrono::milliseconds(kLimitMs);
        options.cpuClock = clock.clock();
        ProjectionModelScriptRunner runner(
            LR"(
passes = 0
function channelToDegrees(u, v)
  if u > 0.5 then
    local s, t = string.rep(' ', 1000), {}
    while true do )" +
                std::wstring(c.pass) +
                LR"( passes = passes + 1 end
  end
  return passes, 0
end
function degreesToChannel(h, w) return h, w end
)",
            options);
        const long readsBefore = *clock.reads;
        std::pair<double, double> out;
        EXPECT_EQ(messageOf([&] { runner.channelToDegrees(0.75, 0.5, out); }),
                  L"the projection script \"lens.lua\" was stopped: it ran past its time of 20 ms");
        EXPECT_EQ(runner.getLastStop(), Stop::TimeLimit);
        EXPECT_LE(*clock.reads - readsBefore, kLimitMs + 2);
        EXPECT_LT(runner.getMemoryInUse(), 16u * 1024 * 1024);
        // A reading (a millisecond) per pass: the limit is passed within a pass or two of it.
        ASSERT_TRUE(runner.channelToDegrees(0.25, 0.5, out));
        EXPECT_LE(out.first, kLimitMs + 2);
    }
}

TEST(ProjectionModelScriptRunner, RepOfNothingAnswersNothingAtOnce) {
    ProjectionModelScriptRunner::Options options = named(L"rep.lua");
    options.timeLimit = std::chrono::milliseconds(500);
    ProjectionModelScriptRunner runner(
        LR"(
function channelToDegrees(u, v)
  local empty = string.rep('', 2^31 - 1) == '' and ('x'):rep(-2^40) == '' and string.rep('xy', 0) == ''
    and string.rep('', -1) == ''
  return empty and 1 or 0, #string.rep('', 2^31 - 1)
end
function degreesToChannel(h, w) return h, w end
)",
        options);
    // Lua 5.1 loops over the count, seconds of processor time for each; the test reads the
    // thread's processor clock, which is what the limit is about.
    const std::chrono::nanoseconds before = ProjectionModelScriptRunner::threadCpuTime();
    std::pair<double, double> out;
    ASSERT_TRUE(runner.channelToDegrees(0.5, 0.5, out));
    EXPECT_EQ(out, std::make_pair(1.0, 0.0));
    EXPECT_LT(ProjectionModelScriptRunner::threadCpuTime() - before, std::chrono::milliseconds(100));
}

namespace {

// Loops on library calls and operations whose work runs in C: each must stop within the time
// limit plus a tenth, on the thread's processor clock.
const CheapInstructionsCase kLibraryLoopCases[] = {
    {"string.rep of nothing, the largest count", L"while true do string.rep('', 2^31 - 1) end"},
    {"string.rep of nothing, 2^28 times", L"while true do string.rep('', 2^28) end"},
    {"load of 16 MiB", L"local s = string.rep(' ', 2^24) while true do load(s) end"},
    {"loadstring of 16 MiB", L"local s = string.rep(' ', 2^24) while true do loadstring(s) end"},
    {"load of 16 MiB through a reader",
     L"local s = string.rep(' ', 2^20) while true do local n = 0 load(function() n = n + 1 if n <= 16 then return s "
     L"end end) end"},
    {"table.sort of 10^6 numbers", L"local t = {} for i = 1, 1e6 do t[i] = i end while true do table.sort(t) end"},
    {"table.insert and table.remove at the front of 10^6",
     L"local t = {} for i = 1, 1e6 do t[i] = i end while true do table.insert(t, 1, 0) table.remove(t, 1) end"},
    // 48 MiB of tables of 64 numbers: a collection walks some 3 million slots.
    {"collectgarbage over 48 MiB",
     L"local row, t = {}, {} for i = 1, 64 do row[i] = i end "
     L"while collectgarbage('count') < 48 * 1024 do t[#t + 1] = {unpack(row)} end "
     L"while true do collectgarbage() end"},
    {"s .. s of 4 MiB", L"local s = string.rep('x', 2^22) while true do local t = s .. s end"},
    // Settings that would make every allocation a full collection.
    {"collectgarbage's settings over 48 MiB",
     L"local row, t = {}, {} for i = 1, 64 do row[i] = i end "
     L"while collectgarbage('count') < 48 * 1024 do t[#t + 1] = {unpack(row)} end "
     L"collectgarbage('setpause', 0) collectgarbage('setstepmul', 2^30) while true do local u = {} end"},
};

}  // namespace

TEST(ProjectionModelScriptRunner, LibraryCallsInALoopStopWithinTheTimeLimit) {
    // These measure the limit itself, so they run on the thread's real processor clock and
    // bound what the test measures on the same clock (real time, which a loaded machine
    // stretches, is not asserted).
    constexpr std::chrono::milliseconds kLimit{500};
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer instruments every byte a copy or a comparison touches: a concatenation
    // of 8 MiB takes some 30 ms there, so the 25 passes of the s .. s loop in the hook's first
    // interval take more than the limit on their own (its runs end at 1.4 to 1.8 times the
    // limit). There the bound is three times the limit.
    constexpr std::chrono::milliseconds kLeeway = 2 * kLimit;
#else
    constexpr std::chrono::milliseconds kLeeway = kLimit / 10;
#endif
    const std::wstring timeReason = L"was stopped: it ran past its time of 500 ms";
    for (const CheapInstructionsCase& c : kLibraryLoopCases) {
        for (const bool inCall : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inCall ? " in channelToDegrees" : " in the first run"));
            ProjectionModelScriptRunner::Options options = named(L"lens.lua");
            options.timeLimit = kLimit;
            std::unique_ptr<ProjectionModelScriptRunner> runner;
            if (inCall)
                runner = std::make_unique<ProjectionModelScriptRunner>(scriptWithHostilePath(c.body), options);
            const std::chrono::nanoseconds before = ProjectionModelScriptRunner::threadCpuTime();
            const std::wstring message = messageOf([&] {
                std::pair<double, double> out;
                if (runner)
                    runner->channelToDegrees(0.75, 0.5, out);
                else
                    ProjectionModelScriptRunner(c.body + kPlanarScript, options);
            });
            const std::chrono::nanoseconds used = ProjectionModelScriptRunner::threadCpuTime() - before;
            // The figures go to the test's report (--gtest_output=xml).
            RecordProperty(std::string(c.name) + (inCall ? ", call" : ", first run") + ", processor ms",
                           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(used).count()));
            EXPECT_TRUE(contains(message, L"the projection script \"lens.lua\" ")) << Common::wideToUtf8(message);
            EXPECT_TRUE(contains(message, kBudgetReason) || contains(message, timeReason))
                << Common::wideToUtf8(message);
            EXPECT_LE(used, kLimit + kLeeway)
                << std::chrono::duration_cast<std::chrono::milliseconds>(used).count() << " ms";
        }
    }
}

TEST(ProjectionModelScriptRunner, AStopRequestEndsARunAtTheNextHookCall) {
    std::atomic<bool> stop{true};
    ProjectionModelScriptRunner::Options options = named(L"loop.lua");
    options.stopRequest = &stop;
    // Only the request can end this first run before its budget; it ends it with its own text.
    EXPECT_EQ(messageOf([&] { ProjectionModelScriptRunner(L"while true do end", options); }),
              L"the projection script \"loop.lua\" was stopped: another call of the same script was stopped");
    stop = false;
    ProjectionModelScriptRunner runner(kPlanarScript, options);
    stop = true;
    std::pair<double, double> out;
    EXPECT_THROW(runner.channelToDegrees(0.5, 0.5, out), HalvaneException);
    EXPECT_EQ(runner.getLastStop(), Stop::Requested);
    EXPECT_EQ(runner.getCountedInstructions(), 0);
}

TEST(ScriptedProjectionModel, AStoppedScriptStopsTheModelUntilItIsAssigned) {
    ScriptedProjectionModel model(pictureViewport(), scriptWithHostilePath(L"while true do end"), L"lens.lua");
    Point<double, 3> heading;
    const std::wstring first = messageOf([&] { model.mapChannelToHeading({1500, 600}, heading); });
    EXPECT_EQ(first, std::wstring(L"the projection script \"lens.lua\" ") + kBudgetReason);
    EXPECT_EQ(model.getStopText(), first);
    // Every later call fails at once with the same text, also where the script would answer.
    Point<int, 2> channel;
    EXPECT_EQ(messageOf([&] { model.mapChannelToHeading({100, 600}, heading); }), first);
    EXPECT_EQ(messageOf([&] { model.mapGlobalToChannel({0, 5, 0}, channel); }), first);
    EXPECT_EQ(model.getPooledRunnerCount(), 1u);

    // A Lua error does not stop the model.
    ScriptedProjectionModel erring(pictureViewport(), scriptWithHostilePath(L"error('right half')"), L"e.lua");
    EXPECT_TRUE(contains(messageOf([&] { erring.mapChannelToHeading({1500, 600}, heading); }), L"right half"));
    EXPECT_TRUE(erring.getStopText().empty());
    EXPECT_TRUE(erring.mapChannelToHeading({100, 600}, heading));

    model = ScriptedProjectionModel(pictureViewport(), kPlanarScript, L"planar.lua");
    EXPECT_TRUE(model.getStopText().empty());
    ASSERT_TRUE(model.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));
}

namespace {

// A model whose new runners wait at a gate until the test opens it.
class GatedModel : public ScriptedProjectionModel {
public:
    using ScriptedProjectionModel::getRunner;
    using ScriptedProjectionModel::returnRunner;
    using ScriptedProjectionModel::ScriptedProjectionModel;

    void waitUntilMaking() const {
        std::unique_lock<std::mutex> lock(m_gateLock);
        m_changed.wait(lock, [this] { return m_making; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_gateLock);
        m_open = true;
        m_changed.notify_all();
    }

protected:
    std::unique_ptr<ProjectionModelScriptRunner> createRunner() const override {
        {
            std::unique_lock<std::mutex> lock(m_gateLock);
            m_making = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        return ScriptedProjectionModel::createRunner();
    }

private:
    mutable std::mutex m_gateLock;
    mutable std::condition_variable m_changed;
    mutable bool m_making = false;
    bool m_open = false;
};

}  // namespace

TEST(ScriptedProjectionModelStress, ARunnerIsMadeOutsideThePoolsLock) {
    GatedModel model(pictureViewport(), kPlanarScript, L"planar.lua");
    std::unique_ptr<ProjectionModelScriptRunner> held = model.getRunner();  // the pool is empty now
    bool mapped = false;
    Point<int, 2> channel;
    std::thread mapping([&] { mapped = model.mapGlobalToChannel({0, 5, 0}, channel); });
    model.waitUntilMaking();

    // While that call makes its runner, the pool serves another thread.
    std::future<bool> served = std::async(std::launch::async, [&] {
        model.returnRunner(std::move(held));
        std::unique_ptr<ProjectionModelScriptRunner> runner = model.getRunner();
        std::pair<double, double> out;
        const bool answered = runner->channelToDegrees(0.5, 0.5, out);
        model.returnRunner(std::move(runner));
        return answered && model.getPooledRunnerCount() == 1;
    });
    // The bound is only a way out should the pool be locked; a passing run never waits on it.
    const bool inTime = served.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "the pool stayed locked while a runner was made";
    model.open();
    mapping.join();
    EXPECT_TRUE(served.get());
    EXPECT_TRUE(mapped);
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));
    EXPECT_EQ(model.getPooledRunnerCount(), 2u);
}

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// kPlanarScript's lens in C++, operation for operation as Lua 5.1 computes it (math.rad and
// math.deg multiply and divide by pi / 180), around the scripted model's own arithmetic.
class PinholeTwin : public ProjectionModel {
public:
    explicit PinholeTwin(const Viewport& viewport) : m_viewport(viewport) {}
    bool mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) override {
        const double u = channel.x / m_viewport.getWidth();
        const double v = channel.y / m_viewport.getHeight();
        const double h = std::atan(m_tanLeft + u * m_tanWidth) / kRadiansPerDegree;
        const double w = std::atan(m_tanTop + v * m_tanHeight) / kRadiansPerDegree;
        const Point<double, 3> local{std::tan(h * kPi / 180.0), 1.0, std::tan(w * kPi / 180.0)};
        heading = Common::multiply(m_viewport.getRotation(), local);
        return true;
    }
    bool mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) override {
        const Point<double, 3> local =
            Common::multiply(m_viewport.getInverseRotation(), point - m_viewport.getPosition());
        if (local.y <= 1e-6)
            return false;
        const double h = std::atan(local.x / local.y) * 180.0 / kPi;
        const double w = std::atan(local.z / local.y) * 180.0 / kPi;
        const double u = (std::tan(h * kRadiansPerDegree) - m_tanLeft) / m_tanWidth;
        const double s = (std::tan(w * kRadiansPerDegree) - m_tanTop) / m_tanHeight;
        channel = {doubleToInt(m_viewport.getWidth() * u), doubleToInt(m_viewport.getHeight() * s)};
        return true;
    }
    const Viewport& getViewport() const override { return m_viewport; }

private:
    static constexpr double kPi = 3.14159265358979323846;
    Viewport m_viewport;
    double m_tanLeft = std::tan(-30 * kRadiansPerDegree);
    double m_tanWidth = std::tan(30 * kRadiansPerDegree) - m_tanLeft;
    double m_tanTop = std::tan(20 * kRadiansPerDegree);
    double m_tanHeight = std::tan(-20 * kRadiansPerDegree) - m_tanTop;
};

std::vector<std::uint32_t> calculatedPoseBits(const LensFactory& lens) {
    const auto wall = poseWall(lens);
    if (!wall || !wall->getConfiguration()->precalcFullResBlend(true) ||
        wall->getConfiguration()->getInterSet()->getCalculationFailure(BlendModeBasicCentric))
        return {};
    return poseImageBits(*wall->getConfiguration());
}

std::shared_ptr<ProjectionModel> scriptedLens(const Viewport& viewport, int) {
    return std::make_shared<ScriptedProjectionModel>(viewport, kPlanarScript, L"planar.lua");
}

}  // namespace

TEST(ScriptedModelBlend, AGoodScriptBlendsBitForBitAsItsArithmetic) {
    const FewAveragingPasses passes;
    const std::vector<std::uint32_t> scripted = calculatedPoseBits(&scriptedLens);
    const std::vector<std::uint32_t> twin =
        calculatedPoseBits([](const Viewport& v, int) { return std::make_shared<PinholeTwin>(v); });
    ASSERT_EQ(scripted.size(), 2u * 192 * 108);
    EXPECT_TRUE(scripted == twin);
    // Both overlap: some weights are partial.
    std::size_t partial = 0;
    for (std::uint32_t word : scripted) {
        float value;
        std::memcpy(&value, &word, sizeof value);
        partial += value > 0.01f && value < 0.99f;
    }
    EXPECT_GT(partial, 1000u);
}

TEST(ScriptedModelBlend, HostileScriptsFailTheCalculationWithTheirNameAndReason) {
    const FewAveragingPassesAndAnHourOfTime settings;
    ASSERT_EQ(ProjectionModelScriptRunner::timeLimitFromSettings(), std::chrono::hours(1));
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        const std::wstring script = scriptWithHostilePath(c.body);
        const auto wall = poseWall([&](const Viewport& v, int index) {
            return std::make_shared<ScriptedProjectionModel>(v, script, L"lens-" + std::to_wstring(index) + L".lua");
        });
        ASSERT_TRUE(wall);
        ASSERT_TRUE(wall->getConfiguration()->precalcFullResBlend(true));
        const std::optional<std::wstring> failure =
            wall->getConfiguration()->getInterSet()->getCalculationFailure(BlendModeBasicCentric);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(contains(*failure, L"lens-")) << Common::wideToUtf8(*failure);
        EXPECT_TRUE(contains(*failure, c.reason)) << Common::wideToUtf8(*failure);
    }
}

TEST(ScriptedModelBlendStress, AGoodAndABadCalculationRunSideBySide) {
    const FewAveragingPasses passes;
    const std::vector<std::uint32_t> alone = calculatedPoseBits(&scriptedLens);
    ASSERT_FALSE(alone.empty());
    const std::wstring endless = scriptWithHostilePath(L"while true do pcall(function() while true do end end) end");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto good = poseWall(&scriptedLens);
        const auto bad = poseWall([&](const Viewport& v, int) {
            return std::make_shared<ScriptedProjectionModel>(v, endless, L"endless.lua");
        });
        ASSERT_TRUE(good && bad);
        std::atomic<int> arrived{0};
        auto calculate = [&arrived](PlyraControl::Configuration& configuration) {
            // Both start together.
            arrived.fetch_add(1);
            while (arrived.load() < 2)
                std::this_thread::yield();
            configuration.precalcFullResBlend(true);
        };
        std::thread goodThread(calculate, std::ref(*good->getConfiguration()));
        std::thread badThread(calculate, std::ref(*bad->getConfiguration()));
        goodThread.join();
        badThread.join();
        EXPECT_FALSE(good->getConfiguration()->getInterSet()->getCalculationFailure(BlendModeBasicCentric));
        EXPECT_TRUE(poseImageBits(*good->getConfiguration()) == alone);
        const std::optional<std::wstring> failure =
            bad->getConfiguration()->getInterSet()->getCalculationFailure(BlendModeBasicCentric);
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, std::wstring(L"the projection script \"endless.lua\" ") + kBudgetReason);
    }
}
