#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/RadialBasisFunction.h"

#include <memory>
#include <string>
#include <string_view>

namespace Halvane::Transforms {

/// A projector's JSON mesh text of a warp over width × height with `points` in their order:
/// {"whiteWarp":{"algorithm":"tps","width":W,"height":H,"numPoints":N,"points":[P1,...,PN]}},
/// without any blank, each point as ControlPoint::toJson writes it (a coordinate that is not
/// finite as null, which the reader below refuses). No points give "points":[].
TRANSFORMS_API std::string writeJsonMesh(int width, int height, const ControlPointList& points);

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
