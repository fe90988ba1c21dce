/*
 * Tests the warp and blending interfaces of one output against a fake media server, from the
 * numbers written into the canvas to the commands that reach the server. A save fills the canvas,
 * sends it with command 343 and then shows it with 283; command 12 hides it. The tests mark a
 * position in the server's packet list, act, and look at which of the interesting codes came after
 * it. The last two groups call the map sampling and the dithering directly, without a server, and
 * compare them with simple calculations.
 */
#include "DeviceManager/Tessaly/interfaces/TessalyBlendingInterface.h"
#include "DeviceManager/Tessaly/interfaces/TessalyWarpInterface.h"

#include "Communicator/DeviceException.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include "binding/StubLibrary.h"
#include "interfaces/InterfaceSupport.h"
#include "support/MediaServer.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

using Halvane::TessalyBlendingInterface;
using Halvane::TessalyWarpInterface;
using Halvane::Transforms::Testing::CountingField;
using Halvane::Transforms::Testing::FunctionField;
using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

// The index counts floats, not bytes. Copying the bytes avoids reading a float through a pointer
// of another type, which may also be misaligned.
float floatAt(const std::uint8_t* pixels, std::size_t index) {
    float value = 0;
    std::memcpy(&value, pixels + 4 * index, sizeof value);
    return value;
}

// Gives two digits per byte with a space between bytes, so a mismatch is readable in the test's
// output.
std::string hexOf(const std::uint8_t* data, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            result += ' ';
        result += digits[data[i] >> 4];
        result += digits[data[i] & 15];
    }
    return result;
}

// Output 1.2 of the fake media server, canvases not yet in its project, no delays.
class WarpAndBlend : public ::testing::Test {
protected:
    // Sets the replies before each test, since the interfaces talk to the server as soon as they
    // are used. The delays are set to 0 so that the tests do not depend on waiting.
    void SetUp() override {
        ASSERT_TRUE(connectToMediaServer());
        for (const char* key : {"tessalyDelayBeforeRes", "tessalyDelayAfterRes", "tessalyDelayAfterTexture",
                                "tessalyDelaySync", "tessalyDelayFindLayer", "tessalyDelayCanvasConfig"})
            settings.setValue(key, 0);
        server().setReply(127, FakeMediaServer::echo(127, i32(1)));
        server().setReply(382, FakeMediaServer::echo(382, flag(true)));
        server().setReply(393, FakeMediaServer::echo(393, flag(false)));
        server().setReply(343, FakeMediaServer::echo(343, flag(true)));
    }
    // The server is shared between tests, and some of them make 343 fail, so the good reply is put
    // back here even when a test stops early.
    void TearDown() override { server().setReply(343, FakeMediaServer::echo(343, flag(true))); }
    FakeMediaServer& server() { return mediaServer(); }
    // Waits until the server has every command posted so far: an awaited one goes after them.
    void settle() {
        // The count is taken before the request, so that an earlier 79 cannot be mistaken for the
        // one awaited.
        const std::size_t before = server().packets().size();
        TSY::GetParam(0, 0, "settle");
        ASSERT_TRUE(waitForCommand(before, 79));
    }
    // Settles first, because a command still on its way would otherwise land after the mark and be
    // counted for the next step.
    std::size_t mark() {
        settle();
        return server().packets().size();
    }
    // The codes among `codes` that reached the server since `from`, once it has all that went.
    std::vector<int> sentAmong(std::size_t from, const std::vector<int>& codes) {
        // Keeps the order of arrival and repeats, so callers can check both the sequence and the
        // number of commands.
        settle();
        std::vector<int> result;
        for (int code : commandsSince(from))
            if (std::find(codes.begin(), codes.end(), code) != codes.end())
                result.push_back(code);
        return result;
    }
    // The media the canvas's parameter holds, as the server answers it.
    void answerShown(const Halvane::TessalyCanvas& canvas, bool shown) {
        // Hidden is played by a file number one higher than the canvas's own, which no longer
        // matches. The reply serves a single request, so each location query needs its own call.
        server().setNextReply(105, FakeMediaServer::echo(105, i32(canvas.dmxFileId() + (shown ? 0 : 1)) +
                                                                  i32(canvas.dmxFolderId()) + text("") + text("")));
    }

    TestSettings settings;
    RecordedSleeps sleeps;
    OutputDevice device;
};

