/*
 * Checks the warp implementation that wraps the codec: it fills a warp record with the encoded
 * file or logs why it could not, finds the XML again in stored PFM and PNG bytes, and tells a
 * projector to show what was uploaded. Encoding and decoding run without a connection, so those
 * tests pass a null interpreter. The upload and save tests use a fake projector, where a reply is
 * set first, the method is called, and the recorded requests are then inspected.
 */
#include "../DeviceFixtures.h"
#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "FakeJsonRpcProjector.h"
#include "LogCapture.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Codec = Halvane::DaventaCodecLib;
using Halvane::Transforms::Testing::FunctionField;
using WarpParams = OmbrinWarpImpl::WarpParams;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The map is passed on as a bare pointer, so the field must outlive the encode call. It may be
// null, which one test uses to provoke a refusal.
Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encodeOf(
    const Halvane::Transforms::VectorField* field, const std::string& xml) {
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encode;
    encode.name = "Left";
    encode.forwardMap = field;
    encode.xml = xml;
    return encode;
}

// An OEM warp implementation on a projector of the test's own (127.0.0.1, a port of its own).
struct WarpImplOnProjector {
    // Members are initialised in the order of their declaration, not of this list. The projector
    // must stay declared first, since its port is needed for the communicator, which the
    // interpreter in turn points to.
    WarpImplOnProjector()
        : communicator(L"127.0.0.1", projector.port(), 2000),
          interpreter(std::make_shared<Jaydev::JsonInterpreter>(&communicator)),
          impl(interpreter, Codec::J52Constraints120Hz(), "Velkor A") {}
    PlyraTest::FakeJsonRpcProjector projector;
    EthernetCommunicator communicator;
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;
    DaventaWarpImpl impl;
};

}  // namespace

TEST(DaventaWarpImpl, EncodesTheOemFileIntoTheRecord) {
    DaventaWarpImpl impl(nullptr, Codec::J52Constraints120Hz(), "Velkor A");
    const FunctionField identity = FunctionField::identity(1920, 1200);
    const std::string xml = "<warp/>";
    WarpParams params;
    // Leftover bytes and a leftover segment, to show that a successful encode replaces both.
    params.data = {1, 2, 3};
    params.segments = {{1, 1, 1, 1}};
    // The job given below is 4 while the current one is 5, so an implementation that compared them
    // would give up and leave the record unencoded.
    std::atomic<int> current{5};
    impl.encodeBinaryWarp(params, encodeOf(&identity, xml), 4, &current);  // a stale job number is not read
    EXPECT_EQ(params.status, WarpParams::kEncoded);
    const std::string header = "PF\n121 76\n-1.0\n";
    // 15 bytes of header, 121 by 76 points of 12 bytes, then the XML. It is an ASSERT because the
    // iterator arithmetic below needs that many bytes.
    ASSERT_EQ(params.data.size(), header.size() + 121u * 76u * 12u + xml.size());
    EXPECT_EQ(std::string(params.data.begin(), params.data.begin() + header.size()), header);
    EXPECT_EQ(std::string(params.data.end() - xml.size(), params.data.end()), xml);
    EXPECT_TRUE(params.segments.empty());
    EXPECT_EQ(DaventaWarpImpl::fileExtension(), ".PFM");
    EXPECT_EQ(impl.constraints().pixelsBetweenGridPoints(), 16);

    // Beyond the limits it still encodes, with the failing edges in the record.
    const FunctionField squeezed = FunctionField::affine(1920, 1200, 1, 0, 0, 0, 3, 0);
    WarpParams beyond;
    // The pointer to the current job may be null.
    impl.encodeBinaryWarp(beyond, encodeOf(&squeezed, xml), 0, nullptr);
    EXPECT_EQ(beyond.status, WarpParams::kEncoded);
    EXPECT_FALSE(beyond.segments.empty());
}

TEST(DaventaWarpImpl, AFailedEncodeIsLoggedAndKeepsTheBytes) {
    DaventaWarpImpl impl(nullptr, Codec::J52Constraints120Hz(), "Velkor A");
    const FunctionField failing = FunctionField::failingAt(1920, 1200, 32, 48);
    struct Case {
        const char* name;
        const Halvane::Transforms::VectorField* field;
        std::string message;
        std::size_t segments;
    };
    // The unmappable point leaves the two diagonals of its cross. A missing warp is refused before
    // the grid starts, so it leaves no segment.
    const Case cases[] = {
        {"unmappable grid point", &failing, "Grid point( 32, 48) doesn't map correctly", 2},
        {"no warp", nullptr, "Parameter named warp is invalid. Reason: nullptr", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before the encode call to catch its message; a fresh capture for each case
        // keeps the count at one.
        PlyraTest::LogCapture log("DeviceManager.Velkor.WarpImpl");
        WarpParams params;
        params.data = {9, 8, 7};
        impl.encodeBinaryWarp(params, encodeOf(c.field, "<w/>"), 0, nullptr);
        EXPECT_EQ(params.status, WarpParams::kNotEncoded);
        // The old bytes survive, so output may reach the record only once the whole encode has
        // succeeded.
        EXPECT_EQ(params.data, (std::vector<std::uint8_t>{9, 8, 7}));
        ASSERT_EQ(params.segments.size(), c.segments);
        if (c.segments) {
            // The diagonals start 30 to the left and 30 to the right of x = 32, at 2 and 62.
            EXPECT_EQ(params.segments[0].x0, 2);
            EXPECT_EQ(params.segments[1].x0, 62);
        }
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, "ERROR");
        EXPECT_EQ(log.entries()[0].message, "Caught exception while encoding: " + c.message);
    }
}

