/*
 * Drives the test pattern interfaces of one output without a device and checks the pixels that
 * reach its canvas. Drawing goes into the image of the pattern or the user interface; showing or
 * flushing it makes the compositor merge both images into the canvas, whose send function keeps a
 * copy of the bytes. The tests read that copy, or an interface's own image where nothing should
 * have been sent yet. Pixels lie in memory as blue, green, red, alpha, so expected bytes look
 * reversed beside the RGB input.
 */
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"

#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/patterns/TestPatternCompositor.h"
#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Halvane::TessalyImage;
using Halvane::TessalyTestPatternInterface;
using Halvane::TessalyUserTestPatternInterface;
using Halvane::TestPatternCompositor;
using Bytes = std::array<std::uint8_t, 4>;

// The captures find their logger by name, so both strings must equal the names the interfaces log
// under.
constexpr const char* kPatternLogger = "Framework.DeviceManager.TessalyTestPatternInterface";
constexpr const char* kUserPatternLogger = "Framework.DeviceManager.TessalyUserTestPatternInterface";

// Steps by the image's own stride, counted in bytes, and by 4 bytes per pixel. Nothing checks the
// range: x and y must lie inside the image.
Bytes pixelOf(const Halvane::ConnectedImage& image, int x, int y) {
    Bytes bytes;
    std::memcpy(bytes.data(), image.pixels + std::size_t(y) * image.stride + std::size_t(x) * 4, 4);
    return bytes;
}

// An output's test patterns with a graphic canvas that records what it is sent: the canvas is
// a free-standing image here, so the pixels it was sent can be read back.
class TestPatterns : public ::testing::Test {
protected:
    // The coordinates and clipping checks below are worked out for this size; the last pixel is
    // (15, 11).
    static constexpr std::uint32_t W = 16, H = 12;
    // The compositor takes the addresses of the canvas and both images, so it has to stay declared
    // after them: members are built in declaration order, whatever this list says.
    TestPatterns() : canvas(W, H), compositor(&canvas, &user.image(), &pattern.image()) {
        pattern.registerStandardPatterns();
        compositor.connectImage(&pattern.image());
        compositor.connectImage(&user.image());
        // Stands in for the output. It copies the whole frame, because later composes reuse the
        // canvas memory, and answers true to report success. The counter and the vector have no
        // lock of their own, so the threaded test also relies on sends not overlapping.
        canvas.sendFunction = [this](Halvane::ConnectedImage& sent, bool) {
            ++sends;
            sentBytes.assign(sent.pixels, sent.pixels + std::size_t(sent.stride) * sent.height);
            return true;
        };
        canvas.showFunction = [](bool, bool) { return true; };
    }
    // Runs before any member is destroyed. The compositor goes first among the members, so the
    // images must let go of it while it still exists.
    ~TestPatterns() override { compositor.disconnectImages(); }

    // Takes the sent rows as packed, 64 bytes for 16 pixels: pixel (3, 4) starts at byte (4 * 16 +
    // 3) * 4 = 268. Something must have been sent before, or there are no bytes to read.
    Bytes sentPixel(int x, int y) const {
        Bytes bytes;
        std::memcpy(bytes.data(), sentBytes.data() + (std::size_t(y) * W + std::size_t(x)) * 4, 4);
        return bytes;
    }

    TessalyTestPatternInterface pattern{nullptr, W, H};
    TessalyUserTestPatternInterface user{nullptr, W, H};
    TessalyImage canvas;
    TestPatternCompositor compositor;
    int sends = 0;
    std::vector<std::uint8_t> sentBytes;
};

