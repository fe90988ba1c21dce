#include "DeviceManager/Ombrin/image/PfmHeader.h"

#include <charconv>
#include <limits>

namespace {

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The run of digits from `pos`: its value (which must fit a signed 32-bit integer) and the
// offset after it. Fails on an empty run and on a run that reaches the end of the bytes.
bool readDimension(const std::uint8_t* bytes, std::size_t length, std::size_t& pos, std::int32_t& value) {
    const std::size_t start = pos;
    std::int64_t v = 0;
    while (pos < length && isDigit(bytes[pos])) {
        v = v * 10 + (bytes[pos] - '0');
        if (v > std::numeric_limits<std::int32_t>::max())
            return false;
        ++pos;
    }
    if (pos == start || pos >= length)
        return false;
    value = std::int32_t(v);
    return true;
}

}  // namespace

std::string makePfmHeader(std::int32_t width, std::int32_t height, std::int32_t channels) {
    if (channels != 1 && channels != 3)
        return std::string();
    std::string header = channels == 3 ? "PF\n" : "Pf\n";
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, width).ptr;
    header.append(digits, end);
    header += ' ';
    end = std::to_chars(digits, digits + sizeof digits, height).ptr;
    header.append(digits, end);
    header += "\n-1.0\n";
    return header;
}

PfmHeaderInfo parsePfmHeader(const std::uint8_t* bytes, std::size_t length) {
    PfmHeaderInfo info;
    if (!bytes || length < 10 || bytes[0] != 'P' || (bytes[1] != 'F' && bytes[1] != 'f'))
        return PfmHeaderInfo();
    info.channels = bytes[1] == 'F' ? 3 : 1;

    std::size_t pos = 3;  // the byte after "PF" is not looked at
    if (!readDimension(bytes, length, pos, info.width))
        return PfmHeaderInfo();
    ++pos;  // the separator is not looked at
    if (!readDimension(bytes, length, pos, info.height))
        return PfmHeaderInfo();
    ++pos;  // nor is the end of the second line
    if (pos >= length)
        return PfmHeaderInfo();
    if (bytes[pos] == '-') {
        info.littleEndian = true;
        ++pos;
    }

    const std::size_t scaleStart = pos;
    while (pos < length && (isDigit(bytes[pos]) || bytes[pos] == '.'))
        ++pos;
    if (pos >= length)
        return PfmHeaderInfo();
    double scale = 0.0;
    const char* first = reinterpret_cast<const char*>(bytes + scaleStart);
    const char* last = reinterpret_cast<const char*>(bytes + pos);
    if (std::from_chars(first, last, scale).ec != std::errc())
        scale = 0.0;
    info.scale = scale;
    info.dataOffset = pos + 1;  // past the byte that ends the scale

    const std::uint64_t sampleBytes = info.channels == 3 ? 12 : 4;
    std::uint64_t dataBytes = 0;
    std::uint64_t dataEnd = 0;
    if (__builtin_mul_overflow(std::uint64_t(info.width), std::uint64_t(info.height), &dataBytes) ||
        __builtin_mul_overflow(dataBytes, sampleBytes, &dataBytes) ||
        __builtin_add_overflow(info.dataOffset, dataBytes, &dataEnd) || dataEnd > length)
        return PfmHeaderInfo();
    info.dataEnd = dataEnd;
    return info;
}
