#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"

#include "Common/HalvaneException.h"
#include "DeviceManager/Tessaly/canvas/BigEndianWriter.h"
#include "binding/StubLibrary.h"
#include "support/MediaServer.h"
#include "TestSettings.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using Halvane::TessalyCanvas;
using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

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

std::string hexOf(const std::string& bytes) {
    // The cast to unsigned bytes matters: a negative char, shifted right, would give a negative
    // index into the digits.
    return hexOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Whether the body carries the text, in 8 bits or in UTF-16.
bool carries(const std::string& body, const std::string& text) {
    return body.find(TessalyTest::text(text)) != std::string::npos || body.find(utf16Text(text)) != std::string::npos;
}

// The canvases' media server, with no delays and the resource not yet in its project.
class Canvases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connectToMediaServer());
        // With the delays at 0, `sleeps` holds just what a test switches on itself, which lets the
        // delay tests compare the whole list.
        for (const char* key : {"tessalyDelayBeforeRes", "tessalyDelayAfterRes", "tessalyDelayAfterTexture",
                                "tessalyDelaySync", "tessalyDelayFindLayer", "tessalyDelayCanvasConfig"})
            settings.setValue(key, 0);
        // These lasting answers are set again for each test, so an error that one test leaves
        // behind for 343 does not reach the next. While 127 reports the resource as absent, a
        // second flush creates it again.
        server().setReply(127, FakeMediaServer::echo(127, i32(1)));  // not consistent: not there
        server().setReply(382, FakeMediaServer::echo(382, flag(true)));
        server().setReply(393, FakeMediaServer::echo(393, flag(false)));
        server().setReply(343, FakeMediaServer::echo(343, flag(true)));
    }
    FakeMediaServer& server() { return mediaServer(); }
    std::size_t mark() { return server().packets().size(); }
    // The codes since `from` among `codes`, once the last posted command has arrived.
    std::vector<int> sentAmong(std::size_t from, const std::vector<int>& codes) {
        // Order and repeats are kept, other codes are dropped. Nothing here waits: the caller has
        // to wait for its last expected code first.
        std::vector<int> result;
        for (int code : commandsSince(from))
            if (std::find(codes.begin(), codes.end(), code) != codes.end())
                result.push_back(code);
        return result;
    }

    TessalyTest::TestSettings settings;
    RecordedSleeps sleeps;
};