TEST_F(TestPatterns, OffersFourPatternsAndIgnoresOthers) {
    const std::vector<TestPatternItem> expected{{0, L"Off"}, {3, L"White"}, {4, L"Grey"}, {5, L"Black"}};
    EXPECT_EQ(pattern.getInternalTestPatternList(), expected);
    // Starting from Black rather than Off tells an ignored index from one that resets the choice
    // to 0.
    pattern.setInternalTestPattern(5);
    for (unsigned index : {1u, 2u, 6u}) {
        SCOPED_TRACE(index);
        pattern.setInternalTestPattern(index);
        EXPECT_EQ(pattern.getInternalTestPattern(), 5);
    }
}

TEST_F(TestPatterns, GreyFillsAndShowsTheCanvasAndOffHidesIt) {
    pattern.setInternalTestPattern(4);
    EXPECT_TRUE(pattern.isInternalTestPatternShowing());
    EXPECT_TRUE(pattern.image().isShown());
    EXPECT_TRUE(canvas.isShown());
    // Stops the test here if nothing was sent, since sentPixel would read from an empty vector.
    ASSERT_FALSE(sentBytes.empty());
    for (auto [x, y] : {std::pair{0, 0}, {15, 11}, {7, 5}})
        EXPECT_EQ(sentPixel(x, y), (Bytes{0x80, 0x80, 0x80, 0xFF}));
    pattern.setInternalTestPattern(0);
    EXPECT_FALSE(pattern.isInternalTestPatternShowing());
    EXPECT_FALSE(pattern.image().isShown());
    EXPECT_FALSE(canvas.isShown());
}

