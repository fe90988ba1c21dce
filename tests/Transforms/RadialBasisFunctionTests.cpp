/*
 * Checks a thin-plate-spline warp, in which control points pair an original position with a
 * current one and mapForward has to carry the first to the second. The tests build a grid, a
 * displaced grid or an explicit point list, edit it, and compare mapped probes with a closed-form
 * answer or with another warp. An edit needs no solve call after it: the next mapping or
 * diagnostics read reflects it, and the diagnostics counters show how much work that took.
 * Ownership matters throughout, because raw points handed to a warp are adopted or deleted by it.
 * Seeds are fixed so that a failure can be repeated.
 */
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/Testing/Fixtures.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;

namespace {

// The centre (960, 600) appears as a literal in the mirrors, the rotations and the expected grid
// below, so a new size here means changing those too.
constexpr int W = 1920;
constexpr int H = 1200;

// The standard fixes the engine's sequence for a seed but not the distribution's results, so
// another library may give other points. Compare against formulas or a second warp, not against
// stored coordinates.
std::vector<Point2> randomPoints(std::uint64_t seed, int count, double x0, double y0, double x1, double y1) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    std::vector<Point2> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(ux(random), uy(random));
    return points;
}

// Stricter than ==, which treats 0 and -0 as equal, and looser for NaN, where equal bit patterns
// match. The coordinates are compared one at a time, so nothing else in the point's storage
// counts.
bool sameBits(const Point2& a, const Point2& b) {
    return std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0;
}

// Feeds the original position of each point to mapForward and measures the miss from its current
// position. The result is the larger error on a single axis, not a distance, and 0 when there are
// no points.
double maxCentreResidual(const RadialBasisFunction& f) {
    double worst = 0.0;
    for (const ControlPoint* p : f.getPoints()) {
        const Point2 m = f.mapForward({p->getOriginalX(), p->getOriginalY()});
        worst = std::max({worst, std::fabs(m.x - p->getX()), std::fabs(m.y - p->getY())});
    }
    return worst;
}

}  // namespace

TEST(RadialBasisFunction, GridConstructorLaysOutRowMajorPointsOverTheClosedDomain) {
    // Three lines across an extent leave two gaps, so the spacing is 1920 / 2 = 960 and 1200 / 2 =
    // 600. The last column and row lie on the edge itself, at 1920 and 1200.
    const RadialBasisFunction f(W, H, 3, 3);
    ASSERT_EQ(f.numPoints(), 9);
    EXPECT_EQ(f.getRows(), 3);
    EXPECT_EQ(f.getCols(), 3);
    // The index is row * cols + col: index 5 is row 1, column 2, which gives (1920, 600). Later
    // tests rely on this order when they pick point 4 as the centre of a 3 by 3 grid.
    const float expected[9][2] = {{0, 0},      {960, 0},  {1920, 0},   {0, 600},    {960, 600},
                                  {1920, 600}, {0, 1200}, {960, 1200}, {1920, 1200}};
    for (int i = 0; i < 9; ++i) {
        const ControlPoint* p = f.getPointAt(i);
        EXPECT_EQ(p->getOriginalPosition(), Point2F(expected[i][0], expected[i][1]));
        EXPECT_EQ(p->getPosition(), p->getOriginalPosition());
        EXPECT_FALSE(p->getUID().empty());
    }
    // An index outside the list on either side gives null instead of throwing.
    EXPECT_EQ(f.getPointAt(9), nullptr);
    EXPECT_EQ(f.getPointAt(-1), nullptr);
    EXPECT_EQ(f.numMovedPoints(), 0);
    // The last argument leaves out the grid points, yet the row and column counts are kept. Rows
    // come before columns, hence 5 for getCols.
    const RadialBasisFunction empty(W, H, 4, 5, false);
    EXPECT_EQ(empty.numPoints(), 0);
    EXPECT_EQ(empty.getCols(), 5);
}

