/*
 * Checks how identify and busy boxes are cut into tiles and passed to the UserTestPatternInterface
 * of a device. A recording implementation on a small test device shows the centres, sizes and
 * colours passed on and the order of draw, flush and clear. In the identify pattern drawing and
 * flushing are separate calls. The last test follows the whole path on a made device, from
 * showProjectorBusy to the sprite requests that reach the fake projector.
 */
#include "../DeviceFixtures.h"
#include "SpriteEngine.h"

#include "DeviceManager/Ombrin/patterns/OmbrinIdentifyPatterns.h"
#include "DeviceHub/Device.h"
#include "Testing/FakeDeviceType.h"
#include <gtest/gtest.h>

using OmbrinTest::json;

namespace {

// A user test pattern that notes the calls made on it.
class RecordingUserPattern : public UserTestPatternInterface {
public:
    struct Boxes {
        std::vector<Point<int, 2>> centres;
        int width, height, red, green, blue;
    };
    explicit RecordingUserPattern(Device* device) : UserTestPatternInterface(device) {}
    // The text keeps the wait flag, so a plain "flush" in an expectation also proves that wait was
    // false.
    void flushUserTestPattern(bool wait) override { calls.push_back(wait ? "flush wait" : "flush"); }
    void clearUserTestPattern(bool wait) override { calls.push_back(wait ? "clear wait" : "clear"); }
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override {
        calls.push_back("boxes");
        boxes.push_back({centres, width, height, red, green, blue});
    }
    void drawLines(int, int, int, int, int, int, int) override {}
    bool isUserTestPatternDisplayed() override { return false; }
    unsigned getBoxLimit() const override { return 4096; }
    std::vector<std::string> calls;
    std::vector<Boxes> boxes;
};

class PatternDevice : public Device {
public:
    explicit PatternDevice(bool withUserPattern) {
        if (withUserPattern) {
            // The member user stays a plain view for the tests; the object itself is handed to the
            // device by addInterface.
            user = new RecordingUserPattern(this);
            addInterface(user);
        }
    }
    ~PatternDevice() override { deleteInterfaces(); }
    const DeviceType& getType() const override { return PlatformTesting::FakeDeviceType::named(L"OmbrinPatterns"); }
    RecordingUserPattern* user = nullptr;
};

TEST(OmbrinIdentifyProjector, TilesBoxesTheEngineAccepts) {
    PatternDevice device(true);
    OmbrinIdentifyProjectorTestPattern identify(&device);
    // 256 x 256 without a processor: limit 29, tiles of 16 from the point snapped to 256.
    identify.identifyProjector({{300, 600}}, 256, 256, 1, 2, 3);
    ASSERT_EQ(device.user->boxes.size(), 1u);
    const auto& big = device.user->boxes[0];
    EXPECT_EQ(big.width, 16);
    EXPECT_EQ(big.height, 16);
    EXPECT_EQ((std::vector<int>{big.red, big.green, big.blue}), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(big.centres.size(), 256u);
    // Tiles start at the corner (256, 512), which is 300 and 600 taken down to multiples of 256.
    // The recorded points are centres, hence the added 8. Sixteen tiles make a row, so index 16
    // opens the second row.
    EXPECT_EQ(big.centres[0], (Point<int, 2>(256 + 8, 512 + 8)));
    EXPECT_EQ(big.centres[1], (Point<int, 2>(256 + 16 + 8, 512 + 8)));
    EXPECT_EQ(big.centres[16], (Point<int, 2>(256 + 8, 512 + 16 + 8)));
    EXPECT_EQ(big.centres[255], (Point<int, 2>(256 + 240 + 8, 512 + 240 + 8)));

    // 10 x 10: rounded to 12, one tile at the point snapped to 12, moved by 6.
    identify.identifyProjector({{30, 50}}, 10, 10, 255, 0, 0);
    ASSERT_EQ(device.user->boxes.size(), 2u);
    EXPECT_EQ(device.user->boxes[1].width, 12);
    EXPECT_EQ(device.user->boxes[1].centres, (std::vector<Point<int, 2>>{{24 + 6, 48 + 6}}));

    // No tile size gives fewer than 4096 sprites: the boxes as given, moved by half the box.
    const std::vector<Point<int, 2>> many(300, Point<int, 2>(40, 40));
    // The limit of 29 allows tiles of 16, which cut 64 x 64 into 16 pieces: 300 locations would
    // need 4800 sprites, and smaller tiles even more. The box then goes out whole, and 40 + 32
    // gives the centre 72.
    identify.identifyProjector(many, 64, 64, 255, 0, 0);
    ASSERT_EQ(device.user->boxes.size(), 3u);
    EXPECT_EQ(device.user->boxes[2].width, 64);
    EXPECT_EQ(device.user->boxes[2].centres, (std::vector<Point<int, 2>>(300, Point<int, 2>(72, 72))));

    EXPECT_EQ(device.user->calls, (std::vector<std::string>{"boxes", "boxes", "boxes"})) << "nothing flushed";
    identify.flushIdentifyTestPattern();
    identify.clearIdentifyTestPattern();
    EXPECT_EQ(device.user->calls.back(), "clear");
    EXPECT_EQ(device.user->calls[3], "flush");
}

TEST(OmbrinIdentifyProjector, TheProcessorsLimitsApply) {
    PatternDevice device(true);
    OmbrinTest::SpriteEngine engine;  // version 3: limit 63 for one definition
    OmbrinIdentifyProjectorTestPattern identify(&device, engine.sprites);
    identify.identifyProjector({{0, 0}}, 64, 64, 255, 0, 0);
    ASSERT_EQ(device.user->boxes.size(), 1u);
    // The limit of 63 admits 32 as the largest tile of 64, where the limit of 29 in the test above
    // would give 16.
    EXPECT_EQ(device.user->boxes[0].width, 32);
    EXPECT_EQ(device.user->boxes[0].centres, (std::vector<Point<int, 2>>{{16, 16}, {48, 16}, {16, 48}, {48, 48}}));
}

TEST(OmbrinIdentifyProjector, NothingWithoutAUserTestPattern) {
    PatternDevice device(false);
    OmbrinIdentifyProjectorTestPattern identify(&device);
    // Without a user pattern the calls still return normally, so callers need not look for one
    // first.
    EXPECT_NO_THROW(identify.identifyProjector({{0, 0}}, 16, 16, 1, 1, 1));
    EXPECT_NO_THROW(identify.flushIdentifyTestPattern());
    EXPECT_NO_THROW(identify.clearIdentifyTestPattern());
    // Even with null for both arguments the two calls have to return normally.
    OmbrinProjectorBusyPatternGenerator busy(nullptr, nullptr);
    EXPECT_NO_THROW(busy.showProjectorBusy());
    EXPECT_NO_THROW(busy.hideProjectorBusy());
}

// On a device of the family: the busy pattern the device made finds the device's user test
// pattern (made after it), draws white tiles unmoved and flushes once.
TEST(OmbrinProjectorBusy, WhiteTilesThroughTheDevicesUserPattern) {
    OmbrinTest::TestProjector projector(OmbrinTest::kBusyPattern);
    // The answers are stored before the device is made, so requests sent while it is being built
    // find them too.
    projector->setResult("get", "OTR+HRES", Json::Value(1920));
    projector->setResult("get", "OTR+VRES", Json::Value(1080));
    projector->setResult("sprites:loadPixmaps", Json::Value(1));
    projector->setResult("sprites:drawSprites", Json::Value(1));
    projector->setResult("sprites:clearPixmaps", Json::Value(true));
    auto device = OmbrinTest::makeDevice(projector);
    // The interface is looked up by its row name. The cast yields null for a missing or
    // differently typed one, which the assertion reports.
    auto* busy = dynamic_cast<OmbrinProjectorBusyPatternGenerator*>(device->getInternalInterface(
        Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::ProjectorBusyPatternGenerator)));
    ASSERT_NE(busy, nullptr);
    busy->showProjectorBusy();
    const auto loads = projector.requestsOf("sprites:loadPixmaps");
    ASSERT_EQ(loads.size(), 1u);
    const Json::Value pixmap = json(loads[0])["params"]["pixmaps"][0];
    // One row of 32 pixels stands for the whole tile; the other rows come from vertical repeat.
    EXPECT_EQ(pixmap["width"], 32);
    EXPECT_EQ(pixmap["height"], 1);
    EXPECT_EQ(pixmap["data"], OmbrinSpriteProcessor::getLengthEncodedColour(32, {255, 255, 255, 1}, "base64"));
    const auto draws = projector.requestsOf("sprites:drawSprites");
    ASSERT_EQ(draws.size(), 1u);
    // Box 64 at the centre (960, 540): tiles of 32 from (960, 512), given as centres unmoved,
    // so the user pattern places their corners 16 up and left.
    std::vector<Point<int, 2>> placed;
    // The packed records hold corner positions: 960 - 16 = 944 and 512 - 16 = 496 for the first
    // tile.
    for (const auto& r :
         OmbrinSpriteProcessor::decodeSpriteDataFromBase64String(json(draws[0])["params"]["packed"].asString()))
        placed.emplace_back(r.left, r.top);
    EXPECT_EQ(placed, (std::vector<Point<int, 2>>{{944, 496}, {976, 496}, {944, 528}, {976, 528}}));
    busy->hideProjectorBusy();
    EXPECT_EQ(projector.requestsOf("sprites:clearPixmaps").size(), 1u);
}

}  // namespace
