/*
 * Uploads a small image to a fake device over HTTP and checks both the PNG that arrives and the
 * JSON request that displays it. The path runs from encoding through the upload to
 * "testPattern:display", and the error tests stop it at each of these stages to see what was sent
 * by then. A libpng reader decodes the uploaded bytes and the diagnostic copies, so the comparison
 * is on pixels and does not depend on how the PNG was compressed.
 */
#include "../geometry/GeometryTestSupport.h"

#include "../TestSettings.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include "Communicator/DeviceException.h"
#include "LogCapture.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <png.h>
#include <cstring>
#include <string>
#include <vector>

using OmbrinGeometryTest::contentOf;
using OmbrinGeometryTest::DiagnosticsScope;
using OmbrinGeometryTest::filesEndingIn;
using OmbrinGeometryTest::GeometryDevice;
using OmbrinGeometryTest::messageOf;
using OmbrinTest::json;
namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;

namespace {

// A 3 x 2 RGB image whose pixels all differ.
image_t pattern() {
    image_t image(RGB_8, 3, 2);
    // The 18 bytes run from 5 to 175 in steps of 10, so they fit a byte and a swapped channel, row
    // or column shows up in the comparison.
    for (int i = 0; i < 3 * 2 * 3; ++i)
        image.pixels()[i] = static_cast<std::uint8_t>(10 * i + 5);
    return image;
}

// The RGB pixels libpng reads from a PNG file's bytes; empty when it cannot read them.
std::vector<std::uint8_t> pixelsOfPng(const std::string& bytes, int& width, int& height) {
    png_image png;
    // libpng's simplified reader needs a zeroed structure with its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return {};
    // The format is chosen between the two read calls. It makes libpng deliver three bytes per
    // pixel, and PNG_IMAGE_SIZE depends on it, so it has to be set before the buffer is sized.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        return {};
    // The sizes are written only after a complete read; on failure the caller keeps its own
    // values, which are 0 in expectPattern().
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    return pixels;
}

void expectPattern(const std::string& pngBytes) {
    int width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = pixelsOfPng(pngBytes, width, height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    const image_t expected = pattern();
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(expected.pixels(), expected.pixels() + 18));
}

// One layer and sync flag to pass in, with the warp location expected in the display request.
struct LayerCase {
    Drawing::Layer layer;
    bool sync;
    const char* location;
};

}  // namespace

TEST(OmbrinUploadTestPattern, UploadsThePngAndDisplaysItBeforeOrAfterTheWarp) {
    GeometryDevice g(OmbrinTest::kUploadPattern);
    OmbrinUploadTestPattern* upload = g.uploadTestPattern();
    ASSERT_NE(upload, nullptr);
    const image_t image = pattern();
    const LayerCase cases[] = {{Drawing::Layer1, false, "pre"},
                               {Drawing::PreWarp, true, "pre"},
                               {Drawing::Layer3, false, "post"},
                               {Drawing::PostWarp, true, "post"}};
    int token = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(upload->uploadAndDisplayImage(image, c.layer, c.sync), -1);
        const auto uploads = g.uploads();
        // The token counts the uploads of this object from 1. The same number is the "srcName" of
        // the display request, which ties the request to its upload.
        ASSERT_EQ(uploads.size(), static_cast<std::size_t>(++token));
        EXPECT_EQ(uploads.back().path, "/cgi-bin/upload");
        EXPECT_EQ(uploads.back().headers.at("host"), g.host());
        EXPECT_EQ(uploads.back().parts.back().fileName, "remote.PNG");
        expectPattern(uploads.back().parts.back().content);
        Json::Value expected = json(R"({"format":"PNG","type":"remote"})");
        expected["location"] = c.location;
        expected["sync"] = c.sync;
        expected["srcName"] = std::to_string(token);
        EXPECT_EQ(g.paramsOf("testPattern:display").back(), expected);
    }
    // The interface call shows it before the warp, not synchronised.
    EXPECT_EQ(upload->uploadTestPattern(image, L"", L"ignored", 7), -1);
    EXPECT_EQ(g.paramsOf("testPattern:display").back(),
              json(R"({"format":"PNG","location":"pre","srcName":"5","sync":false,"type":"remote"})"));
    EXPECT_TRUE(upload->getAvailableUploadSlots().empty());

    // A file name is refused before anything is sent.
    EXPECT_EQ(messageOf([&] { upload->uploadTestPattern(image, L"pattern.png", L"", 0); }),
              "Deprecated API parameter; filename is no longer accepted, only image_t");
    upload->removeUploadedTestPattern(1);
    // Neither the refused file name nor the removal sends anything, so both counts stay at 5.
    EXPECT_EQ(g.uploads().size(), 5u);
    EXPECT_EQ(g.paramsOf("testPattern:display").size(), 5u);
}

