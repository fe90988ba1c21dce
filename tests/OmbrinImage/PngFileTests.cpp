/*
 * Tests reading and writing PNG files through image_t. The reading tests assemble files with
 * PngBytes, some correct and some damaged, and expect either exact pixels or the empty image with
 * the caller's text left alone. The writing tests encode an image, read it back with the project's
 * reader and often also with Qt, so that a mistake shared by writer and reader would still show.
 * Tests that need real files use the PngFiles fixture, which gives each its own folder. One test
 * watches allocation sizes and is skipped unless the build has the address sanitizer.
 */
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/PixelConversion.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "PngBytes.h"

#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (GCC installs no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                         void (*freed)(const volatile void*));
// Defined only when the compiler announces the address sanitizer; the allocation test and its
// helpers depend on it.
#define OMBRIN_TESTS_SEE_ALLOCATIONS 1
#endif

namespace {

using PngBytes::Bytes;

// Builds an image from literal bytes. The size check catches a test whose byte list does not match
// its format, which would make the copy read past the vector; Copy lets the caller pass a
// temporary.
image_t imageOf(std::int32_t format, int width, int height, const Bytes& bytes) {
    EXPECT_EQ(std::int64_t(bytes.size()), imageSizeInBytes(format, width, height));
    return image_t(format, width, height, const_cast<std::uint8_t*>(bytes.data()), ImageBufferMode::Copy);
}

Bytes pixelsOf(const image_t& image) {
    // An image without a buffer gives an empty vector, so a failed read shows up as a plain
    // mismatch and no null pointer is used.
    if (!image.hasPixels())
        return {};
    return Bytes(image.pixels(), image.pixels() + image.sizeInBytes());
}

// What the reader returns on failure: format and size are all 0, unlike an image made with an
// invalid code, which keeps its size.
void expectEmpty(const image_t& image) {
    EXPECT_EQ(image.format(), 0);
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_FALSE(image.hasPixels());
}

// Where the chunk `type` starts in a PNG, or npos.
std::size_t findChunk(const Bytes& png, const std::string& type) {
    // Chunks start after the 8 signature bytes.
    std::size_t pos = 8;
    // Length and type take 8 bytes, so a shorter rest cannot hold another chunk and the search
    // ends.
    while (pos + 8 <= png.size()) {
        const std::uint32_t length = PngBytes::bigEndian32(&png[pos]);
        if (std::string(png.begin() + std::ptrdiff_t(pos + 4), png.begin() + std::ptrdiff_t(pos + 8)) == type)
            return pos;
        // Steps over length, type and CRC, 4 bytes each, plus the data. An IHDR at 8 has 13 data
        // bytes, so the next chunk starts at 8 + 12 + 13 = 33.
        pos += 12 + length;
    }
    return std::string::npos;
}

class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep tests that run at the same time in separate
        // folders.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("OmbrinImage-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears what an earlier run with the same process id may have left, as a stale file could
        // make an existence check fail.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

// ---- reading files made by hand

TEST(PngRead, GreyOfFourBitsReadsAsGrey8) {
    // 3 x 2, four bits a sample, packed from the high nibble: rows (0, 5, 15) and (1, 2, 3).
    const Bytes png = PngBytes::concat({PngBytes::signature(), PngBytes::header(3, 2, 4, 0),
                                        PngBytes::imageData({0, 0x05, 0xF0, 0, 0x12, 0x30}), PngBytes::end()});
    // There is no text chunk in this file, so the string has to come back as it went in.
    std::string text = "untouched";
    const image_t image = readPngFromBuffer(png, text);
    ASSERT_EQ(image.format(), GREY_8);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    // Four bits widen by repeating the digit, so 5 becomes 0x55 and 15 becomes 0xFF. Three samples
    // fill a byte and a half; the low half of each row's second byte is padding and must not turn
    // into a pixel.
    EXPECT_EQ(pixelsOf(image), (Bytes{0x00, 0x55, 0xFF, 0x11, 0x22, 0x33}));
    EXPECT_EQ(text, "untouched");
}

TEST(PngRead, SixteenBitSamplesBecomeLittleEndian) {
    // One RGBA pixel 0x1234, 0x5678, 0x9ABC, 0xDEF0 (big-endian in the file); a Sub filter on
    // the second, grey-and-alpha file.
    const Bytes rgba =
        PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 16, 6),
                          PngBytes::imageData({0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}), PngBytes::end()});
    std::string text;
    const image_t image = readPngFromBuffer(rgba, text);
    ASSERT_EQ(image.format(), RGBA_16);
    // Each pair of bytes is swapped, since image_t holds 16-bit samples low byte first.
    EXPECT_EQ(pixelsOf(image), (Bytes{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}));

    const Bytes greyAlpha = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, 8, 4), PngBytes::imageData({1, 10, 20, 5, 5}), PngBytes::end()});
    const image_t ga = readPngFromBuffer(greyAlpha, text);
    ASSERT_EQ(ga.format(), GREY_ALPHA_8);
    // The Sub filter adds the byte one pixel back, here two bytes: 10 + 5 = 15 and 20 + 5 = 25.
    EXPECT_EQ(pixelsOf(ga), (Bytes{10, 20, 15, 25}));
}

