/*
 * Writes an image to disk as an uncompressed BMP and reorders colour channels in raw pixel
 * buffers. The writer swaps red and blue on its own converted copy, then streams header and rows;
 * the swap derives its byte offsets from the format number, whose low four bits select the layout
 * and whose higher bits give the sample depth.
 */
#include "PlyraControl/blacklevel/ImageUtilities.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Shifting out the lowest byte first gives the file's byte order on any host.
void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = std::uint8_t((value >> (8 * i)) & 0xFF);
}

void swapSamples(std::uint8_t* data, std::int64_t pixels, int pixelBytes, int sampleBytes) {
    for (std::int64_t p = 0; p < pixels; ++p) {
        std::uint8_t* pixel = data + p * pixelBytes;
        for (int b = 0; b < sampleBytes; ++b)
            std::swap(pixel[b], pixel[2 * sampleBytes + b]);
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int bytesPerSample(std::int32_t format) {
    if (format < 16)
        return 1;
    const std::int32_t depth = format & ~0x0F;
    if (depth == 16)
        return 2;
    if (depth == 32 || depth == 64)
        return 4;
    return 0;
}

// With format 33, the depth part 32 gives 4-byte samples and layout 1 gives three channels, so
// bytes 0-3 trade places with 8-11 in each 12-byte pixel.
void swapRedBlue(std::int32_t format, std::uint8_t* data, int width, int height) {
    if (!data || width <= 0 || height <= 0)
        return;
    const int sampleBytes = bytesPerSample(format);
    if (sampleBytes == 0)
        return;
    const std::int32_t layout = format & 0x0F;
    int channels = 0;
    if (layout == 1)
        channels = 3;
    else if (layout == 2)
        channels = 4;
    else
        return;
    swapSamples(data, std::int64_t(width) * height, channels * sampleBytes, sampleBytes);
}

bool writeBmpFile(const std::string& path, const image_t& image) {
    image_t copy = image.convertTo(image.format() == RGB_8 ? 0 : RGB_8);
    const int width = copy.width();
    const int height = copy.height();
    // An image of zero area passes without pixels and yields a file of just the header.
    if (width < 0 || height < 0 || (std::int64_t(width) * height > 0 && !copy.hasPixels()))
        return false;
    swapRedBlue(RGB_8, copy.pixels(), width, height);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;

    const std::int64_t rowBytes = std::int64_t(width) * 3;
    // Width 5 gives 15 bytes and a pad of 1; the outer remainder turns 4 into 0 for width 4.
    const std::int64_t pad = (4 - rowBytes % 4) % 4;
    std::array<std::uint8_t, 54> header{};
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(&header[2], std::uint32_t(54 + (rowBytes + pad) * height), 4);
    putLittleEndian(&header[10], 54, 4);
    putLittleEndian(&header[14], 40, 4);
    putLittleEndian(&header[18], std::uint32_t(width), 4);
    // A positive height declares bottom-up rows, so it must agree with the descending loop below.
    putLittleEndian(&header[22], std::uint32_t(height), 4);
    putLittleEndian(&header[26], 1, 2);
    putLittleEndian(&header[28], 24, 2);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        return false;

    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = copy.pixels() + y * rowBytes;
        if (std::fwrite(row, 1, std::size_t(rowBytes), file.get()) != std::size_t(rowBytes))
            return false;
        if (pad != 0 && std::fwrite(zeros, 1, std::size_t(pad), file.get()) != std::size_t(pad))
            return false;
    }
    // Closing flushes buffered bytes, so a late write error shows here; release() prevents a
    // second close.
    return std::fclose(file.release()) == 0;
}