TEST_F(WarpAndBlend, OneRealLocationBesidesOff) {
    TessalyWarpInterface warp(&device, {{1, 2}, 4, 2});
    EXPECT_EQ(warp.getWarpMemLocRange(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(warp.getWarpNamesAndLocations(), (std::vector<TestPatternItem>{{-2, L"Off"}, {1, L"Pixel Warp"}}));
    EXPECT_EQ(warp.getBlendNamesAndLocations(), (std::vector<TestPatternItem>{{-2, L"Off"}, {1, L"Softedge"}}));
    EXPECT_EQ(warp.canvas().kind(), Halvane::Warp);
    EXPECT_EQ(warp.canvas().width, 4u);
    EXPECT_EQ(warp.canvas().height, 2u);
    TessalyBlendingInterface blending(&device, {{1, 2}, 4, 2});
    EXPECT_EQ(blending.canvas().kind(), Halvane::Blend);
    // The blend takes one byte a pixel, so its stride equals the width.
    EXPECT_EQ(blending.canvas().stride, 4u);
    // What a media server has not got is logged, answered and nothing more.
    PlyraTest::LogCapture log("Framework.DeviceManager.TessalyBlendingInterface");
    // Marked after both interfaces are built, so that commands from building them do not count.
    const std::size_t from = mark();
    EXPECT_EQ(blending.getUniformityLocation(), 0);
    blending.deleteBlend(1);
    blending.selectUniformity(1);
    EXPECT_TRUE(sentAmong(from, {283, 12, 343, 328}).empty());
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"TessalyBlendingInterface::getUniformityLocation not implemented",
                                        "TessalyBlendingInterface::deleteBlend not implemented",
                                        "TessalyBlendingInterface::selectUniformity not implemented"}));
}

TEST_F(WarpAndBlend, LocationOneShowsAnyOtherHidesAndTheLocationIsTheShownState) {
    TessalyWarpInterface warp(&device, {{1, 2}, 4, 2});
    TessalyBlendingInterface blending(&device, {{1, 2}, 4, 2});
    struct Case {
        int location;
        int command;  // 283 assigns the canvas to the parameter, 12 resets the parameter
    };
    for (const Case& c : {Case{0, 12}, Case{2, 12}, Case{1, 283}, Case{-2, 12}}) {
        SCOPED_TRACE(c.location);
        std::size_t from = mark();
        // The parameter is unsigned, so with a 32-bit unsigned int -2 arrives as 4294967294, and
        // it must still hide the canvas.
        warp.selectWarp(unsigned(c.location));
        EXPECT_EQ(sentAmong(from, {283, 12}), (std::vector<int>{c.command}));
        from = mark();
        blending.selectBlend(c.location);
        EXPECT_EQ(sentAmong(from, {283, 12}), (std::vector<int>{c.command}));
    }
    answerShown(warp.canvas(), true);
    // The last selection was -2, yet the answer is 1: the location is asked of the server and not
    // remembered from the last call.
    EXPECT_EQ(warp.getWarpLocation(), 1);
    answerShown(warp.canvas(), false);
    EXPECT_EQ(warp.getWarpLocation(), -2);
    answerShown(blending.canvas(), true);
    EXPECT_EQ(blending.getBlendLocation(), 1);
    answerShown(blending.canvas(), false);
    EXPECT_EQ(blending.getBlendLocation(), -2);
}