TEST(PngRead, PalettesExpandToRgbWithoutAlpha) {
    const Bytes palette = PngBytes::chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255});
    const Bytes rows = PngBytes::imageData({0, 0b00011000});  // 2-bit indices 0, 1, 2, 0
    std::string text;
    const image_t plain = readPngFromBuffer(
        PngBytes::concat({PngBytes::signature(), PngBytes::header(4, 1, 2, 3), palette, rows, PngBytes::end()}), text);
    ASSERT_EQ(plain.format(), RGB_8);
    const Bytes expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0};
    EXPECT_EQ(pixelsOf(plain), expected);

    // A transparency chunk: the layout still comes from the colour type, no row grows.
    const image_t transparent =
        readPngFromBuffer(PngBytes::concat({PngBytes::signature(), PngBytes::header(4, 1, 2, 3), palette,
                                            PngBytes::chunk("tRNS", {0, 128}), rows, PngBytes::end()}),
                          text);
    ASSERT_EQ(transparent.format(), RGB_8);
    EXPECT_EQ(pixelsOf(transparent), expected);
}

TEST(PngRead, TheFirstXmlTextBeforeTheImageDataIsReturned) {
    // One row for a 1 x 1 grey image: the filter byte and the sample 7. The files below share it
    // and differ only in their text chunks.
    const Bytes rows = PngBytes::imageData({0, 7});
    const Bytes twoTexts = PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0),
                                             PngBytes::text("xml", "<blend a=\"1\"/>"),
                                             PngBytes::text("Comment", "second"), rows, PngBytes::end()});
    std::string text = "old";
    ASSERT_EQ(readPngFromBuffer(twoTexts, text).format(), GREY_8);
    EXPECT_EQ(text, "<blend a=\"1\"/>");

    // Other tools put texts of their own first ("Software", "date:create"): those are skipped.
    const Bytes toolFirst =
        PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0), PngBytes::text("Software", "an editor"),
                          PngBytes::text("xml", "<b/>"), PngBytes::text("xml", "<second/>"), rows, PngBytes::end()});
    // Set again before each read, so that a value left from the last file cannot pass for a
    // result.
    text = "old";
    ASSERT_EQ(readPngFromBuffer(toolFirst, text).format(), GREY_8);
    EXPECT_EQ(text, "<b/>");

    struct Case {
        const char* what;
        Bytes png;
    };
    // The keyword has to match as a whole, and the chunk has to come before the image data. In
    // each of these files the image still reads and the text stays as it was.
    const Case none[] = {
        {"another keyword only", PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0),
                                                   PngBytes::text("Title", "t"), rows, PngBytes::end()})},
        {"a keyword that only starts with xml",
         PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0), PngBytes::text("xmlx", "<x/>"), rows,
                           PngBytes::end()})},
        {"xml after the image data", PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0), rows,
                                                       PngBytes::text("xml", "<late/>"), PngBytes::end()})},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.what);
        text = "old";
        ASSERT_EQ(readPngFromBuffer(c.png, text).format(), GREY_8);
        EXPECT_EQ(text, "old");
    }
}

