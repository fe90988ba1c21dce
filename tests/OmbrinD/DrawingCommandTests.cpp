/*
 * Runs the drawing commands on a device made over a test projector and checks them by the pattern
 * calls they leave, in order, in a shared log. Fills, box commands and layer queries are covered,
 * together with the ways they refuse a layer or a missing interface. The pattern interfaces and
 * the projector's answers are put in place before the device is made. A failure is thrown from
 * execInternal when no callbacks are given and goes to the failure callback when they are.
 */
#include "CommandFixtures.h"
#include "DeviceFixtures.h"
#include "TestSettings.h"

#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "devflags/Instrumentation.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <mutex>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;

namespace {

// The lines the instrumentation scopes send while it lives.
class LapLines {
public:
    // The handler is global and captures this object, so one instance at a time can listen, and it
    // has to stay where it is while it does.
    LapLines() {
        Instrumentation::setGlobalLogMessageHandler([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    // Takes the handler out before the mutex and the lines are destroyed. It leaves no handler at
    // all, whatever was set earlier.
    ~LapLines() { Instrumentation::setGlobalLogMessageHandler({}); }
    // The labels found, each in a line of the fill's own scope, in the order sent.
    std::vector<std::string> fillLaps(const std::vector<std::string>& labels) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& line : m_lines) {
            // Lines of other scopes, such as those of commands the fill runs inside itself, do not
            // count as its laps.
            if (line.find("Ombrin::clearAllAndSelectItp") == std::string::npos)
                continue;
            for (const std::string& label : labels) {
                // A label is added for each line that holds it, so a repeated lap appears twice in
                // the result and breaks a comparison with the expected list.
                if (line.find(label + " - ") != std::string::npos)
                    found.push_back(label);
            }
        }
        return found;
    }

private:
    // Mutable so that the const fillLaps can lock it against a line being added.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Files a SetOsd handler that notes its value in the log.
void addOsdHandler(OmbrinDevice& device, const std::shared_ptr<CommandLog>& log) {
    // The handler holds its own reference to the log, so the log lives as long as the device can
    // call it. Sharing the log with the patterns puts the SetOsd entry in sequence with the
    // pattern calls.
    device.registerCmdHandler(
        Ombrin::Commands::cmdClassKey<D2::SetOsd>(), [log](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
            log->add(std::string("SetOsd ") + (std::dynamic_pointer_cast<D2::SetOsd>(cmd)->getValue() ? "1" : "0"));
            return cmd;
        });
}

// One row of the fill table: the command to make, the layer to make it for, and the exact log it
// has to leave.
struct FillCase {
    const char* name;
    std::function<std::shared_ptr<D2::Cmd>(Drawing::Layer)> make;
    int layer;
    std::vector<std::string> events;
};

// Returns a factory instead of a command, so a row of the table can name the class while the layer
// is passed in later and every call makes a new command.
template <class C>
std::function<std::shared_ptr<D2::Cmd>(Drawing::Layer)> fill() {
    return [](Drawing::Layer layer) { return std::make_shared<C>(Drawing::FillParameters{layer}); };
}

}  // namespace

TEST(OmbrinDrawingCommands, FillsClearTheLayersDownToTwoAndSelectTheirPattern) {
    TestSettings settings;
    // Has the instrumentation on for the laps checked at the end of the test.
    settings.set("ombrinInstrumentation", 1);
    RecordingPatterns patterns;
    TestProjector projector(kCommandFills);
    auto device = makeDevice(projector);
    addOsdHandler(*device, patterns.log());
    const std::vector<std::string> tail0 = {"clearCheckPattern 1", "setInternalTestPattern 0"};
    // A fill turns the display off, clears the box layers from its own down to 2, then clears the
    // check pattern and selects an internal one. From layer 5 this clears 5 and 4 after the warp
    // ("post") and 2 before it ("pre"), passing over 3. From layer 1 or 0 there is no box layer to
    // clear. The four fills differ in the internal pattern selected: 0, 3, 4 or 5.
    const FillCase cases[] = {
        {"clear on 5",
         fill<Drawing::RunClearTo>(),
         5,
         {"SetOsd 0", "clearUserTestPattern 1 post", "clearUserTestPattern 1 post", "clearUserTestPattern 1 pre",
          "clearCheckPattern 1", "setInternalTestPattern 0"}},
        {"clear on 2",
         fill<Drawing::RunClearTo>(),
         2,
         {"SetOsd 0", "clearUserTestPattern 1 pre", "clearCheckPattern 1", "setInternalTestPattern 0"}},
        {"clear on 3 skips 3",
         fill<Drawing::RunClearTo>(),
         3,
         {"SetOsd 0", "clearUserTestPattern 1 pre", "clearCheckPattern 1", "setInternalTestPattern 0"}},
        {"clear on 1", fill<Drawing::RunClearTo>(), 1, {"SetOsd 0", "clearCheckPattern 1", "setInternalTestPattern 0"}},
        {"clear on 0", fill<Drawing::RunClearTo>(), 0, {"SetOsd 0", "clearCheckPattern 1", "setInternalTestPattern 0"}},
        {"white", fill<Drawing::RunFillWhiteTo>(), 0, {"SetOsd 0", "clearCheckPattern 1", "setInternalTestPattern 3"}},
        {"grey", fill<Drawing::RunFill50GrayTo>(), 0, {"SetOsd 0", "clearCheckPattern 1", "setInternalTestPattern 4"}},
        {"black", fill<Drawing::RunFillBlackTo>(), 0, {"SetOsd 0", "clearCheckPattern 1", "setInternalTestPattern 5"}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is compared with the whole log, so entries of the row before have to go first.
        patterns.log()->clear();
        device->execInternal(c.make(static_cast<Drawing::Layer>(c.layer)), {});
        EXPECT_EQ(patterns.log()->events(), c.events);
    }

    // The waits of the three box clears on layer 5, and the laps of the fill.
    patterns.log()->clear();
    // Created after the table has run, so that it catches the laps of the next fill alone.
    LapLines laps;
    device->execInternal(std::make_shared<Drawing::RunClearTo>(Drawing::FillParameters{Drawing::Layer5}), {});
    EXPECT_GE(patterns.log()->waitedMs(), 300);
    const std::vector<std::string> labels = {"SetOsd",
                                             "RunTestPatternClearBoxes on layer 5",
                                             "RunTestPatternClearBoxes on layer 4",
                                             "RunTestPatternClearBoxes on layer 2",
                                             "clearCheckPattern",
                                             "setInternalTestPattern"};
    // Equal to the full list only when each step sent one lap and the steps came in this order;
    // layer 3 has none because it is skipped.
    EXPECT_EQ(laps.fillLaps(labels), labels);
}

TEST(OmbrinDrawingCommands, FillsRefuseTheSubliminalLayerAndFailAtTheFirstBoxOfLayersAboveIt) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandFillRefusals);
    auto device = makeDevice(projector);
    // Without a SetOsd handler the display step is skipped.
    try {
        // The layer is refused before anything is drawn or cleared, as the empty log shows.
        device->execInternal(std::make_shared<Drawing::RunFillBlackTo>(Drawing::FillParameters{Drawing::Subliminal}),
                             {});
        // Unlike FAIL, this does not leave the test, so the second refusal is still checked.
        ADD_FAILURE() << "no failure";
    } catch (const D2::Exceptions::CommandParameterValidationException& e) {
        EXPECT_STREQ(e.what(), "Subliminal layer not supported");
        EXPECT_EQ(e.commandTypeName(), "Halvane::DeviceFramework2::Device::Drawing::RunFillBlackTo");
    }
    EXPECT_TRUE(patterns.log()->events().empty());

