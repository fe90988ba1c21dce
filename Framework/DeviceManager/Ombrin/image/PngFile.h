#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

/// Decodes a PNG held in memory. `text` receives the first "xml" text chunk met before the
/// image data, byte for byte, whatever texts of other keywords stand before it; it is left as
/// it was when there is none or the read fails. Any
/// failure gives the empty image (code 0, 0 x 0).
image_t readPngFromBuffer(const std::vector<std::uint8_t>& bytes, std::string& text);

/// Decodes a PNG from the stream's current position, as readPngFromBuffer. Grey of 1, 2 or 4
/// bits reads as GREY_8, palettes as RGB_8, 16-bit samples little-endian in the image. Images
/// whose decoded buffer would pass 2^31 bytes are refused, and so are images and chunks larger
/// than the bytes from the position to the stream's end could hold (when the stream tells its
/// end); a text chunk skipped for its size is not returned.
image_t readPngFromStream(std::istream& stream, std::string& text);

/// As the readers above; `reason` receives why a read failed (the PNG library's words, such as
/// "IHDR: CRC error", or the reader's own) and is emptied when the read succeeds. No reader
/// prints anything.
image_t readPngFromBuffer(const std::vector<std::uint8_t>& bytes, std::string& text, std::string& reason);
image_t readPngFromStream(std::istream& stream, std::string& text, std::string& reason);

/// Appends the image as a PNG to `out`; with a non-empty `text` (up to its first zero byte)
/// an uncompressed "xml" text chunk stands before the image data. Only 8- and 16-bit images
/// are written; anything else, or an encoder error, gives false (bytes appended before an
/// encoder error stay in `out`).
bool writePngToBuffer(std::vector<std::uint8_t>& out, const image_t& image, const std::string& text);
bool writePngToBuffer(std::vector<std::uint8_t>& out, const image_t& image);

/// Writes the image as a PNG file without text; 32-bit and float images are converted to
/// 16 bits first. False when the file cannot be opened, the format cannot be written or the
/// encoder fails (a file opened before that stays on disk as far as it was written).
bool writePngFile(const std::string& path, const image_t& image);

/// The most bytes a decoded PNG may take.
constexpr std::int64_t kMaxPngImageBytes = std::int64_t(1) << 31;
