/*
 * Turns pictures into block-compressed textures and back through a temporary grid, in which the 16
 * RGBA pixels of each 4x4 block lie together in 64 bytes. Compress checks every size, writes the
 * header, fills the grid and then compresses it, on a pool for many blocks and otherwise on the
 * calling thread. Uncompress goes the other way, from blocks to grid to padded rows. The grid
 * lives for one call and the pool's tasks only borrow it, so they must end before the call does.
 * The two size functions use the same rounding, so a caller can allocate its buffers first.
 */
#include "automation/codecs/DdsTexture.h"

#include "automation/codecs/YCoCgDxt5.h"
#include <squish.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace DdsTexture {

namespace {

constexpr int kHeaderSize = 128;
constexpr int kGridBlockSize = 64;
constexpr int kParallelAbove = 2000;

// Shifts the value out lowest byte first, so the result does not depend on the machine's byte
// order: 0x81007 is stored as 07 10 08 00.
void putLE32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A stored value of 2^31 or more comes back negative, which lets the callers reject it with a
// plain test for sizes of 0 or less.
int32_t getLE32(const uint8_t* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

// Records the size rounded up to whole blocks, not the one asked for. A 10 x 6 texture has 3
// blocks across and 2 down, so the header says 12 x 8 and, for DXT5, 3 * 2 * 16 = 96 bytes of
// data.
void writeHeader(uint8_t* out, int64_t across, int64_t down, int blockSize, bool dxt5) {
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, "DDS ", 4);
    putLE32(out + 4, 124);
    putLE32(out + 8, 0x81007);
    putLE32(out + 12, static_cast<uint32_t>(down * 4));
    putLE32(out + 16, static_cast<uint32_t>(across * 4));
    putLE32(out + 20, static_cast<uint32_t>(across * down * blockSize));
    putLE32(out + 76, 32);
    putLE32(out + 80, 4);
    std::memcpy(out + 84, dxt5 ? "DXT5" : "DXT1", 4);
    putLE32(out + 108, 0x1000);
}

// The grid pixel of picture pixel (row, column): blocks in grid rows, pixels in block rows.
size_t gridOffset(int64_t across, int64_t row, int64_t column) {
    // With 3 blocks across, row 5 and column 6 fall in block 1 * 3 + 1 = 4, at pixel 1 * 4 + 2 = 6
    // of it: (4 * 16 + 6) * 4 = byte 280.
    return static_cast<size_t>((((row / 4) * across + column / 4) * 16 + (row % 4) * 4 + column % 4) * 4);
}

// Needs an alpha above 0, because it divides by it. Colour 64 at alpha 128 gives 127; colour 200
// at alpha 100 would give 510 and is held at 255, where the cast alone would wrap it.
uint8_t unpremultiplied(int colour, int alpha) {
    return static_cast<uint8_t>(std::min(255, colour * 255 / alpha));
}

// Swaps blue and red on the way, since the grid is in RGBA order. Where the picture is smaller
// than the texture, the remaining grid pixels keep the zeros they were allocated with, alpha
// included.
void pictureToGrid(const uint8_t* picture, int stride, int width, int height, bool alpha, bool premultiplied,
                   uint8_t* grid, int64_t across, int64_t down) {
    const int bpp = alpha ? 4 : 3;
    const int64_t rows = std::min<int64_t>(height, down * 4);
    const int64_t columns = std::min<int64_t>(width, across * 4);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* line = picture + r * stride;
        for (int64_t c = 0; c < columns; ++c) {
            const uint8_t* p = line + c * bpp;
            uint8_t* g = grid + gridOffset(across, r, c);
            g[0] = p[2];
            g[1] = p[1];
            g[2] = p[0];
            g[3] = alpha ? p[3] : 255;
            // Alpha 0 would divide by zero, and 255 would leave the colours as they are.
            if (alpha && premultiplied && p[3] >= 1 && p[3] <= 254) {
                for (int k = 0; k < 3; ++k)
                    g[k] = unpremultiplied(g[k], p[3]);
            }
        }
    }
}

