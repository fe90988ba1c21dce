/*
 * Checks the step from markers to device calls, and the coloured box lattice that shows where a
 * DMD map reaches the screen. The tests compare the exact sequence of recorded calls, so order
 * matters: clear, internal pattern, an optional limit query, boxes, flush. Markers come from UV
 * lists when the screen has UV and from its tessellation vertices when it has none. HalfScreenDMD
 * stands in for a real map with a simple rule, and the last test covers the properties held by its
 * base class.
 */
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PatternTestSupport.h"
#include "UVMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeDevice;
using PatternTest::FakeInterface;
using PatternTest::LinearUVMap;
using PatternTest::makeDevice;
using PatternTest::UnparameterisedScreen;
using Strings = std::vector<std::wstring>;
using UVList = AlignmentTestPattern::UVList;

namespace {

const wchar_t kClearUser[] = L"UserTestPatternInterface::clearUserTestPattern(false)";
const wchar_t kFlushUser[] = L"UserTestPatternInterface::flushUserTestPattern(false)";

// Lands on the screen left of x = 960.
class HalfScreenDMD : public Screen3DToDMDMap {
public:
    HalfScreenDMD() : Screen3DToDMDMap(L"dmd-1", {1920, 1080}, {1, 2, 3, 4}) {}
    DMDMappingResult mapScreen3DToDMD(const Point<double, 3>& screen, Point<double, 2>& dmd) const override {
        dmd = {screen.x, screen.y};
        return OnDMD;
    }
    // The return value tells whether the pixel reaches the screen: 1 for x below 960, otherwise 0.
    // The lattice test takes its colours from this, so moving the border changes the expected
    // calls there.
    int mapDMDToScreen3D(const Point<double, 2>& dmd, Point<double, 3>& screen) const override {
        screen = {dmd.x, dmd.y, 0};
        return dmd.x < 960 ? 1 : 0;
    }
    double getRelativePixelSize(const Point<double, 2>&) const override { return 1.0; }
    double getRelativePixelSizeInverse(const Point<double, 2>&) const override { return 1.0; }
};

// The order of the interfaces plays no part in the tests, but both are needed: the internal
// pattern call goes to TestPattern, while the limit, boxes and flush go to UserTestPattern.
std::unique_ptr<FakeDevice> userDevice(unsigned limit) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern});
    device->script(L"UserTestPatternInterface", L"getBoxLimit").returns(limit);
    return device;
}

}  // namespace

TEST(ProjectorCentricTestPattern, MapsTheMarkersIntoTheChannelAsDoubleAndSingleBoxes) {
    auto device = userDevice(4096);
    const auto map = std::make_shared<LinearUVMap>(std::make_shared<PlyraScreen::FlatScreen>(2.0, 1.0), 0.0, 0.5,
                                                   Point<double, 2>(100, 50));
    // (0.7, 0.5) and (0.1, 2) are outside the projector and left out.
    AlignmentTestPattern::drawProjectorCentricTestPattern({map, device.get()}, {1, 2, 3}, {4, 5, 6}, {8, 8},
                                                          {{0.25, 0.5}, {0.7, 0.5}, {0.333, 0.11}},
                                                          {{0.1, 2.0}, {0.0, 1.0}}, 6);
    // The projector covers u = 0 to 0.5 with 100 x 50 pixels, so (0.333, 0.11) becomes (66.6, 5.5)
    // and is cut to (66,5). Line markers use the first colour and twice the given box size,
    // interior markers the second colour and the size as given.
    const Strings expected = {
        kClearUser,
        L"TestPatternInterface::setInternalTestPattern(6)",
        L"UserTestPatternInterface::drawBoxes([(50,25) (66,5)], 16, 16, 1, 2, 3)",
        L"UserTestPatternInterface::drawBoxes([(0,50)], 8, 8, 4, 5, 6)",
        kFlushUser,
    };
    EXPECT_EQ(callsOf(*device), expected);

    std::vector<Point<int, 2>> linePixels{{-1, -1}};
    std::vector<Point<int, 2>> interiorPixels;
    AlignmentTestPattern::generateProjectorCentricTestPatternPoints(map, {{0.5, 1.0}}, {{0.49999, 0.999}, {0.9, 0}},
                                                                    linePixels, interiorPixels);
    // New points are appended after the existing entry. The upper edges count as inside, so (0.5,
    // 1.0) gives (100, 50), while values just below them are cut down to (99, 49).
    EXPECT_EQ(linePixels, (std::vector<Point<int, 2>>{{-1, -1}, {100, 50}}));
    EXPECT_EQ(interiorPixels, (std::vector<Point<int, 2>>{{99, 49}}));

    auto noMap = userDevice(4096);
    AlignmentTestPattern::drawProjectorCentricTestPattern({nullptr, noMap.get()}, {1, 2, 3}, {4, 5, 6}, {8, 8},
                                                          {{0.25, 0.5}}, {}, 6);
    // Without a map the device is still cleared and given its internal pattern, but no boxes are
    // sent and no flush follows.
    EXPECT_EQ(callsOf(*noMap), (Strings{kClearUser, L"TestPatternInterface::setInternalTestPattern(6)"}));
}

