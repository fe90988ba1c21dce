#pragma once

#include "Common/Point.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace BlackLevelBlending {

/// The position a value is sorted by: the point itself, or a value's `screenPoint`.
inline const Point<double, 3>& kdTreePosition(const Point<double, 3>& point) {
    return point;
}
template <typename V>
const Point<double, 3>& kdTreePosition(const V& value) {
    return value.screenPoint;
}

/// A three-dimensional search tree over screen points (or values carrying a `screenPoint`),
/// splitting on x, y, z in turn. All nodes live in one array reserved for exactly as many
/// nodes as values. Built once; `nearest` only reads and may run on several threads at once
/// (each with a hint of its own).
/// Each node also keeps the box around its subtree, so that a search passes over subtrees
/// that cannot hold a strictly nearer value (outline points of a flat screen share one z, so
/// the splitting planes alone would prune nothing on that axis); the answer is the same.
template <typename V>
class KDTree {
public:
    struct Node {
        V value{};
        Node* first = nullptr;
        Node* second = nullptr;
        Point<double, 3> low;   ///< the smallest coordinates in the subtree
        Point<double, 3> high;  ///< the largest coordinates in the subtree
    };

    KDTree() = default;
    explicit KDTree(std::vector<V> values) { build(std::move(values)); }
    // Nodes point into the array; a move keeps the array's storage, a copy would not.
    KDTree(KDTree&&) noexcept = default;
    KDTree& operator=(KDTree&&) noexcept = default;
    KDTree(const KDTree&) = delete;
    KDTree& operator=(const KDTree&) = delete;

    void build(std::vector<V> values) {
        m_nodes.clear();
        m_nodes.reserve(values.size());
        m_capacity = values.size();
        m_used = 0;
        m_depth = 0;
        m_root = buildRange(values, 0, values.size(), 0);
    }

    /// The stored value nearest to the query (squared Euclidean distance); of equally near
    /// values the first one found stays. std::runtime_error on a tree without values.
    const V& nearest(const Point<double, 3>& query) const {
        std::size_t noHint = std::numeric_limits<std::size_t>::max();
        return nearest(query, noHint);
    }

    /// The same value, the search bounded from the start by the distance to the value at index
    /// `hint` (an index an earlier search answered, any index below size(); one beyond it is
    /// ignored). A query near the last one then passes over most of the tree at once; the answer,
    /// ties included, is the one without the hint. `hint` is set to the answer's index.
    const V& nearest(const Point<double, 3>& query, std::size_t& hint) const {
        if (!m_root)
            throw std::runtime_error("There are no values in the KDTree");
        const Node* best = nullptr;
        double bestSquared = std::numeric_limits<double>::max();
        if (hint < m_used) {
            // Just above the hint's distance, so that the hint itself, or an equally near value
            // met before it, is still taken: a value replaces the best only when strictly nearer.
            // Each subtree the tighter bound passes over holds nothing strictly nearer than the
            // best at that point of the walk, which was met before it; so the first value of the
            // walk at the least distance is the answer, as without the bound.
            // A distance that is no bound (not a number, or not below the start) is not used.
            // The bound is a normal number: where a library has set the processor to read
            // subnormal numbers as 0, a subnormal bound would pass over a value at distance 0.
            const double squared = squaredDistance(query, kdTreePosition(m_nodes[hint].value));
            if (squared < bestSquared)
                bestSquared = std::max(std::nextafter(squared, bestSquared), 2.0 * std::numeric_limits<double>::min());
        }
        visit(m_root, 0, query, best, bestSquared);
        hint = std::size_t(best - m_nodes.data());
        return best->value;
    }

    const Node* root() const { return m_root; }
    std::size_t size() const { return m_used; }
    bool empty() const { return m_used == 0; }
    /// The largest depth at which a node was made (the root has depth 0).
    int depth() const { return m_depth; }

private:
    static double coordinate(const Point<double, 3>& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
    static double squaredDistance(const Point<double, 3>& query, const Point<double, 3>& at) {
        const double dx = query.x - at.x, dy = query.y - at.y, dz = query.z - at.z;
        return dx * dx + dy * dy + dz * dz;
    }

    Node* takeNode(V value) {
        if (m_used >= m_capacity)
            throw std::logic_error("out of room in KDTree");
        const Point<double, 3> at = kdTreePosition(value);
        m_nodes.push_back(Node{std::move(value), nullptr, nullptr, at, at});
        ++m_used;
        return &m_nodes.back();
    }

    Node* buildRange(std::vector<V>& values, std::size_t lo, std::size_t hi, int depth) {
        if (lo >= hi)
            return nullptr;
        m_depth = std::max(m_depth, depth);
        if (hi - lo == 1)
            return takeNode(values[lo]);
        const int axis = depth % 3;
        const std::size_t mid = lo + (hi - lo) / 2;
        auto less = [axis](const V& a, const V& b) {
            return coordinate(kdTreePosition(a), axis) < coordinate(kdTreePosition(b), axis);
        };
        if (hi - lo <= 32) {
            // Small ranges are sorted whole by insertion, which keeps equal values in order.
            for (std::size_t i = lo + 1; i < hi; ++i)
                for (std::size_t j = i; j > lo && less(values[j], values[j - 1]); --j)
                    std::swap(values[j], values[j - 1]);
        } else {
            std::nth_element(values.begin() + std::ptrdiff_t(lo), values.begin() + std::ptrdiff_t(mid),
                             values.begin() + std::ptrdiff_t(hi), less);
        }
        Node* node = takeNode(values[mid]);
        node->first = buildRange(values, lo, mid, depth + 1);
        node->second = buildRange(values, mid + 1, hi, depth + 1);
        for (const Node* child : {node->first, node->second})
            if (child) {
                node->low = {std::min(node->low.x, child->low.x), std::min(node->low.y, child->low.y),
                             std::min(node->low.z, child->low.z)};
                node->high = {std::max(node->high.x, child->high.x), std::max(node->high.y, child->high.y),
                              std::max(node->high.z, child->high.z)};
            }
        return node;
    }

    // The squared distance from the query to the node's subtree box.
    static double boxSquared(const Node* node, const Point<double, 3>& q) {
        auto gap = [](double v, double low, double high) { return v < low ? low - v : (v > high ? v - high : 0.0); };
        const double dx = gap(q.x, node->low.x, node->high.x);
        const double dy = gap(q.y, node->low.y, node->high.y);
        const double dz = gap(q.z, node->low.z, node->high.z);
        return dx * dx + dy * dy + dz * dz;
    }

    void visit(const Node* node, int depth, const Point<double, 3>& query, const Node*& best,
               double& bestSquared) const {
        // Only a strictly nearer value replaces the best, so a subtree no nearer than it is passed.
        if (!node || boxSquared(node, query) >= bestSquared)
            return;
        const int axis = depth % 3;
        const Point<double, 3>& at = kdTreePosition(node->value);
        const double delta = coordinate(query, axis) - coordinate(at, axis);
        const Node* nearSide = delta < 0 ? node->first : node->second;
        const Node* farSide = delta < 0 ? node->second : node->first;
        visit(nearSide, depth + 1, query, best, bestSquared);
        const double squared = squaredDistance(query, at);
        if (squared < bestSquared) {
            bestSquared = squared;
            best = node;
        }
        if (delta * delta < bestSquared)
            visit(farSide, depth + 1, query, best, bestSquared);
    }

    Node* m_root = nullptr;
    std::vector<Node> m_nodes;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    int m_depth = 0;
};

}  // namespace BlackLevelBlending
