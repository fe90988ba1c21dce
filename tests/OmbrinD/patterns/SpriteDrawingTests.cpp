/*
 * Checks the requests that sprite drawing sends and the placements computed before them. The first
 * half calls the processor of a SpriteEngine, whose fake projector records the requests: boxes go
 * out as a pixmap load and then a draw that refers to what was loaded, so a failed load stops or
 * reduces the draw. The second half calls encodeSprites, which takes no engine and turns boxes,
 * frames and images given by centre into pixmaps with corner positions. Hex or base64, and
 * vertical repeat, change the form of the data in both halves.
 */
#include "SpriteEngine.h"
#include "../TestSettings.h"

#include "DeviceManager/Ombrin/patterns/OmbrinEncodeSprites.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Communicator/DeviceException.h"
#include "LogCapture.h"
#include <gtest/gtest.h>

using namespace OmbrinTest;
using Ombrin::BoxToDraw;
using Ombrin::PixelColour;

namespace {

const PixelColour kRed(255, 0, 0, 1);

// One red 4 x 4 box at (20, 10) and (30, 10).
Ombrin::BoxMap twoRedBoxes() {
    return {{BoxToDraw(4, 4, "", kRed), {{20, 10}, {30, 10}}}};
}

TEST(OmbrinSpriteProcessorDrawing, DrawsBoxesAsPackedSpritesOrAsElements) {
    // One box in the four combinations of text form and repeat. The members load and draw are the
    // exact parameters expected of the two requests.
    struct Case {
        const char* name;
        bool hex, repeat;
        const char* load;
        const char* draw;
    };
    // With repeat the 4 x 4 box is loaded as one row of 4 pixels and drawn with vRepeat 3, the
    // number of further rows. Hex sends sprites as readable elements, while base64 packs the same
    // pid, top and left into one string.
    const Case cases[] = {
        {"base64", false, false,
         R"({"encoding":"base64","format":"RGBA5551","location":"post","pixmaps":[{"width":4,"height":4,
             "data":"H4AfgB+AH4AfgB+AH4AfgB+AH4AfgB+AH4AfgB+AH4A="}]})",
         R"({"encoding":"base64","packed":"BQAKABQABQAKAB4A","location":"post","subliminal":false,"sync":true})"},
        {"base64 repeated", false, true,
         R"({"encoding":"base64","format":"RGBA5551","location":"post","pixmaps":[{"width":4,"height":1,
             "data":"H4AfgB+AH4A="}]})",
         R"({"encoding":"base64","packed":"BQMKABQABQMKAB4A","location":"post","subliminal":false,"sync":true})"},
        {"hex", true, false,
         R"({"encoding":"hex","format":"RGBA5551","location":"post","pixmaps":[{"width":4,"height":4,
             "data":"1f801f801f801f801f801f801f801f801f801f801f801f801f801f801f801f80"}]})",
         R"({"sprites":[{"pid":5,"top":10,"left":20},{"pid":5,"top":10,"left":30}],"pid":0,"location":"post",
             "subliminal":false,"sync":true})"},
        {"hex repeated", true, true,
         R"({"encoding":"hex","format":"RGBA5551","location":"post","pixmaps":[{"width":4,"height":1,
             "data":"1f801f801f801f80"}]})",
         R"({"sprites":[{"pid":5,"top":10,"left":20,"vRepeat":3},{"pid":5,"top":10,"left":30,"vRepeat":3}],
             "pid":0,"location":"post","subliminal":false,"sync":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSettings settings;
        // The encoding comes from a setting, not from an argument. It is set before the engine is
        // built, and anew for each case.
        settings.set("daventa_spritesUseHexEncoding", c.hex ? 1 : 0);
        SpriteEngine engine;
        EXPECT_TRUE(engine.sprites->prepareDrawBoxesRequest(twoRedBoxes(), "post", c.repeat));
        EXPECT_EQ(engine.methods(), (std::vector<std::string>{"sprites:loadPixmaps", "sprites:drawSprites"}));
        EXPECT_EQ(engine.paramsOf("sprites:loadPixmaps").at(0), json(c.load));
        EXPECT_EQ(engine.paramsOf("sprites:drawSprites").at(0), json(c.draw));
    }
}