TEST(ProjectorCentricTestPattern, WithoutUVItMarksTheTessellationHalvingToTheLimit) {
    // Ten distinct pixels (two vertices share one, one misses the projector), sorted by y, then x.
    const std::vector<Point<double, 3>> vertices = {{9, 1, 0}, {0, 0, 0},   {8, 1, 0},   {1, 0, 0},
                                                    {7, 1, 0}, {2.5, 0, 0}, {6, 1, 0},   {3, 0, 0},
                                                    {5, 1, 0}, {4, 0, 0},   {4.9, 0, 0}, {1, 1, 5}};
    // The map turns x and y straight into pixels by cutting the fraction, so (4, 0) and (4.9, 0)
    // share one pixel. The vertex with z = 5 is the one that misses.
    const auto map = std::make_shared<LinearUVMap>(std::make_shared<UnparameterisedScreen>(vertices), 0.0, 1.0,
                                                   Point<double, 2>(100, 50));
    struct Case {
        unsigned limit;
        std::wstring boxes;
    };
    // Each halving keeps every second pixel, beginning with the first. From ten, the second pass
    // leaves indices 0, 4 and 8, which fits a limit of 4; a limit of 1 needs two more passes and
    // ends at the first pixel.
    const Case cases[] = {
        {10, L"[(0,0) (1,0) (2,0) (3,0) (4,0) (5,1) (6,1) (7,1) (8,1) (9,1)]"},
        {4, L"[(0,0) (4,0) (8,1)]"},  // 10, then 5, then 3
        {1, L"[(0,0)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto device = userDevice(c.limit);
        // The UV markers passed here leave no trace in the calls, because a screen without UV uses
        // its vertices instead. These boxes too are drawn at double size, 3 x 2 becoming 6 x 4.
        AlignmentTestPattern::drawProjectorCentricTestPattern({map, device.get()}, {1, 2, 3}, {4, 5, 6}, {3, 2},
                                                              {{0.5, 0.5}}, {{0.5, 0.5}}, 0);
        const Strings expected = {kClearUser, L"TestPatternInterface::setInternalTestPattern(0)",
                                  L"UserTestPatternInterface::getBoxLimit()",
                                  L"UserTestPatternInterface::drawBoxes(" + c.boxes + L", 6, 4, 1, 2, 3)", kFlushUser};
        EXPECT_EQ(callsOf(*device), expected);
    }
    // A limit of 0 cannot be reached by halving: nothing is drawn.
    auto none = userDevice(0);
    AlignmentTestPattern::drawProjectorCentricTestPattern({map, none.get()}, {1, 2, 3}, {4, 5, 6}, {3, 2}, {}, {}, 0);
    // The first pixel survives any number of halvings, so the count stops at 1. The calls end
    // after the limit query, without a flush.
    EXPECT_EQ(callsOf(*none), (Strings{kClearUser, L"TestPatternInterface::setInternalTestPattern(0)",
                                       L"UserTestPatternInterface::getBoxLimit()"}));
}

TEST(MapperDataTestPattern, CoversAFullHDPictureWith87By49Boxes) {
    auto device = userDevice(5000);
    const HalfScreenDMD map;
    AlignmentTestPattern::drawMapperDataTestPattern(device.get(), &map, {1920, 1080});
    const Strings calls = callsOf(*device);
    // Three calls come before the boxes, then one drawBoxes call per box, 87 * 49 = 4263, and one
    // flush. The ASSERT also guards the fixed indices below from reading past the end.
    ASSERT_EQ(calls.size(), 3u + 4263u + 1u);
    EXPECT_EQ(calls[0], kClearUser);
    EXPECT_EQ(calls[1], L"TestPatternInterface::setInternalTestPattern(5)");
    EXPECT_EQ(calls[2], L"UserTestPatternInterface::getBoxLimit()");
    // Row by row: x = 10, 32 ... 1902 at y = 10, 32 ... 1066; green left of 960, magenta from there.
    EXPECT_EQ(calls[3], L"UserTestPatternInterface::drawBoxes([(10,10)], 21, 21, 0, 255, 0)");
    // The step is 22 pixels, so column 43 starts at 10 + 43 * 22 = 956 and is the last one left of
    // 960. Its box of 21 pixels reaches across the border, which shows that the colour follows the
    // position passed to drawBoxes and not the whole area.
    EXPECT_EQ(calls[3 + 43], L"UserTestPatternInterface::drawBoxes([(956,10)], 21, 21, 0, 255, 0)");
    EXPECT_EQ(calls[3 + 44], L"UserTestPatternInterface::drawBoxes([(978,10)], 21, 21, 255, 0, 255)");
    EXPECT_EQ(calls[3 + 86], L"UserTestPatternInterface::drawBoxes([(1902,10)], 21, 21, 255, 0, 255)");
    EXPECT_EQ(calls[3 + 87], L"UserTestPatternInterface::drawBoxes([(10,32)], 21, 21, 0, 255, 0)");
    EXPECT_EQ(calls[3 + 4262], L"UserTestPatternInterface::drawBoxes([(1902,1066)], 21, 21, 255, 0, 255)");
    EXPECT_EQ(calls.back(), kFlushUser);
    EXPECT_EQ(map.getProjectorUID(), L"dmd-1");
    EXPECT_EQ(map.getProjectorResolution(), (Point<int, 2>(1920, 1080)));
    EXPECT_EQ(map.getPondOfMirrors().right, 4);
}

TEST(MapperDataTestPattern, DrawsNothingWhereTheLatticeDoesNotFit) {
    const HalfScreenDMD map;
    struct Case {
        const char* name;
        unsigned limit;
        Point<int, 2> resolution;
    };
    // Each case makes the lattice empty for a different reason, yet the calls are the same: the
    // old pattern is cleared, the internal pattern is set and the limit is read. Nothing is drawn
    // or flushed after that.
    const Case cases[] = {{"no column fits", 4096, {20, 1080}},
                          {"box limit 0", 0, {1920, 1080}},
                          {"no height", 4096, {1920, 0}},
                          {"row step of 0", 4096, {1920, 25}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = userDevice(c.limit);
        AlignmentTestPattern::drawMapperDataTestPattern(device.get(), &map, c.resolution);
        EXPECT_EQ(callsOf(*device), (Strings{kClearUser, L"TestPatternInterface::setInternalTestPattern(5)",
                                             L"UserTestPatternInterface::getBoxLimit()"}));
    }
    auto blocks = makeDevice({FakeInterface::PreWarpBlock});
    AlignmentTestPattern::drawMapperDataTestPattern(blocks.get(), &map, {1920, 1080});
    // A device that has only the block interface is reset through that interface and gets no
    // lattice, even at a resolution where one would fit.
    EXPECT_EQ(callsOf(*blocks), (Strings{L"PreWarpBlockPatternInterface::setDisplayMode(0)",
                                         L"PreWarpBlockPatternInterface::clearArbitraryBlocks()"}));
}

TEST(Screen3DToDMDMap, StartsUninitialisedAndCopiesItsProperties) {
    struct Probe : HalfScreenDMD {
        Probe() = default;
        // Replaces the values set by the HalfScreenDMD constructor, so the checks below cannot
        // pass on the original properties.
        void reset() { initializeDMDProperties(L"p", {3, 4}, {5, 6, 7, 8}); }
    };
    Probe probe;
    probe.reset();
    const Probe copy = probe;
    EXPECT_EQ(copy.getProjectorUID(), L"p");
    EXPECT_EQ(copy.getProjectorResolution(), (Point<int, 2>(3, 4)));
    // The four values are given as top, bottom, left, right, which is why 5 is read back as top
    // and 7 as left.
    EXPECT_EQ(copy.getPondOfMirrors().top, 5);
    EXPECT_EQ(copy.getPondOfMirrors().left, 7);

    struct Bare : Screen3DToDMDMap {
        DMDMappingResult mapScreen3DToDMD(const Point<double, 3>&, Point<double, 2>&) const override {
            return NoMapping;
        }
        int mapDMDToScreen3D(const Point<double, 2>&, Point<double, 3>&) const override { return 0; }
        double getRelativePixelSize(const Point<double, 2>&) const override { return 1; }
        double getRelativePixelSizeInverse(const Point<double, 2>&) const override { return 1; }
    };
    // Bare passes nothing to its base, so these are the defaults of Screen3DToDMDMap: a
    // placeholder name, a 0 x 0 resolution and zero margins.
    const Bare bare;
    EXPECT_EQ(bare.getProjectorUID(), L"not initialized");
    EXPECT_EQ(bare.getProjectorResolution(), (Point<int, 2>(0, 0)));
    EXPECT_EQ(bare.getPondOfMirrors().bottom, 0);
}
