/*
 * Packs a 4 x 4 block into 16 bytes: pixels become Co, Cg and Y, each channel's range gives two
 * end points, and every pixel gets an index between them. The order matters, since chroma is
 * scaled before the range is inset, and both index writers measure against the final end points.
 * The emit helpers advance one shared cursor, so their call order is the block layout. Decoding
 * undoes only the scale and colour transform.
 */
#include "automation/codecs/YCoCgDxt5.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kInsetColourShift = 4;
constexpr int kInsetLumaShift = 5;

// A working pixel: Co, Cg, the input alpha (unused further), Y.
enum Channel { kCo = 0, kCg = 1, kThird = 2, kY = 3 };

int clampByte(int v) {
    return std::clamp(v, 0, 255);
}

void emitByte(uint8_t*& cursor, uint8_t b) {
    *cursor++ = b;
}

void emitWord(uint8_t*& cursor, uint16_t w) {
    emitByte(cursor, static_cast<uint8_t>(w & 0xFF));
    emitByte(cursor, static_cast<uint8_t>(w >> 8));
}

void emitDoubleWord(uint8_t*& cursor, uint32_t d) {
    for (int i = 0; i < 4; ++i)
        emitByte(cursor, static_cast<uint8_t>((d >> (8 * i)) & 0xFF));
}

uint16_t rgb565(int a, int b, int c) {
    return static_cast<uint16_t>(((a >> 3) << 11) | ((b >> 2) << 5) | (c >> 3));
}

// Pulls both ends inwards by a part of the range. Chroma 100 to 180 has the inset 73 and gives 104
// and 175, then 107 and 173 after the bit replication below. A flat luma of 100 has the inset -15
// and gives 99 and 100, so the maximum stays above the minimum unless both are 0.
void insetAndRound(int minimum[4], int maximum[4]) {
    const int colourInset[2] = {(maximum[kCo] - minimum[kCo]) - ((1 << (kInsetColourShift - 1)) - 1),
                                (maximum[kCg] - minimum[kCg]) - ((1 << (kInsetColourShift - 1)) - 1)};
    const int lumaInset = (maximum[kY] - minimum[kY]) - ((1 << (kInsetLumaShift - 1)) - 1);
    for (int c = kCo; c <= kCg; ++c) {
        minimum[c] = std::max(0, ((minimum[c] << kInsetColourShift) + colourInset[c]) >> kInsetColourShift);
        maximum[c] = std::min(255, ((maximum[c] << kInsetColourShift) - colourInset[c]) >> kInsetColourShift);
    }
    minimum[kY] = std::max(0, ((minimum[kY] << kInsetLumaShift) + lumaInset) >> kInsetLumaShift);
    maximum[kY] = std::min(255, ((maximum[kY] << kInsetLumaShift) - lumaInset) >> kInsetLumaShift);
    // What the 5 bits of red and the 6 bits of green keep.
    minimum[kCo] = (minimum[kCo] & 0xF8) | (minimum[kCo] >> 5);
    maximum[kCo] = (maximum[kCo] & 0xF8) | (maximum[kCo] >> 5);
    minimum[kCg] = (minimum[kCg] & 0xFC) | (minimum[kCg] >> 6);
    maximum[kCg] = (maximum[kCg] & 0xFC) | (maximum[kCg] >> 6);
}

// Index 0 is the maximum, 1 the minimum, and 2 to 7 fall from high to low between them. Each
// threshold lies halfway between neighbours. For 0 and 140 they are 10, 130, 110, 90, 70, 50 and
// 30: luma 120 gives n = 1 and index 2, 140 gives index 0, and 0 gives n = 7 and index 1.
void emitAlphaIndices(uint8_t*& cursor, const int pixels[16][4], int minY, int maxY) {
    const int a = minY;
    const int b = maxY;
    const int mid = (b - a) / 14;
    const int thresholds[7] = {a + mid,
                               (6 * b + a) / 7 + mid,
                               (5 * b + 2 * a) / 7 + mid,
                               (4 * b + 3 * a) / 7 + mid,
                               (3 * b + 4 * a) / 7 + mid,
                               (2 * b + 5 * a) / 7 + mid,
                               (b + 6 * a) / 7 + mid};
    int indices[16];
    for (int i = 0; i < 16; ++i) {
        const int y = pixels[i][kY];
        int n = 0;
        for (int t : thresholds)
            n += t >= y ? 1 : 0;
        int index = (n + 1) & 7;
        if (index < 2)
            index ^= 1;
        indices[i] = index;
    }
    for (int half = 0; half < 2; ++half) {
        const int* x = indices + 8 * half;
        // Eight 3-bit indices fill three bytes from the low bit up. x[2] and x[5] straddle two
        // bytes: the cast drops their upper bits and the next byte takes them.
        emitByte(cursor, static_cast<uint8_t>(x[0] | (x[1] << 3) | (x[2] << 6)));
        emitByte(cursor, static_cast<uint8_t>((x[2] >> 2) | (x[3] << 1) | (x[4] << 4) | (x[5] << 7)));
        emitByte(cursor, static_cast<uint8_t>((x[5] >> 1) | (x[6] << 2) | (x[7] << 5)));
    }
}

