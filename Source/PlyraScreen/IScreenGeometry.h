#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/Intersection.h"
#include "Common/Point.h"
#include <xercesc/dom/DOMNode.hpp>
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace PlyraScreen {

// Screen coordinates: z up, the viewer on the -y side, lengths in the unit of the screen's
// own parameters, angles in radians. An azimuth is measured in the x-y plane from +y toward
// +x, an elevation from the x-y plane toward +z. The screen coordinate (UV) is (0, 0) at the
// top-left of the screen section as the viewer sees it, u grows to the right, v downward;
// the section is u, v in [0, 1], anything beyond is extrapolation.

struct Triangle;

/// SHA-1 digest of a screen's defining data.
using ScreenDataHash = std::array<unsigned char, 20>;
/// A line of 3-D points (an outline, a grid line).
using ScreenPolyline = std::vector<Point<double, 3>>;
/// Surface points keyed by (column, row).
using ScreenSampleMap = std::map<Point<int, 2>, Point<double, 3>>;

/// What a class calls itself in stored documents.
class PLYRASCREEN_EXPORT ITypeid {
public:
    virtual ~ITypeid();
    /// The class's type string, e.g. "class FlatScreen".
    virtual const std::string& getType() const = 0;
};

/// An object stored as one XML element of the document.
class PLYRASCREEN_EXPORT IXmlSerializable {
public:
    virtual ~IXmlSerializable();
    /// Writes the element at indentation level `indent`.
    virtual void serialize(std::wostream& stream, int indent) = 0;
    /// Reads the object from its element.
    virtual void deserialize(xercesc::DOMNode* node) = 0;
};

/// A source of screen parameters held by another object.
class PLYRASCREEN_EXPORT IScreenConfig {
public:
    virtual ~IScreenConfig();
    /// The type string of the screen the source describes (empty when it does not say).
    virtual std::string getScreenType() const { return {}; }
    /// A name for the screen (empty when it has none).
    virtual std::wstring getScreenName() const { return {}; }
    virtual Point<double, 3> getCenter() const = 0;
    virtual double getWidth() const = 0;
    virtual double getHeight() const = 0;
    virtual double getRadius() const = 0;
    virtual double getMinTheta() const = 0;
    virtual double getMaxTheta() const = 0;
    virtual double getMinPhi() const = 0;
    virtual double getMaxPhi() const = 0;
};

/// A model of the projection surface. Queries that find nothing answer with neutral values
/// (an empty set, false, the zero vector, the unset UV); only reading a malformed element throws.
/// The const operations may run on several threads at once; deserialize and updateGeometry may not.
class PLYRASCREEN_EXPORT IScreenGeometry : public IXmlSerializable, public ITypeid {
public:
    /// The extrapolation flag that asks for points of the screen section only.
    static constexpr bool kNoExtrapolation = false;

    ~IScreenGeometry() override;

    /// Re-reads the parameters from a configuration source.
    virtual void updateGeometry(IScreenConfig* config) = 0;
    /// Samples row `row` at height v: `count` columns from uStart to uEnd, stored at (column, row).
    virtual void sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                                    bool extrapolate) const = 0;
    /// Intersections of the ray from `from` through `through` with the screen section.
    virtual IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const = 0;
    /// Intersections with the surface continued beyond the section; screens that filter by
    /// side keep those whose side equals `side`.
    virtual IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                     const Point<double, 3>& through,
                                                                     int side) const = 0;
    /// Boundary points of a projector channel: the boundary rays met on the continued
    /// surface, from the side on which the first ray (else fallback ray) hits the section.
    virtual std::vector<Point<double, 3>> intersectChannelBoundary(const std::vector<Ray>& boundaryRays,
                                                                   const std::vector<Ray>& fallbackRays) const = 0;
    /// Whether p lies on the screen section, within the screen's tolerance.
    virtual bool isOnScreenSection(const Point<double, 3>& p) const = 0;
    /// Unit normal of the surface at p; the zero vector when it cannot be found.
    virtual Point<double, 3> getScreenNormal(const Point<double, 3>& p) const = 0;
    /// The point of the section closest to p.
    virtual Point<double, 3> getClosestPoint(const Point<double, 3>& p) const = 0;
    /// Screen coordinate of a surface point.
    virtual Point<double, 2> mapInto2D(const Point<double, 3>& p, bool extrapolate) const = 0;
    /// Surface point of a screen coordinate; false when there is none (or, without
    /// extrapolation, when it lies off the section).
    virtual bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const = 0;
    /// A columns x rows set of points for calibration.
    virtual std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const = 0;
    /// A triangle tessellation of the section (three indices per triangle, one normal per
    /// vertex) and a position on the viewer's side from which to look at it.
    virtual void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                  std::vector<Point<double, 3>>& vertices,
                                  std::vector<Point<double, 3>>& normals) const = 0;
    /// Appends the outline of the section.
    virtual void sampleBoundary(std::vector<ScreenPolyline>& outline) const = 0;
    /// The outline in screen coordinates.
    virtual void sampleBoundaryUV(std::vector<Point<double, 2>>& outline) const = 0;
    /// A grid of `lines` screen-coordinate lines each way.
    virtual void sampleGrid(std::vector<ScreenPolyline>& grid, int lines) const = 0;
    virtual bool isPlanar() const = 0;
    /// Whether screen coordinates are defined on this screen.
    virtual bool hasParameterization() const = 0;
    /// A default eye position.
    virtual Point<double, 3> getEyepoint() const = 0;
    /// Direction from the eye toward the middle of the screen.
    virtual Point<double, 3> getCenterOfScreenHeading() const = 0;
    /// Largest angle between the heading and a direction to the screen's edge, radians.
    virtual double getMaxAngleFromHeading() const = 0;
    /// Whether the parameters describe a usable screen.
    virtual bool isValid() const = 0;
    virtual ScreenDataHash getUniqueDataHash() const = 0;

    /// The mesh triangles: a mesh screen replaces the list by them, a parametric screen leaves
    /// it as it is.
    virtual void getTesselation(std::vector<Triangle>& triangles) const = 0;
    virtual bool hasTesselation() const = 0;
    /// Axis-aligned bounding box; screens without one leave both outputs as they are.
    virtual void getBounds(Point<double, 3>* min, Point<double, 3>* max) const = 0;
    /// Distance from p to getClosestPoint(p).
    virtual double getShortestDistance(const Point<double, 3>& p) const = 0;
};

}  // namespace PlyraScreen
