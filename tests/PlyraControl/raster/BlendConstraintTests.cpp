/*
 * Checks the constraint points that blending looks up by distance: the ordering of polyline keys,
 * the KDTree that finds the nearest point, and BlendConstraintMap, which turns points, rings and
 * polylines into tree nodes and writes their values into a lattice grid. The tree is compared with
 * an exhaustive search on seeded random sets, while the map tests use small inputs whose results
 * can be worked out by hand. Node order follows the tree and not the input, so tests that need an
 * order sort a copy.
 */
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/LatticeViewScaler.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The value of the nearest point by a search over every point; ties go to the first point in
// the list whose distance is smallest.
double bruteForceNearest(const std::vector<Blending::KDTree::Node>& nodes, const Point<double, 2>& q, double& squared) {
    // Any finite squared distance below this start value replaces it; an empty list leaves DBL_MAX
    // and NaN.
    squared = DBL_MAX;
    double value = NAN;
    for (const auto& node : nodes) {
        const double d = (node.x - q.x) * (node.x - q.x) + (node.y - q.y) * (node.y - q.y);
        if (d < squared) {
            squared = d;
            value = node.value;
        }
    }
    return value;
}

// Copies the points out in tree order, so a caller can sort them without disturbing nodes that
// point to one another.
std::vector<ConstraintPoint> pointsOf(const BlendConstraintMap& map) {
    std::vector<ConstraintPoint> out;
    for (const auto& node : map.getTree().nodes())
        out.push_back({node.x, node.y, node.value});
    return out;
}

}  // namespace

TEST(ConstriantSetLess, OrdersByLengthThenPointByPoint) {
    ConstriantSetLess less;
    const std::vector<ConstraintPoint> one{{5, 5, 5}};
    const std::vector<ConstraintPoint> twoA{{0, 0, 0}, {1, 1, 1}};
    const std::vector<ConstraintPoint> twoB{{0, 0, 0}, {1, 2, 0}};
    const std::vector<ConstraintPoint> twoC{{0, 0, 0}, {1, 2, 0.5}};
    // Length decides before content: the single point goes first although its coordinates are
    // larger.
    EXPECT_TRUE(less(one, twoA));
    EXPECT_FALSE(less(twoA, one));
    // The first points are equal, and in the second y = 1 against 2 decides before the values 1
    // and 0 are looked at. The next pair differs in value alone.
    EXPECT_TRUE(less(twoA, twoB));
    EXPECT_TRUE(less(twoB, twoC));
    // A key must not be less than itself, or std::set could not recognise duplicates.
    EXPECT_FALSE(less(twoC, twoC));
    // An edge and its reverse are different keys.
    ConstraintPolylineSet set{twoA, {twoA[1], twoA[0]}, twoA};
    EXPECT_EQ(set.size(), 2u);
}

TEST(KDTree, NearestValueMatchesABruteForceSearch) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-50, 150);
    std::uniform_int_distribution<int> grid(0, 20);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<ConstraintPoint> points;
        // Sizes run from a single point up to 1 + 19 x 37 = 704.
        const int count = 1 + trial * 37;
        for (int i = 0; i < count; ++i) {
            // Half the sets on a coarse grid, so that equal coordinates and ties occur.
            if (trial % 2)
                points.push_back({double(grid(random) * 5), double(grid(random) * 5), double(i)});
            else
                points.push_back({coordinate(random), coordinate(random), double(i)});
        }
        Blending::KDTree tree(points);
        ASSERT_EQ(tree.size(), points.size());
        for (int q = 0; q < 200; ++q) {
            const Point<double, 2> query{coordinate(random), coordinate(random)};
            double treeSquared = 0;
            const auto* found = tree.nearest(query, treeSquared);
            ASSERT_TRUE(found);
            double bruteSquared = 0;
            bruteForceNearest(tree.nodes(), query, bruteSquared);
            // Distances are compared and not values, because on the coarse grid several points can
            // be equally near and the two searches may pick different ones.
            ASSERT_DOUBLE_EQ(treeSquared, bruteSquared) << trial << " " << q;
            const double reach = std::sqrt(bruteSquared);
            // The small margin keeps rounding in the square root from excluding the point itself.
            // The value must be that of the node found above, so both lookups have to settle ties
            // alike.
            EXPECT_EQ(tree.nearestValue(query, reach + 1e-9), found->value);
            // Very short distances are still answered up to about half a pixel, as the map tests
            // below show. From 0.75 on, nine tenths of the reach is at least 0.675, above that
            // floor, so the point must be out of range.
            if (reach > 0.75) {
                EXPECT_TRUE(std::isnan(tree.nearestValue(query, reach * 0.9)));
            }
        }
    }
}

