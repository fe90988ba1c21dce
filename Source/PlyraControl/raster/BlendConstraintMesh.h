#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/BlendConstraint.h"
#include "PlyraControl/raster/KDTree.h"
#include <memory>
#include <vector>

namespace PlyraScreen {
class OBJScreen;
class IScreenGeometry;
struct Triangle;
}  // namespace PlyraScreen

/// Constraints made from the triangle mesh of a custom planar layout: the edges of every
/// triangle are rasterised, and every pixel on an edge takes the value that the layout maps it
/// to. The mesh itself is not kept. Immutable after construction.
class PLYRACONTROL_EXPORT BlendConstraintMesh : public IBlendConstraint {
public:
    /// Where the constraints lie and what they hold.
    enum MappingDirection : int {
        UVToChannelX = 0,  ///< at UV grid pixels: the layout x they map to
        UVToChannelY = 1,  ///< at UV grid pixels: the layout z they map to
        ChannelToU = 2,    ///< at layout positions (x, z): u times the UV width
        ChannelToV = 3,    ///< at layout positions (x, z): v times the UV height
    };

    /// HalvaneException "Cannot create a blender of zero size " for a UV size below 1, "Invalid
    /// Layout Tessaltion" for a layout without triangles, "Invalid Custom Planar Layout File
    /// Specified" for a layout that does not touch the plane y = 0.
    BlendConstraintMesh(const std::shared_ptr<PlyraScreen::OBJScreen>& layout, MappingDirection direction,
                        Point<int, 2> channelSize, Point<int, 2> uvSize);
    ~BlendConstraintMesh() override;

    double getNearestConstraintValue(const Point<double, 2>& point, double largestDistance) const override;
    double applyAllConstraints(const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) const override;
    std::size_t getNumConstraints() const override { return m_tree.size(); }
    /// The channel size plus 1 for directions 2 and 3, the UV size plus 1 for 0 and 1.
    Point<int, 2> getResolution() const override { return m_resolution; }
    const Blending::KDTree& getTree() const { return m_tree; }

protected:
    /// The three edges of every triangle (third to first corner, first to second, second to
    /// third) in the direction's coordinates, each edge once whatever its direction.
    static ConstraintPolylineSet generateEdgeSetsFromTriangles(const std::vector<PlyraScreen::Triangle>& triangles,
                                                               MappingDirection direction, Point<int, 2> uvSize);
    /// Adds the two-point edge unless it, or its reverse, is in the set already.
    static void insertEdge(ConstraintPolylineSet& edges, const std::vector<ConstraintPoint>& edge);
    /// The pixels on the edges with the values the layout maps them to; each pixel once, with
    /// the first value found.
    static std::vector<ConstraintPoint> rasterEdgesToSequence(const ConstraintPolylineSet& edges,
                                                              const PlyraScreen::IScreenGeometry& layout,
                                                              MappingDirection direction, Point<int, 2> uvSize);

private:
    Blending::KDTree m_tree;
    Point<int, 2> m_resolution;
};
