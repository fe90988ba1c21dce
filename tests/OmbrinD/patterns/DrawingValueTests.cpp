/*
 * Checks the values beneath sprite drawing: colours and images packed as RGB5551 text, the
 * orderings of boxes, lines and points, and the size, tiling, scaling and de-duplication rules of
 * OmbrinSpriteProcessor. The parts build on each other: the orderings decide which boxes share a
 * key and how points are sorted after de-duplication, and the packed colour decides which scaled
 * boxes become one. Tables pair inputs with expected results, while de-duplication is also
 * compared with a slow pairwise version on generated points.
 */
#include "SpriteEngine.h"

#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Communicator/DeviceException.h"
#include "ThrownMessage.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>

using namespace Ombrin;

namespace {

constexpr auto messageOf = &PlyraTest::thrownMessage<DeviceException>;

// Red takes the low five bits, green the next five, blue the next and alpha the top bit, and the
// text form writes the low byte first. For (0, 8, 0, 0), 8 >> 3 is 1 and 1 << 5 gives 0x0020,
// written 2000.
struct PackCase {
    int r, g, b, a;
    std::uint16_t value;
    const char* hex;
};

// Alpha is not a threshold here: 1 and 255 set the top bit while 0, 2 and 128 leave it clear.
// Images follow another rule, tested below.
TEST(OmbrinDrawingValues, PackColoursAsRGB5551HexAndBase64) {
    const PackCase cases[] = {
        {255, 0, 0, 1, 0x801F, "1f80"},       {0, 0, 0, 0, 0x0000, "0000"},         {255, 255, 255, 0, 0x7FFF, "ff7f"},
        {255, 255, 255, 1, 0xFFFF, "ffff"},   {255, 255, 255, 255, 0xFFFF, "ffff"}, {255, 255, 255, 2, 0x7FFF, "ff7f"},
        {255, 255, 255, 128, 0x7FFF, "ff7f"}, {0, 8, 0, 0, 0x0020, "2000"},         {0, 0, 8, 1, 0x8400, "0084"},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
                     std::to_string(c.a));
        EXPECT_EQ(packColoursAsRGB5551(c.r, c.g, c.b, c.a), c.value);
        EXPECT_EQ(packColoursAsHexString(c.r, c.g, c.b, c.a), c.hex);
    }
    EXPECT_EQ(packColoursAsBase64(255, 0, 0, 1), "H4A=");
    EXPECT_EQ(packUint16CollectionAsBase64({0x801F, 0x801F, 0x801F}), "H4AfgB+A");
    EXPECT_EQ(unpackUint16CollectionFromBase64("H4AfgB+A"), std::string("\x1f\x80\x1f\x80\x1f\x80", 6));
    // Decoding stops at a character outside the alphabet.
    EXPECT_EQ(unpackUint16CollectionFromBase64("H4A!fgB+A"), std::string("\x1f\x80", 2));
    EXPECT_EQ(formatColourForDrawLines(0x10, 0x20, 0x30), "302010");
    EXPECT_EQ(formatColourForDrawLines(255, 0, 1), "0100ff");

    int r = -1, g = -1, b = -1, a = -1;
    unpackColoursFromRGB5551(0xFFFF, r, g, b, a);
    // Unpacking returns the raw five-bit channels, so a full channel comes back as 31 and not as
    // 255.
    EXPECT_EQ((PixelColour(r, g, b, a)), PixelColour(31, 31, 31, 1));
    unpackColoursFromRGB5551(0x801F, r, g, b, a);
    EXPECT_EQ((PixelColour(r, g, b, a)), PixelColour(31, 0, 0, 1));
}

TEST(OmbrinDrawingValues, EncodesImagesRowByRowWithTheHighAlphaBit) {
    // 2 x 2 RGBA_8: red opaque, green alpha 127, blue alpha 128, white transparent.
    std::uint8_t bytes[] = {255, 0, 0, 255, 0, 255, 0, 127, 0, 0, 255, 128, 255, 255, 255, 0};
    const image_t image(RGBA_8, 2, 2, bytes);
    // Alpha 127 leaves the top bit clear and 128 sets it: blue at 128 becomes 0x7C00 + 0x8000 =
    // 0xFC00, written 00fc.
    EXPECT_EQ(encodeImageAsHexRGB5551(image), "1f80e00300fcff7f");
    EXPECT_EQ(encodeImageAsBase64RGB5551(image), "H4DgAwD8/38=");
    const image_t empty;
    EXPECT_EQ(encodeImageAsHexRGB5551(empty), "");
    EXPECT_EQ(encodeImageAsBase64RGB5551(empty), "");
}

