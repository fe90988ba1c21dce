// Boxes and fills, the JSON mesh encoding, the convergence measurements and the screen mask,
// against the family's test projector.

#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/VectorField.h"
#include <gtest/gtest.h>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using Halvane::Transforms::ControlPoint;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
namespace K = Halvane::KelvraDevice;

namespace {

// Keeps the order of arrival, so comparing the result with a list checks which requests were sent,
// how many and in what order.
std::vector<int> oidsOf(const std::vector<CPqzMessage>& requests) {
    std::vector<int> oids;
    for (const CPqzMessage& request : requests)
        oids.push_back(request.oid());
    return oids;
}

// A box request as (positions, width, height, red, green, blue, flag).
struct Boxes {
    std::string positions;
    int width, height, red, green, blue;
    bool flag;
    // tie compares all seven members, so one EXPECT_EQ covers a whole box request.
    bool operator==(const Boxes& o) const {
        return std::tie(positions, width, height, red, green, blue, flag) ==
               std::tie(o.positions, o.width, o.height, o.red, o.green, o.blue, o.flag);
    }
};
// GoogleTest prints both sides of a failed comparison through this operator; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Boxes& b) {
    return out << '"' << b.positions << "\" " << b.width << 'x' << b.height << " (" << b.red << ", " << b.green << ", "
               << b.blue << ") " << b.flag;
}

// Reads the parameters by position: 0 the positions, 1 and 2 the 16-bit sizes, 3 to 5 the 8-bit
// colours, 6 the flag. A parameter of another kind or a missing one fails the test here.
Boxes boxesOf(CPqzMessage request) {
    std::int16_t width = 0, height = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    EXPECT_TRUE(request.getInt16(1, width) && request.getInt16(2, height));
    EXPECT_TRUE(request.getUInt8(3, red) && request.getUInt8(4, green) && request.getUInt8(5, blue));
    // The sizes are read as signed and turned back to unsigned, so 40000, which reads as -25536,
    // is again 40000.
    return {textAt(request, 0).toStdString(),
            std::uint16_t(width),
            std::uint16_t(height),
            red,
            green,
            blue,
            boolAt(request, 6)};
}

// Two points and red at 255; green and blue keep the defaults of the parameter type, which the
// drawing test expects to arrive as 0.
D2::Drawing::TestPatternDrawBoxesParameters boxes(D2::Drawing::Layer layer, int size = 8) {
    D2::Drawing::TestPatternDrawBoxesParameters parameters;
    parameters.layer = layer;
    parameters.points = {{10, 20}, {30, 40}};
    parameters.w = parameters.h = size;
    parameters.r = 255;
    return parameters;
}

// `before` is a count taken earlier from the same recorder. The recorded list only grows, so the
// offset stays within it.
std::vector<std::chrono::milliseconds> sleepsSince(const ConnectedDevice& connected, std::size_t before) {
    const auto sleeps = connected.timing.sleeps();
    return {sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end()};
}

using std::chrono::milliseconds;

}  // namespace

TEST(KelvraBoxes, BoxesAreDrawnFullScreenUncorrectedThenGivenTheirTime) {
    ConnectedDevice connected(kBoxesDraw);
    // Connecting may sleep as well, so the count taken here keeps those entries out of the
    // comparison.
    const std::size_t sleepsBefore = connected.timing.sleeps().size();
    D2::execSync(connected.device, D2::Drawing::RunTestPatternDrawBoxes(boxes(D2::Drawing::PreWarp)));
    auto requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1028, 1039}));
    EXPECT_TRUE(boolAt(requests[0], 0)) << "full screen";
    EXPECT_TRUE(boolAt(requests[0], 1)) << "uncorrected";
    // Each point is written as "x,y" and closed by a bar, the last one too.
    EXPECT_EQ(boxesOf(requests[1]), (Boxes{"10,20|30,40|", 8, 8, 255, 0, 0, true}));
    EXPECT_EQ(sleepsSince(connected, sleepsBefore), (std::vector<milliseconds>{milliseconds(2000), milliseconds(500)}));

    // Sizes beyond 16 bits keep their low bits; the boxes go away with black 5 x 5 and no pause.
    D2::execSync(connected.device, D2::Drawing::RunTestPatternDrawBoxes(boxes(D2::Drawing::PreWarp, 65541)));
    D2::execSync(connected.device, D2::Drawing::RunTestPatternClearBoxes());
    requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1028, 1039, 1028, 1039, 1039}));
    // 65541 is 65536 + 5, so 5 is what the low 16 bits hold.
    EXPECT_EQ(boxesOf(requests[3]).width, 5);
    EXPECT_EQ(boxesOf(requests[4]), (Boxes{"", 5, 5, 0, 0, 0, true}));
    // Two drawings with two sleeps each make 4, which leaves none for the clearing.
    EXPECT_EQ(sleepsSince(connected, sleepsBefore).size(), 4u);

    // Item 450 is not in the default list, and the device reads the list when it connects, hence
    // the reconnect before the question.
    connected.projector.setStatus({450, 2, "1"});
    ASSERT_TRUE(connected.reconnect());
    EXPECT_TRUE(D2::execSync(connected.device, D2::Drawing::HaveDrawnBoxes())->getResult());
}

