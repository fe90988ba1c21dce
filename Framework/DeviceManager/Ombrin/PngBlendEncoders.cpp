#include "DeviceManager/Ombrin/PngBlendEncoders.h"

#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <array>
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

namespace {

// The sRGB encoding of one 16-bit linear sample.
std::uint16_t srgbOf(std::uint16_t sample) {
    const float n = sample / 65535.0f;
    const float encoded = n <= 0.0031308f ? 12.92f * n : 1.055f * std::pow(n, 0.41666666f) - 0.055f;
    return static_cast<std::uint16_t>(std::lround(static_cast<double>(encoded * 65535.0f)));
}

// Every sample's encoding, made once: a sample is then one look-up instead of a power.
const std::array<std::uint16_t, 65536>& srgbTable() {
    static const std::array<std::uint16_t, 65536> table = [] {
        std::array<std::uint16_t, 65536> values{};
        for (std::size_t v = 0; v < values.size(); ++v)
            values[v] = srgbOf(static_cast<std::uint16_t>(v));
        return values;
    }();
    return table;
}

}  // namespace

void encodeSrgb16(std::uint16_t* first, std::uint16_t* last) {
    const std::array<std::uint16_t, 65536>& table = srgbTable();
    auto encode = [&table](std::uint16_t* begin, std::uint16_t* end) {
        for (std::uint16_t* sample = begin; sample != end; ++sample)
            *sample = table[*sample];
    };
    // Every sample on its own: blocks of samples on the pool (the tree's one entry into oneTBB),
    // a short run on the calling thread.
    const std::ptrdiff_t count = last - first;
    constexpr int kBlock = 1 << 16;
    if (count <= kBlock) {
        encode(first, last);
        return;
    }
    const int blocks = static_cast<int>((count + kBlock - 1) / kBlock);
    Common::parallelFor(0, blocks, [&](int block) {
        std::uint16_t* begin = first + std::ptrdiff_t(block) * kBlock;
        encode(begin, std::min(begin + kBlock, last));
    });
}

namespace {

// A black level as a linear 16-bit sample: 65535 × clamp(8 v) + 0.5, truncated; a NaN passes
// the clamp and gives 0.
std::uint16_t blackLevelSample(float value) {
    float t = 8.0f * value;
    if (t > 1.0f)
        t = 1.0f;
    else if (t < 0.0f)
        t = 0.0f;
    return static_cast<std::uint16_t>(65535.0f * t + 0.5f);
}

}  // namespace

image_t makeBlackLevelPngChannel(const image_t& image) {
    image_t channel(GREY_16, image.width(), image.height());
    const PixelAccessor<GREY_FLOAT, const image_t> in(image);
    const PixelAccessor<GREY_16> out(channel);
    const int width = image.width();
    auto row = [&](int y) {
        for (int x = 0; x < width; ++x)
            out(x, y) = blackLevelSample(in(x, y));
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
    const image_t* images[3] = {params.images[chosen[0]].get(), params.images[chosen[1]].get(),
                                params.images[chosen[2]].get()};
    // The channels' format checks, in the order the channels are made.
    const PixelAccessor<GREY_FLOAT, const image_t> in[3] = {PixelAccessor<GREY_FLOAT, const image_t>(*images[0]),
                                                            PixelAccessor<GREY_FLOAT, const image_t>(*images[1]),
                                                            PixelAccessor<GREY_FLOAT, const image_t>(*images[2])};
    const int width = images[0]->width(), height = images[0]->height();
    const bool alike = images[1]->width() == width && images[2]->width() == width && images[1]->height() == height &&
                       images[2]->height() == height;
    if (!alike || width <= 0 || height <= 0) {
        // Channels one by one and joined, as the combination refuses or makes them.
        image_t channels[3];
        for (int c = 0; c < 3; ++c)
            channels[c] = makeBlackLevelPngChannel(*images[c]);
        const image_t rgb = combineGreyImages(channels, channels + 3);
        return makePngBlendEncodeResult(params.name, params.xml, rgb);
    }
    // The three channels made and joined in one pass over the rows: every sample as
    // makeBlackLevelPngChannel makes it, in the place combineGreyImages puts it.
    image_t rgb(RGB_16, width, height);
    const PixelAccessor<RGB_16> out(rgb);
    const std::array<std::uint16_t, 65536>& srgb = srgbTable();
    auto row = [&](int y) {
        for (int x = 0; x < width; ++x) {
            std::uint16_t* pixel = out(x, y).s;
            for (int c = 0; c < 3; ++c)
                pixel[c] = srgb[blackLevelSample(in[c](x, y))];
        }
    };
    if (height == 1)
        row(0);
    else
        Common::parallelFor(0, height, row);
    return makePngBlendEncodeResult(params.name, params.xml, rgb);
}

}  // namespace Halvane
