/*
 * Drives OmbrinWarp through a GeometryDevice, which joins it to a fake projector and a fake HTTP
 * server. Outward calls run from a mesh through an encoder and an upload to a geometry:showSave
 * request; read calls run from geometry:recall through a download to the XML inside the file. The
 * tests compare uploads, requests, encode counts and diagnostics files, so both what was sent and
 * what was held back are checked. The fakes keep their records for the life of a device, so later
 * counts within a test include the earlier calls.
 */
#include "GeometryTestSupport.h"

#include "../TestSettings.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "LogCapture.h"
#include "Transforms/ControlPoint.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

using Halvane::Transforms::ControlPoint;
using OmbrinGeometryTest::contentOf;
using OmbrinGeometryTest::DiagnosticsScope;
using OmbrinGeometryTest::filesEndingIn;
using OmbrinGeometryTest::GeometryDevice;
using OmbrinGeometryTest::messageOf;
using OmbrinGeometryTest::TestBlend;
using OmbrinGeometryTest::TestField;
using OmbrinGeometryTest::TestMesh;
using OmbrinTest::json;
using WarpParams = OmbrinWarpImpl::WarpParams;

namespace {

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The codec file of the mesh, as the device's own encoder writes it.
std::string codecFileOf(const TestMesh& mesh) {
    WarpParams params;
    // Encoding needs no connection, so a temporary on a null interpreter will do. Request number 0
    // with a null counter means the encode cannot be cancelled.
    OmbrinWarpImpl(nullptr).encodeBinaryWarp(params, mesh.encode(), 0, nullptr);
    // An EXPECT and not an ASSERT, because gtest's fatal checks return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_EQ(params.status, WarpParams::kEncoded);
    return textOf(params.data);
}

// The JSON text the device is expected to upload and to sign for this mesh.
std::string meshTextOf(const TestMesh& mesh) {
    WarpParams params;
    OmbrinWarpImpl::encodeJsonMeshWarp(params, mesh.encode());
    return textOf(params.data);
}

}  // namespace

TEST(OmbrinWarp, PreviewAndSaveUploadTheCodecFileAndShowAndStoreIt) {
    GeometryDevice g(OmbrinTest::kWarpSend);
    ASSERT_NE(g.warp(), nullptr);
    const TestField identity(640, 360, 640, 360);
    TestMesh mesh(identity);
    // Encoded on its own beforehand, so the uploads are compared with known bytes and not only
    // with each other. This relies on the encoder giving the same bytes each time for the same
    // mesh.
    const std::string file = codecFileOf(mesh);

    BlendProxy* none = nullptr;
    EXPECT_EQ(g.warp()->previewWarp(3, &mesh, none, none, none, none), 0);
    EXPECT_EQ(g.warp()->saveWarp(3, &mesh, true), 0);

    const auto uploads = g.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.path, "/cgi-bin/upload");
        EXPECT_EQ(upload.headers.at("host"), g.host());
        ASSERT_FALSE(upload.parts.empty());
        EXPECT_EQ(upload.parts.back().fileName, "warp.K7VW");
        EXPECT_EQ(upload.parts.back().content, file);
    }
    // The same request both times, each naming its own upload; no signature for a codec file.
    const auto shown = g.paramsOf("geometry:showSave");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], json(R"({"idx":3,"name":"Left","srcName":"1","type":"warp"})"));
    EXPECT_EQ(shown[1], json(R"({"idx":3,"name":"Left","srcName":"2","type":"warp"})"));
    // One encode per call: the save does not reuse what the preview encoded, although the mesh is
    // the same.
    EXPECT_EQ(g.binaryEncodes(), 2);
    EXPECT_EQ(g.jsonMeshEncodes(), 0);
}

