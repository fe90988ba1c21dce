#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/BlendConstraint.h"
#include <cstddef>
#include <memory>
#include <vector>

namespace Blending {

/// A two-dimensional search tree over the points of a constraint set. All nodes live in one
/// array sized once to the number of points, in pre-order (a node, its left subtree, its right
/// subtree). Queries only read, so they may run on several threads at once.
class PLYRACONTROL_EXPORT KDTree {
public:
    struct Node {
        double x = 0.0;
        double y = 0.0;
        double value = 0.0;
        Node* left = nullptr;
        Node* right = nullptr;
    };

    KDTree();
    /// Builds the tree over the points: each subtree splits its range at the middle element on
    /// x (even depth) or y (odd depth).
    explicit KDTree(const std::vector<ConstraintPoint>& points);
    KDTree(const KDTree&) = delete;
    KDTree& operator=(const KDTree&) = delete;

    void build(const std::vector<ConstraintPoint>& points);

    /// The nearest point's value when it lies within the distance (raised to 0.5), else a quiet
    /// NaN; among equally near points the first one reached wins. std::runtime_error "There are
    /// no values in the KDTree" when the tree is empty.
    double nearestValue(const Point<double, 2>& query, double largestDistance) const;
    /// The nearest node (null for an empty tree) and its squared distance.
    const Node* nearest(const Point<double, 2>& query, double& squaredDistance) const;

    const std::vector<Node>& nodes() const { return m_nodes; }
    std::size_t size() const { return m_nodes.size(); }
    const Node* root() const { return m_root; }
    /// The depth of the deepest node (the root has depth 0).
    int depth() const { return m_depth; }

private:
    Node* takeNode(const ConstraintPoint& point);
    Node* buildRange(std::vector<ConstraintPoint>& points, std::size_t lo, std::size_t hi, int depth);
    void visit(const Node* node, int depth, const Point<double, 2>& query, const Node*& best,
               double& bestSquared) const;

    Node* m_root = nullptr;
    std::vector<Node> m_nodes;
    int m_used = 0;
    int m_depth = 0;
};

}  // namespace Blending
