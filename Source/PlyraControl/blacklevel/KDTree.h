#pragma once

#include "Common/Point.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
/// The answer is the first value the walk of the tree meets at the least distance. A search
/// finds the least distance and the values at it in a second index, small leaves split across
/// the widest side of their box (a flat outline's tree halves its points on z every third level,
/// and the walk must then look at both halves), and of those values answers the one the walk
/// would meet first; so it answers what the walk answers, ties included, in fewer steps.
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
        buildIndex();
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
        Ties ties;
        double least = bestSquared;
        if (!m_index.empty())
            gather(0, query, least, ties);
        if (ties.count == 0 || ties.count > ties.indices.size()) {
            // More values at the least distance than the list keeps (or none found): the walk.
            visit(m_root, 0, query, best, bestSquared);
            hint = std::size_t(best - m_nodes.data());
            return best->value;
        }
        std::size_t answer = ties.indices[0];
        for (std::size_t i = 1; i < ties.count; ++i)
            answer = metFirst(answer, ties.indices[i], query);
        hint = answer;
        return m_nodes[answer].value;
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

    // The squared distance from the query to the box from `low` to `high` (a node's subtree or
    // a box of the second index).
    static double boxSquared(const Point<double, 3>& low, const Point<double, 3>& high, const Point<double, 3>& q) {
        auto gap = [](double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); };
        const double dx = gap(q.x, low.x, high.x);
        const double dy = gap(q.y, low.y, high.y);
        const double dz = gap(q.z, low.z, high.z);
        return dx * dx + dy * dy + dz * dz;
    }

    void visit(const Node* node, int depth, const Point<double, 3>& query, const Node*& best,
               double& bestSquared) const {
        // Only a strictly nearer value replaces the best, so a subtree no nearer than it is passed.
        if (!node || boxSquared(node->low, node->high, query) >= bestSquared)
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

    // The values at the least distance found so far, by node index; `count` goes on past the
    // room of the list, so that a list that ran out of room shows.
    struct Ties {
        std::array<std::uint32_t, 32> indices;
        std::size_t count = 0;
    };
    // A value's position and its node's index, as the second index holds them.
    struct Entry {
        Point<double, 3> at;
        std::uint32_t node;
    };
    // A box of the second index around entries [begin, begin + count); a box of more than
    // LeafSize entries has two halves, the first right after it in the list.
    struct IndexBox {
        Point<double, 3> low;
        Point<double, 3> high;
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
        std::uint32_t second = 0;
    };
    static constexpr std::uint32_t LeafSize = 8;

    void buildIndex() {
        m_entries.clear();
        m_index.clear();
        if (m_nodes.empty() || m_nodes.size() > std::numeric_limits<std::uint32_t>::max())
            return;  // a tree too large for 32-bit indices keeps to the walk
        m_entries.reserve(m_nodes.size());
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            m_entries.push_back({kdTreePosition(m_nodes[i].value), std::uint32_t(i)});
        buildIndexRange(0, std::uint32_t(m_entries.size()));
    }

    std::uint32_t buildIndexRange(std::uint32_t begin, std::uint32_t end) {
        IndexBox box{m_entries[begin].at, m_entries[begin].at, begin, end - begin, 0};
        for (std::uint32_t i = begin + 1; i < end; ++i) {
            const Point<double, 3>& p = m_entries[i].at;
            box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
            box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
        }
        const std::uint32_t at = std::uint32_t(m_index.size());
        m_index.push_back(box);
        if (end - begin > LeafSize) {
            const double sx = box.high.x - box.low.x, sy = box.high.y - box.low.y, sz = box.high.z - box.low.z;
            const int axis = sx >= sy && sx >= sz ? 0 : (sy >= sz ? 1 : 2);
            const std::uint32_t mid = begin + (end - begin) / 2;
            std::nth_element(m_entries.begin() + std::ptrdiff_t(begin), m_entries.begin() + std::ptrdiff_t(mid),
                             m_entries.begin() + std::ptrdiff_t(end), [axis](const Entry& a, const Entry& b) {
                                 return coordinate(a.at, axis) < coordinate(b.at, axis);
                             });
            buildIndexRange(begin, mid);
            const std::uint32_t second = buildIndexRange(mid, end);
            m_index[at].second = second;
        }
        return at;
    }

    // Lowers `least` to the squared distance of every nearer value in the box and lists the
    // values at it. A box is passed over only when farther than `least`, so that no value at
    // the least distance is missed; the nearer half is looked at first.
    void gather(std::uint32_t at, const Point<double, 3>& q, double& least, Ties& ties) const {
        const IndexBox& box = m_index[at];
        if (box.count <= LeafSize) {
            for (std::uint32_t i = box.begin; i < box.begin + box.count; ++i) {
                const double squared = squaredDistance(q, m_entries[i].at);
                if (squared < least) {
                    least = squared;
                    ties.indices[0] = m_entries[i].node;
                    ties.count = 1;
                } else if (squared == least) {
                    if (ties.count < ties.indices.size())
                        ties.indices[ties.count] = m_entries[i].node;
                    ++ties.count;
                }
            }
            return;
        }
        const std::uint32_t first = at + 1, second = box.second;
        const double toFirst = boxSquared(m_index[first].low, m_index[first].high, q);
        const double toSecond = boxSquared(m_index[second].low, m_index[second].high, q);
        const std::uint32_t nearer = toFirst <= toSecond ? first : second;
        const std::uint32_t farther = toFirst <= toSecond ? second : first;
        if (std::min(toFirst, toSecond) <= least)
            gather(nearer, q, least, ties);
        if (std::max(toFirst, toSecond) <= least)
            gather(farther, q, least, ties);
    }

    // Of two nodes, the one that the walk for the query meets first. The nodes lie in the order
    // they were made, each followed by its first subtree of (count / 2) nodes and then its
    // second; the walk takes the side of the query first, then the node, then the other side.
    std::size_t metFirst(std::size_t u, std::size_t v, const Point<double, 3>& q) const {
        std::size_t node = 0, count = m_nodes.size();
        for (int depth = 0;; ++depth) {
            const int axis = depth % 3;
            const bool firstIsNear = coordinate(q, axis) - coordinate(kdTreePosition(m_nodes[node].value), axis) < 0;
            const std::size_t firstCount = count / 2, second = node + 1 + firstCount;
            if (u == node)
                return (v < second) == firstIsNear ? v : u;
            if (v == node)
                return (u < second) == firstIsNear ? u : v;
            const bool uFirst = u < second;
            if (uFirst != (v < second))
                return uFirst == firstIsNear ? u : v;
            if (uFirst) {
                node = node + 1;
                count = firstCount;
            } else {
                node = second;
                count = count - firstCount - 1;
            }
        }
    }

    Node* m_root = nullptr;
    std::vector<Node> m_nodes;
    std::vector<Entry> m_entries;   // the second index's values, in the order of its boxes
    std::vector<IndexBox> m_index;  // its boxes, each before its halves
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    int m_depth = 0;
};

}  // namespace BlackLevelBlending