TEST(OmbrinWarp, TakesASignedJsonMeshWhereTheDeviceEncodesOne) {
    OmbrinGeometryTest::SettingsFolder settings;
    settings.writeTestKey();
    // Built with {true, true} the device takes the JSON mesh, where the default used above takes
    // the codec file. The encode counts at the end of the first save confirm it.
    GeometryDevice g(OmbrinTest::kWarpJsonMesh, {true, true});
    const TestField field(1920, 1080, 1920, 1080, {ControlPoint(10.5f, 20.0f, 0.0f, 0.0f, L"a")});
    TestMesh mesh(field, L"Right");
    const std::string text = meshTextOf(mesh);
    // The text is pinned before it is signed and compared, so a change in the format fails here
    // and not as a puzzling signature mismatch.
    ASSERT_EQ(text, R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":1,)"
                    R"("points":[{"input":{"x":0,"y":0},"output":{"x":10.5,"y":20}}]}})");

    EXPECT_EQ(g.warp()->saveWarp(1, &mesh, false), 0);
    auto uploads = g.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].parts.back().content, text);
    auto shown = g.paramsOf("geometry:showSave");
    ASSERT_EQ(shown.size(), 1u);
    Json::Value expected = json(R"({"idx":1,"name":"Right","srcName":"1","type":"warp"})");
    // The signature covers exactly the uploaded text. It is computed here from that text, so any
    // difference between the signed and the sent bytes would show.
    expected["signature"] = Halvane::DeviceFramework2::signMeshText(text);
    EXPECT_EQ(shown[0], expected);
    EXPECT_EQ(g.jsonMeshEncodes(), 1);
    EXPECT_EQ(g.binaryEncodes(), 0);

    // Without a key the mesh cannot be signed: nothing goes up.
    settings.write("[MeshSigning]\n");
    EXPECT_EQ(messageOf([&] { g.warp()->saveWarp(1, &mesh, false); }), "No mesh-signing key configured");
    EXPECT_EQ(g.uploads().size(), 1u);
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), 1u);
}

TEST(OmbrinWarp, AMeshWithAPointThatIsNotFiniteSendsNothing) {
    OmbrinGeometryTest::SettingsFolder settings;
    settings.writeTestKey();
    GeometryDevice g(OmbrinTest::kWarpNotFinite, {true, true});
    // Only y of the landing position is spoilt. The key is in place, so the refusal comes from the
    // encoder and not from the signing.
    const TestField field(1920, 1080, 1920, 1080,
                          {ControlPoint(10.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, L"a")});
    TestMesh mesh(field);
    EXPECT_EQ(messageOf([&] { g.warp()->saveWarp(1, &mesh, false); }), "Warp control point 0 is not a finite number");
    EXPECT_TRUE(g.uploads().empty());
    EXPECT_TRUE(g.paramsOf("geometry:showSave").empty());
}

TEST(OmbrinWarp, AWarpThatIsNotEncodedOrNotTakenIsAnError) {
    GeometryDevice g(OmbrinTest::kWarpFailures);
    const TestField mismatched(1920, 1080, 1280, 720);  // the codec cannot encode it
    const TestField identity(640, 360, 640, 360);
    TestMesh unencodable(mismatched);
    TestMesh mesh(identity);

    // The encoder itself does not raise for this field; it leaves the status unset, as the tests
    // of OmbrinWarpImpl show. OmbrinWarp turns that into an exception before anything is uploaded.
    EXPECT_EQ(messageOf([&] { g.warp()->saveWarp(1, &unencodable, false); }), "Failed to encode the warp");
    EXPECT_TRUE(g.uploads().empty());

    // Here the upload succeeds and the request is refused, so one upload remains on record. The
    // false answer of sendWarp becomes a DeviceException at this level.
    g.projector->setError("geometry:showSave", -1, "storage full");
    try {
        g.warp()->saveWarp(2, &mesh, false);
        ADD_FAILURE() << "a refused warp passed";
    } catch (const DeviceException& e) {
        EXPECT_EQ(Common::wideToUtf8(e.getMessage()), "Failed to transfer warp");
        EXPECT_EQ(e.getFile(), "Framework/DeviceManager/Ombrin/OmbrinWarp");
    }
    EXPECT_EQ(g.uploads().size(), 1u);

    // An upload that cannot be made passes its own exception, and no request follows it.
    g.http.kill();
    // Counted after the server is gone. The refused request from above is already on record, so
    // only a comparison with this number shows that no new one was sent.
    const std::size_t requests = g.paramsOf("geometry:showSave").size();
    EXPECT_THROW(g.warp()->saveWarp(2, &mesh, false), DeviceException);
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), requests);

    // An encoder that answers nothing.
    g.device->unregisterCmdHandler(Halvane::DeviceFramework2::Device::cmdTypeKey(
        Halvane::DeviceFramework2::Device::Geometry::GetWithParameterWarpEncodeBinary()));
    g.device->registerCmdHandler(Halvane::DeviceFramework2::Device::cmdTypeKey(
                                     Halvane::DeviceFramework2::Device::Geometry::GetWithParameterWarpEncodeBinary()),
                                 [](std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd,
                                    Halvane::DeviceFramework2::Device::CmdResultCallbacks) { return cmd; });
    EXPECT_THROW(g.warp()->saveWarp(2, &mesh, false),
                 Halvane::DeviceFramework2::Device::Exceptions::CmdResultNotAvailableException);
}