TEST(KelvraBoxes, BehindTheWarpTheWarpIsTurnedOffFirst) {
    ConnectedDevice connected(kBoxesLayers);
    // The constructor has already connected with a list that lacks 3050, so the device learns of
    // the active warp only through the reconnect.
    connected.projector.setStatus({3050, 1, "Quillon.3.Dome.K7VW"});
    ASSERT_TRUE(connected.reconnect());
    D2::execSync(connected.device, D2::Drawing::RunTestPatternDrawBoxes(boxes(D2::Drawing::Layer3)));
    auto requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1022, 1028, 1039}));
    EXPECT_EQ(intAt(requests[0], 0), 47);
    // The expected name keeps the last part of the active one, K7VW, and has Bypass in place of
    // all that stood before it.
    EXPECT_EQ(textAt(requests[0], 1), QStringLiteral("Bypass.K7VW"));

    // Already off: nothing to turn off.
    connected.projector.setStatus({3050, 1, "Bypass.K7VW"});
    // Reconnecting also restarts commandRequests(), so the list checked below holds the second
    // drawing alone.
    ASSERT_TRUE(connected.reconnect());
    D2::execSync(connected.device, D2::Drawing::RunTestPatternDrawBoxes(boxes(D2::Drawing::Layer5)));
    EXPECT_EQ(oidsOf(connected.commandRequests()), (std::vector<int>{1028, 1039}));
}

TEST(KelvraBoxes, OtherLayersAreRefusedWithNothingSent) {
    ConnectedDevice connected(kBoxesRefusedLayer);
    for (D2::Drawing::Layer layer : {D2::Drawing::PostWarp, D2::Drawing::Layer1, D2::Drawing::NoLayer}) {
        SCOPED_TRACE(layer);
        // If nothing is thrown, this is "(nothing thrown)", and the search below fails with that
        // text in its output.
        const std::string message = messageOf<HalvaneKelvraDeviceException>(
            [&] { D2::execSync(connected.device, D2::Drawing::RunTestPatternDrawBoxes(boxes(layer))); });
        EXPECT_NE(message.find("ResultCode(4) - Only Warped, SimulatedNative, and PreferNative layers are supported "
                               "for Halvane::DeviceFramework2::Device::Drawing::RunTestPatternDrawBoxes"),
                  std::string::npos)
            << message;
    }
    // Checked after all three layers: the refusal comes before even the 1028 that starts an
    // accepted drawing.
    EXPECT_TRUE(connected.commandRequests().empty());
}

TEST(KelvraBoxes, FillsClearTheBoxesThenShowAPattern) {
    ConnectedDevice connected(kBoxesFills);
    // The black pattern stands second, so taking simply the first file of the list would fail the
    // test.
    connected.projector.setTestPatternFiles({"B Grid Red y", "A Full Screen Black x"});
    D2::execSync(connected.device, D2::Drawing::RunFillBlackTo());
    auto requests = connected.commandRequests();
    // Clearing comes first (1039), then the names are fetched (1020), and only then is the pattern
    // shown (1028, 1022).
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1039, 1020, 1028, 1022}));
    EXPECT_EQ(boxesOf(requests[0]).positions, "");
    EXPECT_EQ(intAt(requests[3], 0), 8);
    EXPECT_EQ(textAt(requests[3], 1), QStringLiteral("A Full Screen Black x"));

    // The names are known now; clearing shows no pattern.
    D2::execSync(connected.device, D2::Drawing::RunClearTo());
    requests = connected.commandRequests();
    // The second command adds 1039, 1028 and 1022 but no second 1020, and its 1022 carries an
    // empty name.
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1039, 1020, 1028, 1022, 1039, 1028, 1022}));
    EXPECT_EQ(textAt(requests.back(), 1), QString());

    // No black pattern: the boxes are cleared and that is all.
    connected.projector.setTestPatternFiles({"B Grid Red y"});
    // Makes the device fetch the names again; otherwise it would go on using the earlier ones,
    // which include the black pattern.
    D2::execSync(connected.device, K::GetInternalTestPatternList());
    // Counted after the refetch, so that its 1020 is not taken for a part of the fill.
    const std::size_t before = connected.commandRequests().size();
    D2::execSync(connected.device, D2::Drawing::RunFillBlackTo());
    requests = connected.commandRequests();
    EXPECT_EQ(oidsOf({requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end()}),
              (std::vector<int>{1039}));
}