TEST(PngRead, BrokenAndHostileFilesGiveTheEmptyImage) {
    const Bytes good = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    Bytes badCrc = good;
    // 8 signature bytes, 8 for length and type and 13 of data put the first CRC byte at offset 29.
    badCrc[8 + 8 + 13] ^= 0xFF;  // the IHDR's CRC
    Bytes notPng = good;
    notPng[1] = 'Q';
    // Signature and IHDR end at 33, so 40 bytes stop inside the length and type of the IDAT chunk.
    const Bytes truncated(good.begin(), good.begin() + 40);
    // The header promises two rows and the data holds one.
    const Bytes tooShortRows = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 2, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    // 100000 x 100000 grey claims 10^10 bytes from a file of a few dozen.
    const Bytes huge = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(100000, 100000, 8, 0), PngBytes::imageData({0, 1}), PngBytes::end()});
    const Bytes tooWide = PngBytes::concat({PngBytes::signature(), PngBytes::header((1u << 20) + 1, 1, 8, 0),
                                            PngBytes::imageData({0, 1}), PngBytes::end()});
    const Bytes zeroWidth = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(0, 1, 8, 0), PngBytes::imageData({0}), PngBytes::end()});
    // Colour type 2 is RGB, for which PNG allows 8 or 16 bits a sample but not 4.
    const Bytes badDepth = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(1, 1, 4, 2), PngBytes::imageData({0, 0}), PngBytes::end()});

    // The first two entries are a file with no bytes at all and one that is just the signature.
    const std::vector<Bytes> cases = {Bytes(),   Bytes(good.begin(), good.begin() + 8),
                                      badCrc,    notPng,
                                      truncated, tooShortRows,
                                      huge,      tooWide,
                                      zeroWidth, badDepth};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::string text = "kept";
        expectEmpty(readPngFromBuffer(cases[i], text));
        // A failed read must not touch the caller's text.
        EXPECT_EQ(text, "kept");
    }
    std::string text;
    // The undamaged file reads, so it is the damage that made its altered copies fail.
    EXPECT_EQ(readPngFromBuffer(good, text).format(), GREY_8);
}