TEST(OmbrinSpriteProcessorDrawing, MovesSpritesAndDrawsLines) {
    {
        TestSettings settings;
        // This name selects hex just as the one with the other prefix does in the test above. The
        // settings object ends with the block, and the engine after it sends base64.
        settings.set("device_spritesUseHexEncoding", 1);
        SpriteEngine engine;
        // Sprite identifiers count up from the first argument, one for each location: 7 and 8.
        EXPECT_TRUE(engine.sprites->prepareMoveSprites(7, 2, twoRedBoxes(), "pre", false));
        EXPECT_EQ(engine.paramsOf("sprites:moveSprites").at(0),
                  json(R"({"encoding":"hex","moves":[{"sid":7,"top":10,"left":20},{"sid":8,"top":10,"left":30}],
                           "location":"pre","sync":true})"));
    }
    SpriteEngine engine;
    EXPECT_TRUE(engine.sprites->prepareMoveSprites(0, 2, twoRedBoxes(), "pre", false));
    EXPECT_EQ(engine.paramsOf("sprites:moveSprites").at(0),
              json(R"({"encoding":"base64","packed":"AAAKABQAAQAKAB4A","location":"pre","sync":true})"));
    EXPECT_FALSE(engine.sprites->prepareMoveSprites(0, 0, {}, "pre", false));
    // A null result of a move is success; an error is not.
    engine.fake.setResult("sprites:moveSprites", Json::Value());
    EXPECT_TRUE(engine.sprites->prepareMoveSprites(0, 2, twoRedBoxes(), "pre", false));
    engine.fake.setError("sprites:moveSprites", 3, "busy");
    EXPECT_FALSE(engine.sprites->prepareMoveSprites(0, 2, twoRedBoxes(), "pre", false));

    engine.forget();
    std::vector<Ombrin::LineToDraw> none;
    EXPECT_FALSE(engine.sprites->prepareDrawLinesRequest(none, "pre"));
    EXPECT_TRUE(engine.methods().empty());
    // The first line runs upward, and the third is the second from its other end. After
    // normalising, two lines remain, and the caller's own vector is changed to match.
    std::vector<Ombrin::LineToDraw> lines{{5, 20, 5, 0, "0000ff"}, {0, 0, 10, 0, "00ff00"}, {10, 0, 0, 0, "ff0000"}};
    EXPECT_TRUE(engine.sprites->prepareDrawLinesRequest(lines, "pre"));
    ASSERT_EQ(lines.size(), 2u);
    const Json::Value sent = engine.paramsOf("sprites:drawLines").at(0);
    EXPECT_EQ(sent["color"], "FFFFFF");
    EXPECT_EQ(sent["location"], "pre");
    EXPECT_EQ(sent["sync"], true);
    ASSERT_EQ(sent["lines"].size(), 2u);
    // Top and bottom are swapped from the input (5, 20, 5, 0). The line comes second because both
    // start at top 0 and left 0 precedes left 5.
    EXPECT_EQ(sent["lines"][1], json(R"({"top":0,"left":5,"bottom":20,"right":5,"color":"0000ff"})"));
    EXPECT_EQ(sent["lines"][0]["right"], 10);
}

