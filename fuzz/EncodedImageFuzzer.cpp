// The decoding of encoded images (the camera's JPEG frames, PNG files) of the image library:
// bytes that cannot be decoded give an image without pixels; a decoded image has one of the
// eight formats of its channels and depth, a buffer of its whole size within the cap, and the
// same result on a second decode of the same bytes.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/image/EncodedImage.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool isDecodedFormat(std::int32_t format) {
    switch (format) {
    case GREY_8:
    case GREY_ALPHA_8:
    case RGB_8:
    case RGBA_8:
    case GREY_16:
    case GREY_ALPHA_16:
    case RGB_16:
    case RGBA_16: return true;
    default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const image_t image = readImageFromBuffer(bytes);
    if (!image.hasPixels())
        return 0;
    if (!isDecodedFormat(image.format()) || image.width() <= 0 || image.height() <= 0)
        __builtin_trap();  // pixels only in a format of the table, never of no size
    if (image.sizeInBytes() <= 0 || image.sizeInBytes() > kMaxDecodedImageBytes)
        __builtin_trap();  // within the cap
    // The first and the last byte of the buffer are there (the sanitizer checks the rest).
    volatile std::uint8_t ends = image.pixels()[0] ^ image.pixels()[image.sizeInBytes() - 1];
    (void)ends;
    const image_t again = readImageFromBuffer(bytes);
    if (!again.hasPixels() || again.format() != image.format() || again.width() != image.width() ||
        again.height() != image.height() ||
        std::memcmp(again.pixels(), image.pixels(), static_cast<std::size_t>(image.sizeInBytes())) != 0)
        __builtin_trap();  // decoding is deterministic
    return 0;
}