// A refused file says why, from memory and from a stream, and nothing is printed: the PNG
// library's words go into the reason instead of onto the standard error of the program.
TEST(PngRead, ARefusalSaysWhyAndPrintsNothing) {
    const Bytes good = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    Bytes badCrc = good;
    badCrc[8 + 8 + 13] ^= 0xFF;  // the IHDR's CRC
    Bytes badDataCrc = good;
    const std::size_t data = findChunk(good, "IDAT");
    // The chunk's data starts 8 bytes after the chunk and runs for the length stored at its start,
    // so this is the first byte of its CRC.
    badDataCrc[data + 8 + PngBytes::bigEndian32(&good[data])] ^= 0xFF;  // the IDAT's CRC
    Bytes notPng = good;
    notPng[1] = 'Q';
    const Bytes badDepth = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(1, 1, 4, 2), PngBytes::imageData({0, 0}), PngBytes::end()});
    const Bytes tooShortRows = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 2, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    const Bytes cut(good.begin(), good.begin() + 40);
    const Bytes huge = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(100000, 100000, 8, 0), PngBytes::imageData({0, 1}), PngBytes::end()});
    // A gamma chunk of the wrong length and a text chunk with a bad CRC only warn (and are
    // dropped): the image reads.
    Bytes badText = PngBytes::text("xml", "<blend/>");
    // The last byte of a chunk belongs to its CRC, so the text itself stays intact while its
    // checksum fails.
    badText.back() ^= 0xFF;
    const Bytes warned =
        PngBytes::concat({PngBytes::signature(), PngBytes::header(2, 1, 8, 0), PngBytes::chunk("gAMA", {0, 1, 2}),
                          badText, PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    struct Case {
        const char* name;
        const Bytes* png;
        // Also decides the expected image: an empty reason means that the file reads as GREY_8,
        // another one that it is refused.
        std::string reason;
    };
    const Case cases[] = {
        {"a bad header CRC", &badCrc, "IHDR: CRC error"},
        {"a bad data CRC", &badDataCrc, "IDAT: CRC error"},
        {"no signature", &notPng, "not a PNG file (no PNG signature)"},
        {"a bad bit depth", &badDepth, "Invalid IHDR data"},
        {"rows missing", &tooShortRows, "Not enough image data"},
        {"cut short", &cut, "Read Error"},
        {"too large", &huge,
         "the image of 100000 x 100000 pixels is empty, larger than the reader takes or than the file could hold, "
         "or of a layout it does not read"},
        {"warnings only", &warned, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // Starts with old words so that a successful read is seen to clear the reason and not
        // merely leave it.
        std::string reason = "old";
        // Covers both reads. The capture has to be ended in each round, which GetCapturedStderr
        // below does, before the next one can start.
        testing::internal::CaptureStderr();
        const image_t fromBuffer = readPngFromBuffer(*c.png, text, reason);
        EXPECT_EQ(reason, c.reason);
        // Set back so that the stream reader must give the reason itself and cannot pass on the
        // one from the buffer.
        reason = "old";
        std::istringstream stream(std::string(c.png->begin(), c.png->end()));
        const image_t fromStream = readPngFromStream(stream, text, reason);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Also holds for the file that only warns: its xml chunk has a bad CRC and is dropped, so
        // no text comes back.
        EXPECT_EQ(text, "");
        EXPECT_EQ(fromBuffer.format(), c.reason.empty() ? GREY_8 : 0);
        EXPECT_EQ(fromStream.format(), c.reason.empty() ? GREY_8 : 0);
    }
}

#if defined(OMBRIN_TESTS_SEE_ALLOCATIONS)
// The largest block allocated since the test reset it, seen through the address sanitizer's
// allocation hook (libpng allocates with malloc, out of reach of operator new).
std::atomic<std::size_t> g_largestAllocation{0};
// Runs inside the allocator, on whichever thread allocates, so it must not allocate and uses just
// an atomic. When the exchange fails, largest is loaded with the current value, and the loop ends
// once that is no smaller than size.
void recordAllocation(const volatile void*, std::size_t size) {
    std::size_t largest = g_largestAllocation.load();
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
}
// The hooks are installed as a pair; frees do not matter to this test.
void ignoreFree(const volatile void*) {}
#endif

// A file of a few dozen bytes whose header or chunk claims a gigabyte is refused before the
// gigabyte is taken: what the file claims is held against the bytes it has.
TEST(PngRead, AFewBytesCannotClaimGigabytes) {
#if !defined(OMBRIN_TESTS_SEE_ALLOCATIONS)
    GTEST_SKIP() << "the sizes of allocations are seen through the address sanitizer's hook";
#else
    // A static, so the hooks are installed once even if the test is repeated in one process. The
    // call returns 0 when it cannot install them.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(recordAllocation, ignoreFree) != 0;
    ASSERT_TRUE(installed);
    // A text chunk whose length says 1 GiB, cut off after its keyword.
    const Bytes hugeText = PngBytes::concat({PngBytes::signature(), PngBytes::header(1, 1, 8, 0),
                                             Bytes{0x40, 0, 0, 0, 't', 'E', 'X', 't', 'x', 'm', 'l', 0, 'a'}});
    // 32768 x 32768 grey is 1 GiB of pixels; the image data holds one row.
    Bytes row(32769, 0);
    // The row of 32769 bytes is one filter byte and 32768 samples, so the file is honest about one
    // row and lacks the other 32767.
    const Bytes hugeImage = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(32768, 32768, 8, 0), PngBytes::imageData(row), PngBytes::end()});
    // 16 MiB leaves ample room for the reader's ordinary buffers and is a 64th of the gigabyte
    // claimed.
    constexpr std::size_t kLimit = std::size_t(16) << 20;
    for (const Bytes* png : {&hugeText, &hugeImage}) {
        SCOPED_TRACE(png == &hugeText ? "text chunk" : "image");
        std::string text = "kept";
        // Reset right before the read, so that the allocations of the test itself are not counted.
        // The stream below is likewise built before its reset.
        g_largestAllocation = 0;
        expectEmpty(readPngFromBuffer(*png, text));
        EXPECT_LT(g_largestAllocation.load(), kLimit);
        std::istringstream stream(std::string(png->begin(), png->end()));
        g_largestAllocation = 0;
        expectEmpty(readPngFromStream(stream, text));
        EXPECT_LT(g_largestAllocation.load(), kLimit);
        // Checked after both reads: the text chunk that was cut off must not deliver its first
        // bytes.
        EXPECT_EQ(text, "kept");
    }
#endif
}

