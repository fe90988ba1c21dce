/*
 * Builds a quadtree by reordering one array of triangle boxes and then descends it to find the
 * triangle holding a UV point. build() fills m_order and m_box, buildNode() appends nodes children
 * first, and find() starts at the last node, which is therefore the root. A triangle is listed in
 * each quadrant its box meets, so find() follows a single path without backtracking.
 */
#include "PlyraScreen/RegionMap.h"

#include "PlyraScreen/LargeMemory.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <climits>
#include <limits>

namespace PlyraScreen {

namespace {

// Boxes that only touch overlap too: a triangle whose box ends on a dividing line is listed on
// both sides of it, so find() may send a point on the line either way.
bool overlaps(const RegionMap::Box& a, const RegionMap::Box& b) {
    return !(a.uHigh < b.uLow || b.uHigh < a.uLow || a.vHigh < b.vLow || b.vHigh < a.vLow);
}

}  // namespace

bool RegionMap::containsUV(const Triangle& triangle, const Point<double, 2>& uv) {
    const double det = triangle.uvDeterminant;
    if (det == 0.0)
        return false;
    // Solves uv - corner 0 = s x uvEdge1 + t x uvEdge2 by Cramer's rule. Edges and corners count
    // as inside, so neighbouring triangles both claim a shared edge.
    const double a = uv.x - triangle.corners[0].uv.x;
    const double b = uv.y - triangle.corners[0].uv.y;
    const double s = (a * triangle.uvEdge2.y - b * triangle.uvEdge2.x) / det;
    const double t = (b * triangle.uvEdge1.x - a * triangle.uvEdge1.y) / det;
    return s >= 0.0 && t >= 0.0 && s + t <= 1.0;
}

// The order is a contract with find(): bit 0 of the index is the high u half, bit 1 the high v
// half.
std::array<RegionMap::Box, 4> RegionMap::quadrants(const Box& box) {
    const double uMid = box.uLow + (box.uHigh - box.uLow) * 0.5;
    const double vMid = box.vLow + (box.vHigh - box.vLow) * 0.5;
    return {{{box.uLow, uMid, box.vLow, vMid},
             {uMid, box.uHigh, box.vLow, vMid},
             {box.uLow, uMid, vMid, box.vHigh},
             {uMid, box.uHigh, vMid, box.vHigh}}};
}

void RegionMap::build(const std::vector<Triangle>& triangles) {
    m_nodes.clear();
    const double most = std::numeric_limits<double>::max();
    const std::size_t n = triangles.size();
    LargeMemory::resize(m_order, n);
    // Each triangle's UV box on all threads, then their union in the triangles' order.
    Common::parallelForRanges(0, static_cast<int>(n), 65536, [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            const Triangle& triangle = triangles[static_cast<std::size_t>(i)];
            Box box{most, -most, most, -most};
            for (const MeshVertex& corner : triangle.corners) {
                box.uLow = std::min(box.uLow, corner.uv.x);
                box.uHigh = std::max(box.uHigh, corner.uv.x);
                box.vLow = std::min(box.vLow, corner.uv.y);
                box.vHigh = std::max(box.vHigh, corner.uv.y);
            }
            // Each index writes its own slot, so the threads need no lock.
            m_order[static_cast<std::size_t>(i)] = {box, &triangle};
        }
    });
    m_box = {most, -most, most, -most};
    for (const Entry& entry : m_order) {
        const Box& box = entry.box;
        m_box.uLow = std::min(m_box.uLow, box.uLow);
        m_box.uHigh = std::max(m_box.uHigh, box.uHigh);
        m_box.vLow = std::min(m_box.vLow, box.vLow);
        m_box.vHigh = std::max(m_box.vHigh, box.vHigh);
    }
    // A map of a regular mesh holds 0.7 to 1 nodes per triangle; room that is not used is
    // never touched, so it costs no memory.
    LargeMemory::reserve(m_nodes, n + 16, false);
    // INT_MAX as the parent's count keeps the root from being refused. An empty list still yields
    // one leaf of no triangles.
    buildNode(0, m_order.size(), m_box, 1, INT_MAX);
    std::vector<Entry>().swap(m_order);
}