TEST(CanvasNames, FolderAndFileIdsAndTheNeutralContentPerKind) {
    BoundLibrary library(stubFolder("full"));
    {
        TessalyCanvas warp(Halvane::Warp, -1500, 3, 4, 2);
        // The ids fit simple sums. The folder is the site plus 1000 without its sign: -1500 gives
        // 500, and site 1 gives 1001 further down. The file is the output times 100 plus 1 for a
        // blend, 2 for a graphic and 3 for a warp: output 3 gives 303 here.
        EXPECT_EQ(warp.dmxFolderId(), 500);
        EXPECT_EQ(warp.dmxFileId(), 303);
        EXPECT_EQ(warp.canvasName(), "_Quillon_Warp_ -1500-3");
        // A warp pixel is two floats, 8 bytes, so four make a row of 32 and two rows make 64. With
        // the header of 47 the command has 111 = 0x6F bytes, and its first four bytes hold that
        // length, header included.
        EXPECT_EQ(warp.stride, 32u);
        EXPECT_EQ(warp.headerLength(), 47u);
        EXPECT_EQ(warp.commandSize(), 47u + 64u);
        EXPECT_EQ(hexOf(warp.commandBuffer(), 4), "00 00 00 6F");
        EXPECT_EQ(warp.pixels, warp.commandBuffer() + 47);
        EXPECT_TRUE(warp.dirty);
        float values[16];
        // The pixels start 47 bytes into the command, which is no boundary for floats, so the
        // values are copied out instead of being read through a float pointer.
        std::memcpy(values, warp.pixels, sizeof values);
        // The neutral warp maps each pixel to its own place, column / 4 and row / 2; it begins at
        // 0 and does not reach 1.
        const float expected[16] = {0, 0, 0.25f, 0, 0.5f, 0, 0.75f, 0, 0, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(values[i], expected[i]) << i;
    }
    TessalyCanvas blend(Halvane::Blend, 1, 2, 3, 2);
    EXPECT_EQ(blend.headerLength(), 42u);
    EXPECT_EQ(blend.stride, 3u);
    EXPECT_TRUE(std::all_of(blend.pixels, blend.pixels + 6, [](std::uint8_t b) { return b == 255; }));
    TessalyCanvas graphic(Halvane::Graphic, 1, 2, 3, 2);
    EXPECT_EQ(graphic.headerLength(), 48u);
    EXPECT_EQ(graphic.dmxFileId(), 202);
    EXPECT_TRUE(std::all_of(graphic.pixels, graphic.pixels + 24, [](std::uint8_t b) { return b == 0; }));
    TessalyCanvas mystery(7, 1, 2, 1, 1);
    EXPECT_EQ(mystery.canvasName(), "_Quillon_Mystery_ 1-2");
    EXPECT_EQ(mystery.stride, 4u);
}

TEST(CanvasNames, ASizeBeyondTheCommandsLengthHoldsNoPixels) {
    BoundLibrary library(stubFolder("full"));
    // 65536 x 65536 x 8 is 2^35, more than a 32-bit length can hold; a wrapped size would put a
    // small buffer behind a huge width. `pixels` is null then, so code that fills a canvas has to
    // check it.
    TessalyCanvas huge(Halvane::Warp, 1, 2, 65536, 65536);
    EXPECT_EQ(huge.pixels, nullptr);
    EXPECT_EQ(huge.commandSize(), 0u);
    // A negative width counts as 0, which leaves the bare header of 48 bytes.
    TessalyCanvas negative(Halvane::Graphic, 1, 2, -4, 2);
    EXPECT_EQ(negative.width, 0u);
    EXPECT_EQ(negative.commandSize(), 48u);
}

TEST(BigEndianWriter, WritesNetworkOrderAndRefusesLongTextsAndBorrowedBuffers) {
    Halvane::BigEndianWriter writer;
    EXPECT_EQ(writer.capacity(), 512u);
    writer.writeU16(0x0102);
    writer.writeU32(0x03040506);
    writer.writeString("ab");
    // 32768 does not fit a signed 16-bit length. The refusal leaves no partial text behind: the
    // bytes below end with "ab".
    EXPECT_FALSE(writer.writeString(std::string(32768, 'x')));
    EXPECT_EQ(hexOf(writer.data(), writer.size()), "01 02 03 04 05 06 00 02 61 62");
    EXPECT_TRUE(writer.writeString(std::string(1000, 'y')));
    // Ten bytes are in use, so the 1002 for the text and its length go beyond 512. The buffer
    // grows by the text's 1000 bytes and a reserve of 256, to 1768.
    EXPECT_EQ(writer.capacity(), 512u + 256u + 1000u);
    std::uint8_t outside[8] = {};
    Halvane::BigEndianWriter borrowed(outside, 8);
    // Two bytes would fit into the eight, yet a borrowed buffer refuses the write and stays empty.
    EXPECT_FALSE(borrowed.writeU16(1));
    EXPECT_EQ(borrowed.size(), 0u);
}

TEST_F(Canvases, A1080pWarpFlushSendsTheWholeBlitBufferCommand) {
    TessalyCanvas warp(Halvane::Warp, 1, 2, 1920, 1080);
    // 1920 x 1080 x 8 bytes are 16588800, plus the header of 47; 0x00FD202F at the start of the
    // buffer is that sum.
    EXPECT_EQ(warp.commandSize(), 16588847u);
    EXPECT_EQ(hexOf(warp.commandBuffer(), 48),
              "00 FD 20 2F 00 01 00 0A 42 6C 69 74 42 75 66 66 65 72 00 07 47 33 32 52 33 32 46 "
              "00 00 07 80 00 00 04 38 00 00 00 00 00 00 00 00 00 00 3C 00 00");
    const std::size_t before = mark();
    EXPECT_TRUE(warp.flush(true));
    ASSERT_TRUE(waitForCommand(before, 343));
    const auto packets = server().packets();
    const auto sent =
        std::find_if(packets.begin() + before, packets.end(), [](const auto& p) { return p.code() == 343; });
    ASSERT_NE(sent, packets.end());
    // code, folder, file, the blob's length and the command.
    ASSERT_EQ(sent->body.size(), 2u + 4 + 4 + 4 + 16588847u);
    // Two bytes of code and three numbers of four bytes each come first, so the command itself
    // starts at 2 + 12 = 14.
    EXPECT_EQ(sent->body.substr(2, 12), i32(1001) + i32(203) + i32(16588847));
    EXPECT_EQ(std::memcmp(sent->body.data() + 14, warp.commandBuffer(), warp.commandSize()), 0);
    EXPECT_TRUE(warp.dirty);  // the caller clears it
}

TEST_F(Canvases, TheFirstFlushCreatesConfiguresAndMovesTheCanvasThenSendsIt) {
    TessalyCanvas warp(Halvane::Warp, 1, 2, 4, 2);
    const std::size_t before = mark();
    EXPECT_TRUE(warp.flush(true));
    ASSERT_TRUE(waitForCommand(before, 380));
    // The order counts: the resource has to exist before it is sized, moved and filled, and 380
    // resets its state only once the content has been sent.
    const std::vector<int> created = {388, 239, 338, 29, 144, 343, 380};
    EXPECT_EQ(sentAmong(before, created), created);
    const auto codes = commandsSince(before);
    const auto bodies = bodiesSince(before);
    // Takes the first packet with the code. The code must have arrived, or the index runs past the
    // end of `bodies`.
    auto bodyOf = [&](int code) { return bodies[std::find(codes.begin(), codes.end(), code) - codes.begin()]; };
    EXPECT_TRUE(carries(bodyOf(388), "_Quillon_Warp_ 1-2"));
    EXPECT_EQ(bodyOf(239), i32(1001) + i32(203) + i32(4) + i32(2));
    EXPECT_EQ(bodyOf(338), i32(1001) + i32(203) + i32(1));
    EXPECT_EQ(bodyOf(29), i32(1001) + i32(203) + flag(false));
    EXPECT_TRUE(carries(bodyOf(144), "_Quillon_Warp_ 1-2"));
    EXPECT_TRUE(carries(bodyOf(144), "_Quillon_Integration_/_Quillon_Output_ 1-2"));
    EXPECT_EQ(bodyOf(380), i32(1001) + i32(203) + flag(false));
}

TEST_F(Canvases, BlockedCreationIsTriedFirstAndFallsBackToTheOrdinaryOne) {
    settings.setValue("tessalyCreateBlocked", true);
    TessalyCanvas blend(Halvane::Blend, 1, 2, 4, 2);
    std::size_t before = mark();
    blend.flush(false);
    ASSERT_TRUE(waitForCommand(before, 380));
    EXPECT_EQ(sentAmong(before, {391, 388}), (std::vector<int>{391}));

    // Only the next 391 fails. This second flush creates the canvas anew because 127 still reports
    // it missing.
    server().setNextReply(391, FakeMediaServer::error(4));
    before = mark();
    blend.flush(false);
    ASSERT_TRUE(waitForCommand(before, 380));
    EXPECT_EQ(sentAmong(before, {391, 388}), (std::vector<int>{391, 388}));
}

TEST_F(Canvases, WithoutTheBlockedExportTheOrdinaryCreationIsUsed) {
    BoundLibrary library(stubFolder("without-blocked"));
    ASSERT_TRUE(library.loaded());
    settings.setValue("tessalyCreateBlocked", true);
    // With lazy creation off the constructor creates and flushes on its own, so the counts below
    // come about without a flush() in the test, and `dirty` is already cleared.
    settings.setValue("tessalyLazyWarpBlend", false);
    // This stand-in never has the resource: the canvas is made at once, and again by the flush
    // that follows, as it still is not there.
    TessalyCanvas blend(Halvane::Blend, 1, 2, 4, 2);
    EXPECT_EQ(library.calls("AutoCreateCanvasWithName"), 2);
    EXPECT_EQ(library.calls("AutoExecuteCanvasBinaryCmdByDmxId"), 1);
    EXPECT_FALSE(blend.dirty);
}

TEST_F(Canvases, AGraphicLayerFollowsTheCameraOffsetsWhileTheOutputShowsAWarp) {
    settings.setValue("tessalyUseLayers", true);
    server().setNextReply(96, FakeMediaServer::echo(96, i32(7)));
    const std::size_t made = mark();
    TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
    // The layer's set-up is posted without answers: all of it arrives before the show is counted.
    ASSERT_TRUE(waitForCommand(made, 386));
    const std::int32_t camera = graphic.cameraId();
    // "PW Map" holds this canvas (folder first in the record: the answer gives the file first).
    server().setNextReply(105, FakeMediaServer::echo(105, i32(202) + i32(1001) + text("") + text("")));
    // Three offsets are read in turn: 2.5 is written to the layer as -2.5, 0.0 causes no write,
    // and -1.0 becomes 1.0. Three reads therefore lead to two writes.
    server().setNextReply(79, FakeMediaServer::echo(79, real(2.5)));
    server().setNextReply(79, FakeMediaServer::echo(79, real(0.0)));
    server().setNextReply(79, FakeMediaServer::echo(79, real(-1.0)));
    const std::size_t before = mark();
    EXPECT_TRUE(graphic.show(true));
    ASSERT_TRUE(waitForCommand(before, 376));
    EXPECT_EQ(sentAmong(before, {377, 105, 79, 84, 376}), (std::vector<int>{377, 105, 79, 84, 79, 79, 84, 376}));
    const auto codes = commandsSince(before);
    const auto bodies = bodiesSince(before);
    std::vector<std::string> moves;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 84)
            moves.push_back(bodies[i]);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(carries(moves[0], "X Pos"));
    EXPECT_NE(moves[0].find(real(-2.5)), std::string::npos);
    EXPECT_TRUE(carries(moves[1], "Z Angle"));
    EXPECT_NE(moves[1].find(real(1.0)), std::string::npos);
    EXPECT_EQ(bodies.back().substr(0, 12), i32(1) + i32(7) + i32(camera));
}

