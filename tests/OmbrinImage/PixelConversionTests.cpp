/*
 * Fixes the results of converting pixels between layouts and depths, and of turning floats into
 * 16-bit half floats. Most tests send one pixel through convertOne, which packs native numbers
 * into an image, calls convertTo and unpacks the answer, so expected values can be written as
 * plain samples. Other tests convert whole images, go there and back to show that nothing is lost,
 * or call convertPixels directly with bad codes. The half-float tests pair a table of edge cases
 * with a sweep over the normal bit patterns.
 */
#include "DeviceManager/Ombrin/image/PixelConversion.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One pixel of `from` (its samples as native numbers) converted to `to`, read back as T.
template <typename Out, typename In>
std::vector<Out> convertOne(std::int32_t from, std::int32_t to, const std::vector<In>& samples) {
    // The image takes raw bytes, so the samples are copied over in the machine's own byte order;
    // memcpy avoids alignment trouble both here and on the way back.
    std::vector<std::uint8_t> source(samples.size() * sizeof(In));
    std::memcpy(source.data(), samples.data(), source.size());
    image_t image(from, 1, 1, source.data(), ImageBufferMode::Copy);
    image_t converted = image.convertTo(to);
    EXPECT_EQ(converted.format(), to);
    // The number of samples comes from the target format: RGB_16 has 6 bytes a pixel, so three
    // 16-bit values.
    std::vector<Out> out(std::size_t(bytesPerPixel(to)) / sizeof(Out));
    // If the conversion gave no pixels, out stays filled with zeros and the caller's comparison
    // fails instead of reading a null buffer.
    if (converted.hasPixels())
        std::memcpy(out.data(), converted.pixels(), out.size() * sizeof(Out));
    return out;
}

using U8 = std::vector<std::uint8_t>;
using U16 = std::vector<std::uint16_t>;
using U32 = std::vector<std::uint32_t>;
using F32 = std::vector<float>;

TEST(PixelConversion, ChannelTableWithoutLuminanceWeights) {
    // Grey is the largest of the three colour samples, here 200, not a weighted sum.
    EXPECT_EQ(convertOne<std::uint8_t>(RGB_8, GREY_8, U8{10, 200, 30}), (U8{200}));
    // 200 widens to 200 << 8 = 51200, while the alpha that the source lacks is filled with the
    // full 65535.
    EXPECT_EQ(convertOne<std::uint16_t>(RGB_8, GREY_ALPHA_16, U8{10, 200, 30}), (U16{51200, 65535}));
    EXPECT_EQ(convertOne<float>(RGB_8, RGBA_FLOAT, U8{10, 200, 30}),
              (F32{10 / 255.0f, 200 / 255.0f, 30 / 255.0f, 1.0f}));
    EXPECT_EQ(convertOne<std::uint8_t>(RGBA_8, RGB_8, U8{1, 2, 3, 4}), (U8{1, 2, 3}));
    // The largest of 1, 9 and 3 becomes the grey, and the source's own alpha of 4 is kept, not
    // counted as a colour.
    EXPECT_EQ(convertOne<std::uint8_t>(RGBA_8, GREY_ALPHA_8, U8{1, 9, 3, 4}), (U8{9, 4}));
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_8, RGBA_8, U8{7}), (U8{7, 7, 7, 255}));
    // Going from grey to grey-and-alpha sets the second sample to 0, unlike grey to RGBA just
    // above, where alpha becomes full.
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_8, GREY_ALPHA_8, U8{255}), (U8{255, 0}));
    // To RGB the two samples go into the first two channels and the third is 0. To RGBA, on the
    // next line, the grey is repeated three times and alpha goes last.
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_ALPHA_8, RGB_8, U8{40, 90}), (U8{40, 90, 0}));
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_ALPHA_8, RGBA_8, U8{40, 90}), (U8{40, 40, 40, 90}));
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_ALPHA_8, GREY_8, U8{40, 90}), (U8{40}));
    EXPECT_EQ(convertOne<std::uint32_t>(GREY_8, GREY_ALPHA_32, U8{1}), (U32{0x01000000u, 0}));
    EXPECT_EQ(convertOne<float>(GREY_16, RGBA_FLOAT, U16{0}), (F32{0.0f, 0.0f, 0.0f, 1.0f}));
    // The largest of three float samples is clamped and scaled as one sample.
    EXPECT_EQ(convertOne<std::uint8_t>(RGB_FLOAT, GREY_8, F32{0.25f, 0.5f, -1.0f}), (U8{127}));
    EXPECT_EQ(convertOne<float>(RGB_FLOAT, GREY_FLOAT, F32{0.1f, 0.7f, 0.3f}), (F32{0.7f}));
    EXPECT_EQ(convertOne<std::uint8_t>(RGBA_16, GREY_ALPHA_8, U16{0x1234, 0xFFFF, 0x0000, 0x8000}), (U8{0xFF, 0x80}));
}

