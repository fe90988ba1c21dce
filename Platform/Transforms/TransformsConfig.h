#pragma once

#include "Transforms/Export.h"
#include "Common/Point.h"

#include <cstdint>
#include <vector>

namespace Halvane::Transforms {

/// Rows or columns of a mesh or of a radial-basis grid.
constexpr int kMaxGridDimension = 1024;
/// Points of one radial-basis function.
constexpr int kMaxSolverPoints = 4096;
/// Width and height of a mesh or of a radial-basis function, in pixels.
constexpr int kMaxImageDimension = 32768;
/// Distance (in pixels, per coordinate) below which two centres are one, a point sits on
/// a grid intersection, or a point counts as unmoved.
constexpr double kPositionTolerance = 1e-3;
/// Residual (pixels) at which a reverse-map Newton run has converged.
constexpr double kInverseResidual = 1e-5;
/// Residual (pixels) still accepted when a Newton run stalls.
constexpr double kInverseAcceptResidual = 1e-3;

class ControlPoint;
class VectorField;
class IControlCurve;
class CubicControlCurve;
class Mesh;
class IRadialBasisFunction;
class RadialBasisFunction;

namespace detail {
struct PointOwner;
class PointOwnerAccess;
}  // namespace detail

/// Where a warp's points stand: the identity of their present owner (no two owners of the
/// process share one, and a mesh or function that replaces its points gets a new owner) and
/// the owner's count of edits. A warp whose revision is unchanged answers every map as before.
struct Revision {
    std::uint64_t owner = 0;
    std::uint64_t changes = 0;
    bool operator==(const Revision& other) const noexcept { return owner == other.owner && changes == other.changes; }
    bool operator!=(const Revision& other) const noexcept { return !(*this == other); }
};

/// Control points by value: independent copies that belong to the caller.
using ControlPointList = std::vector<ControlPoint>;
/// Control points by pointer: borrowed from (or handed to) their owner.
using ControlPointPtrList = std::vector<ControlPoint*>;

}  // namespace Halvane::Transforms
