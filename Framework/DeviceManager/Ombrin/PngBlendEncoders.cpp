#include "DeviceManager/Ombrin/PngBlendEncoders.h"

#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Halvane {

BlendEncodeResult makePngBlendEncodeResult(const std::string& name, const std::string& xml, const image_t& image) {
    BlendEncodeResult result;
    result.name = name;
    result.xml = xml;
    std::vector<std::uint8_t> bytes;
    // A failed PNG is not uploaded as a blend: the caller gets the error, not partial bytes.
    if (!writePngToBuffer(bytes, image, xml))
        throw std::runtime_error("Unable to encode the blend as PNG");
    result.bytes = std::move(bytes);
    return result;
}

void encodeSrgb16(std::uint16_t* first, std::uint16_t* last) {
    auto encode = [](std::uint16_t& sample) {
        const float n = sample / 65535.0f;
        const float encoded = n <= 0.0031308f ? 12.92f * n : 1.055f * std::pow(n, 0.41666666f) - 0.055f;
        sample = static_cast<std::uint16_t>(std::lround(static_cast<double>(encoded * 65535.0f)));
    };
    // Every sample on its own: blocks of samples on the pool (the tree's one entry into oneTBB),
    // a short run on the calling thread.
    const std::ptrdiff_t count = last - first;
    constexpr int kBlock = 4096;
    if (count <= kBlock) {
        std::for_each(first, last, encode);
        return;
    }
    const int blocks = static_cast<int>((count + kBlock - 1) / kBlock);
    Common::parallelFor(0, blocks, [&](int block) {
        std::uint16_t* begin = first + std::ptrdiff_t(block) * kBlock;
        std::for_each(begin, std::min(begin + kBlock, last), encode);
    });
}

image_t makeBlackLevelPngChannel(const image_t& image) {
    image_t channel(GREY_16, image.width(), image.height());
    const PixelAccessor<GREY_FLOAT, const image_t> in(image);
    const PixelAccessor<GREY_16> out(channel);
    const int width = image.width();
    auto row = [&](int y) {
        for (int x = 0; x < width; ++x) {
            float t = 8.0f * in(x, y);
            if (t > 1.0f)
                t = 1.0f;
            else if (t < 0.0f)
                t = 0.0f;
            out(x, y) = static_cast<std::uint16_t>(65535.0f * t + 0.5f);
        }
    };
    if (image.height() == 1)
        row(0);
    else if (image.height() > 1)
        Common::parallelFor(0, image.height(), row);
    auto* samples = reinterpret_cast<std::uint16_t*>(channel.pixels());
    if (samples)
        encodeSrgb16(samples, samples + std::int64_t(image.width()) * image.height());
    return channel;
}

namespace {

const image_t& requireImage(const std::shared_ptr<image_t>& image) {
    if (!image)
        throw std::logic_error("No image for blend channel 0");
    return *image;
}

}  // namespace

BlendEncodeResult PNGBlendEncode(const BlendParams& params) {
    const image_t grey = requireImage(params.image).convertTo(GREY_8);
    return makePngBlendEncodeResult(params.name, params.xml, grey);
}

BlendEncodeResult PNGBlendEncodeForQXR(const BlendParams& params) {
    image_t grey = requireImage(params.image).convertTo(GREY_16);
    auto* samples = reinterpret_cast<std::uint16_t*>(grey.pixels());
    if (samples)
        encodeSrgb16(samples, samples + std::int64_t(grey.width()) * grey.height());
    return makePngBlendEncodeResult(params.name, params.xml, grey);
}

BlendEncodeResult PNGBlackLevelBlendEncode(const ColorBlendParams& params) {
    const std::size_t count = params.images.size();
    if (count == 0)
        return BlendEncodeResult();
    for (std::size_t i = 0; i < count; ++i)
        if (!params.images[i])
            throw std::logic_error("No image for blend channel " + std::to_string(i));
    std::size_t chosen[3] = {0, 1, 2};
    if (count <= 2)
        chosen[1] = chosen[2] = 0;
    else if (count == 9)
        chosen[1] = 4, chosen[2] = 8;
    image_t channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = makeBlackLevelPngChannel(*params.images[chosen[c]]);
    const image_t rgb = combineGreyImages(channels, channels + 3);
    return makePngBlendEncodeResult(params.name, params.xml, rgb);
}

}  // namespace Halvane