TEST(RadialBasisFunction, InvalidSizesRaiseTheSystemsException) {
    struct Case {
        const char* name;
        int width, height, rows, cols;
    };
    // Each row breaks one limit and keeps the rest. 2 * 1025 is 2050 points, below the total
    // limit, so the column count alone must be refused; 65 * 64 is 4160 points with modest counts
    // on both axes.
    const Case cases[] = {{"no width", 0, 100, 2, 2},
                          {"too high", 100, 40000, 2, 2},
                          {"one row", 100, 100, 1, 5},
                          {"too many columns", 100, 100, 2, 1025},
                          {"more than 4096 points", 100, 100, 65, 64}};
    forEachCase(cases, [](const Case& c) {
        EXPECT_THROW(RadialBasisFunction(c.width, c.height, c.rows, c.cols), HalvaneException);
    });
    // The list form applies the grid size check as well, although it lays out no grid points of
    // its own.
    EXPECT_THROW(RadialBasisFunction(100, 100, ControlPointPtrList{}, 1, 2), HalvaneException);
}

// R1
TEST(RadialBasisFunction, UnmovedWarpIsTheIdentityBitForBit) {
    const int grids[][2] = {{2, 2}, {3, 3}, {7, 5}, {39, 39}};
    // The probes reach half a size past the edges, from -960 to 2880 in x and -600 to 1800 in y,
    // so the identity is checked outside the domain as well.
    std::vector<Point2> probes = randomPoints(1, 300, -W / 2.0, -H / 2.0, 1.5 * W, 1.5 * H);
    // A y of 1e-9 loses its low bits as soon as a large number is added to it and taken away
    // again, so a result that is merely computed to be close fails here.
    probes.insert(probes.end(), {{0, 0}, {W, 0}, {W, H}, {0, H}, {123.456789, 1e-9}});
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid[0] * 100 + grid[1]);
        RadialBasisFunction f(W, H, grid[0], grid[1]);
        // A point moved and moved back leaves nothing behind.
        f.getPointAt(1)->movePoint(30.0f, -4.0f);
        // Solving while the point is displaced makes a real solution exist, so the identity below
        // has to come from looking at the points again and not from a warp that was never solved.
        f.doThinPlateSpline();
        // The originals are assigned instead of moving by (-30, 4), since adding and subtracting
        // floats need not return to the starting value on grids such as 39 by 39.
        f.getPointAt(1)->setX(f.getPointAt(1)->getOriginalX());
        f.getPointAt(1)->setY(f.getPointAt(1)->getOriginalY());
        for (const Point2& p : probes) {
            EXPECT_TRUE(sameBits(f.mapForward(p), p));
            EXPECT_TRUE(sameBits(f.mapBackward(p), p));
        }
    }
}

// R2
TEST(RadialBasisFunction, ReproducesAffineMaps) {
    struct Case {
        const char* name;
        std::function<Point2(const Point2&)> map;
        double tolerance;
    };
    const double a = 10.0 * 3.14159265358979323846 / 180.0;
    // The 5 by 5 originals are multiples of 480 and 300, so the targets of the first three maps
    // are exact floats: y = 300 becomes 292.75 by the translation and 225 by the scale. Rotated
    // targets are rounded when stored, by up to about 6e-5 near 1920, hence the wider 1e-3.
    const Case cases[] = {
        {"translation", [](const Point2& p) { return Point2(p.x + 12.5, p.y - 7.25); }, 1e-9},
        {"scale", [](const Point2& p) { return Point2(p.x * 0.5, p.y * 0.75); }, 1e-9},
        {"shear", [](const Point2& p) { return Point2(p.x + 0.25 * p.y, p.y); }, 1e-9},
        {"rotation by 10 degrees",
         [a](const Point2& p) {
             return Point2(960 + (p.x - 960) * std::cos(a) - (p.y - 600) * std::sin(a),
                           600 + (p.x - 960) * std::sin(a) + (p.y - 600) * std::cos(a));
         },
         1e-3},
    };
    // A quarter of the size beyond the edges is included. An affine map needs no bending term, so
    // it must also hold where the warp extrapolates.
    const std::vector<Point2> probes = randomPoints(2, 1000, -W / 4.0, -H / 4.0, 1.25 * W, 1.25 * H);
    forEachCase(cases, [&](const Case& c) {
        RadialBasisFunction f(W, H, 5, 5);
        for (ControlPoint* p : f.getPoints()) {
            const Point2 target = c.map({p->getOriginalX(), p->getOriginalY()});
            p->setX(static_cast<float>(target.x));
            p->setY(static_cast<float>(target.y));
        }
        for (const Point2& p : probes)
            expectNearPoint(f.mapForward(p), c.map(p), c.tolerance);
    });

    RadialBasisFunction mirrored(W, H, 5, 5);
    // Reflection about x = 960 sends x to 2 * 960 - x, which is the 1920 - x expected below.
    mirrored.mirrorHorizontal(960.0);
    for (const Point2& p : probes)
        expectNearPoint(mirrored.mapForward(p), Point2(1920 - p.x, p.y), 1e-9);
    RadialBasisFunction twice = randomDisplacedRbf(3, W, H, 5, 5, 0.1);
    // The copy must hold its own points, as it serves as the reference after the other warp is
    // mirrored.
    const RadialBasisFunction before(twice);
    // Two reflections cancel except for rounding: 1200 - y is stored as a float each time, so
    // displaced points may come back slightly off.
    twice.mirrorVertical(600.0);
    twice.mirrorVertical(600.0);
    for (int i = 0; i < twice.numPoints(); ++i)
        expectNearPoint(Point2(twice.getPointAt(i)->getX(), twice.getPointAt(i)->getY()),
                        Point2(before.getPointAt(i)->getX(), before.getPointAt(i)->getY()), 1e-3);
}

