#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BUPolyline.h"
#include "PlyraControl/raster/BlendConstraint.h"
#include "PlyraControl/blend/SnapshotProxy.h"
#include "Devices/Proxies.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMElement.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class GrayscaleImage;
namespace Halvane::Transforms {
class ControlPoint;
}

/// One intensity point of a brightness-uniformity map.
struct BUPoint {
    Point<float, 2> position;  // in map pixels
    float intensity = 1.0f;    // 0 to 1.25
    std::wstring uid;          // unique within the map; made anew whenever a map is read
};

/// The brightness-correction map of one set: intensity points on the projector's image, joined
/// into polylines, and a global intensity. Rendered into a grey image whose value is the
/// correction factor: by a radial-basis function through the points (default mode), or from the
/// polylines as constraint lines (boundary mode). Points and polylines take the smallest free
/// index; every point added on its own gets a polyline of its own. Not safe for concurrent use.
class PLYRACONTROL_EXPORT BrightnessUniformity {
public:
    using PointMap = std::map<int, BUPoint>;
    using PolylineMap = std::map<int, BUPolyline>;

    /// The largest intensity of a point: 125 % of full output.
    static constexpr float kIntensityMax = 1.25f;
    /// The intensity of a new point and of the global intensity of a new map.
    static constexpr float kIntensityDefault = 1.0f;
    /// The circle diameter of a new map, in percent of the raster height.
    static constexpr float kDiameterDefault = 5.0f;

    /// The default map of reset() for that resolution.
    explicit BrightnessUniformity(Point<int, 2> resolution);
    /// Reads the element; a null element gives the default map.
    BrightnessUniformity(const xercesc::DOMNode* element, Point<int, 2> resolution);
    /// Parses the UTF-8 text and reads its document element, whatever its name; text that yields
    /// no document gives the default map.
    BrightnessUniformity(const std::string& xmlText, Point<int, 2> resolution);
    BrightnessUniformity(const BrightnessUniformity&) = default;
    BrightnessUniformity& operator=(const BrightnessUniformity&) = default;
    BrightnessUniformity(BrightnessUniformity&&) noexcept = default;
    BrightnessUniformity& operator=(BrightnessUniformity&&) noexcept = default;
    virtual ~BrightnessUniformity();

    Point<int, 2> getResolution() const { return m_resolution; }
    float getGlobalIntensity() const { return m_globalIntensity; }
    /// Stored clamped to 0..1.
    void setGlobalIntensity(float intensity);
    bool isBUBoundaryMode() const { return m_boundaryMode; }
    void setBUBoundaryMode(bool boundaryMode) { m_boundaryMode = boundaryMode; }
    double getBUCircleDiameter() const { return m_circleDiameter; }
    void setBUCircleDiameter(double diameter) { m_circleDiameter = diameter; }

    /// The point with that index, or null; the pointer stays valid while the point exists, and
    /// the editors write its position and intensity through it (the intensity within 0..1.25).
    const BUPoint* getBUPoint(int index) const;
    BUPoint* getBUPoint(int index);
    /// The index of the first point with exactly that identifier, or -1.
    int getBUPointIdx(const std::wstring& uid) const;
    /// Empty for an index without a point.
    std::wstring getBUPointUID(int index) const;
    PointMap::const_iterator pointBegin() const { return m_points.begin(); }
    PointMap::const_iterator pointEnd() const { return m_points.end(); }
    const BUPolyline* getBUPolyline(int index) const;
    PolylineMap::const_iterator polylineBegin() const { return m_polylines.begin(); }
    PolylineMap::const_iterator polylineEnd() const { return m_polylines.end(); }
    std::size_t getNumPoints() const { return m_points.size(); }
    std::size_t getNumPolylines() const { return m_polylines.size(); }