namespace {

struct PreviewAllCase {
    const char* name;
    bool mask, screenMask, blend, uniformity;
    // In "mask and uniformity" the mask is at 13 and uniformity at 15, so 13 is expected. With no
    // proxy at all, the blend is still sent, to location 0.
    int blendLocation;  // where the blend goes: the location of the first proxy given
};

}  // namespace

TEST(OmbrinWarp, PreviewAllSendsTheBlendToTheLocationOfItsFirstProxyAndThenTheWarp) {
    GeometryDevice g(OmbrinTest::kWarpPreviewAll);
    const TestField identity(640, 360, 640, 360);
    TestMesh mesh(identity);
    TestBlend mask(L"M", L"<m/>"), screenMask(L"S", L"<s/>"), blend(L"B", L"<b/>"), uniformity(L"U", L"<u/>");
    // The locations passed below are 11 for the warp, then 12 for the blend, 13 for the mask, 14
    // for the screen mask and 15 for uniformity. "First" follows this order and not the order of
    // the proxy arguments, where the mask leads: with all four given, the blend's 12 wins over the
    // mask's 13.
    const PreviewAllCase cases[] = {
        {"all", true, true, true, true, 12},
        {"mask", true, false, false, false, 13},
        {"screen mask", false, true, false, false, 14},
        {"uniformity", false, false, false, true, 15},
        {"mask and uniformity", true, false, false, true, 13},
        {"none", false, false, false, false, 0},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even rounds preview and odd rounds save, so "all" is previewed and "mask" is saved.
        // Inserting or moving a case changes which call the later ones go through.
        const bool save = (round++ % 2) == 1;  // preview and save alike
        auto* m = c.mask ? &mask : nullptr;
        auto* s = c.screenMask ? &screenMask : nullptr;
        auto* b = c.blend ? &blend : nullptr;
        auto* u = c.uniformity ? &uniformity : nullptr;
        // The device is shared by all cases and its list of blends keeps growing, so each round
        // compares with the count before it.
        const std::size_t before = g.setBlends().size();
        const int answer = save ? g.warp()->saveAll(11, 12, 13, 14, 15, 16, &mesh, m, s, b, u)
                                : g.warp()->previewAll(11, 12, 13, 14, 15, 16, &mesh, m, s, b, u);
        EXPECT_EQ(answer, 0);
        const auto sets = g.setBlends();
        ASSERT_EQ(sets.size(), before + 1);
        EXPECT_EQ(sets.back().location, c.blendLocation);
        const auto shown = g.paramsOf("geometry:showSave");
        ASSERT_GE(shown.size(), 2u);
        // The blend must go out just before the warp, so the last two requests are read as a pair:
        // "blendW" at the blend's location, then "warp" at 11.
        EXPECT_EQ(shown[shown.size() - 2]["type"], "blendW");
        EXPECT_EQ(shown[shown.size() - 2]["idx"], c.blendLocation);
        EXPECT_EQ(shown.back()["type"], "warp");
        EXPECT_EQ(shown.back()["idx"], 11);
    }
}

TEST(OmbrinWarp, PreviewAllWithoutABlendingInterfaceStillSendsTheWarp) {
    GeometryDevice g(OmbrinTest::kWarpWithoutBlending, {false, false});
    ASSERT_EQ(g.blending(), nullptr);
    const TestField identity(640, 360, 640, 360);
    TestMesh mesh(identity);
    TestBlend blend(L"B", L"<b/>");
    // A blend proxy is given, yet there is no interface to take it. The call still answers 0 and
    // sends the warp alone, to location 4, the first of the locations.
    EXPECT_EQ(g.warp()->previewAll(4, 5, 6, 7, 8, 9, &mesh, nullptr, nullptr, &blend, nullptr), 0);
    EXPECT_TRUE(g.setBlends().empty());
    EXPECT_TRUE(g.encodedBlends().empty());
    const auto shown = g.paramsOf("geometry:showSave");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["type"], "warp");
    EXPECT_EQ(shown[0]["idx"], 4);
}