TEST(KDTree, StoresNodesInPreOrderAndRefusesEmptyQueries) {
    const std::vector<ConstraintPoint> points{{5, 0, 0}, {1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {2, 0, 4}};
    Blending::KDTree tree(points);
    ASSERT_EQ(tree.size(), 5u);
    // Root and child links are addresses inside the node vector, so moving its elements would
    // break them.
    EXPECT_EQ(tree.root(), &tree.nodes()[0]);
    EXPECT_EQ(tree.root()->x, 3);  // the middle of five on x
    EXPECT_EQ(tree.root()->left, &tree.nodes()[1]);
    // Depth counts links from the root, not levels: 3 has two nodes on each side, so the longest
    // path is root, child, grandchild.
    EXPECT_EQ(tree.depth(), 2);
    Blending::KDTree empty(std::vector<ConstraintPoint>{});
    try {
        // Building an empty tree is allowed; the query is what throws.
        empty.nearestValue({0, 0}, 10);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "There are no values in the KDTree");
    }
}

TEST(BlendConstraintMap, OnePointAnswersWithinHalfAPixelOrTheGivenDistance) {
    BlendConstraintMap map(100, 100, std::vector<ConstraintPoint>{{10, 10, 0.7}}, false, 0);
    EXPECT_EQ(map.getNumConstraints(), 1u);
    EXPECT_EQ(map.getResolution(), (Point<int, 2>{100, 100}));
    // The point is 0.3 x sqrt(2) = 0.42 away and is found although the given distance is 0; at 0.4
    // x sqrt(2) = 0.57 the next query finds nothing.
    EXPECT_EQ(map.getNearestConstraintValue({10.3, 10.3}, 0), 0.7);
    EXPECT_TRUE(std::isnan(map.getNearestConstraintValue({10.4, 10.4}, 0.1)));
    // The offset (3, 4) has length exactly 5, so the limit is inclusive.
    EXPECT_EQ(map.getNearestConstraintValue({13, 14}, 5), 0.7);
    EXPECT_TRUE(std::isnan(map.getNearestConstraintValue({13, 14}, 4.99)));
    // A NaN distance does not disable the lookup: a point 0.2 away is still found.
    EXPECT_EQ(map.getNearestConstraintValue({10.2, 10}, std::nan("")), 0.7);
}

TEST(BlendConstraintMap, EqualDistancesGoToThePointReachedFirst) {
    // (0, 0) becomes the root (middle on x after the selection); (2, 0) lies in its right subtree.
    BlendConstraintMap map(10, 10, std::vector<ConstraintPoint>{{-2, 0, 1}, {0, 0, 2}, {2, 0, 3}}, false, 0);
    // The query is 1 away from both (0, 0) and (2, 0). The right subtree gives its answer first,
    // and the root, being no nearer, does not replace it; the next query mirrors this on the left.
    EXPECT_EQ(map.getNearestConstraintValue({1, 0}, 5), 3);
    EXPECT_EQ(map.getNearestConstraintValue({-1, 0}, 5), 1);
}

TEST(BlendConstraintMap, RingsHaveTheirCircumferenceInPoints) {
    const std::vector<ConstraintPoint> centre{{50, 50, 0.4}};
    BlendConstraintMap thin(100, 100, centre, false, 3);
    const auto thinPoints = pointsOf(thin);
    // 3 x 2 pi = 18.85, cut to 18. One point more is accepted, since rounding in the angle steps
    // may let a last one in.
    const std::size_t expectedThin = static_cast<std::size_t>(3 * kTwoPi);
    EXPECT_GE(thinPoints.size(), expectedThin);
    EXPECT_LE(thinPoints.size(), expectedThin + 1);
    for (const auto& p : thinPoints) {
        EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 3, 1e-9);
        EXPECT_EQ(p.value, 0.4);
    }

    // The thick flag replaces the ring by two, half a pixel outside and inside: 3.5 x 2 pi = 21.99
    // and 2.5 x 2 pi = 15.71 give the counts 21 and 15, or one more.
    BlendConstraintMap thick(100, 100, centre, true, 3);
    int outer = 0;
    int inner = 0;
    for (const auto& p : pointsOf(thick)) {
        const double r = std::hypot(p.x - 50, p.y - 50);
        outer += std::fabs(r - 3.5) < 1e-9;
        inner += std::fabs(r - 2.5) < 1e-9;
    }
    EXPECT_TRUE(outer == 21 || outer == 22) << outer;
    EXPECT_TRUE(inner == 15 || inner == 16) << inner;
    // The two counts must add up to the total, so no point lies at any other radius.
    EXPECT_EQ(outer + inner, static_cast<int>(thick.getNumConstraints()));

    // A radius too small for one step around adds the point at angle 0.
    BlendConstraintMap tiny(100, 100, ConstraintPolylineSet{{{50, 50, 1}}}, false, 0.1);
    ASSERT_EQ(tiny.getNumConstraints(), 1u);
    EXPECT_NEAR(pointsOf(tiny)[0].x, 50.1, 1e-12);
}

