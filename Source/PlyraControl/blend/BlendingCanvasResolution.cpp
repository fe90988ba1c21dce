/*
 * Works out how many pixels a blend canvas needs by measuring how large small pieces of each
 * projector's picture become on it. Each mode function first collects one entry per set, in the
 * order of getSets, then hands getCanvasResolutions a mapping that finds its entry by ordinal, so
 * both walks must keep the same order. The shared sizing measures the mapped cells and divides
 * projector pixels by the size of a small cell. calculateSphereUtilization stands apart from this
 * path and estimates coverage by sampling directions.
 */
#include "PlyraControl/blend/BlendingCanvasResolution.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/FullSphereBlender.h"
#include "PlyraControl/channels/ProjectorCentricScreenToChannelMap.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraScreen/IScreenGeometry.h"
#include "PlyraScreen/Intersection.h"
#include "Common/RotationMatrix.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace PlyraControl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCellsPerSide = 10;

// The range is half open: -0.001 counts as near, 0.001 does not. NaN is not near.
bool near(double difference) {
    return difference >= -0.001 && difference < 0.001;
}

Point<double, 2> swapped(const Point<double, 2>& p) {
    return {p.y, p.x};
}

// One step of the pairwise search for the lowest corner: the later corner wins ties.
struct LowestStep {
    const Point<double, 2>* lowest;
    const Point<double, 2>* other;
    bool vertical;  // the two corners' x are near
};

// "Lower" means the smaller y. Equal heights and comparisons with NaN go to the later corner,
// because the test is the negation of later.y > earlier.y.
LowestStep lowerOf(const Point<double, 2>& earlier, const Point<double, 2>& later) {
    const bool laterIsLower = !(later.y > earlier.y);
    return {laterIsLower ? &later : &earlier, laterIsLower ? &earlier : &later, near(earlier.x - later.x)};
}

// The picture's pixel positions of a cell corner.
Point<double, 2> gridPoint(int i, int j, double cellWidth, double cellHeight) {
    return {i * cellWidth, j * cellHeight};
}

}  // namespace

// Measures from the lowest corner along y to the far side of the cell. For the upright cell (0,0),
// (0.1,0), (0,0.1), (0.1,0.1) the tie makes p1 the lowest, the last step finds p3 at the same x,
// and the height is 0.1.
double BlendingCanvasResolution::getBlendPixelHeight(const Point<double, 2>& p0, const Point<double, 2>& p1,
                                                     const Point<double, 2>& p2, const Point<double, 2>& p3) {
    const Point<double, 2>* corners[4] = {&p0, &p1, &p2, &p3};
    const LowestStep first = lowerOf(p0, p1);
    const LowestStep second = lowerOf(*first.lowest, p2);
    const LowestStep third = lowerOf(*second.lowest, p3);
    const Point<double, 2>& lowest = *third.lowest;

    // The last step is tried first because its pair is sure to contain the overall lowest corner.
    // max also turns NaN into 0, since 0.0 < NaN is false.
    for (const LowestStep* step : {&third, &second, &first}) {
        if (step->vertical)
            return std::max(0.0, step->other->y - lowest.y);
    }

    // Reached when no compared pair shares an x, as in a rotated cell. The lowest corner is found
    // by address, so corners with equal coordinates stay distinct.
    int lowestIndex = 0;
    for (int i = 0; i < 4; ++i) {
        if (corners[i] == &lowest)
            lowestIndex = i;
    }
    const int oppositeIndex = getDiagonallyOppositeCorner(static_cast<Corner>(lowestIndex));
    const Point<double, 2>& opposite = *corners[oppositeIndex];
    int others[2];
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (i != lowestIndex && i != oppositeIndex)
            others[count++] = i;
    }
    const Point<double, 2>& a = *corners[others[0]];
    const Point<double, 2>& b = *corners[others[1]];
    // Picks the neighbour that lies on the other side of the lowest corner's x from the opposite
    // corner. For (1,0), (3,1), (0,2), (2,3) the lowest is (1,0), the opposite (2,3) lies to its
    // right, and so c is (0,2).
    const Point<double, 2>& c = opposite.x < lowest.x ? (a.x > b.x ? a : b) : (a.x < b.x ? a : b);

    // A level edge has one height along its whole length; leaving here also keeps a near-zero
    // divisor out of the next line.
    if (near(opposite.y - c.y))
        return std::max(0.0, opposite.y - lowest.y);
    // k is the change of x per unit of y along the edge from c to the opposite corner. In the
    // example k = (2 - 0) / (3 - 2) = 2, and the edge passes over x = 1 at y = (1 - (2 - 3 * 2)) /
    // 2 = 2.5, which is the height.
    const double k = (opposite.x - c.x) / (opposite.y - c.y);
    const double y = (lowest.x - (opposite.x - opposite.y * k)) / k;
    const double height = y - lowest.y;
    return height > 0.0 ? height : 0.0;  // also 0 for an edge without a crossing (NaN)
}

