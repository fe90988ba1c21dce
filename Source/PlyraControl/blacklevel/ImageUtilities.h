#pragma once

#include "PlyraControl/Export.h"
#include <cstdint>
#include <string>

class image_t;

/// Writes the image as a 24-bit BMP file (rows from the bottom, blue-green-red, each row
/// padded to a multiple of four bytes). The image is converted to three 8-bit channels on
/// a copy; the caller's image is not changed. True when every byte was written; a failure
/// is only reported by false, and a partly written file stays on disk.
PLYRACONTROL_EXPORT bool writeBmpFile(const std::string& path, const image_t& image);

/// Exchanges the first and third channel of every pixel in place, for three- and
/// four-channel layouts of 1-, 2- or 4-byte samples; any other format is left as it is.
PLYRACONTROL_EXPORT void swapRedBlue(std::int32_t format, std::uint8_t* data, int width, int height);

/// The size of one sample of the format: 1, 2 or 4 bytes, or 0 for a depth it does not know.
PLYRACONTROL_EXPORT int bytesPerSample(std::int32_t format);