TEST_F(Canvases, WithoutActiveConnectShowingAWarpAlsoClearsTheActiveParameter) {
    settings.setValue("tessalyActiveConnect", false);
    TessalyCanvas warp(Halvane::Warp, 1, 2, 4, 2);
    std::size_t before = mark();
    EXPECT_TRUE(warp.show(false));
    ASSERT_TRUE(waitForCommand(before, 16));
    EXPECT_EQ(commandsSince(before), (std::vector<int>{283, 16}));
    EXPECT_TRUE(carries(bodiesSince(before)[1], "PW Map"));
    // A graphic canvas is assigned only.
    TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
    before = mark();
    EXPECT_TRUE(graphic.show(false));
    ASSERT_TRUE(waitForCommand(before, 283));
    EXPECT_EQ(sentAmong(before, {283, 16}), (std::vector<int>{283}));
    EXPECT_TRUE(carries(bodiesSince(before)[0], "Camera"));
}

TEST_F(Canvases, WithoutPersistingAGraphicFlushLeavesTheResourceStateAlone) {
    settings.setValue("tessalyPersistToDisk", false);
    TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
    TessalyCanvas blend(Halvane::Blend, 1, 2, 4, 2);
    std::size_t before = mark();
    graphic.flush(false);
    // The blend goes last, so waiting for its 380 also covers what the graphic sent. A reset by
    // the graphic would show as a 380 between the two 343.
    blend.flush(false);
    ASSERT_TRUE(waitForCommand(before, 380));
    // Both created and sent; only the blend's state is reset.
    const auto codes = sentAmong(before, {343, 380});
    EXPECT_EQ(codes, (std::vector<int>{343, 343, 380}));
}

