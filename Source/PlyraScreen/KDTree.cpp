/*
 * Sorts mesh triangles into a binary tree by their centroids, in space or in UV, and answers
 * nearest-triangle queries on it. Each level splits on one axis, cycling with depth, and building
 * and searching must cycle alike. The searches go down the side the point lies on, then look at
 * the node itself, and enter the other side only while the squared distance to the splitting plane
 * leaves room for a better result. Nodes live in one pool and point at each other, so the pool
 * must not move once they are linked.
 */
#include "PlyraScreen/KDTree.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/MeshScreen.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace PlyraScreen {

namespace {

// A coordinate as an integer whose order is the order the median selection wants: the
// numbers as they compare, -0 equal to 0, every not-a-number value equal to each other and
// after all numbers. (A plain comparison of the doubles with the not-a-number values put
// last gives the same outcome for every pair, so the selection moves the items the same way.)
std::int64_t orderedKey(double value) {
    // A not-a-number value compares false with everything, which would break the strict ordering
    // std::nth_element needs, so it gets the largest key, above that of infinity.
    if (std::isnan(value))
        return std::numeric_limits<std::int64_t>::max();
    value += 0.0;  // -0 becomes 0
    std::int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative doubles grow in magnitude as their lower bits grow, so the bits below the sign are
    // flipped: -2.0 then gets a smaller key than -1.0. Positive ones already order correctly as
    // integers.
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace

KDTree::KDTree(Space space) : m_space(space) {}

double KDTree::coordinate(const Triangle* triangle, int axis) const {
    if (m_space == Space::Position)
        return triangle->centroid[static_cast<std::size_t>(axis)];
    return triangle->uvCentroid[static_cast<std::size_t>(axis)];
}

double KDTree::squaredDistance(const Triangle* triangle, const Query& point) const {
    double sum = 0.0;
    for (int axis = 0; axis < axisCount(); ++axis) {
        const double d = coordinate(triangle, axis) - point[static_cast<std::size_t>(axis)];
        sum += d * d;
    }
    return sum;
}

void KDTree::build(const std::vector<const Triangle*>& references) {
    if (m_space == Space::Position)
        buildKeyed<3>(references);
    else
        buildKeyed<2>(references);
}

template <std::size_t Axes>
void KDTree::buildKeyed(const std::vector<const Triangle*>& references) {
    // Keys are worked out once and kept beside the pointers, so the selections need not read the
    // triangles again.
    std::vector<Keyed<Axes>> items;
    LargeMemory::resize(items, references.size());
    Common::parallelForRanges(0, static_cast<int>(references.size()), 65536, [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            const Triangle* triangle = references[static_cast<std::size_t>(i)];
            Keyed<Axes>& item = items[static_cast<std::size_t>(i)];
            item.triangle = triangle;
            for (std::size_t axis = 0; axis < Axes; ++axis)
                item.key[axis] = orderedKey(coordinate(triangle, static_cast<int>(axis)));
        }
    });
    LargeMemory::reserve(m_nodes, references.size(), true);
    // One node per triangle is set up before building, because build hands out addresses inside
    // this pool and later growth would leave them dangling.
    m_nodes.assign(references.size(), Node());
    m_maxDepth = 0;
    // The large ranges are split here; the subtrees below them are then built side by side.
    std::vector<Subtree> later;
    // Runs on the calling thread and links even the postponed subtrees, as their places are known.
    // With fewer than 32768 triangles nothing is split here and the whole tree becomes one entry
    // of later.
    m_root = build(items, 0, items.size(), 0, 0, m_maxDepth, &later);
    // Each task raises only its own depth counter, which avoids a shared write; the maximum is
    // taken afterwards.
    std::vector<int> depths(later.size(), 0);
    Common::parallelFor(0, static_cast<int>(later.size()), [&](int i) {
        const Subtree& t = later[static_cast<std::size_t>(i)];
        build(items, t.lo, t.hi, t.depth, t.place, depths[static_cast<std::size_t>(i)], nullptr);
    });
    for (const int depth : depths)
        m_maxDepth = std::max(m_maxDepth, depth);
    m_used = items.size();
}

// The nodes lie in the pool in pre-order, as one thread taking them one by one would place
// them: the node of [lo, hi) at `place`, its left subtree after it, its right subtree after
// that. With `later`, a range below the split size is not built but noted there (its node's
// place is known all the same); the tree is the same either way, as no range's build reads
// another's items.
template <std::size_t Axes>
KDTree::Node* KDTree::build(std::vector<Keyed<Axes>>& items, std::size_t lo, std::size_t hi, int depth,
                            std::size_t place, int& maxDepth, std::vector<Subtree>* later) {
    constexpr std::size_t kSplitBetweenThreads = 32768;
    if (lo >= hi)
        return nullptr;
    Node* node = &m_nodes[place];
    if (later && hi - lo < kSplitBetweenThreads) {
        later->push_back({lo, hi, place, depth});
        return node;
    }
    node->left = node->right = nullptr;
    if (hi - lo == 1) {
        node->item = items[lo].triangle;
        maxDepth = std::max(maxDepth, depth);
        return node;
    }
    const std::size_t axis = static_cast<std::size_t>(depth) % Axes;
    const std::size_t mid = lo + (hi - lo) / 2;
    // Puts the median at mid, with no larger key before it and no smaller one after it; equal keys
    // may end on either side.
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(lo), items.begin() + static_cast<std::ptrdiff_t>(mid),
                     items.begin() + static_cast<std::ptrdiff_t>(hi),
                     [axis](const Keyed<Axes>& a, const Keyed<Axes>& b) { return a.key[axis] < b.key[axis]; });
    node->item = items[mid].triangle;
    maxDepth = std::max(maxDepth, depth);
    // The left subtree holds mid - lo nodes, so the right one starts just past them: for 5 items
    // at place 0, mid is 2, the left takes places 1 and 2 and the right starts at 3.
    const std::size_t leftPlace = place + 1, rightPlace = place + 1 + (mid - lo);
    node->left = build(items, lo, mid, depth + 1, leftPlace, maxDepth, later);
    node->right = build(items, mid + 1, hi, depth + 1, rightPlace, maxDepth, later);
    return node;
}

