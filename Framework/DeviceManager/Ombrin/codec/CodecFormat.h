#pragma once

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The words of the family's codec files: the checksum, parameter block headers, 2-bit code
// packing, sections and the warp file's frame. Every multi-byte value is little-endian.
namespace Vento4CodecLib {

using Words = std::vector<std::uint16_t>;

/// Parameter block types (low 4 bits of a block's header word).
enum BlockType : std::uint16_t {
    kLiteralBlock = 1,
    kRunBlock = 2,
    kCodeBlock = 3,
    kCurveBlock = 4,
    kRowStartBlock = 5,
    kColumnTableBlock = 6,
    kSectionStart = 14,
    kSectionEnd = 15,
};

/// The most samples, values or codes one block header can count.
inline constexpr std::uint32_t kMaxBlockCount = 4095;

/// CRC-16, polynomial 0x8005, initial 0xFFFF, every byte entering bit-reversed, shifted
/// most significant bit first, no final XOR, result not reflected.
std::uint16_t checksum16(const void* bytes, std::size_t length);

/// A block header word: the count in the high 12 bits, the type in the low 4.
inline std::uint16_t blockHeader(std::uint32_t count, std::uint16_t type) {
    return static_cast<std::uint16_t>((count << 4) | type);
}

/// Appends ceil(N / 8) code words, eight 2-bit codes each, the first in bits 15-14.
void packCodes(const std::int32_t* codes, std::size_t count, Words& out);
inline void packCodes(const std::vector<std::int32_t>& codes, Words& out) {
    packCodes(codes.data(), codes.size(), out);
}
/// The length of the next block of at most 4095 codes from `at`. A decoder starts every block
/// with "upwards" as the direction of code 3; so that a code 3 meant downwards never opens a
/// block, the block then ends earlier (at least one code).
std::size_t codePieceLength(const std::int32_t* codes, std::size_t count, std::size_t at);
/// Type-3 blocks of at most 4095 codes each; no codes give the single word 0x0003.
void writeCodeStream(const std::vector<std::int32_t>& codes, Words& out);
/// writeCodeStream of codes held as bytes, each 0 … 3: the same words.
void writeCodeStream(const std::vector<std::uint8_t>& codes, Words& out);
/// Explicit values as run blocks (a value and the count of equal values after it) and
/// literal blocks (the values followed by a different one), each of at most 4095.
void writeValueBlocks(const std::vector<std::uint16_t>& values, Words& out);

/// Frames a section body: 0x000E, the checksum, the byte length (low then high word), the
/// body, 0x000F. The checksum covers the bytes from the length to the end.
Words makeSection(const Words& body);

/// What a warp file holds besides its frame.
struct WarpFileContent {
    std::u16string name;
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    const Words* horizontal = nullptr;  ///< framed section (makeSection)
    const Words* vertical = nullptr;    ///< framed section (makeSection)
    std::uint32_t area = 0;             ///< 16.16
    std::uint32_t latency = 0;          ///< 16.16
};

/// The bytes of a ".K7VW" warp file: header, name, both sections, trailer and checksum.
std::vector<std::uint8_t> makeWarpFile(const WarpFileContent& content);
/// makeWarpFile appended to the builder.
void writeWarpFile(BinaryBuilder& builder, const WarpFileContent& content);

/// Little-endian helpers over byte buffers.
inline void putU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint16_t getU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t getU32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

}  // namespace Vento4CodecLib
