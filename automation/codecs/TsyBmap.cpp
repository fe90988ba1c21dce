/*
 * Builds and reads 32-bit bitmaps whose rows are stored bottom row first, while the caller's
 * pictures are top row first with 3 or 4 bytes a pixel. Build and Read are mirror images: both
 * check that all rows fit their buffers before copying, and both flip the row order. The size
 * functions tell how large a bitmap will be, or is according to its header. Nothing is kept
 * between calls.
 */
#include "automation/codecs/TsyBmap.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace TsyBmap {

namespace {

constexpr int kHeaderSize = 54;
constexpr int kSmallestBitmap = 58;  // a header and one pixel

void put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t get16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The bytes that `rows` rows of `pixels` pixels at `stride` span.
int64_t span(int rows, int stride, int pixels, int bpp) {
    // The last row counts without its padding: 3 rows of 5 three-byte pixels at stride 16 span 2 *
    // 16 + 15 = 47 bytes.
    return static_cast<int64_t>(rows - 1) * std::llabs(stride) + static_cast<int64_t>(pixels) * bpp;
}

struct Header {
    uint32_t pixelOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
};

// Reads up to byte 29 without a check of its own, so callers first make sure that the bitmap has
// the smallest size.
Header headerOf(const uint8_t* bitmap) {
    return {get32(bitmap + 10), get32(bitmap + 14), static_cast<int32_t>(get32(bitmap + 18)),
            static_cast<int32_t>(get32(bitmap + 22)), get16(bitmap + 28)};
}

// A negative height marks a bitmap stored top row first; it is refused because Read assumes the
// opposite order.
bool usable(const Header& h, int bitmapSize) {
    return bitmapSize >= kSmallestBitmap && h.infoSize >= 40 && h.height >= 0;
}

}  // namespace

// Four-byte pixels need no row padding: 5 x 3 takes 20 * 3 + 54 = 114 bytes.
int GetDataSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t rowBytes = static_cast<int64_t>(width) * 4;
    if (rowBytes > INT_MAX || rowBytes * height + kHeaderSize > INT_MAX)
        return 0;
    return static_cast<int>(rowBytes * height + kHeaderSize);
}

int Build(const uint8_t* picture, int stride, int pictureSize, bool alpha, uint8_t* output, int outputSize, int width,
          int height) {
    if (!picture || !output || pictureSize <= 0 || outputSize <= 0 || width <= 0 || height <= 0)
        return 1;
    const int bpp = alpha ? 4 : 3;
    if (span(height, stride, width, bpp) > pictureSize)
        return 1;
    const int64_t rowBytes = static_cast<int64_t>(width) * 4;
    // The row is compared first, which bounds it to an int before it is multiplied by the height.
    if (rowBytes > outputSize || rowBytes * height + kHeaderSize > outputSize)
        return 2;
    const int64_t pixelBytes = rowBytes * height;
    std::memset(output, 0, kHeaderSize);
    output[0] = 'B';
    output[1] = 'M';
    put32(output + 2, static_cast<uint32_t>(pixelBytes + kHeaderSize));
    put32(output + 10, kHeaderSize);
    put32(output + 14, 40);
    put32(output + 18, static_cast<uint32_t>(width));
    put32(output + 22, static_cast<uint32_t>(height));
    put16(output + 26, 1);
    put16(output + 28, 32);
    put32(output + 34, static_cast<uint32_t>(pixelBytes));
    put32(output + 38, 2834);
    put32(output + 42, 2834);
    for (int r = 0; r < height; ++r) {
        const uint8_t* from = picture + static_cast<int64_t>(r) * stride;
        // The first picture row goes to the end: at 5 x 3, row 0 lands at 54 + 2 * 20 = 94 and row
        // 2 at 54.
        uint8_t* to = output + kHeaderSize + static_cast<int64_t>(height - 1 - r) * width * 4;
        if (alpha) {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x) {
                // The colour bytes keep their order, and the missing alpha becomes 255, fully
                // opaque.
                std::memcpy(to + 4 * x, from + 3 * x, 3);
                to[4 * x + 3] = 255;
            }
        }
    }
    return 0;
}

int GetUncompressedDataSize(const uint8_t* bitmap, int bitmapSize, int* width, int* height) {
    if (!bitmap || bitmapSize < kSmallestBitmap)
        return -1;
    const Header h = headerOf(bitmap);
    if (!usable(h, bitmapSize))
        return -1;
    // Stored before the depth and limits are tested, so a result of -1 can still come with the
    // header's width and height. Either pointer may be null.
    if (width)
        *width = h.width;
    if (height)
        *height = h.height;
    if (h.bitsPerPixel != 32 || h.width < 0)
        return -1;
    // Each factor is bounded first, so that no product passes 64 bits.
    const int64_t rowBytes = static_cast<int64_t>(h.width) * 4;
    if (rowBytes > INT_MAX || rowBytes * h.height + h.pixelOffset > INT_MAX)
        return -1;
    // Counts everything before the pixels too, so for a bitmap from Build it equals GetDataSize.
    return static_cast<int>(rowBytes * h.height + h.pixelOffset);
}

int Read(const uint8_t* bitmap, int bitmapSize, uint8_t* output, int stride, int outputSize, bool alpha, int width,
         int height) {
    if (!bitmap || !output || bitmapSize <= 0 || outputSize <= 0 || width <= 0 || height <= 0)
        return 1;
    if (bitmapSize < kSmallestBitmap)
        return 2;
    const Header h = headerOf(bitmap);
    if (!usable(h, bitmapSize))
        return 2;
    if (h.bitsPerPixel != 32 || h.width != width || h.height != height)
        return 3;
    const int64_t rowBytes = static_cast<int64_t>(width) * 4;
    const int bpp = alpha ? 4 : 3;
    // The pixel offset comes from the bitmap itself and may be any 32-bit value; adding it in 64
    // bits keeps a huge one from wrapping past the test.
    if (rowBytes > bitmapSize || static_cast<int64_t>(h.pixelOffset) + rowBytes * height > bitmapSize ||
        span(height, stride, width, bpp) > outputSize)
        return 4;
    const uint8_t* pixels = bitmap + h.pixelOffset;
    for (int r = 0; r < height; ++r) {
        // Undoes the flip of Build: output row 0 is taken from the last stored row.
        const uint8_t* from = pixels + static_cast<int64_t>(height - 1 - r) * rowBytes;
        uint8_t* to = output + static_cast<int64_t>(r) * stride;
        if (alpha) {
            std::memcpy(to, from, static_cast<size_t>(rowBytes));
        } else {
            // Drops the alpha byte of each pixel. Bytes between the end of a row and the next
            // stride are not written.
            for (int x = 0; x < width; ++x)
                std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
    }
    return 0;
}

}  // namespace TsyBmap
