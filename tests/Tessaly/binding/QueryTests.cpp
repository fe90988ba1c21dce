/*
 * Scripts the answers of a fake media server and checks what the query functions in TSY make of
 * them. Requests go by command code: setReply fixes the lasting answer for a code, while
 * setNextReply queues answers for single requests, so queued answers must stand in the order in
 * which the function asks. Where it matters which requests go out, a test marks the packet count
 * first and compares the codes that arrive after it.
 */
#include "DeviceManager/Tessaly/binding/TsyQueries.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "binding/StubLibrary.h"
#include "LogCapture.h"
#include "support/MediaServer.h"
#include <gtest/gtest.h>

namespace {

using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

// An ASSERT that fails in SetUp() keeps the test body from running, so a missing connection shows
// as one failure and not as a row of wrong answers.
class TsyQueries : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(connectToMediaServer()); }
    FakeMediaServer& server() { return mediaServer(); }
};

TEST(TsyQueryTexts, ContainsTextAndFolderNames) {
    struct Case {
        const wchar_t* text;
        const wchar_t* word;
        bool contained;
    };
    // The empty text contains nothing, not even the empty word, where a plain wcsstr would find
    // it. The match is case-sensitive, so "video" does not hold "Video".
    const Case cases[] = {{L"", L"", false},
                          {L"a", L"", true},
                          {L"SERVER", L"SERVER", true},
                          {L"xVIRTUALx", L"VIRTUAL", true},
                          {L"Vid", L"Video", false},
                          {L"video", L"Video", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TSY::containsText(c.text, c.word), c.contained) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(TSY::outputFolderName(3, 12), "_Quillon_Output_ 3-12");
    EXPECT_EQ(TSY::outputFolderName(3, -1), "_Quillon_Output_ 3--1");
    EXPECT_EQ(TSY::outputFolderPath(1, 2), "_Quillon_Integration_/_Quillon_Output_ 1-2");
}

TEST_F(TsyQueries, IdListsComeFromTheVariantsArray) {
    server().setReply(400, FakeMediaServer::echo(400, idList({4, 7, -2})));
    server().setReply(320, FakeMediaServer::echo(320, idList({11, 12})));
    EXPECT_EQ(TSY::siteIdList(), (std::vector<std::int32_t>{4, 7, -2}));
    EXPECT_EQ(TSY::deviceIdList(4), (std::vector<std::int32_t>{11, 12}));
    // An error answer gives the empty list.
    server().setReply(320, FakeMediaServer::error(5));
    EXPECT_TRUE(TSY::deviceIdList(4).empty());
}

TEST_F(TsyQueries, WhenTheSitesInEffectFailTheAllSitesAnswerAndBothAreLogged) {
    // Only the request with code 400 is refused. The query then turns to code 317, whose list {9}
    // is the result; the value does not tell a caller that the fallback was taken, only the log
    // does.
    server().setNextReply(400, FakeMediaServer::error(3));
    server().setNextReply(317, FakeMediaServer::echo(317, idList({9})));
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyAutomation");
    EXPECT_EQ(TSY::siteIdList(), (std::vector<std::int32_t>{9}));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, "WARN");
    // rfind with position 0 looks at the start alone, so this is a starts-with test; what follows
    // "0x" is left open.
    EXPECT_EQ(entries[0].message.rfind("AutoGetSiteIdsEffective res=0 (lastErr=3) | args= 0x", 0), 0u)
        << entries[0].message;
    EXPECT_EQ(entries[1].level, "DEBUG");
    EXPECT_EQ(entries[1].message.rfind("AutoGetSiteIds res=1 (lastErr=0) | args= 0x", 0), 0u) << entries[1].message;
}