TEST(RadialBasisFunction, MirrorAndRotateComposeWithTheWarpAndKeepTheOriginals) {
    const RadialBasisFunction source = randomDisplacedRbf(4, W, H, 4, 4, 0.05);
    RadialBasisFunction rotated(source);
    // Rotation acts on the current positions. Fitting a spline commutes with an affine map of its
    // targets, so the new warp equals the old one followed by the rotation: a point that went to
    // (1000, 600) now goes to (960, 640).
    rotated.rotate(90.0, 960.0, 600.0);
    RadialBasisFunction mirrored(source);
    mirrored.mirrorVertical(600.0);
    for (const Point2& p : randomPoints(5, 200, 0, 0, W, H)) {
        const Point2 f = source.mapForward(p);
        // 90° about the centre: (x, y) → (960 − (y − 600), 600 + (x − 960)); rounding of the
        // stored floats is the only difference.
        expectNearPoint(rotated.mapForward(p), Point2(960 - (f.y - 600), 600 + (f.x - 960)), 1e-3);
        expectNearPoint(mirrored.mapForward(p), Point2(f.x, 1200 - f.y), 1e-3);
    }
    // The originals are the spline's centres. Had the rotation moved them too, it would no longer
    // act after the warp.
    for (int i = 0; i < source.numPoints(); ++i)
        EXPECT_EQ(rotated.getPointAt(i)->getOriginalPosition(), source.getPointAt(i)->getOriginalPosition());
}

// R3
TEST(RadialBasisFunction, InterpolatesEveryCentre) {
    for (int n : {5, 17, 39}) {
        SCOPED_TRACE(n);
        const RadialBasisFunction f = randomDisplacedRbf(10 + n, W, H, n, n, 0.25);
        EXPECT_LE(maxCentreResidual(f), 1e-6);
        // Rank 3 means that the constant, x and y terms are all determined, as they are for
        // centres that do not lie on one line.
        EXPECT_EQ(f.diagnostics().polynomialRank, 3);
        // Regularisation trades exactness at the centres for stability, which would defeat the
        // residual check above.
        EXPECT_FALSE(f.diagnostics().regularised);
    }
    RadialBasisFunction corners(W, H, 2, 2);
    // No affine map meets these moves: it would need equal sums over opposite corners, but the
    // first and last add up to (55, -32.5) and the middle two to (-25, 15). The bending terms must
    // take part even with four centres.
    const float moves[4][2] = {{15, -20}, {-30, 10}, {5, 5}, {40, -12.5}};
    for (int i = 0; i < 4; ++i)
        corners.getPointAt(i)->movePoint(moves[i][0], moves[i][1]);
    EXPECT_LE(maxCentreResidual(corners), 1e-6);
}