// Values 1 to 7 work as three bits, one for each of the first three bytes: 6 is 2 + 4 and fills
// the second and third. 8 gives opaque black, while 0 and 9, on either side of the range, give the
// same bytes as 5.
TEST_F(TestPatterns, PointColoursNameTheirChannels) {
    struct Case {
        int value;
        Bytes bytes;
    };
    const Case cases[] = {{1, {255, 0, 0, 255}},     {2, {0, 255, 0, 255}},   {3, {255, 255, 0, 255}},
                          {4, {0, 0, 255, 255}},     {5, {255, 0, 255, 255}}, {6, {0, 255, 255, 255}},
                          {7, {255, 255, 255, 255}}, {8, {0, 0, 0, 255}},     {0, {255, 0, 255, 255}},
                          {9, {255, 0, 255, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pattern.setPointTestPatternColor(TestPatternInterface::TestPatternColour(c.value));
        EXPECT_EQ(pattern.pointColour().bytes, c.bytes);
    }
}

TEST_F(TestPatterns, APointDrawsThreeSquaresAroundIt) {
    // A background has to be chosen first, because points are not shown while the pattern is Off.
    pattern.setInternalTestPattern(5);
    pattern.setPointTestPatternColor(TestPatternInterface::Red);
    const Bytes red{0, 0, 255, 255}, black{0, 0, 0, 255};
    pattern.setPointTestPattern({{5, 5}});
    // The squares are one-pixel outlines at distance 1, 3 and 5 from the point, taking the larger
    // of the x and y offsets. From (5, 5), pixel (10, 3) is 5 across and 2 down, so it lies on the
    // outer square.
    for (auto [x, y] : {std::pair{6, 6}, {8, 8}, {10, 3}, {0, 0}, {10, 10}, {0, 10}, {2, 5}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(sentPixel(x, y), red);
    }
    // The centre, the gaps at distance 2 and 4, and the first pixels beyond the outer square keep
    // the background: (9, 3) is at distance 4, (11, 5) at 6.
    for (auto [x, y] : {std::pair{5, 5}, {7, 7}, {1, 1}, {9, 3}, {3, 5}, {11, 5}, {5, 11}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(sentPixel(x, y), black);
    }
}

TEST_F(TestPatterns, PointsAreClippedOrSkipped) {
    pattern.setInternalTestPattern(5);
    pattern.setPointTestPatternColor(TestPatternInterface::White);
    const Bytes white{255, 255, 255, 255};
    // Even the outer square, x from -25 to -15 and y from 35 to 45, misses the 16 by 12 canvas, so
    // no pixel may change to white.
    pattern.setPointTestPattern({{-20, 40}});
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x)
            ASSERT_NE(sentPixel(x, y), white) << x << "," << y;

    // A point at the corner: only the part right of and below it.
    pattern.setPointTestPattern({{0, 0}});
    for (int y = 0; y < int(H); ++y) {
        for (int x = 0; x < int(W); ++x) {
            // The outer square ends at 5, so a white pixel past that would mean a clipped
            // coordinate had wrapped round to another place.
            if (x > 5 || y > 5) {
                ASSERT_NE(sentPixel(x, y), white) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(sentPixel(5, 0), white);
    EXPECT_EQ(sentPixel(0, 5), white);
    EXPECT_EQ(sentPixel(1, 1), white);
    EXPECT_NE(sentPixel(0, 0), white);  // the centre
    EXPECT_NE(sentPixel(2, 2), white);
}

// Choosing no pattern leaves the fixture on Off, and a point alone must show neither the pattern's
// image nor the canvas.
TEST_F(TestPatterns, PointsOnOffAreNotShown) {
    pattern.setPointTestPattern({{5, 5}});
    EXPECT_FALSE(pattern.image().isShown());
    EXPECT_FALSE(canvas.isShown());
}

TEST_F(TestPatterns, AFlushWithoutDrawingWarnsAndShowsAgain) {
    pattern.setInternalTestPattern(3);
    // Opened after the pattern is set, so that the successful flush made there is not captured.
    PlyraTest::LogCapture log(kPatternLogger);
    // The drawing was already used up when the pattern was set. This flush finds nothing new and
    // logs a failure, yet the image must stay shown.
    pattern.flushTestPattern(false);
    EXPECT_TRUE(log.contains("flushTestPattern: Canvas command execution in engine failed."));
    EXPECT_TRUE(pattern.image().isShown());

    // Drops the first flush's warning; otherwise the check for "failed" at the end would find it.
    log.clear();
    pattern.drawInternalTestPattern();
    pattern.flushTestPattern(false);
    EXPECT_TRUE(log.contains("flushTestPattern: Canvas command execution in engine succeeded."));
    EXPECT_FALSE(log.contains("failed"));
}

TEST_F(TestPatterns, UnsupportedOperationsOnlyLog) {
    PlyraTest::LogCapture log(kPatternLogger);
    PlyraTest::LogCapture userLog(kUserPatternLogger);
    pattern.drawLines(0, 0, 5, 5, 1, 2, 3);
    pattern.drawBoxes({{1, 1}}, 2, 2, 1, 2, 3);
    pattern.enablePointTestPattern(true);
    pattern.showUserTestPatternGrid(1, 2, 3, 4, 5);
    user.showUserTestPatternGrid(1, 2, 3, 4, 5);
    // Comparing the whole list also proves that each call logs once, in order, and that the user
    // interface's message does not land in this logger.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"TessalyTestPatternInterface::drawLines not implemented",
                                        "TessalyTestPatternInterface::drawBoxes not implemented",
                                        "TessalyTestPatternInterface::enablePointTestPattern not implemented",
                                        "TessalyTestPatternInterface::showUserTestPatternGrid not implemented"}));
    EXPECT_EQ(userLog.messages(),
              std::vector<std::string>{"TessalyUserTestPatternInterface::showUserTestPatternGrid not implemented"});
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(user.getBoxLimit(), 65536u);
}

// Conversion adds an alpha of 255 and swaps red with blue: 10, 20, 30 becomes 30, 20, 10, 255.
TEST_F(TestPatterns, AnRgbPictureIsConvertedAndShownWithItsChannelsInPixelOrder) {
    std::uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    const image_t picture(RGB_8, 2, 1, rgb);
    PlyraTest::LogCapture log(kUserPatternLogger);
    EXPECT_TRUE(user.showImage(picture, false));
    EXPECT_TRUE(log.contains("showImage: image not RGBA."));
    EXPECT_TRUE(user.isUserTestPatternDisplayed());
    EXPECT_EQ(sentPixel(0, 0), (Bytes{30, 20, 10, 255}));
    EXPECT_EQ(sentPixel(1, 0), (Bytes{60, 50, 40, 255}));
    EXPECT_EQ(sentPixel(2, 0), (Bytes{0, 0, 0, 0}));  // outside the picture: what was there
}

TEST_F(TestPatterns, UploadsStoreTheirNameAndRefuseFileNames) {
    Halvane::TessalyUploadTestPatternInterface upload(nullptr, &user, std::nullopt);
    std::uint8_t rgba[] = {1, 2, 3, 4};
    const image_t picture(RGBA_8, 1, 1, rgba);
    // With an empty name the upload is listed as "Upload" in slot 1000. The answer is 1 although 7
    // was passed.
    EXPECT_EQ(upload.uploadTestPattern(picture, L"", L"", 7), 1);
    EXPECT_EQ(upload.getAvailableUploadSlots(), (std::vector<TestPatternItem>{{1000, L"Upload"}}));
    EXPECT_EQ(sentPixel(0, 0), (Bytes{3, 2, 1, 4}));
    // Counts from here, so the refused call can be shown to send nothing.
    sends = 0;
    try {
        // The file name alone causes the refusal, and it must come before any state changes:
        // neither the name "Mine" nor the picture may be taken over.
        upload.uploadTestPattern(picture, L"a.png", L"Mine", 7);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceException& error) {
        EXPECT_EQ(error.getMessage(), L"Deprecated API parameter; filename is no longer accepted, only image_t");
    }
    EXPECT_EQ(upload.uploadedName(), L"Upload");
    EXPECT_EQ(sends, 0);
    upload.removeUploadedTestPattern(1000);  // no media-server output: nothing to remove
    EXPECT_EQ(upload.uploadedName(), L"Upload");
}

TEST_F(TestPatterns, TheUserPatternIsCompositedOverTheTestPattern) {
    pattern.setInternalTestPattern(3);
    std::uint8_t rgba[] = {0, 0, 0, 0, 0, 0, 200, 255};  // transparent, then opaque blue
    const image_t picture(RGBA_8, 2, 1, rgba);
    // Makes the user image transparent first, so that the white pattern shows through outside the
    // 2 by 1 picture.
    user.clearUserTestPattern(false);
    EXPECT_TRUE(user.showImage(picture, false));
    EXPECT_EQ(sentPixel(0, 0), (Bytes{255, 255, 255, 255}));  // alpha 0 keeps
    EXPECT_EQ(sentPixel(1, 0), (Bytes{200, 0, 0, 255}));      // alpha 255 replaces
    EXPECT_EQ(sentPixel(2, 0), (Bytes{255, 255, 255, 255}));  // cleared: transparent

    // Off removes just the lower layer. The user picture keeps the canvas shown, and its
    // transparent pixel now reads as zero instead of white.
    pattern.setInternalTestPattern(0);
    EXPECT_TRUE(canvas.isShown());
    EXPECT_EQ(sentPixel(0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(sentPixel(1, 0), (Bytes{200, 0, 0, 255}));
    // With both layers gone the canvas is hidden as well.
    user.clearUserTestPattern(false);
    EXPECT_FALSE(canvas.isShown());
    EXPECT_FALSE(user.isUserTestPatternDisplayed());
    EXPECT_EQ(pixelOf(user.image(), 1, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(user.image().dirty);
}

TEST_F(TestPatterns, BoxesAndLinesAreDrawnButNotSent) {
    user.clearUserTestPattern(false);
    // Discards any send made by the clear, so the later zero speaks for the drawing calls alone.
    sends = 0;
    // The box is centred on its point: 4 by 2 around (5, 5) covers columns 3 to 6 and rows 4 to 5.
    // Column 7 and row 6 stay untouched.
    user.drawBoxes({{5, 5}}, 4, 2, 255, 0, 0);
    EXPECT_EQ(pixelOf(user.image(), 3, 4), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(user.image(), 6, 5), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(user.image(), 7, 5), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixelOf(user.image(), 3, 6), (Bytes{0, 0, 0, 0}));
    user.drawLines(0, 10, 15, 10, 0, 255, 0);
    EXPECT_EQ(pixelOf(user.image(), 8, 10)[1], 255);
    EXPECT_EQ(sends, 0);
    user.flushUserTestPattern(false);
    EXPECT_GT(sends, 0);
    EXPECT_EQ(sentPixel(3, 4), (Bytes{0, 0, 255, 255}));
}

TEST_F(TestPatterns, TheCheckPatternDrawsWhiteAndBlackCells) {
    Halvane::TessalyCheckPatternInterface check(nullptr, &pattern);
    // Cells are 4 pixels wide and high, so (3, 3) shares the first cell, (4, 0) and (0, 4) are its
    // opposites, and (4, 4) matches it again. Which colour comes first is left open.
    check.displayCheckPattern(4, 4, 0, 0, false, true, true);
    EXPECT_TRUE(canvas.isShown());
    const Bytes white{255, 255, 255, 255}, black{0, 0, 0, 255};
    const Bytes first = sentPixel(0, 0);
    EXPECT_TRUE(first == white || first == black);
    EXPECT_EQ(sentPixel(3, 3), first);
    EXPECT_NE(sentPixel(4, 0), first);
    EXPECT_NE(sentPixel(0, 4), first);
    EXPECT_EQ(sentPixel(4, 4), first);
    // The check pattern is shown without becoming the selected internal pattern, which stays Off.
    EXPECT_EQ(pattern.getInternalTestPattern(), 0);
}

TEST(TestPatternCompositor, AnswersFalseWithoutACanvas) {
    // With no canvas there is nothing to compose into, and the null images must not be touched
    // either.
    TestPatternCompositor compositor(nullptr, nullptr, nullptr);
    EXPECT_FALSE(compositor.compose(false));
}

// Two threads drawing and flushing the two patterns of one output, each compose reading the
// other's image: run under ThreadSanitizer and AddressSanitizer.
TEST_F(TestPatterns, TwoThreadsComposeTheCanvasTogether) {
    // Both threads spin on this flag, so neither can finish its rounds before the other has
    // started.
    std::atomic<bool> start{false};
    std::thread patterns([&] {
        while (!start)
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            pattern.setInternalTestPattern(i % 2 ? 3 : 4);
            pattern.setPointTestPatternColor(TestPatternInterface::Red);
            // The remainders keep the point on the canvas: round 17 gives (1, 5).
            pattern.setPointTestPattern({{i % int(W), i % int(H)}});
        }
    });
    std::thread pictures([&] {
        // Half transparent, so blending needs the pattern's pixel below while the other thread may
        // be redrawing it.
        std::uint8_t rgba[] = {0, 0, 255, 128};
        const image_t picture(RGBA_8, 1, 1, rgba);
        while (!start)
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            user.showImage(picture, false);
            user.drawBoxes({{4, 4}}, 2, 2, 0, 255, 0);
            user.flushUserTestPattern(false);
            // Clearing in every fifth round mixes hiding the user image with the composes of the
            // other thread.
            if (i % 5 == 0)
                user.clearUserTestPattern(false);
        }
    });
    start = true;
    patterns.join();
    pictures.join();
    // The last state composes as a single thread would.
    user.clearUserTestPattern(false);
    // Round 199 does not clear, so the half-transparent picture would still tint pixel (0, 0)
    // without the clear before this line.
    pattern.setInternalTestPattern(4);
    EXPECT_EQ(sentPixel(0, 0), (Bytes{0x80, 0x80, 0x80, 0xFF}));
}

}  // namespace
