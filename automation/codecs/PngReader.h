#pragma once

#include <cstdint>

// PNG decoding into a caller's picture. Stateless: any number of threads may call it at once.
namespace PngReader {

/// Decodes the PNG of `size` bytes at `data` into `height` rows at `output`, each `width` x 4
/// bytes with `alpha`, else `width` x 3 rounded up to 4, in the PNG's own sample order (red,
/// green, blue, alpha). 0, else 1 bad argument, 2 or 3 no decoder structures, 4 a corrupt or
/// truncated PNG, 5 a PNG that is not 8-bit RGBA (with `alpha`) or RGB of `width` x `height`, or
/// rows that do not fit `outputSize`. Nothing is written past the rows.
int Uncompress(const uint8_t* data, int size, uint8_t* output, int outputSize, bool alpha, int width, int height);

}  // namespace PngReader