// Writes only the pixels: a 3-byte row of width 5 fills 15 bytes of a 16-byte row and leaves the
// last one as it was. With alpha the colours are multiplied by it, whether or not the texture was
// made from a premultiplied picture.
void gridToPicture(const uint8_t* grid, int64_t across, int width, int height, bool alpha, uint8_t* picture,
                   int64_t rowSize) {
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* line = picture + r * rowSize;
        for (int64_t c = 0; c < width; ++c) {
            const uint8_t* g = grid + gridOffset(across, r, c);
            int red = g[0], green = g[1], blue = g[2];
            if (alpha) {
                const int a = g[3];
                // The division rounds down, so 127 at alpha 128 becomes 63. Colours under alpha 0
                // are passed on unchanged rather than cleared.
                if (a >= 1 && a <= 254) {
                    red = red * a / 255;
                    green = green * a / 255;
                    blue = blue * a / 255;
                }
                uint8_t* p = line + c * 4;
                p[0] = static_cast<uint8_t>(blue);
                p[1] = static_cast<uint8_t>(green);
                p[2] = static_cast<uint8_t>(red);
                p[3] = static_cast<uint8_t>(a);
            } else {
                uint8_t* p = line + c * 3;
                p[0] = static_cast<uint8_t>(blue);
                p[1] = static_cast<uint8_t>(green);
                p[2] = static_cast<uint8_t>(red);
            }
        }
    }
}

// Runs the same Execute as the pool's workers, with the same strides, but on a task that lives on
// the stack and is never queued. The cast of the count holds because Compress has already fitted
// all blocks into an int-sized output.
void compressHere(int kind, int64_t count, const uint8_t* grid, uint8_t* out, int blockSize) {
    CO_ThreadTask task;
    task.kind = kind;
    task.command = CO_ThreadTask::Compress;
    task.blockCount = static_cast<int>(count);
    task.input = grid;
    task.output = out;
    task.inputStride = kGridBlockSize;
    task.outputStride = blockSize;
    task.Execute();
}

}  // namespace

