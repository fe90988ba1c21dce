/*
 * Checks how image_t owns, sizes, copies, moves and clears its pixel buffer, and that the pixel
 * accessors refuse an image whose format is not their own. To tell adopting from borrowing, a test
 * hands an array to watch(), lets images take it and go out of scope, then reads g_watchedFrees,
 * which the replaced operator delete[] raises. The watch has to start before the image can free
 * the array and end before the allocator can hand the same address out again. The accessor tests
 * build small images and compare single bytes, so they also fix the order of rows, channels and
 * sample bytes.
 */
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

// The program's array new and delete, replaced so that the tests can count how often one
// watched array is freed. Everything else passes straight through to malloc and free.
namespace {
std::atomic<void*> g_watched{nullptr};
std::atomic<int> g_watchedFrees{0};

// Starts a new watch with the count at zero. Passing nullptr ends it, because operator delete[]
// does not count null pointers.
void watch(void* bytes) {
    g_watchedFrees = 0;
    g_watched = bytes;
}
}  // namespace

void* operator new[](std::size_t size) {
    // malloc(0) may return null, which would look like a failed allocation here, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
    // Deleting a null array is legal and g_watched is null while nothing is watched, so without
    // the test of p each such delete would be counted.
    if (p && p == g_watched.load())
        ++g_watchedFrees;
    std::free(p);
}
// The compiler may call this sized form instead of the plain one. Forwarding keeps the count right
// for both, one free counted once.
void operator delete[](void* p, std::size_t) noexcept {
    operator delete[](p);
}

