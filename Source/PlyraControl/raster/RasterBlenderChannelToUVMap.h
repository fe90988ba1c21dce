#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/raster/BlendConstraint.h"
#include "PlyraControl/raster/Mapping.h"
#include "Common/Point.h"
#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Blending {
class RasterBlender3;
}
namespace PlyraScreen {
struct Triangle;
}

/// Maps projector pixels to screen UV and back through four dense lattices, each filled by a
/// constraint blender from the sparse correspondences of a custom-planar layout (an OBJ mesh
/// whose vertex (X, 0, Z) is the channel pixel (X, Z) and whose texture coordinate is the UV
/// shown there) or of polylines of (channel, UV) pairs. All work happens in the constructor.
///
/// Threads: once constructed, the mappings only read and may run on any number of threads at once.
class PLYRACONTROL_EXPORT RasterBlenderChannelToUVMap : public IMapping<ChannelSpace, ScreenUVSpace> {
public:
    /// One of the four lattices.
    enum MappingDirection : int {
        DestinationToSourceX = 0,  ///< over the UV grid: channel x
        DestinationToSourceY = 1,  ///< over the UV grid: channel y
        SourceToDestinationU = 2,  ///< over the channel grid: u times the UV resolution
        SourceToDestinationV = 3,  ///< over the channel grid: v times the UV resolution
    };
    /// A polyline of (channel position, UV position) pairs.
    using Polyline = std::vector<std::pair<Point<double, 2>, Point<double, 2>>>;
    using EdgeSets = std::map<MappingDirection, ConstraintPolylineSet>;

    /// From an OBJ layout text. HalvaneException "Invalid Custom Planar Layout Geometry" when it
    /// does not load; the OBJ reader's and the mesh constraints' exceptions pass through. Every
    /// constructor refuses a channel resolution below 1 in either direction, or a UV resolution of
    /// 0, with HalvaneException "Cannot create a blender of zero size ".
    RasterBlenderChannelToUVMap(std::istream& layout, Point<int, 2> channelResolution, std::uint64_t uvResolution);
    /// From an OBJ layout file. HalvaneException "Invalid Custom Planar Layout File Name Specified"
    /// when a named file does not load.
    RasterBlenderChannelToUVMap(const std::wstring& layoutPath, Point<int, 2> channelResolution,
                                std::uint64_t uvResolution);
    /// From polylines (UV in 0 to 1).
    RasterBlenderChannelToUVMap(const std::vector<Polyline>& polylines, Point<int, 2> channelResolution,
                                std::uint64_t uvResolution);
    ~RasterBlenderChannelToUVMap() override;
    RasterBlenderChannelToUVMap(const RasterBlenderChannelToUVMap&) = delete;
    RasterBlenderChannelToUVMap& operator=(const RasterBlenderChannelToUVMap&) = delete;

    /// Channel pixel to UV.
    double mapSourceToDestination(const Point<double, 2>& source, Point<double, 2>& destination) const override;
    /// UV to channel pixel.
    double mapDestinationToSource(const Point<double, 2>& destination, Point<double, 2>& source) const override;

    /// Samples the mapping over the direction's grid and writes it as a plain-text PGM image.
    void dumpBlends(const std::string& path, MappingDirection direction) const;
    /// Samples the direction's constraints (within 0.5) over the same grid and writes them;
    /// std::runtime_error when the direction has no constraints.
    void dumpConstraints(const std::string& path, MappingDirection direction) const;

    Point<int, 2> getChannelResolution() const { return m_channelResolution; }
    Point<int, 2> getUVResolution() const { return m_uvResolution; }

protected:
    /// The four edge sets of the polylines, UV scaled by the UV resolution.
    static EdgeSets generateEdgeSetsFromPolylines(const std::vector<Polyline>& polylines, Point<int, 2> uvResolution);
    /// The same for the edges of triangles (third to first corner, first to second, second to third).
    static EdgeSets generateEdgeSetsFromTriangles(const std::vector<PlyraScreen::Triangle>& triangles,
                                                  Point<int, 2> uvResolution);
    /// Adds the edge from A to B in all four directions, unless its direction-0 edge, either way
    /// round, is there already.
    static void insertEdge(EdgeSets& edgeSets, Point<double, 2> channelA, Point<double, 2> uvA,
                           Point<double, 2> channelB, Point<double, 2> uvB);

private:
    void checkResolutions() const;
    void buildMeshConstraints(std::istream& layout, bool fromFile, const std::wstring& path);
    void generateBlendedWarps();
    /// Columns and rows of the direction's grid.
    Point<int, 2> gridOf(MappingDirection direction) const;

    std::array<std::unique_ptr<IBlendConstraint>, 4> m_constraints;  // before the blenders, which read them
    std::array<std::unique_ptr<Blending::RasterBlender3>, 4> m_blenders;
    Point<int, 2> m_channelResolution;
    Point<int, 2> m_uvResolution;
};
