// The k-d trees and the region map as they are built now (integer keys, halves built on
// several threads, nodes made in place) against the way they were built before, kept here as
// the reference: a median selection over the coordinates with not-a-number values last, a
// map whose nodes are built aside and moved in.
#include "MeshFixtures.h"

#include "PlyraScreen/KDTree.h"
#include "PlyraScreen/RegionMap.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace PlyraScreen;

using MeshTest::planeGrid;

namespace {

// Orders not-a-number values after all numbers and treats two of them as equal: (1, NaN) is true,
// (NaN, 1) and (NaN, NaN) are false. Plain < would make NaN equivalent to every number, which is
// not the strict weak ordering that nth_element requires. -0 and 0 stay equal.
bool lessTotal(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// ---- the k-d tree as it was built ----

struct ReferenceNode {
    // Children are indices into the node vector, which stay valid when it grows; -1 means no
    // child.
    const Triangle* item = nullptr;
    int left = -1, right = -1;
};

struct Keyed {
    // The UV tree fills two keys; the third stays 0 and is not read, since the axis is then depth
    // % 2.
    double key[3];
    const Triangle* triangle;
};

// Builds the subtree for the half-open range [lo, hi) and returns its node index, or -1 for an
// empty range. The triangle at the median becomes the node and the rest go to the two sides. Four
// items give mid = 2, so two go left and one right; two items leave the right side empty.
int referenceTree(std::vector<Keyed>& items, std::size_t lo, std::size_t hi, int depth, int axes,
                  std::vector<ReferenceNode>& nodes) {
    if (lo >= hi)
        return -1;
    const int index = static_cast<int>(nodes.size());
    // The node is added before its children, so a parent precedes its subtrees. Later code reaches
    // it by index, because the recursive calls add nodes and may move the vector's storage.
    nodes.emplace_back();
    if (hi - lo == 1) {
        nodes[static_cast<std::size_t>(index)].item = items[lo].triangle;
        return index;
    }
    const int axis = depth % axes;
    const std::size_t mid = lo + (hi - lo) / 2;
    // Only the median lands in its sorted place; each side keeps whatever order the selection
    // leaves, and the next level starts from that. With equal keys the chosen triangle therefore
    // depends on the input order too, not on the coordinates alone.
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(lo), items.begin() + static_cast<std::ptrdiff_t>(mid),
                     items.begin() + static_cast<std::ptrdiff_t>(hi),
                     [axis](const Keyed& a, const Keyed& b) { return lessTotal(a.key[axis], b.key[axis]); });
    nodes[static_cast<std::size_t>(index)].item = items[mid].triangle;
    const int left = referenceTree(items, lo, mid, depth + 1, axes, nodes);
    const int right = referenceTree(items, mid + 1, hi, depth + 1, axes, nodes);
    nodes[static_cast<std::size_t>(index)].left = left;
    nodes[static_cast<std::size_t>(index)].right = right;
    return index;
}

// Walks both trees together and compares triangles by address, so even equal doubles are told
// apart. A failed ASSERT leaves only this call: the parent still checks its other side, and the
// nodes below the mismatch are missing from the count.
void expectSameTree(const KDTree::Node* node, const std::vector<ReferenceNode>& reference, int index, int& checked) {
    if (index < 0) {
        EXPECT_EQ(node, nullptr);
        return;
    }
    ASSERT_NE(node, nullptr);
    const ReferenceNode& expected = reference[static_cast<std::size_t>(index)];
    ASSERT_EQ(node->item, expected.item) << "node " << index;
    ++checked;
    expectSameTree(node->left, reference, expected.left, checked);
    expectSameTree(node->right, reference, expected.right, checked);
}

void expectSameTrees(const std::vector<Triangle>& triangles) {
    std::vector<const Triangle*> references;
    for (const Triangle& t : triangles)
        references.push_back(&t);
    for (const KDTree::Space space : {KDTree::Space::Position, KDTree::Space::UV}) {
        SCOPED_TRACE(space == KDTree::Space::Position ? "position tree" : "UV tree");
        const int axes = space == KDTree::Space::Position ? 3 : 2;
        std::vector<Keyed> items;
        for (const Triangle& t : triangles) {
            Keyed item{{0, 0, 0}, &t};
            for (int axis = 0; axis < axes; ++axis)
                item.key[axis] = space == KDTree::Space::Position ? t.centroid[static_cast<std::size_t>(axis)]
                                                                  : t.uvCentroid[static_cast<std::size_t>(axis)];
            items.push_back(item);
        }
        std::vector<ReferenceNode> nodes;
        const int root = referenceTree(items, 0, items.size(), 0, axes, nodes);
        KDTree tree(space);
        // The pointers are passed in the same order as the reference items, which ties between
        // equal keys need in order to fall alike.
        tree.build(references);
        int checked = 0;
        expectSameTree(tree.root(), nodes, root, checked);
        // Shows that the walk reached one matching node per triangle and was not cut short.
        EXPECT_EQ(checked, static_cast<int>(triangles.size()));
    }
}

// ---- the region map as it was built ----

class ReferenceMap {
public:
    struct Node {
        // -1 marks an inner node, whose children are valid; otherwise this is the number of items
        // in a leaf.
        int count = 0;
        std::array<int, 4> children{};
        std::vector<const Triangle*> items;
    };