TEST(OmbrinDrawingValues, OrdersBoxesLinesAndPoints) {
    const BoxToDraw tall(4, 8, "", PixelColour(0, 0, 0, 1));
    const BoxToDraw wide(8, 4, "", PixelColour(0, 0, 0, 1));
    EXPECT_TRUE(wide < tall);
    EXPECT_FALSE(tall < wide);
    EXPECT_TRUE(BoxToDraw(4, 4, "a", PixelColour()) < BoxToDraw(4, 4, "b", PixelColour()));
    EXPECT_TRUE(BoxToDraw(4, 4, "a", PixelColour(1, 0, 0, 0)) < BoxToDraw(4, 4, "a", PixelColour(2, 0, 0, 0)));
    EXPECT_FALSE(BoxToDraw(4, 4, "a", PixelColour(1, 0, 0, 0)) == BoxToDraw(4, 4, "a", PixelColour(1, 0, 0, 1)));

    const LineToDraw middle(0, 10, 5, 10, "0000ff");
    const LineToDraw lower(0, 12, 5, 12, "0000ff");
    const LineToDraw upright(3, 5, 3, 20, "0000ff");
    EXPECT_TRUE(middle < lower);
    // Top 5 comes before top 10 even though left 3 is greater than left 0: the top edge outranks
    // the left one.
    EXPECT_TRUE(upright < middle);
    const LineToDraw red(0, 0, 10, 0, "0000ff"), blue(0, 0, 10, 0, "ff0000");
    // Neither line is less than the other, so lines that differ only in colour count as equal when
    // sorted or de-duplicated.
    EXPECT_FALSE(red < blue);
    EXPECT_FALSE(blue < red);

    // Points are ordered by y and then by x.
    EXPECT_TRUE(sortPoints({9, 1}, {0, 2}));
    EXPECT_TRUE(sortPoints({1, 2}, {3, 2}));
    EXPECT_TRUE(sortSpritesToDraw({7, 0, {5, 1}}, {1, 3, {0, 2}}));
    EXPECT_FALSE(sortSpritesToDraw({7, 0, {5, 1}}, {1, 3, {5, 1}}));
}

struct MaxSizeCase {
    int definitions;
    bool repeat;
    int size;
};

TEST(OmbrinSpriteLimits, MaxBoxSizeAndTileSizes) {
    // The figures fit a budget of 870.4 pixels shared by the definitions. Without repeat a box
    // costs its square: 870.4 / 3 is 290.1, whose root 17.03 gives 17. With repeat it costs one
    // row: 870.4 / 15 gives 58, and a single definition stops at the cap of 63. From 871
    // definitions on, less than one pixel is left for each and the size is 0.
    const MaxSizeCase cases[] = {{1, false, 29}, {1, true, 63},   {2, false, 20},  {3, false, 17}, {14, true, 62},
                                 {15, true, 58}, {870, false, 1}, {871, false, 0}, {871, true, 0}};
    for (const MaxSizeCase& c : cases)
        EXPECT_EQ(OmbrinSpriteProcessor::getMaxBoxSizeRepeat(c.definitions, c.repeat), c.size)
            << c.definitions << " " << c.repeat;
    EXPECT_EQ(OmbrinSpriteProcessor::getMaxBoxSize(2), 20);
    for (const bool repeat : {false, true})
        EXPECT_EQ(messageOf([repeat] { OmbrinSpriteProcessor::getMaxBoxSizeRepeat(0, repeat); }),
                  L"max box size for 0 box definitions is undefined");

    EXPECT_EQ(OmbrinSpriteProcessor::determineLargestValidBoxSize(64, 64, 63, 1), 32);
    EXPECT_EQ(OmbrinSpriteProcessor::determineLargestValidBoxSize(256, 256, 29, 1), 16);
    // None of the divisors of 10 is a multiple of 4, so no tile fits and the answer is 0.
    EXPECT_EQ(OmbrinSpriteProcessor::determineLargestValidBoxSize(10, 10, 63, 1), 0);
    // 64 x 64 tiles of 4 for one location would be 256 sprites; 16 locations at 4 make 4096.
    EXPECT_EQ(OmbrinSpriteProcessor::determineLargestValidBoxSize(16, 16, 4, 256), 0);
    // 16 x 16 in tiles of 4 takes 16 sprites a location: 256 locations reach 4096 and are refused,
    // 255 need 4080 and pass.
    EXPECT_EQ(OmbrinSpriteProcessor::determineLargestValidBoxSize(16, 16, 4, 255), 4);
    EXPECT_EQ(OmbrinSpriteProcessor::alignToMultiple(10, 4), 12);
    EXPECT_EQ(OmbrinSpriteProcessor::alignToMultiple(12, 4), 12);

    std::vector<Point<int, 2>> tiles;
    int tileSize = -1;
    ASSERT_TRUE(OmbrinSpriteProcessor::staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
        {{30, 50}}, 10, 10, tiles, tileSize, 63));
    // The side 10 is rounded up to 12 and the point down to multiples of 12: 30 to 24, 50 to 48.
    EXPECT_EQ(tileSize, 12);
    EXPECT_EQ(tiles, (std::vector<Point<int, 2>>{{24, 48}}));
    tiles.clear();
    ASSERT_TRUE(OmbrinSpriteProcessor::staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
        {{70, 10}}, 64, 32, tiles, tileSize, 29));
    EXPECT_EQ(tileSize, 16);
    // The point goes down to multiples of the box size, which gives (64, 0), and 4 x 2 tiles
    // follow row by row.
    EXPECT_EQ(tiles, (std::vector<Point<int, 2>>{
                         {64, 0}, {80, 0}, {96, 0}, {112, 0}, {64, 16}, {80, 16}, {96, 16}, {112, 16}}));
    tiles = {{1, 1}};
    EXPECT_FALSE(OmbrinSpriteProcessor::staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
        {{0, 0}}, 10, 10, tiles, tileSize, 3));
    EXPECT_EQ(tileSize, 0);
    EXPECT_EQ(tiles.size(), 1u) << "tiles untouched";
}

