#include "DeviceManager/Ombrin/image/EncodedImage.h"

#include "DeviceManager/Ombrin/image/StbDecoder.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A JPEG holds at least one bit for each 8 x 8 block of its full-size component, so a header
// that announces more pixels than 512 per byte lies; twice that leaves room for any header.
constexpr std::int64_t kMaxJpegPixelsPerByte = 1024;

void freeDecoded(std::uint8_t* pixels) {
    StbDecoder::release(pixels);
}

std::int32_t formatOf(int channels, bool sixteenBits) {
    static const std::int32_t eightBit[] = {GREY_8, GREY_ALPHA_8, RGB_8, RGBA_8};
    static const std::int32_t sixteenBit[] = {GREY_16, GREY_ALPHA_16, RGB_16, RGBA_16};
    if (channels < 1 || channels > 4)
        return 0;
    return sixteenBits ? sixteenBit[channels - 1] : eightBit[channels - 1];
}

// As the decoder tells a JPEG: its start-of-image marker, after any number of fill bytes.
bool isJpeg(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0xFF)
        ++at;
    return at > 0 && at < bytes.size() && bytes[at] == 0xD8;
}

// The decoder fills a Huffman table of a JPEG's DHT segment with as many codes as the segment's
// sixteen counts add up to, into room for 256, before it checks them. Every DHT segment the
// decoder can read follows the two bytes FF C4, so each place of those two bytes is read as a
// segment, as the decoder would (bytes past the end as 0), and any table of more than 256 codes
// refuses the image. Entropy-coded data never holds FF C4; bytes inside other segments that
// look like such a table refuse an image that is otherwise sound, which is taken as the price.
bool huffmanTablesFit(const std::vector<std::uint8_t>& bytes) {
    const auto byteAt = [&bytes](std::size_t at) -> int { return at < bytes.size() ? bytes[at] : 0; };
    for (std::size_t marker = 0; marker + 1 < bytes.size(); ++marker) {
        if (bytes[marker] != 0xFF || bytes[marker + 1] != 0xC4)
            continue;
        std::size_t at = marker + 2;
        long remaining = (long(byteAt(at)) << 8 | byteAt(at + 1)) - 2;
        at += 2;
        while (remaining > 0 && at < bytes.size()) {
            ++at;  // the table's class and id
            long codes = 0;
            for (int length = 0; length < 16; ++length)
                codes += byteAt(at++);
            if (codes > 256)
                return false;
            at += static_cast<std::size_t>(codes);
            remaining -= 17 + codes;
        }
    }
    return true;
}

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

bool isPng(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

// The decoder makes room for an image data chunk's whole length before it reads it, and for all
// the image's inflated rows before it inflates them: a few bytes could make it allocate
// gigabytes. Every chunk up to the end marker must lie within the bytes (the decoder fails on
// one that does not, only later), and the rows the header announces (a filter byte and the
// samples of each) may not take more than deflate, which packs at most 1032 bytes into one,
// could carry in the bytes.
constexpr std::int64_t kMaxPngInflation = 1100;

bool pngClaimsFit(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 8 + 8 + 13 && std::equal(&bytes[12], &bytes[16], "IHDR")) {
        static const int channelsOfColourType[7] = {1, 0, 3, 1, 2, 0, 4};
        const std::int64_t width = bigEndian32(&bytes[16]);
        const std::int64_t height = bigEndian32(&bytes[20]);
        const int depth = bytes[24];
        const int channels = bytes[25] < 7 ? channelsOfColourType[bytes[25]] : 0;
        const std::int64_t rowBytes = (width * channels * depth + 7) / 8;
        const std::int64_t limit = kMaxPngInflation * std::int64_t(bytes.size());
        if (height > 0 && 1 + rowBytes > limit / height)  // height x (1 + rowBytes) > limit
            return false;
    }
    std::size_t at = 8;
    while (bytes.size() - at >= 8) {
        if (std::equal(&bytes[at + 4], &bytes[at + 8], "IEND"))
            return true;
        const std::uint64_t end = std::uint64_t(at) + 12 + bigEndian32(&bytes[at]);
        if (end > bytes.size())
            return false;
        at = static_cast<std::size_t>(end);
    }
    return true;
}

// A PNG's image data chunks without the empty ones, which add nothing to the image: the decoder
// copies an empty first chunk to a buffer it has not made yet. Empty when there are none to take
// out (the PNG is then decoded as it stands); the chunks after one that runs past the end stay.
std::vector<std::uint8_t> withoutEmptyImageData(const std::vector<std::uint8_t>& bytes) {
    if (!isPng(bytes))
        return {};
    std::vector<std::pair<std::size_t, std::size_t>> empty;  // each chunk's start and end
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::uint64_t end = std::uint64_t(at) + 12 + bigEndian32(&bytes[at]);
        if (end > bytes.size())
            break;
        if (bigEndian32(&bytes[at]) == 0 && std::equal(&bytes[at + 4], &bytes[at + 8], "IDAT"))
            empty.emplace_back(at, static_cast<std::size_t>(end));
        at = static_cast<std::size_t>(end);
    }
    if (empty.empty())
        return {};
    std::vector<std::uint8_t> kept;
    kept.reserve(bytes.size());
    std::size_t from = 0;
    for (const auto& [start, end] : empty) {
        kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(start));
        from = end;
    }
    kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return kept;
}

image_t decode(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    // Before the decoder reads any of it: reading the header fills the tables before the frame.
    if (isJpeg(bytes) && !huffmanTablesFit(bytes))
        return image_t();
    if (isPng(bytes) && !pngClaimsFit(bytes))
        return image_t();
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!StbDecoder::info(data, length, width, height, channels) || width <= 0 || height <= 0)
        return image_t();
    const bool sixteenBits = StbDecoder::is16Bit(data, length);
    const std::int32_t format = formatOf(channels, sixteenBits);
    if (format == 0 || imageSizeInBytes(format, width, height) > kMaxDecodedImageBytes)
        return image_t();
    if (isJpeg(bytes) && std::int64_t(width) * height > kMaxJpegPixelsPerByte * std::int64_t(bytes.size()))
        return image_t();
    int decodedWidth = 0;
    int decodedHeight = 0;
    int decodedChannels = 0;
    void* pixels = StbDecoder::load(data, length, sixteenBits, decodedWidth, decodedHeight, decodedChannels);
    if (!pixels)
        return image_t();
    if (decodedWidth != width || decodedHeight != height || decodedChannels != channels) {
        StbDecoder::release(pixels);
        return image_t();
    }
    return image_t(format, width, height, static_cast<std::uint8_t*>(pixels), freeDecoded);
}

}  // namespace

image_t readImageFromBuffer(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return image_t();
    const std::vector<std::uint8_t> cleaned = withoutEmptyImageData(bytes);
    return decode(cleaned.empty() ? bytes : cleaned);
}
