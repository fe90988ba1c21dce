/*
 * Finds the point nearest to a query position with a two-dimensional search tree, and puts point
 * sets into a strict order. build lets buildRange reorder a copy of the points and link the nodes
 * that takeNode hands out one after another. visit then descends with the same alternation by
 * depth, x on even and y on odd levels, so a change to that rule must be made in both.
 */
#include "PlyraControl/raster/KDTree.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <stdexcept>

// Smaller sets come first; equal sizes are decided by the first differing x, y or value. The same
// points in another order therefore count as another set.
bool ConstriantSetLess::operator()(const std::vector<ConstraintPoint>& a, const std::vector<ConstraintPoint>& b) const {
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x)
            return a[i].x < b[i].x;
        if (a[i].y != b[i].y)
            return a[i].y < b[i].y;
        if (a[i].value != b[i].value)
            return a[i].value < b[i].value;
    }
    return false;
}

IBlendConstraint::~IBlendConstraint() = default;

namespace Blending {

KDTree::KDTree() = default;

KDTree::KDTree(const std::vector<ConstraintPoint>& points) {
    build(points);
}

void KDTree::build(const std::vector<ConstraintPoint>& points) {
    std::vector<ConstraintPoint> working(points);
    // Sized in full before the first link is made: a later reallocation would leave m_root and the
    // child links dangling.
    m_nodes.assign(working.size(), Node());
    m_used = 0;
    m_depth = 0;
    m_root = buildRange(working, 0, working.size(), 0);
}

KDTree::Node* KDTree::takeNode(const ConstraintPoint& point) {
    if (static_cast<std::size_t>(m_used) >= m_nodes.size())
        throw std::logic_error("out of room in KDTree");
    Node& node = m_nodes[static_cast<std::size_t>(m_used++)];
    node.x = point.x;
    node.y = point.y;
    node.value = point.value;
    node.left = node.right = nullptr;
    return &node;
}

KDTree::Node* KDTree::buildRange(std::vector<ConstraintPoint>& points, std::size_t lo, std::size_t hi, int depth) {
    if (lo == hi)
        return nullptr;
    if (hi - lo == 1) {
        m_depth = std::max(m_depth, depth);
        return takeNode(points[lo]);
    }
    // Points level with the middle one on the axis may land on either side of it. Two points give
    // the upper one as node with a left child only.
    const std::size_t middle = lo + (hi - lo) / 2;
    const auto begin = points.begin();
    if (depth % 2 == 0) {
        std::nth_element(begin + static_cast<std::ptrdiff_t>(lo), begin + static_cast<std::ptrdiff_t>(middle),
                         begin + static_cast<std::ptrdiff_t>(hi),
                         [](const ConstraintPoint& a, const ConstraintPoint& b) { return a.x < b.x; });
    } else {
        std::nth_element(begin + static_cast<std::ptrdiff_t>(lo), begin + static_cast<std::ptrdiff_t>(middle),
                         begin + static_cast<std::ptrdiff_t>(hi),
                         [](const ConstraintPoint& a, const ConstraintPoint& b) { return a.y < b.y; });
    }
    Node* node = takeNode(points[middle]);
    node->left = buildRange(points, lo, middle, depth + 1);
    node->right = buildRange(points, middle + 1, hi, depth + 1);
    m_depth = std::max(m_depth, depth);
    return node;
}

void KDTree::visit(const Node* node, int depth, const Point<double, 2>& query, const Node*& best,
                   double& bestSquared) const {
    if (!node)
        return;
    const bool onX = depth % 2 == 0;
    const double q = onX ? query.x : query.y;
    const double c = onX ? node->x : node->y;
    // A query level with the split goes right; equal points on the left are still reached through
    // the far side while the best distance is above 0.
    const Node* nearChild = q < c ? node->left : node->right;
    const Node* farChild = q < c ? node->right : node->left;
    visit(nearChild, depth + 1, query, best, bestSquared);
    const double dx = node->x - query.x;
    const double dy = node->y - query.y;
    const double squared = dx * dx + dy * dy;
    if (squared < bestSquared) {
        bestSquared = squared;
        best = node;
    }
    if (bestSquared > (q - c) * (q - c))
        visit(farChild, depth + 1, query, best, bestSquared);
}

const KDTree::Node* KDTree::nearest(const Point<double, 2>& query, double& squaredDistance) const {
    const Node* best = nullptr;
    squaredDistance = DBL_MAX;
    visit(m_root, 0, query, best, squaredDistance);
    return best;
}

double KDTree::nearestValue(const Point<double, 2>& query, double largestDistance) const {
    if (!m_root)
        throw std::runtime_error("There are no values in the KDTree");
    double squared = DBL_MAX;
    const Node* best = nearest(query, squared);
    // The negated test also turns NaN into 0.5. A limit of 0 thus still accepts a point 0.4 away,
    // as 0.25 >= 0.16.
    if (!(largestDistance >= 0.5))
        largestDistance = 0.5;
    if (best && largestDistance * largestDistance >= squared)
        return best->value;
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace Blending