TEST(PixelConversion, SamplesWidenByShiftingAndNarrowKeepingHighBits) {
    // 255 << 8 is 65280, not 65535: widening leaves the low bits zero, so full white at 8 bits is
    // slightly below full at 16. Narrowing takes the high bits, which makes the way back exact.
    EXPECT_EQ(convertOne<std::uint16_t>(GREY_8, GREY_16, U8{255}), (U16{65280}));
    EXPECT_EQ(convertOne<std::uint32_t>(GREY_8, GREY_32, U8{255}), (U32{0xFF000000u}));
    EXPECT_EQ(convertOne<std::uint32_t>(GREY_16, GREY_32, U16{0xABCD}), (U32{0xABCD0000u}));
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_16, GREY_8, U16{0x1234}), (U8{0x12}));
    EXPECT_EQ(convertOne<std::uint8_t>(GREY_32, GREY_8, U32{0x89ABCDEFu}), (U8{0x89}));
    EXPECT_EQ(convertOne<std::uint16_t>(GREY_32, GREY_16, U32{0x89ABCDEFu}), (U16{0x89AB}));
}

TEST(PixelConversion, IntegersToFloat) {
    EXPECT_EQ(convertOne<float>(GREY_32, GREY_FLOAT, U32{0xFFFFFFFFu}), (F32{1.0f}));
    // 0x80000000 divided by the largest 32-bit value is a hair above one half, and the nearest
    // float is exactly 0.5.
    EXPECT_EQ(convertOne<float>(GREY_32, GREY_FLOAT, U32{0x80000000u}), (F32{0.5f}));
    EXPECT_EQ(convertOne<float>(GREY_16, GREY_FLOAT, U16{65535}), (F32{1.0f}));
    EXPECT_EQ(convertOne<float>(GREY_16, GREY_FLOAT, U16{1}), (F32{1.0f / 65535.0f}));
    EXPECT_EQ(convertOne<float>(GREY_8, GREY_FLOAT, U8{51}), (F32{51.0f / 255.0f}));
}

TEST(PixelConversion, FloatsAreClampedAndTruncated) {
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need a result settled before the cast: 0 for NaN and negative values, the maximum from 1.0
    // up.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        std::uint8_t to8;
        std::uint16_t to16;
        std::uint32_t to32;
    };
    // Scaling truncates: 0.5 x 65535 = 32767.5 gives 32767. For 32 bits the float result is a
    // multiple of 2^32, so 0.5 gives 0x80000000, and 0.999f, whose 24-bit mantissa is 0xFFBE77,
    // gives 0xFFBE7700. 1.0 would then reach 2^32, one more than fits, and must become 0xFFFFFFFF.
    const Case cases[] = {
        {1.0f, 255, 65535, 0xFFFFFFFFu},
        {1.5f, 255, 65535, 0xFFFFFFFFu},
        {-0.25f, 0, 0, 0},
        {nan, 0, 0, 0},
        {0.5f, 127, 32767, 0x80000000u},
        {0.999f, 254, 65469, 0xFFBE7700u},
        {inf, 255, 65535, 0xFFFFFFFFu},
        {-inf, 0, 0, 0},
        {0.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(convertOne<std::uint8_t>(GREY_FLOAT, GREY_8, F32{c.v}), (U8{c.to8}));
        EXPECT_EQ(convertOne<std::uint16_t>(GREY_FLOAT, GREY_16, F32{c.v}), (U16{c.to16}));
        EXPECT_EQ(convertOne<std::uint32_t>(GREY_FLOAT, GREY_32, F32{c.v}), (U32{c.to32}));
    }
}