TEST_F(Canvases, ACleanCanvasSendsNothing) {
    TessalyCanvas warp(Halvane::Warp, 1, 2, 4, 2);
    warp.dirty = false;
    const std::size_t before = mark();
    EXPECT_FALSE(warp.flush(true));
    EXPECT_TRUE(commandsSince(before).empty());
}

TEST_F(Canvases, AFailedSendCountsAsDoneOnlyWhileWriteErrorsAreIgnored) {
    server().setReply(343, FakeMediaServer::error(9));
    TessalyCanvas blend(Halvane::Blend, 1, 2, 4, 2);
    EXPECT_TRUE(blend.flush(false));
    settings.setValue("tessalyIgnoreWriteErrors", false);
    // `dirty` is still set after the first flush, so the canvas sends again. A clean one would
    // return false here for another reason.
    EXPECT_FALSE(blend.flush(false));
    server().setReply(343, FakeMediaServer::echo(343, flag(true)));
    EXPECT_TRUE(blend.flush(false));
}

TEST_F(Canvases, TheSyncWaitIsThreeTimesLongerOnAVirtualSite) {
    settings.setValue("tessalyDelaySync", 100);
    server().setNextReply(318, FakeMediaServer::echo(318, text("VIRTUAL SERVER")));
    TessalyCanvas onVirtual(Halvane::Warp, 1, 2, 4, 2);
    EXPECT_TRUE(onVirtual.onVirtualSite());
    onVirtual.flush(true);
    // Only flush(true) waits, so this call adds no entry to the list: 3 x 100 = 300 comes from the
    // virtual site and 100 from the plain one.
    onVirtual.flush(false);
    server().setNextReply(318, FakeMediaServer::echo(318, text("SERVER")));
    TessalyCanvas plain(Halvane::Warp, 1, 2, 4, 2);
    plain.flush(true);
    EXPECT_EQ(sleeps.sleeps(), (std::vector<long long>{300, 100}));
}

