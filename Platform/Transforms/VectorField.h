#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/ControlPoint.h"

#include <cstddef>
#include <cstdint>

namespace Halvane::Transforms {

/// The mapping of an image plane: where each point (x, y) goes. The base is the identity
/// of an empty (0 × 0) plane; derived fields override what they know. Every const operation
/// may run on many threads at once.
class TRANSFORMS_API VectorField {
public:
    VectorField() = default;
    VectorField(const VectorField&) = default;
    VectorField& operator=(const VectorField&) = default;
    virtual ~VectorField();

    /// Size of the plane the field maps into; the base answers 0.
    virtual int getHeight() const;
    virtual int getWidth() const;
    /// Size of the plane the field maps from; the base answers the output size.
    virtual int getInputWidth() const;
    virtual int getInputHeight() const;
    /// The components of map(x, y).
    virtual float mapX(float x, float y) const;
    virtual float mapY(float x, float y) const;
    /// Where (x, y) goes; (NaN, NaN) where a field cannot map. The base: (x, y).
    virtual Point<float, 2> map(float x, float y) const;
    /// map(x, y) into `out` and true when both components are finite; otherwise false and
    /// `out` untouched.
    virtual bool tryMap(float x, float y, Point<float, 2>& out) const;
    /// tryMap of `count` points: mapped[i] = tryMap(points[i], out[i]). Fields that can
    /// answer many points at less cost than one by one (a solved spline) override it; the
    /// answers are the same bit for bit.
    virtual void tryMapMany(const Point<float, 2>* points, Point<float, 2>* out, std::uint8_t* mapped,
                            std::size_t count) const;
    /// Copies of the points that define the field; the base has none.
    virtual ControlPointList getControlPoints() const;
};

}  // namespace Halvane::Transforms
