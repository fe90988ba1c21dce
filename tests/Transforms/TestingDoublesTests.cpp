/*
 * Checks the function fields, the counting and grid fields, the recording radial basis function
 * and the fixture helpers against values that can be worked out by hand. Each test builds its own
 * objects, so the tests share no state and can run in any order. Only the counting test starts a
 * second thread, and it depends on two calls really overlapping.
 */
#include "Transforms/Testing/Fields.h"
#include "Transforms/Testing/Fixtures.h"
#include "Transforms/Testing/RecordingRadialBasisFunction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;

TEST(TestingFields, StockFunctionFieldsMapAsNamed) {
    Point2F out(9, 9);
    const FunctionField failing = FunctionField::failingAt(64, 64, 32, 48);
    // The failed call must leave `out` at (9, 9). Since (32, 48) fails and (32, 47.5) maps, the
    // failing part includes its edge at y = 48.
    EXPECT_FALSE(failing.tryMap(32, 48, out));
    EXPECT_EQ(out, Point2F(9, 9));
    EXPECT_TRUE(failing.tryMap(32, 47.5f, out));
    EXPECT_TRUE(std::isnan(FunctionField::nanEverywhere(4, 4).map(1, 1).x));
    EXPECT_EQ(FunctionField::mirrorX(100, 50).map(30, 7), Point2F(70, 7));
    EXPECT_LT(FunctionField::offLeft(100, 50).map(100, 0).x, 0.0f);
    EXPECT_GT(FunctionField::offRight(100, 50).map(0, 0).x, 100.0f);
    // x = 2 * 3 + 0 * 4 + 1 = 7 and y = 0 * 3 + 1 * 4 - 1 = 3.
    EXPECT_EQ(FunctionField::affine(10, 10, 2, 0, 1, 0, 1, -1).map(3, 4), Point2F(7, 3));
    const FunctionField sized(
        10, 20, [](float x, float y) { return Point2F(x, y); }, {}, {}, 30, 40);
    EXPECT_EQ(sized.getInputWidth(), 30);
    EXPECT_EQ(FunctionField::identity(10, 20).getInputHeight(), 20);
}

TEST(TestingFields, CountingFieldCountsCallsThreadsAndOverlap) {
    std::atomic<int> entered{0};
    // The inner map holds each call until a second one is in flight.
    const FunctionField inner(8, 8, [&entered](float x, float y) {
        // The count never goes down, so only the first two calls wait for each other. A counting
        // field that let one call in at a time would hang here.
        entered.fetch_add(1);
        while (entered.load() < 2) {
        }
        return Point2F(x, y);
    });
    CountingField counting(inner, true);
    std::thread other([&] { counting.map(1, 2); });
    counting.map(3, 4);
    other.join();
    counting.mapX(5, 6);
    Point2F out;
    counting.tryMap(7, 8, out);
    EXPECT_EQ(counting.mapCalls(), 2);
    EXPECT_EQ(counting.mapXCalls(), 1);
    EXPECT_EQ(counting.tryMapCalls(), 1);
    // Two map calls, one mapX and one tryMap.
    EXPECT_EQ(counting.totalCalls(), 4);
    EXPECT_EQ(counting.distinctThreads(), 2u);
    EXPECT_EQ(counting.maxInFlight(), 2);
    EXPECT_EQ(counting.coordinates().size(), 4u);
}

TEST(TestingFields, GridFieldIsBilinearAndUnmappedNextToUnmappedNodes) {
    const GridField grid(100, 100, 3, 2, {{0, 0}, {50, 0}, {100, 10}, {0, 100}, {50, 100}, {100, 110}},
                         {true, true, true, true, true, false});
    // Nodes stand 50 apart across and 100 down, so (25, 50) is the centre of the left cell and
    // gets the mean of its four nodes. The right cell has the one unmapped node as a corner, so
    // (75, 50) fails.
    EXPECT_EQ(grid.map(25, 50), Point2F(25, 50));
    Point2F out;
    EXPECT_FALSE(grid.tryMap(75, 50, out));
    EXPECT_EQ(grid.map(-10, 0), Point2F(0, 0));  // clamped onto the domain
}

TEST(TestingRecordingFunction, RecordsCallsAndRefusesOnRequest) {
    RecordingRadialBasisFunction f(100, 100, 2, 2);
    f.refuseNextAdds(2);
    EXPECT_EQ(f.addPoint(50, 50, 40, 40, L"x", false), nullptr);
    EXPECT_FALSE(f.addPoint(new ControlPoint(1, 1, 1, 1, L""), false));  // deleted by the double
    ControlPoint* added = f.addPoint(60, 60, 50, 50, false);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(f.deletePoint(added, false));
    f.doThinPlateSpline();
    EXPECT_EQ(f.numPoints(), 4);
    // Two refused adds, one accepted add, the delete and the solve: refused calls are recorded
    // too.
    ASSERT_EQ(f.calls().size(), 5u);
    EXPECT_EQ(f.calls()[0].kind, RecordingRadialBasisFunction::CallKind::AddValuesWithUid);
    EXPECT_EQ(f.calls()[0].uid, L"x");
    EXPECT_FALSE(f.calls()[1].succeeded);
    EXPECT_TRUE(f.calls()[2].succeeded);
    EXPECT_EQ(f.count(RecordingRadialBasisFunction::CallKind::Delete), 1);
    EXPECT_EQ(f.count(RecordingRadialBasisFunction::CallKind::Solve), 1);
}

TEST(TestingFixtures, KeystoneAndOracleAgreeWithTheirDefinitions) {
    const std::array<Point2, 4> corners = {Point2(100, 50), Point2(1800, 0), Point2(1920, 1200), Point2(0, 1100)};
    const auto h = homography(1920, 1200, corners);
    expectNearPoint(h(Point2(0, 0)), corners[0], 1e-9);
    expectNearPoint(h(Point2(1920, 0)), corners[1], 1e-9);
    expectNearPoint(h(Point2(1920, 1200)), corners[2], 1e-9);
    expectNearPoint(h(Point2(0, 1200)), corners[3], 1e-9);
    const RadialBasisFunction k = keystonedRbf(1920, 1200, 3, 3, corners);
    // Index 8 is the last point of the 3 x 3 grid, which belongs on the third corner.
    expectNearPoint(Point2(k.getPointAt(8)->getX(), k.getPointAt(8)->getY()), corners[2], 1e-3);

    const FunctionField affine = FunctionField::affine(100, 100, 1.5f, 0.25f, 3, -0.1f, 0.8f, 7);
    const auto found = bruteForceInverse(affine, Point2(80, 50), Rect{-50, -50, 150, 150}, 4.0);
    ASSERT_TRUE(found.has_value());
    // The found point is mapped forward again, so the check needs no closed inverse; the exact
    // source is near (41.5, 58.9).
    const Point2F back = affine.map(float(found->x), float(found->y));
    expectNearPoint(Point2(back.x, back.y), Point2(80, 50), 1e-2);
    // Within this rectangle x reaches at most 150 + 25 + 3 = 178, far short of the target.
    EXPECT_FALSE(bruteForceInverse(affine, Point2(1e6, 0), Rect{0, 0, 100, 100}, 4.0).has_value());
    // Five nodes over 400 stand 100 apart: the middle one starts at 200 and moves by 1.5 spacings.
    EXPECT_EQ(bumpMesh(5, 5, 400, 400, 1.5).getPoint(2, 2)->getX(), 350.0f);
}
