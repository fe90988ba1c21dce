#include "ScreenTestSupport.h"

#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/ScreenUtils.h"
#include "PlyraScreen/SphericalScreen.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using ScreenTest::expectNear;
using ScreenTest::ScriptedScreen;

namespace {

Intersection at(double x, double y, double z, int side = 0) {
    Intersection hit;
    hit.point = {x, y, z};
    hit.side = side;
    return hit;
}

}  // namespace

TEST(IntersectionSet, SortsByDistanceFromTheReferenceOnly) {
    IntersectionSet set;
    set.add(at(0, 5, 0, 1));
    set.add(at(0, 1, 0, 2));
    set.add(at(0, -1, 0, 3));  // as far as the second, on the other side
    set.add(at(0, 3, 0, 4));
    set.sort({0, 0, 0}, {100, 100, 100});
    ASSERT_EQ(set.count(), 4);
    EXPECT_EQ(set.get(0).point.y * set.get(0).point.y, 1.0);
    EXPECT_EQ(set.get(1).point.y * set.get(1).point.y, 1.0);
    EXPECT_NE(set.get(0).side, set.get(1).side);  // both kept
    EXPECT_EQ(set.get(2).side, 4);
    EXPECT_EQ(set.last().side, 1);
}

TEST(IntersectionSet, ConstructsFromOnePointOrIntersectionAndEmptiesWhenMoved) {
    const IntersectionSet fromPoint(Point3D(1, 2, 3));
    ASSERT_EQ(fromPoint.count(), 1);
    EXPECT_EQ(fromPoint.first().point, Point3D(1, 2, 3));
    EXPECT_FALSE(fromPoint.first().hasUV);
    EXPECT_EQ(fromPoint.first().triangleIndex, -1);
    EXPECT_EQ(fromPoint.first().side, 0);

    IntersectionSet original(at(1, 0, 0, -1));
    IntersectionSet moved(std::move(original));
    EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): documented state
    EXPECT_EQ(moved.first().side, -1);
    IntersectionSet assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(assigned.count(), 1);
}

// Sets keep their first intersections inside themselves and move to the heap beyond that:
// every size around the change, reserved or not, copies, moves and assigns whole.
TEST(IntersectionSet, KeepsEveryIntersectionAcrossCopiesAndMovesOfEverySize) {
    const auto expectSides = [](const IntersectionSet& set, int count, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(set.count(), count);
        ASSERT_EQ(set.end() - set.begin(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(set.get(i).side, i + 1);
            EXPECT_EQ(set.get(i).point.x, i);
        }
    };
    for (int count = 0; count <= 2 * IntersectionSet::kInPlace + 1; ++count)
        for (int reserved : {0, count, 2 * IntersectionSet::kInPlace + 3}) {
            SCOPED_TRACE(testing::Message() << count << " intersections, room for " << reserved);
            IntersectionSet set;
            set.reserve(reserved);
            for (int i = 0; i < count; ++i) {
                if (i % 2 == 0) {
                    set.add(at(i, 0, 0, i + 1));
                } else {  // filled in place, on either side of the move to the heap
                    Intersection& appended = set.append();
                    EXPECT_EQ(appended, Intersection());
                    appended = at(i, 0, 0, i + 1);
                    EXPECT_EQ(&appended, &set.last());
                }
            }
            expectSides(set, count, "built");

            IntersectionSet copy(set);
            expectSides(copy, count, "copied");
            copy.add(at(count, 0, 0, count + 1));  // the copy is a set of its own
            expectSides(set, count, "original after adding to the copy");
            expectSides(copy, count + 1, "copy after adding");

            IntersectionSet assigned(at(9, 9, 9, 9));
            for (int i = 0; i < 2 * IntersectionSet::kInPlace; ++i)
                assigned.add(at(9, 9, 9, 9));
            assigned = set;  // a larger set (on the heap) takes a smaller one
            expectSides(assigned, count, "assigned over a larger set");
            assigned = copy;
            expectSides(assigned, count + 1, "assigned over a smaller set");

            IntersectionSet moved(std::move(copy));
            expectSides(moved, count + 1, "moved");
            EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): documented state
            copy.add(at(0, 0, 0, 1));   // a moved-from set is usable again
            expectSides(copy, 1, "moved-from after adding");
            moved = std::move(set);
            expectSides(moved, count, "move-assigned");
            EXPECT_TRUE(set.empty());  // NOLINT(bugprone-use-after-move)

            moved.add(at(count, 0, 0, count + 1));
            moved.sort({-1, 0, 0});
            expectSides(moved, count + 1, "sorted");
        }
}

