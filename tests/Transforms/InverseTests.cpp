/*
 * Checks the backward mappings of radial basis functions and meshes against their own forward
 * mappings. Random sources are mapped forward, the resulting targets are mapped back, and the
 * distances are measured in target space, in source space or in both. Folded warps have no single
 * right source, so there the tests ask only that an answer maps forward onto its target and that a
 * copy gives the same answer. Targets with no usable answer must be refused through the result,
 * with NaN from the plain calls and an untouched output from the try calls.
 */
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/Testing/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;

namespace {

constexpr int W = 1920;
constexpr int H = 1200;

// The margin widens the range by that fraction of the size on every side: with 0.25, x runs from
// -480 to 2400. A fixed seed repeats the same points on every run.
std::vector<Point2> sources(std::uint64_t seed, int count, double margin) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> ux(-margin * W, (1 + margin) * W), uy(-margin * H, (1 + margin) * H);
    std::vector<Point2> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(ux(random), uy(random));
    return points;
}

double distance(const Point2& a, const Point2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Two distances are tested because they catch different errors: the residual compares targets,
// while the other compares sources and would expose an inverse that lands on a different source
// with the same target.
void expectInvertsExactly(const RadialBasisFunction& f, std::uint64_t seed) {
    const std::vector<Point2> drawn = sources(seed, 10000, 0.25);
    int failures = 0;
    double worstResidual = 0, worstSource = 0;
    for (const Point2& s : drawn) {
        const Point2 t = f.mapForward(s);
        Point2 back(-1, -1);
        if (!f.tryMapBackward(t, back)) {
            ++failures;
            continue;
        }
        worstResidual = std::max(worstResidual, distance(f.mapForward(back), t));
        worstSource = std::max(worstSource, distance(back, s));
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LE(worstResidual, kInverseResidual);
    EXPECT_LE(worstSource, 1e-3);
    // The slow oracle agrees on a sample.
    const Rect domain{-0.3 * W, -0.3 * H, 1.3 * W, 1.3 * H};
    // Every 500th of the 10000 points makes 20 samples. The domain's margin of 0.3 exceeds the
    // 0.25 used for drawing, so each source lies inside the search area.
    for (std::size_t i = 0; i < drawn.size(); i += 500) {
        const Point2 t = f.mapForward(drawn[i]);
        const auto oracle = bruteForceInverse([&f](const Point2& p) { return f.mapForward(p); }, t, domain, 24.0);
        ASSERT_TRUE(oracle.has_value());
        expectNearPoint(f.mapBackward(t), *oracle, 1e-3);
    }
}

}  // namespace

// I1
TEST(RadialBasisFunctionInverse, InvertsKeystonedAndRandomWarps) {
    const RadialBasisFunction keystoned = keystonedRbf(
        W, H, 5, 5, {Point2(0.3 * W, 0.1 * H), Point2(0.85 * W, 0), Point2(W, H), Point2(0.05 * W, 0.8 * H)});
    expectInvertsExactly(keystoned, 31);
    const RadialBasisFunction random = randomDisplacedRbf(32, W, H, 17, 17, 0.01);
    expectInvertsExactly(random, 33);
    EXPECT_EQ(random.diagnostics().seedGridBuilds, 1u);  // once per solved state
}

// I2
TEST(RadialBasisFunctionInverse, FoldedWarpAnswersOnlyTrueSolutionsAndAlwaysTheSame) {
    RadialBasisFunction folded(W, H, 5, 5);
    ControlPoint* a = folded.getPointAt(6);
    ControlPoint* b = folded.getPointAt(7);
    // Keeps a's old x by value, since the next line overwrites it before b receives it. Swapping
    // the two x values folds the warp over itself, so a target can have several sources.
    const Point2F pa = a->getPosition();
    a->setX(b->getX());
    b->setX(pa.x);
    const RadialBasisFunction again(folded);  // shares nothing solved yet: solves on its own
    int answered = 0;
    for (const Point2& t : sources(34, 3000, 0.1)) {
        Point2 s1, s2;
        const bool ok1 = folded.tryMapBackward(t, s1);
        const bool ok2 = again.tryMapBackward(t, s2);
        ASSERT_EQ(ok1, ok2);
        if (!ok1)
            continue;
        ++answered;
        EXPECT_LE(distance(folded.mapForward(s1), t), kInverseAcceptResidual);
        // Byte equality is stricter than a tolerance: where several sources are valid, both
        // objects must settle on the same one.
        EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
    }
    // Without this floor an inverse that refused every target would pass.
    EXPECT_GT(answered, 2500);
}

// I3
TEST(RadialBasisFunctionInverse, FailureIsReportedByResult) {
    const RadialBasisFunction f = randomDisplacedRbf(35, W, H, 3, 3, 0.05);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Point2& t : {Point2(nan, 5), Point2(5, std::numeric_limits<double>::infinity())}) {
        // A marker value, so that the check below shows that a refused call writes nothing.
        Point2 out(7, 7);
        EXPECT_FALSE(f.tryMapBackward(t, out));
        EXPECT_EQ(out, Point2(7, 7));
        EXPECT_TRUE(std::isnan(f.mapBackward(t).x) && std::isnan(f.mapBackward(t).y));
        EXPECT_TRUE(std::isnan(f.mapForward(t).x));
        EXPECT_FALSE(f.tryMapForward(t, out));
    }
}