TEST_F(WarpAndBlend, TheWarpMapHoldsTheSourceOverTheSizeOrTheMarker) {
    const int w = 4, h = 2;
    TessalyWarpInterface warp(&device, {{1, 2}, w, h});
    // One pointer serves for the whole test, as each save writes into the same canvas memory.
    const std::uint8_t* pixels = warp.canvas().pixels;

    const FunctionField nowhere = FunctionField::nanEverywhere(w, h);
    FieldMesh failing(nowhere);
    EXPECT_EQ(warp.saveWarp(1, &failing, false), 0);
    // A pixel takes eight bytes, two floats, and a pixel without a source has the marker in both.
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(hexOf(pixels + 8 * i, 8), "00 30 F2 46 00 30 F2 46") << i;

    const FunctionField identity = FunctionField::identity(w, h);
    FieldMesh same(identity);
    std::size_t from = mark();
    EXPECT_EQ(warp.saveWarp(1, &same, false), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source positions are taken at pixel centres and divided by the size: in a 4 by 2
            // canvas, pixel (1, 1) gives 1.5 / 4 = 0.375 and 1.5 / 2 = 0.75.
            EXPECT_EQ(floatAt(pixels, 2 * (y * w + x)), (float(x) + 0.5f) / float(w));
            EXPECT_EQ(floatAt(pixels, 2 * (y * w + x) + 1), (float(y) + 0.5f) / float(h));
        }
    // Sent, then shown.
    EXPECT_EQ(sentAmong(from, {343, 283}), (std::vector<int>{343, 283}));
    EXPECT_FALSE(warp.canvas().dirty);

    // The right edge itself is inside; a hair beyond it, and anything left of 0, are not.
    const float beyond = std::nextafter(float(w), 100.0f);
    // The centres 0.5, 1.5, 2.5 and 3.5 pick one case each: the right edge, just beyond it, just
    // left of 0, and 0 itself. In the first row these pixels start at float indexes 0, 2, 4 and 6.
    const FunctionField edges(w, h, [&](float x, float y) {
        return Point<float, 2>{x < 1 ? float(w) : (x < 2 ? beyond : (x < 3 ? -0.001f : 0.0f)), y};
    });
    FieldMesh edgeMesh(edges);
    warp.saveWarp(1, &edgeMesh, false);
    EXPECT_EQ(floatAt(pixels, 0), 1.0f);
    EXPECT_EQ(floatAt(pixels, 2), Halvane::noSourceMarker);
    // The y of this pixel is valid, but one coordinate outside is enough to mark both.
    EXPECT_EQ(floatAt(pixels, 3), Halvane::noSourceMarker);
    EXPECT_EQ(floatAt(pixels, 4), Halvane::noSourceMarker);
    EXPECT_EQ(floatAt(pixels, 6), 0.0f);
    // And below the bottom.
    const FunctionField low(w, h, [&](float x, float) { return Point<float, 2>{x, float(h) + 0.5f}; });
    FieldMesh lowMesh(low);
    warp.saveWarp(1, &lowMesh, false);
    // Index 0 is the x of the first pixel; it would be valid alone and is marked because y = 2.5
    // lies below a height of 2.
    EXPECT_EQ(floatAt(pixels, 0), Halvane::noSourceMarker);
}

TEST_F(WarpAndBlend, AWarpOfHeightZeroOnlyFlushesAndEvaluatingCallsNothing) {
    TessalyWarpInterface flat(&device, {{1, 2}, 4, 0});
    // The canvas has no rows, while the field has one, so any call that did reach the map would be
    // counted.
    const FunctionField identity = FunctionField::identity(4, 1);
    const CountingField counting(identity);
    FieldMesh mesh(counting);
    std::size_t from = mark();
    EXPECT_EQ(flat.saveWarp(1, &mesh, false), 0);
    EXPECT_EQ(counting.tryMapCalls(), 0);
    // The flush sends what the canvas held since it was made, once, and shows it.
    EXPECT_EQ(sentAmong(from, {343, 328, 283}), (std::vector<int>{343, 283}));
    from = mark();
    EXPECT_EQ(flat.saveWarp(1, &mesh, false), 0);
    // The first flush left the canvas clean, so the second neither sends nor shows it again.
    EXPECT_TRUE(sentAmong(from, {343, 328, 283}).empty());

    PlyraTest::LogCapture log("Framework.DeviceManager.TessalyWarpInterface");
    TessalyWarpInterface warp(&device, {{1, 2}, 4, 2});
    bool called = false;
    std::atomic<int> job{3};
    warp.evaluateWarp(
        &mesh, [&](WarpLineSegmentList) { called = true; }, [&](std::wstring) { called = true; }, 3, &job);
    EXPECT_FALSE(called);
    // The count covers both saves above as well as the evaluation.
    EXPECT_EQ(counting.totalCalls(), 0);
    EXPECT_EQ(warp.getBlendXmlFromProjector(1), L"");
    EXPECT_EQ(warp.getLatency(), 0);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"TessalyWarpInterface::evaluateWarp not implemented",
                                        "TessalyWarpInterface::getBlendXmlFromProjector not implemented",
                                        "TessalyWarpInterface::getLatency not implemented"}));
}

