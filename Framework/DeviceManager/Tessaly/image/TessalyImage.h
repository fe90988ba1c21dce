#pragma once

#include "DeviceManager/Tessaly/image/ConnectedImage.h"
#include <cstdint>

namespace Halvane {

/// Composites a straight-alpha colour (blue, green, red, alpha) over a pixel of the same order
/// and stores the result in the pixel. An opaque colour replaces the pixel; two transparent
/// ones give four zero bytes.
inline void compositeOver(const std::uint8_t colour[4], std::uint8_t pixel[4]) {
    auto mul = [](std::int32_t a, std::int32_t b) {
        const std::int32_t p = a * b + 128;
        return (p + (p >> 8)) >> 8;
    };
    const std::int32_t sourceAlpha = colour[3];
    const std::int32_t targetAlpha = pixel[3];
    const std::int32_t alpha = sourceAlpha - mul(sourceAlpha, targetAlpha) + targetAlpha;
    if (alpha == 0) {
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
        return;
    }
    for (int channel = 0; channel < 3; ++channel) {
        const std::int32_t premultiplied = mul(pixel[channel], targetAlpha);
        const std::int32_t mixed = mul(colour[channel] - premultiplied, sourceAlpha) + premultiplied;
        // An opaque result needs no division: r × 255 ÷ 255 is r.
        pixel[channel] = static_cast<std::uint8_t>(alpha == 255 ? mixed : mixed * 255 / alpha);
    }
    pixel[3] = static_cast<std::uint8_t>(alpha);
}

/// A free-standing 32-bit picture (blue, green, red, alpha; stride width × 4) that the test
/// patterns compose before an owner shows it through its showFunction. The pixels start zeroed.
/// No lock: one owner at a time.
class TessalyImage : public ConnectedImage {
public:
    TessalyImage(std::uint32_t width, std::uint32_t height);

    /// Sets `shown`; answers it when showFunction(true, flag) succeeds, else clears it and
    /// answers false.
    bool show(bool flag) override;
    /// Clears `shown`; answers !shown when showFunction(false, flag) succeeds, else sets it
    /// (a failed hide leaves the image counted as shown) and answers false.
    bool hide(bool flag) override;
    bool isShown() override { return shown; }

    /// Composites `colour` over the pixel at byte `offset`; an offset outside the pixels warns
    /// and changes nothing.
    void addColour(std::int64_t offset, const std::uint8_t colour[4]);
    /// addColour at pixel (x, y) with the low bytes of the channels; outside the image nothing.
    void addColourAt(int x, int y, int red, int green, int blue, int alpha);

    std::int64_t m_maxPixelOffset = 0;  // byte offset of the last pixel
    bool shown = false;
};

}  // namespace Halvane