    /// Adds a point with its own polyline, or moves the point that has the identifier (an empty
    /// identifier gets a new one). The intensity is clamped to 0..1.25. Answers the index.
    int addIsolatedPoint(Point<float, 2> position, float intensity, const std::wstring& uid);
    /// Adds a point between the segment's two points in every polyline that has that segment;
    /// -1, and nothing added, when none has it.
    int addPointToSegment(std::pair<int, int> segment, Point<float, 2> position, float intensity,
                          const std::wstring& uid);
    /// Joins existing points (by index, -1 entries skipped) into one polyline; repeating the
    /// first index at the end closes it. False with fewer than two existing points.
    bool createNewPolylineFromExistingPoints(const std::vector<int>& indexes);
    /// Removes the point from every polyline (joining its neighbours where it can) and the map.
    bool deletePoint(const std::wstring& uid);
    /// Removes the segment from every polyline that has it: a closed one opens, an open one splits.
    bool deleteSegment(const std::pair<std::wstring, std::wstring>& segment);
    /// Vertical: y to height - y; horizontal: x to width - x. Polylines stay.
    void mirrorPoints(bool vertical, bool horizontal);
    /// Sixteen points around the border joined into a closed polyline and nine inside, all at
    /// intensity 1; circle diameter 5 and global intensity 1 (the boundary mode stays).
    void reset();

    /// The nearest point's index (-1 for none) and its distance.
    int findClosestBUPoint(Point<float, 2> position, double& distance) const;
    /// The polyline (of two points or more) with the nearest segment, or -1.
    int findClosestBUPolyline(Point<float, 2> position, double& distance) const;
    /// The point indexes of the polyline's nearest segment, or (-1, -1).
    std::pair<int, int> findClosestBUSegment(int polyline, Point<float, 2> position, double& distance) const;

    /// The map rendered at the size (resolution by default), owned by the caller; it refers to
    /// this map, which must outlive it. Outside boundary mode the points' intensities are
    /// interpolated by a radial-basis function (BrightnessUniformityImage); boundary mode renders
    /// the polylines and points through the constraint raster blender, or one value when all
    /// points have the same intensity (BlendedBrightnessUniformityImage).
    std::unique_ptr<GrayscaleImage> getImage(int width, int height) const;
    std::unique_ptr<GrayscaleImage> getImage() const;
    /// The constraint lines of boundary mode: every polyline's points with their intensities
    /// (times the global intensity), closed ones ending with their first point again.
    ConstraintPolylineSet generateListOfPolylines() const;
    /// The extra point that keeps a function through two points from degenerating: the second
    /// point turned a quarter turn about the first. Null when a point is missing.
    static std::unique_ptr<Halvane::Transforms::ControlPoint> createMidPoint(const BUPoint* first,
                                                                             const BUPoint* second);

    /// Writes the element at `indent` tabs; `withSize` adds width, height and the version.
    void toXml(std::wostream& out, int indent, const std::wstring& version, bool withSize) const;
    /// Replaces the map by the "BrightnessUniformity" element of a pasted text. False, and nothing
    /// changed, when the text does not parse or holds no such element; an element that cannot be
    /// read raises HalvaneParseException and changes nothing either.
    bool setBrightnessUniformity(const std::wstring& xmlText);
    /// A proxy holding its own copy of the map, the copy's XML and its image.
    std::unique_ptr<BlendProxy> createProxy(const std::string& name) const;

    static const std::wstring& brightnessTag();

    static log4cxx::LoggerPtr log;

private:
    struct Empty {};
    BrightnessUniformity(Empty, Point<int, 2> resolution);
    void readAttributes(const xercesc::DOMElement& element);
    void readElement(const xercesc::DOMElement& element);
    void readFromDocumentText(const std::string& xmlText);
    int isolatedPolylineOf(const std::wstring& uid) const;
    void tidyUpRemainder(BUPolyline& remainder);
    void removeAttachedSinglePointPolyline(BUPolyline& polyline, int ownIndex);
    bool isHeldByAnotherPolyline(const std::wstring& uid, const BUPolyline* except) const;
    const BUPoint* pointByUid(const std::wstring& uid) const;
    double startingSquaredDistance() const;

    float m_globalIntensity = kIntensityDefault;
    Point<int, 2> m_resolution;
    bool m_boundaryMode = false;
    double m_circleDiameter = kDiameterDefault;
    PointMap m_points;
    PolylineMap m_polylines;
};

/// The proxy of a brightness-uniformity map handed to devices: a snapshot of the map.
class PLYRACONTROL_EXPORT BrightnessUniformityProxy : public SnapshotProxy<BrightnessUniformity> {
public:
    BrightnessUniformityProxy(std::wstring name, std::unique_ptr<BrightnessUniformity> map);
    ~BrightnessUniformityProxy() override;
};