TEST_F(WarpAndBlend, AFailedWarpSendShowsNothingAndThrowsOnlyWhenWriteErrorsCount) {
    TessalyWarpInterface warp(&device, {{1, 2}, 4, 2});
    const FunctionField identity = FunctionField::identity(4, 2);
    FieldMesh mesh(identity);
    // From here on each send is answered with an error, until the reply is changed or the test is
    // torn down.
    server().setReply(343, FakeMediaServer::error(9));
    // Ignored (the default): the flush counts as done and the warp is shown.
    std::size_t from = mark();
    EXPECT_EQ(warp.saveWarp(1, &mesh, false), 0);
    EXPECT_EQ(sentAmong(from, {343, 283}), (std::vector<int>{343, 283}));

    // The interface built earlier obeys the new value, so the setting is read when a send is made.
    settings.setValue("tessalyIgnoreWriteErrors", false);
    from = mark();
    // The ignored error before it had still cleared the dirty flag, which is why there is nothing
    // to send.
    EXPECT_EQ(warp.flushWarp(), 0);  // nothing changed: nothing sent
    EXPECT_TRUE(sentAmong(from, {343, 283}).empty());
    try {
        warp.saveWarp(1, &mesh, false);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(), L"Tessaly output 1.2: the Warp canvas was not sent");
    }
    // The exception comes before the show, and the canvas is not hidden either: the parameter
    // stays as it was.
    EXPECT_EQ(sentAmong(from, {343, 283, 12}), (std::vector<int>{343}));
    // flushWarp itself answers 0 whatever happened.
    warp.canvas().dirty = true;
    // Marking the canvas dirty by hand makes this flush really try to send. The send still fails
    // and errors count, but the result is 0, so a caller cannot tell failure from this return
    // value.
    EXPECT_EQ(warp.flushWarp(), 0);
}

TEST_F(WarpAndBlend, UniformBlendsDitherToTheirGammaCorrectedValue) {
    // A full-size canvas gives the mean about two million pixels, so it shows whether dithering
    // keeps the average brightness.
    const int w = 1920, h = 1080;
    TessalyBlendingInterface blending(&device, {{1, 2}, w, h});
    const std::uint8_t* pixels = blending.canvas().pixels;
    // Reads the canvas at each call, so it gives the mean of the latest save.
    const auto mean = [&] { return std::accumulate(pixels, pixels + w * h, 0.0) / (w * h); };
    UniformBlend full(1.0f, w, h);
    blending.saveBlend(1, nullptr, nullptr, nullptr, &full, nullptr);
    EXPECT_TRUE(std::all_of(pixels, pixels + w * h, [](std::uint8_t b) { return b == 255; }));
    UniformBlend none(0.0f, w, h);
    blending.saveBlend(1, nullptr, nullptr, nullptr, &none, nullptr);
    EXPECT_TRUE(std::all_of(pixels, pixels + w * h, [](std::uint8_t b) { return b == 0; }));
    UniformBlend half(0.5f, w, h);
    blending.saveBlend(1, nullptr, nullptr, nullptr, &half, nullptr);
    // 0.5 to the power 1 / 2.2 is about 0.7297, and 255 times that is about 186.08, so the pixels
    // are mostly 186 with a few 187.
    EXPECT_NEAR(mean(), 255 * std::pow(0.5, 1 / 2.2), 1.0);
    EXPECT_TRUE(std::all_of(pixels, pixels + w * h, [](std::uint8_t b) { return b == 186 || b == 187; }));
    // The gamma is read at each save.
    settings.setValue("tessalyBlendGamma", 1.0);
    blending.saveBlend(1, nullptr, nullptr, nullptr, &half, nullptr);
    // With a gamma of 1 the value stays 0.5 × 255 = 127.5, which dithering splits between 127 and
    // 128.
    EXPECT_NEAR(mean(), 127.5, 0.5);
    EXPECT_TRUE(std::all_of(pixels, pixels + w * h, [](std::uint8_t b) { return b == 127 || b == 128; }));
}

// The order counts the image arguments, which are the last four: the blend and uniformity are the
// third and fourth, the two masks the first and second. Each image notes its name when asked for,
// which makes the order visible. Null arguments are skipped.
TEST_F(WarpAndBlend, TheBlendsImagesAreTakenThirdFourthFirstSecondAndMultiplied) {
    TessalyBlendingInterface blending(&device, {{1, 2}, 4, 2});
    std::vector<std::wstring> order;
    UniformBlend mask(0.5f, 4, 2, &order, L"mask");
    UniformBlend blend(0.5f, 4, 2, &order, L"blend");
    blending.saveBlend(1, nullptr, &mask, nullptr, &blend, nullptr);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"blend", L"mask"}));
    settings.setValue("tessalyBlendGamma", 1.0);
    UniformBlend screenMask(0.5f, 4, 2, &order, L"screen");
    UniformBlend uniformity(1.0f, 4, 2, &order, L"uniformity");
    // Forgets the first save, so that the list holds only the order of the second.
    order.clear();
    blending.saveBlend(1, nullptr, &mask, &screenMask, &blend, &uniformity);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"blend", L"uniformity", L"mask", L"screen"}));
    // 0.125 of 255 is 31.875: dithered between 31 and 32.
    const std::uint8_t* pixels = blending.canvas().pixels;
    EXPECT_TRUE(std::all_of(pixels, pixels + 8, [](std::uint8_t b) { return b == 31 || b == 32; }));
    // No blends at all: the empty group reads 1.
    blending.saveBlend(1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The empty product is 1, so the canvas becomes fully bright at 255, not black.
    EXPECT_TRUE(std::all_of(pixels, pixels + 8, [](std::uint8_t b) { return b == 255; }));
}