TEST_F(TsyQueries, TwoOutputsAndOneCameraPairTheSecondWithMinusOneAndANonOutputCachesZero) {
    const int site = 31;  // a site of its own: the camera cache lives as long as the process
    server().setReply(320, FakeMediaServer::echo(320, idList({1, 2, 3})));
    // Types in the order they are asked: 1 Output; 2 Output; 3 not an output, asked again: Camera.
    server().setNextReply(321, FakeMediaServer::echo(321, text("Output 1")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Output 2")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Camera 1")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Camera 1")));
    // Outputs and cameras are paired by their place in the list: output 1 gets the first camera,
    // 3, and output 2 finds no second one and gets -1. Device 3 uses up two of the four queued
    // answers.
    const auto pairs = TSY::pairOutputsWithCameras(site);
    EXPECT_EQ(pairs, (std::map<std::int32_t, std::int32_t>{{1, 3}, {2, -1}}));

    // The cache: a device that is no output gets 0, kept, so the server is not asked again.
    server().setNextReply(321, FakeMediaServer::echo(321, text("Output 1")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Output 2")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Camera 1")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Camera 1")));
    EXPECT_EQ(TSY::cachedCameraForOutput(site, 3), 0);
    // The first look-up may send requests, so packets are counted only after it. From then on the
    // whole site is held: outputs 1 and 2 are answered without a packet although only device 3 was
    // looked up before.
    const std::size_t before = server().packets().size();
    EXPECT_EQ(TSY::cachedCameraForOutput(site, 3), 0);
    EXPECT_EQ(TSY::cachedCameraForOutput(site, 1), 3);
    EXPECT_EQ(TSY::cachedCameraForOutput(site, 2), -1);
    EXPECT_EQ(server().packets().size(), before);
}

TEST_F(TsyQueries, TheCameraParameterNamesTheCameraWhenItsFolderIsTheSite) {
    // Answer: two integers (file id first, then folder id), two texts.
    server().setNextReply(105, FakeMediaServer::echo(105, i32(8) + i32(5) + text("") + text("")));
    // The answer gives file 8 before folder 5. The 8 counts as the camera because folder 5 equals
    // the site asked for.
    EXPECT_EQ(TSY::cameraForOutput(5, 1), 8);
    EXPECT_TRUE([&] {
        server().setNextReply(105, FakeMediaServer::echo(105, i32(8) + i32(5) + text("") + text("")));
        return TSY::paramHasMedia(5, 1, "Camera", 5, 8);
    }());
    server().setNextReply(105, FakeMediaServer::echo(105, i32(8) + i32(5) + text("") + text("")));
    EXPECT_FALSE(TSY::paramHasMedia(5, 1, "Camera", 5, 9));
}

TEST_F(TsyQueries, TheLastVideoDeviceAndDevicesByName) {
    server().setReply(320, FakeMediaServer::echo(320, idList({4, 6, 9})));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Video Layer")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Graphic")));
    server().setNextReply(321, FakeMediaServer::echo(321, text("Video Layer")));
    EXPECT_EQ(TSY::lastVideoDevice(2), 9);

    server().setReply(400, FakeMediaServer::echo(400, idList({2})));
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));
    // The failed name of device 6 does not end the search: device 9 behind it is still found.
    server().setNextReply(385, FakeMediaServer::error(3));
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));
    EXPECT_EQ(TSY::findDevicesByName("Left"), (std::vector<TSY::SiteDevice>{{2, 4}, {2, 9}}));
    // The empty name finds the device whose name cannot be read.
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));
    server().setNextReply(385, FakeMediaServer::error(3));
    server().setNextReply(385, FakeMediaServer::echo(385, text("Right")));
    EXPECT_EQ(TSY::findDevicesByName(""), (std::vector<TSY::SiteDevice>{{2, 6}}));
}

TEST_F(TsyQueries, ARenderOutputShorterThanItsSizeIsEmptyAndAWholeOneIsSwappedToRedFirst) {
    server().setNextReply(403, FakeMediaServer::echo(403, i32(2) + i32(1) + blob("\1\2\3\4\5\6\7")));
    EXPECT_FALSE(TSY::deviceRenderOutput({1, 2}).hasPixels());
    // Minus two times minus one is 2 again, and 8 bytes would fit that product, so the sign of
    // each side has to be checked by itself.
    server().setNextReply(403, FakeMediaServer::echo(403, i32(-2) + i32(-1) + blob("\1\2\3\4\5\6\7\x8")));
    EXPECT_FALSE(TSY::deviceRenderOutput({1, 2}).hasPixels());
    // Sizes whose 32-bit product would wrap to a small number.
    server().setNextReply(403, FakeMediaServer::echo(403, i32(65536) + i32(16384) + blob("\1\2\3\4")));
    // 65536 x 16384 x 4 is 2^32, which is 0 in 32 bits; a wrapped size would accept the four bytes
    // sent.
    EXPECT_FALSE(TSY::deviceRenderOutput({1, 2}).hasPixels());

    server().setNextReply(403, FakeMediaServer::echo(403, i32(2) + i32(1) + blob("\1\2\3\4\5\6\7\x8")));
    const image_t image = TSY::deviceRenderOutput({1, 2});
    ASSERT_TRUE(image.hasPixels());
    EXPECT_EQ(image.format(), RGBA_8);
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 1);
    // In each pixel the first and third byte change places and the fourth stays: 1 2 3 4 becomes 3
    // 2 1 4.
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels(), image.pixels() + 8),
              (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST_F(TsyQueries, EnsureOutputFoldersAddsOnlyWhatIsMissing) {
    server().setNextReply(382, FakeMediaServer::echo(382, flag(false)));
    server().setNextReply(382, FakeMediaServer::echo(382, flag(true)));
    std::size_t before = server().packets().size();
    TSY::ensureOutputFolders(1, 2);
    ASSERT_TRUE(server().waitForPackets(before + 3));
    // The parent is asked for, and made if missing, before the child that goes into it.
    EXPECT_EQ(commandsSince(before), (std::vector<int>{382, 83, 382}));
    const auto bodies = bodiesSince(before);
    EXPECT_EQ(bodies[0], text("_Quillon_Integration_"));
    EXPECT_EQ(bodies[1], utf16Text("_Quillon_Integration_"));
    EXPECT_EQ(bodies[2], text("_Quillon_Integration_/_Quillon_Output_ 1-2"));

    server().setNextReply(382, FakeMediaServer::echo(382, flag(true)));
    server().setNextReply(382, FakeMediaServer::echo(382, flag(false)));
    before = server().packets().size();
    TSY::ensureOutputFolders(1, 2);
    // The last packet is now the creation, which is posted without an answer and may still be on
    // its way when the call returns.
    ASSERT_TRUE(server().waitForPackets(before + 3));
    EXPECT_EQ(commandsSince(before), (std::vector<int>{382, 382, 122}));
    // Code 122 carries the new folder's name first and its parent second, both as UTF-16, while
    // the questions with code 382 carry text() strings.
    EXPECT_EQ(bodiesSince(before)[2], utf16Text("_Quillon_Output_ 1-2") + utf16Text("_Quillon_Integration_"));
}

}  // namespace
