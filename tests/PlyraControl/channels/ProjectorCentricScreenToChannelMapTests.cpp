/*
 * Maps points between a projector's picture (channel pixels), the screen's UV square and world
 * space, and checks the results against geometry that can be worked out on paper. Nearly all the
 * setups share one projector that looks along +y from (0, -5, 0), so picture centre, world origin
 * and the middle of the wall fall on one line. The map's last constructor argument turns the
 * occlusion check on; several tests build one map of each kind to show where they part. A failed
 * single-point mapping is recognised by its false result.
 */
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ProjectorCentricScreenToChannelMap.h"
#include "PlyraControl/channels/ScriptedProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "Common/HalvaneException.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>
#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

using PlyraScreen::CylinderScreen;
using PlyraScreen::FlatScreen;
using PlyraScreen::IScreenGeometry;

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// A 1920 x 1200 projector five units in front of the plane y = 0, looking at it.
std::shared_ptr<ProjectionModel> frontModel() {
    // The angles are left, right, top and bottom, symmetric about the view axis, which is why
    // pixel (960, 600) always looks straight ahead.
    return std::make_shared<PlanarProjectionModel>(
        Viewport({0, -5, 0}, {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, 1920, 1200));
}

std::shared_ptr<IScreenGeometry> wall() {
    // The wall is 10 wide and 8 high, centred on the origin: x = -5 is u = 0, and z = 4, its top
    // edge, is v = 0.
    return std::make_shared<FlatScreen>(10.0, 8.0);
}

constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

}  // namespace

TEST(ProjectorCentricScreenToChannelMap, EmptyScreenOrModelIsRefused) {
    // With both arguments null the message names the screen, so the screen is checked before the
    // model.
    EXPECT_EQ(messageOf([] { ProjectorCentricScreenToChannelMap(nullptr, nullptr, true); }),
              L"screen geometry cannot be null");
    EXPECT_EQ(messageOf([] { ProjectorCentricScreenToChannelMap(nullptr, frontModel(), true); }),
              L"screen geometry cannot be null");
    EXPECT_EQ(messageOf([] { ProjectorCentricScreenToChannelMap(wall(), nullptr, false); }),
              L"projection model cannot be null");
}

TEST(ProjectorCentricScreenToChannelMap, ChannelCentreAndScreenPointAheadMapOntoEachOther) {
    const auto screen = wall();
    const ProjectorCentricScreenToChannelMap map(screen, frontModel(), true);
    EXPECT_EQ(map.getScreenGeometry(), screen);
    Point<double, 2> uv;
    ASSERT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{960, 600}, uv));
    EXPECT_NEAR(uv.x, 0.5, 1e-9);
    EXPECT_NEAR(uv.y, 0.5, 1e-9);
    Point<double, 2> channel;
    ASSERT_TRUE(map.mapScreen2DToChannel2D(Point<double, 2>{0.5, 0.5}, channel));
    // The two directions have to agree here: UV (0.5, 0.5) and the world origin are the same place
    // on the wall.
    EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
    ASSERT_TRUE(map.mapScreen3DToChannel2D(Point<double, 3>{0, 0, 0}, channel));
    EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
    // The top-left picture corner lights the screen where its ray meets the plane.
    ASSERT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{0, 0}, uv));
    // The corner ray is 30 degrees left and 20 degrees up. Five units on it is 5 x tan 30 = 2.887
    // left and 5 x tan 20 = 1.820 up, which gives u = 0.2113 and v = 0.2725.
    EXPECT_NEAR(uv.x, (5.0 - 5 * std::tan(30 * kDegree)) / 10.0, 1e-9);
    EXPECT_NEAR(uv.y, (4.0 - 5 * std::tan(20 * kDegree)) / 8.0, 1e-9);
}

TEST(ProjectorCentricScreenToChannelMap, RaysThatMissTheScreenMapNothing) {
    const ProjectorCentricScreenToChannelMap map(std::make_shared<FlatScreen>(1.0, 1.0), frontModel(), true);
    // A value no hit could give. The corner ray passes 2.887 left of the centre while this screen
    // ends at 0.5, so the point must stay untouched.
    Point<double, 2> uv{3, 3};
    EXPECT_FALSE(map.mapChannel2DToScreen2D(Point<double, 2>{0, 0}, uv));
    EXPECT_EQ(uv, (Point<double, 2>{3, 3}));
    EXPECT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{960, 600}, uv));
}

