#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace Lattice {
class LatticeViewScaler;
}

/// A point of a constraint set: a position in pixels of the grid the set was made for, and the
/// value the field must take there.
struct ConstraintPoint {
    double x = 0.0;
    double y = 0.0;
    double value = 0.0;
};

/// The order of polyline and edge sets: a shorter list first; lists of equal length compare
/// point by point, the first differing point deciding by x, then y, then value.
struct PLYRACONTROL_EXPORT ConstriantSetLess {
    bool operator()(const std::vector<ConstraintPoint>& a, const std::vector<ConstraintPoint>& b) const;
};

/// Polylines (or edges) of constraint points, each list once.
using ConstraintPolylineSet = std::set<std::vector<ConstraintPoint>, ConstriantSetLess>;

/// A set of points at which a smooth field is fixed.
class PLYRACONTROL_EXPORT IBlendConstraint {
public:
    /// The value of the constraint nearest to the point when it lies within `largestDistance`
    /// (at least 0.5), else a quiet NaN. std::runtime_error on a set without points.
    virtual double getNearestConstraintValue(const Point<double, 2>& point, double largestDistance) const = 0;
    /// Writes every constraint value into the scaler's lattice at the current grid point it maps
    /// to, and answers the sum of the absolute changes (0 when nothing changed).
    virtual double applyAllConstraints(const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) const = 0;
    virtual std::size_t getNumConstraints() const = 0;
    /// The size of the lattice the set was made for.
    virtual Point<int, 2> getResolution() const = 0;
    virtual ~IBlendConstraint();
};
