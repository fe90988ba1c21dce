#pragma once

#include "automation/codecs/CO_ThreadPool.h"
#include <cstdint>

// The DDS textures of the media server: a 128-byte header and a grid of DXT1, DXT5 or YCoCg-DXT5
// blocks, made of and turned back into pictures of 3-byte (blue, green, red) or 4-byte (and alpha)
// pixels. Stateless: any number of threads may call them at once on their own buffers.
namespace DdsTexture {

/// The block formats of a texture.
enum class Blocks { Squish, YCoCg };

/// Compresses the picture (`height` rows of `stride` bytes in `pictureSize`) into a texture of
/// `textureWidth` x `textureHeight` rounded up to blocks at `output`. 0, else 1 bad argument (also
/// a picture smaller than its rows), 2 output too small, 3 no memory for the grid. A picture
/// larger than the texture is clipped to it. More than 2000 blocks go to a pool of ten workers
/// started with `starter`; when one does not start, the calling thread compresses them.
int Compress(const uint8_t* picture, int stride, int pictureSize, int width, int height, bool alpha, uint8_t* output,
             int outputSize, int textureWidth, int textureHeight, bool dxt5, bool premultiplied, Blocks blocks,
             const CO_Thread::ThreadStarter& starter = {});

/// Decompresses `texture` into rows padded to 4 bytes at `output`. 0, else 1 bad argument or zero
/// size, 2 not a DDS texture, 4 output too small, 5 texture shorter than its blocks, 6 no memory.
int Uncompress(const uint8_t* texture, int textureSize, uint8_t* output, int outputSize, bool alpha, Blocks blocks);

/// Rounds `*width` and `*height` up to multiples of 4 and answers the texture's size; 0 (sizes
/// untouched) for no or non-positive sizes and for a texture above INT_MAX bytes.
int GetCompressedDataSize(int* width, int* height, bool dxt5);

/// The texture's width and height and the size of its picture; -1 for a bad argument, a texture
/// that is not one or a picture above INT_MAX bytes, -54 for a header size that is not positive.
int GetUncompressedDataSize(const uint8_t* texture, int textureSize, int* width, int* height, bool alpha);

}  // namespace DdsTexture
