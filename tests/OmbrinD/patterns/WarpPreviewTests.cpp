/*
 * Drives a warp preview against a scripted sprite engine and checks which remote calls each step
 * sends. showPreview takes the points and colour, flushPreview turns them into a load, draw or
 * move, and isPreviewDisplayed reports the outcome. The expectations read the calls recorded since
 * the last forget, so the order of show, flush and forget matters. The last test needs no engine
 * and checks the marker bitmaps themselves.
 */
#include "SpriteEngine.h"

#include "DeviceManager/Ombrin/patterns/OmbrinWarpPreview.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace OmbrinTest;

namespace {

const std::vector<Point<int, 2>> kPoints{{10, 10}, {20, 20}};
const std::vector<Point<int, 2>> kMoved{{11, 11}, {21, 21}};

TEST(OmbrinWarpPreview, LoadsOnceThenMovesTheMarkers) {
    SpriteEngine engine;
    OmbrinWarpPreview preview(nullptr, engine.interpreter, engine.sprites);
    EXPECT_FALSE(preview.isPreviewDisplayed());
    preview.flushPreview();
    EXPECT_TRUE(engine.methods().empty()) << "an empty flush sends nothing";
    EXPECT_FALSE(preview.isPreviewDisplayed());

    // The points are marker centres, while a sprite is placed by its top left corner: a width of 5
    // gives an offset of 5 / 2 = 2, so point 10 is drawn at 8 and point 20 at 18.
    preview.showPreview(kPoints, 255, 0, 0);
    preview.flushPreview();
    EXPECT_TRUE(preview.isPreviewDisplayed());
    EXPECT_EQ(engine.methods(), (std::vector<std::string>{"sprites:loadPixmaps", "sprites:drawSprites"}));
    EXPECT_EQ(engine.paramsOf("sprites:loadPixmaps").at(0),
              json(R"({"encoding":"base64","format":"RGBA5551","location":"post",
                       "pixmaps":[{"width":5,"height":1,"data":"H4AfgB+AH4AfgA=="}]})"));
    // Pixmap 5 repeated 4 times at (8, 8) and (18, 18).
    EXPECT_EQ(engine.paramsOf("sprites:drawSprites").at(0),
              json(R"({"encoding":"base64","packed":"BQQIAAgABQQSABIA","location":"post","subliminal":false,
                       "sync":true})"));

    // Only the recorded calls are dropped here; the preview keeps its loaded pixmaps and drawn
    // sprites, which is why the next flush can move them instead of loading again.
    engine.forget();
    preview.showPreview(kMoved, 255, 0, 0);
    preview.flushPreview();
    EXPECT_EQ(engine.methods(), (std::vector<std::string>{"sprites:moveSprites"}));
    // The sprites drawn first (9 and 10) move.
    EXPECT_EQ(engine.paramsOf("sprites:moveSprites").at(0),
              json(R"({"encoding":"base64","packed":"CQAJAAkACgATABMA","location":"post","sync":true})"));
    EXPECT_TRUE(preview.isPreviewDisplayed());

    // Another colour clears the loaded pixmaps at once; the next flush loads again.
    engine.forget();
    preview.showPreview(kPoints, 0, 0, 255);
    EXPECT_EQ(engine.methods(), (std::vector<std::string>{"sprites:clearPixmaps"}));
    EXPECT_EQ(engine.paramsOf("sprites:clearPixmaps").at(0), json(R"({"location":"post","sync":true})"));
    EXPECT_FALSE(preview.isPreviewDisplayed());
    preview.flushPreview();
    EXPECT_EQ(engine.methods(),
              (std::vector<std::string>{"sprites:clearPixmaps", "sprites:loadPixmaps", "sprites:drawSprites"}));
    EXPECT_TRUE(preview.isPreviewDisplayed());

    // A failed move hides the preview.
    engine.fake.setError("sprites:moveSprites", 1, "no");
    // Colour and points equal those on display, so nothing is cleared, yet the flush still sends a
    // move; without that call the error set above could not hide the preview.
    preview.showPreview(kPoints, 0, 0, 255);
    preview.flushPreview();
    EXPECT_FALSE(preview.isPreviewDisplayed());
}

TEST(OmbrinWarpPreview, RedrawsWhereTheEngineCannotMoveSprites) {
    struct Case {
        int version;
        std::vector<std::string> second;
    };
    // Version 2 moves the sprites, version 1 clears and redraws them; in both the pixmaps stay
    // loaded, so no second load is expected.
    const Case cases[] = {{2, {"sprites:moveSprites"}}, {1, {"sprites:clearSprites", "sprites:drawSprites"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SpriteEngine engine(c.version);
        OmbrinWarpPreview preview(nullptr, engine.interpreter, nullptr);  // a processor of its own
        preview.showPreview(kPoints, 255, 0, 0);
        preview.flushPreview();
        // The processor made by the preview asked the version once more.
        EXPECT_EQ(engine.paramsOf("sprites:version").size(), 1u);
        const auto loads = engine.paramsOf("sprites:loadPixmaps");
        ASSERT_EQ(loads.size(), 1u);
        // The marker is sent with its full height of 5 here, where the first test sends a single
        // row.
        EXPECT_EQ(loads[0]["pixmaps"][0]["height"], 5) << "no vertical repeat below version 3";
        engine.forget();
        preview.showPreview(kMoved, 255, 0, 0);
        preview.flushPreview();
        EXPECT_EQ(engine.methods(), c.second);
        EXPECT_TRUE(preview.isPreviewDisplayed());
    }
}

TEST(OmbrinWarpPreview, AFailedLoadShowsNothing) {
    SpriteEngine engine;
    engine.fake.setError("sprites:loadPixmaps", 5, "memory full");
    OmbrinWarpPreview preview(nullptr, engine.interpreter, engine.sprites);
    preview.showPreview(kPoints, 255, 0, 0);
    preview.flushPreview();
    // The failed load is recorded like any other call, and the flush stops there: no draw may
    // follow a load that failed.
    EXPECT_EQ(engine.methods(), (std::vector<std::string>{"sprites:loadPixmaps"}));
    EXPECT_FALSE(preview.isPreviewDisplayed());
}

TEST(OmbrinWarpPreview, PointPixmapsAreCrosses) {
    const auto five = OmbrinWarpPreview::getPointPixmapRGB5551(5, 255, 0, 0);
    EXPECT_EQ(five.width, 5);
    EXPECT_EQ(five.height, 5);
    EXPECT_EQ(five.colour, Ombrin::PixelColour(255, 255, 255, 1));
    const auto pixels = OmbrinSpriteProcessor::decodePixmapsDataFromBase64String(five.data);
    ASSERT_EQ(pixels.size(), 25u);
    const Ombrin::PixelColour red(31, 0, 0, 1), clear(0, 0, 0, 0);
    // The two arms of 5 pixels share the centre: 5 + 5 - 1 = 9 red pixels, which leaves 25 - 9 =
    // 16 clear.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), red), 9);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), clear), 16);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pixels[std::size_t(2 * 5 + i)], red);
        EXPECT_EQ(pixels[std::size_t(i * 5 + 2)], red);
    }
    EXPECT_EQ(pixels[0], clear);

    // An even size has no middle pixel: the arms lie at index 4 / 2 = 2, with two pixels before
    // them and one after.
    const auto four = OmbrinWarpPreview::getPointPixmapHex(4, 0, 255, 0);
    EXPECT_EQ(four.data,
              "00000000e0830000"
              "00000000e0830000"
              "e083e083e083e083"
              "00000000e0830000");
    EXPECT_EQ(OmbrinWarpPreview::getPointPixmapHex(0, 1, 2, 3).data, "");
    EXPECT_EQ(OmbrinWarpPreview::getPointPixmapRGB5551(0, 1, 2, 3).data, "");
    EXPECT_EQ(OmbrinWarpPreview::getPointPixmap(5, 255, 0, 0), five);
}

}  // namespace
