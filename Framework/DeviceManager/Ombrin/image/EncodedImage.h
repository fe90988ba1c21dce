#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstdint>
#include <vector>

/// Decodes a JPEG or PNG image held in memory into an image that owns the decoder's pixel
/// buffer. The format follows the channels and the depth: 8-bit samples give GREY_8,
/// GREY_ALPHA_8, RGB_8 or RGBA_8 for one to four channels, 16-bit samples GREY_16,
/// GREY_ALPHA_16, RGB_16 or RGBA_16. Bytes that cannot be decoded give an image without pixels
/// (its code, width and height then mean nothing), and so do images whose pixels would take
/// more than kMaxDecodedImageBytes or more than the bytes could describe (a JPEG spends at
/// least one bit on each block of 8 x 8 pixels, deflate packs at most 1032 bytes of a PNG's
/// rows into one), PNGs with a chunk that runs past the end, and JPEGs with a Huffman table of
/// more than 256 codes. Nothing is thrown; any thread may decode.
image_t readImageFromBuffer(const std::vector<std::uint8_t>& bytes);

/// The most bytes the pixels of a decoded image may take.
constexpr std::int64_t kMaxDecodedImageBytes = std::int64_t(1) << 31;
