#include "DeviceManager/Ombrin/image/EncodedImage.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "PngBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (GCC installs no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                         void (*freed)(const volatile void*));
#define OMBRIN_TESTS_SEE_ALLOCATIONS 1
#endif

namespace {

using PngBytes::Bytes;

// A JPEG as libjpeg writes it: `components` 1 (grey) or 3 (RGB, 4:2:0), baseline or progressive.
Bytes libjpegFile(int width, int height, int components, bool progressive, const Bytes& samples) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &samples[std::size_t(info.next_scanline) * std::size_t(width) * std::size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A smooth picture, which JPEG keeps within a few levels.
Bytes gradient(int width, int height, int components) {
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<std::uint8_t>(c == 0 ? x * 255 / (width - 1)
                                                                   : (c == 1 ? y * 255 / (height - 1) : 128)));
    return samples;
}

int largestDifference(const image_t& image, const Bytes& samples) {
    int largest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(int(image.pixels()[i]) - int(samples[i])));
    return largest;
}

// An 8 x 8 grey baseline JPEG written out by hand: every quantiser 1, one Huffman code of one
// bit for DC category 0 and one for end-of-block, so its one block ("00", padded with ones) is
// level 0, grey 128 throughout.
Bytes handWrittenGreyJpeg() {
    Bytes bytes = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    bytes.insert(bytes.end(), 64, 0x01);
    const Bytes rest = {
        0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,  // 8 x 8, one component
        0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0x00,  // DC: "0" = 0
        0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0x00,        // AC: "0" = EOB
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,  // scan
        0x3F,                                                        // 00 + padding
        0xFF, 0xD9};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// A PNG of 2 x 1 pixels of `depth` bits and colour type `type`, its samples counting up from 1.
Bytes twoPixelPng(std::uint8_t depth, std::uint8_t type, int channels, Bytes& samples) {
    Bytes filtered = {0};
    for (int i = 0; i < 2 * channels; ++i) {
        if (depth == 16) {
            filtered.push_back(static_cast<std::uint8_t>(i + 1));
            filtered.push_back(static_cast<std::uint8_t>(0x10 * (i + 1)));
            samples.push_back(static_cast<std::uint8_t>(0x10 * (i + 1)));  // little-endian in the image
            samples.push_back(static_cast<std::uint8_t>(i + 1));
        } else {
            filtered.push_back(static_cast<std::uint8_t>(0x10 * (i + 1)));
            samples.push_back(static_cast<std::uint8_t>(0x10 * (i + 1)));
        }
    }
    return PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, depth, type), PngBytes::imageData(filtered), PngBytes::end()});
}

TEST(EncodedImages, PngSamplesGiveTheFormatOfTheirChannelsAndDepth) {
    struct Case {
        std::uint8_t depth, type;
        int channels;
        std::int32_t format;
    };
    const Case cases[] = {
        {8, 0, 1, 3},   {8, 4, 2, 4},   {8, 2, 3, 1},   {8, 6, 4, 2},
        {16, 0, 1, 19}, {16, 4, 2, 20}, {16, 2, 3, 17}, {16, 6, 4, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, colour type " + std::to_string(c.type));
        Bytes samples;
        const image_t image = readImageFromBuffer(twoPixelPng(c.depth, c.type, c.channels, samples));
        ASSERT_TRUE(image.hasPixels());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.width(), 2);
        EXPECT_EQ(image.height(), 1);
        ASSERT_EQ(image.sizeInBytes(), std::int64_t(samples.size()));
        EXPECT_EQ(Bytes(image.pixels(), image.pixels() + samples.size()), samples);
    }
}

// Empty image data chunks are allowed anywhere among the others, the first place included, and
// add nothing (the sanitizer build sees the decoder's copy of an empty first chunk).
TEST(EncodedImages, EmptyPngImageDataChunksAddNothing) {
    const Bytes data = PngBytes::imageData({0, 0x10, 0x20});
    const Bytes rows = Bytes(data.begin() + 8, data.end() - 4);  // the compressed rows alone
    const Bytes empty = PngBytes::chunk("IDAT", {});
    const Bytes halves[] = {Bytes(rows.begin(), rows.begin() + 5), Bytes(rows.begin() + 5, rows.end())};
    const Bytes png = PngBytes::concat({PngBytes::signature(), PngBytes::header(2, 1, 8, 0), empty,
                                        PngBytes::chunk("IDAT", halves[0]), empty, PngBytes::chunk("IDAT", halves[1]),
                                        empty, PngBytes::end()});
    const image_t image = readImageFromBuffer(png);
    ASSERT_TRUE(image.hasPixels());
    EXPECT_EQ(image.format(), GREY_8);
    EXPECT_EQ(Bytes(image.pixels(), image.pixels() + image.sizeInBytes()), (Bytes{0x10, 0x20}));
}