int RegionMap::appendLeaf(std::size_t lo, std::size_t hi) {
    Node& leaf = m_nodes.emplace_back();
    leaf.count = static_cast<int>(hi - lo);
    if (leaf.count > 8) {
        leaf.overflow.resize(hi - lo);
        for (std::size_t i = lo; i < hi; ++i)
            leaf.overflow[i - lo] = m_order[i].triangle;
    } else {
        for (std::size_t i = lo; i < hi; ++i)
            leaf.local[i - lo] = m_order[i].triangle;
    }
    return static_cast<int>(m_nodes.size()) - 1;
}

// Returns the index of the node made for m_order[lo, hi), or kRefused, which makes the caller a
// leaf instead.
int RegionMap::buildNode(std::size_t lo, std::size_t hi, const Box& box, int depth, int parentCount) {
    const int n = static_cast<int>(hi - lo);
    if (n > 8 && depth < 18) {
        const std::size_t noted = m_nodes.size();
        const std::array<Box, 4> parts = quadrants(box);
        std::array<int, 4> children{};
        bool refused = false;
        for (std::size_t q = 0; q < 4 && !refused; ++q) {
            const auto first = m_order.begin() + static_cast<std::ptrdiff_t>(lo);
            const auto last = m_order.begin() + static_cast<std::ptrdiff_t>(hi);
            // Moves the overlapping entries to the front. The recursion permutes only that prefix,
            // so [lo, hi) keeps the same entries for the next quadrant.
            const auto split =
                std::partition(first, last, [&](const Entry& entry) { return overlaps(entry.box, parts[q]); });
            const int overlapping = static_cast<int>(split - first);
            // Nine triangles around one point show this: the root passes all 9 to a child, a
            // quadrant of that child again keeps 9, the child refuses, and the root becomes a leaf
            // of 9. Nodes already added here are dropped by the caller's resize.
            if (overlapping == n && parentCount == n)
                return kRefused;  // this node cannot shed any of its parent's triangles
            children[q] = buildNode(lo, lo + static_cast<std::size_t>(overlapping), parts[q], depth + 1, n);
            refused = children[q] == kRefused;
        }
        if (!refused) {
            // Appended only after the recursion, which can reallocate m_nodes and would leave an
            // earlier reference dangling.
            Node& inner = m_nodes.emplace_back();
            inner.count = -1;
            inner.children = children;
            return static_cast<int>(m_nodes.size()) - 1;
        }
        m_nodes.resize(noted);  // give up the split
    }
    return appendLeaf(lo, hi);
}

RegionMap::Found RegionMap::find(const Point<double, 2>& uv) const {
    Found result;
    if (m_nodes.empty())
        return result;
    int index = static_cast<int>(m_nodes.size()) - 1;
    Box box = m_box;
    while (m_nodes[static_cast<std::size_t>(index)].count < 0) {
        const Node& node = m_nodes[static_cast<std::size_t>(index)];
        // Boxes are not stored in nodes; the same arithmetic as in the build reproduces the same
        // dividing lines.
        const std::array<Box, 4> parts = quadrants(box);
        const double uMid = parts[0].uHigh;
        const double vMid = parts[0].vHigh;
        // In a box of 0..1 by 0..1, uv (0.75, 0.5) gives 0 + 1, quadrant 1: a point on a middle
        // line goes to the low side.
        const int quadrant = (uv.y <= vMid ? 0 : 2) + (uv.x <= uMid ? 0 : 1);
        box = parts[static_cast<std::size_t>(quadrant)];
        index = node.children[static_cast<std::size_t>(quadrant)];
    }
    const Node& leaf = m_nodes[static_cast<std::size_t>(index)];
    for (int i = 0; i < leaf.count; ++i) {
        const Triangle* triangle = leaf.item(i);
        if (containsUV(*triangle, uv)) {
            result.found = true;
            result.triangle = triangle;
            return result;
        }
    }
    return result;
}

}  // namespace PlyraScreen