TEST_F(Canvases, ShowAssignsTheKindsParameterAndAnIdentityHideResendsNeutralContent) {
    TessalyCanvas blend(Halvane::Blend, 1, 2, 4, 2);
    std::size_t before = mark();
    EXPECT_TRUE(blend.show(true));
    ASSERT_TRUE(waitForCommand(before, 283));
    EXPECT_EQ(commandsSince(before), (std::vector<int>{283}));
    EXPECT_TRUE(carries(bodiesSince(before)[0], "SE Media"));

    settings.setValue("tessalyIdentityDisconnect", true);
    // Foreign pixels and a cleared `dirty` show that hide() itself restores 255 and sends, without
    // relying on a pending change.
    std::fill(blend.pixels, blend.pixels + 8, 7);
    blend.dirty = false;
    before = mark();
    EXPECT_TRUE(blend.hide(true));
    EXPECT_FALSE(blend.dirty);
    EXPECT_TRUE(std::all_of(blend.pixels, blend.pixels + 8, [](std::uint8_t b) { return b == 255; }));
    const auto codes = sentAmong(before, {343, 12});
    EXPECT_EQ(codes, (std::vector<int>{343}));  // resent, and left assigned
    // This 380 has to arrive before the next mark, or it would turn up in the exact list {12}
    // below.
    ASSERT_TRUE(waitForCommand(before, 380));

    settings.setValue("tessalyIdentityDisconnect", false);
    before = mark();
    blend.hide(true);
    ASSERT_TRUE(waitForCommand(before, 12));
    EXPECT_EQ(commandsSince(before), (std::vector<int>{12}));
}

TEST_F(Canvases, OnLayersAGraphicCanvasAddsANamedLayerAndRemovesItAtItsEnd) {
    settings.setValue("tessalyUseLayers", true);
    server().setNextReply(96, FakeMediaServer::echo(96, i32(7)));
    std::size_t before = mark();
    {
        TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
        EXPECT_EQ(graphic.layerId(), 7);
        EXPECT_FALSE(graphic.isShown());
        ASSERT_TRUE(waitForCommand(before, 386));
        const std::vector<int> layer = {96, 377, 283, 386};
        EXPECT_EQ(sentAmong(before, layer), layer);
        const auto codes = commandsSince(before);
        const auto bodies = bodiesSince(before);
        auto bodyOf = [&](int code) { return bodies[std::find(codes.begin(), codes.end(), code) - codes.begin()]; };
        EXPECT_EQ(bodyOf(377), i32(1) + i32(7));
        EXPECT_TRUE(carries(bodyOf(283), "Media"));
        EXPECT_TRUE(carries(bodyOf(386), "_Quillon_Graphic_ for [1,2]"));
        // Marked inside the block, since the destructor at its end sends the removal, 97.
        before = mark();
    }
    ASSERT_TRUE(waitForCommand(before, 97));
    EXPECT_EQ(sentAmong(before, {97}), (std::vector<int>{97}));
}

