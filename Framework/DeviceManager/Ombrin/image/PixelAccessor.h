#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "image_t keeps samples in little-endian order and views them as native words"
#endif

namespace ImagePixel {

/// The sample type of a depth code.
template <std::int32_t Depth>
struct SampleOf;
template <>
struct SampleOf<0x00> {
    using type = std::uint8_t;
};
template <>
struct SampleOf<0x10> {
    using type = std::uint16_t;
};
template <>
struct SampleOf<0x20> {
    using type = std::uint32_t;
};
template <>
struct SampleOf<0x40> {
    using type = float;
};

/// The samples of one pixel in channel order.
template <typename Sample, int Channels>
struct Samples {
    Sample s[Channels];
};

/// The pixel type of a format code: one sample for the GREY codes, the word of the pixel for
/// RGBA_8 (R in bits 0-7, A in bits 24-31), otherwise the samples in channel order.
template <std::int32_t Code>
struct PixelOf {
    static_assert(isValidImageFormat(Code), "not a pixel format code");
    using Sample = typename SampleOf<imageDepthCode(Code)>::type;
    using type = std::conditional_t<imageChannelCount(Code) == 1, Sample, Samples<Sample, imageChannelCount(Code)>>;
};
template <>
struct PixelOf<RGBA_8> {
    using Sample = std::uint8_t;
    using type = std::uint32_t;
};

/// True when the image code lies in the depth band of the accessor code (8-bit below 16,
/// 16-bit 16 to 31, 32-bit 32 to 47, float 64 to 79).
constexpr bool inDepthBand(std::int32_t accessorCode, std::int32_t imageCode) {
    const std::int32_t first = imageDepthCode(accessorCode);
    return imageCode >= first && imageCode < first + 16;
}

/// The pixel record of a format code (for example std::uint16_t for GREY_16).
template <std::int32_t Code>
using Pixel = typename PixelOf<Code>::type;

}  // namespace ImagePixel

/// A view of an image typed for one format code; `Image` is image_t for a writable view and
/// const image_t for a read-only one. Checks the image's code at construction and throws
/// std::logic_error "Image accessed as improper format by PixelAccessor." on a mismatch.
/// No bounds check: make it once before the pixel loop and index 0 <= x < width, 0 <= y < height.
template <std::int32_t Code, typename Image = image_t>
class PixelAccessor {
public:
    using PixelType =
        std::conditional_t<std::is_const_v<Image>, const ImagePixel::Pixel<Code>, ImagePixel::Pixel<Code>>;
    static_assert(sizeof(ImagePixel::Pixel<Code>) == std::size_t(bytesPerPixel(Code)), "pixel record has padding");

    explicit PixelAccessor(Image& image) : m_width(image.width()) {
        if (imageLayoutCode(image.format()) != imageLayoutCode(Code) || !ImagePixel::inDepthBand(Code, image.format()))
            throw std::logic_error("Image accessed as improper format by PixelAccessor.");
        m_pixels = reinterpret_cast<PixelType*>(image.pixels());
    }

    /// The pixel at column x, row y.
    PixelType& operator()(int x, int y) const { return m_pixels[std::int64_t(y) * m_width + x]; }

private:
    PixelType* m_pixels = nullptr;
    std::int64_t m_width = 0;
};

/// A read-only view.
template <std::int32_t Code>
using ConstPixelAccessor = PixelAccessor<Code, const image_t>;
