/*
 * Checks the parts of OmbrinWarpImpl that need no projector: writing a warp as JSON or in the
 * binary codec form, reading the XML back out of either, and naming uploads. Most tests build a
 * TestField, wrap it with encodeOf and look at what the encoder leaves in WarpParams. Its data,
 * segments and status together tell success, failure and cancellation apart. Instances are built
 * on a null interpreter, so nothing here may reach for a connection.
 */
#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"

#include "Device/Exceptions.h"
#include "LogCapture.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/VectorField.h"
#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

using Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters;
using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters;
using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;
using Halvane::Transforms::ControlPoint;
using OmbrinGeometryTest::TestField;
using WarpParams = OmbrinWarpImpl::WarpParams;

namespace {

// The result keeps pointers to the field, not a copy, so the field must outlive the encode call; a
// temporary may be passed only within that same full expression. One field serves as both the
// forward and the reverse map.
WarpEncodeParameters encodeOf(const Halvane::Transforms::VectorField& field, std::string xml = "<warp/>") {
    WarpEncodeParameters p;
    p.name = "Left";
    p.forwardMap = &field;
    p.reverseMap = &field;
    p.xml = std::move(xml);
    return p;
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Compares the end points exactly. Being in this unnamed namespace, it is not found by
// argument-dependent lookup from inside EXPECT_EQ, which is why the tests write EXPECT_TRUE(a ==
// b).
bool operator==(const WarpEncodeSegment& a, const WarpEncodeSegment& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

TEST(WarpImplJson, WritesTheMeshOfTheForwardField) {
    const TestField empty(1920, 1080, 1920, 1080);
    WarpParams params;
    // A leftover segment shows that the JSON encoder replaces data and status but does not touch
    // the segments. The binary encoder, tested further down, does clear them.
    params.segments.push_back({1, 2, 3, 4});
    OmbrinWarpImpl::encodeJsonMeshWarp(params, encodeOf(empty));
    EXPECT_EQ(textOf(params.data),
              R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":0,"points":[]}})");
    EXPECT_EQ(params.status, 2);
    EXPECT_EQ(params.segments.size(), 1u);  // the segments stay as they were

    // The first two numbers of a ControlPoint are where it lands and the last two where it came
    // from: (10.5, 20, 0, 0) is written as input 0,0 and output 10.5,20.
    const TestField one(1920, 1080, 1920, 1080, {ControlPoint(10.5f, 20.0f, 0.0f, 0.0f, L"a")});
    OmbrinWarpImpl::encodeJsonMeshWarp(params, encodeOf(one));
    EXPECT_EQ(textOf(params.data), R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":1,)"
                                   R"("points":[{"input":{"x":0,"y":0},"output":{"x":10.5,"y":20}}]}})");

    const TestField two(640, 480, 640, 480,
                        {ControlPoint(1.0f, 2.0f, 0.0f, 0.0f, L"a"), ControlPoint(639.0f, 3.0f, 640.0f, 0.0f, L"b")});
    OmbrinWarpImpl::encodeJsonMeshWarp(params, encodeOf(two));
    EXPECT_EQ(textOf(params.data), R"({"whiteWarp":{"algorithm":"tps","width":640,"height":480,"numPoints":2,)"
                                   R"("points":[{"input":{"x":0,"y":0},"output":{"x":1,"y":2}},)"
                                   R"({"input":{"x":640,"y":0},"output":{"x":639,"y":3}}]}})");
}

TEST(WarpImplJson, WritesTheConvergenceWarpAndRefusesUnequalLists) {
    ConvergenceWarpParameters convergence;
    convergence.width = 1920;
    convergence.height = 1080;
    // Numbers are written with six significant digits, in exponent form where that is shorter: 1e6
    // becomes 1e+06, and 114.59155 further down becomes 114.592.
    convergence.red = {ControlPoint(1e6f, 2.5f, 0.0f, 0.0f, L"r")};
    convergence.green = {ControlPoint(1.0f, 2.0f, 5.0f, 5.0f, L"g")};
    convergence.blue = {ControlPoint(3.0f, 4.0f, 6.0f, 6.0f, L"b")};
    EXPECT_EQ(OmbrinWarpImpl::generateJsonConvergenceWarp(convergence),
              R"({"convergence":{"algorithm":"keystone","width":1920,"height":1080,"numPoints":1,"points":[)"
              R"({"input":{"x":0,"y":0},"red":{"x":1e+06,"y":2.5},"green":{"x":1,"y":2},"blue":{"x":3,"y":4}}]}})");

    // The second input is 10,20, the origin of the red point. The green and blue points beside it
    // have the origin 0,0, which does not show in the text.
    convergence.red.push_back(ControlPoint(114.59155f, 0.125f, 10.0f, 20.0f, L"r2"));
    convergence.green.push_back(ControlPoint(-7.0f, 8.0f, 0.0f, 0.0f, L"g2"));
    convergence.blue.push_back(ControlPoint(9.0f, 1e-5f, 0.0f, 0.0f, L"b2"));
    const std::string two = OmbrinWarpImpl::generateJsonConvergenceWarp(convergence);
    EXPECT_NE(two.find(R"("numPoints":2,)"), std::string::npos);
    EXPECT_NE(two.find(R"(}},{"input":{"x":10,"y":20},"red":{"x":114.592,"y":0.125},"green":{"x":-7,"y":8},)"
                       R"("blue":{"x":9,"y":1e-05}}]}})"),
              std::string::npos)
        << two;

    ConvergenceWarpParameters empty;
    EXPECT_EQ(OmbrinWarpImpl::generateJsonConvergenceWarp(empty),
              R"({"convergence":{"algorithm":"keystone","width":0,"height":0,"numPoints":0,"points":[]}})");

    // Red and green now hold two points and blue one, so the lists can no longer be paired by
    // index.
    convergence.blue.pop_back();
    try {
        OmbrinWarpImpl::generateJsonConvergenceWarp(convergence);
        ADD_FAILURE() << "unequal lists accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Convergence point lists differ in length");
    }
}

// NaN and infinity have no JSON number: a point holding one, in any coordinate written, is refused
// before any text is made.
TEST(WarpImplJson, CoordinatesThatAreNotFiniteAreRefused) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // Coordinates 0 and 1 are where the point lands, 2 and 3 where it came from. The check on the
    // convergence lists below relies on this split.
    const auto spoilt = [](float value, int coordinate) {
        ControlPoint point(1.0f, 2.0f, 3.0f, 4.0f, L"p");
        switch (coordinate) {
        case 0: point.setX(value); break;
        case 1: point.setY(value); break;
        case 2: point.setOriginalX(value); break;
        default: point.setOriginalY(value); break;
        }
        return point;
    };
    for (const float value : values) {
        for (int coordinate = 0; coordinate < 4; ++coordinate) {
            SCOPED_TRACE(std::to_string(value) + " in coordinate " + std::to_string(coordinate));
            // The spoilt point comes second, so the message must name point 1: the index counts
            // from zero and is not just a fixed text.
            const TestField field(64, 48, 64, 48,
                                  {ControlPoint(0.0f, 0.0f, 0.0f, 0.0f, L"a"), spoilt(value, coordinate)});
            WarpParams params;
            // A byte from before the call. It must still be there after the refusal, which shows
            // that no partial mesh is stored.
            params.data = {1};
            EXPECT_EQ(
                OmbrinGeometryTest::messageOf([&] { OmbrinWarpImpl::encodeJsonMeshWarp(params, encodeOf(field)); }),
                "Warp control point 1 is not a finite number");
            EXPECT_EQ(params.data, std::vector<std::uint8_t>{1});

            // Red carries the input position; green and blue give only where they land.
            for (int list = 0; list < 3; ++list) {
                ConvergenceWarpParameters convergence;
                // All three lists get two points, so the check for unequal lengths cannot be what
                // raises.
                convergence.red = convergence.green = convergence.blue = {ControlPoint(), ControlPoint()};
                std::vector<ControlPoint>& spoiltList = list == 0   ? convergence.red
                                                        : list == 1 ? convergence.green
                                                                    : convergence.blue;
                spoiltList[1] = spoilt(value, coordinate);
                const std::string message =
                    OmbrinGeometryTest::messageOf([&] { OmbrinWarpImpl::generateJsonConvergenceWarp(convergence); });
                // For red all four coordinates are written, for green and blue only the landing
                // position. With list 1 and coordinate 2, the origin x of a green point is spoilt;
                // it never reaches the text, so nothing is raised.
                if (list == 0 || coordinate < 2)
                    EXPECT_EQ(message, "Convergence point 1 is not a finite number") << "list " << list;
                else
                    EXPECT_EQ(message, "(nothing raised)") << "list " << list;
            }
        }
    }
}

TEST(WarpImplBinary, OutdatedRequestsAndFailuresLeaveTheirMarks) {
    OmbrinWarpImpl impl(nullptr);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.WarpImpl");

    // Outdated before it starts: nothing touched, nothing logged.
    const TestField mismatched(1920, 1080, 1280, 720);
    // The request number is compared with this counter. Request 6 against 7 is outdated and
    // returns at once, while request 7 below is current and goes on to the codec.
    std::atomic<int> current{7};
    WarpParams params;
    params.data = {1};
    impl.encodeBinaryWarp(params, encodeOf(mismatched), 6, &current);
    EXPECT_EQ(params.data, std::vector<std::uint8_t>{1});
    EXPECT_TRUE(params.segments.empty());
    EXPECT_EQ(params.status, 0);
    EXPECT_TRUE(log.messages().empty());

    // Input and output sizes differ: the codec refuses with E_INVALIDARG.
    impl.encodeBinaryWarp(params, encodeOf(mismatched), 7, &current);
    // E_INVALIDARG is 0x80070057, which reads as -2147024809 when taken as a signed 32-bit number.
    EXPECT_TRUE(log.contains("Encode failed: -2147024809"));
    ASSERT_EQ(params.segments.size(), 2u);
    // A failed encode leaves a cross over the whole picture: one line from 0,0 to 1920,1080 and
    // one from 0,1080 to 1920,0. The earlier data and status stay, so the status, not the data,
    // tells whether the encode worked.
    EXPECT_TRUE(params.segments[0] == (WarpEncodeSegment{0, 0, 1920, 1080}));
    EXPECT_TRUE(params.segments[1] == (WarpEncodeSegment{0, 1080, 1920, 0}));
    EXPECT_EQ(params.data, std::vector<std::uint8_t>{1});
    EXPECT_EQ(params.status, 0);

    // The identity needs four lines of latency; an override of three refuses it.
    const TestField identity(640, 360, 640, 360);
    WarpParams limited;
    WarpEncodeParameters encode = encodeOf(identity);
    encode.latencyOverride = 3;
    log.clear();
    // With a null counter there is nothing to compare the request number with, so the encode is
    // not cancelled.
    impl.encodeBinaryWarp(limited, encode, 0, nullptr);
    EXPECT_TRUE(log.contains("WarpLimitationsError: Exceeded warp latency limitation. Threshold: 3 Actual: 4"))
        << (log.messages().empty() ? "" : log.messages()[0]);
    ASSERT_EQ(limited.segments.size(), 2u);
    EXPECT_TRUE(limited.segments[0] == (WarpEncodeSegment{0, 0, 640, 360}));
    EXPECT_TRUE(limited.segments[1] == (WarpEncodeSegment{0, 360, 640, 0}));
    EXPECT_TRUE(limited.data.empty());
    EXPECT_EQ(limited.status, 0);

    // Cancelled while encoding (the number moves on): untouched, nothing logged.
    std::atomic<int> moving{1};
    WarpParams cancelled;
    log.clear();
    // Moves the counter from 1 to 2 as soon as the encoder asks for a point. The request is thus
    // current when it starts and outdated before it ends, without a second thread or any timing.
    struct MovingField : TestField {
        std::atomic<int>* number;
        MovingField(std::atomic<int>* n) : TestField(640, 360, 640, 360), number(n) {}
        Point<float, 2> map(float x, float y) const override {
            number->store(2);
            return {x, y};
        }
    } mover(&moving);
    impl.encodeBinaryWarp(cancelled, encodeOf(mover), 1, &moving);
    EXPECT_TRUE(cancelled.data.empty());
    // No cross here: a cancelled encode must not look like a failed one, which would have left two
    // segments.
    EXPECT_TRUE(cancelled.segments.empty());
    EXPECT_EQ(cancelled.status, 0);
    EXPECT_TRUE(log.messages().empty()) << log.messages()[0];
}

TEST(WarpImplBinary, EncodesTheIdentityAndReadsItsXmlBack) {
    OmbrinWarpImpl impl(nullptr);
    const TestField identity(256, 128, 256, 128);
    WarpParams params;
    // A stale segment from an earlier failure, which a successful encode has to clear.
    params.segments.push_back({1, 2, 3, 4});
    const std::string xml = "<Mesh name=\"Left\" rows=\"2\"/>";
    impl.encodeBinaryWarp(params, encodeOf(identity, xml), 0, nullptr);
    ASSERT_EQ(params.status, 2);
    EXPECT_TRUE(params.segments.empty());
    ASSERT_GT(params.data.size(), 16u);
    EXPECT_EQ(impl.decodeWarpXmlPayload(params.data), L"<Mesh name=\"Left\" rows=\"2\"/>");
    // The warp and the blend reader find the same XML in the same bytes, so the kind of payload is
    // not told apart at this level.
    EXPECT_EQ(impl.decodeBlendXmlPayload(params.data), L"<Mesh name=\"Left\" rows=\"2\"/>");
}

TEST(WarpImplDecode, ReadsJsonMeshesAndRefusesShortBytes) {
    OmbrinWarpImpl impl(nullptr);
    const std::string mesh = R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":1,)"
                             R"("points":[{"input":{"x":0,"y":0},"output":{"x":10.5,"y":20}}]}})";
    const std::wstring xml = impl.decodeWarpXmlPayload(std::vector<std::uint8_t>(mesh.begin(), mesh.end()));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the tag. The mesh text is turned into XML, not handed back as it came.
    EXPECT_EQ(xml.rfind(L"<RadialBasisFunction", 0), 0u) << std::string(xml.begin(), xml.end());
    EXPECT_NE(xml.find(L"10.5"), std::wstring::npos);
    EXPECT_NE(xml.find(L"1920"), std::wstring::npos);
    // Ten bytes that are no JSON mesh, and no bytes at all, both read as empty text instead of
    // raising.
    EXPECT_EQ(impl.decodeWarpXmlPayload(std::vector<std::uint8_t>(10, 0x41)), L"");
    EXPECT_EQ(impl.decodeWarpXmlPayload({}), L"");
}

TEST(WarpImpl, NamesUploadsAndRefusesSavesWithoutARecord) {
    OmbrinWarpImpl impl(nullptr);
    EXPECT_EQ(OmbrinWarpImpl::fileExtension(), ".K7VW");
    EXPECT_EQ(impl.filenameForDownload("127.0.0.1"), "127.0.0.1.downloaded_warp.K7VW");
    // Without a signature the field stays unset, which differs from an empty one. A given
    // signature is passed on unchanged, as the last call here shows.
    const auto plain = impl.getUploadInfo("127.0.0.9", "warp", std::nullopt);
    EXPECT_EQ(plain.host, "127.0.0.9");
    EXPECT_EQ(plain.remotePath, "/cgi-bin/upload");
    EXPECT_EQ(plain.remoteFileType, "warp");
    EXPECT_EQ(plain.remoteFileExtension, ".K7VW");
    EXPECT_EQ(plain.postUploadMethod, "geometry:showSave");
    EXPECT_FALSE(plain.signature);
    EXPECT_EQ(impl.getUploadInfo("h", "warp", std::string("sig")).signature, std::optional<std::string>("sig"));

    // A value from before the call that must survive it: the missing record is found before the
    // output is written.
    std::int32_t progress = -1;
    try {
        impl.getWarpSaveProgress("GetWarpSaveProgress", progress);
        ADD_FAILURE() << "progress without a save record";
    } catch (const Halvane::DeviceFramework2::Device::Exceptions::NullPtrException& e) {
        EXPECT_STREQ(e.what(), "Geometry save info is nullptr");
    }
    EXPECT_EQ(progress, -1);
    EXPECT_THROW(impl.runSaveLastSetWarp("RunSaveLastSetWarp", {}),
                 Halvane::DeviceFramework2::Device::Exceptions::NullPtrException);
}
