#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/ControlPoint.h"

#include <string>
#include <vector>

namespace Halvane::Transforms {

namespace detail {
struct MeshFrame;
}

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
/// bordered, keep their end points on the image edge.
class TRANSFORMS_API CubicControlCurve : public IControlCurve {
public:
    CubicControlCurve(const CubicControlCurve&) = delete;
    CubicControlCurve& operator=(const CubicControlCurve&) = delete;
    ~CubicControlCurve() override;

    int getNumberOfPoints() const override;
    ControlPoint* getControlPoint(int index) const override;
    void pointMoved(ControlPoint* point, float dx, float dy) override;

    /// The curve at parameter t ∈ [0, n − 1] (clamped): point i at t = i, Catmull-Rom between,
    /// with linearly extrapolated end tangents. One point gives that point; none (NaN, NaN).
    Point<double, 2> evaluate(double t) const;
    /// False for a mesh's view.
    bool isOwning() const noexcept { return false; }
    /// The element name of the curve's XML form: "CubicControlCurve".
    static const std::wstring& curveTag();

private:
    friend class Mesh;
    CubicControlCurve(const detail::MeshFrame* frame, bool horizontal, std::vector<ControlPoint*> points);

    const detail::MeshFrame* m_frame = nullptr;  // the mesh's size and bordered flag
    bool m_horizontal = true;
    std::vector<ControlPoint*> m_points;  // borrowed from the mesh
};

}  // namespace Halvane::Transforms
