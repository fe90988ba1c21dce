/*
 * Checks the conversion of grey images into 16-bit samples, as half floats or fixed-point numbers,
 * and the joining of three grey images into one RGB image. greyImage builds the inputs from
 * literal samples, and the results are compared exactly, so a change in rounding or clamping shows
 * up here. Rejected inputs are recognised by the text of the std::logic_error thrown, which makes
 * those messages part of the tested behaviour.
 */
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The samples run row by row without padding and must fill the image exactly, since the copy takes
// its length from the vector. T has to match the sample type of the format; only the byte count is
// compared.
template <typename T>
image_t greyImage(std::int32_t format, int width, int height, const std::vector<T>& samples) {
    image_t image(format, width, height);
    EXPECT_EQ(std::int64_t(samples.size() * sizeof(T)), image.sizeInBytes());
    std::memcpy(image.pixels(), samples.data(), samples.size() * sizeof(T));
    return image;
}

using U16 = std::vector<std::uint16_t>;

TEST(BlendKernels, NormaliseEachGreyTypeThenClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const image_t grey8 = greyImage<std::uint8_t>(GREY_8, 3, 1, {255, 0, 32});
    const image_t grey16 = greyImage<std::uint16_t>(GREY_16, 2, 1, {32768, 65535});
    const image_t grey32 = greyImage<std::uint32_t>(GREY_32, 2, 1, {0xFFFFFFFFu, 0});
    const image_t greyFloat = greyImage<float>(GREY_FLOAT, 7, 1, {2.0f, -0.5f, 0.0625f, 0.1f, nan, -0.0f, 0.5f});

    EXPECT_EQ(toHalfFloat0To1Samples(grey8), (U16{0x3C00, 0x0000, 0x3004}));
    EXPECT_EQ(toWhiteBlendSamples(grey8), (U16{32768, 0, 4112}));
    // The black level form reaches full scale at 0.125: 32 / 255 is about 0.1255 and already gives
    // 65535, while the float 0.0625 further down gives 0.5 * 65535 + 0.5 = 32768.
    EXPECT_EQ(toBlackLevelFixedPointSamples(grey8), (U16{65535, 0, 65535}));

    EXPECT_EQ(toWhiteBlendSamples(grey16), (U16{16384, 32768}));
    EXPECT_EQ(toHalfFloat0To1Samples(grey16), (U16{0x3800, 0x3C00}));

    EXPECT_EQ(toHalfFloat0To1Samples(grey32), (U16{0x3C00, 0x0000}));
    // Full scale is 16384 in this form, half that of toWhiteBlendSamples; the float 0.1 below
    // gives 1638.4 + 0.5, cut to 1638.
    EXPECT_EQ(toWhiteBlendSamplesForManyChannels(grey32), (U16{16384, 0}));

    // NaN passes the clamp: the half form keeps it, the fixed-point form writes 0; so does -0.
    EXPECT_EQ(toHalfFloat0To1Samples(greyFloat), (U16{0x3C00, 0x0000, 0x2C00, 0x2E66, 0x7FFF, 0x8000, 0x3800}));
    EXPECT_EQ(toWhiteBlendSamplesForManyChannels(greyFloat), (U16{16384, 0, 1024, 1638, 0, 0, 8192}));
    EXPECT_EQ(toBlackLevelFixedPointSamples(greyFloat), (U16{65535, 0, 32768, 52428, 0, 0, 65535}));
    // The last argument is the value that maps to full scale, and the clamp applies after that
    // scaling: 2.0 / 2 gives 1000, and 0.0625 / 2 * 1000 + 0.5 = 31.75 is cut to 31.
    EXPECT_EQ(toFixedPointSamples(greyFloat, 1000, 2.0f), (U16{1000, 0, 31, 50, 0, 0, 250}));
}

TEST(BlendKernels, SamplesFollowTheRowsFromTheTop) {
    // 3 x 4, every sample its own index: the sequence must hold them in the same order.
    std::vector<std::uint16_t> samples(12);
    for (int i = 0; i < 12; ++i)
        samples[std::size_t(i)] = std::uint16_t(i * 5000);
    // The unequal sides matter: a kernel that walked columns before rows would give another order.
    const image_t image = greyImage<std::uint16_t>(GREY_16, 3, 4, samples);
    const U16 white = toWhiteBlendSamples(image);
    ASSERT_EQ(white.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(white[std::size_t(i)], std::uint16_t(32768.0f * (float(i * 5000) / 65535.0f) + 0.5f)) << i;
}

TEST(BlendKernels, ASingleRowAndNoRowsAtAll) {
    const image_t row = greyImage<float>(GREY_FLOAT, 4, 1, {0.0f, 0.25f, 0.5f, 1.0f});
    EXPECT_EQ(toWhiteBlendSamples(row), (U16{0, 8192, 16384, 32768}));
    // A zero height and a zero width each give an empty result rather than an error.
    EXPECT_TRUE(toWhiteBlendSamples(image_t(GREY_FLOAT, 5, 0)).empty());
    EXPECT_TRUE(toHalfFloat0To1Samples(image_t(GREY_8, 0, 5)).empty());
}

TEST(BlendKernels, OnlyGreyImagesAreConverted) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {RGB_16, "Only expected greyscale images, not format = 17"},
        {GREY_ALPHA_8, "Only expected greyscale images, not format = 4"},
        {0, "Only expected greyscale images, not format = 0"},
    };
    for (const auto& [format, message] : cases) {
        SCOPED_TRACE(format);
        const image_t image(format, 2, 2);
        // Deducing one pointer type for the list requires the four kernels to keep the same
        // signature.
        for (auto* convert : {&toHalfFloat0To1Samples, &toWhiteBlendSamples, &toBlackLevelFixedPointSamples,
                              &toWhiteBlendSamplesForManyChannels}) {
            try {
                convert(image);
                // Reached only if the kernel returned normally; the failure is recorded and the
                // loop goes on to the next kernel.
                ADD_FAILURE() << "no error";
            } catch (const std::logic_error& e) {
                EXPECT_EQ(std::string(e.what()), message);
            }
        }
    }
}