TEST(OmbrinWarp, EvaluatesTheWarpIntoSegmentsOfKindOneReportedOnce) {
    OmbrinWarp warp(nullptr, false);  // evaluation needs no projector
    const TestField identity(640, 360, 640, 360);
    const TestField mismatched(1920, 1080, 1280, 720);
    TestMesh good(identity), bad(mismatched);
    // Counts the calls as well as keeping the lines, since an empty list alone would not tell a
    // callback with no lines from no callback at all.
    struct Run {
        int calls = 0;
        WarpLineSegmentList lines;
    };
    auto evaluate = [&](TestMesh& mesh, int job, const std::atomic<int>* current) {
        Run run;
        // The callback writes into the local run by reference, and run is returned right after
        // this call. This holds only while evaluateWarp reports before it returns.
        warp.evaluateWarp(
            &mesh,
            [&](WarpLineSegmentList lines) {
                ++run.calls;
                run.lines = std::move(lines);
            },
            [](std::wstring) { ADD_FAILURE() << "the message callback was called"; }, job, current);
        return run;
    };

    const std::atomic<int> moved{8};
    // Request 7 against a counter of 8 is outdated. The caller still gets its one callback, with
    // an empty list, so it is not left waiting; the cross that this field would give shows that no
    // encode took place.
    Run outdated = evaluate(bad, 7, &moved);  // even an unencodable warp: nothing encoded
    EXPECT_EQ(outdated.calls, 1);
    EXPECT_TRUE(outdated.lines.empty());

    Run unencodable = evaluate(bad, 8, &moved);
    EXPECT_EQ(unencodable.calls, 1);
    ASSERT_EQ(unencodable.lines.size(), 2u);
    // The two diagonals that a failed encode leaves, for a picture of 1920 by 1080, carried over
    // from segments to lines with kind 1 added.
    const double expected[2][4] = {{0, 0, 1920, 1080}, {0, 1080, 1920, 0}};
    for (int i = 0; i < 2; ++i) {
        const WarpLineSegment& l = unencodable.lines[i];
        EXPECT_EQ(l.x1, expected[i][0]);
        EXPECT_EQ(l.y1, expected[i][1]);
        EXPECT_EQ(l.x2, expected[i][2]);
        EXPECT_EQ(l.y2, expected[i][3]);
        EXPECT_EQ(l.kind, 1);
    }

    Run straight = evaluate(good, 0, nullptr);
    EXPECT_EQ(straight.calls, 1);
    // A warp that encodes gives no lines. An empty list therefore means either success or an
    // outdated request, and only a failure draws something.
    EXPECT_TRUE(straight.lines.empty());
}

// The family's own binary encoding is kept once, as "_Vento4_binary": a file named as the OEM
// projectors' PFM encoding is written only by their warp implementation.
TEST(OmbrinWarp, KeepsTheFamilysEncodingsAmongTheDiagnosticsWhenAsked) {
    OmbrinTest::TestSettings settings;
    DiagnosticsScope diagnostics;
    GeometryDevice g(OmbrinTest::kWarpArtifacts);
    // Holds three characters that are replaced in the file names below: "P/1:A.b" becomes
    // "P-1-A-b".
    g.setUid("P/1:A.b");
    const TestField identity(640, 360, 640, 360, {ControlPoint(1.0f, 2.0f, 0.0f, 0.0f, L"a")});
    TestMesh mesh(identity);

    g.warp()->saveWarp(1, &mesh, false);
    // An empty ending matches each file, so this asks whether the folder is empty. The setting is
    // still off for this first save.
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());

    // From here one save leaves two files, the JSON mesh and the codec file, whichever of them the
    // device uploads. The total of 2 below catches a third one under an unexpected name.
    settings.set("qxrSavesHardwareArtifacts", 1);
    g.warp()->saveWarp(1, &mesh, false);
    const auto json = filesEndingIn(diagnostics.dataFolder(), "_P-1-A-b_Vento5_mesh.K7VW");
    const auto binary = filesEndingIn(diagnostics.dataFolder(), "_P-1-A-b_Vento4_binary.K7VW");
    ASSERT_EQ(json.size(), 1u);
    ASSERT_EQ(binary.size(), 1u);
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "_Daventa.PFM").empty());
    EXPECT_EQ(filesEndingIn(diagnostics.dataFolder(), "").size(), 2u);
    // The files must hold the same bytes as the encoders give, not merely exist under the right
    // names.
    EXPECT_EQ(contentOf(json[0]), meshTextOf(mesh));
    EXPECT_EQ(contentOf(binary[0]), codecFileOf(mesh));
}