TEST(OmbrinSpriteProcessorDrawing, RefusesMoreObjectsThanTheEngineDraws) {
    SpriteEngine engine;
    Ombrin::BoxMap boxes;
    // The reference points into the map, so the point added later changes boxes itself.
    std::vector<Point<int, 2>>& points = boxes[BoxToDraw(1, 1, "", kRed)];
    // A 64 x 64 grid with steps of 4 gives exactly 4096 points. Closer points would fall in the
    // same 4 x 4 cell and could be removed as duplicates, which would spoil the count.
    for (int i = 0; i < 4096; ++i)
        points.emplace_back(4 * (i % 64), 4 * (i / 64));
    EXPECT_TRUE(engine.sprites->prepareDrawBoxesRequest(boxes, "pre", false));
    engine.forget();
    points.emplace_back(1000, 1000);
    try {
        engine.sprites->prepareDrawBoxesRequest(boxes, "pre", false);
        ADD_FAILURE() << "4097 objects drawn";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(),
                  L"This projector can draw at most 4096 objects. Increase the size of the points "
                  L"being drawn or the space between them.");
    }
    // The refusal comes before the pixmap load, so nothing is left half drawn.
    EXPECT_TRUE(engine.methods().empty());
    EXPECT_FALSE(engine.sprites->prepareDrawBoxesRequest({}, "pre", false));
    EXPECT_TRUE(engine.methods().empty());
}

TEST(OmbrinSpriteProcessorDrawing, FailedRequestsAreLoggedAndAnswered) {
    SpriteEngine engine;
    engine.fake.setResult("sprites:loadPixmaps", Json::Value());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinSpriteProcessor");
    // For a load, unlike a move, a null result is a failure, reported as -1.
    EXPECT_EQ(engine.sprites->loadPixmaps(Json::Value(Json::arrayValue), OmbrinSpriteProcessor::Details()), -1);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, "WARN");
    const std::string text = log.entries()[0].message;
    EXPECT_EQ(text.rfind("sprites:loadPixmaps error. Response: {", 0), 0u) << text;
    EXPECT_NE(text.find("\"params\":null"), std::string::npos) << text;
    // Without a pixmap identifier there is nothing to draw, so the draw request is not sent.
    EXPECT_FALSE(engine.sprites->prepareDrawBoxesRequest(twoRedBoxes(), "pre", false));
    EXPECT_EQ(engine.paramsOf("sprites:drawSprites").size(), 0u);

    engine.fake.setError("sprites:clearPixmaps", 1, "no");
    EXPECT_FALSE(engine.sprites->clearPixmaps("post"));
    EXPECT_TRUE(engine.sprites->clearSprites("post"));
    EXPECT_EQ(engine.paramsOf("sprites:clearSprites").at(0), json(R"({"location":"post","sync":true})"));
}

TEST(OmbrinSpriteProcessorDrawing, PacksSpriteRecordsAndDecodesThem) {
    // The packed repeat form keeps five bits of the identifier and puts the repeat count in the
    // high byte: 33 & 31 is 1, and 7 << 8 added to it gives the 0x0701 read back below.
    EXPECT_EQ(OmbrinSpriteProcessor::encodeSpriteDataAsBase64String({{33, 7, {3, 2}}}, true), "AQcCAAMA");
    const auto records = OmbrinSpriteProcessor::decodeSpriteDataFromBase64String("AQcCAAMA");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 0x0701);
    EXPECT_EQ(records[0].top, 2);
    EXPECT_EQ(records[0].left, 3);
    // Twelve and thirteen bytes both hold two records.
    EXPECT_EQ(OmbrinSpriteProcessor::decodeSpriteDataFromBase64String("YWFhYWFhYWFhYWFh").size(), 2u);
    // A record takes six bytes, so the thirteenth byte does not make a third one.
    EXPECT_EQ(OmbrinSpriteProcessor::decodeSpriteDataFromBase64String("YWFhYWFhYWFhYWFhYQ==").size(), 2u);
    const auto colours = OmbrinSpriteProcessor::decodePixmapsDataFromBase64String("H4D//wA=");
    EXPECT_EQ(colours, (std::vector<PixelColour>{{31, 0, 0, 1}, {31, 31, 31, 1}}));

    // Identifiers above 31 do not fit the packed repeat form: elements carry them.
    SpriteEngine engine;
    // 40 is above 31, so elements are sent although the hex setting is not on. vRepeat is 3 - 1 =
    // 2, as the first row is not counted.
    engine.sprites->prepareDrawSprites(40, 1, {{BoxToDraw(2, 3, "", kRed), {{1, 2}}}}, "pre", true);
    EXPECT_EQ(engine.paramsOf("sprites:drawSprites").at(0),
              json(R"({"sprites":[{"pid":40,"top":2,"left":1,"vRepeat":2}],"pid":0,"location":"pre",
                       "subliminal":false,"sync":true})"));
    EXPECT_EQ(OmbrinSpriteProcessor::getLengthEncodedColour(2, kRed, "hex"), "1f801f80");
    EXPECT_EQ(OmbrinSpriteProcessor::getLengthEncodedColour(3, kRed, "base64"), "H4AfgB+A");
}

