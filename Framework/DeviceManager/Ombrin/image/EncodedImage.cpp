#include "DeviceManager/Ombrin/image/EncodedImage.h"

#include <climits>
#include <cstdint>

// The decoder is compiled into this file alone, with its functions local to it. Only the two
// formats that images reach the plug-in in are built: the decoders of the other formats are
// not needed and are left out of what outside bytes can reach.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// A JPEG holds at least one bit for each 8 x 8 block of its full-size component, so a header
// that announces more pixels than 512 per byte lies; twice that leaves room for any header.
constexpr std::int64_t kMaxJpegPixelsPerByte = 1024;

void freeDecoded(std::uint8_t* pixels) {
    stbi_image_free(pixels);
}

std::int32_t formatOf(int channels, bool sixteenBits) {
    static const std::int32_t eightBit[] = {GREY_8, GREY_ALPHA_8, RGB_8, RGBA_8};
    static const std::int32_t sixteenBit[] = {GREY_16, GREY_ALPHA_16, RGB_16, RGBA_16};
    if (channels < 1 || channels > 4)
        return 0;
    return sixteenBits ? sixteenBit[channels - 1] : eightBit[channels - 1];
}

bool isJpeg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

}  // namespace

image_t readImageFromBuffer(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return image_t();
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 || height <= 0)
        return image_t();
    const bool sixteenBits = stbi_is_16_bit_from_memory(data, length) != 0;
    const std::int32_t format = formatOf(channels, sixteenBits);
    if (format == 0 || imageSizeInBytes(format, width, height) > kMaxDecodedImageBytes)
        return image_t();
    if (isJpeg(bytes) && std::int64_t(width) * height > kMaxJpegPixelsPerByte * std::int64_t(bytes.size()))
        return image_t();
    int decodedWidth = 0;
    int decodedHeight = 0;
    int decodedChannels = 0;
    void* pixels = sixteenBits ? static_cast<void*>(stbi_load_16_from_memory(data, length, &decodedWidth,
                                                                             &decodedHeight, &decodedChannels, 0))
                               : static_cast<void*>(stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight,
                                                                          &decodedChannels, 0));
    if (!pixels)
        return image_t();
    if (decodedWidth != width || decodedHeight != height || decodedChannels != channels) {
        stbi_image_free(pixels);
        return image_t();
    }
    return image_t(format, width, height, static_cast<std::uint8_t*>(pixels), freeDecoded);
}
