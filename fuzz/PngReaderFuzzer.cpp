// The PNG reading of the image library, from memory and from a stream: any failure gives the
// empty image; an image read must have a buffer of its whole size.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string text;
    const image_t image = readPngFromBuffer(bytes, text);
    std::istringstream stream(PlyraFuzz::text(data, size));
    std::string streamText;
    const image_t fromStream = readPngFromStream(stream, streamText);
    if (image.width() != fromStream.width() || image.height() != fromStream.height() ||
        image.format() != fromStream.format() || text != streamText)
        __builtin_trap();  // the two ways of reading agree
    if (image.width() > 0 && image.height() > 0) {
        if (!image.hasPixels())
            __builtin_trap();
        // The first and the last byte of the buffer are there (the sanitizer checks the rest).
        volatile std::uint8_t ends = image.pixels()[0] ^ image.pixels()[image.sizeInBytes() - 1];
        (void)ends;
    }
    return 0;
}
