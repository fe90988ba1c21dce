/*
 * Turns channel pixels into UV and UV into channel pixels by looking values up in four lattices.
 * Each constructor checks the sizes, fills m_constraints from a mesh or from polyline edges, and
 * ends in generateBlendedWarps, which gives each blender a raw pointer to its constraint and runs
 * it. The mappings and dumpBlends read the finished blenders, while dumpConstraints reads the
 * constraints directly. Inside the lattices UV is counted in units of the UV resolution; the two
 * mappings convert from and to the 0 to 1 scale.
 */
#include "PlyraControl/raster/RasterBlenderChannelToUVMap.h"

#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/BlendConstraintMesh.h"
#include "PlyraControl/raster/PlainPgm.h"
#include "PlyraControl/raster/RasterBlender3.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/Triangle.h"
#include "Common/HalvaneException.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr std::uint32_t kMaxIterations = 15;
constexpr double kTolerance = 0.00001;
// The two channel grids get their constraints before the two UV grids. Slots are picked by enum
// value, so generateBlendedWarps can walk 0 to 3 whatever the order here, as long as all four
// directions are listed.
constexpr RasterBlenderChannelToUVMap::MappingDirection kBuildOrder[4] = {
    RasterBlenderChannelToUVMap::SourceToDestinationU, RasterBlenderChannelToUVMap::SourceToDestinationV,
    RasterBlenderChannelToUVMap::DestinationToSourceX, RasterBlenderChannelToUVMap::DestinationToSourceY};

// The UV grid is square, which is why checkResolutions tests only its x. Only the low 32 bits of
// the size count: 512 gives 512 by 512, while 4294967296 becomes 0 and is then refused.
Point<int, 2> uvResolutionOf(std::uint64_t size) {
    const int n = static_cast<int>(static_cast<std::uint32_t>(size));
    return {n, n};
}

// The min/max-normalised values of a grid as levels of a plain PGM image. Minimum and maximum
// start at 0, so 0 always lies within them.
void writeNormalised(const std::string& path, Point<int, 2> grid, const std::vector<double>& values, double minimum,
                     double maximum) {
    // Keeps the division below from being 0 / 0 when both bounds are 0. With bounds -1 and 3, a
    // value of 0 becomes 1 / 4 of 65535, that is 16383.75, before pgmLevel makes a level of it.
    const double top = maximum > minimum ? maximum : minimum + 1.0;
    std::vector<long long> levels;
    levels.reserve(values.size());
    for (double v : values)
        levels.push_back(PlyraControl::pgmLevel((v - minimum) / (top - minimum) * 65535.0));
    PlyraControl::writePlainPgm(path, grid.x, grid.y, levels);
}

}  // namespace

RasterBlenderChannelToUVMap::RasterBlenderChannelToUVMap(std::istream& layout, Point<int, 2> channelResolution,
                                                         std::uint64_t uvResolution)
    : m_channelResolution(channelResolution), m_uvResolution(uvResolutionOf(uvResolution)) {
    checkResolutions();
    buildMeshConstraints(layout, false, std::wstring());
    generateBlendedWarps();
}

RasterBlenderChannelToUVMap::RasterBlenderChannelToUVMap(const std::wstring& layoutPath,
                                                         Point<int, 2> channelResolution, std::uint64_t uvResolution)
    : m_channelResolution(channelResolution), m_uvResolution(uvResolutionOf(uvResolution)) {
    checkResolutions();
    // Only fills the stream parameter: with fromFile true, buildMeshConstraints reads the path and
    // leaves the stream alone.
    std::istringstream unused;
    buildMeshConstraints(unused, true, layoutPath);
    generateBlendedWarps();
}

RasterBlenderChannelToUVMap::RasterBlenderChannelToUVMap(const std::vector<Polyline>& polylines,
                                                         Point<int, 2> channelResolution, std::uint64_t uvResolution)
    : m_channelResolution(channelResolution), m_uvResolution(uvResolutionOf(uvResolution)) {
    checkResolutions();
    const EdgeSets edges = generateEdgeSetsFromPolylines(polylines, m_uvResolution);
    for (MappingDirection direction : kBuildOrder) {
        // BlendConstraintMap is given point counts, one more than the resolution, whereas the mesh
        // constraints are given the plain resolutions.
        const Point<int, 2> grid = gridOf(direction);
        m_constraints[direction] = std::make_unique<BlendConstraintMap>(
            static_cast<std::uint32_t>(grid.x), static_cast<std::uint32_t>(grid.y), edges.at(direction), false, 0.0);
    }
    generateBlendedWarps();
}

// Defaulted here because the header only forward-declares RasterBlender3, and unique_ptr needs the
// complete type to delete it. Members die in reverse order of declaration, so the blenders go
// before the constraints they point to.
RasterBlenderChannelToUVMap::~RasterBlenderChannelToUVMap() = default;

void RasterBlenderChannelToUVMap::checkResolutions() const {
    // A grid one point wide or high cannot be blended.
    if (m_channelResolution.x < 1 || m_channelResolution.y < 1 || m_uvResolution.x < 1)
        HALVANE_THROW(HalvaneException, L"Cannot create a blender of zero size ");
}

