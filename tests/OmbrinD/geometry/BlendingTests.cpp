/*
 * Tests how blends reach the projector: the given proxies are encoded into a payload, the payload
 * is uploaded over HTTP, and a geometry:showSave request then has it shown and stored.
 * GeometryDevice supplies the fake device, web server and projector and records each stage, so the
 * tests can follow one blend through all of them. The order matters, because a failed upload must
 * stop the request that would follow. The black-level tests cover the same steps with another
 * upload path and file type, and both classes translate between the projector's location 0 and the
 * caller's -2.
 */
#include "GeometryTestSupport.h"

#include "../TestSettings.h"
#include "../features/FeatureTestSupport.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "LogCapture.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using OmbrinGeometryTest::contentOf;
using OmbrinGeometryTest::DiagnosticsScope;
using OmbrinGeometryTest::filesEndingIn;
using OmbrinGeometryTest::GeometryDevice;
using OmbrinGeometryTest::messageOf;
using OmbrinGeometryTest::TestBlend;
using OmbrinTest::json;
namespace G = Halvane::DeviceFramework2::Device::Geometry;

namespace {

// A black-level blend as the device's EncodeBlackLevelColorBlend answers it.
G::SetBlendParams blackLevelOf(const std::string& bytes, int location) {
    G::SetBlendParams params;
    params.result.bytes.assign(bytes.begin(), bytes.end());
    // The name reappears in the showSave request and in the error log line, where the tests look
    // for it.
    params.result.name = "n";
    params.result.xml = "<blackblend></blackblend>";
    params.location = location;
    return params;
}

// The four flags say which proxies are passed and which are null. The two texts are what the
// encoder must then receive as XML and as name.
struct BlendTextCase {
    const char* name;
    bool mask, screenMask, blend, uniformity;
    const char* xml;
    const char* blendName;
};

}  // namespace

TEST(OmbrinBlending, TheBlendsTextAndNameComeFromTheProxiesGiven) {
    GeometryDevice g(OmbrinTest::kBlendEncode);
    ASSERT_NE(g.blending(), nullptr);
    TestBlend mask(L"M", L"<m/>", 0.5f), screenMask(L"S", L"<s/>", 0.5f), blend(L"B", L"<b/>", 0.5f),
        uniformity(L"U", L"<u/>", 0.5f);
    // The XML order is fixed as blend, mask, screen mask, uniformity, which differs from the order
    // of the arguments. In these rows the name is that of the proxy whose text comes last: M for
    // mask and blend, U for all four. Without any proxy the name is "Empty".
    const BlendTextCase cases[] = {
        {"none", false, false, false, false, "<whiteblend></whiteblend>", "Empty"},
        {"uniformity", false, false, false, true, "<whiteblend><u/></whiteblend>", "U"},
        {"mask and blend", true, false, true, false, "<whiteblend><b/><m/></whiteblend>", "M"},
        {"all", true, true, true, true, "<whiteblend><b/><m/><s/><u/></whiteblend>", "U"},
    };
    for (const auto& c : cases) {
        // Saving and previewing have to encode and upload the same thing, so both run against
        // identical expectations.
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (save ? " saved" : " previewed"));
            auto* m = c.mask ? &mask : nullptr;
            auto* s = c.screenMask ? &screenMask : nullptr;
            auto* b = c.blend ? &blend : nullptr;
            auto* u = c.uniformity ? &uniformity : nullptr;
            if (save)
                g.blending()->saveBlend(6, nullptr, m, s, b, u);
            else
                g.blending()->previewBlend(6, nullptr, m, s, b, u);
            const G::BlendParams encoded = g.encodedBlends().back();
            EXPECT_EQ(encoded.xml, c.xml);
            EXPECT_EQ(encoded.name, c.blendName);
            const bool anyImage = c.mask || c.screenMask || c.blend || c.uniformity;
            // With no proxy there is nothing to take an image from, so the encoder gets a null
            // image and only the bare XML. The size checks must therefore stay inside the
            // condition.
            ASSERT_EQ(encoded.image != nullptr, anyImage);
            if (anyImage) {
                EXPECT_EQ(encoded.image->width(), 2);
                EXPECT_EQ(encoded.image->height(), 1);
            }
            // What EncodeBlend answered is what went up, to the given location.
            const G::SetBlendParams set = g.setBlends().back();
            EXPECT_EQ(set.location, 6);
            // The expected bytes are computed from the recorded encoder input. A match here and in
            // the uploaded content ties all three stages to the same blend.
            EXPECT_EQ(set.result.bytes, GeometryDevice::encodedBlendBytes(encoded));
            EXPECT_EQ(g.uploads().back().parts.back().content,
                      std::string(set.result.bytes.begin(), set.result.bytes.end()));
        }
    }
    // The uniformity calls are the blend calls.
    g.blending()->saveUniformity(7, nullptr, nullptr, nullptr, nullptr, &uniformity);
    g.blending()->previewUniformity(8, nullptr, nullptr, nullptr, nullptr, &uniformity);
    // Two calls were just made, so the save is the last but one record and the preview is the
    // last.
    EXPECT_EQ(g.setBlends()[g.setBlends().size() - 2].location, 7);
    EXPECT_EQ(g.setBlends().back().location, 8);
    EXPECT_EQ(g.encodedBlends().back().xml, "<whiteblend><u/></whiteblend>");
}