TEST(OmbrinUploadTestPattern, AnImageThatIsNotShownIsAnError) {
    GeometryDevice g(OmbrinTest::kUploadPatternRefused);
    OmbrinUploadTestPattern& upload = *g.uploadTestPattern();
    // Float pixels have no PNG form: nothing goes up.
    const image_t floats(GREY_FLOAT, 2, 2);
    EXPECT_EQ(messageOf([&] { upload.uploadAndDisplayImage(floats, Drawing::PreWarp, false); }),
              "Unable to encode the test pattern as PNG");
    EXPECT_TRUE(g.uploads().empty());

    // Here the image does go up and only its display is refused. The caller gets the same message
    // as for a failed encoding; the projector's own text is found in the log.
    g.projector->setError("testPattern:display", -1, "no such file");
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinUploadTestPattern");
    // Lines at info level would not reach the capture if the logger were set to a higher level.
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinUploadTestPattern")->setLevel(log4cxx::Level::getInfo());
    EXPECT_EQ(messageOf([&] { upload.uploadAndDisplayImage(pattern(), Drawing::PreWarp, false); }),
              "Unable to encode the test pattern as PNG");
    EXPECT_TRUE(log.contains("testPattern:display error. Message: "));
    EXPECT_TRUE(log.contains("no such file"));

    g.http.kill();
    EXPECT_THROW(upload.uploadAndDisplayImage(pattern(), Drawing::PreWarp, false), DeviceException);
    // A failed upload ends the call before the display request, so the count still holds just the
    // one the projector refused.
    EXPECT_EQ(g.paramsOf("testPattern:display").size(), 1u);
}

TEST(OmbrinUploadTestPattern, KeepsAStampedPngCopyAmongTheDiagnosticsWhenAsked) {
    OmbrinTest::TestSettings settings;
    DiagnosticsScope diagnostics;
    GeometryDevice g(OmbrinTest::kUploadPatternCopy);
    OmbrinUploadTestPattern& upload = *g.uploadTestPattern();
    upload.uploadAndDisplayImage(pattern(), Drawing::PreWarp, false);
    // Without the setting, an upload leaves no file in the diagnostics folder.
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());

    // The setting takes effect on an object that already exists, so it is read at upload time.
    settings.set("writeK7Qscript", 1);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinUploadTestPattern");
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinUploadTestPattern")->setLevel(log4cxx::Level::getInfo());
    upload.uploadAndDisplayImage(pattern(), Drawing::PostWarp, false);
    // The number in the name is that of the upload: this is the second one, and the first counted
    // although it left no copy.
    const auto copies = filesEndingIn(diagnostics.dataFolder(), "_" + g.host() + ".2.PNG");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(filesEndingIn(diagnostics.dataFolder(), "").size(), 1u);
    expectPattern(contentOf(copies[0]));
    EXPECT_TRUE(log.contains("File upload details: "));
    EXPECT_TRUE(log.contains(copies[0].filename().string()));
}