// Counts lattice points, not cells: a resolution of n has points 0 to n, both ends included. A
// 1920 by 1080 channel has 1921 by 1081 points, and UV 1.0 falls on the last point of its grid.
Point<int, 2> RasterBlenderChannelToUVMap::gridOf(MappingDirection direction) const {
    if (direction == SourceToDestinationU || direction == SourceToDestinationV)
        return {m_channelResolution.x + 1, m_channelResolution.y + 1};
    return {m_uvResolution.x + 1, m_uvResolution.y + 1};
}

void RasterBlenderChannelToUVMap::buildMeshConstraints(std::istream& layout, bool fromFile, const std::wstring& path) {
    // The layout is read once, and the four constraints share the one screen through the
    // shared_ptr.
    auto screen = std::make_shared<PlyraScreen::OBJScreen>(L"Y", L"Z", 1.0f);
    if (fromFile) {
        // The status is tested only for a non-empty path, so an empty one does not raise the
        // exception below.
        screen->deserializeFromFile(path);
        if (!path.empty() && screen->getStatus() != PlyraScreen::OBJScreen::Status::ValidParameterization)
            HALVANE_THROW(HalvaneException, L"Invalid Custom Planar Layout File Name Specified");
    } else {
        screen->deserialize(layout);
        if (screen->getStatus() != PlyraScreen::OBJScreen::Status::ValidParameterization)
            HALVANE_THROW(HalvaneException, L"Invalid Custom Planar Layout Geometry");
    }
    // The cast carries only the number from one enum to the other, so both must keep the same
    // numbering; otherwise a slot would hold the constraint of another direction.
    for (MappingDirection direction : kBuildOrder)
        m_constraints[direction] = std::make_unique<BlendConstraintMesh>(
            screen, static_cast<BlendConstraintMesh::MappingDirection>(direction), m_channelResolution, m_uvResolution);
}

void RasterBlenderChannelToUVMap::generateBlendedWarps() {
    // All four constraints must exist by now. The blenders do not own them, so an entry of
    // m_constraints must not be replaced while its blender lives.
    for (int direction = 0; direction < 4; ++direction)
        m_blenders[direction] =
            std::make_unique<Blending::RasterBlender3>(m_constraints[direction].get(), kMaxIterations, kTolerance);
    for (int direction = 0; direction < 4; ++direction)
        m_blenders[direction]->blend(0, 0);
}

double RasterBlenderChannelToUVMap::mapSourceToDestination(const Point<double, 2>& source,
                                                           Point<double, 2>& destination) const {
    double u = 0.0;
    double v = 0.0;
    const bool haveU = m_blenders[SourceToDestinationU]->getInterpolatedBlendValue(source.x, source.y, u);
    const bool haveV = m_blenders[SourceToDestinationV]->getInterpolatedBlendValue(source.x, source.y, v);
    // Both lattices must give a value. Otherwise destination stays as the caller left it and the
    // result is 0.0, so the result has to be tested first.
    if (!haveU || !haveV)
        return 0.0;
    // Undoes the scaling of the stored values: with a UV resolution of 512, a lattice value of 128
    // becomes 0.25.
    destination = {u / m_uvResolution.x, v / m_uvResolution.y};
    return 1.0;
}

double RasterBlenderChannelToUVMap::mapDestinationToSource(const Point<double, 2>& destination,
                                                           Point<double, 2>& source) const {
    // Goes from UV to lattice coordinates, 0.25 to 128 at a resolution of 512. The values found
    // there are already channel pixels and need no scaling afterwards.
    const double gx = m_uvResolution.x * destination.x;
    const double gy = m_uvResolution.y * destination.y;
    double x = 0.0;
    double y = 0.0;
    const bool haveX = m_blenders[DestinationToSourceX]->getInterpolatedBlendValue(gx, gy, x);
    const bool haveY = m_blenders[DestinationToSourceY]->getInterpolatedBlendValue(gx, gy, y);
    if (!haveX || !haveY)
        return 0.0;
    source = {x, y};
    return 1.0;
}

void RasterBlenderChannelToUVMap::dumpBlends(const std::string& path, MappingDirection direction) const {
    const Point<int, 2> grid = gridOf(direction);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(grid.x) * static_cast<std::size_t>(grid.y));
    double minimum = 0.0;
    double maximum = 0.0;
    for (int i = 0; i < grid.y; ++i) {
        for (int j = 0; j < grid.x; ++j) {
            // Starts at 0 for each point, and the mapping's result is not tested, so a point that
            // cannot be mapped is drawn as 0.
            Point<double, 2> out(0.0, 0.0);
            double value = 0.0;
            if (direction == SourceToDestinationU || direction == SourceToDestinationV) {
                mapSourceToDestination({double(j), double(i)}, out);
                value = direction == SourceToDestinationU ? out.x : out.y;
            } else {
                // The mapping multiplies by the UV resolution, so the lattice index is divided by
                // it first: 128 of 512 goes in as 0.25.
                mapDestinationToSource({double(j) / m_uvResolution.x, double(i) / m_uvResolution.y}, out);
                value = direction == DestinationToSourceX ? out.x : out.y;
            }
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
            values.push_back(value);
        }
    }
    writeNormalised(path, grid, values, minimum, maximum);
}

