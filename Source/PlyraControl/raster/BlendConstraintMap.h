#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/BlendConstraint.h"
#include "PlyraControl/raster/KDTree.h"
#include <cstdint>

/// Constraints made from explicit points and polylines with values: single points become rings
/// of points around them, polylines runs of interpolated points. Immutable after construction.
class PLYRACONTROL_EXPORT BlendConstraintMap : public IBlendConstraint {
public:
    /// Each list of one point adds a ring of `radius` around it, each longer list its polyline.
    /// `thick` doubles the rings (radius + 0.5 and radius - 0.5) and widens the polylines.
    BlendConstraintMap(std::uint32_t width, std::uint32_t height, const ConstraintPolylineSet& polylines, bool thick,
                       double radius);
    /// Each point adds a ring when the radius is above 0, else itself. HalvaneException "Cannot
    /// create a blender of zero size " for a width or height not above 0.
    BlendConstraintMap(std::uint32_t width, std::uint32_t height, const std::vector<ConstraintPoint>& points,
                       bool thick, double radius);
    ~BlendConstraintMap() override;

    double getNearestConstraintValue(const Point<double, 2>& point, double largestDistance) const override;
    double applyAllConstraints(const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) const override;
    std::size_t getNumConstraints() const override { return m_tree.size(); }
    Point<int, 2> getResolution() const override { return {static_cast<int>(m_width), static_cast<int>(m_height)}; }
    const Blending::KDTree& getTree() const { return m_tree; }

    /// The points of a ring (two with `thick`) of `radius` around the centre.
    static void addRing(std::vector<ConstraintPoint>& out, const ConstraintPoint& centre, double radius, bool thick);
    /// The points of a polyline: its points and the interpolated ones between them.
    static void addPolyline(std::vector<ConstraintPoint>& out, const std::vector<ConstraintPoint>& polyline,
                            bool thick);

private:
    Blending::KDTree m_tree;
    std::uint32_t m_width;
    std::uint32_t m_height;
    bool m_thick;
};

/// Writes the nodes of a tree into the scaler's lattice (the rule of applyAllConstraints).
PLYRACONTROL_EXPORT double applyConstraintNodes(const Blending::KDTree& tree,
                                                const std::shared_ptr<Lattice::LatticeViewScaler>& scaler);