TEST(ScreenGeometryBase, ChannelBoundaryTakesTheSideFromTheFirstHittingFallbackRay) {
    // Both boundary rays meet the plane beside the 2 x 2 section; only the fallback ray hits it.
    const FlatScreen flat(2, 2);
    const std::vector<Ray> boundary = {
        {{3, -5, 0}, {3, -4, 0}}, {{-3, -5, 0.5}, {-3, -4, 0.5}}, {{0, -5, 0}, {1, -5, 0}}};
    const std::vector<Ray> fallback = {{{5, -5, 0}, {5, -4, 0}}, {{0, -5, 0}, {0, -4, 0}}};
    const std::vector<Point<double, 3>> points = flat.intersectChannelBoundary(boundary, fallback);
    ASSERT_EQ(points.size(), 2u);  // the ray parallel to the plane contributes nothing
    expectNear(points[0], {3, 0, 0});
    expectNear(points[1], {-3, 0, 0.5});

    EXPECT_TRUE(flat.intersectChannelBoundary(boundary, {{{5, -5, 0}, {5, -4, 0}}}).empty());
}

TEST(ScreenGeometryBase, ChannelBoundaryKeepsOnlyCrossingsOfTheHittingSide) {
    // The section spans +-0.5 rad. The second boundary ray, from outside, hits it where it
    // leaves the cylinder, against the inward normal: side -1. On the continued surface that
    // ray crosses twice, entering (+1) and leaving (-1); only the leaving point has the side.
    const CylinderScreen cylinder({0, 0, 0}, 1, -0.5, 0.5, 2);
    const std::vector<Ray> boundary = {{{0, 0, 0}, {std::sin(1.0), std::cos(1.0), 0}}, {{0, -5, 0}, {0, -4, 0}}};
    const std::vector<Ray> fallback = {{{0, 0, 0}, {0, 1, 0}}};
    const std::vector<Point<double, 3>> points = cylinder.intersectChannelBoundary(boundary, fallback);
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[0], {std::sin(1.0), std::cos(1.0), 0});
    expectNear(points[1], {0, 1, 0});
}

TEST(ScreenGeometryBase, ClosestIntersectionLooksBothWaysAlongTheLine) {
    // Along -y from inside the cylinder nothing lies on the section; behind the point it does.
    const CylinderScreen cylinder({0, 0, 0}, 1, -1, 1, 2);
    Intersection out;
    ASSERT_TRUE(ScreenGeometry::getClosestIntersection({0, 0.5, 0}, {0, -1, 0}, &cylinder, out, false));
    expectNear(out.point, {0, 1, 0});
    EXPECT_TRUE(out.hasUV);
    expectNear(out.uv, {0.5, 0.5});
}

TEST(ScreenGeometryBase, ClosestIntersectionRejectsNothingAndFarAwayHits) {
    ScriptedScreen screen;
    screen.onClosestPoint = [](const Point<double, 3>&) { return Point3D(0, 0, 0); };
    Intersection out = at(7, 7, 7);

    // A hit at the origin with every other field at its default counts as nothing.
    screen.onIntersect = [](const Point<double, 3>&, const Point<double, 3>&) {
        return IntersectionSet(Point3D(0, 0, 0));
    };
    EXPECT_FALSE(ScreenGeometry::getClosestIntersection({0, -0.1, 0}, {0, 1, 0}, &screen, out, false));
    screen.onIntersect = [](const Point<double, 3>&, const Point<double, 3>&) {
        return IntersectionSet(at(0, 0, 0, -1));
    };
    EXPECT_TRUE(ScreenGeometry::getClosestIntersection({0, -0.1, 0}, {0, 1, 0}, &screen, out, false));
    EXPECT_EQ(out.side, -1);

    // A hit much farther away than the closest point of the section is refused; out is kept.
    out = at(7, 7, 7);
    screen.onIntersect = [](const Point<double, 3>&, const Point<double, 3>&) {
        return IntersectionSet(at(0, 5, 0, -1));
    };
    EXPECT_FALSE(ScreenGeometry::getClosestIntersection({0, -0.1, 0}, {0, 1, 0}, &screen, out, false));
    EXPECT_EQ(out.point, Point3D(7, 7, 7));
}

TEST(ScreenGeometryBase, ClosestIntersectionWithExtrapolationAsksTheContinuedSurfaceWithoutASide) {
    ScriptedScreen screen;
    std::vector<int> sides;
    screen.onIntersect = [](const Point<double, 3>&, const Point<double, 3>&) {
        return IntersectionSet(at(0, 0, 0, 1));
    };
    screen.onExtrapolated = [&sides](const Point<double, 3>&, const Point<double, 3>&, int side) {
        sides.push_back(side);
        return IntersectionSet();
    };
    Intersection out;
    EXPECT_FALSE(ScreenGeometry::getClosestIntersection({0, -0.1, 0}, {0, 1, 0}, &screen, out, true));
    EXPECT_EQ(sides, (std::vector<int>{0, 0}));
}

