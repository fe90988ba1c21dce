/*
 * Traces, pixel by pixel, the outline of the part of a projector image that lands on the screen. A
 * coarse-to-fine search finds one landing pixel, a bisection along its row finds the left edge,
 * and from there a walk goes round the outline, looking at the eight neighbours of each pixel
 * until it is back near its start. What is learnt about neighbours travels from step to step in an
 * EdgeBlock. findDMDScreenPerimeter sorts its results into a PerimeterPointCollection, while
 * findPerimeter passes plain points to a container. A walk that cannot start, continue or close
 * throws.
 */
#include "PlyraControl/blacklevel/DMDScreenIntersectionPerimeterFinder.h"

#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "Common/HalvaneException.h"
#include <cmath>

namespace BlackLevelBlending {

namespace {

using Finder = DMDScreenIntersectionPerimeterFinder;

// Neighbours run clockwise from the upper left with y pointing down, and entry 8 is the centre.
// The scans and the % 8 arithmetic depend on this order, in which k and k + 4 lie opposite each
// other.
constexpr int kOffsetX[9] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};
constexpr int kOffsetY[9] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
constexpr int kMinimumSteps = 19;

double roundHalfAway(double v) {
    return std::round(v);
}

bool lands(const Screen3DToDMDMap& map, const Point<double, 2>& dmd, Point<double, 3>& screen) {
    return map.mapDMDToScreen3D(dmd, screen) == 1;
}

template <typename B>
bool onBorder(const B& b, const Point<double, 2>& p) {
    return std::fabs(p.x - b.xmin) < 1e-6 || std::fabs(p.x - b.xmax) < 1e-6 || std::fabs(p.y - b.ymin) < 1e-6 ||
           std::fabs(p.y - b.ymax) < 1e-6;
}

bool outsideActiveMirrors(const Screen3DToDMDMap& map, const Point<double, 2>& p) {
    const Point<int, 2>& resolution = map.getProjectorResolution();
    return p.x <= 0 || p.x > resolution.x || p.y <= 0 || p.y > resolution.y;
}

double squaredDistance(const Point<double, 2>& a, const Point<double, 2>& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// A walk that has not closed after this many steps never will: four times the rectangle's
// perimeter, and at least the minimum number of steps.
long stepLimit(double xmin, double xmax, double ymin, double ymax) {
    const double perimeter = 2.0 * (std::fabs(xmax - xmin) + std::fabs(ymax - ymin));
    return long(std::ceil(4.0 * perimeter)) + kMinimumSteps + 8;
}

[[noreturn]] void runGatherFirst() {
    HALVANE_THROW(HalvaneException, L"Run Gather first");
}

// A DMD pixel goes to the boundary list when it lies on the rectangle and otherwise to the two
// perimeter lists, which are filled in parallel. A pond pixel inside the active mirrors is
// dropped, although the walk still passes through it.
template <typename B>
void fileTracedPixel(const B& bounds, const Screen3DToDMDMap& map, PointType type, const Point<double, 2>& n,
                     const Point<double, 3>& screen, PerimeterPointCollection& collection) {
    PerimeterPoint point;
    point.dmdPoint = n;
    point.screenPoint = screen;
    point.screenEdge = false;
    point.location = Center;
    if (type == DMD) {
        point.type = DMD;
        if (onBorder(bounds, n)) {
            collection.dmdBoundary.push_back(point);
        } else {
            collection.dmdPerimeter.push_back(point);
            collection.dmdPerimeterPoints.push_back(n);
        }
    } else if (type == POM) {
        point.type = POM;
        if (outsideActiveMirrors(map, n))
            collection.pomPerimeter.push_back(point);
    }
}

}  // namespace

DMDScreenIntersectionPerimeterFinder::ContainerInterface::~ContainerInterface() = default;

void DMDScreenIntersectionPerimeterFinder::splitPoints(int level, const Bounds& b,
                                                       std::vector<Point<double, 2>>& points) {
    if (level <= 0)
        return;
    // Lists the points that coarser levels have not tried. For level 1 on a box from 0 to 100
    // these are (0, 50), (50, 0), (50, 100), (50, 50) and (100, 50). Odd columns are new and need
    // every row line; even ones need just the row centres.
    const int columns = 1 << level;
    const int rows = 1 << (level - 1);
    const double rowStep = (b.ymax - b.ymin) / rows;
    for (int k = 0; k <= columns; ++k) {
        const double x = roundHalfAway(b.xmin + k * (b.xmax - b.xmin) / columns);
        if (k % 2 == 1)
            for (int j = 0; j <= rows; ++j)
                points.push_back({x, roundHalfAway(b.ymin + j * rowStep)});
        for (int j = 0; j < rows; ++j)
            points.push_back({x, roundHalfAway(b.ymin + rowStep / 2 + j * rowStep)});
    }
}

bool DMDScreenIntersectionPerimeterFinder::checkTestPoints(const Screen3DToDMDMap& map,
                                                           const std::vector<Point<double, 2>>& points,
                                                           Point<double, 2>& found) {
    Point<double, 3> screen;
    for (const auto& p : points) {
        if (lands(map, p, screen)) {
            found = p;
            return true;
        }
    }
    return false;
}

bool DMDScreenIntersectionPerimeterFinder::findLeftEdge(const Screen3DToDMDMap& map, double leftBound,
                                                        Point<double, 2> probe, Point<double, 2>& edge,
                                                        Point<double, 3>& screen) {
    // Bisects the row for the left end of the landing pixels. With bound 0, probe 100 and landing
    // from 37 on, the probes are 100, 50, 25, 38, 32, 35, 37 and 36, and edge ends at 37 with
    // true. False means the landing pixels run up to the bound. The probe passed in should land,
    // as edge and screen are set just on a hit.
    double bound = leftBound;
    // Each round halves the distance between probe and edge; a few hundred rounds cover any
    // row a double can describe.
    for (int round = 0; round < 4096; ++round) {
        Point<double, 3> at;
        if (lands(map, probe, at)) {
            edge = probe;
            screen = at;
            const Point<double, 2> next{roundHalfAway(edge.x - (edge.x - bound) / 2), edge.y};
            if (next == edge)
                return false;
            probe = next;
        } else {
            // The small nudge sends exact halves towards the edge. In the pond's negative
            // coordinates std::round would take -36.5 to -37, back to the probe that missed, and
            // the search would not advance.
            const Point<double, 2> next{roundHalfAway(probe.x + (edge.x - probe.x) / 2 + 1e-6), edge.y};
            if (next == edge)
                return true;
            bound = std::trunc(probe.x);
            probe = next;
        }
    }
    return true;
}

PerimeterPoint DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(const Bounds& b,
                                                                           const Screen3DToDMDMap& map) {
    std::vector<Point<double, 2>> tests = {{b.xmin, b.ymin}, {b.xmin, b.ymax}, {b.xmax, b.ymin}, {b.xmax, b.ymax}};
    const double smaller = std::fmin(b.xmax - b.xmin, b.ymax - b.ymin);
    // For a smaller side of 1080 this is 10, so levels 1 to 8 are tried, coarse first, until a
    // point lands. Below 4 no search is made, and a search without a hit also leaves the seed at
    // (0, 0).
    const int levels = smaller > 0 ? int(std::log(smaller) / std::log(2.0)) : 0;
    Point<double, 2> seed{0, 0};
    if (levels >= 2) {
        bool found = checkTestPoints(map, tests, seed);
        for (int i = 1; !found && i <= levels - 2; ++i) {
            tests.clear();
            splitPoints(i, b, tests);
            found = checkTestPoints(map, tests, seed);
        }
        if (!found)
            seed = {0, 0};
    }
    PerimeterPoint start;
    Point<double, 2> edge{0, 0};
    Point<double, 3> screen{0, 0, 0};
    start.screenEdge = findLeftEdge(map, b.xmin, seed, edge, screen);
    start.dmdPoint = edge;
    start.screenPoint = screen;
    start.type = Unassigned;
    start.location = Center;
    return start;
}

void DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(double xmin, double xmax, double ymin, double ymax,
                                                                 const Screen3DToDMDMap& map, PointType type,
                                                                 PerimeterPointCollection& collection) {
    // Files the start in the lists from which findDMDScreenPerimeter later takes a front entry. A
    // pond start inside the active mirrors is not filed.
    const Bounds b{xmin, xmax, ymin, ymax};
    PerimeterPoint start = findStartingEdgePixel(b, map);
    start.type = type;
    if (type == DMD) {
        if (onBorder(b, start.dmdPoint)) {
            collection.dmdBoundary.push_back(start);
        } else {
            collection.dmdPerimeterPoints.push_back(start.dmdPoint);
            collection.dmdPerimeter.push_back(start);
        }
    } else if (outsideActiveMirrors(map, start.dmdPoint)) {
        collection.pomPerimeter.push_back(start);
    }
}

DMDScreenIntersectionPerimeterFinder::EdgeBlock DMDScreenIntersectionPerimeterFinder::
    InitializeNextEdgePixelFromCurrent(const Point<double, 2>& point, EdgeBlockLocation k, int count,
                                       const EdgeBlock& current) {
    EdgeBlock next;
    next.center = point;
    // The direction back to the pixel just left: a move to the right, k = 3, gives (3 + 4) % 8 =
    // 7, the left neighbour.
    next.cameFrom = EdgeBlockLocation((int(k) + count / 2) % count);
    // A cell of the new block that is also a cell of the old one keeps what was learnt there.
    for (int c = 0; c < 9; ++c) {
        // Position of the new cell seen from the old centre. After a move to the right the new
        // cell 0 lies at (0, -1), which was cell 1 of the old block; cells that fall outside the
        // old block keep their default state.
        const int dx = kOffsetX[k] + kOffsetX[c];
        const int dy = kOffsetY[k] + kOffsetY[c];
        if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
            continue;
        for (int old = 0; old < 9; ++old)
            if (kOffsetX[old] == dx && kOffsetY[old] == dy)
                next.states[c] = current.states[old];
    }
    next.states[Center] = OnScreen;
    return next;
}

DMDScreenIntersectionPerimeterFinder::EdgeBlock DMDScreenIntersectionPerimeterFinder::findAdjacentEdgePixel(
    const Bounds& b, EdgeBlock& block, const Screen3DToDMDMap& map, PointType type,
    PerimeterPointCollection& collection) {
    bool pondTop = true, pondBottom = true, pondLeft = true, pondRight = true;
    if (type == DMD) {
        const auto& pond = map.getPondOfMirrors();
        pondTop = pond.top != 0;
        pondBottom = pond.bottom != 0;
        pondLeft = pond.left != 0;
        pondRight = pond.right != 0;
    }
    const bool noPond = !pondTop && !pondBottom && !pondLeft && !pondRight;

    for (int i = 0; i < 8; ++i) {
        // Starts one past the pixel the walk came from and goes clockwise, which keeps it
        // following the same side of the outline. The pixel it came from is tried last, so a spike
        // one pixel wide is walked back instead of ending the trace.
        const int k = (int(block.cameFrom) + 1 + i) % 8;
        if (block.states[k] == OutOfBounds || block.states[k] == OffScreen)
            continue;
        const Point<double, 2> n{block.center.x + kOffsetX[k], block.center.y + kOffsetY[k]};
        const bool crossesTop = k <= 2 && n.y < b.ymin;
        const bool crossesRight = k >= 2 && k <= 4 && n.x > b.xmax;
        const bool crossesBottom = k >= 4 && k <= 6 && n.y > b.ymax;
        const bool crossesLeft = (k >= 6 || k == 0) && n.x < b.xmin;
        const bool outOfBounds = crossesTop || crossesRight || crossesBottom || crossesLeft;
        if (outOfBounds) {
            if (noPond) {
                block.states[k] = OffScreen;
                continue;
            }
            block.states[k] = OutOfBounds;
        }
        Point<double, 3> screen;
        if (!lands(map, n, screen)) {
            block.states[k] = OffScreen;
            continue;
        }
        if (!outOfBounds) {
            block.states[k] = OnScreen;
            fileTracedPixel(b, map, type, n, screen, collection);
            return InitializeNextEdgePixelFromCurrent(n, EdgeBlockLocation(k), 8, block);
        }
        const bool pondCrossed = (crossesTop && pondTop) || (crossesRight && pondRight) ||
                                 (crossesBottom && pondBottom) || (crossesLeft && pondLeft);
        // Landing neighbours outside the rectangle are noted in the collection, but the walk does
        // not step onto them; the loop goes on to the next neighbour.
        if (pondCrossed) {
            PerimeterPoint beyond;
            beyond.dmdPoint = n;
            beyond.screenPoint = screen;
            beyond.type = type == DMD ? POM : BeyondPOM;
            beyond.screenEdge = false;
            beyond.location = Center;
            (type == DMD ? collection.dmdBeyondEdge : collection.pomBeyondEdge).push_back(beyond);
        }
    }
    runGatherFirst();
}

PerimeterPointSimple DMDScreenIntersectionPerimeterFinder::findAdjacentEdgePixelSimple(const Bounds& b,
                                                                                       EdgeBlock& block,
                                                                                       const Screen3DToDMDMap& map) {
    for (int i = 0; i < 8; ++i) {
        const int k = (int(block.cameFrom) + 1 + i) % 8;
        if (block.states[k] == OutOfBounds || block.states[k] == OffScreen)
            continue;
        const Point<double, 2> n{block.center.x + kOffsetX[k], block.center.y + kOffsetY[k]};
        const bool outOfBounds = (k <= 2 && n.y < b.ymin) || (k >= 2 && k <= 4 && n.x > b.xmax) ||
                                 (k >= 4 && k <= 6 && n.y > b.ymax) || ((k >= 6 || k == 0) && n.x < b.xmin);
        if (outOfBounds) {
            block.states[k] = OutOfBounds;
            continue;
        }
        Point<double, 3> screen;
        if (!lands(map, n, screen)) {
            block.states[k] = OffScreen;
            continue;
        }
        block.states[k] = OnScreen;
        block = InitializeNextEdgePixelFromCurrent(n, EdgeBlockLocation(k), 8, block);
        // The last member marks the point as a screen edge when it is not on the rectangle's own
        // border.
        return PerimeterPointSimple{n, screen, Center, !onBorder(b, n)};
    }
    runGatherFirst();
}

void DMDScreenIntersectionPerimeterFinder::findDMDScreenPerimeter(double xmin, double xmax, double ymin, double ymax,
                                                                  const Screen3DToDMDMap& map, PointType type,
                                                                  PerimeterPointCollection& collection) {
    const Bounds b{xmin, xmax, ymin, ymax};
    const auto& startList = [&]() -> const std::vector<PerimeterPoint>& {
        return type == DMD ? collection.dmdBoundary : collection.pomPerimeter;
    };
    if (startList().empty() && collection.dmdPerimeter.empty())
        findStartingEdgePixel(xmin, xmax, ymin, ymax, map, type, collection);
    Point<double, 2> start;
    // A pond trace with no pixel of its own begins at the first DMD perimeter pixel, so what an
    // earlier DMD trace left in the collection matters here.
    if (!startList().empty())
        start = startList().front().dmdPoint;
    else if (!collection.dmdPerimeter.empty())
        start = collection.dmdPerimeter.front().dmdPoint;
    else
        runGatherFirst();  // a pond trace whose start lies inside the active mirrors has nowhere to begin

    EdgeBlock block;
    block.center = start;
    // A start found by the search is the left end of its row, so claiming to come from the lower
    // left makes the left neighbour the first one tried.
    block.cameFrom = LowerLeft;
    const long limit = stepLimit(xmin, xmax, ymin, ymax);
    for (long steps = 1;; ++steps) {
        if (steps > limit)
            runGatherFirst();
        block = findAdjacentEdgePixel(b, block, map, type, collection);
        // A squared distance of 2 accepts a diagonal neighbour, since the walk need not hit the
        // start exactly. The first steps can also be that close, so the minimum count keeps the
        // loop from ending at once.
        if (steps >= kMinimumSteps && squaredDistance(block.center, start) <= 2.0)
            break;
    }
}

void DMDScreenIntersectionPerimeterFinder::findPerimeter(double xmin, double xmax, double ymin, double ymax,
                                                         const Screen3DToDMDMap& map, ContainerInterface& container) {
    const Bounds b{xmin, xmax, ymin, ymax};
    const PerimeterPoint start = findStartingEdgePixel(b, map);
    container.addPoint(PerimeterPointSimple{start.dmdPoint, start.screenPoint, Center, start.screenEdge});
    EdgeBlock block;
    block.center = start.dmdPoint;
    block.cameFrom = LowerLeft;
    const long limit = stepLimit(xmin, xmax, ymin, ymax);
    for (long steps = 1;; ++steps) {
        if (steps > limit)
            runGatherFirst();
        // This call also moves block on, so the test below looks at the new pixel. The start was
        // added before the loop, so the container gets one point more than the steps taken.
        container.addPoint(findAdjacentEdgePixelSimple(b, block, map));
        if (steps >= kMinimumSteps && squaredDistance(block.center, start.dmdPoint) <= 2.0)
            break;
    }
}

}  // namespace BlackLevelBlending