// R4
TEST(RadialBasisFunction, SeesEveryChangeWithoutAnExplicitSolve) {
    RadialBasisFunction f(W, H, 3, 3);
    // This solve leaves a solution in place that the next edit makes stale.
    f.doThinPlateSpline();
    ControlPoint* centre = f.getPointAt(4);
    // The edit goes through the point and not through the warp, and mapForward still has to notice
    // it.
    centre->setX(1000.0f);
    EXPECT_NEAR(f.mapForward({960, 600}).x, 1000.0, 1e-6);

    // Brightness-uniformity style: two intensity points, then the quarter-turn helper point.
    ControlPointPtrList points = {new ControlPoint(0.8f, 100.0f, 200.0f, 100.0f, L"a"),
                                  new ControlPoint(1.1f, 300.0f, 400.0f, 300.0f, L"b")};
    // The 5 by 5 size is nominal here; the warp has just the two adopted points.
    RadialBasisFunction intensity(800, 600, points, 5, 5);
    EXPECT_NEAR(intensity.mapForward({200, 100}).x, 0.8, 1e-6);
    // The offset from the first original to the second is (200, 200); a quarter turn makes it
    // (-200, 200), so the helper sits at (0, 300). It takes the centres off a single line and
    // holds the first point's 0.8 across that direction.
    intensity.addPoint(new ControlPoint(0.8f, 100.0f, 200.0f - 200.0f, 100.0f + 200.0f, L"temppoint"), false);
    EXPECT_NEAR(intensity.mapForward({200, 100}).x, 0.8, 1e-6);
    EXPECT_NEAR(intensity.mapForward({400, 300}).x, 1.1, 1e-6);
    EXPECT_NEAR(intensity.mapForward({0, 300}).x, 0.8, 1e-6);

    // Recorded before the deletion, to show that the probe was really displaced; otherwise the
    // identity check after it would prove little.
    const Point2 withCentre = f.mapForward({700, 400});
    ASSERT_TRUE(f.deletePoint(centre, false));
    EXPECT_NE(f.mapForward({700, 400}), withCentre);
    EXPECT_EQ(f.mapForward({700, 400}), Point2(700, 400));  // the only moved point is gone

    // A copy of a point is a value: moving it changes nothing.
    RadialBasisFunction g = randomDisplacedRbf(6, W, H, 3, 3, 0.1);
    const Point2 reference = g.mapForward({500, 500});
    ControlPoint copy = *g.getPointAt(2);
    copy.movePoint(100, 100);
    EXPECT_EQ(g.mapForward({500, 500}), reference);
}

TEST(RadialBasisFunction, MovesReuseTheFactorisationAndAddsFactorAgain) {
    RadialBasisFunction f = randomDisplacedRbf(7, W, H, 5, 5, 0.1);
    f.doThinPlateSpline();
    EXPECT_EQ(f.diagnostics().factorisations, 1u);
    // The system matrix depends on the originals alone. Moving a point changes the right-hand
    // side, so the factors can be used again.
    f.getPointAt(7)->movePoint(3, 3);
    f.doThinPlateSpline();
    f.doThinPlateSpline();  // nothing changed: no work
    f.mirrorHorizontal(960);
    f.doThinPlateSpline();
    TpsDiagnostics d = f.diagnostics();
    EXPECT_EQ(d.factorisations, 1u);
    // One for the first solve, one after the move and one after the mirror; the repeated call in
    // between adds none.
    EXPECT_EQ(d.backSubstitutions, 3u);
    // A new centre adds a row and a column to the matrix, so the old factors no longer fit.
    ASSERT_NE(f.addPoint(500, 500, 490, 510, false), nullptr);
    // No solve is called after the addition: reading the diagnostics brings the solution up to
    // date by itself.
    d = f.diagnostics();
    EXPECT_EQ(d.factorisations, 2u);
    EXPECT_EQ(d.activeCentres, 26);

    // A copy of a solved function shares the solution: no work at all.
    const RadialBasisFunction copy(f);
    EXPECT_EQ(copy.mapForward({321, 123}), f.mapForward({321, 123}));
    // A copy's counters start at zero and stay there although it has just mapped a point.
    EXPECT_EQ(copy.diagnostics().factorisations, 0u);
    EXPECT_EQ(copy.diagnostics().backSubstitutions, 0u);
    const auto cloned = f.clone();
    EXPECT_EQ(cloned->mapForward({1, 2}), f.mapForward({1, 2}));
}