TEST(EncodedImages, JpegsAsLibjpegWritesThemDecodeToGreyOrRgb) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
        std::int32_t format;
    };
    const Case cases[] = {
        {"grey baseline", 1, false, GREY_8},
        {"colour baseline, 4:2:0", 3, false, RGB_8},
        {"colour progressive", 3, true, RGB_8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes samples = gradient(64, 48, c.components);
        const image_t image = readImageFromBuffer(libjpegFile(64, 48, c.components, c.progressive, samples));
        ASSERT_TRUE(image.hasPixels());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 48);
        EXPECT_LE(largestDifference(image, samples), 8);
    }
}

TEST(EncodedImages, AJpegWrittenByHandDecodes) {
    const image_t image = readImageFromBuffer(handWrittenGreyJpeg());
    ASSERT_TRUE(image.hasPixels());
    EXPECT_EQ(image.format(), GREY_8);
    EXPECT_EQ(image.width(), 8);
    EXPECT_EQ(image.height(), 8);
    EXPECT_EQ(Bytes(image.pixels(), image.pixels() + 64), Bytes(64, 128));
}

// Announces `width` x `height` in the frame header of the hand-written JPEG, whose scan byte
// becomes 0: the decoder reads zero bits past the end of the data, so every further block is
// level 0 as well and a few bytes stand for a picture of any size.
Bytes withSize(Bytes jpeg, int width, int height) {
    jpeg[jpeg.size() - 3] = 0x00;
    const std::size_t frame = 7 + 64 + 5;  // the SOF0 height, after its marker, length and precision
    jpeg[frame] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 1] = static_cast<std::uint8_t>(height);
    jpeg[frame + 2] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 3] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// The hand-written JPEG with one more Huffman table (class 0, id 1, not used by the scan) before
// its own: 255 codes of 15 bits and 255 of 16, a valid code of 510 symbols where a table has
// room for 256.
Bytes withOversizedHuffmanTable(Bytes jpeg) {
    const std::size_t tables = 7 + 64 + 13;  // the first DHT marker, after the frame header
    Bytes extra = {0xFF, 0xC4, 0x00, 0x00, 0x01};
    for (int i = 0; i < 16; ++i)
        extra.push_back(i >= 14 ? 0xFF : 0x00);
    extra.insert(extra.end(), 510, 0x00);
    const std::size_t length = extra.size() - 2;
    extra[2] = static_cast<std::uint8_t>(length >> 8);
    extra[3] = static_cast<std::uint8_t>(length);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(tables), extra.begin(), extra.end());
    return jpeg;
}

// The JPEG with a fill byte before its start-of-image marker, which the decoder skips.
Bytes withFillByte(Bytes jpeg) {
    jpeg.insert(jpeg.begin(), 0xFF);
    return jpeg;
}

TEST(EncodedImages, BytesThatHoldNoImageGiveNoPixels) {
    const Bytes jpeg = handWrittenGreyJpeg();
    Bytes samples;
    const Bytes png = twoPixelPng(8, 2, 3, samples);
    // A 2 x 1 BMP as a paint program writes it: the decoder of that format is not built.
    const Bytes bmp = {'B',  'M',  0x3E, 0, 0, 0, 0, 0,  0, 0, 0x36, 0, 0,    0, 0x28, 0, 0,    0,    2,    0, 0,
                       0,    1,    0,    0, 0, 1, 0, 24, 0, 0, 0,    0, 0,    8, 0,    0, 0,    0x13, 0x0B, 0, 0,
                       0x13, 0x0B, 0,    0, 0, 0, 0, 0,  0, 0, 0,    0, 0xFF, 0, 0,    0, 0xFF, 0,    0,    0};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"text", Bytes{'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"a JPEG cut after its frame header", Bytes(jpeg.begin(), jpeg.begin() + 7 + 64 + 13)},
        {"a JPEG without its scan", Bytes(jpeg.begin(), jpeg.end() - 13)},
        {"a PNG cut in its image data", Bytes(png.begin(), png.end() - 20)},
        {"a 30000 x 30000 JPEG of 190 bytes", withSize(jpeg, 30000, 30000)},
        {"a 0 x 8 JPEG", withSize(jpeg, 0, 8)},
        {"a JPEG with a Huffman table of more than 256 codes", withOversizedHuffmanTable(jpeg)},
        {"the same after a fill byte", withFillByte(withOversizedHuffmanTable(jpeg))},
        {"a BMP", bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readImageFromBuffer(c.bytes).hasPixels());
    }
}

