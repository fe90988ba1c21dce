#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/Triangle.h"
#include <array>
#include <vector>

namespace PlyraScreen {

/// A quadtree over UV space that finds the mesh triangle containing a screen coordinate.
/// Leaves hold up to 8 triangles (or more where a quadrant cannot shed any); splitting stops
/// at depth 18. It holds references into the mesh's triangle list, valid until that list
/// changes; it is only read between rebuilds.
class PLYRASCREEN_EXPORT RegionMap {
public:
    struct Box {
        double uLow, uHigh, vLow, vHigh;
    };

    struct Node {
        /// -1: an inner node with four children; 0 or more: a leaf of that many triangles.
        int count = 0;
        std::array<int, 4> children{};
        std::array<const Triangle*, 8> local{};
        std::vector<const Triangle*> overflow;  // the triangles of a leaf of more than 8

        const Triangle* item(int i) const {
            return count > 8 ? overflow[static_cast<std::size_t>(i)] : local[static_cast<std::size_t>(i)];
        }
    };

    struct Found {
        bool found = false;
        const Triangle* triangle = nullptr;
    };

    /// Rebuilds the map over the triangles.
    void build(const std::vector<Triangle>& triangles);
    /// The first triangle of the leaf holding uv that contains it. Only for a map with nodes
    /// and a uv inside box().
    Found find(const Point<double, 2>& uv) const;

    const Box& box() const { return m_box; }
    const std::vector<Node>& nodes() const { return m_nodes; }
    bool empty() const { return m_nodes.empty(); }

    /// Whether uv lies in the triangle (barycentric test without tolerance); false for a
    /// triangle degenerate in UV.
    static bool containsUV(const Triangle& triangle, const Point<double, 2>& uv);

private:
    static constexpr int kRefused = -1;
    int buildNode(std::size_t lo, std::size_t hi, const Box& box, int depth, int parentCount);
    int appendLeaf(std::size_t lo, std::size_t hi);
    static std::array<Box, 4> quadrants(const Box& box);

    Box m_box{0, 0, 0, 0};
    std::vector<Node> m_nodes;
    // Working data of a build: each triangle beside its UV box, reordered by the
    // partitions (the box travels with it, so the partitions read memory in order).
    struct Entry {
        Box box;
        const Triangle* triangle;
    };
    std::vector<Entry> m_order;
};

}  // namespace PlyraScreen
