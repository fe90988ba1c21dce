#pragma once

#include <cstdint>

/// Pixel format codes of image_t: the low 4 bits are the layout (1 RGB, 2 RGBA, 3 GREY,
/// 4 GREY_ALPHA), the other bits the depth (0x00 8-bit, 0x10 16-bit, 0x20 32-bit integer,
/// 0x40 32-bit float). Samples wider than a byte are stored little-endian.
enum ImagePixelFormat : std::int32_t {
    RGB_8 = 0x01,
    RGBA_8 = 0x02,
    GREY_8 = 0x03,
    GREY_ALPHA_8 = 0x04,
    RGB_16 = 0x11,
    RGBA_16 = 0x12,
    GREY_16 = 0x13,
    GREY_ALPHA_16 = 0x14,
    RGB_32 = 0x21,
    RGBA_32 = 0x22,
    GREY_32 = 0x23,
    GREY_ALPHA_32 = 0x24,
    RGB_FLOAT = 0x41,
    RGBA_FLOAT = 0x42,
    GREY_FLOAT = 0x43,
    GREY_ALPHA_FLOAT = 0x44,
};

/// The layout part of a format code (1 to 4 for the valid codes).
constexpr std::int32_t imageLayoutCode(std::int32_t format) {
    return format & 0x0F;
}

/// The depth part of a format code (0x00, 0x10, 0x20 or 0x40 for the valid codes).
constexpr std::int32_t imageDepthCode(std::int32_t format) {
    return format & ~0x0F;
}

/// True for the sixteen codes above.
constexpr bool isValidImageFormat(std::int32_t format) {
    const std::int32_t layout = imageLayoutCode(format);
    const std::int32_t depth = imageDepthCode(format);
    return layout >= 1 && layout <= 4 && (depth == 0x00 || depth == 0x10 || depth == 0x20 || depth == 0x40);
}

/// Samples per pixel of the layout, 0 for a layout that is not one of the four.
constexpr int imageChannelCount(std::int32_t format) {
    switch (imageLayoutCode(format)) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

/// Channels of the layout times the bytes per sample of the depth (a code below 16 counts one
/// byte, depth 0x10 two, 0x20 and 0x40 four, any other depth 0).
constexpr int bytesPerPixel(std::int32_t format) {
    int sampleBytes = 0;
    if (format >= 0 && format < 16)
        sampleBytes = 1;
    else if (imageDepthCode(format) == 0x10)
        sampleBytes = 2;
    else if (imageDepthCode(format) == 0x20 || imageDepthCode(format) == 0x40)
        sampleBytes = 4;
    return imageChannelCount(format) * sampleBytes;
}

/// Bytes of a buffer of that code and size, as a signed 64-bit product.
constexpr std::int64_t imageSizeInBytes(std::int32_t format, std::int32_t width, std::int32_t height) {
    return std::int64_t(width) * bytesPerPixel(format) * std::int64_t(height);
}

/// What the sized constructor does with a buffer the caller hands over.
enum class ImageBufferMode : int {
    Copy = 0,    ///< copies the bytes into a buffer of the image's own
    Borrow = 1,  ///< refers to the caller's bytes; the caller keeps them alive and frees them
    Adopt = 2,   ///< takes over the caller's array (made with new[]) and frees it with delete[]
};

/// A raster image: a pixel format code, a width, a height and one buffer of interleaved
/// samples, rows from the top without gaps. Movable, not copyable (a deep copy is
/// convertTo(0)).
///
/// No locking: several threads may write different pixels of one image at once (through
/// PixelAccessor); construction, moves, conversion and destruction need it to themselves.
class image_t {
public:
    using Deleter = void (*)(std::uint8_t*);

    /// The empty image: code 0, 0 x 0, no pixels.
    image_t() = default;

    /// An invalid code gives code 0 and no pixels (except an adopted buffer, which is still
    /// freed). A valid code with no buffer allocates an uninitialised buffer of its size,
    /// whatever the mode. Throws std::bad_alloc when the buffer cannot be allocated.
    image_t(std::int32_t format, std::int32_t width, std::int32_t height, std::uint8_t* buffer = nullptr,
            ImageBufferMode mode = ImageBufferMode::Copy);
    /// Takes over `buffer` (of the code's size), which `deleter` frees: the pixels of a decoder
    /// that allocates them itself. An invalid code gives code 0 and no pixels; the buffer is
    /// still freed.
    image_t(std::int32_t format, std::int32_t width, std::int32_t height, std::uint8_t* buffer, Deleter deleter);

    /// Takes the pixels; the source keeps its code and size but holds no pixels.
    image_t(image_t&& other) noexcept;
    /// Frees the old pixels, then takes the source's. Self-assignment changes nothing.
    image_t& operator=(image_t&& other) noexcept;
    image_t(const image_t&) = delete;
    image_t& operator=(const image_t&) = delete;
    ~image_t();

    std::int32_t format() const { return m_format; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    /// The first byte of the buffer, or null when the image holds no pixels.
    std::uint8_t* pixels() { return m_pixels; }
    const std::uint8_t* pixels() const { return m_pixels; }
    bool hasPixels() const { return m_pixels != nullptr; }

    int bytesPerPixel() const { return ::bytesPerPixel(m_format); }
    /// Bytes of the buffer a valid image of this code and size holds.
    std::int64_t sizeInBytes() const { return imageSizeInBytes(m_format, m_width, m_height); }

    /// A new image of `format` with every pixel converted; the code 0 gives a deep copy (same
    /// code, size and bytes in a new buffer). An invalid code gives code 0 without pixels.
    image_t convertTo(std::int32_t format) const;

    /// Sets every byte of the pixels to 0 (width x height x bytes per pixel); an image
    /// without pixels is left as it is.
    void zeroPixels();

private:
    void release() noexcept;

    std::int32_t m_format = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint8_t* m_pixels = nullptr;
    Deleter m_deleter = nullptr;
};