int Compress(const uint8_t* picture, int stride, int pictureSize, int width, int height, bool alpha, uint8_t* output,
             int outputSize, int textureWidth, int textureHeight, bool dxt5, bool premultiplied, Blocks blocks,
             const CO_Thread::ThreadStarter& starter) {
    if (!picture || !output || stride <= 0 || pictureSize <= 0 || width <= 0 || height <= 0 || outputSize <= 0 ||
        textureWidth <= 0 || textureHeight <= 0)
        return 1;
    // The last row counts only its pixels, not its full stride: two rows of 5 three-byte pixels at
    // stride 16 need 16 + 15 = 31 bytes.
    const int bpp = alpha ? 4 : 3;
    // The rows read must lie inside the picture the caller gave.
    if (static_cast<int64_t>(height - 1) * stride + static_cast<int64_t>(width) * bpp > pictureSize)
        return 1;
    if (blocks == Blocks::YCoCg)
        dxt5 = true;  // YCoCg-DXT5 blocks are 16 bytes: the texture says DXT5
    const int64_t across = (static_cast<int64_t>(textureWidth) + 3) / 4;
    const int64_t down = (static_cast<int64_t>(textureHeight) + 3) / 4;
    const int blockSize = dxt5 ? 16 : 8;
    const int64_t count = across * down;
    // Tested before anything is written, so code 2 leaves the output untouched. Both block counts
    // are at most 2^29, so the product cannot pass 64 bits.
    if (kHeaderSize + count * blockSize > outputSize)
        return 2;
    std::vector<uint8_t> grid;
    try {
        grid.assign(static_cast<size_t>(count) * kGridBlockSize, 0);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    writeHeader(output, across, down, blockSize, dxt5);
    pictureToGrid(picture, stride, width, height, alpha, premultiplied, grid.data(), across, down);

    const int kind = blocks == Blocks::YCoCg ? 7 : (dxt5 ? 4 : 1);
    uint8_t* out = output + kHeaderSize;
    bool done = false;
    if (count > kParallelAbove) {
        // The pool belongs to this call alone, so concurrent calls do not share workers. More than
        // 2000 blocks give each of the ten at least 200, well above the pool's minimum.
        CO_ThreadPool pool(starter);
        if (pool.Init() &&
            pool.AssignTasksCompressDxt(kind, static_cast<int>(count), grid.data(), kGridBlockSize, out, blockSize)) {
            // Has to come before Deinit, which deletes queued tasks without running them, and
            // before the grid is freed.
            pool.WaitForTasks();
            done = true;
        }
        pool.Deinit();
    }
    // Also reached when the pool did not start or refused the run; a refusal makes no task, so no
    // worker is writing to the output now.
    if (!done)
        compressHere(kind, count, grid.data(), out, blockSize);
    return 0;
}

int Uncompress(const uint8_t* texture, int textureSize, uint8_t* output, int outputSize, bool alpha, Blocks blocks) {
    if (!texture || !output || textureSize <= 0)
        return 1;
    if (textureSize < kHeaderSize || std::memcmp(texture, "DDS ", 4) != 0)
        return 2;
    const int height = getLE32(texture + 12);
    const int width = getLE32(texture + 16);
    // Any other format tag is read as DXT1 with 8-byte blocks.
    const bool dxt5 = std::memcmp(texture + 84, "DXT5", 4) == 0;
    if (outputSize <= 0 || width <= 0 || height <= 0)
        return 1;
    // A row longer than the output settles it before a product that could pass 64 bits.
    const int64_t rowSize = (static_cast<int64_t>(width) * (alpha ? 32 : 24) + 31) / 32 * 4;
    if (rowSize > outputSize || rowSize * height > outputSize)
        return 4;
    const int64_t across = (static_cast<int64_t>(width) + 3) / 4;
    const int64_t down = (static_cast<int64_t>(height) + 3) / 4;
    const int blockSize = dxt5 ? 16 : 8;
    if (kHeaderSize + across * down * blockSize > textureSize)
        return 5;
    std::vector<uint8_t> grid;
    try {
        grid.assign(static_cast<size_t>(across * down) * kGridBlockSize, 0);
    } catch (const std::bad_alloc&) {
        return 6;
    }
    const int flags = dxt5 ? squish::kDxt5 : squish::kDxt1;
    const uint8_t* in = texture + kHeaderSize;
    for (int64_t b = 0; b < across * down; ++b) {
        uint8_t* block = grid.data() + b * kGridBlockSize;
        squish::Decompress(block, in + b * blockSize, flags);
        // The header says DXT5 for both kinds of 16-byte block, so the texture cannot tell them
        // apart: the caller must pass the same block format that was used to compress it.
        if (blocks == Blocks::YCoCg)
            DecodeYCoCgDxt5Block(block);
    }
    gridToPicture(grid.data(), across, width, height, alpha, output, rowSize);
    return 0;
}

int GetCompressedDataSize(int* width, int* height, bool dxt5) {
    if (!width || !height || *width <= 0 || *height <= 0)
        return 0;
    // For DXT5, 10 x 6 becomes 12 x 8 and the size 128 + 3 * 2 * 16 = 224. The caller's values
    // change only after all limits have passed.
    const int64_t w = (static_cast<int64_t>(*width) + 3) / 4 * 4;
    const int64_t h = (static_cast<int64_t>(*height) + 3) / 4 * 4;
    const int64_t size = kHeaderSize + (w / 4) * (h / 4) * (dxt5 ? 16 : 8);
    if (w > INT_MAX || h > INT_MAX || size > INT_MAX)
        return 0;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return static_cast<int>(size);
}

int GetUncompressedDataSize(const uint8_t* texture, int textureSize, int* width, int* height, bool alpha) {
    // Cleared first, so a buffer that is not a texture leaves zeros. Failures found after the
    // header is read leave the header's values in place.
    if (width && height)
        *width = *height = 0;
    if (!texture || textureSize <= 0 || !width || !height || textureSize < kHeaderSize ||
        std::memcmp(texture, "DDS ", 4) != 0)
        return -1;
    *height = getLE32(texture + 12);
    *width = getLE32(texture + 16);
    if (*width <= 0 || *height <= 0)
        return -54;
    const int64_t rowSize =
        alpha ? static_cast<int64_t>(*width) * 4 : (static_cast<int64_t>(*width) * 24 + 31) / 32 * 4;
    // Testing the row first keeps the product of two int-sized factors within 64 bits.
    if (rowSize > INT_MAX || rowSize * *height > INT_MAX)
        return -1;
    return static_cast<int>(rowSize * *height);
}

}  // namespace DdsTexture
