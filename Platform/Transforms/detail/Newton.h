#pragma once

#include "Transforms/TransformsConfig.h"

#include <cmath>

namespace Halvane::Transforms::detail {

using P2 = Point<double, 2>;

/// A 2 × 2 matrix [[xx, xy], [yx, yy]]: the derivative of a plane map.
struct Jacobian {
    double xx = 1.0, xy = 0.0, yx = 0.0, yy = 1.0;
    double determinant() const { return xx * yy - xy * yx; }
};

inline bool isFinite(const P2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
inline double norm(const P2& p) {
    return std::hypot(p.x, p.y);
}

/// Solves f(s) = t by damped Newton from `seed`. `evaluate(s, f, J)` gives f(s) and its
/// Jacobian. Rules: convergence (|f(s) − t| ≤ kInverseResidual) is tested before each step;
/// a step is halved (at most ten times) until the residual does not increase; a step below
/// 1e-9 px with a residual ≤ kInverseAcceptResidual counts as converged; at most 30 steps;
/// after convergence one more full step is taken when it does not increase the residual.
template <typename Evaluate>
bool dampedNewton(const Evaluate& evaluate, const P2& t, const P2& seed, P2& solution) {
    constexpr int kMaxIterations = 30;
    constexpr int kMaxHalvings = 10;
    P2 s = seed;
    P2 f;
    Jacobian j;
    evaluate(s, f, j);
    P2 r = f - t;
    double residual = norm(r);
    if (!std::isfinite(residual))
        return false;
    const auto newtonStep = [](const Jacobian& jac, const P2& res, P2& step) {
        const double det = jac.determinant();
        if (!(std::fabs(det) >= 1e-12))
            return false;
        step = P2((jac.yy * res.x - jac.xy * res.y) / det, (jac.xx * res.y - jac.yx * res.x) / det);
        return isFinite(step);
    };
    bool converged = false;
    for (int iteration = 0; iteration <= kMaxIterations; ++iteration) {
        if (residual <= kInverseResidual) {
            converged = true;
            break;
        }
        if (iteration == kMaxIterations)
            break;
        P2 step;
        if (!newtonStep(j, r, step))
            return false;
        if (norm(step) <= 1e-9 && residual <= kInverseAcceptResidual) {
            converged = true;
            break;
        }
        double lambda = 1.0;
        bool accepted = false;
        for (int halving = 0; halving <= kMaxHalvings; ++halving, lambda *= 0.5) {
            const P2 candidate = s - step * lambda;
            P2 fc;
            Jacobian jc;
            evaluate(candidate, fc, jc);
            const P2 rc = fc - t;
            const double rn = norm(rc);
            if (rn <= residual) {
                s = candidate;
                f = fc;
                j = jc;
                r = rc;
                residual = rn;
                accepted = true;
                break;
            }
        }
        if (!accepted)
            return false;
    }
    if (!converged)
        return false;
    P2 step;
    if (residual > 0.0 && newtonStep(j, r, step)) {
        const P2 candidate = s - step;
        P2 fc;
        Jacobian jc;
        evaluate(candidate, fc, jc);
        if (norm(fc - t) <= residual)
            s = candidate;
    }
    solution = s;
    return true;
}

/// Inverts the bilinear patch through the corners a (u = v = 0), b (1, 0), c (1, 1) and
/// d (0, 1) at t by Newton (at most eight steps). False when it does not converge.
inline bool bilinearInverse(const P2& a, const P2& b, const P2& c, const P2& d, const P2& t, double& u, double& v) {
    u = 0.5;
    v = 0.5;
    const double scale = std::fmax(1.0, norm(c - a) + norm(d - b));
    for (int iteration = 0; iteration < 8; ++iteration) {
        const P2 p = a * ((1 - u) * (1 - v)) + b * (u * (1 - v)) + c * (u * v) + d * ((1 - u) * v);
        const P2 r = p - t;
        if (norm(r) <= 1e-9 * scale)
            return std::isfinite(u) && std::isfinite(v);
        const P2 du = (b - a) * (1 - v) + (c - d) * v;
        const P2 dv = (d - a) * (1 - u) + (c - b) * u;
        const double det = du.x * dv.y - dv.x * du.y;
        if (!(std::fabs(det) > 1e-300))
            return false;
        u -= (dv.y * r.x - dv.x * r.y) / det;
        v -= (du.x * r.y - du.y * r.x) / det;
        if (!std::isfinite(u) || !std::isfinite(v))
            return false;
    }
    const P2 p = a * ((1 - u) * (1 - v)) + b * (u * (1 - v)) + c * (u * v) + d * ((1 - u) * v);
    return norm(p - t) <= 1e-6 * scale;
}

}  // namespace Halvane::Transforms::detail