TEST(OmbrinBlending, UploadsTheBlendAndHasItShownAndStoredOrFails) {
    GeometryDevice g(OmbrinTest::kBlendSet);
    TestBlend blend(L"n", L"<b/>");
    g.blending()->saveBlend(2, nullptr, nullptr, nullptr, &blend, nullptr);
    auto uploads = g.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/upload");
    EXPECT_EQ(uploads[0].headers.at("host"), g.host());
    EXPECT_EQ(uploads[0].parts.back().fileName, "blendW.K7VB");
    auto shown = g.paramsOf("geometry:showSave");
    ASSERT_EQ(shown.size(), 1u);
    // The request names the uploaded file by "srcName", here 1 for the first upload of this
    // device. The location and the blend's name come from the call.
    EXPECT_EQ(shown[0], json(R"({"idx":2,"name":"n","srcName":"1","type":"blendW"})"));

    // A refusal is logged and reaches the caller.
    g.projector->setError("geometry:showSave", -1, "storage full");
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinBlending");
    // Sets the level to info, so the refusal has to be logged at info or above to be found.
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinBlending")->setLevel(log4cxx::Level::getInfo());
    // The caller sees only this general text. The details, such as the type, location and name, go
    // into the log line checked next.
    EXPECT_EQ(messageOf([&] { g.blending()->previewBlend(2, nullptr, nullptr, nullptr, &blend, nullptr); }),
              "Failed to transfer blend");
    EXPECT_TRUE(log.contains("geometry:showSave error (blend, 2, n). Message: "));

    // A failed upload passes its exception; no request follows it.
    g.http.kill();
    EXPECT_THROW(g.blending()->saveBlend(2, nullptr, nullptr, nullptr, &blend, nullptr), DeviceException);
    // The two requests are the successful save and the refused preview. A third would mean that
    // showSave was sent although no new file had arrived.
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), 2u);
}

TEST(OmbrinBlending, WritesTheEncodingStatisticsBesideThePayloadWhenAsked) {
    OmbrinTest::TestSettings settings;
    DiagnosticsScope diagnostics;
    GeometryDevice g(OmbrinTest::kBlendStats);
    TestBlend blend(L"n", L"<b/>");
    // Saved with the setting still off, so no file may appear. This save also uses up token 1,
    // which is why the files below are numbered 2 and 3.
    g.blending()->saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());

    // The setting is changed after the device was created and must take effect with the next save,
    // so it cannot be read just once at construction.
    settings.set("logBlendEncodingStats", 1);
    g.setBlendStatistics("img:0, line:0, error:1, itr:2, compressedSize:3, thresholdIncr:4\n");
    g.blending()->saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
    g.setBlendStatistics("");
    g.blending()->saveBlend(1, nullptr, nullptr, nullptr, &blend, nullptr);
    // Named by the payload: the host, the upload's token and the extension.
    const auto second = filesEndingIn(diagnostics.dataFolder(), "_" + g.host() + ".2.K7VB.stats");
    const auto third = filesEndingIn(diagnostics.dataFolder(), "_" + g.host() + ".3.K7VB.stats");
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(contentOf(second[0]), "img:0, line:0, error:1, itr:2, compressedSize:3, thresholdIncr:4\n");
    EXPECT_EQ(contentOf(third[0]), "");
    // Counts the whole folder, so the two statistics files have to be the only ones written by the
    // three saves.
    EXPECT_EQ(filesEndingIn(diagnostics.dataFolder(), "").size(), 2u);
}