    CallbackRecord record;
    // 7 lies above the layers that can be cleared. The downward walk fails at its first step, so
    // neither the lower layers nor the check pattern are touched. With callbacks given, the
    // failure arrives there as text and nothing is thrown.
    device->execInternal(std::make_shared<Drawing::RunClearTo>(Drawing::FillParameters{static_cast<Drawing::Layer>(7)}),
                         record.callbacks(true));
    EXPECT_EQ(record.failures, 1);
    EXPECT_EQ(record.failureText, "Layer not supported");
    EXPECT_TRUE(patterns.log()->events().empty());
}

TEST(OmbrinDrawingCommands, LayersAndColourFrameRatesFollowTheEngineAndTheFamily) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandCanDraw);
    // Indexed by layer: 1, 2, 4 and 5 can be drawn on, 0, 3 and 7 cannot. The entry for 6 is not
    // used, because that layer depends on the sprite engine's version.
    const bool expected[] = {false, true, true, false, true, true, true, false};
    for (int version : {3, 2}) {
        // Builds the answer {"version":3} or {"version":2}. A new device is made for each, after
        // the answer is in place.
        projector->setResult("sprites:version", json(R"({"version":)" + std::to_string(version) + "}"));
        auto device = makeDevice(projector);
        for (int layer = 0; layer <= 7; ++layer) {
            SCOPED_TRACE("version " + std::to_string(version) + ", layer " + std::to_string(layer));
            auto cmd = std::make_shared<Drawing::CanDrawOnLayer>(static_cast<Drawing::Layer>(layer));
            device->execInternal(cmd, {});
            // Layer 6 needs version 3 or later, so it is true in the first round and false in the
            // second, while the other layers keep their answer.
            EXPECT_EQ(cmd->getResult(), layer == 6 ? version >= 3 : expected[layer]);
        }
    }
    // The rate follows the family the projector reports: 64 gives 120 Hz, 67 gives 180 Hz and 65
    // gives 240 Hz.
    const std::pair<int, double> rates[] = {{64, 120.0}, {67, 180.0}, {65, 240.0}};
    for (const auto& [family, hertz] : rates) {
        SCOPED_TRACE(family);
        projector->setResult("system:getFamily", Json::Value(family));
        auto device = makeDevice(projector);
        auto cmd = std::make_shared<Drawing::GetColorFrameRate>();
        device->execInternal(cmd, {});
        EXPECT_EQ(cmd->getResult().value, hertz);
    }
}