std::string combineError(const std::vector<image_t>& images) {
    try {
        combineGreyImages(images.data(), images.data() + images.size());
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(CombineGreyImages, ThreeGreyImagesBecomeOneRgbImage) {
    std::vector<image_t> images;
    images.push_back(greyImage<std::uint16_t>(GREY_16, 2, 1, {1, 2}));
    images.push_back(greyImage<std::uint16_t>(GREY_16, 2, 1, {3, 4}));
    images.push_back(greyImage<std::uint16_t>(GREY_16, 2, 1, {5, 6}));
    const image_t rgb = combineGreyImages(images.data(), images.data() + 3);
    ASSERT_EQ(rgb.format(), RGB_16);
    ASSERT_EQ(rgb.width(), 2);
    ASSERT_EQ(rgb.height(), 1);
    std::uint16_t samples[6];
    std::memcpy(samples, rgb.pixels(), sizeof samples);
    // The channels are interleaved by pixel: the first samples of the three inputs, 1, 3, 5, then
    // the second ones, 2, 4, 6.
    EXPECT_EQ(U16(samples, samples + 6), (U16{1, 3, 5, 2, 4, 6}));

    std::vector<image_t> floats;
    // Each input is one pixel wide and two high, v above -v, so pixel (0, 1) holds the negative
    // values; they must come through unclamped, unlike in the blend kernels.
    for (float v : {0.25f, 0.5f, 0.75f})
        floats.push_back(greyImage<float>(GREY_FLOAT, 1, 2, {v, -v}));
    const image_t rgbFloat = combineGreyImages(floats.data(), floats.data() + 3);
    ASSERT_EQ(rgbFloat.format(), RGB_FLOAT);
    const ConstPixelAccessor<RGB_FLOAT> pixels(rgbFloat);
    EXPECT_EQ(pixels(0, 1).s[0], -0.25f);
    EXPECT_EQ(pixels(0, 1).s[1], -0.5f);
    EXPECT_EQ(pixels(0, 1).s[2], -0.75f);
}

TEST(CombineGreyImages, NoneOneAndTheErrorsInTheirOrder) {
    std::vector<image_t> none;
    const image_t empty = combineGreyImages(none.data(), none.data());
    EXPECT_EQ(empty.format(), 0);
    EXPECT_FALSE(empty.hasPixels());

    std::vector<image_t> one;
    one.push_back(greyImage<std::uint8_t>(GREY_8, 2, 1, {7, 8}));
    const image_t copy = combineGreyImages(one.data(), one.data() + 1);
    ASSERT_EQ(copy.format(), GREY_8);
    // A single image comes back as a copy with memory of its own, not as a view of the input.
    EXPECT_NE(copy.pixels(), one[0].pixels());
    EXPECT_EQ(copy.pixels()[1], 8);

    // Each input image as its format and size; the message names the first rule broken.
    struct Shape {
        std::int32_t format;
        int width, height;
    };
    struct ErrorCase {
        const char* name;
        std::vector<Shape> inputs;
        const char* error;
    };
    // The pair of unequal sizes breaks two rules, as two is also a wrong count; it gets the
    // dimension message, so that check must run before the count. A mismatch of formats shares
    // this message even though the sizes agree.
    const ErrorCase cases[] = {
        {"four images", std::vector<Shape>(4, {GREY_8, 2, 2}), "Invalid channel Number"},
        {"two images", {{GREY_8, 2, 2}, {GREY_8, 2, 2}}, "Invalid channel Number"},
        {"three RGBA images", std::vector<Shape>(3, {RGBA_8, 2, 2}), "We do not have this format"},
        {"two sizes", {{GREY_8, 2, 2}, {GREY_8, 3, 2}}, "Inputs images do not have the same dimensions"},
        {"two formats",
         {{GREY_8, 2, 2}, {GREY_16, 2, 2}, {GREY_8, 2, 2}},
         "Inputs images do not have the same dimensions"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<image_t> images;
        for (const Shape& shape : c.inputs)
            images.push_back(image_t(shape.format, shape.width, shape.height));
        EXPECT_EQ(combineError(images), c.error);
    }
}

}  // namespace