// R5
TEST(RadialBasisFunction, MapsManyPointsAsItMapsEachOne) {
    RadialBasisFunction f(W, H, 5, 6);
    for (ControlPoint* p : f.getPoints())
        p->movePoint(float(std::sin(p->getOriginalX())) * 9.0f, float(std::cos(p->getOriginalY())) * 7.0f);
    std::vector<Point2> points = randomPoints(4, 100, -300, -300, W + 300, H + 300);
    // The NaN brings the count to 101. Being odd, it leaves a remainder for any even batch width,
    // and the NaN falls in that remainder.
    points.emplace_back(std::numeric_limits<double>::quiet_NaN(), 1.0);
    std::vector<Point2> many(points.size());
    f.mapForwardMany(points.data(), many.data(), points.size());
    // Bits are compared, so the batch path must do its arithmetic exactly as the single path does;
    // a result that is off in the last place fails.
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(sameBits(many[i], f.mapForward(points[i]))) << i;
    EXPECT_TRUE(std::isnan(many.back().x));
}

TEST(RadialBasisFunction, RefusesBadPointsAndNeverLeaksThem) {
    struct Case {
        const char* name;
        float x, y, ox, oy;
        std::wstring uid;
    };
    RadialBasisFunction f(W, H, 3, 3);
    const std::wstring taken = f.getPointAt(0)->getUID();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The text form separates its fields by whitespace, so an identifier that contains any could
    // not be read back as one field.
    const Case cases[] = {{"nan x", nan, 1, 1, 1, L""},
                          {"infinite original", 1, 1, std::numeric_limits<float>::infinity(), 1, L""},
                          {"taken identifier", 5, 5, 5, 5, taken},
                          {"identifier with a space", 5, 5, 5, 5, L"a b"},
                          {"identifier with a tab", 5, 5, 5, 5, L"a\tb"}};
    forEachCase(cases, [&](const Case& c) {
        EXPECT_EQ(f.addPoint(c.x, c.y, c.ox, c.oy, c.uid, false), nullptr);
        EXPECT_EQ(f.numPoints(), 9);
    });
    // The pointer form deletes what it refuses (a leak checker sees any that it does not)
    // and repairs a bad identifier instead of refusing it.
    EXPECT_FALSE(f.addPoint(new ControlPoint(nan, 1, 1, 1, L""), false));
    EXPECT_FALSE(f.addPoint(new ControlPoint(5, 5, 5, 5, taken), false));
    EXPECT_FALSE(f.addPoint(static_cast<ControlPoint*>(nullptr), false));
    // This refusal must not delete its argument, because the point is still in the warp's own
    // list.
    EXPECT_FALSE(f.addPoint(f.getPointAt(3), false));
    EXPECT_EQ(f.numPoints(), 9);
    ASSERT_TRUE(f.addPoint(new ControlPoint(5, 5, 5, 5, L"with blank"), false));
    EXPECT_EQ(f.getPointAt(9)->getUID().find(L' '), std::wstring::npos);
    RadialBasisFunction other(W, H, 2, 2);
    // A point that belongs to another warp throws instead of being refused, and stays with its
    // owner; the count of 4 below confirms that.
    EXPECT_THROW(f.addPoint(other.getPointAt(0), false), std::invalid_argument);
    EXPECT_THROW(RadialBasisFunction(W, H, ControlPointPtrList{other.getPointAt(1)}, 2, 2), std::invalid_argument);
    EXPECT_EQ(other.numPoints(), 4);

    // Undo re-adding a corner that was never deleted (same identifier) changes nothing.
    const ControlPoint corner = *f.getPointAt(0);
    EXPECT_EQ(
        f.addPoint(corner.getX(), corner.getY(), corner.getOriginalX(), corner.getOriginalY(), corner.getUID(), false),
        nullptr);
    // Nine grid points plus the one added with the repaired identifier.
    EXPECT_EQ(f.numPoints(), 10);

    // The point limit.
    ControlPointPtrList many;
    // Integer division makes rows of 64 with distinct originals: i = 130 gives (2, 2).
    for (int i = 0; i < kMaxSolverPoints; ++i)
        many.push_back(new ControlPoint(float(i % 64), float(i / 64), float(i % 64), float(i / 64), L""));
    RadialBasisFunction full(64, 64, many, 2, 2);
    // The list filled to the limit was accepted, and (0.5, 0.5) matches no existing original, so
    // it is the count that refuses this point.
    EXPECT_EQ(full.addPoint(1, 1, 0.5f, 0.5f, false), nullptr);
    EXPECT_FALSE(full.addPoint(new ControlPoint(1, 1, 0.5f, 0.5f, L""), false));
    EXPECT_EQ(full.numPoints(), kMaxSolverPoints);
}