TEST(OmbrinBlending, LocationsAndWhatTheProjectorDoesNotOffer) {
    GeometryDevice g(OmbrinTest::kBlendLocations);
    OmbrinBlending& blending = *g.blending();
    // The three answers are used up in order, one per read: location 0 becomes -2, 3 stays 3, and
    // an error also gives -2. A failed read thus looks the same as location 0.
    g.projector->setAnswers("getProperties", "EBL+SLCT",
                            {PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"value":0})")),
                             PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"value":3})")),
                             PlyraTest::FakeJsonRpcProjector::Answer::withError(-1, "busy")});
    EXPECT_EQ(blending.getBlendLocation(), -2);
    EXPECT_EQ(blending.getUniformityLocation(), 3);
    EXPECT_EQ(blending.getBlendLocation(), -2);

    g.projector->setResult("set", Json::Value(true));
    g.projector->setResult("geometry:rename", Json::Value(true));
    // The reverse translation: the caller's -2 goes out as 0, while 4 is sent unchanged.
    blending.selectBlend(-2);
    blending.selectUniformity(4);
    blending.nameBlend(4, L"Außen");
    const auto selects = g.paramsOf("set");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0], json(R"(["EBL+SLCT",0])"));
    EXPECT_EQ(selects[1], json(R"(["EBL+SLCT",4])"));
    // The name is sent as UTF-8, where the sharp s takes the two bytes C3 9F. The literal is split
    // after them because a hex escape takes in as many hex digits as follow, and the "e" of "en"
    // is one.
    EXPECT_EQ(g.paramsOf("geometry:rename").back(), json("{\"idx\":4,\"name\":\"Au\xC3\x9F"
                                                         "en\",\"type\":\"blendW\"}"));
    EXPECT_EQ(blending.filenameForDownload(), g.host() + ".downloaded_blend.K7VB");

    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinBlending");
    // Remembers the number of uploads, so the check below shows that the four calls added none.
    const std::size_t uploads = g.uploads().size();
    blending.deleteBlend(1);
    blending.deleteUniformity(1);
    blending.showBlend();
    blending.showUniformity();
    std::size_t warnings = 0;
    // Each matching line adds 1, since the comparison converts to 0 or 1. Four calls must give
    // four warnings, so each of them has to log on its own.
    for (const auto& line : log.messages())
        warnings += line.find("This method is not yet implemented") != std::string::npos;
    EXPECT_EQ(warnings, 4u);
    EXPECT_EQ(g.uploads().size(), uploads);
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), 0u);

    // This family keeps no save record.
    int progress = -1;
    // Both save-record calls throw, and the output argument keeps its starting value of -1, which
    // shows that nothing was written before the throw.
    EXPECT_EQ(messageOf([&] { blending.getWhiteLevelBlendSaveProgress("GetWhiteLevelBlendSaveProgress", progress); }),
              "Geometry save info is nullptr");
    EXPECT_EQ(messageOf([&] {
                  blending.runSaveLastSetWhiteLevelBlend("RunSaveLastSetWhiteLevelBlend", {1, "n"});
              }),
              "Geometry save info is nullptr");
    EXPECT_EQ(progress, -1);
}