    explicit ReferenceMap(const std::vector<Triangle>& triangles) {
        const double most = std::numeric_limits<double>::max();
        // Starts inside out, so the first real value replaces each bound.
        box = {most, -most, most, -most};
        for (const Triangle& t : triangles) {
            RegionMap::Box b{most, -most, most, -most};
            for (const MeshVertex& k : t.corners) {
                // The argument order matters: std::min and std::max return their first argument
                // when the comparison is false, so a NaN coordinate is passed over. Swapped, a NaN
                // would enter the box.
                b.uLow = std::min(b.uLow, k.uv.x);
                b.uHigh = std::max(b.uHigh, k.uv.x);
                b.vLow = std::min(b.vLow, k.uv.y);
                b.vHigh = std::max(b.vHigh, k.uv.y);
            }
            order.push_back({b, &t});
        }
        for (const Entry& e : order) {
            box.uLow = std::min(box.uLow, e.box.uLow);
            box.uHigh = std::max(box.uHigh, e.box.uHigh);
            box.vLow = std::min(box.vLow, e.box.vLow);
            box.vHigh = std::max(box.vHigh, e.box.vHigh);
        }
        // INT_MAX matches no triangle count, so the root cannot refuse and always yields a node.
        build(0, order.size(), box, 1, INT_MAX);
    }

    RegionMap::Box box;
    std::vector<Node> nodes;

private:
    struct Entry {
        RegionMap::Box box;
        const Triangle* triangle;
    };
    std::vector<Entry> order;

    static bool overlaps(const RegionMap::Box& a, const RegionMap::Box& b) {
        // Boxes that merely touch overlap, so a triangle on a dividing line goes to both sides.
        return !(a.uHigh < b.uLow || b.uHigh < a.uLow || a.vHigh < b.vLow || b.vHigh < a.vLow);
    }

    // Builds the node for the entries in [lo, hi) and returns its index, or -1 when splitting is
    // pointless. Nodes with at most 8 triangles, or at depth 18, become leaves. Children are
    // stored before their parent, which puts the root last.
    int build(std::size_t lo, std::size_t hi, const RegionMap::Box& b, int depth, int parentCount) {
        const int n = static_cast<int>(hi - lo);
        if (n > 8 && depth < 18) {
            const std::size_t noted = nodes.size();
            const double uMid = b.uLow + (b.uHigh - b.uLow) * 0.5;
            const double vMid = b.vLow + (b.vHigh - b.vLow) * 0.5;
            const RegionMap::Box parts[4] = {{b.uLow, uMid, b.vLow, vMid},
                                             {uMid, b.uHigh, b.vLow, vMid},
                                             {b.uLow, uMid, vMid, b.vHigh},
                                             {uMid, b.uHigh, vMid, b.vHigh}};
            std::array<int, 4> children{};
            bool refused = false;
            for (std::size_t q = 0; q < 4 && !refused; ++q) {
                const auto first = order.begin() + static_cast<std::ptrdiff_t>(lo);
                // Moves the overlapping entries to the front and hands that part to the child. The
                // child reorders only within it, so the range still holds the same n entries for
                // the next quadrant, and a triangle can reach several. Leaf item order follows
                // from these moves, so the quadrants must be taken in this order.
                const auto split = std::partition(first, order.begin() + static_cast<std::ptrdiff_t>(hi),
                                                  [&](const Entry& e) { return overlaps(e.box, parts[q]); });
                const int overlapping = static_cast<int>(split - first);
                // Refuses when the parent had the same n triangles and this quadrant would take
                // them all again: two levels in a row would shed nothing. Nodes already added by
                // earlier quadrants here are removed by the caller.
                if (overlapping == n && parentCount == n)
                    return -1;
                children[q] = build(lo, lo + static_cast<std::size_t>(overlapping), parts[q], depth + 1, n);
                refused = children[q] == -1;
            }
            if (!refused) {
                Node inner;
                inner.count = -1;
                inner.children = children;
                nodes.push_back(inner);
                return static_cast<int>(nodes.size()) - 1;
            }
            // A child refused, so everything added below this node is dropped and the node becomes
            // a leaf with all n triangles.
            nodes.resize(noted);
        }
        Node leaf;
        leaf.count = n;
        for (std::size_t i = lo; i < hi; ++i)
            leaf.items.push_back(order[i].triangle);
        nodes.push_back(leaf);
        return static_cast<int>(nodes.size()) - 1;
    }
};

void expectSameMap(const std::vector<Triangle>& triangles) {
    SCOPED_TRACE("region map");
    const ReferenceMap expected(triangles);
    RegionMap map;
    map.build(triangles);
    // NaN does not equal itself, so two NaN bounds need their own test to count as the same.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(same(map.box().uLow, expected.box.uLow) && same(map.box().uHigh, expected.box.uHigh) &&
                same(map.box().vLow, expected.box.vLow) && same(map.box().vHigh, expected.box.vHigh));
    // Must stop on a mismatch, because the loop indexes both vectors by the reference's size.
    ASSERT_EQ(map.nodes().size(), expected.nodes.size());
    for (std::size_t i = 0; i < expected.nodes.size(); ++i) {
        const RegionMap::Node& node = map.nodes()[i];
        const ReferenceMap::Node& reference = expected.nodes[i];
        ASSERT_EQ(node.count, reference.count) << "node " << i;
        if (node.count < 0) {
            ASSERT_EQ(node.children, reference.children) << "node " << i;
            continue;
        }
        for (int k = 0; k < node.count; ++k)
            ASSERT_EQ(node.item(k), reference.items[static_cast<std::size_t>(k)]) << "node " << i << " item " << k;
    }
}