TEST(ProjectorCentricScreenToChannelMap, PointsOffTheFirstHitFailOnlyWithOcclusionsChecked) {
    const ProjectorCentricScreenToChannelMap checked(wall(), frontModel(), true);
    const ProjectorCentricScreenToChannelMap unchecked(wall(), frontModel(), false);
    struct Case {
        double behind;  // distance beyond the plane along the line of sight
        bool seenWhenChecked;
    };
    // The point may lie a little off the first hit and still count as seen. The limit is between
    // 0.0005 and 0.0011 units; without some slack, rounding alone could hide points that are on
    // the screen.
    for (const Case c : {Case{0.002, false}, Case{0.0011, false}, Case{0.0005, true}, Case{0.0, true}}) {
        SCOPED_TRACE(c.behind);
        const Point<double, 3> p{0.0, c.behind, 0.0};
        Point<double, 2> channel{-1, -1};
        EXPECT_EQ(checked.mapScreen3DToChannel2D(p, channel), c.seenWhenChecked);
        // The points all lie on the view axis, so they share one pixel; without the occlusion
        // check their distance behind the plane makes no difference.
        EXPECT_TRUE(unchecked.mapScreen3DToChannel2D(p, channel));
        EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
    }
}

TEST(ProjectorCentricScreenToChannelMap, TheFarSideOfACylinderIsHiddenByItsNearSide) {
    // A whole cylinder of radius 2 about the origin, seen from outside.
    const auto cylinder = std::make_shared<CylinderScreen>(Point<double, 3>{0, 0, 0}, 2.0, -kPi, kPi, 4.0);
    const ProjectorCentricScreenToChannelMap checked(cylinder, frontModel(), true);
    const ProjectorCentricScreenToChannelMap unchecked(cylinder, frontModel(), false);
    const Point<double, 3> farSide{0, 2, 0};
    const Point<double, 2> farUV = cylinder->mapInto2D(farSide, false);
    Point<double, 2> channel;
    // The ray meets the cylinder at y = -2 first, four units before the far side at y = 2. World
    // and UV forms must both refuse the point.
    EXPECT_FALSE(checked.mapScreen3DToChannel2D(farSide, channel));
    EXPECT_FALSE(checked.mapScreen2DToChannel2D(farUV, channel));
    ASSERT_TRUE(unchecked.mapScreen3DToChannel2D(farSide, channel));
    EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
    ASSERT_TRUE(unchecked.mapScreen2DToChannel2D(farUV, channel));
    EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
    // The near side is the first hit.
    ASSERT_TRUE(checked.mapScreen3DToChannel2D(Point<double, 3>{0, -2, 0}, channel));
    EXPECT_EQ(channel, (Point<double, 2>{960, 600}));
}

TEST(ProjectorCentricScreenToChannelMap, ListFormsAppendTheSuccessesOnly) {
    const ProjectorCentricScreenToChannelMap map(wall(), frontModel(), true);
    // The calls go through the base interface, as they do for a caller that knows only a
    // ScreenToChannelMap.
    const ScreenToChannelMap& base = map;
    // One entry is already there, to show that the list forms append and do not clear.
    std::vector<Point<double, 2>> out{{-1, -1}};
    // The second point lies behind the eye.
    EXPECT_TRUE(base.mapScreen3DToChannel2D(std::vector<Point<double, 3>>{{0, 0, 0}, {0, -10, 0}, {1, 0, 1}}, out));
    // The old entry and two successes. Because failures leave no gap, positions in the output do
    // not line up with positions in the input.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (Point<double, 2>{-1, -1}));
    EXPECT_EQ(out[1], (Point<double, 2>{960, 600}));
    // With no input nothing succeeds, so the answer is false and the list keeps its length.
    EXPECT_FALSE(base.mapScreen3DToChannel2D(std::vector<Point<double, 3>>{}, out));
    EXPECT_EQ(out.size(), 3u);

    // Screen UV: a UV off the section has no world point and is skipped.
    std::vector<Point<double, 2>> channels;
    EXPECT_TRUE(
        base.mapScreen2DToChannel2D(std::vector<Point<double, 2>>{{0.5, 0.5}, {1.5, 0.5}, {0.25, 0.5}}, channels));
    EXPECT_EQ(channels.size(), 2u);
    std::vector<Point<double, 2>> uvs;
    EXPECT_TRUE(base.mapChannel2DToScreen2D(std::vector<Point<double, 2>>{{960, 600}, {0, 0}}, uvs));
    EXPECT_EQ(uvs.size(), 2u);
}