TEST(PixelConversion, WholeRunsAndSameCode) {
    // A run of many pixels, as one image.
    const std::uint8_t grey[6] = {0, 1, 2, 253, 254, 255};
    image_t image(GREY_8, 3, 2, const_cast<std::uint8_t*>(grey), ImageBufferMode::Copy);
    image_t rgb = image.convertTo(RGB_16);
    ASSERT_EQ(rgb.format(), RGB_16);
    // Six pixels with three channels each; the copy gives aligned 16-bit values to compare.
    std::uint16_t samples[18];
    std::memcpy(samples, rgb.pixels(), sizeof samples);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(samples[3 * i + c], grey[i] << 8) << i;

    // Converting to the code the image already has still gives a separate buffer with equal bytes.
    image_t same = image.convertTo(GREY_8);
    ASSERT_EQ(same.format(), GREY_8);
    EXPECT_NE(same.pixels(), image.pixels());
    EXPECT_EQ(std::memcmp(same.pixels(), grey, 6), 0);
}

TEST(PixelConversion, RoundTripsThatLoseNothing) {
    // Through every layout and depth: widening and back, and through a layout that repeats or
    // keeps every sample, give the same bytes again.
    struct Trip {
        std::int32_t from, via;
    };
    std::vector<Trip> trips;
    for (std::int32_t layout = 1; layout <= 4; ++layout) {
        // Each pair goes from the narrower depth to the wider, so the way back drops only what the
        // widening added. 0x20 to 0x40 is left out because a float's 24-bit mantissa cannot hold
        // all 32-bit samples.
        const std::int32_t depthPairs[][2] = {{0x00, 0x10}, {0x00, 0x20}, {0x10, 0x20}, {0x00, 0x40}, {0x10, 0x40}};
        for (const auto& d : depthPairs)
            trips.push_back({layout | d[0], layout | d[1]});
    }
    // These trips change the layout at one depth. Grey to RGB repeats the sample and the largest
    // of three equal ones is the same again; RGB to RGBA adds an alpha that is dropped on return.
    // OR-ing works because the 8-bit depth code is 0x00.
    for (std::int32_t depth : {0x00, 0x10, 0x20, 0x40}) {
        trips.push_back({GREY_8 | depth, RGB_8 | depth});
        trips.push_back({GREY_8 | depth, RGBA_8 | depth});
        trips.push_back({GREY_8 | depth, GREY_ALPHA_8 | depth});
        trips.push_back({RGB_8 | depth, RGBA_8 | depth});
        trips.push_back({GREY_ALPHA_8 | depth, RGBA_8 | depth});
    }
    for (const auto& t : trips) {
        SCOPED_TRACE(std::to_string(t.from) + " via " + std::to_string(t.via));
        const int width = 5, height = 3;
        std::vector<std::uint8_t> bytes(std::size_t(imageSizeInBytes(t.from, width, height)));
        // 73 is odd, so the pattern takes all 256 byte values before it repeats, and a swapped or
        // lost sample shows up.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 73 + 5);
        if (imageDepthCode(t.from) == 0x40) {
            // Float samples of 0..1 that survive the integer depths above.
            for (std::size_t i = 0; i < bytes.size() / 4; ++i) {
                // The byte pattern above could form NaNs or huge numbers as floats. These samples
                // are eighths from 0 to 0.75, which a float holds exactly.
                const float v = float(i % 7) / 8.0f;
                std::memcpy(&bytes[4 * i], &v, 4);
            }
        }
        image_t image(t.from, width, height, bytes.data(), ImageBufferMode::Copy);
        const image_t there = image.convertTo(t.via);
        ASSERT_EQ(there.format(), t.via);
        const image_t back = there.convertTo(t.from);
        ASSERT_EQ(back.format(), t.from);
        EXPECT_EQ(std::memcmp(back.pixels(), bytes.data(), bytes.size()), 0);
    }
}

