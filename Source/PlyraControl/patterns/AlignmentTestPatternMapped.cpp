/*
 * Draws two patterns through a projector's own maps: boxes at marker positions or screen vertices,
 * and a lattice of boxes that tests where pixels land on the screen. Both clear the device and
 * prepare it before they check their map, so a missing map still removes the old picture.
 * Positions are then mapped to pixels, collected in a local BoxDrawer and sent to the device in
 * one go at the end. An early return after the preparation therefore leaves the device without new
 * boxes.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "PlyraControl/channels/ScreenToChannelMap.h"
#include "PlyraControl/patterns/BoxDrawer.h"
#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "PlyraScreen/IScreenGeometry.h"
#include "Devices/PatternInterfaces.h"
#include "DeviceHub/Device.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

// Patterns drawn through a projector's own maps: the projector-centric markers and the check of
// a screen-to-DMD map.

using PlyraControl::interfaceOf;

namespace {

// The cast cuts toward zero instead of rounding: 12.9 becomes 12 and -0.4 becomes 0. Order and
// count stay those of the input.
std::vector<Point<int, 2>> truncatedPixels(const ScreenToChannelMap::Points2& points) {
    std::vector<Point<int, 2>> pixels;
    pixels.reserve(points.size());
    for (const Point<double, 2>& p : points)
        pixels.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
    return pixels;
}

}  // namespace

// Maps both marker lists from screen UV to channel pixels with the same map. Results are appended,
// so pixels already in the output lists stay, and a null map leaves both lists untouched.
void AlignmentTestPattern::generateProjectorCentricTestPatternPoints(std::shared_ptr<ScreenToChannelMap> map,
                                                                     const UVList& lineMarkers,
                                                                     const UVList& interiorMarkers,
                                                                     std::vector<Point<int, 2>>& linePixels,
                                                                     std::vector<Point<int, 2>>& interiorPixels) {
    if (!map)
        return;
    ScreenToChannelMap::Points2 mappedLine;
    ScreenToChannelMap::Points2 mappedInterior;
    map->mapScreen2DToChannel2D(lineMarkers, mappedLine);
    map->mapScreen2DToChannel2D(interiorMarkers, mappedInterior);
    for (const Point<int, 2>& p : truncatedPixels(mappedLine))
        linePixels.push_back(p);
    for (const Point<int, 2>& p : truncatedPixels(mappedInterior))
        interiorPixels.push_back(p);
}

void AlignmentTestPattern::drawProjectorCentricTestPattern(DevicePose pose, Point<int, 3> lineColour,
                                                           Point<int, 3> interiorColour, Point<int, 2> boxSize,
                                                           const UVList& lineMarkers, const UVList& interiorMarkers,
                                                           int internalPattern) {
    BoxDrawer::clear(pose.device);
    prepareToDrawTestPattern(pose.device, internalPattern);
    if (!pose.map)
        return;
    const std::shared_ptr<PlyraScreen::IScreenGeometry> geometry = pose.map->getScreenGeometry();
    BoxDrawer boxes;
    // The markers are UV positions, so they can be placed only on a screen that has a
    // parameterization. A missing geometry also takes the other branch, where the vertex list then
    // stays empty.
    if (geometry && geometry->hasParameterization()) {
        std::vector<Point<int, 2>> linePixels;
        std::vector<Point<int, 2>> interiorPixels;
        generateProjectorCentricTestPatternPoints(pose.map, lineMarkers, interiorMarkers, linePixels, interiorPixels);
        // Line markers get boxes of twice the width and height, which sets them apart from
        // interior markers even when the two colours are alike.
        boxes.addBoxes(linePixels, boxSize * 2, lineColour);
        boxes.addBoxes(interiorPixels, boxSize, interiorColour);
    } else {
        // Without UV the pattern marks the vertices of the screen's tessellation.
        std::vector<Point<double, 3>> vertices;
        if (geometry) {
            Point<double, 3> eye;
            std::vector<int> indices;
            std::vector<Point<double, 3>> normals;
            // Only the vertices are used below; the indices and normals are there because the call
            // fills them too.
            geometry->generateGeometry(eye, indices, vertices, normals);
        }
        ScreenToChannelMap::Points2 mapped;
        pose.map->mapScreen3DToChannel2D(vertices, mapped);
        std::vector<Point<int, 2>> points = truncatedPixels(mapped);
        const auto byRow = [](const Point<int, 2>& a, const Point<int, 2>& b) {
            return a.y < b.y || (a.y == b.y && a.x < b.x);
        };
        // Neighbouring vertices can truncate to the same pixel. Sorting brings equal pixels
        // together, which std::unique needs in order to drop the repeats, and it also gives the
        // thinning below a row-by-row order.
        std::sort(points.begin(), points.end(), byRow);
        points.erase(std::unique(points.begin(), points.end()), points.end());
        const uint32_t limit = getBoxLimit(pose.device);
        if (limit == 0)
            return;  // halving never reaches 0 boxes: draw nothing
        // Each pass keeps the entries at even indices, so the marks thin out over the whole
        // picture instead of being cut off at the end. With a limit of 1000, 2500 points become
        // 1250 and then 625. An odd count rounds up, so a single point stays one point.
        while (points.size() > limit) {
            std::vector<Point<int, 2>> kept;
            for (size_t i = 0; i < points.size(); i += 2)
                kept.push_back(points[i]);
            points.swap(kept);
        }
        boxes.addBoxes(points, boxSize * 2, lineColour);
    }
    boxes.draw(pose.device);
}

// Puts a lattice of boxes on the projector picture and colours each by whether its centre pixel
// maps to a point on the screen. It needs the user test pattern interface; a device without it is
// cleared and prepared but gets no boxes.
void AlignmentTestPattern::drawMapperDataTestPattern(Device* device, const Screen3DToDMDMap* map,
                                                     Point<int, 2> resolution) {
    constexpr int kBox = 21;
    constexpr int kMargin = 10;
    BoxDrawer::clear(device);
    prepareToDrawTestPattern(device, 5);
    UserTestPatternInterface* patterns = device ? interfaceOf<UserTestPatternInterface>(*device) : nullptr;
    if (!patterns || !map)
        return;
    const int64_t limit = std::min<int64_t>(patterns->getBoxLimit(), 4096);
    const int64_t W = resolution.x;
    const int64_t H = resolution.y;
    // A lattice the picture cannot hold (no columns or rows, or a step of 0) draws nothing.
    if (limit <= 0 || W <= 0 || H <= 0)
        return;
    // Choosing n columns as the root of limit * W / H gives columns and rows about the same
    // spacing. For a limit of 4096 at 1920 x 1080, n is 85 and m is 48, and both steps come to 22
    // pixels.
    const int64_t n = static_cast<int64_t>(std::sqrt(static_cast<double>(limit * W / H)));
    if (n <= 0)
        return;
    const int64_t m = limit / n;
    if (m <= 0)
        return;
    const int64_t rowStep = (H - kBox) / m;
    const int64_t columnStep = (W - kBox) / n;
    if (rowStep <= 0 || columnStep <= 0)
        return;
    BoxDrawer boxes;
    // The margin is half a box rounded down. A box centred at 10 starts at pixel 0, and the last
    // possible centre, W - 11, ends its box at W - 1.
    for (int64_t y = kMargin; y < H - kMargin; y += rowStep) {
        for (int64_t x = kMargin; x < W - kMargin; x += columnStep) {
            const Point<int, 2> pixel(static_cast<int>(x), static_cast<int>(y));
            Point<double, 3> screen;
            const bool lands = map->mapDMDToScreen3D(Point<double, 2>(pixel.x, pixel.y), screen) == 1;
            // Each box becomes a group of its own because its colour is decided per pixel: green
            // when the map returns 1, magenta for any other result.
            boxes.addBoxes({pixel}, {kBox, kBox}, lands ? Point<int, 3>(0, 255, 0) : Point<int, 3>(255, 0, 255));
        }
    }
    for (const BoxDrawer::BoxGroup& group : boxes.groups())
        patterns->drawBoxes(group.positions, group.size.x, group.size.y, group.colour.x, group.colour.y,
                            group.colour.z);
    patterns->flushUserTestPattern(false);
}