KDTree::Node* KDTree::allocateNode(const Triangle* triangle) {
    // Throws instead of growing the pool, since moving the nodes would break the links between
    // them.
    if (m_used >= m_nodes.size())
        throw std::logic_error("out of room in KDTree");
    Node* node = &m_nodes[m_used++];
    node->item = triangle;
    node->left = nullptr;
    node->right = nullptr;
    return node;
}

void KDTree::nearest(const Node* node, int depth, const Query& point, double& best, const Triangle*& result) const {
    while (node) {
        const int axis = depth % axisCount();
        const double split = coordinate(node->item, axis);
        const bool nearIsLeft = point[static_cast<std::size_t>(axis)] < split;
        nearest(nearIsLeft ? node->left : node->right, depth + 1, point, best, result);
        const double d = squaredDistance(node->item, point);
        if (d < best) {
            best = d;
            result = node->item;
        }
        const double gap = point[static_cast<std::size_t>(axis)] - split;
        // The far side lies at least gap away. At x = 3 with the split at 5, gap squared is 4, so
        // a best of 1 rules it out. The negated form makes a not-a-number gap stop here too.
        if (!(gap * gap < best))
            return;
        node = nearIsLeft ? node->right : node->left;
        ++depth;
    }
}

const Triangle& KDTree::findNearest(const Point<double, 3>& point) const {
    if (!m_root)
        throw std::runtime_error("There are no values in the KDTree");
    double best = std::numeric_limits<double>::max();
    const Triangle* result = nullptr;
    nearest(m_root, 0, {point.x, point.y, point.z}, best, result);
    if (!result)  // only when every distance is not a number
        result = m_root->item;
    return *result;
}

// Kept in ascending squared distance with at most k entries, so back() is the one to beat.
struct KDTree::NearestList {
    std::vector<std::pair<const Triangle*, double>> entries;
};

void KDTree::kNearest(const Node* node, int depth, const Query& point, std::size_t k, NearestList& list) const {
    auto& entries = list.entries;
    while (node) {
        const int axis = depth % axisCount();
        const double split = coordinate(node->item, axis);
        const bool nearIsLeft = point[static_cast<std::size_t>(axis)] < split;
        kNearest(nearIsLeft ? node->left : node->right, depth + 1, point, k, list);
        const double d = squaredDistance(node->item, point);
        // k is at least 1 here, so back() exists whenever the list is full. With k = 2 and
        // distances 1 and 4, a new 2 drops the 4 and leaves 1, 2.
        if (entries.size() < k || entries.back().second > d) {
            if (entries.size() >= k)
                entries.pop_back();
            const auto place = std::upper_bound(entries.begin(), entries.end(), d,
                                                [](double value, const auto& entry) { return value < entry.second; });
            entries.insert(place, {node->item, d});
        }
        const double gap = point[static_cast<std::size_t>(axis)] - split;
        if (!(entries.size() < k || entries.back().second > gap * gap))
            return;
        node = nearIsLeft ? node->right : node->left;
        ++depth;
    }
}

std::vector<const Triangle*> KDTree::findKNearest(const Point<double, 3>& point, int k) const {
    std::vector<const Triangle*> result;
    if (k <= 0 || !m_root)
        return result;
    NearestList list;
    kNearest(m_root, 0, {point.x, point.y, point.z}, static_cast<std::size_t>(k), list);
    for (const auto& entry : list.entries)
        result.push_back(entry.first);
    return result;
}

