#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/RadialBasisFunction.h"

#include <memory>
#include <string_view>

namespace Halvane::Transforms {

/// Reads a projector's JSON mesh text,
/// {"whiteWarp":{"algorithm":"tps","width":W,"height":H,"numPoints":N,"points":[...]}}, each
/// point as ControlPoint::toJson writes it, into a thin-plate spline warp over W × H with the
/// points in the text's order ("input" the original position, "output" the current one),
/// each under a new identifier.
///
/// The mesh names no grid, so the nominal grid is inferred from the points' input positions:
/// when they are exactly the intersections of a regular rows × cols grid over W × H (corners
/// included, each intersection once, within kPositionTolerance), that grid; otherwise the
/// smallest grid, 2 × 2.
///
/// Null when the text is not such a mesh: not JSON, no "whiteWarp" object, another
/// algorithm, a size outside 1 to kMaxImageDimension, "numPoints" different from the number
/// of points, a point without its four numbers or with one that is not finite or outside the
/// float range, or more than kMaxSolverPoints points. Nothing is thrown for
/// the text's content.
TRANSFORMS_API std::unique_ptr<RadialBasisFunction> createRadialBasisFunctionFromJsonMesh(std::string_view text);

}  // namespace Halvane::Transforms
