/*
 * Moves the four corners of an input and checks the perspective map they define, along with the
 * matrix and line helpers that go with it. precalculateCoefficients() works out the map from the
 * original and current corner positions and reports through `solved` whether there is one;
 * getKeystoneDestination() carries a point through it, or returns the point as given when there is
 * none. KeystoneState keeps the coefficients between calls and works them out again when its
 * corner flag is raised, so code that moves corners has to raise that flag.
 */
#include "PlyraControl/warp/Keystone.h"
#include "Transforms/Testing/Fixtures.h"
#include "LogCapture.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::ControlPointPtrList;

namespace {

constexpr double kWidth = 1920.0;
constexpr double kHeight = 1200.0;

// Four corner points of the input, moved to `current` (top-left, top-right, bottom-right,
// bottom-left); they own themselves, the keystone only borrows them.
struct Corners {
    explicit Corners(const std::array<Point2D, 4>& current) {
        const Point2D originals[] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
        for (int k = 0; k < 4; ++k)
            points[k] = std::make_unique<ControlPoint>(float(current[k].x), float(current[k].y), float(originals[k].x),
                                                       float(originals[k].y), ControlPoint::CreateUID());
    }
    static Corners unmoved() { return Corners({{{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}}}); }
    // The bare pointers are good for as long as this Corners lives. Moving the struct keeps them
    // good, since the points themselves lie on the heap.
    ControlPointPtrList list() const {
        ControlPointPtrList result;
        for (const auto& p : points)
            result.push_back(p.get());
        return result;
    }
    std::array<std::unique_ptr<ControlPoint>, 4> points;
};

const Point2D kProbes[] = {{0, 0}, {960, 600}, {100, 1100}, {1919, 1}, {480.5, 777.25}, {1920, 1200}};

}  // namespace

TEST(Keystone, UnmovedCornersGiveTheIdentity) {
    const Corners corners = Corners::unmoved();
    const auto parameters = Keystone::precalculateCoefficients(kWidth, kHeight, corners.list());
    EXPECT_TRUE(parameters->solved);
    for (const Point2D& p : kProbes) {
        const Point2D mapped = Keystone::getKeystoneDestination(kWidth, kHeight, corners.list(), p);
        WarpTest::expectNear(mapped, p, 1e-3);
    }
}

TEST(Keystone, CornersMovedTogetherMoveEveryPoint) {
    // Shifting the four corners alike must give a plain translation, so a probe is expected at its
    // own place plus the shift.
    const Point2D offsets[] = {{25, -40}, {-300, 0}, {0.5, 0.25}};
    for (const Point2D& d : offsets) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y);
        const Corners corners({{{d.x, d.y}, {kWidth + d.x, d.y}, {kWidth + d.x, kHeight + d.y}, {d.x, kHeight + d.y}}});
        for (const Point2D& p : kProbes)
            WarpTest::expectNear(Keystone::getKeystoneDestination(kWidth, kHeight, corners.list(), p), p + d, 2e-3);
    }
}

TEST(Keystone, MovedCornersGiveTheirPerspective) {
    const std::array<Point2D, 4> quads[] = {
        {{{100, 50}, {1800, 0}, {1920, 1200}, {0, 1100}}},
        {{{700, 0}, {1220, 0}, {1920, 1200}, {0, 1200}}},  // a strong lean back
        {{{1920, 0}, {0, 0}, {0, 1200}, {1920, 1200}}},    // mirrored
    };
    for (const auto& quad : quads) {
        const Corners corners(quad);
        // The expected places come from a homography built by the test fixtures from the same
        // corners. The tolerance of 0.1 is much wider than for plain shifts.
        const auto reference = Halvane::Transforms::Testing::homography(int(kWidth), int(kHeight), quad);
        for (const Point2D& p : kProbes)
            WarpTest::expectNear(Keystone::getKeystoneDestination(kWidth, kHeight, corners.list(), p), reference(p),
                                 0.1);
    }
}

// Rows 2 and 3 hold 5 and -5, the same magnitude, and the earlier row wins; -6 in row 7 then beats
// both.
TEST(Keystone, PivotIsTheLargestMagnitudeAndTheEarliestOfEqualOnes) {
    KeystoneMatrix matrix{};
    const float firstColumn[] = {0, 0, 5, -5, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        matrix[i][0] = firstColumn[i];
    EXPECT_EQ(Keystone::choosePivotRow(matrix, 0), 2);
    matrix[7][0] = -6;
    EXPECT_EQ(Keystone::choosePivotRow(matrix, 0), 7);
    // Rows above the column take no part.
    matrix[0][3] = 100;
    // Column 3 is searched from row 3 down, so the 100 in row 0 is passed over, and of 2 and -2 in
    // rows 4 and 6 the earlier is taken.
    matrix[4][3] = 2;
    matrix[6][3] = -2;
    EXPECT_EQ(Keystone::choosePivotRow(matrix, 3), 4);
}

TEST(Keystone, InverseTimesMatrixIsTheIdentity) {
    KeystoneMatrix matrix{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            matrix[i][j] = (i == j ? 10.0f : 0.0f) + std::sin(float(i * 8 + j));
    // A zero on the diagonal needs a swap.
    matrix[0][0] = 0.0f;
    // calculateInverse() works in its first argument and leaves the identity there, so the product
    // below needs this untouched copy.
    const KeystoneMatrix original = matrix;
    KeystoneMatrix inverse{};
    ASSERT_TRUE(Keystone::calculateInverse(matrix, inverse));
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            float product = 0.0f;
            for (int k = 0; k < 8; ++k)
                product += original[i][k] * inverse[k][j];
            EXPECT_NEAR(product, i == j ? 1.0f : 0.0f, 1e-5) << i << ", " << j;
            EXPECT_NEAR(matrix[i][j], i == j ? 1.0f : 0.0f, 1e-5) << i << ", " << j;
        }
    }

    KeystoneMatrix singular = original;
    // Two equal rows make the matrix singular, which is reported by returning false.
    singular[5] = singular[2];
    EXPECT_FALSE(Keystone::calculateInverse(singular, inverse));
}