namespace {

// A field with fixed size and points. The encode parameters hold only its address, so each
// instance here is a local that outlives the command using it.
class PointsField : public Halvane::Transforms::VectorField {
public:
    PointsField(int width, int height, Halvane::Transforms::ControlPointList points)
        : m_width(width), m_height(height), m_points(std::move(points)) {}
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    Halvane::Transforms::ControlPointList getControlPoints() const override { return m_points; }

private:
    int m_width, m_height;
    Halvane::Transforms::ControlPointList m_points;
};

}  // namespace

TEST(KelvraJsonMesh, TheWarpIsItsMeshTextWithNothingSent) {
    ConnectedDevice connected(kJsonMeshEncode);
    FakePqzProjector::Reply variant;
    variant.fill = [](CPqzMessage& m) { m.setUInt8(0, 2); };
    connected.projector->script(4029, variant);
    // The constructor connected while 4029 still answered 0, so a new connection follows the
    // changed answer.
    ASSERT_TRUE(connected.reconnect());

    const ControlPoint p1(1, 2, 3, 4, L"a"), p2(5, 6, 7, 8, L"b");
    const PointsField two(1920, 1080, {p1, p2});
    const PointsField none(1920, 1080, {});
    G::WarpEncodeParameters parameters;
    parameters.name = "Stage.4K";
    parameters.forwardMap = &two;
    parameters.latencyOverride = 7;
    auto result = D2::execSync(connected.device, G::GetWithParameterWarpEncodeJsonMesh(parameters))->getResult();
    ASSERT_TRUE(result);
    // The points are compared with their own toJson() text, so this checks the frame around them,
    // their order and the count rather than number formatting.
    EXPECT_EQ(std::string(result->data.begin(), result->data.end()),
              "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":1920,\"height\":1080,\"numPoints\":2,\"points\":[" +
                  p1.toJson() + "," + p2.toJson() + "]}}");
    EXPECT_EQ(result->status, 2);
    EXPECT_EQ(result->params.name, "Stage.4K");
    EXPECT_EQ(result->params.latencyOverride, 7);
    EXPECT_TRUE(result->segments.empty());

    // A field without points is still encoded, with a count of 0 and an empty array; only a
    // missing field is refused.
    parameters.forwardMap = &none;
    result = D2::execSync(connected.device, G::GetWithParameterWarpEncodeJsonMesh(parameters))->getResult();
    EXPECT_EQ(std::string(result->data.begin(), result->data.end()),
              "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":1920,\"height\":1080,\"numPoints\":0,\"points\":[]}}");

    // No warp, or a point that is not finite: a clear refusal.
    parameters.forwardMap = nullptr;
    EXPECT_THROW(D2::execSync(connected.device, G::GetWithParameterWarpEncodeJsonMesh(parameters)),
                 HalvaneKelvraDeviceException);
    // One NaN coordinate is enough for the refusal, and the message gives the point's index,
    // counted from 0.
    const PointsField broken(1920, 1080, {ControlPoint(std::nanf(""), 2, 3, 4, L"n")});
    parameters.forwardMap = &broken;
    EXPECT_NE(messageOf<HalvaneKelvraDeviceException>([&] {
                  D2::execSync(connected.device, G::GetWithParameterWarpEncodeJsonMesh(parameters));
              }).find("Warp control point 0 is not finite."),
              std::string::npos);
    // Covers all four encodings, the two that succeed and the two that are refused.
    EXPECT_TRUE(connected.commandRequests().empty());
}

namespace {

G::ConvergenceWarpParameters convergence() {
    G::ConvergenceWarpParameters parameters;
    parameters.width = 1920;
    parameters.height = 1080;
    // The centres of the four corner pixels: in a width of 1920 the first lies at 0.5 and the last
    // at 1919.5. Source and target are equal, so nothing is shifted.
    for (const auto& [x, y] : {std::pair{0.5f, 0.5f}, {1919.5f, 0.5f}, {0.5f, 1079.5f}, {1919.5f, 1079.5f}})
        parameters.red.emplace_back(x, y, x, y, L"");
    parameters.green = parameters.blue = parameters.red;
    return parameters;
}

}  // namespace

