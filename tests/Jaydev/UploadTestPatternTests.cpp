/*
 * Checks what an upload of a test pattern image writes to a scripted communicator by taking the
 * request apart again. An accepted image is followed from generated pixels through JSON and Base64
 * to a PNG, which is decoded here with libpng and compared with the source. Further tests pin the
 * refusals, which have to leave the communicator unwritten, and the order of the log lines.
 * Expected pixels come from the uploaded image object itself, so no reference files are involved.
 */
#include "DeviceManager/Jaydev/JsonUploadTestPattern.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include "GeometryFakes.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/Base64.h"
#include "Communicator/DeviceException.h"
#include "devflags/Instrumentation.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace Jaydev;
using JaydevTest::answerWith;
using JaydevTest::json;
using JaydevTest::messageOf;

namespace {

/// A PNG as libpng reads it: size, bit depth, colour type and the rows' bytes as stored in the
/// file (16-bit samples big-endian).
struct DecodedPng {
    // Becomes true only after the whole file has been read, so a default-constructed value doubles
    // as the failure result.
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    // Starts at -1 because 0 is a valid PNG colour type, greyscale.
    int bitDepth = 0, colourType = -1;
    std::vector<std::uint8_t> rows;
};

// A cursor over a borrowed string, which has to outlive the read; offset counts the bytes already
// handed to libpng.
struct MemoryReader {
    const std::string* bytes;
    std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // libpng expects exactly length bytes or no return at all. png_error jumps back to the setjmp
    // in decodePng, so the copy below is not reached when too few bytes remain.
    if (reader->offset + length > reader->bytes->size())
        png_error(png, "read past the end");
    std::memcpy(out, reader->bytes->data() + reader->offset, length);
    reader->offset += length;
}

DecodedPng decodePng(const std::string& bytes) {
    DecodedPng decoded;
    // The length is tested first because png_sig_cmp looks at eight bytes. The signature is
    // compared in the string without moving the reader, so libpng still finds it at offset 0.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&bytes};
    // Built before setjmp, since a jump out past a vector created after it would skip the
    // destructor.
    std::vector<png_bytep> rowPointers;
    // A libpng error in the calls below lands here. A fresh value is returned because what was
    // changed in decoded since setjmp cannot be relied on after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodedPng();
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    decoded.width = png_get_image_width(png, info);
    decoded.height = png_get_image_height(png, info);
    decoded.bitDepth = png_get_bit_depth(png, info);
    decoded.colourType = png_get_color_type(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    // Sized before the row pointers are taken, as a later resize could move the bytes. At 4 × 7
    // pixels, RGBA with 16-bit samples gives rows of 4 × 4 × 2 = 32 bytes, 224 in all.
    decoded.rows.resize(rowBytes * decoded.height);
    for (png_uint_32 y = 0; y < decoded.height; ++y)
        rowPointers.push_back(decoded.rows.data() + y * rowBytes);
    png_read_image(png, rowPointers.data());
    // Reads on to the closing chunk, so a file cut off after its pixel data does not count as
    // decoded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    decoded.ok = true;
    return decoded;
}

/// An image whose every byte differs from its neighbours'.
image_t patternImage(std::int32_t format, int width, int height) {
    image_t image(format, width, height);
    // The odd step makes the values repeat only after 256 bytes: 11, 48, 85 and so on, with byte 7
    // being 270, stored as 14. Exchanged channels or sample halves thus show up in a comparison.
    for (std::int64_t i = 0; i < image.sizeInBytes(); ++i)
        image.pixels()[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return image;
}

/// The image's bytes in PNG order: 16-bit samples swapped to big-endian.
std::vector<std::uint8_t> pngOrder(const image_t& image, int sampleBytes) {
    std::vector<std::uint8_t> out(image.pixels(), image.pixels() + image.sizeInBytes());
    // The bytes 11, 48 become 48, 11. One-byte samples have no byte order and pass through
    // unchanged.
    if (sampleBytes == 2)
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    return out;
}

struct UploadCase {
    const char* name;
    std::int32_t format;
    int width, height;
    // The first two are what the PNG header has to report; sampleBytes tells pngOrder whether to
    // swap.
    int bitDepth, colourType, sampleBytes;
};

TEST(JsonUploadTestPatternAdapter, TheImageTravelsAsBase64OfAPngWithTheSamePixels) {
    const UploadCase cases[] = {
        {"RGB 8", RGB_8, 5, 3, 8, PNG_COLOR_TYPE_RGB, 1},
        {"RGBA 16", RGBA_16, 4, 7, 16, PNG_COLOR_TYPE_RGB_ALPHA, 2},
        {"one pixel RGB 8", RGB_8, 1, 1, 8, PNG_COLOR_TYPE_RGB, 1},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommunicator communicator(L"dev:1");
        answerWith(communicator, "5");
        JsonUploadTestPattern upload(&communicator);
        const image_t image = patternImage(c.format, c.width, c.height);
        EXPECT_EQ(upload.uploadTestPattern(image, L"", L"ignored name \u00e9", 1003), 5);

        const std::vector<std::string> writes = communicator.writes();
        ASSERT_EQ(writes.size(), 1u);
        // A line feed ends the JSON text, so only the part before it is parsed.
        const Json::Value request = json(writes[0].substr(0, writes[0].find('\n')));
        EXPECT_EQ(request["method"].asString(), "UploadTestPatternInterface::uploadPngTestPatternImage");
        const Json::Value& params = request["params"];
        ASSERT_TRUE(params.isArray());
        ASSERT_EQ(params.size(), 2u);
        // Comparing the JSON text also pins the type: a string would carry quotes and differ from
        // 1003.
        EXPECT_EQ(JaydevTest::text(params[1]), "1003");
        ASSERT_TRUE(params[0].isString());
        const std::string text = params[0].asString();
        // Only alphabet characters and padding may occur, so Base64 broken into lines would fail
        // here.
        EXPECT_EQ(text.find_first_not_of(Common::kBase64Alphabet + std::string("=")), std::string::npos);
        EXPECT_EQ(text.size() % 4, 0u);

        const DecodedPng png = decodePng(Common::base64Decode(text));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, static_cast<png_uint_32>(c.width));
        EXPECT_EQ(png.height, static_cast<png_uint_32>(c.height));
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        EXPECT_EQ(png.colourType, c.colourType);
        // Vector equality covers the length too: 5 × 3 RGB pixels have to give exactly 45 bytes,
        // with no padding between rows.
        EXPECT_EQ(png.rows, pngOrder(image, c.sampleBytes));
    }
}

TEST(JsonUploadTestPatternAdapter, RefusedUploadsSendNothing) {
    struct RefusedCase {
        const char* name;
        image_t image;
        std::wstring fileName;
        const char* message;
    };
    // The second case breaks two rules at once and expects the file name message, which fixes the
    // order of the checks: file name first, then the image.
    RefusedCase cases[] = {
        {"file name", patternImage(RGB_8, 2, 2), L"x.png",
         "Deprecated API parameter; filename is no longer accepted, only image_t"},
        {"file name and no image", image_t(), L"C:\\patterns\\grid.png",
         "Deprecated API parameter; filename is no longer accepted, only image_t"},
        {"float image", patternImage(RGB_FLOAT, 2, 2), L"", "Unable to encode the test pattern as PNG"},
        {"32-bit image", patternImage(GREY_32, 3, 1), L"", "Unable to encode the test pattern as PNG"},
        {"empty image", image_t(), L"", "Unable to encode the test pattern as PNG"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommunicator communicator(L"dev:1");
        answerWith(communicator, "0");
        JsonUploadTestPattern upload(&communicator);
        // The inner handler inspects the exception and rethrows it, so EXPECT_THROW still sees the
        // type, and an upload that returns normally fails as well.
        EXPECT_THROW(
            {
                try {
                    upload.uploadTestPattern(c.image, c.fileName, L"n", 1);
                } catch (const DeviceException& e) {
                    EXPECT_EQ(messageOf(e), c.message);
                    EXPECT_GT(e.getLine(), 0);
                    throw;
                }
            },
            DeviceException);
        EXPECT_EQ(communicator.written(), "");
    }
}

TEST(JsonUploadTestPatternAdapter, TheUploadTimesBothEncodings) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The handler is global and captures locals by reference, so it has to be replaced before this
    // test returns. The checks made while it is installed are EXPECT, which does not leave the
    // function early.
    Instrumentation::setGlobalLogMessageHandler([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    ScriptedCommunicator communicator(L"dev:1");
    answerWith(communicator, "0");
    JsonUploadTestPattern upload(&communicator);
    upload.uploadTestPattern(patternImage(RGB_8, 8, 8), L"", L"", 2);
    const std::vector<std::string> seen = lines;
    // Emptied so that the refused upload's lines can be judged apart from those of the successful
    // one.
    lines.clear();
    EXPECT_THROW(upload.uploadTestPattern(patternImage(RGB_8, 8, 8), L"a.png", L"", 2), DeviceException);
    const std::vector<std::string> refused = lines;
    Instrumentation::setGlobalLogMessageHandler({});

    // Gives the index of the first line holding both the scope name and the text, or -1. Once
    // begin is known to be at least 0, the strictly rising comparisons below also prove that the
    // later lines exist.
    const auto position = [&seen](const std::string& text) {
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (seen[i].find("JSONUploadTestPattern") != std::string::npos && seen[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    const int begin = position("Begin");
    const int written = position("Written PNG Image to buffer");
    const int encoded = position("Finished Base64 encoding");
    const int end = position("End");
    EXPECT_GE(begin, 0);
    EXPECT_GT(written, begin);
    EXPECT_GT(encoded, written);
    EXPECT_GT(end, encoded);
    ASSERT_FALSE(refused.empty()) << "the scope is open before the file name is checked";
    for (const std::string& line : refused)
        EXPECT_EQ(line.find("Written PNG"), std::string::npos) << line;
}

}  // namespace