TEST_F(WarpAndBlend, AFailedBlendSendIsShownAnywayUnlessWriteErrorsCount) {
    TessalyBlendingInterface blending(&device, {{1, 2}, 4, 2});
    UniformBlend blend(0.5f, 4, 2);
    server().setReply(343, FakeMediaServer::error(9));
    std::size_t from = mark();
    blending.saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
    // Write errors are ignored by default, so the failed send is followed by the show as if it had
    // worked.
    EXPECT_EQ(sentAmong(from, {343, 283}), (std::vector<int>{343, 283}));

    settings.setValue("tessalyIgnoreWriteErrors", false);
    from = mark();
    try {
        blending.saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(), L"Tessaly output 1.2: the Blend canvas was not sent");
    }
    // Neither shown nor hidden: the exception leaves before the show.
    EXPECT_EQ(sentAmong(from, {343, 283, 12}), (std::vector<int>{343}));
    // A send that goes through is shown.
    server().setReply(343, FakeMediaServer::echo(343, flag(true)));
    from = mark();
    blending.saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
    EXPECT_EQ(sentAmong(from, {343, 283}), (std::vector<int>{343, 283}));
}

TEST_F(WarpAndBlend, SaveAllSavesTheDevicesBlendThenTheWarpOrTheWarpAlone) {
    const Halvane::OutputDimensions dimensions{{1, 2}, 4, 2};
    // The warp is added to the device because saving everything looks for a blending interface on
    // that same device.
    auto* warp = new TessalyWarpInterface(&device, dimensions);
    device.addInterface(warp);
    const FunctionField identity = FunctionField::identity(4, 2);
    FieldMesh mesh(identity);
    std::vector<std::wstring> order;
    UniformBlend blend(0.5f, 4, 2, &order, L"blend");
    std::size_t from = mark();
    EXPECT_EQ(warp->saveAll(1, 1, 0, 0, 0, 0, &mesh, nullptr, nullptr, &blend, nullptr), 0);
    EXPECT_TRUE(order.empty());  // no blending interface: the warp alone
    // One send only, so the blend handed over is dropped when nothing on the device can take it.
    EXPECT_EQ(sentAmong(from, {343}), (std::vector<int>{343}));

    auto* blending = new TessalyBlendingInterface(&device, dimensions);
    device.addInterface(blending);
    from = mark();
    EXPECT_EQ(warp->saveAll(1, 1, 0, 0, 0, 0, &mesh, nullptr, nullptr, &blend, nullptr), 0);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"blend"}));
    // Blend first (its canvas is the output's file 201), then the warp (file 203).
    std::vector<std::string> files;
    const auto codes = commandsSince(from);
    const auto bodies = bodiesSince(from);
    // Codes and bodies are parallel lists, one entry per packet. The file number is the second
    // 32-bit word of the body, hence four bytes from offset 4, compared in the same encoding as
    // the expected values.
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 343)
            files.push_back(bodies[i].substr(4, 4));
    EXPECT_EQ(files, (std::vector<std::string>{i32(201), i32(203)}));
}

}  // namespace