TEST_F(Canvases, ALayerThatNeverAppearsEndsTheConstructionAfterTenLookUps) {
    settings.setValue("tessalyUseLayers", true);
    settings.setValue("tessalyDelayFindLayer", 500);
    // 0 is no layer id here, and the empty device list offers none to find, so the constructor
    // sleeps and looks again, ten times 500 ms, and then throws.
    server().setReply(96, FakeMediaServer::echo(96, i32(0)));
    server().setReply(320, FakeMediaServer::echo(320, idList({})));
    try {
        TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
        ADD_FAILURE() << "no exception";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"TessalyCanvas failed to create a layer in Tessaly!");
    }
    // Round brackets matter: they make ten elements of 500, where braces would make a list of the
    // two numbers 10 and 500.
    EXPECT_EQ(sleeps.sleeps(), std::vector<long long>(10, 500));
}

TEST_F(Canvases, TheDiagnosticImageOfAGraphicCanvasIsATargaBehindTheBarePrefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tessaly-canvas-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The setting goes in front of the file name as it is, without a separator: "run1-" leads to
    // "run1-Canvas_Graphic_1001_202.tga", named after kind, folder id and file id.
    const std::string prefix = (folder / "run1-").string();
    settings.setValue("tessalyImageDirectory", std::wstring(prefix.begin(), prefix.end()));
    settings.setValue("tessalyWriteBeforeSend", true);
    TessalyCanvas graphic(Halvane::Graphic, 1, 2, 4, 2);
    for (int i = 0; i < 32; ++i)
        graphic.pixels[i] = std::uint8_t(i);
    graphic.flush(false);
    const std::string path = prefix + "Canvas_Graphic_1001_202.tga";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A header of 18 bytes, then the 4 x 2 x 4 = 32 pixel bytes in unchanged order.
    std::string expected = "00 00 02 00 00 00 00 00 00 00 00 00 04 00 02 00 20 20";
    for (int i = 0; i < 32; ++i)
        expected += " " + hexOf(reinterpret_cast<const std::uint8_t*>(std::string(1, char(i)).data()), 1);
    EXPECT_EQ(hexOf(bytes), expected);
    std::filesystem::remove_all(folder);
}

TEST_F(Canvases, TheDiagnosticImagesOfBlendAndWarpAreTextMaps) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tessaly-canvas-maps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Appending an empty name leaves a separator at the end, so the bare prefix names files inside
    // the folder.
    const std::string prefix = (folder / "").string();
    settings.setValue("tessalyImageDirectory", std::wstring(prefix.begin(), prefix.end()));
    TessalyCanvas blend(Halvane::Blend, 1, 2, 2, 1);
    blend.pixels[1] = 9;
    blend.writeDiagnosticImage();
    TessalyCanvas warp(Halvane::Warp, 1, 2, 2, 1);
    // Both values lie 0.5 outside the range 0 to 1. The green 254 expected below fits 0.5 x 255
    // cut to 127 for each and then added; 1.0 x 255 in one step would give 255.
    const float outside[2] = {1.5f, -0.5f};
    std::memcpy(warp.pixels + 8, outside, sizeof outside);
    warp.writeDiagnosticImage();
    auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(folder / "Canvas_Blend_1001_201.pgm"), "P2\n2 1\n255\n255 9 \n");
    // (0, 0) and (1.5, -0.5): red and blue clamped, green how far they lie outside.
    EXPECT_EQ(read(folder / "Canvas_Warp_1001_203.ppm"), "P3\n2 1\n255\n0 0 0 255 254 0 \n");
    std::filesystem::remove_all(folder);
}

}  // namespace
