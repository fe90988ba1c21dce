/*
 * Builds PNG files for the tests without using a PNG library. Callers make chunks with header,
 * text, imageData and end, and join them behind the signature with concat. The chunk makers all
 * pass through chunk, which adds the length and the CRC, so a test that wants a damaged file
 * changes bytes afterwards.
 */
#include "PngBytes.h"

#include <algorithm>

namespace PngBytes {

namespace {

void put32(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

Bytes signature() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    put32(out, std::uint32_t(data.size()));
    // The CRC covers type and data but not the length, so these two are joined first.
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
    return out;
}

Bytes header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colorType) {
    Bytes data;
    put32(data, width);
    put32(data, height);
    data.push_back(bitDepth);
    data.push_back(colorType);
    data.push_back(0);
    data.push_back(0);
    data.push_back(0);
    return chunk("IHDR", data);
}

Bytes text(const std::string& keyword, const std::string& value) {
    Bytes data(keyword.begin(), keyword.end());
    // The zero byte separates keyword from value; the value itself has no terminator, because the
    // chunk length ends it.
    data.push_back(0);
    data.insert(data.end(), value.begin(), value.end());
    return chunk("tEXt", data);
}

Bytes imageData(const Bytes& filtered) {
    // Read as one big-endian number these bytes are 30721 = 31 x 991; zlib requires a multiple of
    // 31.
    Bytes z = {0x78, 0x01};  // deflate, 32K window, no dictionary
    std::size_t pos = 0;
    // The body runs once even for empty input, since the stream needs a final block.
    do {
        // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465.
        const std::size_t n = std::min<std::size_t>(65535, filtered.size() - pos);
        const bool last = pos + n == filtered.size();
        z.push_back(last ? 1 : 0);  // a stored block
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        // The length is repeated inverted, low byte first like the length itself.
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), filtered.begin() + std::ptrdiff_t(pos), filtered.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < filtered.size());
    // Adler-32 over the unpacked bytes, which closes the zlib stream. For {0, 1, 2}, a goes 1, 2,
    // 4 and b goes 1, 3, 7, giving 0x00070004.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : filtered) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return chunk("IDAT", z);
}

Bytes end() {
    return chunk("IEND", {});
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace PngBytes
