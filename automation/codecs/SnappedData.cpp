/*
 * Wraps snappy compression in a small header that carries a format code and two numbers for the
 * caller. GetSnappedDataSize gives the room that Snap insists on; Analyze reads the header and
 * unpacked length, so that a caller can size the buffer for Unsnap.
 */
#include "automation/codecs/SnappedData.h"

#include <snappy.h>
#include <climits>
#include <cstring>

namespace SnappedData {

namespace {

constexpr int kHeaderSize = 10;

// Keeps only the low 16 bits: 70000 is stored as 11 70 and read back as 4464.
void putBE16(uint8_t* at, int32_t v) {
    at[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
    at[1] = static_cast<uint8_t>(v & 0xFF);
}

// Gives 0 to 65535, so a stored -1 comes back as 65535.
int32_t getBE16(const uint8_t* at) {
    return (at[0] << 8) | at[1];
}

// The size must be at least the header's, or the subtraction would wrap to a huge length; both
// callers test this first.
bool unpackedLength(const uint8_t* data, int size, size_t* length) {
    return snappy::GetUncompressedLength(reinterpret_cast<const char*>(data) + kHeaderSize,
                                         static_cast<size_t>(size - kHeaderSize), length);
}

int64_t snappedSize(int length) {
    return static_cast<int64_t>(snappy::MaxCompressedLength(static_cast<size_t>(length))) + kHeaderSize;
}

}  // namespace

int GetSnappedDataSize(int length) {
    if (length < 0)
        return 0;
    const int64_t size = snappedSize(length);
    return size > INT_MAX ? 0 : static_cast<int>(size);
}

int Snap(const uint8_t* data, int length, uint8_t formatCode, int32_t first, int32_t second, uint8_t* output,
         int outputSize, int32_t* written) {
    if (!data || !output || !written || length <= 0 || outputSize <= 0)
        return 1;
    // Asks for the worst case even if the data would shrink, because RawCompress is not told where
    // the output ends.
    if (outputSize < snappedSize(length))
        return 2;
    std::memcpy(output, "sfrm", 4);
    output[4] = 1;
    // The top bit is dropped: 0x85 is stored as 5.
    output[5] = static_cast<uint8_t>(formatCode & 0x7F);
    putBE16(output + 6, first);
    putBE16(output + 8, second);
    size_t compressed = 0;
    snappy::RawCompress(reinterpret_cast<const char*>(data), static_cast<size_t>(length),
                        reinterpret_cast<char*>(output) + kHeaderSize, &compressed);
    *written = static_cast<int32_t>(compressed + kHeaderSize);
    return 0;
}

int Analyze(const uint8_t* data, int size, uint8_t* formatCode, int32_t* first, int32_t* second,
            int32_t* unpackedLengthOut) {
    if (!data || !formatCode || !first || !second || !unpackedLengthOut || size <= kHeaderSize)
        return 1;
    if (std::memcmp(data, "sfrm", 4) != 0)
        return 2;
    if (data[4] != 1)
        return 3;
    *formatCode = static_cast<uint8_t>(data[5] & 0x7F);
    *first = getBE16(data + 6);
    *second = getBE16(data + 8);
    size_t length = 0;
    if (!unpackedLength(data, size, &length) || length > INT_MAX)
        return 4;
    *unpackedLengthOut = static_cast<int32_t>(length);
    return 0;
}

int Unsnap(const uint8_t* data, int size, uint8_t* output, int outputSize) {
    if (!data || !output || size <= kHeaderSize || outputSize <= 0)
        return 1;
    size_t length = 0;
    if (!unpackedLength(data, size, &length))
        return 2;
    // RawUncompress gets no output size either, so the length the stream declares must be checked
    // before it writes.
    if (length > static_cast<size_t>(outputSize))
        return 3;
    if (!snappy::RawUncompress(reinterpret_cast<const char*>(data) + kHeaderSize,
                               static_cast<size_t>(size - kHeaderSize), reinterpret_cast<char*>(output)))
        return 4;
    return 0;
}

}  // namespace SnappedData