// The bound on what a file may claim leaves room for what deflate really packs: a megabyte of
// zeros in about a kilobyte reads, from memory and from a stream.
TEST(PngRead, TightlyPackedFilesStillRead) {
    const Bytes zeros(1024 * 1024, 0);
    Bytes dense;
    ASSERT_TRUE(writePngToBuffer(dense, imageOf(GREY_8, 1024, 1024, zeros)));
    // Makes sure that the file really is packed tightly, at most 2097 bytes for 1048576 zeros.
    // Otherwise the reads below would pass without coming near the bound.
    ASSERT_GT(zeros.size(), 500 * dense.size());
    std::string text;
    EXPECT_EQ(pixelsOf(readPngFromBuffer(dense, text)), zeros);
    std::istringstream stream(std::string(dense.begin(), dense.end()));
    EXPECT_EQ(pixelsOf(readPngFromStream(stream, text)), zeros);
}

TEST(PngRead, AThrowingStreamDoesNotEscape) {
    const Bytes good = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    // 45 bytes end four bytes into the data of the IDAT chunk, so the stream runs dry in the
    // middle of a read.
    const std::string cut(good.begin(), good.begin() + 45);
    std::istringstream stream(cut);
    // With these flags the stream throws as soon as a read hits the end. The exception starts
    // below the PNG library's C code, and readPngFromStream has to turn it into the ordinary empty
    // image.
    stream.exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
    std::string text = "kept";
    // Declared outside the macro so that the result can be checked after it.
    image_t image;
    EXPECT_NO_THROW(image = readPngFromStream(stream, text));
    expectEmpty(image);
    EXPECT_EQ(text, "kept");
}

TEST(PngRead, ReadsFromTheStreamsPosition) {
    const Bytes good = PngBytes::concat(
        {PngBytes::signature(), PngBytes::header(2, 1, 8, 0), PngBytes::imageData({0, 1, 2}), PngBytes::end()});
    std::string data = "leading bytes";
    data.append(good.begin(), good.end());
    std::istringstream stream(data);
    // "leading bytes" is 13 characters long, so the signature starts here. A reader that went back
    // to the start of the stream would find no PNG.
    stream.seekg(13);
    std::string text;
    const image_t image = readPngFromStream(stream, text);
    ASSERT_EQ(image.format(), GREY_8);
    EXPECT_EQ(pixelsOf(image), (Bytes{1, 2}));
}

// ---- writing

TEST(PngWrite, Rgba16WithTextRoundTrips) {
    const Bytes pixels = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x02,
                          0x00, 0x03, 0x00, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                          0x11, 0x22, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    const image_t image = imageOf(RGBA_16, 2, 2, pixels);
    // Bytes already in the vector show that the writer appends and does not replace.
    Bytes png = {0xC0, 0xFF, 0xEE};
    ASSERT_TRUE(writePngToBuffer(png, image, "<blend/>"));

    // What stood in the vector stays in front; then the signature, the header and the text,
    // before the image data, in exactly these bytes.
    const Bytes expectedStart = {
        0xC0, 0xFF, 0xEE, 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                                // signature
        0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,  // IHDR
        0x10, 0x06, 0x00, 0x00, 0x00, 0x22, 0x26, 0xD1, 0x67,                                            //
        0x00, 0x00, 0x00, 0x0C, 0x74, 0x45, 0x58, 0x74, 0x78, 0x6D, 0x6C, 0x00, 0x3C, 0x62, 0x6C, 0x65,  // tEXt
        0x6E, 0x64, 0x2F, 0x3E, 0xA5, 0xA7, 0x90, 0xA7};
    // Leaves room for at least the length and type of the next chunk, and keeps the comparison
    // below inside the vector.
    ASSERT_GE(png.size(), expectedStart.size() + 8);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + std::ptrdiff_t(expectedStart.size())), expectedStart);
    // Drops the three bytes in front, since findChunk and the readers expect the signature first.
    const Bytes file(png.begin() + 3, png.end());
    // The image data has to follow the text directly: 8 + 25 + 24 = 57 bytes come before it.
    EXPECT_EQ(findChunk(file, "IDAT"), expectedStart.size() - 3);

    std::string text;
    const image_t back = readPngFromBuffer(file, text);
    EXPECT_EQ(back.format(), RGBA_16);
    EXPECT_EQ(back.width(), 2);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(pixelsOf(back), pixels);
    EXPECT_EQ(text, "<blend/>");

    // Qt's reader sees the same 16-bit samples.
    const QImage qt = QImage::fromData(file.data(), int(file.size()), "PNG");
    ASSERT_FALSE(qt.isNull());
    const QRgba64 first = qt.pixelColor(0, 0).rgba64();
    // The first two pixel bytes are 0x34 and 0x12, which is 0x1234 with the low byte first.
    EXPECT_EQ(first.red(), 0x1234);
    EXPECT_EQ(first.green(), 0xFFFF);
    EXPECT_EQ(first.blue(), 0x0000);
    EXPECT_EQ(first.alpha(), 0x8000);
    const QRgba64 last = qt.pixelColor(1, 1).rgba64();
    EXPECT_EQ(last.blue(), 0xFFFF);
    EXPECT_EQ(last.alpha(), 0xFFFF);
}