struct KDTree::ContainingSearch {
    Point<double, 3> point;
    Query query;
    double tolerance;
    bool passed;
    const MeshScreen& screen;
    double best = std::numeric_limits<double>::max();
    const Triangle* result = nullptr;
};

// False when the search gave up: the point lies off the screen.
bool KDTree::containing(const Node* node, int depth, ContainingSearch& search) const {
    while (node) {
        const int axis = depth % axisCount();
        const double split = coordinate(node->item, axis);
        const bool nearIsLeft = search.query[static_cast<std::size_t>(axis)] < split;
        if (!containing(nearIsLeft ? node->left : node->right, depth + 1, search))
            return false;
        const Triangle& triangle = *node->item;
        const double d = squaredDistance(node->item, search.query);
        // Only a triangle that contains the point lowers best, so the search favours the
        // containing one with the nearest centroid. While none is found, best stays at its maximum
        // and ordinary gaps prune nothing.
        if (d < search.best) {
            double t = 0.0, s = 0.0, u = 0.0;
            Point<double, 3> hit;
            // Follows the triangle's normal through the point. t counts in lengths of that normal,
            // so the point must lie close to the triangle's plane as well as over it.
            if (triangle.intersectLine(search.point, search.point + triangle.normal, false, t, hit, s, u) &&
                std::abs(t) < search.tolerance) {
                search.best = d;
                search.result = node->item;
            } else if (!search.passed) {
                const Point<double, 2> q = triangle.uvAt(s, u);
                const Point<double, 2>& low = search.screen.getUVBoundsMin();
                const Point<double, 2>& high = search.screen.getUVBoundsMax();
                // The first miss decides whether the point is on the screen at all: its UV on the
                // missed triangle is tested against the bounds, then against the outline. Outside
                // either, the false return unwinds the entire search.
                if (q.x < low.x || q.x > high.x || q.y < low.y || q.y > high.y ||
                    !MeshScreen::pointWithinBoundary(search.screen.getBoundary().uvPoints, q)) {
                    search.result = nullptr;
                    return false;
                }
                search.passed = true;
            }
        }
        const double gap = search.query[static_cast<std::size_t>(axis)] - split;
        if (!(gap * gap < search.best))
            return true;
        node = nearIsLeft ? node->right : node->left;
        ++depth;
    }
    return true;
}

// Null stands alike for an empty tree, a point off the screen and a point that no triangle
// contains.
const Triangle* KDTree::findNearestContaining(const Point<double, 3>& point, double tolerance, bool passed,
                                              const MeshScreen& screen) const {
    if (!m_root)
        return nullptr;
    ContainingSearch search{point, {point.x, point.y, point.z}, tolerance, passed, screen};
    if (!containing(m_root, 0, search))
        return nullptr;
    return search.result;
}

KDTree::NearestIterator::NearestIterator(const KDTree& tree, const Point<double, 2>& uv)
    : m_tree(tree), m_point{uv.x, uv.y, 0.0} {
    descend(tree.m_root, 0);
}

const Triangle* KDTree::NearestIterator::current() const {
    return m_found.empty() ? nullptr : m_found.top().triangle;
}

void KDTree::NearestIterator::descend(const Node* node, int depth) {
    while (node) {
        const int axis = depth % m_tree.axisCount();
        const double split = m_tree.coordinate(node->item, axis);
        const bool nearIsLeft = m_point[static_cast<std::size_t>(axis)] < split;
        descend(nearIsLeft ? node->left : node->right, depth + 1);
        // The node is pushed before top() is read below, so the queue cannot be empty there.
        m_found.push({node->item, m_tree.squaredDistance(node->item, m_point)});
        const double gap = m_point[static_cast<std::size_t>(axis)] - split;
        const Node* far = nearIsLeft ? node->right : node->left;
        if (m_found.top().distance > gap * gap) {
            node = far;
            ++depth;
            continue;
        }
        // Nothing closer than the current top can lie there, so the subtree waits with gap squared
        // as the least distance it can offer. Its depth goes along to keep the split axis right.
        if (far)
            m_deferred.push({far, depth + 1, gap * gap});
        return;
    }
}

void KDTree::NearestIterator::advance() {
    if (m_found.empty())
        return;
    m_found.pop();
    if (!m_found.empty()) {
        // A waiting subtree whose bound lies below the next candidate's distance might hold a
        // nearer triangle, so it is opened first: against a distance of 9, bound 4 is opened and
        // bound 9 is not.
        while (!m_deferred.empty() && m_deferred.top().bound < m_found.top().distance) {
            // Copied before the pop, because descend may push to m_deferred while it runs.
            const Deferred next = m_deferred.top();
            m_deferred.pop();
            descend(next.node, next.depth);
        }
    } else if (!m_deferred.empty()) {
        const Deferred next = m_deferred.top();
        m_deferred.pop();
        descend(next.node, next.depth);
    }
}

}  // namespace PlyraScreen
