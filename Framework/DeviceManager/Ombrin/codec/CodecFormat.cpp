#include "DeviceManager/Ombrin/codec/CodecFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Vento4CodecLib {
namespace {

std::uint16_t reverseBits16(std::uint16_t value) {
    std::uint16_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1u << bit))
            reversed = static_cast<std::uint16_t>(reversed | (0x8000u >> bit));
    return reversed;
}

// The checksum shifts its register most significant bit first over bit-reversed bytes. Seen in
// a mirror (bit i of the register as bit 15 − i) that is the same CRC shifted least significant
// bit first over the bytes as they are, with the mirrored polynomial 0xA001 and the mirrored
// start 0xFFFF; the mirror of its register at the end is the checksum. In that form sixteen
// bytes go in at a time: kSlices[k][b] is what byte b does to the register when k more bytes
// follow it.
constexpr std::size_t kSliceBytes = 16;
using SliceTables = std::array<std::array<std::uint16_t, 256>, kSliceBytes>;

SliceTables makeSlices() {
    SliceTables slices{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        slices[0][byte] = crc;
    }
    for (std::size_t k = 1; k < kSliceBytes; ++k)
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t before = slices[k - 1][byte];
            slices[k][byte] = static_cast<std::uint16_t>((before >> 8) ^ slices[0][before & 0xFF]);
        }
    return slices;
}

const SliceTables kSlices = makeSlices();

void appendWordsLe(std::vector<std::uint8_t>& out, const Words& words) {
    const std::size_t at = out.size();
    out.resize(at + 2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        putU16(out.data() + at + 2 * i, words[i]);
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    putU32(out.data() + at, value);
}

void padTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

}  // namespace

std::uint16_t checksum16(const void* bytes, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint16_t crc = 0xFFFF;  // mirrored
    for (; length >= kSliceBytes; length -= kSliceBytes, p += kSliceBytes) {
        const auto& t = kSlices;
        crc = static_cast<std::uint16_t>(t[15][(p[0] ^ crc) & 0xFF] ^ t[14][p[1] ^ (crc >> 8)] ^ t[13][p[2]] ^
                                         t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^
                                         t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^
                                         t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
    }
    for (; length > 0; --length, ++p)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kSlices[0][(crc ^ *p) & 0xFF]);
    return reverseBits16(crc);
}

void packCodes(const std::int32_t* codes, std::size_t count, Words& out) {
    // The room for every word is taken once and the words written into it.
    const std::size_t at = out.size();
    out.resize(at + (count + 7) / 8);
    std::uint16_t* word = out.data() + at;
    std::size_t i = 0;
#if defined(__x86_64__)
    // A whole word of eight codes at a time: lane k of the first four codes and of the next four
    // as c[k] << 8 | c[k + 4], moved up by 6 − 2k (a product by a power of two in the lane's low
    // half, which the moved value fits), then the four lanes' bits, which do not overlap, joined.
    const __m128i three = _mm_set1_epi32(3);
    const __m128i moves = _mm_set_epi16(0, 1, 0, 4, 0, 16, 0, 64);
    for (; i + 8 <= count; i += 8) {
        const __m128i first = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)), three);
        const __m128i second = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i + 4)), three);
        const __m128i placed = _mm_mullo_epi16(_mm_or_si128(_mm_slli_epi32(first, 8), second), moves);
        const __m128i halves = _mm_or_si128(placed, _mm_shuffle_epi32(placed, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128i joined = _mm_or_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        *word++ = static_cast<std::uint16_t>(_mm_cvtsi128_si32(joined));
    }
#endif
    for (; i < count; i += 8) {
        std::uint16_t packed = 0;
        for (std::size_t k = 0; k < 8 && i + k < count; ++k)
            packed = static_cast<std::uint16_t>(packed | ((codes[i + k] & 3) << (14 - 2 * k)));
        *word++ = packed;
    }
}

std::size_t codePieceLength(const std::int32_t* codes, std::size_t count, std::size_t at) {
    std::size_t piece = std::min<std::size_t>(count - at, kMaxBlockCount);
    if (at + piece >= count)
        return piece;
    // The direction a code 3 takes: that of the last code 1 or 2, upwards before any.
    auto downwardsAt = [&](std::size_t end) {
        for (std::size_t i = end; i-- > at;)
            if (codes[i] == 1 || codes[i] == 2)
                return codes[i] == 2;
        return false;
    };
    auto opensWithDownwardThree = [&](std::size_t boundary) {
        if (!downwardsAt(boundary))
            return false;
        for (std::size_t i = boundary; i < count; ++i)
            if (codes[i] != 0)
                return codes[i] == 3;
        return false;
    };
    while (piece > 1 && opensWithDownwardThree(at + piece))
        --piece;
    return piece;
}

void writeCodeStream(const std::vector<std::int32_t>& codes, Words& out) {
    std::size_t at = 0;
    do {
        const std::size_t piece = codes.empty() ? 0 : codePieceLength(codes.data(), codes.size(), at);
        out.push_back(blockHeader(static_cast<std::uint32_t>(piece), kCodeBlock));
        packCodes(codes.data() + at, piece, out);
        at += piece;
    } while (at < codes.size());
}