// The commands set the sprite processor's warp location and subliminal flag for their layer and
// put both back afterwards. The steps below share one device, so each relies on the state the step
// before has left.
TEST(OmbrinDrawingCommands, BoxesDrawOnTheirLayerAndPutTheSpriteProcessorBack) {
    TestSettings settings;
    RecordingPatterns patterns;
    TestProjector projector(kCommandBoxes);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    OmbrinSpriteProcessor& sprites = *device->getSpriteProcessor();
    const auto& log = patterns.log();
    // Two points, size 5 by 6 and colour 1, 2, 3. On layer 2 this is logged as "drawBoxes pre 0 2
    // 5 6 1 2 3": warp location, subliminal flag, number of points, width, height and colour.
    const auto boxes = [](int layer, bool flush) {
        Drawing::TestPatternDrawBoxesParameters p;
        p.layer = static_cast<Drawing::Layer>(layer);
        p.points = {{10, 20}, {30, 40}};
        p.w = 5, p.h = 6, p.r = 1, p.g = 2, p.b = 3;
        p.flush = flush;
        return std::make_shared<Drawing::RunTestPatternDrawBoxes>(p);
    };
    // The sum of the sleeps so far. It only grows, so the wait of a single step is the difference
    // between two readings.
    const auto slept = [&] {
        std::chrono::steady_clock::duration total{};
        for (const auto& sleep : timing.sleeps())
            total += sleep;
        return total;
    };

    // Layers the sprites cannot use fail and leave the processor as it was.
    sprites.setDefaultWarpLocation("post");
    sprites.setSubliminalEnabled(true);
    for (int layer : {1, 3, 0}) {
        SCOPED_TRACE(layer);
        try {
            device->execInternal(boxes(layer, true), {});
            ADD_FAILURE() << "no failure";
        } catch (const D2::Exceptions::CommandParameterValidationException& e) {
            // The exception names the step that maps a layer to a warp location and not the
            // command's class.
            EXPECT_EQ(e.commandTypeName(), "determine pre post");
            EXPECT_STREQ(e.what(), "Layer not supported");
        }
        EXPECT_EQ(sprites.defaultWarpLocation(), "post");
        EXPECT_TRUE(sprites.isSubliminalEnabled());
    }
    EXPECT_TRUE(log->events().empty());
    // The starting point for the draws below, which are expected to return to it.
    sprites.setDefaultWarpLocation("pre");
    sprites.setSubliminalEnabled(false);

    // A flush shows the boxes and waits the draw delay.
    auto before = slept();
    device->execInternal(boxes(2, true), {});
    EXPECT_EQ(log->events(), (std::vector<std::string>{"drawBoxes pre 0 2 5 6 1 2 3", "flushUserTestPattern 1 pre"}));
    EXPECT_GE(slept() - before, std::chrono::milliseconds(34));

    settings.set("drawSyncDelayMs", 0);
    log->clear();
    // Counts sleeps instead of adding them up: with a delay of 0 no sleep may be requested at all,
    // and one of zero length would not show in the sum.
    const std::size_t sleeps = timing.sleeps().size();
    device->execInternal(boxes(4, true), {});
    EXPECT_EQ(log->events(), (std::vector<std::string>{"drawBoxes post 0 2 5 6 1 2 3", "flushUserTestPattern 1 post"}));
    EXPECT_EQ(timing.sleeps().size(), sleeps);
    // The delay has to be back for the next step; at 0 its check that nothing was waited would
    // pass for the wrong reason.
    settings.set("drawSyncDelayMs", 34);

    // Without the flush flag, or without a flush handler: neither flush nor wait.
    log->clear();
    before = slept();
    device->execInternal(boxes(5, false), {});
    // From here on the device cannot flush. The second draw asks for it and is still carried out,
    // just without the flush and its delay; the steps that follow pass false.
    device->unregisterCmdHandler(Ombrin::Commands::cmdClassKey<Drawing::RunTestPatternFlush>());
    device->execInternal(boxes(5, true), {});
    EXPECT_EQ(log->events(),
              (std::vector<std::string>{"drawBoxes post 0 2 5 6 1 2 3", "drawBoxes post 0 2 5 6 1 2 3"}));
    EXPECT_EQ(slept(), before);

    // The subliminal layer draws after the warp with the flag set; afterwards the processor is back.
    log->clear();
    device->execInternal(boxes(6, false), {});
    // The same "post" as layers 4 and 5, but with the subliminal flag as 1.
    EXPECT_EQ(log->events(), (std::vector<std::string>{"drawBoxes post 1 2 5 6 1 2 3"}));
    EXPECT_EQ(sprites.defaultWarpLocation(), "pre");
    EXPECT_FALSE(sprites.isSubliminalEnabled());

    log->clear();
    device->execInternal(std::make_shared<Drawing::RunTestPatternClearBoxes>(
                             Drawing::TestPatternFlushParameters{false, Drawing::Layer5}),
                         {});
    // The 0 is the flush flag passed as false. Clearing moves to "post" for layer 5 and returns to
    // "pre" just as drawing does.
    EXPECT_EQ(log->events(), (std::vector<std::string>{"clearUserTestPattern 0 post"}));
    EXPECT_EQ(sprites.defaultWarpLocation(), "pre");
}

