#include "PlyraControl/blacklevel/DMDScreenIntersectionPerimeterFinder.h"

#include "Common/HalvaneException.h"
#include "PlanarWallMap.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

using namespace BlackLevelBlending;
using PlyraControlTest::PlanarWallMap;

namespace {

using Finder = DMDScreenIntersectionPerimeterFinder;
using Pixel = std::pair<int, int>;

std::set<Pixel> borderPixels(int width, int height) {
    std::set<Pixel> out;
    for (int x = 0; x <= width; ++x) {
        out.insert({x, 0});
        out.insert({x, height});
    }
    for (int y = 0; y <= height; ++y) {
        out.insert({0, y});
        out.insert({width, y});
    }
    return out;
}

void traceDMD(const PlanarWallMap& map, PerimeterPointCollection& collection) {
    const auto& r = map.getProjectorResolution();
    Finder::findStartingEdgePixel(0, r.x, 0, r.y, map, DMD, collection);
    Finder::findDMDScreenPerimeter(0, r.x, 0, r.y, map, DMD, collection);
}

constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

TEST(PerimeterFinder, AFullyLitDMDIsTracedAroundItsBorderClockwise) {
    const PlanarWallMap map(L"P1", 20, 10, 100, 50);
    PerimeterPointCollection collection;
    traceDMD(map, collection);

    EXPECT_TRUE(collection.dmdPerimeter.empty());
    EXPECT_TRUE(collection.dmdPerimeterPoints.empty());
    EXPECT_TRUE(collection.dmdBeyondEdge.empty());  // no pond: nothing beyond the DMD is mapped
    EXPECT_EQ(map.outsideCalls(), 0);
    ASSERT_EQ(collection.dmdBoundary.size(), 60u);
    std::set<Pixel> seen;
    for (const auto& p : collection.dmdBoundary) {
        seen.insert({int(p.dmdPoint.x), int(p.dmdPoint.y)});
        EXPECT_EQ(p.type, DMD);
        EXPECT_EQ(p.location, Center);
        EXPECT_TRUE(p.coverage.empty());
        EXPECT_DOUBLE_EQ(p.screenPoint.x, 100 + p.dmdPoint.x);
        EXPECT_DOUBLE_EQ(p.screenPoint.y, 50 + p.dmdPoint.y);
    }
    EXPECT_EQ(seen, borderPixels(20, 10));
    // Clockwise with y downward: right along the top, down the right side, back along the bottom.
    const auto at = [&](std::size_t i) {
        return Pixel{int(collection.dmdBoundary[i].dmdPoint.x), int(collection.dmdBoundary[i].dmdPoint.y)};
    };
    EXPECT_EQ(at(0), Pixel(0, 0));
    EXPECT_EQ(at(1), Pixel(1, 0));
    EXPECT_EQ(at(20), Pixel(20, 0));
    EXPECT_EQ(at(21), Pixel(20, 1));
    EXPECT_EQ(at(31), Pixel(19, 10));
    EXPECT_EQ(at(59), Pixel(0, 1));
}

TEST(PerimeterFinder, ADMDHalfOffTheScreenFilesTheScreensEdgeAsItsPerimeter) {
    PlanarWallMap::Wall wall;
    wall.left = 10;  // DMD columns left of 10 miss the wall
    const PlanarWallMap map(L"P1", 20, 10, 0, 0, 1.0, {}, wall);
    PerimeterPointCollection collection;
    Finder::findStartingEdgePixel(0, 20, 0, 10, map, DMD, collection);
    ASSERT_EQ(collection.dmdBoundary.size(), 1u);
    EXPECT_DOUBLE_EQ(collection.dmdBoundary[0].dmdPoint.x, 10.0);
    EXPECT_DOUBLE_EQ(collection.dmdBoundary[0].dmdPoint.y, 0.0);
    EXPECT_TRUE(collection.dmdBoundary[0].screenEdge);

    Finder::findDMDScreenPerimeter(0, 20, 0, 10, map, DMD, collection);
    ASSERT_EQ(collection.dmdPerimeter.size(), 9u);  // x = 10, rows 1 to 9
    ASSERT_EQ(collection.dmdPerimeterPoints.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(collection.dmdPerimeter[i].dmdPoint.x, 10.0);
        EXPECT_DOUBLE_EQ(collection.dmdPerimeterPoints[i].x, 10.0);
    }
    for (const auto& p : collection.dmdBoundary)
        EXPECT_GE(p.dmdPoint.x, 10.0);
    EXPECT_EQ(collection.dmdBoundary.size(), 11u + 10u + 10u);  // top, right side, bottom
}

TEST(PerimeterFinder, StartSearchOfAFlatRectangleTestsNothingAndSeedsAtTheOrigin) {
    PlanarWallMap::Wall wall;
    wall.left = 5;
    const PlanarWallMap partly(L"P1", 20, 3, 0, 0, 1.0, {}, wall);
    PerimeterPointCollection collection;
    Finder::findStartingEdgePixel(0, 20, 0, 3, partly, DMD, collection);
    ASSERT_EQ(collection.dmdBoundary.size(), 1u);
    // The unlit origin is kept, with the screen point it started from.
    EXPECT_DOUBLE_EQ(collection.dmdBoundary[0].dmdPoint.x, 0.0);
    EXPECT_DOUBLE_EQ(collection.dmdBoundary[0].screenPoint.x, 0.0);
    EXPECT_TRUE(collection.dmdBoundary[0].screenEdge);
    EXPECT_EQ(partly.forwardCalls(), 1);

    // Four rows high the corners are tested: (0, 0) misses, (20, 0) lands, bisection finds x = 5.
    const PlanarWallMap taller(L"P1", 20, 4, 0, 0, 1.0, {}, wall);
    PerimeterPointCollection tallerCollection;
    Finder::findStartingEdgePixel(0, 20, 0, 4, taller, DMD, tallerCollection);
    ASSERT_EQ(tallerCollection.dmdBoundary.size(), 1u);
    EXPECT_DOUBLE_EQ(tallerCollection.dmdBoundary[0].dmdPoint.x, 5.0);
}

TEST(PerimeterFinder, AMapThatLandsNowhereAsksForAGather) {
    PlanarWallMap::Wall nowhere;
    nowhere.left = 1000;
    nowhere.right = 1001;
    const PlanarWallMap map(L"P1", 20, 10, 0, 0, 1.0, {}, nowhere);
    PerimeterPointCollection collection;
    EXPECT_EQ(messageOf([&] { traceDMD(map, collection); }), L"Run Gather first");

    struct Drop : Finder::ContainerInterface {
        int points = 0;
        void addPoint(const PerimeterPointSimple&) override { ++points; }
    } drop;
    EXPECT_EQ(messageOf([&] { Finder::findPerimeter(0, 20, 0, 10, map, drop); }), L"Run Gather first");
    EXPECT_EQ(drop.points, 1);  // the start point is handed over before the walk fails
}

/// Lit only from the furthest column lit so far to the right: once the walk has left its start
/// column it can never come back to it, so the walk never closes.
class RetreatingMap : public Screen3DToDMDMap {
public:
    RetreatingMap() : Screen3DToDMDMap(L"R", Point<int, 2>(20, 10), {}) {}
    DMDMappingResult mapScreen3DToDMD(const Point<double, 3>&, Point<double, 2>&) const override { return NoMapping; }
    int mapDMDToScreen3D(const Point<double, 2>& dmd, Point<double, 3>& screen) const override {
        ++calls;
        if (dmd.x < furthest)
            return 0;
        furthest = dmd.x;
        screen = {dmd.x, dmd.y, 0};
        return 1;
    }
    double getRelativePixelSize(const Point<double, 2>&) const override { return 1; }
    double getRelativePixelSizeInverse(const Point<double, 2>&) const override { return 1; }
    mutable double furthest = 0;
    mutable long calls = 0;
};

TEST(PerimeterFinder, AWalkThatNeverClosesIsStopped) {
    const RetreatingMap map;
    PerimeterPointCollection collection;
    PerimeterPoint start;
    start.dmdPoint = {0, 5};
    collection.dmdBoundary.push_back(start);
    EXPECT_EQ(messageOf([&] { Finder::findDMDScreenPerimeter(0, 20, 0, 10, map, DMD, collection); }),
              L"Run Gather first");
    // Stopped after four times the rectangle's perimeter, at most eight mappings a step.
    EXPECT_GT(collection.dmdBoundary.size(), 4u * 2u * 30u);
    EXPECT_LE(map.calls, 8 * (4 * 2 * 30 + 40));

    // A pond trace whose only start point lies inside the active mirrors has nowhere to begin.
    PerimeterPointCollection empty;
    PlanarWallMap::Wall wall;
    wall.left = 5;
    wall.top = 3;  // the start search ends at (5, 10), inside the active mirrors
    const PlanarWallMap inner(L"P2", 20, 10, 0, 0, 1.0, {}, wall);
    EXPECT_EQ(messageOf([&] { Finder::findDMDScreenPerimeter(0, 20, 0, 10, inner, POM, empty); }), L"Run Gather first");
    EXPECT_TRUE(empty.pomPerimeter.empty());
}

TEST(PerimeterFinder, APondTraceFilesOnlyPointsOutsideTheActiveMirrors) {
    struct PondCase {
        double wallRight;
        Pixel expectedFiled;
        Pixel expectedMissing;
    };
    // The lit area ends at the wall: at x = 20 the outline lies on the DMD's last column (not
    // filed), at x = 21 just outside it (filed). Column 0 is always filed.
    const PondCase cases[] = {{20, {0, 5}, {20, 5}}, {21, {21, 5}, {20, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallRight);
        PlanarWallMap::Wall wall;
        wall.left = 0;
        wall.right = c.wallRight;
        const PlanarWallMap map(L"P1", 20, 10, 0, 0, 1.0, {2, 2, 2, 2}, wall);
        PerimeterPointCollection collection;
        Finder::findStartingEdgePixel(-2, 22, -2, 12, map, POM, collection);
        Finder::findDMDScreenPerimeter(-2, 22, -2, 12, map, POM, collection);
        std::set<Pixel> filed;
        for (const auto& p : collection.pomPerimeter) {
            EXPECT_EQ(p.type, POM);
            EXPECT_TRUE(p.dmdPoint.x <= 0 || p.dmdPoint.x > 20 || p.dmdPoint.y <= 0 || p.dmdPoint.y > 10);
            filed.insert({int(p.dmdPoint.x), int(p.dmdPoint.y)});
        }
        EXPECT_TRUE(filed.count(c.expectedFiled));
        EXPECT_FALSE(filed.count(c.expectedMissing));
        EXPECT_TRUE(filed.count({0, 5}));
        // Above and below, the lit area runs on past the pond: those points lie beyond it.
        ASSERT_FALSE(collection.pomBeyondEdge.empty());
        for (const auto& p : collection.pomBeyondEdge) {
            EXPECT_EQ(p.type, BeyondPOM);
            EXPECT_TRUE(p.dmdPoint.y < -2 || p.dmdPoint.y > 12);
        }
    }
}

TEST(PerimeterFinder, ADMDTraceWithAPondRecordsLitPointsJustBeyondTheDMD) {
    const PlanarWallMap map(L"P1", 20, 10, 0, 0, 1.0, {1, 1, 1, 1});
    PerimeterPointCollection collection;
    traceDMD(map, collection);
    EXPECT_EQ(collection.dmdBoundary.size(), 60u);
    ASSERT_FALSE(collection.dmdBeyondEdge.empty());
    for (const auto& p : collection.dmdBeyondEdge) {
        EXPECT_EQ(p.type, POM);
        EXPECT_TRUE(p.dmdPoint.x < 0 || p.dmdPoint.x > 20 || p.dmdPoint.y < 0 || p.dmdPoint.y > 10);
    }
}

TEST(PerimeterFinder, TheSimpleTraceMarksScreenEdgesAndStaysInside) {
    PlanarWallMap::Wall wall;
    wall.left = 10;
    const PlanarWallMap map(L"P1", 20, 10, 0, 0, 1.0, {3, 3, 3, 3}, wall);
    struct Keep : Finder::ContainerInterface {
        std::vector<PerimeterPointSimple> points;
        void addPoint(const PerimeterPointSimple& p) override { points.push_back(p); }
    } keep;
    Finder::findPerimeter(0, 20, 0, 10, map, keep);
    EXPECT_EQ(map.outsideCalls(), 0);
    ASSERT_EQ(keep.points.size(), 40u);  // 31 border points and 9 on the screen's edge
    // The start point carries the start search's verdict: between an unlit and a lit pixel.
    EXPECT_DOUBLE_EQ(keep.points[0].dmdPoint.x, 10.0);
    EXPECT_TRUE(keep.points[0].screenEdge);
    int edges = 0;
    for (std::size_t i = 1; i < keep.points.size(); ++i) {
        const auto& p = keep.points[i];
        const bool border = p.dmdPoint.x == 0 || p.dmdPoint.x == 20 || p.dmdPoint.y == 0 || p.dmdPoint.y == 10;
        if (p.dmdPoint.x == 10 && !border)
            ++edges;
        EXPECT_EQ(p.screenEdge, !border) << p.dmdPoint.x << "," << p.dmdPoint.y;
    }
    EXPECT_EQ(edges, 9);
}

}  // namespace
