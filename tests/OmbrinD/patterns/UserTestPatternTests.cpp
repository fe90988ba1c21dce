/*
 * Draws grids, lines and boxes through a device on a fake projector and checks the sprite requests
 * that follow. Drawing calls validate their arguments and queue their shapes, a flush sends the
 * queue, and a clear empties the display and resets the displayed state. A warning is logged when
 * a flush follows a displayed pattern without a clear between them. The last test builds the
 * pattern object without a device to see what then fails.
 */
#include "../DeviceFixtures.h"
#include "SpriteEngine.h"

#include "DeviceManager/Ombrin/patterns/OmbrinUserTestPattern.h"
#include "Common/HalvaneException.h"
#include "LogCapture.h"
#include "ThrownMessage.h"
#include <gtest/gtest.h>

using OmbrinTest::json;
using OmbrinTest::TestProjector;

namespace {

// A projector of 1920 x 1080 whose sprite engine answers, and its device.
struct Drawing {
    // The resolution and sprite replies are set before the device is made, so they are ready for
    // whatever it asks while it starts.
    explicit Drawing(OmbrinTest::Host host) : projector(host) {
        projector->setResult("get", "OTR+HRES", Json::Value(1920));
        projector->setResult("get", "OTR+VRES", Json::Value(1080));
        projector->setResult("sprites:loadPixmaps", Json::Value(1));
        projector->setResult("sprites:drawSprites", Json::Value(1));
        projector->setResult("sprites:drawLines", Json::Value(true));
        projector->setResult("sprites:clearPixmaps", Json::Value(true));
        device = OmbrinTest::makeDevice(projector);
        // The cast gives null if the interface is absent or of another type, so the tests check
        // the pointer before using it.
        user = dynamic_cast<OmbrinUserTestPattern*>(
            device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::UserTestPattern)));
    }
    std::vector<Json::Value> paramsOf(const std::string& method) const {
        std::vector<Json::Value> found;
        for (const std::string& text : projector.requestsOf(method))
            found.push_back(json(text)["params"]);
        return found;
    }
    // The projector is declared before the device, so it is destroyed after it and outlives the
    // device's use of it.
    TestProjector projector;
    std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> device;
    OmbrinUserTestPattern* user = nullptr;
};

Json::Value line(int left, int top, int right, int bottom) {
    Json::Value value(Json::objectValue);
    value["left"] = left;
    value["top"] = top;
    value["right"] = right;
    value["bottom"] = bottom;
    value["color"] = "ffffff";
    return value;
}

// Runs a callable and gives the message of the HalvaneException it throws, for comparison with a
// wide string.
constexpr auto raised = &PlyraTest::thrownMessage<HalvaneException>;

TEST(OmbrinUserTestPattern, GridsAndLinesOverTheNativeResolution) {
    Drawing d(OmbrinTest::kUserPatternGrid);
    ASSERT_NE(d.user, nullptr);
    // Three lines each way over 1920 x 1080 lie at x = 0, 960 and 1919 and at y = 0, 540 and 1079.
    // The outer ones sit on the last pixel, not on the size itself.
    d.user->showUserTestPatternGrid(3, 3, 255, 255, 255);
    d.user->flushUserTestPattern(false);
    auto lines = d.paramsOf("sprites:drawLines");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["location"], "pre");
    EXPECT_EQ(lines[0]["color"], "FFFFFF");
    Json::Value expected(Json::arrayValue);
    // Arrays compare in order: the top edge comes first, then the verticals from left to right,
    // then the remaining horizontals.
    for (const Json::Value& l : {line(0, 0, 1919, 0), line(0, 0, 0, 1079), line(960, 0, 960, 1079),
                                 line(1919, 0, 1919, 1079), line(0, 540, 1919, 540), line(0, 1079, 1919, 1079)})
        expected.append(l);
    EXPECT_EQ(lines[0]["lines"], expected);
    EXPECT_TRUE(d.user->isUserTestPatternDisplayed());

    d.user->clearUserTestPattern(false);
    EXPECT_FALSE(d.user->isUserTestPatternDisplayed());
    EXPECT_EQ(d.paramsOf("sprites:clearPixmaps").back(), json(R"({"location":"pre","sync":true})"));
    // Two lines each way leave only the four edges, and this is the smallest count shown to work;
    // 1 is refused below.
    d.user->showUserTestPatternGrid(2, 2, 255, 255, 255);
    d.user->flushUserTestPattern(false);
    lines = d.paramsOf("sprites:drawLines");
    ASSERT_EQ(lines.size(), 2u);
    expected = Json::Value(Json::arrayValue);
    for (const Json::Value& l :
         {line(0, 0, 1919, 0), line(0, 0, 0, 1079), line(1919, 0, 1919, 1079), line(0, 1079, 1919, 1079)})
        expected.append(l);
    EXPECT_EQ(lines[1]["lines"], expected);

    // Lines and grids refuse "post", while drawBoxes() accepts it. Colour values have to lie
    // within 0 to 255.
    EXPECT_EQ(raised([&] { d.user->drawLines(0, 0, 1, 1, 1, 1, 1, "post"); }),
              L"Invalid warp location specified for drawLines");
    EXPECT_EQ(raised([&] { d.user->drawLines(0, 0, 1, 1, 256, 1, 1); }),
              L"Invalid colour value specified for drawLines");
    EXPECT_EQ(raised([&] { d.user->drawLines(0, 0, 1, 1, 1, -1, 1); }),
              L"Invalid colour value specified for drawLines");
    EXPECT_EQ(raised([&] { d.user->showUserTestPatternGrid(3, 3, 1, 1, 1, "post"); }),
              L"Invalid warp location specified for test pattern grid");
    EXPECT_EQ(raised([&] { d.user->showUserTestPatternGrid(3, 3, 1, 1, 300); }),
              L"Invalid colour value specified for test pattern grid");
    EXPECT_EQ(raised([&] { d.user->showUserTestPatternGrid(1, 3, 1, 1, 1); }),
              L"Invalid number of lines specified for test pattern grid");

    // Nothing was queued by the refusals: a flush after a clear sends no lines.
    d.user->clearUserTestPattern(false);
    d.user->flushUserTestPattern(false);
    // The count is still the two grids from above.
    EXPECT_EQ(d.paramsOf("sprites:drawLines").size(), 2u);
}