// Exchanging the axes makes corners 1 and 2 trade roles, but 0 and 3, and 1 and 2, remain opposite
// pairs, so the corners can be passed in the same order.
double BlendingCanvasResolution::getBlendPixelWidth(const Point<double, 2>& p0, const Point<double, 2>& p1,
                                                    const Point<double, 2>& p2, const Point<double, 2>& p3) {
    // The height procedure with x and y exchanged.
    return getBlendPixelHeight(swapped(p0), swapped(p1), swapped(p2), swapped(p3));
}

BlendingCanvasResolution::Corner BlendingCanvasResolution::getDiagonallyOppositeCorner(Corner corner) {
    switch (corner) {
    case TopLeft: return BottomRight;
    case TopRight: return BottomLeft;
    case BottomLeft: return TopRight;
    case BottomRight: return TopLeft;
    }
    return BottomRight;
}

// A canvas of 1600 by 800 becomes 200 by 100, so it holds one sixty-fourth of the pixels.
void BlendingCanvasResolution::scaleCanvasResolutions(double& width, double& height) {
    width *= 0.125;
    height *= 0.125;
}

// With one set 1920 pixels wide that the mapping spreads evenly over half the canvas, every cell
// is 192 pixels and 0.05 of the canvas wide, and the width becomes 192 / 0.05 = 3840.
bool BlendingCanvasResolution::getCanvasResolutions(double& width, double& height, const Configuration& configuration,
                                                    const Mapping& mapping) {
    std::vector<double> widths;
    std::vector<double> heights;
    double widthSum = 0.0;
    double heightSum = 0.0;
    int ordinal = 0;
    for (const auto& entry : configuration.getSets()) {
        const Point<int, 2> resolution = entry.second->getResolution();
        const double cellWidth = static_cast<double>(resolution.x) / kCellsPerSide;
        const double cellHeight = static_cast<double>(resolution.y) / kCellsPerSide;
        widthSum += cellWidth;
        heightSum += cellHeight;
        for (int i = 0; i < kCellsPerSide; ++i) {
            for (int j = 0; j < kCellsPerSide; ++j) {
                const Point<double, 2> grid[4] = {
                    gridPoint(i, j, cellWidth, cellHeight), gridPoint(i + 1, j, cellWidth, cellHeight),
                    gridPoint(i, j + 1, cellWidth, cellHeight), gridPoint(i + 1, j + 1, cellWidth, cellHeight)};
                Point<double, 2> mapped[4];
                bool mappedAll = true;
                // One corner that cannot be mapped drops the whole cell, since the measurement
                // needs all four.
                for (int k = 0; k < 4 && mappedAll; ++k)
                    mappedAll = mapping(ordinal, grid[k], mapped[k]);
                if (!mappedAll)
                    continue;
                const double h = getBlendPixelHeight(mapped[0], mapped[1], mapped[2], mapped[3]);
                const double w = getBlendPixelWidth(mapped[0], mapped[1], mapped[2], mapped[3]);
                // Zero marks a cell without a measurable size. If it were kept, it could become
                // the percentile and so the divisor below. The two lists can therefore differ in
                // length.
                if (h > 0.0)
                    heights.push_back(h);
                if (w > 0.0)
                    widths.push_back(w);
            }
        }
        // Counts sets, not cells, so skipped cells do not shift the entry that the next set's
        // mapping looks up.
        ++ordinal;
    }
    // Also the way out for a configuration without sets, before the division by their number. The
    // outputs have not been touched yet.
    if (widths.empty() || heights.empty())
        return false;
    std::sort(widths.begin(), widths.end());
    std::sort(heights.begin(), heights.end());
    // With 100 cells this is element 10, the eleventh smallest; with fewer than ten it is the
    // smallest. A few extremely small cells in a full grid therefore do not drive up the canvas
    // size.
    const double w10 = widths[widths.size() / 10];
    const double h10 = heights[heights.size() / 10];
    const double sets = configuration.getSetCount();
    width = (widthSum / sets) / w10;
    height = (heightSum / sets) / h10;
    return true;
}