TEST(OmbrinWarp, ReadsTheStoredWarpAndBlendBackFromTheProjector) {
    OmbrinTest::TestSettings settings;
    DiagnosticsScope diagnostics;
    GeometryDevice g(OmbrinTest::kWarpDownload);
    const TestField identity(640, 360, 640, 360);
    // The two meshes share a field and differ only in their XML, so the text read back shows which
    // of the two files was downloaded.
    TestMesh warpMesh(identity, L"Left", L"<warp name=\"stored\"/>");
    TestMesh blendMesh(identity, L"Left", L"<whiteblend>stored</whiteblend>");
    g.http.serveFile("/w2.K7VW", codecFileOf(warpMesh));
    g.http.serveFile("/b3.K7VB", codecFileOf(blendMesh));
    Json::Value warpName("w2.K7VW"), blendName("b3.K7VB");
    // Answers are used up in order: the first recall names the warp file, the second the blend
    // file. The two reads below must therefore stay in this order.
    g.projector->setAnswers("geometry:recall", "",
                            {PlyraTest::FakeJsonRpcProjector::Answer::withResult(warpName),
                             PlyraTest::FakeJsonRpcProjector::Answer::withResult(blendName)});

    EXPECT_EQ(g.warp()->getWarpXmlFromProjector(2), L"<warp name=\"stored\"/>");
    // The first download ran with the dump setting off and so left no copy. Turning it on applies
    // to the next read without a new device.
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());
    settings.set("dumpDownloadedFiles", 1);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinWarp");
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinWarp")->setLevel(log4cxx::Level::getInfo());
    EXPECT_EQ(g.warp()->getBlendXmlFromProjector(3), L"<whiteblend>stored</whiteblend>");

    const auto recalls = g.paramsOf("geometry:recall");
    ASSERT_EQ(recalls.size(), 2u);
    EXPECT_EQ(recalls[0], json(R"({"idx":2,"type":"warp"})"));
    // The blend is asked for as "blendW", the same type name that is used when one is shown and
    // stored.
    EXPECT_EQ(recalls[1], json(R"({"idx":3,"type":"blendW"})"));
    const auto gets = g.http.requests();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].method, "GET");
    EXPECT_EQ(gets[0].path, "/w2.K7VW");
    EXPECT_EQ(gets[0].headers.at("host"), g.host());
    EXPECT_EQ(gets[1].path, "/b3.K7VB");
    // The copy is named after the host it came from and the kind of file. The part before it is
    // left open, so the search goes by the ending.
    const auto copies = filesEndingIn(diagnostics.dataFolder(), "_" + g.host() + ".downloaded_blend.K7VB");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(contentOf(copies[0]), codecFileOf(blendMesh));
    EXPECT_TRUE(log.contains("Downloaded blendW file to " + copies[0].string()));

    g.projector->setAnswers("geometry:recall", "", {PlyraTest::FakeJsonRpcProjector::Answer::withResult(warpName)});
    EXPECT_EQ(g.warp()->getWarpXmlFromProjector(2), L"<warp name=\"stored\"/>");
    const auto warpCopies = filesEndingIn(diagnostics.dataFolder(), "_" + g.host() + ".downloaded_warp.K7VW");
    ASSERT_EQ(warpCopies.size(), 1u);
    EXPECT_TRUE(log.contains("Downloaded warp file to " + warpCopies[0].string()));

    // A location whose file the projector does not name: nothing to download, no XML.
    g.projector->setError("geometry:recall", -1, "empty");
    EXPECT_EQ(g.warp()->getWarpXmlFromProjector(4), L"");
    // Two reads and the repeated warp read make three downloads. The refused recall adds none,
    // which shows that the empty text did not come from a request.
    EXPECT_EQ(g.http.requests().size(), 3u);
}