// The member pixels is how many pixels are encoded: the square of the fitted side, or one row with
// repeat. The member moved is half the size lost, which keeps the box on its centre: (100 - 28) /
// 2 = 36.
struct ScaleCase {
    const char* name;
    int side;
    std::string data;
    bool repeat;
    int fittedSide, pixels, moved;
};

// The fitting of one box with the default limits; `sprites` supplies the constraints only.
Ombrin::BoxMap fit(const OmbrinSpriteProcessor& sprites, const Ombrin::BoxMap& in, bool repeat) {
    Ombrin::BoxMap out;
    sprites.scaleAndEncodeBoxesToDraw(in, out, repeat);
    return out;
}

TEST(OmbrinSpriteLimits, ScalesSolidBoxesAndEncodesTheirPixels) {
    OmbrinTest::SpriteEngine engine;  // fitting takes the repeat flag as given
    const ScaleCase cases[] = {
        {"100 without repeat", 100, "", false, 28, 784, 36},
        {"100 with repeat", 100, "", true, 62, 62, 19},
        {"20 stays", 20, "", false, 20, 400, 0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxToDraw box(c.side, c.side, c.data, PixelColour(255, 0, 0, 1));
        const Ombrin::BoxMap out = fit(*engine.sprites, {{box, {{100, 200}}}}, c.repeat);
        ASSERT_EQ(out.size(), 1u);
        const BoxToDraw& fitted = out.begin()->first;
        EXPECT_EQ(fitted.width, c.fittedSide);
        EXPECT_EQ(fitted.height, c.fittedSide);
        // The colour now lives in the encoded data. The key's own colour becomes white, which lets
        // boxes with the same pixels compare equal.
        EXPECT_EQ(fitted.colour, PixelColour(255, 255, 255, 1));
        EXPECT_EQ(fitted.data,
                  OmbrinSpriteProcessor::getLengthEncodedColour(c.pixels, PixelColour(255, 0, 0, 1), "base64"));
        EXPECT_EQ(OmbrinSpriteProcessor::decodePixmapsDataFromBase64String(fitted.data).size(), std::size_t(c.pixels));
        EXPECT_EQ(out.begin()->second, (std::vector<Point<int, 2>>{{100 + c.moved, 200 + c.moved}}));
    }
    EXPECT_EQ(messageOf([&] {
                  fit(*engine.sprites, {{BoxToDraw(40, 40, "xx", PixelColour()), {{0, 0}}}}, false);
              }),
              L"Attempted to scale a preformatted pattern");
    // More definitions than the budget holds would scale to nothing.
    Ombrin::BoxMap many;
    for (int i = 1; i <= 871; ++i)
        many[BoxToDraw(i, 1, "", PixelColour())] = {{0, 0}};
    EXPECT_EQ(messageOf([&] { fit(*engine.sprites, many, false); }), L"Too many box definitions for the sprite engine");
    EXPECT_EQ(messageOf([&] { fit(*engine.sprites, {}, false); }), L"max box size for 0 box definitions is undefined");

    // Two colours that pack alike share one box; a preformatted box that fits stays as it is.
    const Ombrin::BoxMap shared = fit(*engine.sprites,
                                      {{BoxToDraw(4, 4, "", PixelColour(255, 0, 0, 1)), {{0, 0}}},
                                       {BoxToDraw(4, 4, "", PixelColour(250, 1, 2, 1)), {{40, 0}}},
                                       {BoxToDraw(5, 5, "abc", PixelColour(1, 2, 3, 4)), {{9, 9}}}},
                                      false);
    ASSERT_EQ(shared.size(), 2u);
    // 250 >> 3 is 31 like 255 >> 3, and 1 and 2 both shift to 0, so the two reds have the same
    // pixels and their locations are joined.
    EXPECT_EQ(shared.begin()->second, (std::vector<Point<int, 2>>{{0, 0}, {40, 0}}));
    EXPECT_EQ(std::next(shared.begin())->first, BoxToDraw(5, 5, "abc", PixelColour(1, 2, 3, 4)));
}

// Every kept point compared with every location, as the de-duplication is defined.
std::vector<Point<int, 2>> bruteForceDeduplicated(const std::vector<Point<int, 2>>& locations, int w, int h) {
    // Integer division cuts toward zero, so the cells are uneven below 0: floor4(-3) is 0, not -4.
    const auto floor4 = [](int v) { return (v / 4) * 4; };
    const auto ceil4 = [](int v) { return ((v + 3) / 4) * 4; };
    std::vector<Point<int, 2>> kept;
    for (const Point<int, 2>& p : locations) {
        bool covered = false;
        for (const Point<int, 2>& k : kept)
            covered =
                covered || (floor4(k.x) <= p.x && p.x < ceil4(k.x + w) && floor4(k.y) <= p.y && p.y < ceil4(k.y + h));
        // The range test alone can miss a repeated negative point: with x at -3 the covered range
        // starts at 0. The search for an equal point catches it.
        if (!covered && std::find(kept.begin(), kept.end(), p) == kept.end())
            kept.push_back(p);
    }
    std::sort(kept.begin(), kept.end(), sortPoints);
    return kept;
}

TEST(OmbrinSpriteLimits, DeduplicationMatchesComparingEveryPair) {
    unsigned seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        // Gives -20 to 59 for a range of 80, so negative coordinates are covered too. The shift
        // drops the low bits, which vary least in such a generator.
        return int((seed >> 8) % unsigned(range)) - range / 4;
    };
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + round % 9, h = 1 + (round * 7) % 11;
        std::vector<Point<int, 2>> points;
        for (int i = 0; i < 200; ++i)
            points.emplace_back(next(80), next(80));
        std::vector<Point<int, 2>> fast = points;
        OmbrinSpriteProcessor::removeDuplicates(fast, w, h);
        EXPECT_EQ(fast, bruteForceDeduplicated(points, w, h)) << "round " << round;
    }
}