TEST(OmbrinBlackLevelBlending, UploadsToTheGeometryProgramAndHasItShownOrFails) {
    GeometryDevice g(OmbrinTest::kBlackLevelSet);
    ASSERT_NE(g.blackLevel(), nullptr);
    auto& device = *g.device;
    // Goes through the device's command execution, so the command's route to the blending class is
    // tested too. The later calls use the class directly.
    Halvane::DeviceFramework2::Device::execSync(device, G::SetBlend(blackLevelOf("K7VL black", 2)));
    auto uploads = g.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Differs from the white blend in the upload path, the file name and the showSave request,
    // which has no "srcName" here.
    EXPECT_EQ(uploads[0].path, "/cgi-bin/geometry");
    EXPECT_EQ(uploads[0].parts.back().fileName, "blendB.K7VL");
    EXPECT_EQ(uploads[0].parts.back().content, "K7VL black");
    auto shown = g.paramsOf("geometry:showSave");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], json(R"({"idx":2,"name":"n","type":"blendB"})"));

    g.projector->setError("geometry:showSave", -1, "storage full");
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinBlackLevelBlending");
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinBlackLevelBlending")->setLevel(log4cxx::Level::getInfo());
    EXPECT_EQ(messageOf([&] { g.blackLevel()->setBlend(blackLevelOf("K7VL black", 3)); }),
              "Failed to transfer black-level blend");
    EXPECT_TRUE(log.contains("geometry:showSave error (blendB, 3, n). Message: "));

    // A failed upload passes its exception: no show/save request stores an older file.
    g.http.kill();
    // The two requests counted afterwards are the first blend and the refused one.
    EXPECT_THROW(g.blackLevel()->setBlend(blackLevelOf("K7VL black", 4)), DeviceException);
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), 2u);
}

TEST(OmbrinBlackLevelBlending, RefusesTheProxyCallsAndListsAndSelectsLocations) {
    OmbrinFeatureTest::Wire wire;
    OmbrinBlackLevelBlending blackLevel(wire.interpreter(), false);
    for (const bool save : {false, true}) {
        try {
            // Null is enough as the proxy, because both calls refuse with the same exception
            // whatever they are given.
            if (save)
                blackLevel.saveBlacklevel(1, nullptr);
            else
                blackLevel.previewBlacklevel(1, nullptr);
            ADD_FAILURE() << "the proxy call was taken";
        } catch (const HalvaneExceptionRuntime& e) {
            EXPECT_EQ(e.getMessage(), L"no longer supported; use DF2 Geometry::EncodeBlackLevelColorBlend()");
        }
    }
    // These calls neither throw nor ask the projector. They return fixed values, and the empty
    // request list below proves that nothing was sent.
    blackLevel.deleteBlackLevel(2);
    EXPECT_EQ(blackLevel.getMaxBlackLevelGainValue(), 0.0f);
    EXPECT_EQ(blackLevel.getBlackLevelXmlFromProjector(2), L"");
    EXPECT_TRUE(wire.sent().empty());

    // One answer for each read below, in this order: an error, a list, another error and a single
    // value. Adding or moving a read shifts all the answers after it.
    wire->setAnswers("getProperties", "EBB+SLCT",
                     {PlyraTest::FakeJsonRpcProjector::Answer::withError(-1, "busy"),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"list":[[0,"a"],[3,"b"]]})")),
                      PlyraTest::FakeJsonRpcProjector::Answer::withError(-1, "busy"),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"value":0})"))});
    // The error comes before any list has been read, so there is nothing to fall back on and the
    // result is empty.
    EXPECT_TRUE(blackLevel.getBlackLevelBlendNamesAndLocations().empty());
    const std::vector<TestPatternItem> listed{{-2, L"a"}, {3, L"b"}};
    EXPECT_EQ(blackLevel.getBlackLevelBlendNamesAndLocations(), listed);
    // This read gets the second error, yet it returns the list from before. A good list is
    // remembered and replaces a failed read, with location 0 already translated to -2.
    EXPECT_EQ(blackLevel.getBlackLevelBlendNamesAndLocations(), listed);
    EXPECT_EQ(blackLevel.getBlackLevelLocation(), -2);

    wire->setResult("set", Json::Value(true));
    wire.mark();
    // Selecting uses the same translation as the white blend: -2 is sent as 0, and 5 stays 5.
    blackLevel.selectBlackLevel(-2);
    blackLevel.selectBlackLevel(5);
    const auto sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params, json(R"(["EBB+SLCT",0])"));
    EXPECT_EQ(sent[1].params, json(R"(["EBB+SLCT",5])"));
}
