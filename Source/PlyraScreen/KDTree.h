#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/Triangle.h"
#include "Common/Point.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

namespace PlyraScreen {

class MeshScreen;

/// A balanced k-d tree over mesh triangles, keyed by their 3-D centroids (three axes) or
/// their UV centroids (two axes). It holds references into the mesh's triangle list, valid
/// until that list changes; the nodes come from one pool sized to the triangle count.
/// Queries only read the tree, so any number of threads may query at once between builds.
class PLYRASCREEN_EXPORT KDTree {
public:
    enum class Space { Position, UV };

    struct Node {
        const Triangle* item = nullptr;
        Node* left = nullptr;
        Node* right = nullptr;
    };

    explicit KDTree(Space space);
    KDTree(const KDTree&) = delete;
    KDTree& operator=(const KDTree&) = delete;

    /// Rebuilds the tree over the references (pool resized to their number and used up): each
    /// node splits its range at the median of its axis. Large trees are built on several of
    /// oneTBB's threads; the tree is the same.
    void build(const std::vector<const Triangle*>& references);
    /// The next pool node, holding `triangle`; std::logic_error "out of room in KDTree" when
    /// the pool is used up.
    Node* allocateNode(const Triangle* triangle);

    /// The triangle whose centroid is nearest (ties: the one met first in the descent);
    /// std::runtime_error "There are no values in the KDTree" on an empty tree.
    const Triangle& findNearest(const Point<double, 3>& point) const;
    /// Up to k triangles, nearest first.
    std::vector<const Triangle*> findKNearest(const Point<double, 3>& point, int k) const;
    /// The nearest-centroid triangle whose plane lies within `tolerance` of the point and
    /// which contains its projection; null when there is none. Unless `passed`, the search
    /// gives up at once when the first candidate's projection falls outside the screen's UV
    /// bounds or outline (the point is off the screen).
    const Triangle* findNearestContaining(const Point<double, 3>& point, double tolerance, bool passed,
                                          const MeshScreen& screen) const;

    /// The greatest node depth of the last build (the root is at depth 0).
    int maxDepth() const { return m_maxDepth; }
    bool empty() const { return m_root == nullptr; }
    const Node* root() const { return m_root; }

    /// Walks a UV tree's triangles by increasing distance of their UV centroid from a point
    /// (best first; after the found triangles run out one deferred subtree is opened at a time).
    class PLYRASCREEN_EXPORT NearestIterator {
    public:
        NearestIterator(const KDTree& tree, const Point<double, 2>& uv);
        /// The current triangle; null at the end.
        const Triangle* current() const;
        void advance();
        bool atEnd() const { return m_found.empty(); }

    private:
        struct Found {
            const Triangle* triangle;
            double distance;
            bool operator>(const Found& o) const { return distance > o.distance; }
        };
        struct Deferred {
            const Node* node;
            int depth;
            double bound;
            bool operator>(const Deferred& o) const { return bound > o.bound; }
        };
        void descend(const Node* node, int depth);

        const KDTree& m_tree;
        std::array<double, 3> m_point;
        std::priority_queue<Found, std::vector<Found>, std::greater<Found>> m_found;
        std::priority_queue<Deferred, std::vector<Deferred>, std::greater<Deferred>> m_deferred;
    };

private:
    using Query = std::array<double, 3>;

    // A reference with its coordinates copied beside it, so that the median selection does
    // not chase every triangle through memory. The coordinates are kept as integers that
    // order as the coordinates do (see orderedKey in the source).
    template <std::size_t Axes>
    struct Keyed {
        std::array<std::int64_t, Axes> key;
        const Triangle* triangle;
    };
    template <std::size_t Axes>
    void buildKeyed(const std::vector<const Triangle*>& references);
    // A subtree left for later: the node of [lo, hi) at `place`, at `depth`.
    struct Subtree {
        std::size_t lo, hi, place;
        int depth;
    };
    template <std::size_t Axes>
    Node* build(std::vector<Keyed<Axes>>& items, std::size_t lo, std::size_t hi, int depth, std::size_t place,
                int& maxDepth, std::vector<Subtree>* later);

    int axisCount() const { return m_space == Space::Position ? 3 : 2; }
    double coordinate(const Triangle* triangle, int axis) const;
    double squaredDistance(const Triangle* triangle, const Query& point) const;

    void nearest(const Node* node, int depth, const Query& point, double& best, const Triangle*& result) const;
    struct NearestList;
    void kNearest(const Node* node, int depth, const Query& point, std::size_t k, NearestList& list) const;
    struct ContainingSearch;
    bool containing(const Node* node, int depth, ContainingSearch& search) const;

    Space m_space;
    Node* m_root = nullptr;
    std::vector<Node> m_nodes;
    std::size_t m_used = 0;
    int m_maxDepth = 0;
};

}  // namespace PlyraScreen
