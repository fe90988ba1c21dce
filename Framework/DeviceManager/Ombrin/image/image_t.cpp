/*
 * Owns an image's pixels as a pointer paired with the function that frees it. Constructors that
 * keep a buffer store both, and release() runs the function on destruction, on assignment and when
 * a format is refused. A borrowed buffer gets a function that does nothing, so owned and foreign
 * memory follow the same path. Moves hand the pair over and leave the source without pixels.
 * Conversion builds a new image and leaves the sample arithmetic to convertPixels.
 */
#include "DeviceManager/Ombrin/image/image_t.h"

#include "DeviceManager/Ombrin/image/PixelConversion.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

void deleteArray(std::uint8_t* bytes) {
    delete[] bytes;
}

void keepBorrowed(std::uint8_t*) {}

// The size of a buffer to allocate; a product that no allocation can satisfy is refused
// here rather than wrapped into a small size.
std::size_t allocationSize(std::int64_t bytes) {
    // A negative size ends here too: RGBA_16 at 100 x -1 gives -800 bytes and throws.
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) > static_cast<std::uint64_t>(PTRDIFF_MAX))
        throw std::bad_alloc();
    return static_cast<std::size_t>(bytes);
}

}  // namespace

image_t::image_t(std::int32_t format, std::int32_t width, std::int32_t height, std::uint8_t* buffer,
                 ImageBufferMode mode)
    : m_format(format), m_width(width), m_height(height) {
    if (!isValidImageFormat(format)) {
        m_format = 0;
        // The array is kept although the code is 0, so that the destructor frees it; in the other
        // modes it stays the caller's.
        if (buffer && mode == ImageBufferMode::Adopt) {
            m_pixels = buffer;
            m_deleter = deleteArray;
        }
        return;
    }
    if (!buffer) {
        m_pixels = new std::uint8_t[allocationSize(sizeInBytes())];
        m_deleter = deleteArray;
        return;
    }
    switch (mode) {
    case ImageBufferMode::Borrow:
        m_pixels = buffer;
        m_deleter = keepBorrowed;
        break;
    case ImageBufferMode::Adopt:
        m_pixels = buffer;
        m_deleter = deleteArray;
        break;
    case ImageBufferMode::Copy:
    default: {
        const std::size_t size = allocationSize(sizeInBytes());
        m_pixels = new std::uint8_t[size];
        m_deleter = deleteArray;
        // A 0-wide image still gets its own zero-length array, so hasPixels() is true for it.
        if (size > 0)
            std::memcpy(m_pixels, buffer, size);
        break;
    }
    }
}

image_t::image_t(std::int32_t format, std::int32_t width, std::int32_t height, std::uint8_t* buffer, Deleter deleter)
    : m_format(format), m_width(width), m_height(height), m_pixels(buffer), m_deleter(deleter) {
    if (!isValidImageFormat(format)) {
        m_format = 0;
        release();
    }
}

image_t::image_t(image_t&& other) noexcept
    : m_format(other.m_format), m_width(other.m_width), m_height(other.m_height),
      m_pixels(std::exchange(other.m_pixels, nullptr)), m_deleter(std::exchange(other.m_deleter, nullptr)) {}

image_t& image_t::operator=(image_t&& other) noexcept {
    if (this == &other)
        return *this;
    m_format = other.m_format;
    m_width = other.m_width;
    m_height = other.m_height;
    // Touches only the pointer and its deleter, so the code and size set above survive.
    release();
    m_pixels = std::exchange(other.m_pixels, nullptr);
    m_deleter = std::exchange(other.m_deleter, nullptr);
    return *this;
}

image_t::~image_t() {
    release();
}

void image_t::release() noexcept {
    if (m_pixels && m_deleter)
        m_deleter(m_pixels);
    // Cleared so that the destructor, running after a refused format or a move, does not free the
    // buffer twice.
    m_pixels = nullptr;
    m_deleter = nullptr;
}

image_t image_t::convertTo(std::int32_t format) const {
    if (format == 0)
        return image_t(m_format, m_width, m_height, m_pixels, ImageBufferMode::Copy);
    image_t converted(format, m_width, m_height);
    // The count is multiplied in 64 bits: 65536 x 65536 pixels would overflow 32.
    if (converted.hasPixels() && m_pixels)
        convertPixels(m_format, format, std::int64_t(m_width) * std::int64_t(m_height), m_pixels, converted.pixels());
    return converted;
}

void image_t::zeroPixels() {
    const std::int64_t bytes = sizeInBytes();
    if (m_pixels && bytes > 0)
        std::memset(m_pixels, 0, std::size_t(bytes));
}
