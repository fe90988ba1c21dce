#include "DeviceManager/Ombrin/image/StbDecoder.h"

#include <cstdlib>

// The decoder is compiled into this file alone, with its functions local to it. Only the two
// formats that images reach the plug-in in are built: the decoders of the other formats are
// not needed and are left out of what outside bytes can reach. Its buffers start as zeros:
// planes or blocks that a damaged frame never fills would otherwise show whatever the heap held
// before. The sanitizer builds leave its integer arithmetic unchecked (CMakeLists.txt): its
// shifts of damaged data are defined by the compiler, not the language; its memory is checked.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace StbDecoder {

bool info(const std::uint8_t* bytes, int length, int& width, int& height, int& channels) {
    return stbi_info_from_memory(bytes, length, &width, &height, &channels) != 0;
}

bool is16Bit(const std::uint8_t* bytes, int length) {
    return stbi_is_16_bit_from_memory(bytes, length) != 0;
}

void* load(const std::uint8_t* bytes, int length, bool sixteenBits, int& width, int& height, int& channels) {
    if (sixteenBits)
        return stbi_load_16_from_memory(bytes, length, &width, &height, &channels, 0);
    return stbi_load_from_memory(bytes, length, &width, &height, &channels, 0);
}

void release(void* pixels) {
    stbi_image_free(pixels);
}

}  // namespace StbDecoder
