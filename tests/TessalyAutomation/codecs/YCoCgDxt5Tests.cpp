/*
 * Checks a coder that turns 4 x 4 pixels into a 16-byte DXT5 block, with luma in the alpha half
 * and scaled chroma in the colour half, and the step that turns such texels back into RGB in
 * place. Compression is compared with known bytes and with the luma endpoints. Decoding is fed the
 * texels a DXT5 decoder would hand over, so the block itself is not unpacked here.
 */
#include "automation/codecs/YCoCgDxt5.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

namespace {

using Block = std::array<uint8_t, 64>;

Block blockOf(const std::function<std::array<uint8_t, 3>(int)>& pixel) {
    Block b{};
    for (int i = 0; i < 16; ++i) {
        const auto rgb = pixel(i);
        b[4 * i] = rgb[0];
        b[4 * i + 1] = rgb[1];
        b[4 * i + 2] = rgb[2];
        b[4 * i + 3] = 255;
    }
    return b;
}

std::string compressed(const Block& input) {
    std::array<uint8_t, 16> out{};
    // The cursor goes in null and must come out just past the block that was written.
    uint8_t* cursor = nullptr;
    CompressYCoCgDxt5Block(cursor, input.data(), out.data());
    EXPECT_EQ(cursor, out.data() + 16);
    return TessalyTest::hex(out.data(), out.size());
}

TEST(YCoCgDxt5, CompressesBlocksToTheirKnownBytes) {
    EXPECT_EQ(compressed(blockOf([](int) {
                  return std::array<uint8_t, 3>{128, 128, 128};
              })),
              "80 7F 00 00 00 00 00 00 03 84 E3 7B AA AA AA AA");
    // Red and blue add up to 255 in each pixel, so the luma is (255 + 2 * 128) / 4, rounded to
    // 128, throughout, and the gradient shows in the colour half alone.
    EXPECT_EQ(compressed(blockOf([](int i) {
                  return std::array<uint8_t, 3>{static_cast<uint8_t>(16 * i), 128, static_cast<uint8_t>(255 - 16 * i)};
              })),
              "80 7F 00 00 00 00 00 00 00 E4 E0 0B D5 FF AA 02");
}

TEST(YCoCgDxt5, OneColourGetsItsLumaAndTheLevelBelowAsEndpoints) {
    struct Case {
        int luma, first, second;
    };
    // Nothing lies below luma 0, so both endpoints are 0 there.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {77, 77, 76}, {128, 128, 127}, {255, 255, 254}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.luma);
        const auto v = static_cast<uint8_t>(c.luma);
        std::array<uint8_t, 16> out{};
        uint8_t* cursor = nullptr;
        CompressYCoCgDxt5Block(cursor, blockOf([v](int) {
                                           return std::array<uint8_t, 3>{v, v, v};
                                       }).data(),
                               out.data());
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

TEST(YCoCgDxt5, WritesNothingWithoutAnInputOrAnOutput) {
    std::array<uint8_t, 16> out;
    out.fill(0xCD);
    uint8_t* cursor = nullptr;
    CompressYCoCgDxt5Block(cursor, nullptr, out.data());
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(TessalyTest::hex(out.data(), 2), "CD CD");
    const Block input{};
    CompressYCoCgDxt5Block(cursor, input.data(), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(YCoCgDxt5, DecodingUndoesTheScaleAndTheColourTransform) {
    Block b{};
    // Cg is 0, so red is 100 + 1 and blue 100 - 1. The third byte holds the scale as 24 / 8 + 1 =
    // 4.
    for (int i = 0; i < 16; ++i) {
        b[4 * i] = 132;  // Co 1 at scale 4
        b[4 * i + 1] = 128;
        b[4 * i + 2] = 24;  // scale 4
        b[4 * i + 3] = 100;
    }
    // Pixel 5 at the edges of the range: clamped, with a negative chroma truncated towards zero.
    b[20] = 0;
    b[21] = 255;
    b[22] = 0;
    b[23] = 250;
    DecodeYCoCgDxt5Block(b.data());
    EXPECT_EQ(TessalyTest::hex(b.data(), 4), "65 64 63 FF");  // 101, 100, 99
    // Co = -128, Cg = 127: R = 250 - 128 - 127 = -5 -> 0, G = 377 -> 255, B = 251.
    EXPECT_EQ(TessalyTest::hex(b.data() + 20, 4), "00 FF FB FF");
}

TEST(YCoCgDxt5, RoundTripsGreyBlocksCloselyThroughItsOwnPalette) {
    // A DXT5 decoder's view of the first known block: alpha 128 at index 0, colour index 2 of
    // the palette (132, 130) / (123, 125) -> red (2*132+123)/3 = 129, green (2*130+125)/3 = 128.
    Block decoded{};
    for (int i = 0; i < 16; ++i) {
        decoded[4 * i] = 129;
        decoded[4 * i + 1] = 128;
        decoded[4 * i + 2] = 24;
        decoded[4 * i + 3] = 128;
    }
    // The palette's 129 is one step off the middle, but 1 / 4 truncates to 0 and the grey returns
    // exactly.
    DecodeYCoCgDxt5Block(decoded.data());
    EXPECT_EQ(TessalyTest::hex(decoded.data(), 4), "80 80 80 FF");
}

}  // namespace