TEST(Keystone, DegenerateCornersKeepEveryPointWhereItIs) {
    struct Case {
        const char* name;
        std::array<Point2D, 4> current;
        // When set, the second corner's original is put onto the first one's, so one source point
        // would have to go to two places.
        bool sameOriginals;
    };
    // In the second case the first, third and fourth corners lie on the diagonal from (0, 0) to
    // (1920, 1200), the fourth at its middle.
    const Case cases[] = {
        {"two equal corners", {{{0, 0}, {0, 0}, {kWidth, kHeight}, {0, kHeight}}}, false},
        {"three corners on a line", {{{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {kWidth / 2, kHeight / 2}}}, false},
        {"two corners from one original", {{{10, 10}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corners corners(c.current);
        if (c.sameOriginals) {
            corners.points[1]->setOriginalX(0.0f);
            corners.points[1]->setOriginalY(0.0f);
        }
        PlyraTest::LogCapture log("PlyraControl.Keystone");
        const auto parameters = Keystone::precalculateCoefficients(kWidth, kHeight, corners.list());
        EXPECT_FALSE(parameters->solved);
        EXPECT_TRUE(log.contains("singular"));
        for (const Point2D& p : kProbes)
            EXPECT_EQ(Keystone::getKeystoneDestination(kWidth, kHeight, corners.list(), p), p);

        // A new state has no earlier keystone to fall back on, so it returns the point as given.
        KeystoneState state(kWidth, kHeight);
        EXPECT_EQ(state.getKeystoneDestination(corners.list(), {300, 400}), Point2D(300, 400));
    }
}

TEST(Keystone, MissingCornersAreReportedAndChangeNothing) {
    const Corners corners = Corners::unmoved();
    ControlPointPtrList three = corners.list();
    three.pop_back();
    ControlPointPtrList withNull = corners.list();
    withNull[2] = nullptr;
    // Three corners, a null among four, and an empty list end alike: one log message, solved
    // false, and points returned as given.
    for (const ControlPointPtrList& list : {three, withNull, ControlPointPtrList()}) {
        PlyraTest::LogCapture log("PlyraControl.Keystone");
        const auto parameters = Keystone::precalculateCoefficients(kWidth, kHeight, list);
        EXPECT_FALSE(parameters->solved);
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Exception in Keystone::precalculateCoefficients"});
        EXPECT_EQ(Keystone::getKeystoneDestination(kWidth, kHeight, list, {12, 34}), Point2D(12, 34));
    }
}

TEST(KeystoneState, OriginalWarpedPositionMapsBackToTheCurrentOne) {
    const Corners corners({{{100, 50}, {1800, 0}, {1920, 1200}, {0, 1100}}});
    KeystoneState state(kWidth, kHeight);
    state.setCorners(corners.list());
    EXPECT_EQ(state.getCorners(), corners.list());
    ControlPoint inner(900.0f, 650.0f, 960.0f, 600.0f, ControlPoint::CreateUID());
    // The returned position is the one that the keystone carries to the point's current place,
    // (900, 650), and it is remembered for this point.
    const Point2D original = state.setOriginalWarpedPoints(&inner);
    EXPECT_EQ(state.getOriginalWarpedPoints(&inner), original);
    // A distance above 1 shows that the corners really displace this point; otherwise the way back
    // would prove little.
    EXPECT_GT(std::hypot(original.x - 900.0, original.y - 650.0), 1.0);
    WarpTest::expectNear(state.getKeystoneDestination(corners.list(), original), Point2D(900, 650), 0.05);

    const ControlPoint stranger;
    constexpr double largest = std::numeric_limits<double>::max();
    // A point that was not stored is answered with the largest double in both coordinates, which a
    // caller can tell from a real position.
    EXPECT_EQ(state.getOriginalWarpedPoints(&stranger), Point2D(largest, largest));
}

TEST(KeystoneState, CoefficientsFollowTheCornersOnlyThroughTheFlag) {
    Corners corners = Corners::unmoved();
    KeystoneState state(kWidth, kHeight);
    // A new state starts with the corner flag up; the first mapping solves for the corners and
    // lowers it.
    EXPECT_TRUE(state.getKeystoneCornerControlPointsChanged());
    EXPECT_FALSE(state.getKeystoneParametersChanged());
    WarpTest::expectNear(state.getKeystoneDestination(corners.list(), {500, 500}), Point2D(500, 500), 1e-3);
    EXPECT_FALSE(state.getKeystoneCornerControlPointsChanged());

    for (const auto& p : corners.points)
        p->movePoint(40.0f, 0.0f);
    // The corners have moved by 40 but the flag is still down, so the old coefficients answer
    // (500, 500). Raising it brings 540.
    WarpTest::expectNear(state.getKeystoneDestination(corners.list(), {500, 500}), Point2D(500, 500), 1e-3);
    state.setKeystoneCornerControlPointsChanged(true);
    WarpTest::expectNear(state.getKeystoneDestination(corners.list(), {500, 500}), Point2D(540, 500), 2e-3);

    // A corner dragged onto another keeps the last good keystone.
    corners.points[3]->setX(corners.points[0]->getX());
    corners.points[3]->setY(corners.points[0]->getY());
    // The first and last corners now coincide, so solving fails, and the shift by 40 found before
    // stays in use.
    state.setKeystoneCornerControlPointsChanged(true);
    WarpTest::expectNear(state.getKeystoneDestination(corners.list(), {500, 500}), Point2D(540, 500), 2e-3);

    state.setKeystoneParametersChanged(true);
    EXPECT_TRUE(state.getKeystoneParametersChanged());
}

TEST(KeystoneState, CopiesShareTheCachedCoefficients) {
    const Corners corners({{{40, 0}, {kWidth + 40, 0}, {kWidth + 40, kHeight}, {40, kHeight}}});
    KeystoneState state(kWidth, kHeight);
    state.getKeystoneDestination(corners.list(), {0, 0});
    ControlPoint point(10.0f, 10.0f, 10.0f, 10.0f, L"p");
    state.setCorners(corners.list());
    state.setOriginalWarpedPoints(&point);
    const KeystoneState copy(state);
    EXPECT_EQ(copy.getOriginalWarpedPoints(&point), state.getOriginalWarpedPoints(&point));
    const Corners other = Corners::unmoved();
    KeystoneState copied = state;
    // The corners passed here are unmoved and would give 100; the answer 140 comes from the
    // coefficients taken over with the copy.
    WarpTest::expectNear(copied.getKeystoneDestination(other.list(), {100, 100}), Point2D(140, 100), 2e-3);
}

TEST(Keystone, SwappedCornersExchangeTheirPositions) {
    const Corners corners({{{100, 50}, {1800, 0}, {1920, 1200}, {0, 1100}}});
    // The swap describes the way back: a new point has its original where the old one stood, and
    // stands at the old one's original. New identifiers keep the two sets apart.
    const auto swapped = Keystone::swapCornerControlPoints(corners.list());
    ASSERT_EQ(swapped.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(swapped[k]->getX(), corners.points[k]->getOriginalX());
        EXPECT_EQ(swapped[k]->getY(), corners.points[k]->getOriginalY());
        EXPECT_EQ(swapped[k]->getOriginalX(), corners.points[k]->getX());
        EXPECT_EQ(swapped[k]->getOriginalY(), corners.points[k]->getY());
        EXPECT_NE(swapped[k]->getUID(), corners.points[k]->getUID());
    }
    EXPECT_NE(swapped[0]->getUID(), swapped[1]->getUID());
}

TEST(Keystone, LinesAndTheirIntersections) {
    // The three numbers are a, b and c in a * x + b * y = c, with the slope as a. Through (1, 1)
    // and (3, 5) the slope is 2, and 2 * 1 - 1 = 1.
    EXPECT_EQ(Keystone::getEquationOfLine({1, 1}, {3, 5}), (std::vector<double>{2, -1, 1}));
    EXPECT_EQ(Keystone::getIntersectionOfTwoLines({0, 0}, {2, 2}, {0, 2}, {2, 0}), Point2D(1, 1));
    // Both lines have slope 0.5 and do not meet. The answer (0, 0) is also what two lines crossing
    // at the origin would give.
    EXPECT_EQ(Keystone::getIntersectionOfTwoLines({0, 0}, {4, 2}, {0, 3}, {4, 5}), Point2D(0, 0));  // parallel
    EXPECT_EQ(Keystone::getIntersectionOfTwoLines(std::vector<double>{1, 0, 3}, std::vector<double>{0, 1, -2}),
              Point2D(3, -2));
    // A line needs its three numbers; a list that lacks the third raises out_of_range.
    EXPECT_THROW(Keystone::getIntersectionOfTwoLines(std::vector<double>{1, 0}, std::vector<double>{0, 1, 1}),
                 std::out_of_range);
    // With equal x values the slope is 9 / 0, which is infinity in floating point.
    const std::vector<double> vertical = Keystone::getEquationOfLine({5, 0}, {5, 9});
    EXPECT_TRUE(std::isinf(vertical[0]));
}
