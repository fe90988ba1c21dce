/*
 * Checks the marker by which a projector shows its number, from the pure layout and colour
 * functions up to the calls a fake device receives. A drawing test builds a device with chosen
 * interfaces, draws, and compares the device's log with the complete list of expected calls. That
 * pins the order as well as the content: width and height are read first, then the picture is
 * prepared, the letters are drawn and a flush ends the marker. The coordinates in those lists
 * follow from the layout rules of the first test.
 */
#include "PlyraControl/patterns/ProjectorIdentityMarker.h"
#include "PatternTestSupport.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeDevice;
using PatternTest::FakeInterface;
using PatternTest::makeDevice;
using Strings = std::vector<std::wstring>;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

const wchar_t kWidth[] = L"Cmd::GetNativeResolutionWidth()";
const wchar_t kHeight[] = L"Cmd::GetNativeResolutionHeight()";

}  // namespace

TEST(ProjectorIdentityMarker, LayoutCentresABoxOfFourTenthsOfTheHeight) {
    Point<int, 2> centre, box, text, cell;
    ProjectorIdentityMarker::getPositionDetails(centre, box, text, cell, L"1.", {1920, 1080});
    // c = 432; s = int(int(432 x 0.65) / (5 x 1.4)) = int(280 / 7) = 40; "1." measures 280 x 200.
    EXPECT_EQ(centre, (Point<int, 2>(960, 540)));
    EXPECT_EQ(box, (Point<int, 2>(648, 432)));
    EXPECT_EQ(cell, (Point<int, 2>(40, 40)));
    // The origin centres the measured text and then steps back half a cell, because boxes are
    // placed by their centres: x = 960 - 280 / 2 - 40 / 2 = 800 and y = 540 - 200 / 2 - 40 / 2 =
    // 420.
    EXPECT_EQ(text, (Point<int, 2>(800, 420)));

    // A picture too small for a marker yields zeros instead of a failure: 0.4 x 2 truncates to 0,
    // so box and cell vanish and the origin falls on the centre.
    ProjectorIdentityMarker::getPositionDetails(centre, box, text, cell, L"AB", {10, 2});
    EXPECT_EQ(box, (Point<int, 2>(0, 0)));
    EXPECT_EQ(cell, (Point<int, 2>(0, 0)));
    EXPECT_EQ(text, (Point<int, 2>(5, 1)));
}

TEST(ProjectorIdentityMarker, ColoursFollowTheMode) {
    struct Case {
        int mode;
        Point<int, 3> text, background;
    };
    // Modes 7 and -1 lie outside the known ones and get the same colours as mode 0.
    const Case cases[] = {{0, {255, 255, 255}, {0, 0, 0}},       {1, {32, 0, 0}, {0, 0, 0}},
                          {2, {255, 255, 255}, {111, 154, 211}}, {3, {255, 255, 255}, {0, 0, 0}},
                          {7, {255, 255, 255}, {0, 0, 0}},       {-1, {255, 255, 255}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ProjectorIdentityMarker::getTextColor(c.mode), c.text);
        EXPECT_EQ(ProjectorIdentityMarker::getBackgroundBoxColor(c.mode), c.background);
    }
}

TEST(ProjectorIdentityMarker, DrawsTheSelectedMarkerOnAnIdentifyDevice) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::IdentifyProjector});
    // The layout is that of 1920 x 1080: origin (800, 420), cell 40. The dot is the second
    // character, five cells further on, so its box lies at (800 + 200 + 2 x 40, 420 + 5 x 40) =
    // (1080, 620). The background is not drawn as a box here; a colour other than black selects
    // internal pattern 4.
    ProjectorIdentityMarker::drawText(*device, L"1.", ProjectorIdentityMarker::Selected);
    const Strings expected = {
        kWidth,
        kHeight,
        L"IdentifyProjectorTestPatternInterface::clearIdentifyTestPattern()",
        L"TestPatternInterface::setInternalTestPattern(4)",
        L"IdentifyProjectorTestPatternInterface::identifyProjector([(840,460) (880,460) (880,500) (880,540) "
        L"(880,580) (840,620) (880,620) (920,620) (1080,620)], 40, 40, 255, 255, 255)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(ProjectorIdentityMarker, GreyFillDrawsWhiteTextOverTheFilledPicture) {
    FakeDevice::Config config;
    config.with({FakeInterface::UserTestPattern});
    // This mode also runs the grey fill, so that command is scripted next to the two resolution
    // reads. The device has no TestPattern interface, and the marker is drawn without one.
    config.scriptCommand<D2::GetNativeResolutionWidth>()
        .scriptCommand<D2::GetNativeResolutionHeight>()
        .scriptCommand<D2::Drawing::RunFill50GrayTo>();
    FakeDevice device(config);
    device.command<D2::GetNativeResolutionWidth>().returns(100);
    device.command<D2::GetNativeResolutionHeight>().returns(100);
    // The fill takes the place of the background box. It has to come before the letters, or it
    // would cover them.
    ProjectorIdentityMarker::drawText(device, L"-", ProjectorIdentityMarker::GreyFill);
    // c = 40, s = int(26 / 7) = 3; "-" measures 9 x 9: origin (45 - 1, 45 - 1).
    const Strings expected = {
        kWidth,
        kHeight,
        L"Cmd::Drawing::RunFill50GrayTo(5)",
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawBoxes([(47,53) (50,53) (53,53)], 3, 3, 255, 255, 255)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(device), expected);
}

