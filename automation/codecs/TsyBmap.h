#pragma once

#include <cstdint>

// TsyBmap bitmaps: 32-bit Windows bitmaps held in memory, a 54-byte header before the rows
// stored bottom-up. Stateless: any number of threads may call them at once on their own buffers.
namespace TsyBmap {

/// The size of the bitmap of a `width` x `height` picture; 0 when either is not positive or the
/// size is above INT_MAX.
int GetDataSize(int width, int height);

/// Builds the bitmap of the picture (`height` rows of `stride` bytes, a negative stride walking
/// upwards from `picture`, the top row) at `output`. 0, else 1 bad argument (also a picture
/// smaller than its rows), 2 output too small.
int Build(const uint8_t* picture, int stride, int pictureSize, bool alpha, uint8_t* output, int outputSize, int width,
          int height);

/// The bitmap's width and height (either pointer may be null) and its picture's size with the
/// pixel offset; -1 for a bitmap that is not one or a size above INT_MAX.
int GetUncompressedDataSize(const uint8_t* bitmap, int bitmapSize, int* width, int* height);

/// Reads the bitmap into rows of `stride` bytes at `output`, the top row first. 0, else 1 bad
/// argument, 2 not a usable header, 3 not 32 bits or other dimensions, 4 a bitmap shorter than
/// its rows or an output that cannot hold them.
int Read(const uint8_t* bitmap, int bitmapSize, uint8_t* output, int stride, int outputSize, bool alpha, int width,
         int height);

}  // namespace TsyBmap