TEST(DaventaWarpImpl, ReadsTheXmlAfterThePfmDataAndInThePngTextChunk) {
    DaventaWarpImpl impl(nullptr, Codec::K519Constraints(), "Velkor B");
    // One point of three floats takes 12 bytes. They are added as a counted string because a zero
    // byte inside the literal would end it.
    const std::string pfm = "PF\n1 1\n-1.0\n" + std::string(12, '\0');
    image_t grey(GREY_8, 1, 1);
    grey.pixels()[0] = 0;
    std::vector<std::uint8_t> png, bare;
    ASSERT_TRUE(writePngToBuffer(png, grey, "<blend>\xc3\xa9</blend>"));
    ASSERT_TRUE(writePngToBuffer(bare, grey));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::wstring warp, blend;
    };
    // The cut file announces 2 by 2 points, 48 bytes, but only four follow. These must not be
    // taken for XML. In the UTF-8 cases two bytes become a single wide character.
    const Case cases[] = {
        {"PFM with XML", bytesOf(pfm + "<w/>"), L"<w/>", L""},
        {"PFM with UTF-8", bytesOf(pfm + "<w>\xc3\xa9</w>"), L"<w>\u00e9</w>", L""},
        {"PFM ending with its pixels", bytesOf(pfm), L"", L""},
        {"PFM whose pixels are cut", bytesOf("PF\n2 2\n-1.0\n<w/>"), L"", L""},
        {"no PFM", bytesOf("<w/>"), L"", L""},
        {"nothing", {}, L"", L""},
        {"PNG with XML", png, L"", L"<blend>\u00e9</blend>"},
        {"PNG without text", bare, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both decoders see every input, so each must also return an empty text for the other's
        // format without failing.
        EXPECT_EQ(impl.decodeWarpXmlPayload(c.bytes), c.warp);
        EXPECT_EQ(impl.decodeBlendXmlPayload(c.bytes), c.blend);
    }
}

TEST(DaventaWarpImpl, UploadsToTheUploadCgiAndAsksOnlyToShow) {
    WarpImplOnProjector on;
    const Halvane::Device::UploadInfo info = on.impl.getUploadInfo("10.0.0.5", "warp", std::string("sig"));
    EXPECT_EQ(info.host, "10.0.0.5");
    EXPECT_EQ(info.remotePath, "/cgi-bin/upload.cgi");
    EXPECT_EQ(info.remoteFileType, "warp");
    EXPECT_EQ(info.remoteFileExtension, ".PFM");
    EXPECT_EQ(info.postUploadMethod, "geometry:show");
    // A signature was passed in above, yet the upload info must not carry it.
    EXPECT_FALSE(info.signature.has_value());
    EXPECT_EQ(on.impl.filenameForDownload("10.0.0.5"), "10.0.0.5.downloaded_blend.PFM");

    on.projector.setResult("geometry:show", Json::Value(true));
    WarpParams params;
    // Slot and name are filled in only so that their absence from the request means something.
    params.idx = 3;
    params.params.name = "Front";
    const Jaydev::DeviceMessage reply = on.impl.postUploadSendMethod(info, params, Halvane::FileUploadId("tok-5"));
    EXPECT_FALSE(reply.isResultNullOrError());
    const auto requests = on.projector.requests();
    // Guards the call to back(), which is undefined on an empty list.
    ASSERT_FALSE(requests.empty());
    const Json::Value sent = OmbrinTest::json(requests.back().text);
    EXPECT_EQ(sent["method"].asString(), "geometry:show");
    EXPECT_EQ(sent["params"], OmbrinTest::json(R"({"srcName":"tok-5","type":"warp"})"))
        << "only the type and the token; no slot, name or signature";

    on.projector.setError("geometry:show", 7, "refused");
    // A refusal by the projector comes back as an error reply for the caller to examine, not as an
    // exception.
    EXPECT_TRUE(on.impl.postUploadSendMethod(info, params, Halvane::FileUploadId("tok-6")).isResultError());
}

TEST(DaventaWarpImpl, NothingIsSavedBeforeAWarpIsShown) {
    WarpImplOnProjector on;
    // Starts outside the range of a percentage, so the 100 must have been written by the call.
    std::int32_t progress = -1;
    on.impl.getWarpSaveProgress("GetWarpSaveProgress", progress);
    EXPECT_EQ(progress, 100);
    on.impl.runSaveLastSetWarp("RunSaveLastSetWarp", {3, "Front"});
    // Counting the requests shows that the save was skipped before anything was sent, not merely
    // refused by the projector.
    EXPECT_EQ(on.projector.count("geometry:save"), 0u) << "nothing shown, nothing to save";
}