TEST(ScreenGeometryBase, GridIsOneSerpentineOverOddLineCounts) {
    const FlatScreen flat(2, 2);
    std::vector<ScreenPolyline> grid = {{{9, 9, 9}}, {{8, 8, 8}}};
    flat.sampleGrid(grid, 4);  // raised to 5 lines each way
    ASSERT_EQ(grid.size(), 1u);
    ASSERT_EQ(grid[0].size(), 234u);          // 2 x (5 x 21 + 4 x 3)
    expectNear(grid[0].front(), {-1, 0, 1});  // top-left, down the first u-line
    expectNear(grid[0][20], {-1, 0, -1});     // its bottom
    expectNear(grid[0][116], {1, 0, -1});     // the last u-line ends at the bottom right
    expectNear(grid[0].back(), {-1, 0, 1});   // the last v-line ends at the top left
    for (std::size_t i = 1; i < grid[0].size(); ++i)
        EXPECT_LT((grid[0][i] - grid[0][i - 1]).length(), 0.2) << "jump at " << i;
}

TEST(ScreenGeometryBase, GridAndOutlineNeedAParameterization) {
    ScriptedScreen screen;
    screen.parameterized = false;
    std::vector<ScreenPolyline> grid = {{{9, 9, 9}}};
    screen.sampleGrid(grid, 3);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0][0], Point3D(9, 9, 9));
    screen.sampleBoundary(grid);
    EXPECT_EQ(grid.size(), 1u);

    screen.parameterized = true;
    screen.sampleBoundary(grid);
    ASSERT_EQ(grid.size(), 5u);  // the existing polyline stays in front
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(grid[i].size(), 20u);
    expectNear(grid[1].front(), {0, 0, 0});    // left edge from the top
    expectNear(grid[2].front(), {0, 0, -1});   // bottom edge from the left
    expectNear(grid[3].front(), {1, 0, -1});   // right edge from the bottom
    expectNear(grid[4].back(), {0.05, 0, 0});  // top edge back toward the start
}

TEST(ScreenGeometryBase, ClosestPointClampsTheScreenCoordinate) {
    const FlatScreen flat(2, 2);
    expectNear(flat.getClosestPoint({3, -2, 0.5}), {1, 0, 0.5});
    EXPECT_NEAR(flat.getShortestDistance({3, -2, 0.5}), std::sqrt(4.0 + 4.0), 1e-12);
    expectNear(flat.getClosestPoint({0.25, 1, -0.5}), {0.25, 0, -0.5});
}

TEST(ScreenGeometryBase, CentreOfTheBoundsIsTheOriginWithoutBounds) {
    Point<double, 3> out(5, 5, 5);
    CylinderScreen({2, 3, 0}, 1, -1, 1, 2).getCentreFromScreenBounds(&out);
    EXPECT_EQ(out, Point3D(0, 0, 0));
    out = {5, 5, 5};
    RuledSurfaceScreen(2, 1, 0, 1, 0, 1).getCentreFromScreenBounds(&out);
    EXPECT_EQ(out, Point3D(0, 0, 0));
    SphericalScreen({1, 2, 3}, 2, -1, 1, -0.5, 0.5).getCentreFromScreenBounds(&out);
    EXPECT_EQ(out, Point3D(1, 2, 3));
}

TEST(ScreenUtils, EstimatesTheAspectRatioOfTheParameterization) {
    PlyraTest::LogCapture capture("Plyra.PlyraControl.ScreenUtils");
    EXPECT_NEAR(ScreenUtils::estimateAspectRatioUV(FlatScreen(4, 1)), 4.0, 1e-9);
    EXPECT_TRUE(
        capture.contains("calculateAspectRatio estimated width/height of screen at 4. This doesn't have to be "
                         "exact, 50-200% of the true value is fine."));
    // A cylinder of radius 1 over 2 rad and height 1: u spans an arc of 2, v a height of 1.
    EXPECT_NEAR(ScreenUtils::estimateAspectRatioUV(CylinderScreen({0, 0, 0}, 1, -1, 1, 1)), 2.0, 1e-6);
}

TEST(ScreenUtils, FallsBackToOneWhenTooFewSamplesMap) {
    ScriptedScreen screen;
    // Only u = 0 with v below 0.7 maps: 4 of the 25 samples.
    screen.onMapInto3D = [](const Point<double, 2>& uv, Point<double, 3>& out, bool) {
        out = {uv.x, 0, -uv.y};
        return uv.x < 0.15 && uv.y < 0.7;
    };
    PlyraTest::LogCapture capture("Plyra.PlyraControl.ScreenUtils");
    EXPECT_EQ(ScreenUtils::estimateAspectRatioUV(screen), 1.0);
    EXPECT_TRUE(
        capture.contains("calculateAspectRatio failed; using aspect ratio of 1:1 - you probably have a bad UV map!"));
}
