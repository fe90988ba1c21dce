#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <cstdint>
#include <vector>

class Screen3DToDMDMap;

namespace BlackLevelBlending {

/// What part of a DMD (or beyond it) an outline point belongs to.
enum PointType : std::int32_t { DMD = 0, POM = 1, BeyondPOM = 2, Unassigned = 3 };

/// The cells of a 3 x 3 block around a centre pixel, y growing downward; increasing values go
/// clockwise on the DMD image.
enum EdgeBlockLocation : std::int32_t {
    UpperLeft = 0,
    Up = 1,
    UpperRight = 2,
    Right = 3,
    LowerRight = 4,
    Down = 5,
    LowerLeft = 6,
    Left = 7,
    Center = 8,
};

/// Another DMD that lights an outline point, where, and with which weight.
struct CoveringDMD {
    int dmdIndex = 0;
    int kind = 0;
    Point<double, 2> dmdPoint;
    double weight = 0.0;
};

struct PerimeterPoint {
    Point<double, 2> dmdPoint;
    Point<double, 3> screenPoint;
    PointType type = Unassigned;
    bool screenEdge = false;
    EdgeBlockLocation location = Center;
    std::vector<CoveringDMD> coverage;  ///< empty when traced; filled by the blender
};

struct PerimeterPointSimple {
    Point<double, 2> dmdPoint;
    Point<double, 3> screenPoint;
    EdgeBlockLocation location = Center;
    bool screenEdge = false;
};

/// The traced outlines of one DMD: the DMD trace fills the first three lists and
/// `dmdPerimeterPoints`, the pond-of-mirrors trace the two `pom` lists.
struct PerimeterPointCollection {
    std::vector<PerimeterPoint> dmdPerimeter;   ///< where the screen's edge crosses the DMD
    std::vector<PerimeterPoint> dmdBoundary;    ///< lit points of the DMD's own border
    std::vector<PerimeterPoint> dmdBeyondEdge;  ///< lit points just outside the DMD, in its pond
    std::vector<PerimeterPoint> pomPerimeter;   ///< lit outline points of the pond outside the DMD
    std::vector<PerimeterPoint> pomBeyondEdge;  ///< lit points just outside the pond
    std::vector<Point<double, 2>> dmdPerimeterPoints;
};

/// Traces, on a DMD, the outline of the region whose pixels land on the screen: a clockwise
/// walk in 8-neighbour steps. Stateless; every rectangle is (xmin, xmax, ymin, ymax) in DMD
/// pixels. A walk that finds no lit neighbour, or does not come back to its start within four
/// times its rectangle's perimeter, raises HalvaneException "Run Gather first"; points filed
/// before that stay in the collection.
class PLYRACONTROL_EXPORT DMDScreenIntersectionPerimeterFinder {
public:
    enum PixelState : std::int32_t { Untested = 0, OutOfBounds = 1, OffScreen = 2, OnScreen = 3 };

    struct EdgeBlock {
        PixelState states[9] = {Untested, Untested, Untested, Untested, Untested,
                                Untested, Untested, Untested, OnScreen};
        Point<double, 2> center;
        EdgeBlockLocation cameFrom = LowerLeft;  ///< the cell pointing back to the previous centre
    };

    /// Receives the points of the simple trace.
    class PLYRACONTROL_EXPORT ContainerInterface {
    public:
        virtual ~ContainerInterface();
        virtual void addPoint(const PerimeterPointSimple& point) = 0;
    };

    /// Finds a start point on the outline and files it into the collection by `type`.
    static void findStartingEdgePixel(double xmin, double xmax, double ymin, double ymax, const Screen3DToDMDMap& map,
                                      PointType type, PerimeterPointCollection& collection);
    /// Traces the outline, filing its points into the collection by `type`.
    static void findDMDScreenPerimeter(double xmin, double xmax, double ymin, double ymax, const Screen3DToDMDMap& map,
                                       PointType type, PerimeterPointCollection& collection);
    /// Traces the outline, handing every point to the receiver; nothing outside the
    /// rectangle is mapped.
    static void findPerimeter(double xmin, double xmax, double ymin, double ymax, const Screen3DToDMDMap& map,
                              ContainerInterface& container);

protected:
    struct Bounds {
        double xmin, xmax, ymin, ymax;
    };

    static PerimeterPoint findStartingEdgePixel(const Bounds& bounds, const Screen3DToDMDMap& map);
    /// Appends the grid points of `level` that coarser levels did not test.
    static void splitPoints(int level, const Bounds& bounds, std::vector<Point<double, 2>>& points);
    /// Bisects along the probe's row toward `leftBound`; true when the edge lies between an
    /// unlit and a lit pixel, false when the lit run reaches the bound.
    static bool findLeftEdge(const Screen3DToDMDMap& map, double leftBound, Point<double, 2> probe,
                             Point<double, 2>& edge, Point<double, 3>& screen);
    static bool checkTestPoints(const Screen3DToDMDMap& map, const std::vector<Point<double, 2>>& points,
                                Point<double, 2>& found);
    static EdgeBlock findAdjacentEdgePixel(const Bounds& bounds, EdgeBlock& block, const Screen3DToDMDMap& map,
                                           PointType type, PerimeterPointCollection& collection);
    static PerimeterPointSimple findAdjacentEdgePixelSimple(const Bounds& bounds, EdgeBlock& block,
                                                            const Screen3DToDMDMap& map);
    static EdgeBlock InitializeNextEdgePixelFromCurrent(const Point<double, 2>& point, EdgeBlockLocation k, int count,
                                                        const EdgeBlock& current);
};

}  // namespace BlackLevelBlending