TEST(PngWrite, TextStopsAtItsFirstZeroByteAndAnEmptyTextWritesNoChunk) {
    const image_t image = imageOf(GREY_8, 1, 1, {9});
    Bytes plain;
    ASSERT_TRUE(writePngToBuffer(plain, image, ""));
    EXPECT_EQ(findChunk(plain, "tEXt"), std::string::npos);
    Bytes noText;
    ASSERT_TRUE(writePngToBuffer(noText, image));
    // Leaving the text out must give the same file as passing an empty one.
    EXPECT_EQ(noText, plain);

    Bytes cut;
    // The explicit length of 5 keeps the zero byte and the "cd" behind it in the string. Without
    // it the literal would end at "ab" and the test would show nothing.
    ASSERT_TRUE(writePngToBuffer(cut, image, std::string("ab\0cd", 5)));
    std::string text;
    ASSERT_EQ(readPngFromBuffer(cut, text).format(), GREY_8);
    EXPECT_EQ(text, "ab");
}

TEST(PngWrite, EveryWritableLayoutRoundTrips) {
    struct Case {
        std::int32_t format;
        QImage::Format qtFormat;
    };
    // The Qt format shows which channels and depth the file really has, which a round trip through
    // our own reader could not. RGBA_16 is missing here because the test with the text covers it.
    const Case cases[] = {{RGB_8, QImage::Format_RGB32},         {RGBA_8, QImage::Format_ARGB32},
                          {GREY_8, QImage::Format_Grayscale8},   {GREY_ALPHA_8, QImage::Format_ARGB32},
                          {RGB_16, QImage::Format_RGBX64},       {GREY_16, QImage::Format_Grayscale16},
                          {GREY_ALPHA_16, QImage::Format_RGBA64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const int width = 3, height = 2;
        Bytes pixels(std::size_t(imageSizeInBytes(c.format, width, height)));
        // The largest case, RGB_16, has 36 bytes. An odd factor makes them all different, so
        // swapped channels, rows or sample bytes are noticed.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t(i * 37 + 11);
        const image_t image = imageOf(c.format, width, height, pixels);
        Bytes png;
        ASSERT_TRUE(writePngToBuffer(png, image));
        std::string text;
        const image_t back = readPngFromBuffer(png, text);
        EXPECT_EQ(back.format(), c.format);
        EXPECT_EQ(pixelsOf(back), pixels);

        const QImage qt = QImage::fromData(png.data(), int(png.size()), "PNG");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(qt.format(), c.qtFormat);
        EXPECT_EQ(qt.width(), width);
        EXPECT_EQ(qt.height(), height);
    }
}

TEST(PngWrite, OtherDepthsAreNotWrittenIntoMemory) {
    // The four bytes are 1.0f in little-endian order.
    const image_t greyFloat = imageOf(GREY_FLOAT, 1, 1, {0, 0, 0x80, 0x3F});
    Bytes png = {1, 2, 3};
    EXPECT_FALSE(writePngToBuffer(png, greyFloat, "<x/>"));
    // A refusal must leave the vector as it was, without a signature or header already appended.
    // The failures that follow are held to the same.
    EXPECT_EQ(png, (Bytes{1, 2, 3}));
    EXPECT_FALSE(writePngToBuffer(png, image_t(RGBA_32, 1, 1)));
    EXPECT_FALSE(writePngToBuffer(png, image_t()));
    EXPECT_EQ(png, (Bytes{1, 2, 3}));

    // Pixels moved away, a zero size: nothing to encode.
    image_t moved(GREY_8, 2, 2);
    image_t taken(std::move(moved));
    // The moved-from image still reports GREY_8 and 2 x 2, so the writer has to look at the pixels
    // and not only at format and size.
    EXPECT_FALSE(writePngToBuffer(png, moved));
    // The opposite case: a zero-sized image does have a buffer, but PNG allows no zero width.
    EXPECT_FALSE(writePngToBuffer(png, image_t(GREY_8, 0, 3)));
}

TEST_F(PngFiles, FloatImageIsWrittenAsSixteenBitGrey) {
    // 2.0 lies outside the range of 0 to 1 and has to be clamped to full white.
    const float samples[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    Bytes bytes(sizeof samples);
    std::memcpy(bytes.data(), samples, sizeof samples);
    const image_t image = imageOf(GREY_FLOAT, 2, 2, bytes);
    const std::string file = path("grey.png");
    // Writing to a file converts depths that PNG cannot hold, whereas writePngToBuffer refuses the
    // same format.
    ASSERT_TRUE(writePngFile(file, image));

    QImage qt(QString::fromStdString(file), "PNG");
    ASSERT_FALSE(qt.isNull());
    ASSERT_EQ(qt.format(), QImage::Format_Grayscale16);
    // Grayscale16 keeps one 16-bit number a pixel. Each row is fetched separately because Qt may
    // pad the rows.
    const auto* row0 = reinterpret_cast<const quint16*>(qt.constScanLine(0));
    const auto* row1 = reinterpret_cast<const quint16*>(qt.constScanLine(1));
    EXPECT_EQ(row0[0], 0);
    // 0.5 x 65535 = 32767.5, cut to 32767, as in the conversion tests.
    EXPECT_EQ(row0[1], 32767);
    EXPECT_EQ(row1[0], 65535);
    EXPECT_EQ(row1[1], 65535);

    std::ifstream in(file, std::ios::binary);
    std::string text = "none";
    const image_t back = readPngFromStream(in, text);
    ASSERT_EQ(back.format(), GREY_16);
    // The same samples low byte first: 32767 is 0x7FFF and so 0xFF, 0x7F.
    EXPECT_EQ(pixelsOf(back), (Bytes{0x00, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(text, "none");
}

TEST_F(PngFiles, IntegerImagesAreWrittenAsTheyAre) {
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    ASSERT_TRUE(writePngFile(path("rgb.png"), imageOf(RGB_8, 2, 2, rgb)));
    QImage qt(QString::fromStdString(path("rgb.png")), "PNG");
    ASSERT_FALSE(qt.isNull());
    // Four different colours, asked for by x and then y, would reveal swapped rows, columns or
    // channels.
    EXPECT_EQ(qt.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qt.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(qt.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(qt.pixel(1, 1), qRgb(10, 20, 30));

    // 32-bit RGBA becomes 16-bit RGBA, high bits kept.
    const Bytes rgba32 = {0x00, 0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80};
    ASSERT_TRUE(writePngFile(path("rgba32.png"), imageOf(RGBA_32, 1, 1, rgba32)));
    QImage wide(QString::fromStdString(path("rgba32.png")), "PNG");
    ASSERT_FALSE(wide.isNull());
    const QRgba64 p = wide.pixelColor(0, 0).rgba64();
    EXPECT_EQ(p.red(), 0x1234);
    EXPECT_EQ(p.green(), 0xFFFF);
    EXPECT_EQ(p.blue(), 0);
    EXPECT_EQ(p.alpha(), 0x8000);
}

TEST_F(PngFiles, FailuresGiveFalse) {
    const image_t image = imageOf(GREY_8, 1, 1, {1});
    EXPECT_FALSE(writePngFile(path("missing-folder/x.png"), image));
    // The writer does not create folders on the way to the file.
    EXPECT_FALSE(std::filesystem::exists(path("missing-folder")));
    EXPECT_FALSE(writePngFile(path("invalid.png"), image_t(0x31, 2, 2)));
    // An image without pixels has to be refused before the file is opened, or at least leave none
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path("invalid.png")));
    EXPECT_FALSE(writePngFile(path("empty.png"), image_t()));
}

}  // namespace