// A grid (equal centroid coordinates along its rows and columns) with damage: triangles
// doubled (equal keys), UVs unset or moved, corners not a number (keys that do not order),
// -0 beside 0, all of it shuffled.
std::vector<Triangle> damagedGrid(unsigned seed, int columns, int rows) {
    // The seed fixes the whole sequence of draws, so a failing seed can be run again with the same
    // library.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Triangle> triangles = planeGrid(columns, rows);
    // Taken before the loop appends duplicates, so the copies are not visited and damaged
    // themselves.
    const std::size_t count = triangles.size();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < count; ++i) {
        Triangle& t = triangles[i];
        const int roll = percent(random);
        if (roll < 5) {
            triangles.push_back(t);
            // The append may move the storage and leave t dangling, so nothing may use it
            // afterwards.
            continue;
        }
        if (roll < 8)
            t.corners[random() % 3].uv = kUnsetUV;
        else if (roll < 10)
            t.corners[random() % 3].uv.x += 0.37;
        else if (roll < 12)
            t.corners[random() % 3].position.y = nan;
        else if (roll < 13)
            t.corners[random() % 3].uv.y = nan;
        else if (roll < 30)
            for (MeshVertex& k : t.corners)
                k.position.y = -0.0;
        // The trees read stored centroids, so changed corners have no effect on their keys until
        // these are recomputed.
        t.computeCentroids();
        t.computeDerived();
    }
    // One draw decides for the whole mesh. It comes after the recomputation, which would overwrite
    // the signs set here. The test against 0.0 also matches -0.
    if (percent(random) < 20)  // a centroid exactly -0 beside others exactly 0
        for (Triangle& t : triangles)
            if (t.centroid.y == 0.0)
                t.centroid.y = percent(random) < 50 ? -0.0 : 0.0;
    std::shuffle(triangles.begin(), triangles.end(), random);
    return triangles;
}

}  // namespace

TEST(SearchBuild, TreesAndMapOfDamagedMeshesAreThoseOfTheReference) {
    std::mt19937 sizes(7);
    std::uniform_int_distribution<int> side(1, 30);
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<Triangle> triangles = damagedGrid(seed, side(sizes), side(sizes));
        expectSameTrees(triangles);
        expectSameMap(triangles);
        // An ASSERT in a helper ends only that helper, so the loop checks for itself and stops at
        // the first failing seed.
        if (::testing::Test::HasFailure())
            return;
    }
}

// Large enough that the trees build their halves on several threads.
TEST(SearchBuild, LargeMeshesBuildOnSeveralThreadsAsTheReference) {
    // Two triangles per square make 88,000, with long runs of equal centroid coordinates.
    const std::vector<Triangle> grid = planeGrid(220, 200);
    expectSameTrees(grid);
    expectSameMap(grid);
    const std::vector<Triangle> damaged = damagedGrid(11, 230, 190);
    expectSameTrees(damaged);
    expectSameMap(damaged);
}