bool BlendingCanvasResolution::getCanvasResolutionsPlanar(double& width, double& height,
                                                          const Configuration& configuration) {
    std::vector<PlanarBlendPosition> cells;
    std::vector<Point<int, 2>> resolutions;
    for (const auto& entry : configuration.getSets()) {
        cells.push_back(entry.second->getBlend()->getPlanarBlendPosition());
        resolutions.push_back(entry.second->getResolution());
    }
    return getCanvasResolutions(width, height, configuration,
                                [&](int s, const Point<double, 2>& pixel, Point<double, 2>& canvas) {
                                    const PlanarBlendPosition& cell = cells[static_cast<std::size_t>(s)];
                                    const Point<int, 2>& size = resolutions[static_cast<std::size_t>(s)];
                                    // Linear within the set's cell: with left 0.5 and right 1.0,
                                    // pixel 480 of 1920 lands at 0.5 + 0.5 * 480 / 1920 = 0.625.
                                    // The pixel is a double, so nothing is cut off by integer
                                    // division.
                                    canvas = {cell.left + (cell.right - cell.left) * pixel.x / size.x,
                                              cell.top + (cell.bottom - cell.top) * pixel.y / size.y};
                                    return true;
                                });
}

bool BlendingCanvasResolution::getCanvasResolutionsFOV(double& width, double& height,
                                                       const Configuration& configuration) {
    const std::shared_ptr<PlyraScreen::IScreenGeometry> screen = configuration.getScreenGeometryInterface();
    if (!screen)
        return false;
    std::vector<Frustum> extents;
    for (const auto& entry : configuration.getSets())
        extents.push_back(entry.second->getBlend()->getSphericalBlendExtents());
    const Point<double, 3> eye = screen->getEyepoint();
    return getCanvasResolutions(
        width, height, configuration, [&](int s, const Point<double, 2>& pixel, Point<double, 2>& canvas) {
            const Frustum& frustum = extents[static_cast<std::size_t>(s)];
            const Point<double, 3> direction = frustum.pixelToDirection(pixel.x, pixel.y);
            // intersect is given two points, so the direction is added to the eyepoint to form the
            // second one.
            const Point<double, 3> through{eye.x + direction.x, eye.y + direction.y, eye.z + direction.z};
            const PlyraScreen::IntersectionSet hits = screen->intersect(eye, through);
            // A ray that misses the screen makes the cell drop out; the other cells still count.
            if (hits.empty())
                return false;
            const PlyraScreen::Intersection& hit = hits.first();
            canvas = hit.hasUV ? hit.uv : screen->mapInto2D(hit.point, false);
            return true;
        });
}

bool BlendingCanvasResolution::getCanvasResolutionsProjectorCentric(double& width, double& height,
                                                                    const Configuration& configuration) {
    const std::shared_ptr<PlyraScreen::IScreenGeometry> screen = configuration.getScreenGeometryInterface();
    if (!screen)
        return false;
    std::vector<std::unique_ptr<ProjectorCentricScreenToChannelMap>> maps;
    for (const auto& entry : configuration.getSets()) {
        std::shared_ptr<ProjectionModel> model = entry.second->getBlend()->getPoseBlendProjectionModel();
        // A single set without a model ends the whole calculation. Skipping it instead would shift
        // the later maps against their ordinals.
        if (!model)
            return false;
        maps.push_back(std::make_unique<ProjectorCentricScreenToChannelMap>(screen, std::move(model), false));
    }
    return getCanvasResolutions(width, height, configuration,
                                [&](int s, const Point<double, 2>& pixel, Point<double, 2>& canvas) {
                                    return maps[static_cast<std::size_t>(s)]->mapChannel2DToScreen2D(pixel, canvas);
                                });
}