// The spline bends least among the surfaces through its points. If it already passes through the
// new one, it stays the answer, and the tolerance covers storing the point as floats.
TEST(RadialBasisFunction, APointAddedWhereTheWarpMapsItChangesNothing) {
    RadialBasisFunction f = randomDisplacedRbf(8, W, H, 5, 5, 0.1);
    const RadialBasisFunction before(f);
    const Point2 source(777.7, 333.3);
    const Point2 target = f.mapForward(source);
    ASSERT_NE(f.addPoint(float(target.x), float(target.y), float(source.x), float(source.y), true), nullptr);
    for (const Point2& p : randomPoints(9, 1000, 0, 0, W, H))
        expectNearPoint(f.mapForward(p), before.mapForward(p), 1e-3);
}

TEST(RadialBasisFunction, ListConstructorAdoptsPointsAndRepairsIdentifiers) {
    auto* a = new ControlPoint(10, 10, 0, 0, L"same");
    auto* b = new ControlPoint(20, 0, 20, 0, L"same");
    auto* c = new ControlPoint(0, 30, 0, 30, L"");
    // The null is skipped and the repeated pointer is adopted once, leaving three points. Holding
    // it twice would mean deleting it twice.
    const RadialBasisFunction f(100, 100, {a, nullptr, b, a, c}, 2, 2);
    ASSERT_EQ(f.numPoints(), 3);
    EXPECT_EQ(f.getPointAt(0), a);
    // The first holder of an identifier keeps it and later ones get a new one. Reading through the
    // raw pointers is valid because the warp holds these very objects.
    EXPECT_EQ(a->getUID(), L"same");
    EXPECT_NE(b->getUID(), L"same");
    EXPECT_FALSE(c->getUID().empty());
    // Only the first point has a current position that differs from its original.
    EXPECT_EQ(f.numMovedPoints(), 1);
}