// The hand-written JPEG with three components, of which its one scan carries only the first:
// the other two planes are never decoded.
Bytes withTwoPlanesNeverScanned(const Bytes& grey) {
    const std::size_t frame = 7 + 64;  // the SOF0 marker
    Bytes jpeg(grey.begin(), grey.begin() + static_cast<std::ptrdiff_t>(frame));
    const Bytes threeComponents = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
                                   0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00};
    jpeg.insert(jpeg.end(), threeComponents.begin(), threeComponents.end());
    jpeg.insert(jpeg.end(), grey.begin() + static_cast<std::ptrdiff_t>(frame + 13), grey.end());
    return jpeg;
}

// Leaves freed blocks of the decoder's sizes filled with `pattern` on the heap.
void dirtyTheHeap(std::uint8_t pattern) {
    std::vector<void*> blocks;
    for (std::size_t size : {79u, 79u, 79u, 192u, 256u, 1024u, 4096u, 16384u, 20000u})
        for (int i = 0; i < 4; ++i) {
            void* block = std::malloc(size);
            std::memset(block, pattern, size);
            asm volatile("" : : "g"(block) : "memory");  // the filling is not optimised away
            blocks.push_back(block);
        }
    for (void* block : blocks)
        std::free(block);
}

// A JPEG whose planes are not all decoded gives the same pixels whatever the heap held before:
// the decoder's buffers start as zeros, never as memory left by others.
TEST(EncodedImages, PlanesNoScanFilledDoNotShowWhatTheHeapHeld) {
    const Bytes jpeg = withTwoPlanesNeverScanned(handWrittenGreyJpeg());
    dirtyTheHeap(0x00);
    const image_t clean = readImageFromBuffer(jpeg);
    ASSERT_TRUE(clean.hasPixels());
    ASSERT_EQ(clean.format(), RGB_8);
    const Bytes first(clean.pixels(), clean.pixels() + clean.sizeInBytes());
    for (std::uint8_t pattern : {0xFF, 0xA5, 0x5A}) {
        SCOPED_TRACE(int(pattern));
        dirtyTheHeap(pattern);
        const image_t again = readImageFromBuffer(jpeg);
        ASSERT_TRUE(again.hasPixels());
        EXPECT_EQ(Bytes(again.pixels(), again.pixels() + again.sizeInBytes()), first);
    }
}

#if defined(OMBRIN_TESTS_SEE_ALLOCATIONS)
// The largest block allocated since the test reset it, seen through the address sanitizer's
// hook.
std::atomic<std::size_t> g_largestAllocation{0};
void recordAllocation(const volatile void*, std::size_t size) {
    std::size_t largest = g_largestAllocation.load();
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
}
void ignoreFree(const volatile void*) {}
#endif

// A few bytes of PNG that claim a GiB, in a chunk's length or in the header, make the decoder
// allocate nothing of that size: they give no pixels.
TEST(EncodedImages, AFewPngBytesCannotClaimGigabytes) {
    Bytes samples;
    const Bytes small = twoPixelPng(16, 0, 1, samples);
    // An image data chunk of 0x49444100 bytes after the image's own, cut off after its type.
    Bytes hugeChunk(small.begin(), small.end() - 12);
    const Bytes claim = {0x49, 0x44, 0x41, 0x00, 'I', 'D', 'A', 'T', 0xAE, 0x60, 0x82};
    hugeChunk.insert(hugeChunk.end(), claim.begin(), claim.end());
    // 16384 x 16384 RGBA is 1 GiB of pixels; the image data holds one row.
    const Bytes hugeImage = PngBytes::concat({PngBytes::signature(), PngBytes::header(16384, 16384, 8, 6),
                                              PngBytes::imageData(Bytes(1 + 16384 * 4, 0)), PngBytes::end()});
    // The largest header a PNG may have, whose rows' size passes any 64-bit number.
    const Bytes largest = PngBytes::concat({PngBytes::signature(), PngBytes::header(0x7FFFFFFF, 0x7FFFFFFF, 16, 6),
                                            PngBytes::imageData(Bytes(1, 0)), PngBytes::end()});
    const Bytes* const claims[] = {&hugeChunk, &hugeImage, &largest};
    for (const Bytes* png : claims) {
        SCOPED_TRACE(png == &hugeChunk ? "chunk" : png == &hugeImage ? "header" : "largest header");
        EXPECT_FALSE(readImageFromBuffer(*png).hasPixels());
#if defined(OMBRIN_TESTS_SEE_ALLOCATIONS)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(recordAllocation, ignoreFree) != 0;
        ASSERT_TRUE(installed);
        g_largestAllocation = 0;
        EXPECT_FALSE(readImageFromBuffer(*png).hasPixels());
        EXPECT_LT(g_largestAllocation.load(), std::size_t(16) << 20);
#endif
    }
}

}  // namespace
