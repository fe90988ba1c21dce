// The PNG reading of the image library, from memory and from a stream: any failure gives the
// empty image and says why; an image read must have a buffer of its whole size.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <dlfcn.h>
#include <png.h>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The reader makes its read structures with png_create_read_struct_2. This target's own
// definition of it comes before the PNG library's (the program's symbols are found first): it
// makes the structures with the library's and turns the chunk CRC checks off, so that mutated
// bytes reach the decoder instead of failing at the CRC of the first chunk they touch. The
// product keeps the checks; only this target reads without them.
extern "C" png_structp png_create_read_struct_2(png_const_charp version, png_voidp errorPointer, png_error_ptr error,
                                                png_error_ptr warning, png_voidp memoryPointer, png_malloc_ptr allocate,
                                                png_free_ptr release) {
    using Create = png_structp (*)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr, png_voidp, png_malloc_ptr,
                                   png_free_ptr);
    static const Create library = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "png_create_read_struct_2"));
    if (!library)
        __builtin_trap();  // the PNG library is not there to wrap
    png_structp png = library(version, errorPointer, error, warning, memoryPointer, allocate, release);
    if (png)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    return png;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string text;
    std::string reason;
    const image_t image = readPngFromBuffer(bytes, text, reason);
    std::istringstream stream(PlyraFuzz::text(data, size));
    std::string streamText;
    std::string streamReason;
    const image_t fromStream = readPngFromStream(stream, streamText, streamReason);
    if (image.width() != fromStream.width() || image.height() != fromStream.height() ||
        image.format() != fromStream.format() || text != streamText || reason != streamReason)
        __builtin_trap();  // the two ways of reading agree
    if ((image.format() == 0) == reason.empty())
        __builtin_trap();  // a refusal says why, an image read has no reason
    if (image.width() > 0 && image.height() > 0) {
        if (!image.hasPixels())
            __builtin_trap();
        // The first and the last byte of the buffer are there (the sanitizer checks the rest).
        volatile std::uint8_t ends = image.pixels()[0] ^ image.pixels()[image.sizeInBytes() - 1];
        (void)ends;
    }
    return 0;
}