TEST(RadialBasisFunction, GridIntersectionsFollowTheNominalGrid) {
    const RadialBasisFunction f(W, H, 3, 5, false);
    struct Case {
        float x, y;
        bool on;
    };
    // Five columns and three rows give a spacing of 480 by 600. An offset of 0.0009 still counts
    // and 0.01 does not; both coordinates must lie on a grid line, and (-480, 0) fits the spacing
    // but lies outside the domain.
    const Case cases[] = {{0, 0, true},          {480, 600, true},  {1920, 1200, true}, {480.0009f, 599.9991f, true},
                          {480.01f, 600, false}, {240, 600, false}, {480, 300, false},  {-480, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(f.isPointOnGridIntersection(c.x, c.y), c.on) << c.x << ", " << c.y;
}

// R6
TEST(RadialBasisFunction, HandlesDegeneratePointSets) {
    // Makes heap copies of the values, because the warp takes ownership of the pointers it is
    // given.
    const auto make = [](std::vector<ControlPoint> values) {
        ControlPointPtrList points;
        for (const ControlPoint& v : values)
            points.push_back(new ControlPoint(v));
        return RadialBasisFunction(W, H, points, 2, 2);
    };
    const RadialBasisFunction none = make({});
    EXPECT_EQ(none.mapForward({5, 6}), Point2(5, 6));

    const RadialBasisFunction one = make({{110, 220, 100, 200, L""}});
    // One centre determines just the constant term, so the warp is a shift by (10, 20) everywhere.
    expectNearPoint(one.mapForward({1500, 3}), Point2(1510, 23), 1e-9);
    EXPECT_EQ(one.diagnostics().polynomialRank, 1);

    // Both sets have collinear originals, the second on y = x / 2, so the slope across the line is
    // undetermined. The warp must still meet the centres and stay finite far away from the line.
    for (const auto& line :
         {std::vector<ControlPoint>{{110, 205, 100, 200, L""}, {990, 620, 1000, 600, L""}},
          std::vector<ControlPoint>{{0, 0, 0, 0, L""}, {510, 260, 500, 250, L""}, {1000, 480, 1000, 500, L""}}}) {
        const RadialBasisFunction f = make(line);
        EXPECT_EQ(f.diagnostics().polynomialRank, 2);
        EXPECT_LE(maxCentreResidual(f), 1e-6);
        for (const Point2& p : randomPoints(11, 50, -W, -H, 2 * W, 2 * H))
            EXPECT_TRUE(std::isfinite(f.mapForward(p).x) && std::isfinite(f.mapForward(p).y));
    }

    const RadialBasisFunction coincident = make({{10, 0, 0, 0, L""},
                                                 {20, 4, 0.0005f, 0, L""},
                                                 {1920, 0, 1920, 0, L""},
                                                 {0, 1200, 0, 1200, L""},
                                                 {1920, 1200, 1920, 1200, L""}});
    // The originals are 0.0005 apart and become one centre that takes the mean displacement, not
    // the mean position: (10 + 19.9995) / 2 = 14.99975 in x and (0 + 4) / 2 = 2 in y.
    expectNearPoint(coincident.mapForward({0, 0}), Point2((10.0 + (20.0 - double(0.0005f))) / 2, 2), 1e-6);
    EXPECT_EQ(coincident.diagnostics().mergedPoints, 1);

    RadialBasisFunction withNan = randomDisplacedRbf(12, W, H, 3, 3, 0.05);
    withNan.getPointAt(4)->setX(std::numeric_limits<float>::quiet_NaN());
    // The point stays in the list but is left out of the solve, so the other eight are still met
    // and its own original maps to a finite place.
    EXPECT_EQ(withNan.diagnostics().excludedPoints, 1);
    for (int i = 0; i < 9; ++i) {
        if (i == 4)
            continue;
        const ControlPoint* p = withNan.getPointAt(i);
        expectNearPoint(withNan.mapForward({p->getOriginalX(), p->getOriginalY()}), Point2(p->getX(), p->getY()), 1e-6);
    }
    EXPECT_TRUE(std::isfinite(withNan.mapForward({960, 600}).x));
}

// Every edit of the points gives a new revision, reads and solves give none, and a function
// assigned over keeps no revision it or its source had, though both count from the start.
TEST(RadialBasisFunction, EveryEditAndAssignmentGivesANewRevisionAndReadsKeepIt) {
    RadialBasisFunction function(1920, 1080, 3, 3);
    const RadialBasisFunction twin(1920, 1080, 3, 3);
    EXPECT_NE(function.getRevision(), twin.getRevision());
    // Both revisions are recorded, so the copy assignment below may take neither its old value nor
    // the source's.
    std::vector<Revision> seen{function.getRevision(), twin.getRevision()};
    // Compares with all revisions recorded so far, not just the last, so returning to an earlier
    // value fails too.
    const auto expectNew = [&](const char* edit) {
        SCOPED_TRACE(edit);
        const Revision now = function.getRevision();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0);
        seen.push_back(now);
    };
    function.mapForward(Point<double, 2>(10, 10));
    function.mapBackward(Point<double, 2>(10, 10));
    function.doThinPlateSpline();
    (void)function.numMovedPoints();
    EXPECT_EQ(function.getRevision(), seen.front());

    ControlPoint* added = function.addPoint(500, 500, 480, 490, true);
    ASSERT_NE(added, nullptr);
    expectNew("addPoint by values");
    ASSERT_TRUE(function.addPoint(new ControlPoint(900, 300, 880, 310, L""), false));
    expectNew("addPoint of a point");
    // A setter on the point itself has to reach the revision of the warp that holds it.
    added->setY(520);
    expectNew("setY");
    function.rotate(2, 960, 540);
    expectNew("rotate");
    function.mirrorHorizontal(960);
    expectNew("mirrorHorizontal");
    function.mirrorVertical(540);
    expectNew("mirrorVertical");
    ASSERT_TRUE(function.deletePoint(added, true));
    expectNew("deletePoint");
    EXPECT_EQ(function.addPoint(nullptr, true), false);
    EXPECT_EQ(function.getRevision(), seen.back()) << "a refused point changes nothing";
    function = twin;
    expectNew("copy assignment");
    function = RadialBasisFunction(1920, 1080, 3, 3);
    expectNew("move assignment");
}