TEST(OmbrinDrawingCommands, AMissingPatternInterfaceMakesTheCommandUnavailable) {
    // A table that makes no interface: the projector published none of the pattern modules.
    const auto previous = Ombrin::CreationTables::install(std::make_shared<Ombrin::CreationTable>());
    // Puts the table back on every way out of the test, an exception included. Declared before the
    // device, it is destroyed after it, so the device lives entirely under the empty table.
    struct Restore {
        std::shared_ptr<const Ombrin::CreationTable> table;
        ~Restore() { Ombrin::CreationTables::install(table); }
    } restore{previous};
    TestProjector projector(kCommandNoInterfaces);
    auto device = makeDevice(projector);
    // One command needs the interface for its boxes. The other, a clear on layer 1, has no box
    // layer to clear and so first meets the missing interface at the check pattern.
    const std::pair<std::shared_ptr<D2::Cmd>, const char*> cases[] = {
        {std::make_shared<Drawing::RunTestPatternClearBoxes>(
             Drawing::TestPatternFlushParameters{true, Drawing::PreWarp}),
         "Halvane::DeviceFramework2::Device::Drawing::RunTestPatternClearBoxes"},
        {std::make_shared<Drawing::RunClearTo>(Drawing::FillParameters{Drawing::Layer1}),
         "Halvane::DeviceFramework2::Device::Drawing::RunClearTo"},
    };
    for (const auto& [cmd, typeName] : cases) {
        SCOPED_TRACE(typeName);
        try {
            device->execInternal(cmd, {});
            ADD_FAILURE() << "no failure";
        } catch (const D2::Exceptions::CommandNotAvailableNowException& e) {
            EXPECT_STREQ(e.what(), "interface not available");
            // The failure carries the class of the command that was executed, so a caller can tell
            // which one is unavailable.
            EXPECT_EQ(e.commandTypeName(), typeName);
        }
    }
}
