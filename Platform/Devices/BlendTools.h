#pragma once

#include <memory>
#include <string>

#define PLATFORMDEVICESIMAGETOOLS_EXPORT __attribute__((visibility("default")))

class GrayscaleImage;
class image_t;

// Blend images for devices and for the diagnostics folder. Built as its own library,
// PlatformDevicesImageTools, so that the Devices library does not carry the image library.
namespace BlendTools {

/// The product of the given images as a GREY_FLOAT image, sized by the first of them that is
/// not null, each pixel the product of the members' centre values clamped to [0, 1]. Null
/// when all four are null.
PLATFORMDEVICESIMAGETOOLS_EXPORT std::shared_ptr<image_t> createImage(const GrayscaleImage* blend,
                                                                      const GrayscaleImage* uniformity,
                                                                      const GrayscaleImage* mask,
                                                                      const GrayscaleImage* screenMask);

/// Writes the image as a PNG among the diagnostics data, named
/// "blend_<text1>_<text2>.png" behind a time stamp; 32-bit and float images are written with
/// 16 bits. With `withTexts` the PNG also carries "<text1>;<text2>" in its text chunk. Without
/// a diagnostics instance, or when the image cannot be written, it logs and does nothing else.
PLATFORMDEVICESIMAGETOOLS_EXPORT void saveToDiagnostics(const image_t& image, const std::string& text1,
                                                        const std::string& text2, bool withTexts);

}  // namespace BlendTools
