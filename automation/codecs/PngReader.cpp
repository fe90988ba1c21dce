/*
 * Decodes a PNG held in memory straight into the caller's rows, with libpng reading through a
 * bounded cursor. Uncompress checks the arguments, builds the row pointers and owns the libpng
 * structures, while decode makes the calls that can fail. The picture's size and format must match
 * what the caller expects, as nothing is converted or scaled.
 */
#include "automation/codecs/PngReader.h"

#include "System/DebugOutput.h"
#include <png.h>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace PngReader {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// A request past the end is an error: the decoder must not go on over bytes that are not there.
void readFromMemory(png_structp png, png_bytep into, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // The position never passes the size, so this subtraction cannot wrap, whereas adding the
    // count to the position could.
    if (count > source->size - source->position)
        png_error(png, "read past the end of the PNG");
    std::memcpy(into, source->data + source->position, count);
    source->position += count;
}

// Replaces libpng's default handler, which would print warnings to stderr.
void ignoreWarning(png_structp, png_const_charp) {}

// Holds no object with a destructor: png_error leaves it by longjmp.
int decode(png_structp png, png_infop info, Source* source, png_bytepp rows, bool alpha, int width, int height,
           size_t rowSize) {
    // An error in any libpng call below jumps back here. Rows decoded before it stay in the
    // output, so code 4 can come with a partly filled picture.
    if (setjmp(png_jmpbuf(png)))
        return 4;
    png_set_read_fn(png, source, readFromMemory);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(height) || png_get_bit_depth(png, info) != 8 ||
        colourType != (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB))
        return 5;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > rowSize)
        return 5;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return 0;
}

}  // namespace

int Uncompress(const uint8_t* data, int size, uint8_t* output, int outputSize, bool alpha, int width, int height) {
    if (!output || !data || size <= 0 || outputSize <= 0 || width <= 0 || height <= 0)
        return 1;
    // Width 5 without alpha takes 15 bytes, rounded up to 16.
    const size_t rowSize = alpha ? static_cast<size_t>(width) * 4 : (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    if (rowSize > static_cast<size_t>(outputSize) ||
        rowSize * static_cast<size_t>(height) > static_cast<size_t>(outputSize))
        return 5;
    // Kept here rather than in decode, where a longjmp would skip the vector's destructor.
    std::vector<png_bytep> rows;
    try {
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return 5;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = output + r * rowSize;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png) {
        Halvane::outputDebugString("UT_PngHelper::Read: png_create_read_struct failed.\r\n");
        return 2;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Halvane::outputDebugString("UT_PngHelper::Read: png_create_info_struct failed.\r\n");
        return 3;
    }
    Source source{data, static_cast<size_t>(size), 0};
    const int result = decode(png, info, &source, rows.data(), alpha, width, height, rowSize);
    // Reached after success and errors alike, since decode turns each jump into a return value.
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

}  // namespace PngReader
