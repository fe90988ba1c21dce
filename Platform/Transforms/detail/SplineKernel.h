#pragma once

#include "Transforms/Export.h"
#include "Transforms/detail/KernelIsa.h"

#include <cstddef>
#include <vector>

namespace Halvane::Transforms::detail {

/// The radial terms of a thin-plate spline, as structure of arrays: centre i at (x[i], y[i])
/// (normalised coordinates) with the weights (wx[i], wy[i]). The arrays are padded to a
/// whole number of kLanes with weight-0 terms at the origin, so the loops need no tail.
struct TRANSFORMS_API SplineTerms {
    static constexpr int kLanes = 8;

    /// Sizes the arrays for `count` terms; the padding is set, the rest is to be written.
    void resize(int count);
    int count() const { return m_count; }
    int padded() const { return static_cast<int>(x.size()); }

    std::vector<double> x, y, wx, wy;

private:
    int m_count = 0;
};

/// The sums of the radial terms at one point p (normalised): s[0] = Σ wxᵢ U(qᵢ),
/// s[1] = Σ wyᵢ U(qᵢ) with qᵢ = |p − cᵢ|², U(q) = ½ q ln q (0 at q = 0). With the gradient,
/// s[2..5] = Σ wxᵢ gᵢ exᵢ, Σ wxᵢ gᵢ eyᵢ, Σ wyᵢ gᵢ exᵢ, Σ wyᵢ gᵢ eyᵢ, gᵢ = ln qᵢ + 1 (terms
/// with qᵢ = 0 left out), e = p − c. Each sum is kept in kLanes partial sums (term i in lane
/// i mod kLanes), added up in one fixed order at the end: the bits do not depend on the
/// instruction set.
TRANSFORMS_API void splineSums(const SplineTerms& terms, double px, double py, double s[2],
                               KernelIsa isa = KernelIsa::Automatic);
/// splineSums at `count` points (px[i], py[i]) into s[2i], s[2i + 1]: the same bits, less
/// time per point.
TRANSFORMS_API void splineSumsMany(const SplineTerms& terms, const double* px, const double* py, std::size_t count,
                                   double* s, KernelIsa isa = KernelIsa::Automatic);
/// What a spline's map adds to its radial terms: the normalised point p̂ = ((x − offsetX) /
/// scale, (y − offsetY) / scale) and the polynomial part of the displacement, (polyX · b,
/// polyY · b) with b = (1, 0, 0) for rank 0 or 1, (1, p̂ · direction, 0) for rank 2 and
/// (1, p̂x, p̂y) for rank 3.
struct SplineFrame {
    double offsetX = 0, offsetY = 0, scale = 1;
    int rank = 0;
    double directionX = 1, directionY = 0;
    double polyX[3] = {0, 0, 0};
    double polyY[3] = {0, 0, 0};

    /// The normalised point (px, py) of (x, y) and the polynomial part (dx, dy) there, in the
    /// one order every evaluation takes (x / scale, then the basis, then polyX[0] · 1 +
    /// polyX[1] · b[1] + polyX[2] · b[2]), so that every path gives the same bits.
    void polynomialAt(double x, double y, double& px, double& py, double& dx, double& dy) const {
        px = (x - offsetX) / scale;
        py = (y - offsetY) / scale;
        const double b0 = 1.0;
        double b1 = 0.0, b2 = 0.0;
        if (rank == 2) {
            b1 = px * directionX + py * directionY;
        } else if (rank == 3) {
            b1 = px;
            b2 = py;
        }
        dx = polyX[0] * b0 + polyX[1] * b1 + polyX[2] * b2;
        dy = polyY[0] * b0 + polyY[1] * b1 + polyY[2] * b2;
    }
};

/// The map of the finite point (x, y) in one call: out = (x + (dx + s[0]), y + (dy + s[1]))
/// with (dx, dy) the frame's polynomial part and s = splineSums at p̂; the same bits as
/// taking the steps one by one.
TRANSFORMS_API void splineMap(const SplineTerms& terms, const SplineFrame& frame, double x, double y, double out[2],
                              KernelIsa isa = KernelIsa::Automatic);
TRANSFORMS_API void splineSumsWithGradient(const SplineTerms& terms, double px, double py, double s[6],
                                           KernelIsa isa = KernelIsa::Automatic);

/// U(|p − cⱼ|²) for every term j into out[0 .. terms.count()): a row of the spline's system.
TRANSFORMS_API void splineKernelRow(const SplineTerms& terms, double px, double py, double* out,
                                    KernelIsa isa = KernelIsa::Automatic);

/// The natural logarithm the spline uses, for `count` values: plain multiplies, adds and one
/// division per value (no fused operations), so every instruction set gives the same bits.
/// Within about one unit in the last place of the true value for positive normal numbers;
/// +inf for +inf, −inf for 0, NaN for negative numbers and NaN; subnormal numbers are
/// scaled into the normal range first.
TRANSFORMS_API void splineLogs(const double* values, double* out, std::size_t count,
                               KernelIsa isa = KernelIsa::Automatic);

}  // namespace Halvane::Transforms::detail