TEST(ProjectorIdentityMarker, PlainMarkerOnAUserDeviceDrawsTheBoxAroundTheLetters) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern}, 100, 100);
    // The background goes out as four strips that leave out the letter's box. The top one covers
    // rows 30 to 54, so it is 25 high around 42. An even size starts half its length before the
    // centre: 26 wide at 67 covers 54 to 79.
    ProjectorIdentityMarker::drawText(*device, L".", ProjectorIdentityMarker::DarkRedText);
    // c = 40: box 60 x 40 at (50, 50), 20..79 by 30..69; s = 3; "." measures 6 x 15: origin
    // (47 - 1, 42 - 1), its box (52, 56) covers 51..53 by 55..57.
    const Strings expected = {
        kWidth,
        kHeight,
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawBoxes([(52,56)], 3, 3, 32, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(50,42)], 60, 25, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(35,56)], 31, 3, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(67,56)], 26, 3, 0, 0, 0)",
        L"UserTestPatternInterface::drawBoxes([(50,64)], 60, 12, 0, 0, 0)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(ProjectorIdentityMarker, AMissingResolutionRaisesAndDrawsNothing) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::IdentifyProjector});
    // The height that makeDevice scripted is dropped first; after that the command runs but
    // delivers no value. Its call is still logged, so the final list holds both reads and nothing
    // behind them.
    device->command<D2::GetNativeResolutionHeight>().reset();
    device->command<D2::GetNativeResolutionHeight>().withoutResult();
    try {
        ProjectorIdentityMarker::drawText(*device, L"1.", ProjectorIdentityMarker::Plain);
        FAIL() << "no exception";
    } catch (const D2::Exceptions::CmdResultNotAvailableException& e) {
        EXPECT_EQ(e.commandTypeName(), "Halvane::DeviceFramework2::Device::GetNativeResolutionHeight");
        EXPECT_EQ(e.text(), "");
    }
    EXPECT_EQ(callsOf(*device), (Strings{kWidth, kHeight}));
}

TEST(ProjectorIdentityMarker, ColouredBoxFillAndNumberText) {
    auto device = makeDevice({FakeInterface::IdentifyProjector}, 1920, 1080);
    ProjectorIdentityMarker::drawColouredBox(*device, {1, 2, 3});
    const Strings calls = callsOf(*device);
    // Stops the test before the indexed reads below if a call is absent. The four calls are the
    // two resolution reads, the boxes and the flush; this function does not clear.
    ASSERT_EQ(calls.size(), 4u);
    // 432 x 432 around (960, 540): 13 x 13 cells of 32 from (960 - 192, 540 - 28 - 192).
    EXPECT_EQ(calls[2].rfind(L"IdentifyProjectorTestPatternInterface::identifyProjector([(768,320) (768,352) ", 0), 0u)
        << calls[2];
    // With the 169 centres too many to spell out, the end of the call is compared as well: the
    // last cell is (768 + 12 x 32, 320 + 12 x 32) = (1152, 704).
    EXPECT_NE(calls[2].find(L"(1152,704)], 32, 32, 1, 2, 3)"), std::wstring::npos) << calls[2];
    EXPECT_EQ(calls[3], L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()");

    FakeDevice::Config config;
    config.scriptCommand<D2::Drawing::RunFill50GrayTo>();
    FakeDevice grey(config);
    ProjectorIdentityMarker::fill50Grey(grey);
    EXPECT_EQ(callsOf(grey), Strings{L"Cmd::Drawing::RunFill50GrayTo(5)"});

    EXPECT_EQ(ProjectorIdentityMarker::identifyTextFromNumber(0), L"0.");
    EXPECT_EQ(ProjectorIdentityMarker::identifyTextFromNumber(3), L"3.");
    EXPECT_EQ(ProjectorIdentityMarker::identifyTextFromNumber(-1), L"-1.");
}
