#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/ControlPoint.h"

#include <xercesc/dom/DOMNode.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Halvane::Transforms {

namespace detail {
struct MeshFrame;
struct PointOwner;
}  // namespace detail

/// A chain of control points that keeps its own constraints when one of them moves.
class TRANSFORMS_API IControlCurve {
public:
    virtual ~IControlCurve() = default;
    virtual int getNumberOfPoints() const = 0;
    /// The point at `index`, or null out of range.
    virtual ControlPoint* getControlPoint(int index) const = 0;
    /// Moves `point` (when it is one of the curve's) by (dx, dy) and re-establishes the curve's
    /// constraints; a zero move only re-establishes them.
    virtual void pointMoved(ControlPoint* point, float dx, float dy) = 0;
};

/// A Catmull-Rom curve through its points' current positions. A mesh's row and column
/// curves are views: they reference the mesh's points, own nothing and, when the mesh is
/// bordered, keep their end points on the image edge. Every other curve owns its points and
/// has no constraint.
///
/// Threads: an owning curve is one object for one thread at a time; copying it while another
/// thread moves its points is safe (the copy takes the curve's point lock).
class TRANSFORMS_API CubicControlCurve : public IControlCurve {
public:
    /// An owning curve without points.
    CubicControlCurve();
    /// An owning curve of copies of `points` (identifiers kept).
    explicit CubicControlCurve(const ControlPointList& points);
    /// Always an owning deep copy, also of a mesh's view.
    CubicControlCurve(const CubicControlCurve& other);
    CubicControlCurve& operator=(const CubicControlCurve& other);
    ~CubicControlCurve() override;

    int getNumberOfPoints() const override;
    ControlPoint* getControlPoint(int index) const override;
    void pointMoved(ControlPoint* point, float dx, float dy) override;

    /// The curve at parameter t ∈ [0, n − 1] (clamped): point i at t = i, Catmull-Rom between,
    /// with linearly extrapolated end tangents. One point gives that point; none (NaN, NaN).
    Point<double, 2> evaluate(double t) const;
    /// False for a mesh's view.
    bool isOwning() const noexcept { return m_pointOwner != nullptr; }
    /// The curve's XML form, without an XML declaration:
    /// <CubicControlCurve count="N">, one line "x y ox oy uid" per point, </CubicControlCurve>,
    /// each line ended by a line feed.
    std::wstring toXml() const;
    /// The element name of the curve's XML form: "CubicControlCurve".
    static const std::wstring& curveTag();

private:
    friend class Mesh;
    CubicControlCurve(const detail::MeshFrame* frame, bool horizontal, std::vector<ControlPoint*> points);

    const detail::MeshFrame* m_frame = nullptr;  // the mesh's size and bordered flag
    bool m_horizontal = true;
    std::vector<ControlPoint*> m_points;               // borrowed from the mesh, or owned (below)
    std::unique_ptr<detail::PointOwner> m_pointOwner;  // owning curves only
    std::vector<std::unique_ptr<ControlPoint>> m_owned;
};

/// A new owning curve read from a "CubicControlCurve" element (the caller owns it); null for a
/// null node. A wrong element or malformed content raises HalvaneParseException.
TRANSFORMS_API CubicControlCurve* makeCubicControlCurveFromXmlNode(const xercesc::DOMNode* node);

}  // namespace Halvane::Transforms
