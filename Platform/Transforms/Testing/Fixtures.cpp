/*
 * Builds grid functions and meshes with controlled distortions, and checks results against them.
 * The keystone fixture moves each control point through the projective map built by homography,
 * while the random one draws its offsets from a seeded generator. The inverse search works on any
 * callable: it samples a rectangle coarsely, then refines the best sample by Newton steps, and the
 * vector-field overload merely adapts its field to that form.
 */
#include "Transforms/Testing/Fixtures.h"

#include <cmath>
#include <limits>
#include <random>

namespace Halvane::Transforms::Testing {

RadialBasisFunction gridRbf(int width, int height, int rows, int cols) {
    return RadialBasisFunction(width, height, rows, cols, true);
}

std::function<Point2(const Point2&)> homography(int width, int height, const std::array<Point2, 4>& q) {
    // The unit square's corners (0,0), (1,0), (1,1), (0,1) to q[0..3].
    const double sx = q[0].x - q[1].x + q[2].x - q[3].x;
    // sx and sy are both zero exactly when the corners form a parallelogram. The map is then
    // affine, and g and h stay 0.
    const double sy = q[0].y - q[1].y + q[2].y - q[3].y;
    double g = 0.0, h = 0.0;
    if (sx != 0.0 || sy != 0.0) {
        const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
        const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
        const double det = dx1 * dy2 - dx2 * dy1;
        // Example with corners (0,0), (100,0), (80,100), (20,100): sx = -40, sy = 0 and det =
        // -6000, giving g = 0 and h = 2/3. At u = v = 1, den is 5/3 and the result is (80, 100),
        // as wanted. det is zero if q[1], q[2] and q[3] lie on one line.
        g = (sx * dy2 - dx2 * sy) / det;
        h = (dx1 * sy - sx * dy1) / det;
    }
    // The g and h terms cancel the division at the corners: at u = 1, v = 0 the numerator is
    // q[1].x * (1 + g) and den is 1 + g.
    const double a = q[1].x - q[0].x + g * q[1].x, b = q[3].x - q[0].x + h * q[3].x, c = q[0].x;
    const double d = q[1].y - q[0].y + g * q[1].y, e = q[3].y - q[0].y + h * q[3].y, f = q[0].y;
    const double w = width, hh = height;
    // Captures by value, so the returned function does not depend on the lifetime of the
    // arguments.
    return [=](const Point2& p) {
        const double u = p.x / w, v = p.y / hh;
        const double den = g * u + h * v + 1.0;
        return Point2((a * u + b * v + c) / den, (d * u + e * v + f) / den);
    };
}

RadialBasisFunction keystonedRbf(int width, int height, int rows, int cols, const std::array<Point2, 4>& corners) {
    RadialBasisFunction function(width, height, rows, cols, true);
    const auto map = homography(width, height, corners);
    for (ControlPoint* p : function.getPoints()) {
        // The target is computed from the original position, which stays as the source of the
        // warp; only the current position is set.
        const Point2 target = map(Point2(p->getOriginalX(), p->getOriginalY()));
        p->setX(static_cast<float>(target.x));
        p->setY(static_cast<float>(target.y));
    }
    return function;
}

RadialBasisFunction randomDisplacedRbf(std::uint64_t seed, int width, int height, int rows, int cols,
                                       double amplitude) {
    RadialBasisFunction function(width, height, rows, cols, true);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (ControlPoint* p : function.getPoints()) {
        // Each point uses two draws, x before y, so changing this order or the point order changes
        // the shape a seed gives. With amplitude 0.02 and width 500, x moves by at most 10.
        p->setX(static_cast<float>(p->getOriginalX() + unit(random) * amplitude * width));
        p->setY(static_cast<float>(p->getOriginalY() + unit(random) * amplitude * height));
    }
    return function;
}

Mesh meshWithMoves(int rows, int cols, int width, int height, const std::vector<NodeMove>& moves) {
    Mesh mesh(rows, cols, width, height);
    for (const NodeMove& move : moves)
        mesh.getPoint(move.row, move.col)->movePoint(move.dx, move.dy);
    return mesh;
}

Mesh bumpMesh(int rows, int cols, int width, int height, double amplitude) {
    Mesh mesh(rows, cols, width, height);
    // cols nodes span the width with cols - 1 gaps, so cols must exceed 1. Width 400 with 5
    // columns gives 100, and amplitude 1.5 then moves the node by 150.
    const double spacing = double(width) / (cols - 1);
    mesh.getPoint(rows / 2, cols / 2)->movePoint(static_cast<float>(amplitude * spacing), 0.0f);
    return mesh;
}

std::optional<Point2> bruteForceInverse(const std::function<Point2(const Point2&)>& map, const Point2& target,
                                        const Rect& domain, double step) {
    Point2 best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // step must be positive, or the scan would not advance.
    for (double y = domain.y0; y <= domain.y1; y += step) {
        for (double x = domain.x0; x <= domain.x1; x += step) {
            const Point2 f = map(Point2(x, y));
            const double d = std::hypot(f.x - target.x, f.y - target.y);
            // A NaN distance compares false, so samples where the map fails are passed over.
            if (d < bestDistance) {
                bestDistance = d;
                best = Point2(x, y);
            }
        }
    }
    // Also rejects the initial infinity, left when the domain is empty or no sample could be
    // mapped.
    if (!(bestDistance <= 4.0 * step))
        return std::nullopt;
    // Newton with central differences.
    Point2 s = best;
    const double h = std::max(1e-3, 1e-4 * step);
    for (int iteration = 0; iteration < 60; ++iteration) {
        const Point2 f = map(s);
        const Point2 r(f.x - target.x, f.y - target.y);
        const Point2 fx1 = map(Point2(s.x + h, s.y)), fx0 = map(Point2(s.x - h, s.y));
        const Point2 fy1 = map(Point2(s.x, s.y + h)), fy0 = map(Point2(s.x, s.y - h));
        // a and c are the x derivatives of the two outputs, b and d the y derivatives.
        const double a = (fx1.x - fx0.x) / (2 * h), c = (fx1.y - fx0.y) / (2 * h);
        const double b = (fy1.x - fy0.x) / (2 * h), d = (fy1.y - fy0.y) / (2 * h);
        const double det = a * d - b * c;
        // Written as a negation so that a NaN determinant, from a probe at an unmappable point, is
        // rejected along with a near-zero one.
        if (!(std::fabs(det) > 1e-12))
            return std::nullopt;
        // Solves the 2 × 2 system for the step. With a = 2, d = 4, b = c = 0 and r = (1, 2), det
        // is 8 and delta is (0.5, 0.5).
        const Point2 delta((d * r.x - b * r.y) / det, (a * r.y - c * r.x) / det);
        s = Point2(s.x - delta.x, s.y - delta.y);
        if (std::hypot(delta.x, delta.y) < 1e-10)
            break;
    }
    const Point2 f = map(s);
    // The loop may also end by using up its 60 rounds, so the residual decides. At step 1 the
    // limit is 0.001; for tiny steps it stays at 1e-6.
    if (!(std::hypot(f.x - target.x, f.y - target.y) <= std::max(1e-6, 1e-3 * step)))
        return std::nullopt;
    return s;
}

std::optional<Point2> bruteForceInverse(const VectorField& field, const Point2& target, const Rect& domain,
                                        double step) {
    return bruteForceInverse(
        [&field](const Point2& p) {
            const Point<float, 2> f = field.map(static_cast<float>(p.x), static_cast<float>(p.y));
            return Point2(f.x, f.y);
        },
        target, domain, step);
}

void expectNearPoint(const Point2& a, const Point2& b, double tolerance) {
    // Needs its own test, since a NaN difference is never greater than the tolerance and would
    // pass.
    const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
    if (!finite || std::fabs(a.x - b.x) > tolerance || std::fabs(a.y - b.y) > tolerance)
        ADD_FAILURE() << "points differ: (" << a.x << ", " << a.y << ") and (" << b.x << ", " << b.y << "), tolerance "
                      << tolerance;
}

}  // namespace Halvane::Transforms::Testing