// Two placements are loaded one by one. When the second load fails, its sprite at (5, 5) is left
// out and the first placement is still drawn, and the -1 tells the caller that something is
// missing.
TEST(OmbrinSpriteProcessorDrawing, DrawsPlacementsAndLeavesOutFailedLoads) {
    SpriteEngine engine;
    engine.sprites->setSubliminalEnabled(true);
    std::vector<OmbrinSpriteProcessor::PixmapPlop> placements(2);
    placements[0].width = 2;
    placements[0].height = 1;
    placements[0].data = "abcd";
    placements[0].verticalRepeat = 4;
    // The draw request lists (1, 1) before (9, 9): the locations are sorted, whatever their order
    // here.
    placements[0].locations = {{9, 9}, {1, 1}};
    placements[1].width = 1;
    placements[1].height = 1;
    placements[1].data = "ef";
    placements[1].locations = {{5, 5}};
    OmbrinSpriteProcessor::Details details;
    details.location = "post";
    details.encoding = "hex";
    // Answers are used up in order: identifier 3 for the first load, an error for the second.
    engine.fake.setAnswers("sprites:loadPixmaps", "",
                           {PlyraTest::FakeJsonRpcProjector::Answer::withResult(3),
                            PlyraTest::FakeJsonRpcProjector::Answer::withError(2, "full")});
    EXPECT_EQ(engine.sprites->draw(placements, details), -1);
    const auto loads = engine.paramsOf("sprites:loadPixmaps");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], json(R"({"encoding":"hex","format":"RGBA5551","location":"post",
                                 "pixmaps":[{"width":2,"height":1,"data":"abcd"}]})"));
    EXPECT_EQ(engine.paramsOf("sprites:drawSprites").at(0),
              json(R"({"sprites":[{"pid":3,"top":1,"left":1,"vRepeat":4},{"pid":3,"top":9,"left":9,"vRepeat":4}],
                       "pid":0,"location":"post","subliminal":true,"sync":true})"));

    engine.fake.setResult("sprites:loadPixmaps", Json::Value(3));
    EXPECT_EQ(engine.sprites->draw(placements, details), 9);

    // "HEX" is not "hex".
    std::uint8_t pixel[] = {255, 0, 0, 255};
    const image_t image(RGBA_8, 1, 1, pixel);
    // An encoding name that is not recognised falls back to base64 instead of failing.
    EXPECT_EQ(OmbrinSpriteProcessor::encodeAsPixmap(image, "HEX"), "H4A=");
    EXPECT_EQ(OmbrinSpriteProcessor::encodeAsPixmap(image, "hex"), "1f80");
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinSpriteProcessor");
    // An image without pixels gives no text, and this is not logged as an error.
    EXPECT_EQ(OmbrinSpriteProcessor::encodeAsPixmap(image_t(), "hex"), "");
    EXPECT_TRUE(log.entries().empty());
}

// ---- encodeSprites -----------------------------------------------------------------------------

using Ombrin::SpriteItem;

Ombrin::SpriteItem plainBox(int w, int h, std::vector<Point<int, 2>> at, Ombrin::FloatColour c = {1, 0, 0, 1}) {
    return {Ombrin::SpritePlainBox{w, h, c}, std::move(at)};
}
Ombrin::SpriteItem framedBox(int w, int h, int b, std::vector<Point<int, 2>> at) {
    return {Ombrin::SpriteFramedBox{w, h, b, {1, 1, 1, 1}, {0, 0, 1, 1}}, std::move(at)};
}