TEST(OmbrinSpriteLimits, RemovesWhatWouldBeDrawnTwice) {
    std::vector<Point<int, 2>> points{{0, 0}, {3, 3}};
    OmbrinSpriteProcessor::removeDuplicates(points, 4);
    EXPECT_EQ(points, (std::vector<Point<int, 2>>{{0, 0}}));
    // A width of 4 covers x 4 to 7 for the first point and 0 to 3 for the second. Boxes that only
    // touch both stay, and the result is sorted.
    points = {{4, 0}, {0, 0}};
    OmbrinSpriteProcessor::removeDuplicates(points, 4);
    EXPECT_EQ(points, (std::vector<Point<int, 2>>{{0, 0}, {4, 0}}));
    points = {{9, 8}, {1, 12}, {9, 8}};
    OmbrinSpriteProcessor::removeDuplicates(points, 2, 2);
    EXPECT_EQ(points, (std::vector<Point<int, 2>>{{9, 8}, {1, 12}}));

    std::vector<LineToDraw> lines{{0, 0, 10, 0, "0000ff"}, {0, 0, 10, 0, "ff0000"}, {10, 9, 0, 2, "00ff00"}};
    // Puts the smaller values in left and top, so a line drawn from its other end compares equal
    // in the removeDuplicates that follows.
    OmbrinSpriteProcessor::normalizeLines(lines);
    EXPECT_EQ(lines[2].left, 0);
    EXPECT_EQ(lines[2].top, 2);
    EXPECT_EQ(lines[2].right, 10);
    EXPECT_EQ(lines[2].bottom, 9);
    OmbrinSpriteProcessor::removeDuplicates(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].top, 0);
    EXPECT_EQ(lines[1].top, 2);

    EXPECT_TRUE(std::isinf(OmbrinSpriteProcessor::getScaleRatio({}, false)));
    EXPECT_GT(OmbrinSpriteProcessor::getScaleRatio({}, true), 0);
    // A 10 x 10 box has 100 pixels: 870.4 / 100 is 8.704, and its root is the factor for each
    // side. With repeat the cap decides: 63 / 10 = 6.3.
    EXPECT_DOUBLE_EQ(OmbrinSpriteProcessor::getScaleRatio({{BoxToDraw(10, 10, "", PixelColour()), {}}}, false),
                     std::sqrt(8.704));
    EXPECT_DOUBLE_EQ(OmbrinSpriteProcessor::getScaleRatio({{BoxToDraw(10, 10, "", PixelColour()), {}}}, true), 6.3);
}

}  // namespace