TEST(BlendConstraintMap, PolylinesAreSampledOncePerPixel) {
    ConstraintPolylineSet lines{{{0, 0, 0}, {10, 0, 1}}};
    BlendConstraintMap map(20, 20, lines, false, 0);
    auto points = pointsOf(map);
    // Tree order says nothing about the position along the line, so the points are sorted by x
    // before index i can stand for pixel i.
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    ASSERT_EQ(points.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_NEAR(points[static_cast<std::size_t>(i)].x, i, 1e-5);
        EXPECT_EQ(points[static_cast<std::size_t>(i)].y, 0);
        // Values are interpolated along the segment: from 0 to 1 over 10 pixels, each step adds
        // 0.1.
        EXPECT_NEAR(points[static_cast<std::size_t>(i)].value, i * 0.1, 1e-9);
    }

    // A segment shorter than 2 adds no interior points; the thick flag adds four per step.
    BlendConstraintMap shortLine(20, 20, ConstraintPolylineSet{{{0, 0, 0}, {1.5, 1, 1}}}, false, 0);
    // The length is sqrt(1.5 x 1.5 + 1) = 1.80, so only the two end points remain.
    EXPECT_EQ(shortLine.getNumConstraints(), 2u);
    BlendConstraintMap thick(20, 20, lines, true, 0);
    // The ends stay single and each of the nine interior steps gives four points: 2 + 36 = 38.
    EXPECT_EQ(thick.getNumConstraints(), 2u + 9u * 4u);
    // An empty list adds nothing, lists are taken once.
    BlendConstraintMap empty(20, 20, ConstraintPolylineSet{{}}, false, 2);
    EXPECT_EQ(empty.getNumConstraints(), 0u);
}

TEST(BlendConstraintMap, RefusesAZeroSizeForPointLists) {
    // The last width, 2 to the power 31, is one more than a signed 32-bit int can hold and is
    // refused with the same message as zero.
    for (const auto& size : {std::pair<std::uint32_t, std::uint32_t>{0, 10}, {10, 0}, {0x80000000u, 10}}) {
        try {
            BlendConstraintMap map(size.first, size.second, std::vector<ConstraintPoint>{{1, 1, 1}}, false, 0);
            ADD_FAILURE();
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), L"Cannot create a blender of zero size ");
        }
    }
}

TEST(BlendConstraintMap, WritesItsValuesIntoTheCurrentGrid) {
    auto scaler = std::make_shared<Lattice::LatticeViewScaler>(Lattice::LatticeParams{101, 101, 101, 0, 0});
    BlendConstraintMap map(101, 101, std::vector<ConstraintPoint>{{0, 0, 1}, {100, 100, 0.5}, {50.2, 49.7, 0.25}},
                           false, 0);
    // The grid is reduced before the constraints are applied, so full-size coordinates must be
    // scaled by 64 / 100 on the way in.
    ASSERT_TRUE(scaler->decreaseSamplingResolution());  // 65 x 65: (50.2, 49.7) maps to (32.128, 31.808)
    // The result is the total change to the grid, which starts at zero: 1 + 0.5 + 0.25.
    EXPECT_DOUBLE_EQ(map.applyAllConstraints(scaler), 1.75);
    double value = 0;
    ASSERT_TRUE(scaler->getValueCopy(64, 64, value));
    EXPECT_EQ(value, 0.5);
    // (32.128, 31.808) rounds to (32, 32), where truncation would have given row 31.
    ASSERT_TRUE(scaler->getValueCopy(32, 32, value));
    EXPECT_EQ(value, 0.25);
    // Applied again, nothing changes.
    EXPECT_EQ(map.applyAllConstraints(scaler), 0.0);

    // Points that the lattice cannot address are skipped.
    BlendConstraintMap outside(101, 101, std::vector<ConstraintPoint>{{1e6, 5, 3}}, false, 0);
    EXPECT_EQ(outside.applyAllConstraints(scaler), 0.0);
    // So are points whose nearest grid point lies before the first row or column: -0.8 rounds to
    // -1, not to 0; -0.4 rounds to 0.
    BlendConstraintMap before(101, 101, std::vector<ConstraintPoint>{{-1.25, 10, 3}, {10, -1.25, 3}}, false, 0);
    EXPECT_EQ(before.applyAllConstraints(scaler), 0.0);
    BlendConstraintMap near(101, 101, std::vector<ConstraintPoint>{{-0.625, 10, 3}}, false, 0);
    EXPECT_GT(near.applyAllConstraints(scaler), 0.0);
    // -0.625 x 0.64 = -0.4 rounds to column 0, and 10 x 0.64 = 6.4 to row 6.
    ASSERT_TRUE(scaler->getValueCopy(0, 6, value));
    EXPECT_EQ(value, 3.0);
}