TEST(PixelConversion, InvalidCodesWriteNothing) {
    image_t image(GREY_8, 4, 4);
    image_t converted = image.convertTo(0x31);
    EXPECT_EQ(converted.format(), 0);
    EXPECT_EQ(converted.width(), 4);
    EXPECT_EQ(converted.height(), 4);
    EXPECT_FALSE(converted.hasPixels());

    std::uint8_t source[4] = {1, 2, 3, 4};
    std::uint8_t target[4] = {9, 9, 9, 9};
    // First the source code is bad, then the target code. Both calls must return before writing,
    // so the 9s in target stay.
    convertPixels(0x31, GREY_8, 4, source, target);
    convertPixels(GREY_8, 0x05, 4, source, target);
    EXPECT_EQ(target[0], 9);
    EXPECT_EQ(target[3], 9);
}

TEST(FloatToHalf, RoundsOnTheFirstDroppedBit) {
    struct Case {
        float v;
        std::uint16_t half;
    };
    // 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and goes up, as 2049 does between 2048 and
    // 2050. The largest half is 65504 with steps of 32, so 65519 still rounds down to it and 65520
    // carries into infinity. Below 2^-14 the halves are subnormal with steps of 2^-24: 2^-25 is
    // half a step and gives 1, the next smaller float 0. Zeros, infinities and NaNs keep their
    // sign.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // halfway: away from zero, not to even
        {1.0f + std::ldexp(1.0f, -10) + std::ldexp(1.0f, -11), 0x3C02},
        {2049.0f, 0x6801},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {65536.0f, 0x7C00},
        {1e30f, 0x7C00},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -15), 0x0200},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0001},
        {std::nextafter(std::ldexp(1.0f, -25), 0.0f), 0x0000},
        {std::ldexp(3.0f, -25), 0x0002},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {-1.0f, 0xBC00},
        {-2049.0f, 0xE801},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7FFF},
        {-std::numeric_limits<float>::quiet_NaN(), 0xFFFF},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(floatToHalf(c.v), c.half);
    }
}

TEST(FloatToHalf, MatchesTheExactValueWithinHalfAStep) {
    // Every normal half pattern, and the point halfway to the next one, read back exactly.
    for (std::uint32_t h = 0x0400; h < 0x7BFF; ++h) {
        // The high bits of h are the exponent with a bias of 15, the low ten the fraction: 0x3C00
        // gives exponent 0 and fraction 0, which is 1.0.
        const int exponent = int(h >> 10) - 15;
        const float value = std::ldexp(1.0f + float(h & 0x3FF) / 1024.0f, exponent);
        ASSERT_EQ(floatToHalf(value), h) << value;
        // A float has 23 fraction bits, enough for the ten of the half plus this extra one, so the
        // midpoint is exact and the test adds no rounding of its own.
        const float halfway = std::ldexp(1.0f + (float(h & 0x3FF) + 0.5f) / 1024.0f, exponent);
        ASSERT_EQ(floatToHalf(halfway), h + 1) << halfway;
        // The float just under the midpoint must fall back to h, which pins the switch to exactly
        // one place.
        ASSERT_EQ(floatToHalf(std::nextafter(halfway, 0.0f)), h) << halfway;
    }
}

}  // namespace
