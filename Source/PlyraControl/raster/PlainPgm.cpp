#include "PlyraControl/raster/PlainPgm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace PlyraControl {

namespace {

constexpr std::size_t kSampleWidth = 4;  // "%3d " of a level 0..999
// The longest sample: a long long's 20 characters (sign included) and the blank.
constexpr std::size_t kLongestSample = 21;
// The text is made and written a block of rows at a time, each block about this large.
constexpr std::size_t kBlockBytes = 1u << 20;

// The digits of every value 0..999, so that a sample is copied rather than computed: 8-bit
// levels are one copy each, 16-bit levels (up to 999999) two.
struct DigitTable {
    char padded[1000][kSampleWidth];  // right-aligned in three characters, then a blank
    char zeroFilled[1000][3];         // three digits with leading zeros
    char leading[1000][3];            // the digits without leading zeros, then blanks
    unsigned char length[1000];       // how many digits that is
};

constexpr DigitTable makeDigitTable() {
    DigitTable table{};
    for (int value = 0; value < 1000; ++value) {
        const char hundreds = static_cast<char>('0' + value / 100);
        const char tens = static_cast<char>('0' + value / 10 % 10);
        const char ones = static_cast<char>('0' + value % 10);
        table.padded[value][0] = value >= 100 ? hundreds : ' ';
        table.padded[value][1] = value >= 10 ? tens : ' ';
        table.padded[value][2] = ones;
        table.padded[value][3] = ' ';
        table.zeroFilled[value][0] = hundreds;
        table.zeroFilled[value][1] = tens;
        table.zeroFilled[value][2] = ones;
        const int length = value >= 100 ? 3 : value >= 10 ? 2 : 1;
        for (int k = 0; k < 3; ++k)
            table.leading[value][k] = k < length ? table.zeroFilled[value][3 - length + k] : ' ';
        table.length[value] = static_cast<unsigned char>(length);
    }
    return table;
}

constexpr DigitTable kDigits = makeDigitTable();

// Writes a sample below 0 or of a million or more at `out` (room for kLongestSample
// characters); returns the end. Kept out of line: the images' levels never come here.
[[gnu::noinline]] char* putRareSample(char* out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
    if (length < 3) {
        std::memset(out, ' ', 3 - length);
        out += 3 - length;
    }
    std::memcpy(out, digits, length);
    out += length;
    *out++ = ' ';
    return out;
}

// Writes one sample at `out` (room for kLongestSample characters); returns the end.
inline char* putSample(char* out, long long value) {
    const auto magnitude = static_cast<unsigned long long>(value);  // a negative one is huge
    if (magnitude < 1000) {
        std::memcpy(out, kDigits.padded[magnitude], kSampleWidth);
        return out + kSampleWidth;
    }
    if (magnitude < 1000000) {
        const auto high = static_cast<std::size_t>(magnitude / 1000);
        const auto low = static_cast<std::size_t>(magnitude % 1000);
        // Three characters copied, as many kept: a copy of fixed size costs no call.
        std::memcpy(out, kDigits.leading[high], 3);
        out += kDigits.length[high];
        std::memcpy(out, kDigits.zeroFilled[low], 3);
        out[3] = ' ';
        return out + 4;
    }
    return putRareSample(out, value);
}

}  // namespace

long long pgmLevel(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    return static_cast<long long>(value);
}

bool writePlainPgm(const std::string& path, int columns, int rows, const std::vector<long long>& levels, int maxValue) {
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file)
        return false;
    const std::string header =
        "P2\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n" + std::to_string(maxValue) + "\n";
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : 0;
    const std::size_t longestRow = width * kLongestSample + 1;
    const std::size_t blockRows = std::max<std::size_t>(1, kBlockBytes / longestRow);
    std::vector<char> block(std::min(blockRows, static_cast<std::size_t>(std::max(rows, 0))) * longestRow);
    const std::size_t stored = levels.size();
    std::size_t index = 0;
    for (int row = 0; row < rows;) {
        char* out = block.data();
        for (std::size_t k = 0; k < blockRows && row < rows; ++k, ++row) {
            if (index + width <= stored) {
                for (std::size_t column = 0; column < width; ++column)
                    out = putSample(out, levels[index + column]);
            } else {
                // The samples the vector does not hold are written as 0.
                for (std::size_t column = 0; column < width; ++column)
                    out = putSample(out, index + column < stored ? levels[index + column] : 0);
            }
            index += width;
            *out++ = '\n';
        }
        file.write(block.data(), out - block.data());
    }
    return static_cast<bool>(file);
}

}  // namespace PlyraControl