// Gives the message of a DeviceException, or an empty text when encoding succeeds. Another type of
// exception passes through and fails the test.
std::wstring encodeFailure(const std::vector<SpriteItem>& items, bool repeat = false) {
    try {
        Ombrin::encodeSprites(items, repeat, OmbrinSpriteProcessor::Details());
    } catch (const DeviceException& e) {
        return e.getMessage();
    }
    return L"";
}

TEST(OmbrinEncodeSprites, ChecksTheEngineLimitsFirst) {
    const std::wstring tooMany =
        L"This projector can draw at most 4096 objects. Increase the size of the points "
        L"being drawn or the space between them.";
    const std::wstring memory = L"Sprite memory exceeds pixmap memory space.";
    // Here 4096 sprites are already too many and 4095 is the most, one fewer than
    // prepareDrawBoxesRequest accepts above.
    EXPECT_EQ(encodeFailure({plainBox(1, 1, std::vector<Point<int, 2>>(4095))}), L"");
    EXPECT_EQ(encodeFailure({plainBox(1, 1, std::vector<Point<int, 2>>(4096))}), tooMany);
    EXPECT_EQ(encodeFailure({framedBox(4, 4, 1, std::vector<Point<int, 2>>(2048))}), tooMany);
    // A framed box needs three sprites without repeat, for top, bottom and middle: 1365 x 3 = 4095
    // passes, 1366 x 3 = 4098 does not.
    EXPECT_EQ(encodeFailure({framedBox(4, 4, 1, std::vector<Point<int, 2>>(1365))}), L"");
    EXPECT_EQ(encodeFailure({framedBox(4, 4, 1, std::vector<Point<int, 2>>(1366))}), tooMany);
    EXPECT_EQ(encodeFailure({plainBox(29, 30, {{0, 0}})}), L"");
    // 29 x 30 takes 870 pixels and fits, 30 x 30 takes 900 and does not. With repeat, 40 x 40
    // costs only one row of 40 pixels.
    EXPECT_EQ(encodeFailure({plainBox(30, 30, {{0, 0}})}), memory);
    EXPECT_EQ(encodeFailure({plainBox(40, 40, {{0, 0}})}, true), L"");
    EXPECT_EQ(encodeFailure({framedBox(20, 20, 0, {{0, 0}})}), L"Box of 20 x 20 with border 0 cannot be drawn");
    // A frame needs room inside its border: 4 - 2 x 2 leaves no inner row, and 3 - 2 x 2 is
    // negative.
    EXPECT_EQ(encodeFailure({framedBox(20, 4, 2, {{0, 0}})}), L"Box of 20 x 4 with border 2 cannot be drawn");
    EXPECT_EQ(encodeFailure({framedBox(3, 20, 2, {{0, 0}})}), L"Box of 3 x 20 with border 2 cannot be drawn");
    EXPECT_EQ(encodeFailure({plainBox(0, 5, {{0, 0}})}), L"Box of 0 x 5 with border 0 cannot be drawn");
}

