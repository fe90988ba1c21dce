#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <utility>
#include <vector>

/// Repairs a grid of (channel point, UV) samples, columns x rows of them row by row (the
/// sample of column c and row r is element c + r x columns): marks the UVs that jump away from
/// their neighbours far more than the rest, and fills invalid UVs (u < -998) by extrapolating
/// the valid UVs around them. Only UVs change. The caller's grid must hold exactly
/// columns x rows samples. Plain functions on the caller's data, single-threaded.
namespace UVExtrapolation {

using Sample = std::pair<Point<double, 2>, Point<double, 2>>;

/// Orders the samples (all but those already equal to `marker`) by their largest squared UV
/// distance to the four neighbours; from the first jump more than twice the last accepted
/// one on, writes `marker` into every sample's UV.
PLYRACONTROL_EXPORT void invalidateErroneousUVPoints(std::vector<Sample>& samples, int columns, int rows,
                                                     const Point<double, 2>& marker);

/// Fills every invalid UV along a walk of the border of the invalid areas, each from up to 64
/// pairs of valid samples on rays through it; a sample without any pair ends at (-7, -7), and
/// a grid without valid samples keeps its invalid UVs shifted by (100, 100).
PLYRACONTROL_EXPORT void extrapolateInvalidUVPoints(std::vector<Sample>& samples, int columns, int rows);

/// The pairs (near cell, far cell) of grid cells (column, row) that extrapolateInvalidUVPoints
/// would use for the cell `target`, at most `capacity` of them; offered for tests.
PLYRACONTROL_EXPORT std::vector<std::pair<Point<int, 2>, Point<int, 2>>> findExtrapolationPairs(
    const std::vector<Sample>& samples, int columns, int rows, const Point<int, 2>& target, int capacity);

}  // namespace UVExtrapolation
