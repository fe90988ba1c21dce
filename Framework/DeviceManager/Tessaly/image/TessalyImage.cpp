/*
 * Keeps a picture in its own heap block, composites colours into it, and tracks whether it is
 * shown. addColourAt turns coordinates into a byte offset and addColour checks that offset before
 * blending.
 */
#include "DeviceManager/Tessaly/image/TessalyImage.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include <log4cxx/logger.h>
#include <cstddef>
#include <string>

namespace Halvane {

TessalyImage::TessalyImage(std::uint32_t imageWidth, std::uint32_t imageHeight) {
    // Sized in 64 bits and zero-filled: a partial picture must never carry stale heap bytes.
    const std::size_t bytes = std::size_t(imageWidth) * std::size_t(imageHeight) * 4;
    pixels = new std::uint8_t[bytes]();
    releasePixels = [](std::uint8_t* data) { delete[] data; };
    width = imageWidth;
    height = imageHeight;
    stride = imageWidth * 4;
    // A 2 × 2 image gives 12. An image without pixels gives -4, so addColour refuses every offset.
    m_maxPixelOffset = std::int64_t(imageWidth) * std::int64_t(imageHeight) * 4 - 4;
}

bool TessalyImage::show(bool flag) {
    // Set before the call, and answered instead of a plain true, so a showFunction that changes it
    // meanwhile decides the answer.
    shown = true;
    if (showFunction && showFunction(true, flag))
        return shown;
    shown = false;
    return false;
}

bool TessalyImage::hide(bool flag) {
    shown = false;
    if (showFunction && showFunction(false, flag))
        return !shown;
    shown = true;
    return false;
}

void TessalyImage::addColour(std::int64_t offset, const std::uint8_t colour[4]) {
    if (offset < 0 || offset > m_maxPixelOffset) {
        LOG4CXX_WARN(TessalyLoggers::image,
                     "addColour( " + std::to_string(offset) + ", " + ", colour )" +
                         " called with an invalid offset; m_maxPixelOffset = " + std::to_string(m_maxPixelOffset));
        return;
    }
    dirty = true;
    // The offset test is not enough, since freePixels drops the block but leaves m_maxPixelOffset
    // as it was.
    if (!pixels) {
        LOG4CXX_ERROR(TessalyLoggers::image, "addColour( " + std::to_string(offset) + ", " + ", colour )" +
                                                 " called on an image with null data ");
        return;
    }
    compositeOver(colour, pixels + offset);
}

void TessalyImage::addColourAt(int x, int y, int red, int green, int blue, int alpha) {
    // Without this test an x beyond the right edge would land in the next row.
    if (x < 0 || y < 0 || std::uint32_t(x) >= width || std::uint32_t(y) >= height)
        return;
    const std::uint8_t colour[4] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                    static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(alpha)};
    // In an image 100 wide, pixel (3, 2) is at 400 × 2 + 12 = 812.
    addColour(std::int64_t(stride) * y + 4 * std::int64_t(x), colour);
}

}  // namespace Halvane
