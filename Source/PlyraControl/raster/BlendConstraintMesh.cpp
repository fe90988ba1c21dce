/*
 * Turns the edges of a triangulated planar layout into point constraints and answers nearest-value
 * queries from them. The constructor does the work in one pass: triangles become a set of distinct
 * edges, the edges become pixels, and the layout itself is asked for the value at each pixel. The
 * resulting points go into a tree, which serves the later queries. The mapping direction decides
 * which coordinates are the position and which is the value, so the edge step and the raster step
 * have to be given the same one.
 */
#include "PlyraControl/raster/BlendConstraintMesh.h"

#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/Triangle.h"
#include "Common/HalvaneException.h"

#include <algorithm>
#include <cmath>
#include <set>

using PlyraScreen::IScreenGeometry;
using PlyraScreen::MeshVertex;
using PlyraScreen::OBJScreen;
using PlyraScreen::Triangle;

namespace {

// Far beyond any channel or UV grid; keeps the pixel arithmetic within int.
constexpr double kLongestEdge = 1e7;

}  // namespace

BlendConstraintMesh::BlendConstraintMesh(const std::shared_ptr<OBJScreen>& layout, MappingDirection direction,
                                         Point<int, 2> channelSize, Point<int, 2> uvSize) {
    // Comes first because the raster step divides pixel coordinates by this size.
    if (uvSize.x < 1 || uvSize.y < 1)
        HALVANE_THROW(HalvaneException, L"Cannot create a blender of zero size ");
    if (!layout || !layout->hasTesselation())
        HALVANE_THROW(HalvaneException, L"Invalid Layout Tessaltion");
    Point<double, 3> lowest;
    Point<double, 3> highest;
    layout->getBounds(&lowest, &highest);
    if (lowest.y != 0.0 && highest.y != 0.0)
        HALVANE_THROW(HalvaneException, L"Invalid Custom Planar Layout File Specified");

    std::vector<Triangle> triangles;
    layout->getTesselation(triangles);
    const ConstraintPolylineSet edges = generateEdgeSetsFromTriangles(triangles, direction, uvSize);
    m_tree.build(rasterEdgesToSequence(edges, *layout, direction, uvSize));
    const bool fromChannel = direction == ChannelToU || direction == ChannelToV;
    // The extra 1 leaves room for both ends of the range: with a UV width of 256, u = 0 lands on
    // pixel 0 and u = 1 on pixel 256, which takes 257 columns.
    m_resolution =
        fromChannel ? Point<int, 2>{channelSize.x + 1, channelSize.y + 1} : Point<int, 2>{uvSize.x + 1, uvSize.y + 1};
}

BlendConstraintMesh::~BlendConstraintMesh() = default;

ConstraintPolylineSet BlendConstraintMesh::generateEdgeSetsFromTriangles(const std::vector<Triangle>& triangles,
                                                                         MappingDirection direction,
                                                                         Point<int, 2> uvSize) {
    // Drops position.y and scales uv to pixels. With a UV size of 256 x 128, a corner at uv (0.5,
    // 0.25) and position.x 40 becomes (128, 32, 40) for UVToChannelX.
    auto endpoint = [&](const MeshVertex& vertex) -> ConstraintPoint {
        switch (direction) {
        case UVToChannelX: return {vertex.uv.x * uvSize.x, vertex.uv.y * uvSize.y, vertex.position.x};
        case UVToChannelY: return {vertex.uv.x * uvSize.x, vertex.uv.y * uvSize.y, vertex.position.z};
        case ChannelToU: return {vertex.position.x, vertex.position.z, vertex.uv.x * uvSize.x};
        case ChannelToV:
        default: return {vertex.position.x, vertex.position.z, vertex.uv.y * uvSize.y};
        }
    };
    ConstraintPolylineSet edges;
    for (const Triangle& triangle : triangles) {
        const ConstraintPoint a = endpoint(triangle.corners[0]);
        const ConstraintPoint b = endpoint(triangle.corners[1]);
        const ConstraintPoint c = endpoint(triangle.corners[2]);
        insertEdge(edges, {c, a});
        insertEdge(edges, {a, b});
        insertEdge(edges, {b, c});
    }
    return edges;
}