TEST(ProjectorCentricScreenToChannelMap, GivesNoWorldPointsForChannelPositions) {
    const ProjectorCentricScreenToChannelMap map(wall(), frontModel(), false);
    const ScreenToChannelMap& base = map;
    for (const Point<double, 2> c : {Point<double, 2>{960, 600}, {0, 0}, {1919, 1199}}) {
        Point<double, 3> world{7, 7, 7};
        // These pixels do have rays, and the map gives UVs for two of them in other tests, yet no
        // world point is offered: the answer is false and the caller's point stays.
        EXPECT_FALSE(base.mapChannel2DToScreen3D(c, world));
        EXPECT_EQ(world, (Point<double, 3>{7, 7, 7}));
    }
    std::vector<Point<double, 3>> worlds;
    EXPECT_FALSE(base.mapChannel2DToScreen3D(std::vector<Point<double, 2>>{{960, 600}}, worlds));
    EXPECT_TRUE(worlds.empty());
}

TEST(ProjectorCentricScreenToChannelMap, AScreenWithoutParameterisationMapsNoUVList) {
    // One triangle without texture coordinates.
    std::istringstream text("v -1 0 -1\nv 1 0 -1\nv 0 0 1\nvn 0 -1 0\nf 1//1 2//1 3//1\n");
    auto mesh = std::make_shared<PlyraScreen::OBJScreen>();
    mesh->deserialize(text);
    // The premise of the test: the faces name vertices and normals but no texture coordinates, so
    // the mesh has no UVs to look up.
    ASSERT_FALSE(mesh->hasParameterization());
    const ProjectorCentricScreenToChannelMap map(mesh, frontModel(), false);
    std::vector<Point<double, 2>> out{{1, 2}};
    EXPECT_FALSE(map.mapScreen2DToChannel2D(std::vector<Point<double, 2>>{{0.5, 0.5}}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (Point<double, 2>{1, 2}));
}

TEST(ProjectorCentricScreenToChannelMap, LuaErrorsOfAScriptedModelPassThrough) {
    // The script sees channel positions as fractions: pixel 10 of 100 is u = 0.1 and answers
    // straight ahead, pixel 90 is u = 0.9 and raises. The way back always answers the middle,
    // pixel (50, 50).
    const auto model = std::make_shared<ScriptedProjectionModel>(
        Viewport({0, -5, 0}, {0, 0, 0}, -0.5, 0.5, 0.5, -0.5, 100, 100),
        L"function channelToDegrees(u, v) if u > 0.5 then error('no right half') end return 0, 0 end\n"
        L"function degreesToChannel(h, w) return 0.5, 0.5 end",
        L"");
    const ProjectorCentricScreenToChannelMap map(wall(), model, true);
    Point<double, 2> uv;
    ASSERT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{10, 10}, uv));
    EXPECT_NEAR(uv.x, 0.5, 1e-9);
    // A script error must reach the caller as an exception and not pass for a ray that misses the
    // screen.
    EXPECT_THROW(map.mapChannel2DToScreen2D(Point<double, 2>{90, 10}, uv), HalvaneException);
    Point<double, 2> channel;
    ASSERT_TRUE(map.mapScreen3DToChannel2D(Point<double, 3>{0, 0, 0}, channel));
    EXPECT_EQ(channel, (Point<double, 2>{50, 50}));
}

TEST(ProjectorCentricScreenToChannelMapStress, ManyThreadsMapAtOnce) {
    const auto cylinder = std::make_shared<CylinderScreen>(Point<double, 3>{0, 0, 0}, 2.0, -kPi, kPi, 4.0);
    // All threads share this one map, its screen and its model, so any hidden state written while
    // mapping would show up as wrong answers.
    const ProjectorCentricScreenToChannelMap map(cylinder, frontModel(), true);
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&map, &wrong, t] {
            for (int i = 0; i < 100; ++i) {
                // Columns run from 800 to 1080 and rows from 400 to 796, close enough to the
                // centre for each ray to hit the near side of the cylinder.
                const Point<double, 2> c{800.0 + t * 40, 400.0 + i * 4};
                Point<double, 2> uv;
                Point<double, 2> back;
                // The tests short-circuit: back is read only after both mappings succeeded. The
                // round trip may be off by up to one pixel.
                if (!map.mapChannel2DToScreen2D(c, uv) || !map.mapScreen2DToChannel2D(uv, back) ||
                    std::abs(back.x - c.x) > 1.0 || std::abs(back.y - c.y) > 1.0)
                    ++wrong;
            }
        });
    }
    // The counter is read once the last thread has ended.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}
