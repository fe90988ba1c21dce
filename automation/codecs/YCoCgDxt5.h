#pragma once

#include <cstdint>

// The YCoCg-DXT5 block codec: a 4 x 4 block of colour stored as a standard DXT5 block whose
// alpha holds luma and whose red and green hold the two chroma components, scaled up when their
// range is small (the scale sits in the blue of both colour endpoints). Both functions are pure:
// any number of threads may run them at once on different blocks.

/// Compresses the 64-byte block `input` (16 pixels in row order, each red, green, blue, alpha;
/// alpha is ignored) into the 16 bytes at `output`. `cursor` is the caller's output position: it
/// is set to `output` and advanced past each write, so it ends 16 bytes further. Writes nothing
/// when `input` or `output` is null.
void CompressYCoCgDxt5Block(uint8_t*& cursor, const uint8_t* input, uint8_t* output);

/// Turns a block that a DXT5 decoder made of a YCoCg-DXT5 block (16 pixels red, green, blue,
/// alpha) back into red, green, blue with alpha 255, in place.
void DecodeYCoCgDxt5Block(uint8_t* block);
