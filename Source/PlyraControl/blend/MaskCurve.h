#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <xercesc/dom/DOMElement.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace PlyraMasking {

/// An editable curve of masks and edge blends: control points placed at curve parameters t,
/// joined by a piecewise cubic Hermite curve. A curve may name a next curve, whose first point
/// closes its last segment at t = 1. Editors identify a control point by the address of its
/// point object, which stays valid until the point is deleted, replaced at the same t, or the
/// curve is destroyed.
class PLYRACONTROL_EXPORT MaskCurve {
public:
    /// An empty, unnamed curve without next curve.
    MaskCurve();
    /// The same t values with new point objects, the same name and the same next curve.
    MaskCurve(const MaskCurve& other);
    MaskCurve& operator=(const MaskCurve& other);
    ~MaskCurve();

    /// Stores a new point object with p's coordinates at t, replacing (and deleting) one stored
    /// at exactly t. The parameter is not checked.
    Point<double, 2>* addPoint(double t, const Point<double, 2>& p);
    /// Deletes an interior point; the first point is never deleted, nor the last one of a curve
    /// without next curve. A pointer the curve does not hold is ignored.
    void deletePoint(const Point<double, 2>* point);
    /// The i-th point object in t order; null outside 0..numPoints()-1.
    Point<double, 2>* getPos(int i) const;
    /// The t of the i-th point; 1 outside 0..numPoints()-1.
    double getT(int i) const;
    /// The t of a point object of this curve; -1 when the curve does not own it.
    double getT(const Point<double, 2>* point) const;
    int numPoints() const;
    /// Whether the object is one of the curve's points or the first point of the next curve.
    bool isPointOnCurve(const Point<double, 2>* point) const;
    /// The curve position at t.
    Point<double, 2> eval(double t) const;
    /// Every x becomes 2c - x.
    void mirrorHoriz(double c);
    /// Every y becomes 2c - y.
    void mirrorVert(double c);

    std::wstring getName() const { return m_name; }
    void setName(const std::wstring& name) { m_name = name; }
    /// Not owned.
    void setNextCurve(MaskCurve* next) { m_nextCurve = next; }
    MaskCurve* getNextCurve() const { return m_nextCurve; }

private:
    // The next curve when it has points: an empty next curve counts as none.
    const MaskCurve* effectiveNext() const;
    const Point<double, 2>& firstPoint() const { return *m_points.begin()->second; }

    std::map<double, std::unique_ptr<Point<double, 2>>> m_points;
    MaskCurve* m_nextCurve = nullptr;
    std::wstring m_name;
};

/// Writes the curve as a "Curve" element at `indent` tabs: the start tag with the (escaped)
/// name, one line "t x y" per point, the end tag.
PLYRACONTROL_EXPORT void writeMaskCurve(const MaskCurve& curve, std::wostream& out, int indent);

/// Sets the curve's name from the element's "name" attribute and adds the points of its text,
/// read as triples t x y, each x multiplied by sx and each y by sy.
PLYRACONTROL_EXPORT void readMaskCurve(const xercesc::DOMElement& element, MaskCurve& curve, double sx, double sy);

/// Removes and answers the next token of the text; tokens are separated by runs of space, tab,
/// carriage return and line feed.
PLYRACONTROL_EXPORT std::wstring nextXmlToken(std::wstring& text);

}  // namespace PlyraMasking
