#pragma once

#include "Common/Point.h"

/// A blender that answers by direction: the blend weight of a region for a world point.
class Blender3D {
public:
    Blender3D() = default;
    Blender3D(const Blender3D&) = default;
    Blender3D(Blender3D&&) = default;
    Blender3D& operator=(const Blender3D&) = default;
    Blender3D& operator=(Blender3D&&) = default;

    /// The weight of the region for the world point.
    virtual double getBlendValue(const Point<double, 3>& point, int region) const = 0;

protected:
    // Not virtual: blenders are owned and destroyed as their own classes.
    ~Blender3D() = default;
};
