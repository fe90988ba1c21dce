/*
 * Checks the way from text to pixels: a glyph of 3 x 5 cells is scaled and shifted into box
 * centres, and these go to one of the drawing interfaces of the device. The pure steps, glyphs,
 * centres, measures and font size, are tested on numbers first. The drawing functions are then run
 * on fake devices with different interfaces, and the logs are compared call by call. Which
 * interface is used, and when a picture is cleared or flushed, is part of what these tests hold
 * fixed.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/BitmapFont.h"
#include "PatternTestSupport.h"

#include "Device/AbstractDevice.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeInterface;
using PatternTest::makeDevice;
using Points = std::vector<Point<int, 2>>;
using Strings = std::vector<std::wstring>;

namespace {

// The glyph drawn as five rows of "#" and ".".
std::vector<std::string> rowsOf(wchar_t character) {
    // Cells count from 1, hence the shift by one in both directions. Because at() throws on a cell
    // outside 3 columns by 5 rows, a stray cell fails the test instead of writing past the grid. A
    // cell listed twice would look the same as one listed once.
    std::vector<std::string> rows(5, "...");
    for (const Point<int, 2>& cell : glyphOf(character))
        rows.at(static_cast<size_t>(cell.y - 1)).at(static_cast<size_t>(cell.x - 1)) = '#';
    return rows;
}

}  // namespace

TEST(BitmapFont, HoldsTheFortyGlyphsAsTheirCells) {
    const BitmapFont font = createBitmapFont();
    EXPECT_EQ(font.size(), 40u);
    struct Case {
        wchar_t character;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {L'A', {".#.", "#.#", "###", "#.#", "#.#"}},
        {L'G', {".##", "#..", "#.#", "#.#", ".##"}},
        {L'M', {"#.#", "###", "###", "#.#", "#.#"}},
        {L'Q', {"###", "#.#", "#.#", "###", ".##"}},
        {L'S', {".##", "#..", ".#.", "..#", "##."}},
        {L'Z', {"###", "..#", ".#.", "#..", "###"}},
        {L'4', {"#.#", "#.#", "###", "..#", "..#"}},
        {L'9', {"###", "#.#", "###", "..#", "###"}},
        {L'-', {"...", "...", "###", "...", "..."}},
        {L'.', {"...", "...", "...", "...", ".#."}},
        {L' ', {"...", "...", "...", "...", "..."}},
        {L'\0', {"###", "###", "###", "###", "###"}},
        // Outside the font: the full block of U+0000.
        {L'a', {"###", "###", "###", "###", "###"}},
        {L'\u00e9', {"###", "###", "###", "###", "###"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        // The lookup goes through glyphOf and not through the map, so the fallback for unknown
        // characters is covered too. Lower-case letters are not turned into capitals.
        EXPECT_EQ(rowsOf(c.character), c.rows);
    }
    // Cells run row by row, each row left to right.
    EXPECT_EQ(glyphOf(L'7'), (Points{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}));
}

TEST(AlignmentTestPattern, TextBecomesBoxCentresFiveBoxesPerCharacter) {
    // A centre is the origin plus the cell times the size, and five more sizes for each character
    // before it. The first cell of A is (2, 1), which gives (100 + 2 x 10, 200 + 1 x 10) = (120,
    // 210). Cells start at 1, so no box is centred on the origin itself. The order of the cells is
    // kept, and the expected call texts depend on it.
    EXPECT_EQ(AlignmentTestPattern::convertTextToBoxes({100, 200}, L"A", 10), (Points{{120, 210},
                                                                                      {110, 220},
                                                                                      {130, 220},
                                                                                      {110, 230},
                                                                                      {120, 230},
                                                                                      {130, 230},
                                                                                      {110, 240},
                                                                                      {130, 240},
                                                                                      {110, 250},
                                                                                      {130, 250}}));
    const Points spaced = AlignmentTestPattern::convertTextToBoxes({100, 200}, L"A B", 10);
    ASSERT_EQ(spaced.size(), 10u + 10u);
    // The space adds no box but still takes its five cells: B starts at 100 + 2 x 50 = 200, and
    // its first box follows at 210.
    EXPECT_EQ(spaced[10], (Point<int, 2>(210, 210)));
    // A character outside the font becomes the full block, 3 x 5 = 15 boxes, and so stays visible
    // in the picture instead of disappearing.
    EXPECT_EQ(AlignmentTestPattern::convertTextToBoxes({0, 0}, L"a", 1).size(), 15u);
    EXPECT_TRUE(AlignmentTestPattern::convertTextToBoxes({0, 0}, L"", 3).empty());
}

TEST(AlignmentTestPattern, BoundingRectAndFontSizeMeasureToTheLastBoxCentre) {
    // The measure runs from the origin to the furthest centre and not to the outer edge of that
    // box: three columns and five rows of size 4 give 12 x 20. What has no boxes measures nothing,
    // however many spaces there are. In "8." the dot sits in column 2 of the second character, so
    // the width is 5 + 2 = 7.
    EXPECT_EQ(AlignmentTestPattern::textBoundingRect(L"I", 4), (CSGRect{0, 0, 12, 20}));
    EXPECT_EQ(AlignmentTestPattern::textBoundingRect(L"", 4), (CSGRect{0, 0, 0, 0}));
    EXPECT_EQ(AlignmentTestPattern::textBoundingRect(L"   ", 4), (CSGRect{0, 0, 0, 0}));
    EXPECT_EQ(AlignmentTestPattern::textBoundingRect(L"8.", 1), (CSGRect{0, 0, 7, 5}));
    struct Case {
        int width;
        const wchar_t* text;
        int size;
    };
    // The size is the width divided by five cells per character, rounded down to a multiple of 4.
    // 1000 / 15 gives 66 and hence 64; 19 / 5 gives 3 and hence 0, while 20 / 5 just reaches 4.
    // Empty text is answered with 0, since its length cannot serve as a divisor.
    const Case cases[] = {{1920, L"ABCD", 96}, {1000, L"ABC", 64}, {1000, L"", 0}, {19, L"A", 0}, {20, L"A", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AlignmentTestPattern::maxFontSize(c.width, 777, c.text), c.size);
    }
}

TEST(AlignmentTestPattern, TextGoesThroughTheIdentifyInterfaceFirstAndClearsOnlyWhenAsked) {
    auto device = makeDevice({FakeInterface::IdentifyProjector, FakeInterface::UserTestPattern});
    // The device offers both interfaces, yet UserTestPattern receives no call. Empty text still
    // clears when asked to, but sends neither boxes nor a flush. The third call starts one
    // character further right, 5 x 2 = 10, and adds to the picture because it does not clear.
    AlignmentTestPattern::drawText(device.get(), L"-", {0, 0}, 2, {1, 2, 3}, true);
    AlignmentTestPattern::drawText(device.get(), L"", {0, 0}, 2, {1, 2, 3}, true);
    AlignmentTestPattern::drawText(device.get(), L"-", {10, 0}, 2, {1, 2, 3}, false);
    const Strings expected = {
        L"IdentifyProjectorTestPatternInterface::clearIdentifyTestPattern()",
        L"IdentifyProjectorTestPatternInterface::identifyProjector([(2,6) (4,6) (6,6)], 2, 2, 1, 2, 3)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
        L"IdentifyProjectorTestPatternInterface::clearIdentifyTestPattern()",
        L"IdentifyProjectorTestPatternInterface::identifyProjector([(12,6) (14,6) (16,6)], 2, 2, 1, 2, 3)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(AlignmentTestPattern, TextAndBackgroundUseTheInternalPatternOnIdentifyDevices) {
    struct Case {
        Point<int, 3> background;
        const wchar_t* selected;
    };
    // One component above zero is enough to count as not black: blue 1 already switches from
    // pattern 5 to pattern 4. The centre and size of the background do not reach the device on
    // this path.
    const Case cases[] = {{{0, 0, 0}, L"TestPatternInterface::setInternalTestPattern(5)"},
                          {{0, 0, 1}, L"TestPatternInterface::setInternalTestPattern(4)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background.z);
        auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::IdentifyProjector});
        AlignmentTestPattern::drawTextAndBackground(device.get(), L".", {50, 50}, {40, 40}, {0, 0}, 3, {9, 9, 9},
                                                    c.background);
        const Strings expected = {
            L"IdentifyProjectorTestPatternInterface::clearIdentifyTestPattern()",
            c.selected,
            L"IdentifyProjectorTestPatternInterface::identifyProjector([(6,15)], 3, 3, 9, 9, 9)",
            L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
        };
        EXPECT_EQ(callsOf(*device), expected);
    }
}

TEST(AlignmentTestPattern, TextAndBackgroundElseDrawTheBackgroundAroundTheLetters) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern});
    // The "." of size 2 at origin (0, 0) is the box (4, 10), covering 3..4 by 9..10; the
    // background covers 0..9 by 5..14.
    AlignmentTestPattern::drawTextAndBackground(device.get(), L".", {5, 10}, {10, 10}, {0, 0}, 2, {255, 255, 255},
                                                {0, 0, 0});
    // The strips above and below take the full width, rows 5 to 8 and 11 to 14. The side strips
    // fill rows 9 and 10 left and right of the letter, 0 to 2 and 5 to 9. Together they cover 40 +
    // 6 + 10 + 40 = 96 pixels, the 100 of the background less the 4 of the dot, so the letters
    // survive although they are drawn first.
    const Strings expected = {
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawBoxes([(4,10)], 2, 2, 255, 255, 255)",
        L"UserTestPatternInterface::drawBoxes([(5,7)], 10, 4, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(1,10)], 3, 2, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(7,10)], 5, 2, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(5,13)], 10, 4, 0, 0, 0)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*device), expected);

    // Without the TestPattern interface this function sends nothing, not even a clear. Empty text
    // on a device that has it clears the picture and stops there, with no background and no flush.
    auto noPatterns = makeDevice({FakeInterface::UserTestPattern});
    AlignmentTestPattern::drawTextAndBackground(noPatterns.get(), L".", {5, 10}, {10, 10}, {0, 0}, 2, {1, 1, 1},
                                                {0, 0, 0});
    EXPECT_TRUE(callsOf(*noPatterns).empty());
    auto empty = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern});
    AlignmentTestPattern::drawTextAndBackground(empty.get(), L"", {5, 10}, {10, 10}, {0, 0}, 2, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(callsOf(*empty), Strings{L"UserTestPatternInterface::clearUserTestPattern(false)"});
}

TEST(AlignmentTestPattern, BoxesClearFirstButIdentifyBoxesAreCellsOf32WithoutClearing) {
    auto identify = makeDevice({FakeInterface::IdentifyProjector});
    // The size is cut down to whole cells, 100 / 32 = 3 by 64 / 32 = 2, and the centre is rounded
    // down to a multiple of 32, (96, 64). The first cell lies half the count before it: (96 - 32,
    // 64 - 32) = (64, 32). A width of 31 holds no cell, and the empty list is sent and flushed all
    // the same.
    AlignmentTestPattern::drawBoxAsIdentify(identify.get(), {100, 70}, {100, 64}, {1, 2, 3});
    AlignmentTestPattern::drawBoxAsIdentify(identify.get(), {100, 70}, {31, 64}, {1, 2, 3});
    const Strings expected = {
        L"IdentifyProjectorTestPatternInterface::identifyProjector([(64,32) (64,64) (96,32) (96,64) (128,32) "
        L"(128,64)], 32, 32, 1, 2, 3)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
        L"IdentifyProjectorTestPatternInterface::identifyProjector([], 32, 32, 1, 2, 3)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
    };
    EXPECT_EQ(callsOf(*identify), expected);

    auto user = makeDevice({FakeInterface::UserTestPattern});
    // Through UserTestPattern the box keeps its exact place and size and is added to the picture.
    // drawBox clears first and so replaces what was there.
    AlignmentTestPattern::drawBoxAsIdentify(user.get(), {100, 70}, {100, 64}, {1, 2, 3});
    AlignmentTestPattern::drawBox(user.get(), {5, 6}, {7, 8}, {9, 10, 11});
    const Strings plain = {
        L"UserTestPatternInterface::drawBoxes([(100,70)], 100, 64, 1, 2, 3)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawBoxes([(5,6)], 7, 8, 9, 10, 11)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*user), plain);
}

namespace {

// A device that runs commands but has no drawing side.
class CommandOnlyDevice : public Halvane::DeviceFramework2::Device::AbstractDevice {
public:
    using Cmd = Halvane::DeviceFramework2::Device::Cmd;
    using Callbacks = Halvane::DeviceFramework2::Device::CmdResultCallbacks;
    bool supports(const Cmd&) const override { return false; }
    // Runs the command on the calling thread, so the returned future is already ready. An
    // exception from execInternal would reach the caller directly and not through the future.
    std::shared_future<std::shared_ptr<Cmd>> execAsync(std::shared_ptr<Cmd> cmd, Callbacks callbacks) override {
        std::promise<std::shared_ptr<Cmd>> done;
        done.set_value(execInternal(std::move(cmd), std::move(callbacks)));
        return done.get_future().share();
    }
    // Hands the same command back without an answer and ignores the callbacks; the count is all
    // that a test can see.
    std::shared_ptr<Cmd> execInternal(std::shared_ptr<Cmd> cmd, Callbacks) override {
        ++commands;
        return cmd;
    }
    int commands = 0;
};

}  // namespace

TEST(AlignmentTestPattern, ADeviceWithoutADrawingSideIsNotDrawnOn) {
    CommandOnlyDevice device;
    // The calls have to return quietly, the one with a null device included. A count of 0 shows
    // that drawing does not fall back on commands when the drawing side is absent.
    AlignmentTestPattern::drawText(&device, L"AB", {0, 0}, 4, {1, 1, 1}, true);
    AlignmentTestPattern::drawTextAndBackground(&device, L"AB", {5, 5}, {9, 9}, {0, 0}, 4, {1, 1, 1}, {0, 0, 0});
    AlignmentTestPattern::drawBoxAsIdentify(&device, {5, 5}, {64, 64}, {1, 1, 1});
    AlignmentTestPattern::drawText(nullptr, L"AB", {0, 0}, 4, {1, 1, 1}, true);
    EXPECT_EQ(device.commands, 0);
}
