/*
 * Turns grey images into 16-bit samples and joins three grey images into one RGB image. The sample
 * functions share one path: convertImage checks the format and sizes the output, convertRows walks
 * the rows, and each pixel is normalised and then handed to a form, FixedPoint or HalfFloat, that
 * makes the 16-bit value. combineGreyImages does all its checks before combine reads a pixel. No
 * state outlives a call.
 */
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"

#include "Common/ParallelFor.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PixelConversion.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

inline float normalised(std::uint8_t v) {
    return float(v) / 255.0f;
}
inline float normalised(std::uint16_t v) {
    return float(v) / 65535.0f;
}
// Divides in double because a float cannot hold 4294967295 or every 32-bit sample exactly; the
// result is rounded to float once.
inline float normalised(std::uint32_t v) {
    return float(double(v) / 4294967295.0);
}
// Float samples may lie outside 0..1 here; the forms clamp them.
inline float normalised(float v) {
    return v;
}

// Comparisons that are false for NaN (and for -0.0), which therefore pass unchanged.
inline float clampUnit(float t) {
    if (t > 1.0f)
        t = 1.0f;
    else if (t < 0.0f)
        t = 0.0f;
    return t;
}

struct FixedPoint {
    float fullScale;
    float scale;
    std::uint16_t operator()(float n) const {
        const float t = clampUnit(n / scale);
        // Adding 0.5 before the cut to an integer rounds to nearest. With fullScale 65535 and
        // scale 0.125, a GREY_8 sample of 16 gives t = 0.50196 and is written as 32896.
        const float value = fullScale * t + 0.5f;
        // NaN has no integer part: it is written as 0. The integer part is kept in 16 bits.
        if (!(value == value))
            return 0;
        return std::uint16_t(std::int64_t(std::clamp(value, -9.0e18f, 9.0e18f)));
    }
};

struct HalfFloat {
    std::uint16_t operator()(float n) const { return floatToHalf(clampUnit(n)); }
};

template <std::int32_t Code, typename Form>
void convertRows(const image_t& image, const Form& form, BlendSamples& out) {
    const ConstPixelAccessor<Code> pixels(image);
    const int width = image.width();
    const auto row = [&](int y) {
        // Each row writes only its own width samples, so the parallel rows need no lock. The
        // offset is computed in 64 bits to hold for large images.
        std::uint16_t* target = out.data() + std::int64_t(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = form(normalised(pixels(x, y)));
    };
    const int height = image.height();
    if (height == 1)
        row(0);
    else if (height > 1)
        Common::parallelFor(0, height, row);
}

template <typename Form>
BlendSamples convertImage(const image_t& image, const Form& form) {
    const std::int32_t code = image.format();
    if (code != GREY_8 && code != GREY_16 && code != GREY_32 && code != GREY_FLOAT)
        throw std::logic_error("Only expected greyscale images, not format = " + std::to_string(code));
    // Sized in 64 bits: a product that does not fit 32 bits must not shrink the sequence that
    // the rows then write in full.
    const std::int64_t count = std::int64_t(image.width()) * std::int64_t(image.height());
    // The height test matters when both dimensions are negative, as their product would be
    // positive.
    BlendSamples out(count > 0 && image.height() > 0 ? std::size_t(count) : 0, 0);
    switch (code) {
    case GREY_8: convertRows<GREY_8>(image, form, out); break;
    case GREY_16: convertRows<GREY_16>(image, form, out); break;
    case GREY_32: convertRows<GREY_32>(image, form, out); break;
    // Only GREY_FLOAT gets here, since the check above has thrown for any other code.
    default: convertRows<GREY_FLOAT>(image, form, out); break;
    }
    return out;
}

// Needs three images of equal size in GreyCode, which the caller has checked. RgbCode must have
// the same sample type, as samples are copied without conversion.
template <std::int32_t GreyCode, std::int32_t RgbCode>
image_t combine(const image_t* images) {
    image_t result(RgbCode, images[0].width(), images[0].height());
    using Sample = ImagePixel::Pixel<GreyCode>;
    const ConstPixelAccessor<GreyCode> r(images[0]);
    const ConstPixelAccessor<GreyCode> g(images[1]);
    const ConstPixelAccessor<GreyCode> b(images[2]);
    const PixelAccessor<RgbCode> out(result);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            Sample* rgb = out(x, y).s;
            rgb[0] = r(x, y);
            rgb[1] = g(x, y);
            rgb[2] = b(x, y);
        }
    }
    return result;
}

}  // namespace

BlendSamples toFixedPointSamples(const image_t& image, std::int32_t fullScale, float scale) {
    return convertImage(image, FixedPoint{float(fullScale), scale});
}

BlendSamples toBlackLevelFixedPointSamples(const image_t& image) {
    return toFixedPointSamples(image, 0xFFFF, 0.125f);
}

// Full white becomes 32768, and a GREY_8 sample of 128 becomes 16448.
BlendSamples toWhiteBlendSamples(const image_t& image) {
    return toFixedPointSamples(image, 0x8000, 1.0f);
}

BlendSamples toWhiteBlendSamplesForManyChannels(const image_t& image) {
    return toFixedPointSamples(image, 0x4000, 1.0f);
}

BlendSamples toHalfFloat0To1Samples(const image_t& image) {
    return convertImage(image, HalfFloat{});
}

image_t combineGreyImages(const image_t* first, const image_t* last) {
    const std::ptrdiff_t count = last - first;
    if (count <= 0)
        return image_t();
    // A single image returns before the format check, so it need not be grey.
    if (count == 1)
        return first->convertTo(0);
    for (const image_t* image = first + 1; image != last; ++image) {
        if (image->width() != first->width() || image->height() != first->height() ||
            image->format() != first->format())
            throw std::logic_error("Inputs images do not have the same dimensions");
    }
    const std::int32_t code = first->format();
    if (code != GREY_8 && code != GREY_16 && code != GREY_32 && code != GREY_FLOAT)
        throw std::logic_error("We do not have this format");
    // Reached only by two or more matching grey images, so a pair or a set of four fails here.
    if (count != 3)
        throw std::logic_error("Invalid channel Number");
    switch (code) {
    case GREY_8: return combine<GREY_8, RGB_8>(first);
    case GREY_16: return combine<GREY_16, RGB_16>(first);
    case GREY_32: return combine<GREY_32, RGB_32>(first);
    default: return combine<GREY_FLOAT, RGB_FLOAT>(first);
    }
}
