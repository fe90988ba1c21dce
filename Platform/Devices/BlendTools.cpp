/*
 * Multiplies up to four grayscale images into one float image, and writes images as PNG files to
 * the diagnostics data. The two functions are independent, but a result of createImage() can go
 * straight to saveToDiagnostics(), which reduces its depth first.
 */
#include "Devices/BlendTools.h"

#include "Devices/DeviceDiagnostics.h"
#include "Devices/Images.h"
#include "Common/Utf.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Devices.BlendTools");

}  // namespace

namespace BlendTools {

std::shared_ptr<image_t> createImage(const GrayscaleImage* blend, const GrayscaleImage* uniformity,
                                     const GrayscaleImage* mask, const GrayscaleImage* screenMask) {
    std::vector<const GrayscaleImage*> members;
    for (const GrayscaleImage* image : {blend, uniformity, mask, screenMask})
        if (image)
            members.push_back(image);
    if (members.empty())
        return nullptr;
    // The first non-null image alone sets the size; the others are read at the same col and row,
    // without scaling.
    const int width = std::max(0, members.front()->getHSize());
    const int height = std::max(0, members.front()->getVSize());
    auto result = std::make_shared<image_t>(GREY_FLOAT, width, height);
    auto* out = result->pixels();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Starting at 1 lets a single image pass through unchanged. Clamping follows the whole
            // product, so 2.0 times 0.4 gives 0.8, not 0.4.
            float value = 1.0f;
            for (const GrayscaleImage* image : members)
                value *= image->getCenterValue(col, row);
            // NaN fails both comparisons and reads as 0.
            value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
            // The offset is in bytes with rows packed tightly: at width 4, row 1, col 2 it is (1 *
            // 4 + 2) * 4 = 24. The cast comes first so that the product is not computed in int.
            std::memcpy(out + (static_cast<size_t>(row) * width + col) * sizeof(float), &value, sizeof value);
        }
    }
    return result;
}

void saveToDiagnostics(const image_t& image, const std::string& text1, const std::string& text2, bool withTexts) {
    const std::int32_t depth = imageDepthCode(image.format());
    // Declared outside the branch because `source` may point to it until the PNG is encoded.
    image_t converted;
    const image_t* source = &image;
    if (depth == 0x20 || depth == 0x40) {
        // Keeps the layout of the source format and replaces only its depth.
        converted = image.convertTo(imageLayoutCode(image.format()) | 0x10);
        source = &converted;
    }
    std::vector<std::uint8_t> png;
    if (!writePngToBuffer(png, *source, withTexts ? text1 + ";" + text2 : std::string())) {
        LOG4CXX_WARN(logger, "The blend image " << text1 << " " << text2 << " could not be encoded");
        return;
    }
    Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
        Common::utf8ToWide("blend_" + text1 + "_" + text2 + ".png"), png);
}

}  // namespace BlendTools