namespace {

TEST(ImageContainer, EmptyImageHasNothing) {
    image_t image;
    EXPECT_EQ(image.format(), 0);
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_FALSE(image.hasPixels());
    EXPECT_EQ(image.pixels(), nullptr);
}

TEST(ImageContainer, InvalidCodeKeepsSizeButHoldsNoPixels) {
    // None of these joins a layout of 1 to 4 with a depth code of 0x00, 0x10, 0x20 or 0x40, the
    // combinations the conversion tests use. 0x05 has no such layout, for example, and 0x31 no
    // such depth.
    for (std::int32_t code : {0x31, 0x05, 0x00, 0x40, 0x83, -1}) {
        SCOPED_TRACE(code);
        image_t image(code, 4, 4, nullptr, ImageBufferMode::Copy);
        EXPECT_EQ(image.format(), 0);
        EXPECT_EQ(image.width(), 4);
        EXPECT_EQ(image.height(), 4);
        EXPECT_FALSE(image.hasPixels());
    }
}

TEST(ImageContainer, SizesFollowLayoutAndDepth) {
    struct Case {
        std::int32_t code;
        int bytes;
    };
    // Expected bytes are channels times bytes per sample: RGB_16 is 3 x 2 = 6, GREY_ALPHA_FLOAT 2
    // x 4 = 8. An invalid code gives 0, which the loop also uses as the expected answer of
    // isValidImageFormat.
    const Case cases[] = {{RGB_8, 3},      {RGBA_8, 4},      {GREY_8, 1},     {GREY_ALPHA_8, 2},
                          {RGB_16, 6},     {RGBA_16, 8},     {GREY_16, 2},    {GREY_ALPHA_16, 4},
                          {RGB_32, 12},    {RGBA_32, 16},    {GREY_32, 4},    {GREY_ALPHA_32, 8},
                          {RGB_FLOAT, 12}, {RGBA_FLOAT, 16}, {GREY_FLOAT, 4}, {GREY_ALPHA_FLOAT, 8},
                          {0x31, 0},       {0x05, 0},        {0x0F, 0},       {0x50 | 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(bytesPerPixel(c.code), c.bytes);
        EXPECT_EQ(isValidImageFormat(c.code), c.bytes != 0);
    }
    // A signed 64-bit product: 65536 x 65536 RGBA_FLOAT pixels are 2^36 bytes.
    EXPECT_EQ(imageSizeInBytes(RGBA_FLOAT, 65536, 65536), std::int64_t(1) << 36);
}

TEST(ImageContainer, ZeroSizedImageHasAnEmptyBuffer) {
    image_t wide(GREY_16, 5, 0);
    image_t tall(GREY_16, 0, 5);
    // A valid format with a zero side still counts as having pixels. hasPixels() therefore tells a
    // missing buffer from an empty one, and callers that need bytes must check the size too.
    EXPECT_TRUE(wide.hasPixels());
    EXPECT_TRUE(tall.hasPixels());
    EXPECT_EQ(wide.sizeInBytes(), 0);
}

TEST(ImageContainer, CopyModeCopiesExactlyTheImageBytes) {
    std::uint8_t source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    image_t image(RGB_8, 2, 2, source, ImageBufferMode::Copy);
    ASSERT_TRUE(image.hasPixels());
    // A different address shows the buffer is the image's own, and the later change to source[0]
    // shows that nothing links the two.
    EXPECT_NE(image.pixels(), source);
    EXPECT_EQ(std::memcmp(image.pixels(), source, 12), 0);
    source[0] = 99;
    EXPECT_EQ(image.pixels()[0], 1);
}

TEST(ImageContainer, BorrowLeavesTheCallersBytes) {
    std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The array lives on the stack, so a delete[] on it would be an error. The watch has to stay
    // at 0 after the image is gone.
    watch(bytes);
    {
        image_t image(GREY_16, 2, 2, bytes, ImageBufferMode::Borrow);
        EXPECT_EQ(image.pixels(), bytes);
        // Writes through to the caller's array, which is read again after the block to show that
        // the change outlives the image.
        image.pixels()[0] = 42;
    }
    EXPECT_EQ(g_watchedFrees.load(), 0);
    EXPECT_EQ(bytes[0], 42);
    EXPECT_EQ(bytes[7], 8);
    watch(nullptr);
}

TEST(ImageContainer, AdoptFreesTheArrayOnce) {
    // The invalid code 0x31 is tried as well: the image reports format 0 but still owns the
    // adopted array and must free it, or the caller's memory would leak.
    for (std::int32_t code : {std::int32_t(GREY_16), std::int32_t(0x31)}) {
        SCOPED_TRACE(code);
        // 32 bytes are what 4 x 4 pixels of GREY_16 need: 16 x 2.
        auto* bytes = new std::uint8_t[32];
        watch(bytes);
        {
            image_t image(code, 4, 4, bytes, ImageBufferMode::Adopt);
            EXPECT_EQ(image.format(), code == GREY_16 ? GREY_16 : 0);
            // Ownership passes from image to moved to assigned. All three are destroyed at the end
            // of the block, yet just the last holder may free the array, so the count is 0 before
            // the brace and 1 after it.
            image_t moved(std::move(image));
            image_t assigned;
            assigned = std::move(moved);
            EXPECT_EQ(assigned.pixels(), bytes);
            EXPECT_EQ(g_watchedFrees.load(), 0);
        }
        EXPECT_EQ(g_watchedFrees.load(), 1);
        // Ends the watch before the next round, since new may return the address that was just
        // freed.
        watch(nullptr);
    }
}

TEST(ImageContainer, MoveLeavesCodeAndSizeButNoPixels) {
    image_t source(GREY_8, 3, 2);
    std::uint8_t* pixels = source.pixels();
    image_t target(std::move(source));
    EXPECT_EQ(target.pixels(), pixels);
    // Reading the moved-from image is intended here: a move takes the pixels and leaves the code
    // and the size, so format() alone does not show that pixels are present.
    EXPECT_EQ(source.format(), GREY_8);
    EXPECT_EQ(source.width(), 3);
    EXPECT_EQ(source.height(), 2);
    EXPECT_FALSE(source.hasPixels());
}

TEST(ImageContainer, MoveAssignmentFreesTheOldPixels) {
    auto* old = new std::uint8_t[4];
    watch(old);
    image_t target(GREY_8, 2, 2, old, ImageBufferMode::Adopt);
    image_t source(RGB_16, 1, 1);
    target = std::move(source);
    // The old array has to go during the assignment itself, not when target leaves its scope.
    EXPECT_EQ(g_watchedFrees.load(), 1);
    EXPECT_EQ(target.format(), RGB_16);
    EXPECT_EQ(target.width(), 1);
    EXPECT_TRUE(target.hasPixels());

    // Assigning through a second name makes this a move onto itself. An operator that freed its
    // old pixels before taking the new ones would lose them here.
    auto& self = target;
    target = std::move(self);
    EXPECT_EQ(target.format(), RGB_16);
    EXPECT_TRUE(target.hasPixels());
    watch(nullptr);
}

TEST(ImageContainer, ConvertToZeroIsADeepCopy) {
    const std::uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    image_t image(GREY_16, 2, 2, const_cast<std::uint8_t*>(bytes), ImageBufferMode::Copy);
    // Code 0 asks for the image's own format, so the result is a copy in a new buffer, as the
    // changed first byte shows.
    image_t copy = image.convertTo(0);
    EXPECT_EQ(copy.format(), GREY_16);
    EXPECT_EQ(copy.width(), 2);
    EXPECT_EQ(copy.height(), 2);
    ASSERT_TRUE(copy.hasPixels());
    EXPECT_NE(copy.pixels(), image.pixels());
    EXPECT_EQ(std::memcmp(copy.pixels(), bytes, 8), 0);
    copy.pixels()[0] = 0xEE;
    EXPECT_EQ(image.pixels()[0], 0x01);

    image_t invalid(0x31, 4, 4);
    image_t invalidCopy = invalid.convertTo(0);
    EXPECT_EQ(invalidCopy.format(), 0);
    EXPECT_FALSE(invalidCopy.hasPixels());
}

TEST(PixelAccessor, RefusesAnotherFormatBeforeAnyAccess) {
    image_t grey8(GREY_8, 2, 2);
    // Written out instead of EXPECT_THROW because the message is checked too. FAIL() is reached
    // only when the constructor does not throw.
    try {
        PixelAccessor<GREY_16> pixels(grey8);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Image accessed as improper format by PixelAccessor.");
    }
    image_t empty;
    EXPECT_THROW(ConstPixelAccessor<RGB_8> pixels(empty), std::logic_error);
    image_t rgba16(RGBA_16, 1, 1);
    EXPECT_THROW(PixelAccessor<RGBA_8> pixels(rgba16), std::logic_error);
    image_t greyFloat(GREY_FLOAT, 1, 1);
    EXPECT_NO_THROW(PixelAccessor<GREY_FLOAT> pixels(greyFloat));
    // GREY_32 and GREY_FLOAT both take 4 bytes a pixel, so the accessor must compare format codes;
    // comparing pixel sizes would let this one through.
    EXPECT_THROW(PixelAccessor<GREY_32> pixels(greyFloat), std::logic_error);
}

TEST(PixelAccessor, IndexesRowsFromTheTopInChannelOrder) {
    image_t image(RGB_8, 3, 2);
    const PixelAccessor<RGB_8> pixels(image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixels(x, y) = {{std::uint8_t(10 * y + x), std::uint8_t(100), std::uint8_t(200)}};
    // Pixel (1, 1) is pixel 4: bytes 12, 13, 14.
    EXPECT_EQ(image.pixels()[12], 11);
    EXPECT_EQ(image.pixels()[13], 100);
    EXPECT_EQ(image.pixels()[14], 200);

    // An RGBA_8 pixel is one little-endian word: R in the low byte.
    const std::uint8_t rgba[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    image_t words(RGBA_8, 2, 1, const_cast<std::uint8_t*>(rgba), ImageBufferMode::Copy);
    const ConstPixelAccessor<RGBA_8> read(words);
    EXPECT_EQ(read(0, 0), 0x44332211u);
    EXPECT_EQ(read(1, 0), 0x88776655u);

    // A 16-bit sample is little-endian in the buffer.
    image_t grey16(GREY_16, 1, 1);
    const PixelAccessor<GREY_16> words16(grey16);
    words16(0, 0) = 0x1234;
    EXPECT_EQ(grey16.pixels()[0], 0x34);
    EXPECT_EQ(grey16.pixels()[1], 0x12);
}

TEST(ImageContainer, ZeroPixelsClearsEveryByteOfTheBuffer) {
    struct ZeroCase {
        std::int32_t format;
        int width, height;
    };
    const ZeroCase cases[] = {{RGB_8, 3, 2}, {GREY_16, 5, 1}, {RGBA_FLOAT, 2, 3}, {GREY_ALPHA_32, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // One guard byte past the image shows that nothing outside its pixels is touched.
        const std::int64_t size = imageSizeInBytes(c.format, c.width, c.height);
        // Filling with a non-zero value makes each byte that was not cleared visible. For RGB_8 at
        // 3 x 2 the vector holds 18 + 1 bytes, and Borrow lets the test read them directly.
        std::vector<std::uint8_t> bytes(std::size_t(size) + 1, 0xAB);
        image_t image(c.format, c.width, c.height, bytes.data(), ImageBufferMode::Borrow);
        image.zeroPixels();
        for (std::int64_t i = 0; i < size; ++i)
            ASSERT_EQ(bytes[std::size_t(i)], 0) << "byte " << i;
        EXPECT_EQ(bytes.back(), 0xAB);
    }
    image_t empty;
    // An image without a buffer must be left alone, not written through a null pointer.
    empty.zeroPixels();
    EXPECT_FALSE(empty.hasPixels());
}

}  // namespace
