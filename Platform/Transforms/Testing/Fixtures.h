#pragma once

#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/VectorField.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Warps with known shapes, an inverse oracle and comparison helpers for tests.
namespace Halvane::Transforms::Testing {

using Point2 = Point<double, 2>;

/// An unmoved rows × cols grid function over width × height.
RadialBasisFunction gridRbf(int width, int height, int rows, int cols);

/// The projective map that takes the corners (0, 0), (W, 0), (W, H), (0, H) to `corners`.
std::function<Point2(const Point2&)> homography(int width, int height, const std::array<Point2, 4>& corners);

/// A grid function whose points were moved by the homography to `corners`.
RadialBasisFunction keystonedRbf(int width, int height, int rows, int cols, const std::array<Point2, 4>& corners);

/// A grid function whose points were moved at random by up to ±amplitude × the size (per
/// axis), reproducibly from `seed`.
RadialBasisFunction randomDisplacedRbf(std::uint64_t seed, int width, int height, int rows, int cols, double amplitude);

struct NodeMove {
    int row, col;
    float dx, dy;
};
/// A mesh with the given node moves.
Mesh meshWithMoves(int rows, int cols, int width, int height, const std::vector<NodeMove>& moves);

/// A mesh whose middle node is pushed sideways by `amplitude` cell widths; above 1 the mesh
/// folds over its neighbour on purpose.
Mesh bumpMesh(int rows, int cols, int width, int height, double amplitude);

struct Rect {
    double x0, y0, x1, y1;
};
/// An inverse found the slow way: the best of a dense sample of `domain` at `step`, refined
/// by Newton steps with numerical derivatives of `map`. Nothing when no sample comes within
/// `step` × 4 of the target or the refinement does not settle. For fold-free maps only.
std::optional<Point2> bruteForceInverse(const std::function<Point2(const Point2&)>& map, const Point2& target,
                                        const Rect& domain, double step);
std::optional<Point2> bruteForceInverse(const VectorField& field, const Point2& target, const Rect& domain,
                                        double step);

/// Fails the current test (with both points) when a and b are farther apart than `tolerance`
/// in x or y, or when one of them is not finite.
void expectNearPoint(const Point2& a, const Point2& b, double tolerance);

/// Runs `body` for every case of a table, each under a trace with the case's `name`.
template <typename Cases, typename Body>
void forEachCase(const Cases& cases, Body&& body) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body(c);
    }
}

}  // namespace Halvane::Transforms::Testing