namespace {

// The map's rows run on several threads: every pixel is asked once and written by its own row.
TEST(WarpMapRows, EveryPixelCentreIsMappedOnceWhateverThreadTakesItsRow) {
    // Large enough for the rows to be shared out among threads.
    const int w = 640, h = 360;
    const Halvane::Transforms::Testing::FunctionField shifted(w, h, [](float x, float y) {
        return Point<float, 2>{x * 0.5f, y};
    });
    const Halvane::Transforms::Testing::CountingField counting(shifted);
    // Eight bytes for each pixel, and eight more as a guard that must keep its 0xAB.
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 8 + 8, 0xAB);
    Halvane::sampleWarpMap(counting, pixels.data(), w, h, w * 8);
    // The exact total catches both a skipped row and one taken twice, whatever the order of the
    // threads.
    EXPECT_EQ(counting.tryMapCalls(), std::int64_t(w) * h);
    // Checks a sample of rows and columns to keep the test short; the steps 7 and 5 spread it over
    // the canvas.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            ASSERT_EQ(floatAt(pixels.data(), 2 * (std::size_t(y) * w + x)), (float(x) + 0.5f) * 0.5f / float(w));
            ASSERT_EQ(floatAt(pixels.data(), 2 * (std::size_t(y) * w + x) + 1), (float(y) + 0.5f) / float(h));
        }
    // Nothing beyond the last row is touched.
    EXPECT_EQ(hexOf(pixels.data() + std::size_t(w) * h * 8, 8), "AB AB AB AB AB AB AB AB");
}

}  // namespace

namespace {

// Floyd-Steinberg as the textbook writes it: one error per pixel, all cleared first.
std::vector<std::uint8_t> textbookDither(const GrayscaleImage& image, float exponent) {
    const int w = image.getHSize(), h = image.getVSize();
    // Has a row for each line of the image and one spare; errors are only passed down while a next
    // row exists.
    std::vector<float> error(std::size_t(w) * (h + 1), 0.0f);
    std::vector<std::uint8_t> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each value is its gamma-corrected brightness on the scale 0 to 255 plus the error
            // its earlier neighbours left. Floats are used throughout, as the result is later
            // compared byte for byte.
            const float e = 255.0f * std::pow(image.getCenterValue(x, y), exponent) + error[std::size_t(y) * w + x];
            // Rounds halves up and then clamps, because carried errors can push the value below 0
            // or above 255.
            const float q = std::max(0.0f, std::min(255.0f, std::floor(e + 0.5f)));
            out[std::size_t(y) * w + x] = std::uint8_t(q);
            const float d = std::min(e - q, 255.0f);
            // The shares are 7/16 to the right and 3/16, 5/16 and 1/16 to the row below, which add
            // up to 1. A share that would fall outside the image is dropped, not given to another
            // neighbour.
            if (x + 1 < w)
                error[std::size_t(y) * w + x + 1] += d * 0.4375f;
            if (y + 1 < h) {
                if (x >= 1)
                    error[std::size_t(y + 1) * w + x - 1] += d * 0.1875f;
                error[std::size_t(y + 1) * w + x] += d * 0.3125f;
                if (x + 1 < w)
                    error[std::size_t(y + 1) * w + x + 1] += d * 0.0625f;
            }
        }
    return out;
}

TEST(BlendDither, TwoErrorLinesGiveWhatAWholeErrorPlaneGives) {
    const int w = 7, h = 6;
    auto* values = new float[w * h];
    // Makes a scattered but repeatable pattern: 0, 0.37, 0.74, 0.10 and so on. As 101 is prime,
    // the 42 values are all different.
    for (int i = 0; i < w * h; ++i)
        values[i] = float((i * 37) % 101) / 100.0f;
    const RasterGrayscaleImage image(w, h, values);
    // The three extra bytes are guards for the end of the canvas.
    std::vector<std::uint8_t> pixels(std::size_t(w) * h + 3, 0xEE);
    Halvane::ditherBlendImage(image, 2.2, pixels.data(), w, h, w);
    // The helper takes the exponent itself, so the gamma is inverted here, and narrowed to float.
    const std::vector<std::uint8_t> expected = textbookDither(image, float(1.0 / 2.2));
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + w * h), expected);
    EXPECT_EQ(pixels[w * h], 0xEE);  // nothing past the canvas

    // A hand-worked case: 100.3 everywhere, gamma 1.
    const ConstantImage flat(100.3f / 255.0f, 3, 2);
    std::uint8_t small[6] = {};
    Halvane::ditherBlendImage(flat, 1.0, small, 3, 2, 3);
    // In the first row the errors grow to 0.3, 0.431 and 0.489, none enough to round up. The
    // second row starts at 100.475, and its middle pixel collects 0.245 from above and 0.208 from
    // the left: 100.753 rounds to 101. That leaves -0.247, which brings the last pixel to 100.372
    // and back to 100.
    EXPECT_EQ(std::vector<std::uint8_t>(small, small + 6), (std::vector<std::uint8_t>{100, 100, 100, 100, 101, 100}));
}

}  // namespace