void writeCodeStream(const std::vector<std::uint8_t>& codes, Words& out) {
    const std::size_t count = codes.size();
    if (count > kMaxBlockCount) {
        writeCodeStream(std::vector<std::int32_t>(codes.begin(), codes.end()), out);
        return;
    }
    // One block: its words eight codes at a time, the bytes' low two bits gathered by shifts.
    out.push_back(blockHeader(static_cast<std::uint32_t>(count), kCodeBlock));
    const std::size_t at = out.size();
    out.resize(at + (count + 7) / 8);
    std::uint16_t* word = out.data() + at;
    const auto pack = [](const std::uint8_t* eight) {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v |= std::uint64_t(eight[k]) << (8 * k);
        // Byte k holds code k; each pair of bytes to a nibble (the first code high), each pair of
        // nibbles to a byte, and the two bytes to the word, the first code in bits 15-14.
        constexpr std::uint64_t kTwoBits = 0x0003000300030003ull, kNibbles = 0x0000000F0000000Full;
        const std::uint64_t nibbles = ((v & kTwoBits) << 2) | ((v >> 8) & kTwoBits);
        const std::uint64_t bytes = ((nibbles & kNibbles) << 4) | ((nibbles >> 16) & kNibbles);
        return static_cast<std::uint16_t>(((bytes & 0xFF) << 8) | ((bytes >> 32) & 0xFF));
    };
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        *word++ = pack(codes.data() + i);
    if (i < count) {
        std::uint8_t last[8] = {};
        std::copy(codes.data() + i, codes.data() + count, last);
        *word = pack(last);
    }
}

void writeValueBlocks(const std::vector<std::uint16_t>& values, Words& out) {
    const std::size_t n = values.size();
    // r[i]: how many values after i equal values[i] without a break.
    std::vector<std::uint32_t> after(n, 0);
    for (std::size_t i = n; i-- > 1;)
        if (values[i - 1] == values[i])
            after[i - 1] = after[i] + 1;
    std::size_t i = 0;
    while (i < n) {
        if (after[i] >= 1) {
            const std::uint32_t run = std::min<std::uint32_t>(after[i], kMaxBlockCount);
            out.push_back(blockHeader(run, kRunBlock));
            out.push_back(values[i]);
            i += run;
        } else {
            std::size_t end = i;
            while (end < n && after[end] == 0 && end - i < kMaxBlockCount)
                ++end;
            out.push_back(blockHeader(static_cast<std::uint32_t>(end - i), kLiteralBlock));
            out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(i),
                       values.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

Words makeSection(const Words& body) {
    Words words;
    words.reserve(body.size() + 5);
    words.push_back(kSectionStart);
    words.insert(words.end(), 3, 0);
    words.insert(words.end(), body.begin(), body.end());
    words.push_back(kSectionEnd);
    const std::uint32_t bytes = static_cast<std::uint32_t>(2 * words.size());
    words[2] = static_cast<std::uint16_t>(bytes);
    words[3] = static_cast<std::uint16_t>(bytes >> 16);
    std::vector<std::uint8_t> le;
    appendWordsLe(le, words);
    words[1] = checksum16(le.data() + 4, le.size() - 4);
    return words;
}

std::vector<std::uint8_t> makeWarpFile(const WarpFileContent& content) {
    const std::uint8_t magic[4] = {'K', '7', 'V', 'W'};
    // The 64-byte header is made whole, then filled in: bytes inserted into a reserved but empty
    // vector draw a wrong overflow warning from GCC 12 at -O3.
    std::vector<std::uint8_t> out(64, 0);
    out.reserve(128 + 2 * content.name.size() + 2 * (content.horizontal->size() + content.vertical->size()));
    std::copy(magic, magic + 4, out.begin());
    putU32(out.data() + 8, content.inputWidth);
    putU32(out.data() + 12, content.inputHeight);
    putU32(out.data() + 16, 64);
    for (char16_t unit : content.name) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    padTo4(out);
    const std::uint32_t horizontalOffset = static_cast<std::uint32_t>(out.size());
    appendWordsLe(out, *content.horizontal);
    const std::uint32_t lh = static_cast<std::uint32_t>(2 * content.horizontal->size());
    padTo4(out);
    const std::uint32_t verticalOffset = static_cast<std::uint32_t>(out.size());
    appendWordsLe(out, *content.vertical);
    const std::uint32_t lv = static_cast<std::uint32_t>(2 * content.vertical->size());
    appendU32(out, content.area);
    appendU32(out, content.latency);
    out.resize(out.size() + 40, 0);
    appendU32(out, lh);
    appendU32(out, lv);
    out.resize(out.size() + 2, 0);
    const std::size_t checksumAt = out.size();
    out.resize(out.size() + 2, 0);
    out.resize(out.size() + 4);
    std::copy(magic, magic + 4, out.end() - 4);
    putU32(out.data() + 16, horizontalOffset);
    putU32(out.data() + 20, verticalOffset);
    putU16(out.data() + checksumAt, checksum16(out.data(), checksumAt));
    return out;
}

void writeWarpFile(BinaryBuilder& builder, const WarpFileContent& content) {
    const std::vector<std::uint8_t> bytes = makeWarpFile(content);
    builder.append(bytes.data(), bytes.size());
}

}  // namespace Vento4CodecLib