// U and V values are in UV resolution units here but 0 to 1 in dumpBlends. Each image is
// normalised by its own bounds, so equal levels in the two need not mean equal values.
void RasterBlenderChannelToUVMap::dumpConstraints(const std::string& path, MappingDirection direction) const {
    const Point<int, 2> grid = gridOf(direction);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(grid.x) * static_cast<std::size_t>(grid.y));
    double minimum = 0.0;
    double maximum = 0.0;
    for (int i = 0; i < grid.y; ++i) {
        for (int j = 0; j < grid.x; ++j) {
            const double found = m_constraints[direction]->getNearestConstraintValue({double(j), double(i)}, 0.5);
            // NaN means no value for this point. It is written as 0, which already lies within the
            // bounds, so they need no update.
            if (std::isnan(found)) {
                values.push_back(0.0);
                continue;
            }
            minimum = std::min(minimum, found);
            maximum = std::max(maximum, found);
            values.push_back(found);
        }
    }
    writeNormalised(path, grid, values, minimum, maximum);
}

RasterBlenderChannelToUVMap::EdgeSets RasterBlenderChannelToUVMap::generateEdgeSetsFromPolylines(
    const std::vector<Polyline>& polylines, Point<int, 2> uvResolution) {
    // Indexing the map creates the four empty sets up front. The polyline constructor reads them
    // with at(), which would throw for a missing key when no edge was added.
    EdgeSets sets;
    for (int direction = 0; direction < 4; ++direction)
        sets[static_cast<MappingDirection>(direction)];
    const auto scaled = [&](const Point<double, 2>& uv) {
        return Point<double, 2>(uv.x * uvResolution.x, uv.y * uvResolution.y);
    };
    // Each pair of neighbouring points makes one edge, so 4 points give 3 edges and fewer than 2
    // give none. The last point is not joined back to the first.
    for (const Polyline& polyline : polylines)
        for (std::size_t k = 1; k < polyline.size(); ++k)
            insertEdge(sets, polyline[k - 1].first, scaled(polyline[k - 1].second), polyline[k].first,
                       scaled(polyline[k].second));
    return sets;
}

RasterBlenderChannelToUVMap::EdgeSets RasterBlenderChannelToUVMap::generateEdgeSetsFromTriangles(
    const std::vector<PlyraScreen::Triangle>& triangles, Point<int, 2> uvResolution) {
    EdgeSets sets;
    for (int direction = 0; direction < 4; ++direction)
        sets[static_cast<MappingDirection>(direction)];
    const auto channel = [](const PlyraScreen::MeshVertex& vertex) {
        return Point<double, 2>(vertex.position.x, vertex.position.z);
    };
    const auto uv = [&](const PlyraScreen::MeshVertex& vertex) {
        return Point<double, 2>(vertex.uv.x * uvResolution.x, vertex.uv.y * uvResolution.y);
    };
    // An edge shared by two triangles comes up twice, possibly with its ends swapped; insertEdge
    // keeps the first.
    for (const PlyraScreen::Triangle& triangle : triangles) {
        const auto& c = triangle.corners;
        const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (const auto& edge : order)
            insertEdge(sets, channel(c[edge[0]]), uv(c[edge[0]]), channel(c[edge[1]]), uv(c[edge[1]]));
    }
    return sets;
}

void RasterBlenderChannelToUVMap::insertEdge(EdgeSets& edgeSets, Point<double, 2> channelA, Point<double, 2> uvA,
                                             Point<double, 2> channelB, Point<double, 2> uvB) {
    // A constraint point is a grid position followed by the value wanted there: scaled UV (128,
    // 64) showing channel x 300 gives {128, 64, 300}.
    const std::vector<ConstraintPoint> toX = {{uvA.x, uvA.y, channelA.x}, {uvB.x, uvB.y, channelB.x}};
    const std::vector<ConstraintPoint> reverse = {toX[1], toX[0]};
    // This set alone decides for all four, so it is tested before anything is inserted: after A to
    // B, a call with B to A changes nothing.
    ConstraintPolylineSet& first = edgeSets[DestinationToSourceX];
    if (first.count(toX) || first.count(reverse))
        return;
    first.insert(toX);
    edgeSets[DestinationToSourceY].insert({{uvA.x, uvA.y, channelA.y}, {uvB.x, uvB.y, channelB.y}});
    // Position and value trade places for the channel grid: the channel point is the position and
    // the scaled UV coordinate the value.
    edgeSets[SourceToDestinationU].insert({{channelA.x, channelA.y, uvA.x}, {channelB.x, channelB.y, uvB.x}});
    edgeSets[SourceToDestinationV].insert({{channelA.x, channelA.y, uvA.y}, {channelB.x, channelB.y, uvB.y}});
}
