/*
 * Tests the in-memory image with four bytes a pixel: its zeroed start, blending a colour into a
 * pixel, the dirty flag, and showing and hiding through a function that can be replaced. Writes go
 * either by byte offset, where a bad offset is logged, or by coordinates, where a bad position is
 * silently ignored. Both mark the image dirty when they take effect. The last test covers the
 * plain connected image, whose show and hide keep no state of their own in the cases checked.
 */
#include "DeviceManager/Tessaly/image/TessalyImage.h"

#include "LogCapture.h"
#include <gtest/gtest.h>
#include <array>
#include <cstdint>

namespace {

using Halvane::TessalyImage;
using Pixel = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

// The pixel is blended in place, but on the by-value copy, which is then returned.
Pixel composite(Pixel colour, Pixel pixel) {
    Halvane::compositeOver(colour.data(), pixel.data());
    return pixel;
}

// The stride counts bytes per row and a pixel takes 4, so x and y are scaled differently.
Pixel pixelAt(const TessalyImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels + image.stride * y + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

TEST(TessalyImage, IsZeroFilledAndKnowsItsLastPixel) {
    TessalyImage image(2, 2);
    // The offset is in bytes and points at the first byte of the last pixel: 1 row × 8 + 1 pixel ×
    // 4 = 12.
    EXPECT_EQ(image.m_maxPixelOffset, 12);
    EXPECT_EQ(image.stride, 8u);
    EXPECT_FALSE(image.dirty);
    EXPECT_FALSE(image.isShown());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.pixels[i], 0) << i;
}

struct CompositeCase {
    const char* what;
    Pixel colour, pixel, expected;
};

TEST(TessalyImage, CompositesStraightAlphaOverThePixel) {
    // At alpha 128 over an opaque 200, the colour 100 gives 200 - 100 × 128 / 255 = 149.8, stored
    // as 150. Differences of both signs are covered because unsigned bytes would wrap on a
    // negative one. The alpha of an opaque pixel stays 255.
    const CompositeCase cases[] = {
        {"opaque replaces", {10, 20, 30, 255}, {200, 100, 50, 77}, {10, 20, 30, 255}},
        {"two transparent give zeros", {10, 20, 30, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"half over opaque, difference negative", {100, 100, 100, 128}, {200, 200, 200, 255}, {150, 150, 150, 255}},
        {"half over opaque, difference positive", {200, 0, 255, 128}, {100, 0, 0, 255}, {150, 0, 128, 255}},
        {"transparent over opaque keeps it", {9, 9, 9, 0}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {"half over transparent", {100, 50, 0, 128}, {0, 0, 0, 0}, {99, 49, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(composite(c.colour, c.pixel), c.expected);
    }
}

TEST(TessalyImage, AddColourInsideCompositesAndMarksDirtyOutsideWarns) {
    PlyraTest::LogCapture log("DeviceManager.Tessaly.Image");
    TessalyImage image(2, 2);
    const std::uint8_t colour[4] = {1, 2, 3, 255};
    image.addColour(12, colour);
    EXPECT_TRUE(image.dirty);
    EXPECT_EQ(pixelAt(image, 1, 1), (Pixel{1, 2, 3, 255}));
    EXPECT_TRUE(log.messages().empty());

    // The flag is cleared so that a refused write can be seen to leave it alone.
    image.dirty = false;
    image.addColour(13, colour);
    image.addColour(-1, colour);
    EXPECT_FALSE(image.dirty);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, "WARN");
    EXPECT_EQ(entries[0].message, "addColour( 13, , colour ) called with an invalid offset; m_maxPixelOffset = 12");
    EXPECT_EQ(entries[1].message, "addColour( -1, , colour ) called with an invalid offset; m_maxPixelOffset = 12");
}

TEST(TessalyImage, AddColourWithoutPixelsLogsAnErrorAndStillMarksDirty) {
    PlyraTest::LogCapture log("DeviceManager.Tessaly.Image");
    TessalyImage image(2, 2);
    image.freePixels();
    const std::uint8_t colour[4] = {1, 2, 3, 255};
    // Offset 4 lies within the image, so the single entry logged can come only from the null
    // pixels, not from the offset check.
    image.addColour(4, colour);
    EXPECT_TRUE(image.dirty);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, "ERROR");
    EXPECT_EQ(entries[0].message, "addColour( 4, , colour ) called on an image with null data ");
}

TEST(TessalyImage, AddColourAtTakesTheLowBytesInBlueGreenRedOrderAndIgnoresOutside) {
    PlyraTest::LogCapture log("DeviceManager.Tessaly.Image");
    TessalyImage image(3, 2);
    // The arguments come as red, green, blue, alpha, while memory holds blue first. Only the low
    // byte of each counts: 0x110 becomes 0x10, and alpha 0x1FF becomes 0xFF, which replaces the
    // pixel outright.
    image.addColourAt(2, 1, 0x110, 0x220, 0x330, 0x1FF);
    EXPECT_EQ(pixelAt(image, 2, 1), (Pixel{0x30, 0x20, 0x10, 0xFF}));
    image.dirty = false;
    // Coordinates must be checked before they become an offset: in rows of 12 bytes, (3, 0) would
    // give offset 12, which is the valid pixel (0, 1).
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}})
        image.addColourAt(x, y, 1, 1, 1, 255);
    EXPECT_FALSE(image.dirty);
    EXPECT_TRUE(log.messages().empty());
}