TEST(KelvraConvergence, TheMeasurementsAreStoredUnderTheActiveFileAndMadeActive) {
    ConnectedDevice connected(kConvergenceSend);
    const auto xml = D2::execSync(connected.device, G::EncodeConvergenceWarp(convergence()))->getResult();
    ASSERT_TRUE(xml);
    // rfind with position 0 looks at the start of the text only, so a result of 0 means that it
    // begins with this.
    EXPECT_EQ(xml->rfind("<?xml version=\"1.0\"?>\n<ElectronicColorConvergenceMeasurements>", 0), 0u);
    EXPECT_TRUE(connected.commandRequests().empty()) << "encoding sends nothing";

    D2::execSync(connected.device, G::SetConvergenceWarpData(xml));
    const auto requests = connected.commandRequests();
    // The upload (1024) has to come before the activation (1022), which refers to the stored file
    // by name.
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1024, 1022}));
    EXPECT_EQ(intAt(requests[0], 0), 50);
    EXPECT_EQ(textAt(requests[0], 1), QStringLiteral("lens-a")) << "status item 378's name";
    EXPECT_EQ(QByteArray::fromBase64(textAt(requests[0], 2).toLatin1()).toStdString(), *xml);
    EXPECT_EQ(intAt(requests[1], 0), 50);
    EXPECT_EQ(textAt(requests[1], 1), QStringLiteral("lens-a"));

    // Invalid parameters: the validation message, after three attempts.
    auto three = convergence();
    // Red is left with three points while green and blue keep four, so one short colour is enough
    // for the refusal.
    three.red.pop_back();
    EXPECT_NE(messageOf<HalvaneKelvraDeviceException>([&] {
                  D2::execSync(connected.device, G::EncodeConvergenceWarp(three));
              }).find("Expected the warps to have exactly 4 control points."),
              std::string::npos);
}

TEST(KelvraConvergence, ARefusedActivationFailsTheAttempt) {
    ConnectedDevice connected(kConvergenceRefused);
    FakePqzProjector::Reply refused;
    refused.resultCode = 6;
    connected.projector->script(1022, refused);
    const auto xml = std::make_shared<std::string>("<x/>");
    EXPECT_NE(messageOf<HalvaneKelvraDeviceException>([&] {
                  D2::execSync(connected.device, G::SetConvergenceWarpData(xml));
              }).find("ResultCode(6)"),
              std::string::npos);
    // Each of the three attempts starts over with the upload, which makes 3 x 2 = 6 requests.
    EXPECT_EQ(oidsOf(connected.commandRequests()), (std::vector<int>{1024, 1022, 1024, 1022, 1024, 1022}));

    // A refused upload stops the attempt before the activation.
    connected.projector->script(1024, refused);
    EXPECT_THROW(D2::execSync(connected.device, G::SetConvergenceWarpData(xml)), HalvaneKelvraDeviceException);
    // The 6 from before plus one upload for each of three attempts make 9; with activations there
    // would be 12.
    EXPECT_EQ(oidsOf(connected.commandRequests()).size(), 9u);
}

TEST(KelvraScreenMask, TheMaskOfTheActiveScreenFile) {
    ConnectedDevice connected(kScreenMask);
    // The default list has no item 738, so the command fails on what the device already holds,
    // without a request.
    const std::string missing =
        messageOf<HalvaneKelvraDeviceException>([&] { D2::execSync(connected.device, G::GetScreenMask()); });
    EXPECT_NE(missing.find("ResultCode(170) - Status item was not found."), std::string::npos) << missing;
    EXPECT_TRUE(connected.commandRequests().empty());

    connected.projector.setStatus({738, 1, "Screen A"});
    FakePqzProjector::Reply setup;
    setup.fill = [](CPqzMessage& m) {
        m.setXml(0, QStringLiteral("<ScreenFileSetup><CroppingTopLeft><x>0</x><y>0</y></CroppingTopLeft>"
                                   "<CroppingTopRight><x>1919</x><y>0</y></CroppingTopRight>"
                                   "<CroppingBottomLeft><x>0</x><y>1079</y></CroppingBottomLeft>"
                                   "<CroppingBottomRight><x>1919</x><y>1079</y></CroppingBottomRight>"
                                   "</ScreenFileSetup>"));
    };
    connected.projector->script(4015, setup);
    // Needed for the device to see item 738; the reply to 4015 would count from the next request
    // even without it.
    ASSERT_TRUE(connected.reconnect());
    const std::string mask = D2::execSync(connected.device, G::GetScreenMask())->getResult();
    // Halfway along the top edge x is 960, half of the 1920 pixels from 0 through 1919, and not
    // 959.5, the mean of the two corner coordinates.
    EXPECT_EQ(mask.rfind("<Mask>\n\t<Curve name=\"top\">\n\t\t0 0 0\n\t\t0.5 960 0\n\t</Curve>\n", 0), 0u) << mask;
    const auto requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{4015}));
    EXPECT_EQ(textAt(requests[0], 0), QStringLiteral("Screen A"));

    FakePqzProjector::Reply refused;
    refused.resultCode = 8;
    // Replaces the reply on the same connection; the command asks for the setup again, so the
    // refusal shows at once.
    connected.projector->script(4015, refused);
    EXPECT_NE(messageOf<HalvaneKelvraDeviceException>([&] {
                  D2::execSync(connected.device, G::GetScreenMask());
              }).find("ResultCode(8)"),
              std::string::npos);
}