// The projector names a file and then answers an error page that holds a stored warp's bytes:
// a file it does not have reads as an empty location, any other refusal fails the read.
TEST(OmbrinWarp, AnErrorPageIsNoStoredFile) {
    OmbrinTest::TestSettings settings;
    settings.set("dumpDownloadedFiles", 1);
    DiagnosticsScope diagnostics;
    GeometryDevice g(OmbrinTest::kWarpDownloadRefused);
    const TestField identity(640, 360, 640, 360);
    const std::string stored = codecFileOf(TestMesh(identity, L"Left", L"<warp name=\"stored\"/>"));
    // The same name is given for each recall, for warp and blend alike, so the tests below depend
    // on the HTTP reply alone.
    g.projector->setResult("geometry:recall", Json::Value("w2.K7VW"));

    // The body is a warp that would decode, so the empty result can only come from the status. A
    // reader that looked at the bytes first would return the stored XML.
    g.http.setReply("/w2.K7VW", stored, 404);
    EXPECT_EQ(g.warp()->getWarpXmlFromProjector(2), L"");
    EXPECT_EQ(g.warp()->getBlendXmlFromProjector(2), L"");
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());

    // A redirect is treated like a server error: 302 is reported with its own status and not
    // followed.
    for (const int status : {500, 302}) {
        SCOPED_TRACE(status);
        g.http.setReply("/w2.K7VW", stored, status);
        EXPECT_EQ(messageOf([&] { g.warp()->getWarpXmlFromProjector(2); }),
                  "Download failed from http://" + g.host() + "/w2.K7VW: HTTP status " + std::to_string(status));
    }
    // No copies even though dumping is on: a refused body is not kept as if it were a stored file.
    EXPECT_TRUE(filesEndingIn(diagnostics.dataFolder(), "").empty());
    // Two reads at 404 and one each at 500 and 302 make four requests, so none was repeated.
    EXPECT_EQ(g.http.requests().size(), 4u);
}

TEST(OmbrinWarp, ListsNamesAndSelectsLocationsThroughTheImplementation) {
    GeometryDevice g(OmbrinTest::kWarpLocations);
    OmbrinWarp& warp = *g.warp();
    // Three answers in order for the same property: the list, an error, then the current value.
    // The three calls below have to be made in that order.
    g.projector->setAnswers("getProperties", "WRP+SLCT",
                            {PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"list":[[0,"a"],[3,"b"]]})")),
                             PlyraTest::FakeJsonRpcProjector::Answer::withError(-1, "busy"),
                             PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"value":0})"))});
    g.projector->setResult("getProperties", "EBL+SLCT", json(R"({"list":[[2,"blend"]]})"));
    // Location 0 of the projector appears to callers as -2, while 3 stays 3. The mapping holds in
    // both directions: the current value 0 reads as -2, and selecting -2 sends 0.
    const std::vector<TestPatternItem> warps{{-2, L"a"}, {3, L"b"}};
    EXPECT_EQ(warp.getWarpNamesAndLocations(), warps);
    EXPECT_EQ(warp.getWarpNamesAndLocations(), warps);  // a failed request keeps the list
    EXPECT_EQ(warp.getWarpLocation(), -2);
    EXPECT_EQ(warp.getBlendNamesAndLocations(), (std::vector<TestPatternItem>{{2, L"blend"}}));

    g.projector->setResult("set", Json::Value(true));
    // The parameter is unsigned, so -2 arrives wrapped round to a very large number and must still
    // be recognised as the projector's location 0.
    warp.selectWarp(static_cast<unsigned>(-2));
    warp.selectWarp(3);
    const auto selects = g.paramsOf("set");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0], json(R"(["WRP+SLCT",0])"));
    EXPECT_EQ(selects[1], json(R"(["WRP+SLCT",3])"));

    // The range is given by the ends of the list: 2, 3 and 7 become the pair 2 and 7, which does
    // not say that 4 to 6 are missing.
    g.projector->setResult("geometry:getIndexList", json("[2,3,7]"));
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(2, 7));
    g.projector->setResult("geometry:rename", Json::Value(true));
    warp.nameWarp(3, L"Mitte");
    EXPECT_EQ(g.paramsOf("geometry:rename").back(), json(R"({"idx":3,"name":"Mitte","type":"warp"})"));

    // What the projector does not offer answers fixed values and sends nothing.
    EXPECT_EQ(warp.flushWarp(), 0);
    // These getters are checked through their sums, so each line covers several of them at once.
    EXPECT_EQ(warp.getLatency() + warp.getSharpness() + warp.getMapControl(), 0);
    EXPECT_EQ(warp.getHorizontalPreFilter() + warp.getVerticalPreFilter(), 0);
    EXPECT_TRUE(warp.doesPlyraSupportCurrentWarpFormat());
    warp.deleteWarp(3);
    warp.showWarp();
    // Counts both methods over the whole test, so neither the delete nor the show call above may
    // have reached the projector.
    EXPECT_EQ(g.projector->count("geometry:delete") + g.projector->count("geometry:show"), 0u);
}
