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
/// the columns are the distinct x of the points on the top edge (y within kPositionTolerance of
/// 0), the rows the distinct y of those on the left edge; that grid is taken when both are 2 to
/// kMaxGridDimension and every intersection (c·W/(cols−1), r·H/(rows−1)) has a point within
/// kPositionTolerance; otherwise the smallest grid, 2 × 2.
///
/// Null when the text is not such a mesh: not JSON, no "whiteWarp" object, another
/// algorithm, a size outside 1 to kMaxImageDimension, "numPoints", when given, different from
/// the number of points, a point without its four numbers or with one that is not finite or outside the
/// float range, or more than kMaxSolverPoints points. Nothing is thrown for
/// the text's content.
TRANSFORMS_API std::unique_ptr<RadialBasisFunction> createRadialBasisFunctionFromJsonMesh(std::string_view text);

}  // namespace Halvane::Transforms