TEST(OmbrinUserTestPattern, BoxesInsideTheCanvasShareOneEntry) {
    Drawing d(OmbrinTest::kUserPatternBoxes);
    ASSERT_NE(d.user, nullptr);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinUserTestPattern");
    // Positions are box centres, so a 10 pixel box starts 5 pixels up and left. For (3, 50) that
    // is x = -2, outside the canvas: the box is left out and logged, while (100, 50) is kept and
    // starts at (95, 45).
    d.user->drawBoxes({{3, 50}, {100, 50}}, 10, 10, 255, 0, 0);
    // Same size and colour as the call before, so the box joins that entry: one pixmap and one
    // draw request carry both boxes.
    d.user->drawBoxes({{200, 300}}, 10, 10, 255, 0, 0);
    // A zero width draws nothing and logs nothing, which is why a single log entry is expected.
    d.user->drawBoxes({{5, 5}}, 0, 10, 255, 0, 0);  // nothing
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message,
              "The sprites requested at the following locations were not drawn. Their shifted origins lie outside of "
              "the canvas area:\n(3,50) \n");
    d.user->flushUserTestPattern(false);
    const auto loads = d.paramsOf("sprites:loadPixmaps");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["pixmaps"].size(), 1u);
    EXPECT_EQ(loads[0]["location"], "pre");
    const auto draws = d.paramsOf("sprites:drawSprites");
    ASSERT_EQ(draws.size(), 1u);
    // The 10-wide box is loaded one row high and repeated 9 times (engine version 3).
    const auto records = OmbrinSpriteProcessor::decodeSpriteDataFromBase64String(draws[0]["packed"].asString());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].left, 95);
    EXPECT_EQ(records[0].top, 45);
    EXPECT_EQ(records[1].left, 195);
    EXPECT_EQ(records[1].top, 295);
    // The low byte holds the sprite number 1 and the bits above it the repeat count 9, so the id
    // is 1 + 9 * 256 = 2305. One loaded row plus 9 repeats gives the 10 rows of the box.
    EXPECT_EQ(records[0].id, (1 | 9 << 8));

    // A displayed pattern still sends what is queued next; without a clear it warns.
    PlyraTest::LogCapture warnings("DeviceManager.Ombrin.OmbrinUserTestPattern");
    d.user->drawBoxes({{500, 500}}, 10, 10, 255, 0, 0, "post");
    d.user->flushUserTestPattern(false);
    // The second flush adds exactly one draw request to the one sent before.
    EXPECT_EQ(d.paramsOf("sprites:drawSprites").size(), 2u);
    EXPECT_EQ(d.paramsOf("sprites:loadPixmaps").back()["location"], "post");
    ASSERT_EQ(warnings.entries().size(), 1u);
    EXPECT_EQ(warnings.entries()[0].level, "WARN");
    EXPECT_EQ(warnings.entries()[0].message,
              "User Test patterns have not been cleared before current draw command.  "
              "Test patterns may not appear as expected.");
    EXPECT_EQ(d.user->getBoxLimit(), 4096u);
}

TEST(OmbrinUserTestPattern, WithoutADeviceBoxesCannotBeDrawn) {
    OmbrinTest::SpriteEngine engine;
    // The object gets an interpreter but no device. Drawing boxes then ends in a std::logic_error,
    // which the helper for HalvaneException does not fit, so the test catches it itself.
    OmbrinUserTestPattern alone(engine.interpreter, true);
    try {
        alone.drawBoxes({{1, 1}}, 2, 2, 1, 1, 1);
        // Reached only if nothing was thrown, and without it the test would pass in that case.
        ADD_FAILURE() << "drawn without a device";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "DrawBoxes - device pointer is null");
    }
}

}  // namespace
