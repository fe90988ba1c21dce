/*
 * Copies a media server's pixels into a new image, exchanging the first and third channel where
 * the layout has them.
 */
#include "DeviceManager/Tessaly/image/SwappedChannels.h"

#include <cstddef>
#include <cstring>

namespace Halvane {

namespace {

// Zero means a depth that the swap does not handle.
int sampleBytes(std::int32_t format) {
    if (format >= 0 && format < 16)
        return 1;
    switch (imageDepthCode(format)) {
    case 0x10: return 2;
    case 0x20:
    case 0x40: return 4;
    default: return 0;
    }
}

}  // namespace

image_t imageFromSwappedChannels(std::int32_t format, std::int32_t width, std::int32_t height,
                                 const std::uint8_t* source) {
    image_t image(format, width, height);
    // Tested before the sizes are converted to unsigned, where a negative one would turn huge.
    if (!image.hasPixels() || !source || width <= 0 || height <= 0)
        return image;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    const std::size_t pixelBytes = std::size_t(image.bytesPerPixel());
    std::uint8_t* target = image.pixels();
    const std::int32_t layout = imageLayoutCode(format);
    if (layout != 1 && layout != 2) {
        std::memcpy(target, source, pixelBytes * pixelCount);
        return image;
    }
    const int sample = sampleBytes(format);
    if (sample == 0)
        return image;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* from = source + i * pixelBytes;
        std::uint8_t* to = target + i * pixelBytes;
        // The whole pixel is copied first to keep the second and any fourth channel. The outer two
        // are then read from the source, as the target is already being overwritten: 10 20 30 40
        // becomes 30 20 10 40.
        std::memcpy(to, from, pixelBytes);
        std::memcpy(to, from + 2 * sample, sample);
        std::memcpy(to + 2 * sample, from, sample);
    }
    return image;
}

}  // namespace Halvane