void emitColourIndices(uint8_t*& cursor, const int pixels[16][4], const int minimum[4], const int maximum[4]) {
    int palette[4][2];
    palette[0][0] = maximum[kCo];
    palette[0][1] = maximum[kCg];
    palette[1][0] = minimum[kCo];
    palette[1][1] = minimum[kCg];
    for (int c = 0; c < 2; ++c) {
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = std::abs(palette[k][0] - pixels[i][kCo]) + std::abs(palette[k][1] - pixels[i][kCg]);
        // Indices 2 and 3 lie one and two thirds of the way from maximum to minimum. With Co ends
        // 180 and 90, equal Cg and a pixel at 125, the distances are 55, 35, 25 and 5, so both
        // bits are set: index 3, value 120.
        const bool bit1 = (d[2] < d[1] && d[2] < d[0]) || (d[3] < d[0] && d[3] < d[1]);
        const bool bit0 = d[3] < d[0] && d[3] < d[2];
        word |= static_cast<uint32_t>((bit1 ? 2 : 0) | (bit0 ? 1 : 0)) << (2 * i);
    }
    emitDoubleWord(cursor, word);
}

}  // namespace

void CompressYCoCgDxt5Block(uint8_t*& cursor, const uint8_t* input, uint8_t* output) {
    if (!input || !output)
        return;
    cursor = output;

    int pixels[16][4];
    for (int i = 0; i < 16; ++i) {
        const int r = input[4 * i];
        const int g = input[4 * i + 1];
        const int b = input[4 * i + 2];
        // The clamp matters at the top: red 255 with blue 0 gives 128 + 128 = 256.
        pixels[i][kCo] = clampByte(((2 * r - 2 * b + 2) >> 2) + 128);
        pixels[i][kCg] = clampByte(((2 * g - r - b + 2) >> 2) + 128);
        pixels[i][kThird] = input[4 * i + 3];
        pixels[i][kY] = (r + 2 * g + b + 2) >> 2;
    }

    int minimum[4] = {255, 255, 255, 255};
    int maximum[4] = {0, 0, 0, 0};
    for (const auto& p : pixels) {
        for (int c = 0; c < 4; ++c) {
            minimum[c] = std::min(minimum[c], p[c]);
            maximum[c] = std::max(maximum[c], p[c]);
        }
    }

    const int m = std::max({std::abs(minimum[kCo] - 128), std::abs(minimum[kCg] - 128), std::abs(maximum[kCo] - 128),
                            std::abs(maximum[kCg] - 128)});
    // The factor keeps chroma within a byte: 31 times 4 reaches 4 and 252, 63 times 2 reaches 2
    // and 254.
    const int scale = m < 32 ? 4 : (m < 64 ? 2 : 1);
    for (auto& p : pixels) {
        p[kCo] = (p[kCo] - 128) * scale + 128;
        p[kCg] = (p[kCg] - 128) * scale + 128;
    }
    for (int c = kCo; c <= kCg; ++c) {
        minimum[c] = (minimum[c] - 128) * scale + 128;
        maximum[c] = (maximum[c] - 128) * scale + 128;
    }
    // Blue becomes 0, 8 or 24, which 5 bits hold exactly. Being equal at both ends, it survives
    // interpolation, and the decoder's (blue >> 3) + 1 returns 1, 2 or 4.
    minimum[kThird] = maximum[kThird] = (scale - 1) * 8;

    insetAndRound(minimum, maximum);

    // The block's chroma runs along the other diagonal: the green endpoints trade places.
    const int midCo = (minimum[kCo] + maximum[kCo] + 1) >> 1;
    const int midCg = (minimum[kCg] + maximum[kCg] + 1) >> 1;
    int across = 0;
    for (const auto& p : pixels)
        across += ((p[kCo] >= midCo) != (p[kCg] >= midCg)) ? 1 : 0;
    // DXT5 colour uses four colours in either end point order, so the swap changes only which Co
    // is paired with which Cg.
    if (across >= 9)
        std::swap(minimum[kCg], maximum[kCg]);

    // Maximum first, because falling alpha end points select the eight-value table that
    // emitAlphaIndices assumes.
    emitByte(cursor, static_cast<uint8_t>(maximum[kY]));
    emitByte(cursor, static_cast<uint8_t>(minimum[kY]));
    emitAlphaIndices(cursor, pixels, minimum[kY], maximum[kY]);
    emitWord(cursor, rgb565(maximum[kCo], maximum[kCg], maximum[kThird]));
    emitWord(cursor, rgb565(minimum[kCo], minimum[kCg], minimum[kThird]));
    emitColourIndices(cursor, pixels, minimum, maximum);
}

void DecodeYCoCgDxt5Block(uint8_t* block) {
    for (int i = 0; i < 16; ++i) {
        uint8_t* p = block + 4 * i;
        // Blue must be read before p[2] is overwritten. Co 208, Cg 128, Y 100 at scale 4 gives co
        // = 20 and cg = 0, hence 120, 100, 80.
        const int scale = (p[2] >> 3) + 1;
        const int co = (p[0] - 128) / scale;
        const int cg = (p[1] - 128) / scale;
        const int y = p[3];
        p[0] = static_cast<uint8_t>(clampByte(y + co - cg));
        p[1] = static_cast<uint8_t>(clampByte(y + cg));
        p[2] = static_cast<uint8_t>(clampByte(y - co - cg));
        p[3] = 255;
    }
}
