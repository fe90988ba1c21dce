/*
 * Routes the component, checked and batch lookups through the virtual map, and the input size
 * through the virtual output size, so a derived field that overrides map, getWidth and getHeight
 * changes these defaults too.
 */
#include "Transforms/VectorField.h"

#include <cmath>

namespace Halvane::Transforms {

VectorField::~VectorField() = default;

int VectorField::getHeight() const {
    return 0;
}

int VectorField::getWidth() const {
    return 0;
}

int VectorField::getInputWidth() const {
    return getWidth();
}

int VectorField::getInputHeight() const {
    return getHeight();
}

float VectorField::mapX(float x, float y) const {
    return map(x, y).x;
}

float VectorField::mapY(float x, float y) const {
    return map(x, y).y;
}

Point<float, 2> VectorField::map(float x, float y) const {
    return {x, y};
}

bool VectorField::tryMap(float x, float y, Point<float, 2>& out) const {
    const Point<float, 2> p = map(x, y);
    // One bad component rejects the whole point: (NaN, 5) returns false before out is written.
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    out = p;
    return true;
}

void VectorField::tryMapMany(const Point<float, 2>* points, Point<float, 2>* out, std::uint8_t* mapped,
                             std::size_t count) const {
    // Where mapped[i] is 0, out[i] keeps its former value, so the flag must be read first.
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = tryMap(points[i].x, points[i].y, out[i]) ? 1 : 0;
}

ControlPointList VectorField::getControlPoints() const {
    return {};
}

}  // namespace Halvane::Transforms
