#pragma once

#include <cstdint>

// stb_image's JPEG and PNG decoder, compiled into StbDecoder.cpp alone: the few calls that
// readImageFromBuffer makes of it. Not part of the library's interface.
namespace StbDecoder {

/// The width, height and channel count a JPEG or PNG header announces; false for anything else.
bool info(const std::uint8_t* bytes, int length, int& width, int& height, int& channels);
/// Whether the image holds 16-bit samples.
bool is16Bit(const std::uint8_t* bytes, int length);
/// The decoded samples in the image's own channels (8 or 16 bits), or null; release() frees them.
void* load(const std::uint8_t* bytes, int length, bool sixteenBits, int& width, int& height, int& channels);
void release(void* pixels);

}  // namespace StbDecoder