TEST(TessalyImage, ShowAndHideFollowTheShowFunction) {
    TessalyImage image(1, 1);
    // Without a show function: show fails and clears, hide fails and counts the image as shown.
    EXPECT_FALSE(image.show(true));
    EXPECT_FALSE(image.isShown());
    EXPECT_FALSE(image.hide(true));
    EXPECT_TRUE(image.isShown());

    std::vector<std::pair<bool, bool>> calls;
    bool answer = true;
    // Captures the answer by reference, so changing the variable later changes what the function
    // returns.
    image.showFunction = [&](bool show, bool flag) {
        calls.emplace_back(show, flag);
        return answer;
    };
    EXPECT_TRUE(image.show(false));
    EXPECT_TRUE(image.isShown());
    EXPECT_TRUE(image.hide(true));
    EXPECT_FALSE(image.isShown());
    answer = false;
    EXPECT_FALSE(image.show(true));
    EXPECT_FALSE(image.isShown());
    // A failed hide leaves the image counted as shown, even though the failed show just before had
    // cleared that state.
    EXPECT_FALSE(image.hide(false));
    EXPECT_TRUE(image.isShown());
    // The first value tells show from hide, and the second is the caller's argument passed through
    // unchanged.
    const std::vector<std::pair<bool, bool>> expected = {{true, false}, {false, true}, {true, true}, {false, false}};
    EXPECT_EQ(calls, expected);
}

TEST(ConnectedImage, BaseShowHideAnswerTheFunctionAndReleaseFreesOnce) {
    Halvane::ConnectedImage image;
    EXPECT_FALSE(image.show(true));
    EXPECT_FALSE(image.hide(true));
    EXPECT_FALSE(image.isShown());
    // This function returns its own first argument, so hide gets false and must pass it on without
    // inverting it.
    image.showFunction = [](bool show, bool) { return show; };
    EXPECT_TRUE(image.show(false));
    EXPECT_FALSE(image.hide(false));

    int released = 0;
    std::uint8_t storage[4];
    image.pixels = storage;
    image.releasePixels = [&](std::uint8_t* p) {
        EXPECT_EQ(p, storage);
        ++released;
    };
    image.freePixels();
    // The first call has set the pointer to null, so the second finds nothing to release.
    image.freePixels();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(image.pixels, nullptr);
}

}  // namespace
