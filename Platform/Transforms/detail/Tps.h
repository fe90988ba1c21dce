#pragma once

#include "Transforms/detail/DenseLu.h"
#include "Transforms/detail/Newton.h"
#include "Transforms/detail/SplineKernel.h"
#include "Common/ParallelFor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Halvane::Transforms::detail {

/// The stored values of one point, in list order.
struct PointValues {
    float x, y, ox, oy;
};

/// The inputs of one solve, snapshotted under the owner's lock.
struct TpsInput {
    int width = 0;
    int height = 0;
    std::vector<PointValues> points;
};

/// Counters of the work done for one function (diagnostics of tests and benchmarks).
struct TpsCounters {
    std::atomic<std::uint64_t> factorisations{0};
    std::atomic<std::uint64_t> backSubstitutions{0};
    std::atomic<std::uint64_t> seedGridBuilds{0};
};

/// What depends only on the centres: the active centres (points with finite values, merged
/// when their originals lie within kPositionTolerance), the polynomial rank and the
/// factored system. Shared between solves whose centres are bit for bit the same.
struct TpsFactorisation {
    // Key: size, originals of all points, and which points take part.
    int width = 0, height = 0;
    std::vector<float> originals;
    std::vector<std::uint8_t> active;

    std::vector<int> centreOfPoint;  // per point: its centre, -1 when excluded
    std::vector<int> pointsPerCentre;
    std::vector<P2> centres;  // normalised
    double offsetX = 0, offsetY = 0, scale = 1;
    int rank = 0;            // polynomial terms: 0 (no centre), 1, 2 (collinear) or 3
    P2 direction{1.0, 0.0};  // the line of collinear centres (rank 2)
    bool factored = false;   // false: centres only (an identity solve needs no system)
    bool regularised = false;
    bool affineFallback = false;
    DenseLu system;  // [K P; Pᵀ 0], or PᵀP for the affine fallback

    bool sameKey(const TpsInput& input, const std::vector<std::uint8_t>& activeMask) const;
};

struct SeedGrid;

/// A solved thin-plate spline of displacements: f(p) = p + Σ wᵢ U(|p̂ − ĉᵢ|) + poly(p̂).
/// Immutable once built, apart from the reverse-map seed grid, which is built once on first
/// need. Shared by a function and its copies.
class TpsSolution {
public:
    TpsSolution();
    ~TpsSolution();

    /// f(p); (NaN, NaN) for a non-finite p.
    P2 map(const P2& p) const;
    /// out[i] = map(in[i]) for `count` points, the same bits.
    void mapMany(const P2* in, P2* out, std::size_t count) const;
    /// f(p) and its Jacobian.
    void mapWithJacobian(const P2& p, P2& f, Jacobian& j) const;
    /// Solves f(s) = t; false when no seed converges.
    bool inverse(const P2& t, P2& s, TpsCounters* counters) const;

    std::shared_ptr<const TpsFactorisation> factorisation;
    bool identity = true;  // every displacement zero: f is the identity, exactly
    SplineTerms terms;     // the centres (normalised) and their weights
    SplineFrame frame;     // the normalisation and the polynomial part
    int width = 0, height = 0;

private:
    // The normalised position p̂ and the polynomial part of the displacement at p.
    void polynomialPart(const P2& p, double& px, double& py, double& dx, double& dy) const;
    const SeedGrid& seedGrid(TpsCounters* counters) const;

    mutable Common::OnceFlag m_seedFlag;
    mutable std::unique_ptr<SeedGrid> m_seedGrid;
};

/// Solves the spline for `input`, reusing `previous`'s factorisation when the centres are the
/// same.
std::shared_ptr<const TpsSolution> solveTps(const TpsInput& input,
                                            const std::shared_ptr<const TpsFactorisation>& previous,
                                            TpsCounters& counters);

}  // namespace Halvane::Transforms::detail