TEST(OmbrinEncodeSprites, PlacesBoxesFramesAndImagesAroundTheirCentres) {
    OmbrinSpriteProcessor::Details hex;
    hex.encoding = "hex";
    // With repeat a plain box is one row repeated.
    auto plops = Ombrin::encodeSprites({plainBox(40, 40, {{100, 100}})}, true, hex);
    ASSERT_EQ(plops.size(), 1u);
    EXPECT_EQ(plops[0].width, 40);
    EXPECT_EQ(plops[0].height, 1);
    // The row is drawn once and repeated 39 times, 40 rows in all. The corner checked below is 100
    // - 40 / 2 = 80.
    EXPECT_EQ(plops[0].verticalRepeat, 39);
    EXPECT_EQ(plops[0].data.size(), 40u * 4);
    EXPECT_EQ(plops[0].locations, (std::vector<Point<int, 2>>{{80, 80}}));

    // Centres: 4 wide at x 10 covers 8 to 11, 5 wide 8 to 12. Half alpha is transparent.
    plops = Ombrin::encodeSprites({plainBox(4, 1, {{10, 0}}, {1, 1, 1, 0.5f}), plainBox(5, 1, {{10, 0}})}, false, hex);
    ASSERT_EQ(plops.size(), 2u);
    EXPECT_EQ(plops[0].locations[0].x, 8);
    // 5 / 2 is cut to 2, so both widths start at 10 - 2 = 8.
    EXPECT_EQ(plops[1].locations[0].x, 8);
    EXPECT_EQ(plops[0].data, "ff7fff7fff7fff7f");
    EXPECT_EQ(plops[1].data, "1f801f801f801f801f80");

    plops = Ombrin::encodeSprites({framedBox(20, 20, 2, {{100, 100}})}, false, hex);
    // The two horizontal strips share one pixmap of 20 x 2, placed at y 90 and at 90 + 20 - 2 =
    // 108. The middle of 16 rows starts below the upper strip at 92 and carries the left and right
    // border in its own pixels.
    ASSERT_EQ(plops.size(), 2u);
    EXPECT_EQ(plops[0].width, 20);
    EXPECT_EQ(plops[0].height, 2);
    EXPECT_EQ(plops[0].verticalRepeat, 0);
    EXPECT_EQ(plops[0].locations, (std::vector<Point<int, 2>>{{90, 90}, {90, 108}}));
    EXPECT_EQ(plops[0].data, OmbrinSpriteProcessor::getLengthEncodedColour(40, PixelColour(255, 255, 255, 1), "hex"));
    EXPECT_EQ(plops[1].width, 20);
    EXPECT_EQ(plops[1].height, 16);
    EXPECT_EQ(plops[1].locations, (std::vector<Point<int, 2>>{{90, 92}}));
    std::string row = "ffffffff";
    for (int i = 0; i < 16; ++i)
        row += "00fc";
    row += "ffffffff";
    std::string rows;
    for (int i = 0; i < 16; ++i)
        rows += row;
    EXPECT_EQ(plops[1].data, rows);
    // In base64 the middle row is the same pixels.
    const auto repeated =
        Ombrin::encodeSprites({framedBox(20, 20, 2, {{100, 100}})}, true, OmbrinSpriteProcessor::Details());
    ASSERT_EQ(repeated.size(), 2u);
    EXPECT_EQ(repeated[1].height, 1);
    // 15 repeats of one row make the 16 middle rows, and 1 repeat makes the 2 rows of a strip.
    EXPECT_EQ(repeated[1].verticalRepeat, 15);
    EXPECT_EQ(repeated[0].verticalRepeat, 1);
    const auto middle = OmbrinSpriteProcessor::decodePixmapsDataFromBase64String(repeated[1].data);
    ASSERT_EQ(middle.size(), 20u);
    EXPECT_EQ(middle[1], PixelColour(31, 31, 31, 1));
    EXPECT_EQ(middle[2], PixelColour(0, 0, 31, 1));
    EXPECT_EQ(middle[18], PixelColour(31, 31, 31, 1));

    auto image = std::make_shared<image_t>(RGBA_8, 8, 6);
    image->zeroPixels();
    plops = Ombrin::encodeSprites({{Ombrin::SpriteImage{image, 2}, {{50, 50}}}}, false, hex);
    ASSERT_EQ(plops.size(), 1u);
    EXPECT_EQ(plops[0].locations, (std::vector<Point<int, 2>>{{46, 41}, {46, 48}, {46, 55}}));
    EXPECT_EQ(plops[0].data, std::string(8 * 6 * 4, '0'));
    EXPECT_EQ(plops[0].verticalRepeat, 0);
    // With repeat the image is placed once and the repeat count is passed on. The default-made
    // item adds no placement.
    plops = Ombrin::encodeSprites({{Ombrin::SpriteImage{image, 2}, {{50, 50}}}, SpriteItem{}}, true, hex);
    ASSERT_EQ(plops.size(), 1u);
    EXPECT_EQ(plops[0].locations, (std::vector<Point<int, 2>>{{46, 41}}));
    EXPECT_EQ(plops[0].verticalRepeat, 2);
}

}  // namespace