void BlendConstraintMesh::insertEdge(ConstraintPolylineSet& edges, const std::vector<ConstraintPoint>& edge) {
    if (edge.size() != 2)
        return;
    // Neighbouring triangles usually run along their shared edge in opposite directions. Triangles
    // (A, B, C) and (A, C, D) offer {C, A} and later {A, C}; the second is dropped, so five edges
    // remain of six.
    if (edges.count(edge) || edges.count({edge[1], edge[0]}))
        return;
    edges.insert(edge);
}

std::vector<ConstraintPoint> BlendConstraintMesh::rasterEdgesToSequence(const ConstraintPolylineSet& edges,
                                                                        const IScreenGeometry& layout,
                                                                        MappingDirection direction,
                                                                        Point<int, 2> uvSize) {
    std::vector<ConstraintPoint> points;
    std::set<Point<int, 2>> visited;  // ordered by x, then y
    for (const auto& edge : edges) {
        // Only x and y of the end points are used here. The value is not interpolated along the
        // edge but looked up in the layout at the rounded pixel.
        const ConstraintPoint& start = edge[0];
        const ConstraintPoint& end = edge[1];
        const double dx = end.x - start.x;
        const double dy = end.y - start.y;
        const double longest = std::max(std::fabs(dx), std::fabs(dy));
        if (!(longest < kLongestEdge) || !std::isfinite(start.x) || !std::isfinite(start.y))
            continue;  // not a layout of pixels: nothing on it can be rasterised
        // One step per whole unit of the longer axis. From (0, 0) to (4, 2) there are 4 steps of
        // (1, 0.5), giving pixels (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2). An edge shorter than
        // 1 samples its start alone.
        const int steps = static_cast<int>(longest);
        const double stepX = steps > 0 ? dx / steps : 0.0;
        const double stepY = steps > 0 ? dy / steps : 0.0;
        double x = start.x;
        double y = start.y;
        for (int i = 0; i <= steps; ++i, x += stepX, y += stepY) {
            const Point<int, 2> pixel{static_cast<int>(std::round(x)), static_cast<int>(std::round(y))};
            if (visited.count(pixel))
                continue;
            double value = 0.0;
            bool found = false;
            if (direction == UVToChannelX || direction == UVToChannelY) {
                Point<double, 3> position;
                found =
                    layout.mapInto3D({static_cast<double>(pixel.x) / uvSize.x, static_cast<double>(pixel.y) / uvSize.y},
                                     position, false);
                value = direction == UVToChannelX ? position.x : position.z;
            } else {
                const Point<double, 2> uv =
                    layout.mapInto2D({static_cast<double>(pixel.x), 0.0, static_cast<double>(pixel.y)}, false);
                // A uv of exactly (-999, -999) is taken to mean that the layout has nothing at
                // this position.
                found = !(uv.x == -999.0 && uv.y == -999.0);
                value = direction == ChannelToU ? uv.x * uvSize.x : uv.y * uvSize.y;
            }
            // The pixel stays out of the visited set, so another edge that crosses it asks the
            // layout again.
            if (!found)
                continue;
            points.push_back({static_cast<double>(pixel.x), static_cast<double>(pixel.y), value});
            visited.insert(pixel);
        }
    }
    return points;
}

double BlendConstraintMesh::getNearestConstraintValue(const Point<double, 2>& point, double largestDistance) const {
    return m_tree.nearestValue(point, largestDistance);
}

double BlendConstraintMesh::applyAllConstraints(const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) const {
    return applyConstraintNodes(m_tree, scaler);
}