bool BlendingCanvasResolution::getCanvasResolutionsCustomPlanar(double& width, double& height,
                                                                const Configuration& configuration) {
    std::vector<std::shared_ptr<CustomPlanarScreenToChannelMap>> maps;
    for (const auto& entry : configuration.getSets()) {
        std::shared_ptr<CustomPlanarScreenToChannelMap> map =
            entry.second->getBlend()->getCustomPlanarScreenToChannelMap();
        if (!map)
            return false;
        maps.push_back(std::move(map));
    }
    return getCanvasResolutions(width, height, configuration,
                                [&](int s, const Point<double, 2>& pixel, Point<double, 2>& canvas) {
                                    return maps[static_cast<std::size_t>(s)]->mapChannel2DToScreen2D(pixel, canvas);
                                });
}

// Spreads sample directions evenly over the sphere, counts those that fall inside at least one
// frustum, and scales that share by `full`, the area of two circles with the buffered radius.
bool BlendingCanvasResolution::calculateSphereUtilization(double& utilization, const Configuration& configuration) {
    const double radius = FullSphereBlender::kCircleRadiusWithBufferPct;
    const double full = 2.0 * kPi * radius * radius;
    std::vector<Frustum> extents;
    for (const auto& entry : configuration.getSets())
        extents.push_back(entry.second->getBlend()->getSphericalBlendExtents());

    const double cellArea = kPi / 100.0;
    // sqrt(pi / 100) is about 0.177, which gives 17 bands from pole to pole.
    const int bands = static_cast<int>(kPi / std::sqrt(cellArea));
    const double bandHeight = kPi / bands;
    long covered = 0;
    long total = 0;
    for (int i = 0; i < bands; ++i) {
        // The middle of the band is used, so no sample falls on a pole, where all values of phi
        // would give the same direction.
        const double theta = (i + 0.5) * kPi / bands;
        // The number of directions follows the band's circumference to keep the density even: the
        // divisor is 0.17, so the middle band gets 36 directions and the first one 3.
        const int directions = static_cast<int>(std::sin(theta) * 2.0 * kPi / (cellArea / bandHeight));
        if (directions <= 0)
            continue;
        for (int k = 0; k < directions; ++k) {
            const double phi = k * 2.0 * kPi / directions;
            const Point<double, 3> d{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
            ++total;
            for (const Frustum& frustum : extents) {
                const Point<double, 3> position = frustum.getPosition();
                const Point<double, 3> l =
                    Common::multiply(frustum.getInverseRotation(),
                                     Point<double, 3>{d.x - position.x, d.y - position.y, d.z - position.z});
                // y is the frustum's viewing axis. Directions behind it or beside it are refused
                // before the division, which would otherwise mirror them into the picture or blow
                // up; NaN is refused as well.
                if (!(l.y > 1e-6))
                    continue;
                const double u = (l.x / l.y - frustum.getTanLeft()) / frustum.getTanWidth();
                const double w = (l.z / l.y - frustum.getTanTop()) / frustum.getTanHeight();
                // u and w run from 0 to 1 across the frustum. The small margin keeps directions on
                // a border from being lost to rounding.
                if (u >= -1e-6 && u <= 1 + 1e-6 && w >= -1e-6 && w <= 1 + 1e-6) {
                    ++covered;
                    // A direction seen by several sets counts once, so overlaps do not raise the
                    // share and it cannot exceed 1.
                    break;
                }
            }
        }
    }
    utilization = total > 0 ? full * static_cast<double>(covered) / static_cast<double>(total) : 0.0;
    return true;
}

}  // namespace PlyraControl