// I4
TEST(MeshInverse, InvertsAMovedMeshInsideAndInTheExtrapolationZone) {
    std::vector<NodeMove> moves;
    std::mt19937_64 random(36);
    std::uniform_real_distribution<float> unit(-1, 1);
    // The braces fix the order of the two draws, x before y, so a given seed does not depend on
    // argument evaluation order.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            moves.push_back({r, c, unit(random) * 15.0f, unit(random) * 10.0f});
    const Mesh mesh = meshWithMoves(9, 9, W, H, moves);
    const VectorField& forward = mesh.getForwardMesh();
    const VectorField& reverse = mesh.getReverseMesh();
    int failures = 0;
    double worst = 0;
    for (const Point2& s : sources(37, 10000, 0.25)) {
        const Point2F t = forward.map(float(s.x), float(s.y));
        Point2F back(-1, -1);
        if (!reverse.tryMap(t.x, t.y, back)) {
            ++failures;
            continue;
        }
        // The float narrowing of s is the only loss.
        const Point2F again = forward.map(back.x, back.y);
        worst = std::max(worst, distance(Point2(again.x, again.y), Point2(t.x, t.y)));
        expectNearPoint(Point2(back.x, back.y), Point2(float(s.x), float(s.y)), 2e-3);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LE(worst, 2e-3);

    // A point on a shared cell edge comes back the same from either side.
    const double edgeX = mesh.getGridPosition(0, 4).x;
    for (double y : {100.0, 437.5, 1000.0}) {
        const Point2F left = forward.map(float(edgeX - 1e-3), float(y));
        const Point2F right = forward.map(float(edgeX + 1e-3), float(y));
        const Point2F onEdge = forward.map(float(edgeX), float(y));
        // Only x is compared here, so y is set to 0 in both points.
        expectNearPoint(Point2(reverse.map(left.x, left.y).x, 0), Point2(edgeX - 1e-3, 0), 2e-3);
        expectNearPoint(Point2(reverse.map(right.x, right.y).x, 0), Point2(edgeX + 1e-3, 0), 2e-3);
        expectNearPoint(Point2(reverse.map(onEdge.x, onEdge.y).x, reverse.map(onEdge.x, onEdge.y).y), Point2(edgeX, y),
                        2e-3);
    }
}

TEST(MeshInverse, FoldedMeshAnswersOnlyTrueSolutionsAndUnmovedMeshIsExact) {
    const Mesh folded = bumpMesh(5, 5, W, H, 1.5);
    const Mesh copy(folded);
    int answered = 0;
    for (const Point2& t : sources(38, 3000, 0.1)) {
        Point2F s1, s2;
        const bool ok1 = folded.getReverseMesh().tryMap(float(t.x), float(t.y), s1);
        // The copy has to refuse exactly the targets that folded refuses.
        ASSERT_EQ(ok1, copy.getReverseMesh().tryMap(float(t.x), float(t.y), s2));
        if (!ok1)
            continue;
        ++answered;
        EXPECT_EQ(s1, s2);
        // A target can have several sources in a folded mesh, so the answer is checked by mapping
        // it forward, not against one expected position.
        const Point2F f = folded.getForwardMesh().map(s1.x, s1.y);
        EXPECT_LE(distance(Point2(f.x, f.y), Point2(float(t.x), float(t.y))), 2e-3);
    }
    EXPECT_GT(answered, 2500);

    const Mesh unmoved(7, 7, 1000, 700);
    for (const Point2& t : sources(39, 500, 0.3)) {
        // Narrowed first, because the exact comparison is between floats.
        const Point2F p(float(t.x), float(t.y));
        EXPECT_EQ(unmoved.getReverseMesh().map(p.x, p.y), p);
    }
    Point2F out(3, 3);
    // NaN in either coordinate is refused: tryMap returns false and map gives NaN.
    EXPECT_FALSE(unmoved.getReverseMesh().tryMap(std::nanf(""), 1, out));
    EXPECT_TRUE(std::isnan(folded.getReverseMesh().map(1, std::nanf("")).x));
}
