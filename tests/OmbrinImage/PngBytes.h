#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG files put together byte by byte from the file format's rules (chunk lengths, CRCs,
// a zlib stream of stored blocks), so that the reader is tested against files that our writer
// did not make.
namespace PngBytes {

using Bytes = std::vector<std::uint8_t>;

/// The eight signature bytes.
Bytes signature();
/// One chunk: length, type, data, CRC-32 of type and data.
Bytes chunk(const std::string& type, const Bytes& data);
/// The IHDR chunk (compression, filter and interlace method 0).
Bytes header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colorType);
/// A tEXt chunk.
Bytes text(const std::string& keyword, const std::string& value);
/// An IDAT chunk holding `filtered` (each row led by its filter byte) as a zlib stream of
/// stored blocks.
Bytes imageData(const Bytes& filtered);
/// The IEND chunk.
Bytes end();

Bytes concat(const std::vector<Bytes>& parts);
std::uint32_t crc32(const std::uint8_t* data, std::size_t length);
std::uint32_t bigEndian32(const std::uint8_t* bytes);

}  // namespace PngBytes
