// The multi-versioned kernels of the spline and its solver: the same bits from every build
// and thread count, against plain reference computations.
#include "Transforms/detail/DenseLu.h"
#include "Transforms/detail/SplineKernel.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::Transforms::detail;

namespace {

struct Build {
    KernelIsa isa;
    const char* name;
};
const Build kBuilds[] = {{KernelIsa::Automatic, "automatic"},
                         {KernelIsa::Baseline, "baseline"},
                         {KernelIsa::Avx2, "avx2"},
                         {KernelIsa::Avx512, "avx512"}};

std::vector<Build> supportedBuilds() {
    std::vector<Build> builds;
    for (const Build& b : kBuilds)
        if (kernelIsaSupported(b.isa))
            builds.push_back(b);
    return builds;
}

bool sameBits(const double* a, const double* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// Distance in units in the last place between two finite doubles of the same sign.
std::int64_t ulpDistance(double a, double b) {
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    if ((ia < 0) != (ib < 0))
        return (ia & INT64_MAX) + (ib & INT64_MAX);
    return ia > ib ? ia - ib : ib - ia;
}

// The thin-plate system [K P; Pᵀ 0] of `centres` pseudo-random centres in [-1, 1]², with
// the kernel of the C library's logarithm; n = centres + 3.
std::vector<double> splineSystem(int centres, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(centres)), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = unit(random);
        y[i] = unit(random);
    }
    const int n = centres + 3;
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
    const auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) * n + c]; };
    for (int i = 0; i < centres; ++i) {
        for (int j = 0; j < centres; ++j) {
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            const double q = dx * dx + dy * dy;
            at(i, j) = q > 0.0 ? 0.5 * q * std::log(q) : 0.0;
        }
        const double basis[3] = {1.0, x[i], y[i]};
        for (int t = 0; t < 3; ++t)
            at(i, centres + t) = at(centres + t, i) = basis[t];
    }
    return a;
}

// Textbook elimination with partial pivoting, one element update a −= l·u at a time: the
// order of operations every blocking of the factorisation keeps.
bool referenceLu(std::vector<double>& a, int n, std::vector<int>& pivots) {
    pivots.assign(static_cast<std::size_t>(n), 0);
    const auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) * n + c]; };
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(pivot, k)))
                pivot = i;
        if (!(std::fabs(at(pivot, k)) > 0.0))
            return false;
        pivots[static_cast<std::size_t>(k)] = pivot;
        for (int c = 0; c < n; ++c)
            std::swap(at(k, c), at(pivot, c));
        for (int i = k + 1; i < n; ++i) {
            const double l = at(i, k) / at(k, k);
            at(i, k) = l;
            for (int j = k + 1; j < n; ++j)
                at(i, j) -= l * at(k, j);
        }
    }
    return true;
}

}  // namespace

TEST(DenseLu, FactorsLikePlainEliminationBitForBit) {
    // Orders that leave partial strips, tiles and panels, up to the parallel path.
    for (int centres : {0, 4, 34, 150, 400}) {
        SCOPED_TRACE(centres);
        const int n = centres + 3;
        const std::vector<double> a =
            centres == 0 ? std::vector<double>{4, 1, 2, 1, 3, 0, 2, 0, 5} : splineSystem(centres, 3);
        std::vector<double> expected = a;
        std::vector<int> expectedPivots;
        ASSERT_TRUE(referenceLu(expected, n, expectedPivots));
        DenseLu lu;
        ASSERT_TRUE(lu.factor(a, n, 0.0));
        EXPECT_TRUE(sameBits(lu.factors(), expected.data(), expected.size()));
        EXPECT_EQ(lu.pivots(), expectedPivots);
        // And the factors solve the system.
        std::vector<double> b(static_cast<std::size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            double sx = 0, sy = 0;
            for (int j = 0; j < n; ++j) {
                sx += a[static_cast<std::size_t>(i) * n + j] * (j % 7 - 3);
                sy += a[static_cast<std::size_t>(i) * n + j] * (j % 5 * 0.5);
            }
            b[static_cast<std::size_t>(i) * 2] = sx;
            b[static_cast<std::size_t>(i) * 2 + 1] = sy;
        }
        lu.solve(b, 2);
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(b[static_cast<std::size_t>(j) * 2], j % 7 - 3, 1e-6);
            EXPECT_NEAR(b[static_cast<std::size_t>(j) * 2 + 1], j % 5 * 0.5, 1e-6);
        }
    }
}

TEST(DenseLu, TheFactorIsTheSameOnEveryBuildAndThreadCount) {
    // An order on the serial path and one on the parallel path on all threads.
    const int all = std::max(2, tbb::info::default_concurrency());
    const int parallelOrder = std::max(DenseLu::kParallelOrder, (DenseLu::kParallelSpread + all - 1) / all) + 88;
    ASSERT_TRUE(DenseLu::parallelPath(parallelOrder, all));
    for (int n : {400, parallelOrder}) {
        const std::vector<double> a = splineSystem(n - 3, 11);
        DenseLu reference;
        {
            const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            std::copy(a.begin(), a.end(), reference.matrix(n));
            ASSERT_TRUE(reference.factor(0.0, true, KernelIsa::Baseline));
        }
        for (const Build& build : supportedBuilds()) {
            for (int threads : {1, all}) {
                SCOPED_TRACE("n " + std::to_string(n) + ", " + build.name + ", threads " + std::to_string(threads));
                const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                DenseLu lu;
                std::copy(a.begin(), a.end(), lu.matrix(n));
                ASSERT_TRUE(lu.factor(0.0, true, build.isa));
                EXPECT_TRUE(sameBits(lu.factors(), reference.factors(), static_cast<std::size_t>(n) * n));
                EXPECT_EQ(lu.pivots(), reference.pivots());
            }
        }
    }
}

namespace {

// A well-conditioned n × n matrix of any order (the spline's system needs n ≥ 3): the
// spline system where it exists, a diagonally weighted random one below.
std::vector<double> systemOfOrder(int n, unsigned seed) {
    if (n >= 4)
        return splineSystem(n - 3, seed);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a)
        v = unit(random);
    return a;
}

// The factor of `a` on one thread (the serial path), with its pivots.
DenseLu oneThreadFactor(const std::vector<double>& a, int n) {
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    DenseLu lu;
    std::copy(a.begin(), a.end(), lu.matrix(n));
    EXPECT_TRUE(lu.factor(0.0));
    return lu;
}

}  // namespace

TEST(DenseLu, EveryOrderFactorsTheSameOnAnyNumberOfThreads) {
    // Orders below the parallel path (an interactive spline among them), just past it and not
    // a multiple of its panels, and a large one; 3 threads split the trailing columns unevenly.
    for (int n : {1, 2, 17, 403, DenseLu::kParallelOrder + 3, 1524}) {
        const std::vector<double> a = systemOfOrder(n, 5);
        const DenseLu reference = oneThreadFactor(a, n);
        const std::size_t size = static_cast<std::size_t>(n) * n;
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", threads " + std::to_string(threads));
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            DenseLu lu;
            std::copy(a.begin(), a.end(), lu.matrix(n));
            ASSERT_TRUE(lu.factor(0.0));
            EXPECT_TRUE(sameBits(lu.factors(), reference.factors(), size));
            EXPECT_EQ(lu.pivots(), reference.pivots());
        }
        // The serial path asked for by name gives the same factor.
        DenseLu serial;
        std::copy(a.begin(), a.end(), serial.matrix(n));
        ASSERT_TRUE(serial.factor(0.0, false));
        EXPECT_TRUE(sameBits(serial.factors(), reference.factors(), size));
    }
}

TEST(DenseLu, EveryThreadCountSplitsTheNextPanelAndFactorsTheSame) {
    // The next panel's columns are shared out among the threads in groups of strips: thread
    // counts that do not divide them evenly, on orders whose last panel is narrower than the
    // others (4, 40 and 84 columns). A machine with fewer processors runs them on as many
    // as it has.
    for (int n : {900, 1000, 1524}) {
        const std::vector<double> a = systemOfOrder(n, 13);
        const DenseLu reference = oneThreadFactor(a, n);
        for (int threads = 4; threads <= 7; ++threads) {
            SCOPED_TRACE("n " + std::to_string(n) + ", threads " + std::to_string(threads));
            ASSERT_TRUE(DenseLu::parallelPath(n, threads));
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            DenseLu lu;
            std::copy(a.begin(), a.end(), lu.matrix(n));
            ASSERT_TRUE(lu.factor(0.0));
            EXPECT_TRUE(sameBits(lu.factors(), reference.factors(), static_cast<std::size_t>(n) * n));
            EXPECT_EQ(lu.pivots(), reference.pivots());
        }
    }
}

TEST(DenseLu, TheParallelPathRefusesAZeroPivotInALaterPanel) {
    // A column in a later panel is zero: every update leaves it zero, so its pivot is zero,
    // found while the pool still updates the columns right of it.
    const int most = std::min(8, std::max(2, tbb::info::default_concurrency()));
    const int n = std::max(DenseLu::kParallelOrder, (DenseLu::kParallelSpread + most - 1) / most) + 91;
    ASSERT_TRUE(DenseLu::parallelPath(n, most));
    std::vector<double> a = systemOfOrder(n, 7);
    for (int i = 0; i < n; ++i)
        a[static_cast<std::size_t>(i) * n + n - 47] = 0.0;
    const std::vector<double> good = systemOfOrder(n, 8);
    const DenseLu reference = oneThreadFactor(good, n);
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        DenseLu lu;
        std::copy(a.begin(), a.end(), lu.matrix(n));
        EXPECT_FALSE(lu.factor(1e-300));
        // The same object factors the next matrix as if new.
        std::copy(good.begin(), good.end(), lu.matrix(n));
        ASSERT_TRUE(lu.factor(0.0));
        EXPECT_TRUE(sameBits(lu.factors(), reference.factors(), static_cast<std::size_t>(n) * n));
        EXPECT_EQ(lu.pivots(), reference.pivots());
    }
}

TEST(DenseLu, SolvesOnManyThreadsAtOnceLikeOnOne) {
    // The thread rule: factored on one thread, then solved on several at the same time.
    const int n = 403;
    const std::vector<double> a = systemOfOrder(n, 9);
    const DenseLu lu = oneThreadFactor(a, n);
    std::vector<double> rhs(static_cast<std::size_t>(n) * 2);
    for (std::size_t i = 0; i < rhs.size(); ++i)
        rhs[i] = static_cast<double>(i % 11) - 5.0;
    std::vector<double> expected = rhs;
    lu.solve(expected, 2);
    constexpr int kThreads = 8;
    std::vector<int> matches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::vector<double> b = rhs;
                lu.solve(b, 2);
                matches[static_cast<std::size_t>(t)] += sameBits(b.data(), expected.data(), b.size()) ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(matches[static_cast<std::size_t>(t)], 20) << "thread " << t;
}

TEST(DenseLu, RefusesASingularMatrixAndFactorsAgainAfterwards) {
    // Rows 1 and 3 are equal: the last pivot is zero.
    const std::vector<double> singular = {1, 2, 3, 4, 2, 1, 0, 1, 5, 5, 1, 2, 2, 1, 0, 1};
    DenseLu lu;
    EXPECT_FALSE(lu.factor(singular, 4, 1e-12));
    // A pivot threshold above the matrix's pivots refuses it too.
    EXPECT_FALSE(lu.factor(std::vector<double>{1e-20, 0, 0, 1e-20}, 2, 1e-14));
    ASSERT_TRUE(lu.factor(std::vector<double>{2, 1, 1, 3}, 2, 1e-14));
    std::vector<double> b = {3, 4};
    lu.solve(b, 1);
    EXPECT_DOUBLE_EQ(b[0], 1.0);
    EXPECT_DOUBLE_EQ(b[1], 1.0);
}

TEST(SplineKernel, TheLogarithmStaysWithinOneUnitOfTheCLibrarys) {
    // The spline takes logarithms of squared distances in normalised coordinates: from
    // points next to a centre up to the far side of the grown domain and beyond.
    std::mt19937_64 random(5);
    std::vector<double> values;
    std::uniform_real_distribution<double> exponent(-200.0, 40.0), nearOne(0.6, 1.5);
    for (int i = 0; i < 400000; ++i)
        values.push_back(std::exp2(exponent(random)));
    for (int i = 0; i < 100000; ++i)
        values.push_back(nearOne(random));
    const std::size_t one = values.size() + 1022;
    for (int e = -1022; e <= 1023; ++e)
        values.push_back(std::ldexp(1.0, e));
    values.push_back(DBL_MAX);
    std::vector<double> logs(values.size());
    std::int64_t worst = 0;
    for (const Build& build : supportedBuilds()) {
        SCOPED_TRACE(build.name);
        std::vector<double> out(values.size());
        splineLogs(values.data(), out.data(), values.size(), build.isa);
        if (build.isa == KernelIsa::Automatic)
            logs = out;
        EXPECT_TRUE(sameBits(out.data(), logs.data(), out.size()));
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        worst = std::max(worst, ulpDistance(logs[i], std::log(values[i])));
    // Largest difference measured: 1 unit in the last place (the C library's logarithm is
    // within half a unit of the true value, ours within 0.89).
    EXPECT_LE(worst, 1);
    EXPECT_GE(worst, 0);
    EXPECT_EQ(logs[one], 0.0);  // ln 1, exactly

    // The values outside the positive normal range.
    const double inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, inf, -1.0, std::nan(""), 4.9e-324, 1e-310};
    double out[6];
    splineLogs(special, out, 6);
    EXPECT_EQ(out[0], -inf);
    EXPECT_EQ(out[1], inf);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_LE(ulpDistance(out[4], std::log(4.9e-324)), 1);
    EXPECT_LE(ulpDistance(out[5], std::log(1e-310)), 1);
}

// The one-call map takes the normalisation, the polynomial part of each rank and the sums in
// the order of the separate steps: the same bits on every build (finite points; the solution
// answers NaN for the others before it calls the kernel).
TEST(SplineKernel, MapTakesTheStepsOfItsPartsBitForBit) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    SplineTerms terms;
    terms.resize(37);
    for (int i = 0; i < 37; ++i) {
        terms.x[static_cast<std::size_t>(i)] = unit(random);
        terms.y[static_cast<std::size_t>(i)] = unit(random);
        terms.wx[static_cast<std::size_t>(i)] = unit(random) * 1e-3;
        terms.wy[static_cast<std::size_t>(i)] = unit(random) * 1e-3;
    }
    SplineTerms none;  // the affine fallback: no radial terms
    none.resize(0);
    const double points[][2] = {{0.0, 0.0}, {960.0, 600.0}, {1919.5, 3.25}, {-480.0, 1500.0}, {5e4, -3e4}};
    for (int rank = 0; rank <= 3; ++rank) {
        SplineFrame frame;
        frame.offsetX = 960.0;
        frame.offsetY = 600.0;
        frame.scale = 960.0;
        frame.rank = rank;
        frame.directionX = 0.6;
        frame.directionY = -0.8;
        for (int r = 0; r < 3; ++r) {
            frame.polyX[r] = r < rank || (rank == 2 && r == 1) ? unit(random) : 0.0;
            frame.polyY[r] = r < rank || (rank == 2 && r == 1) ? unit(random) : 0.0;
        }
        for (const SplineTerms* t : {&terms, &none}) {
            for (const auto& p : points) {
                SCOPED_TRACE(testing::Message()
                             << "rank " << rank << ", " << t->count() << " terms, (" << p[0] << ", " << p[1] << ")");
                const double px = (p[0] - frame.offsetX) / frame.scale;
                const double py = (p[1] - frame.offsetY) / frame.scale;
                double b[3] = {1.0, 0.0, 0.0};
                if (rank == 2)
                    b[1] = px * frame.directionX + py * frame.directionY;
                if (rank == 3) {
                    b[1] = px;
                    b[2] = py;
                }
                double sums[2];
                splineSums(*t, px, py, sums, KernelIsa::Baseline);
                const double expected[2] = {
                    p[0] + ((frame.polyX[0] * b[0] + frame.polyX[1] * b[1] + frame.polyX[2] * b[2]) + sums[0]),
                    p[1] + ((frame.polyY[0] * b[0] + frame.polyY[1] * b[1] + frame.polyY[2] * b[2]) + sums[1])};
                for (const Build& build : supportedBuilds()) {
                    SCOPED_TRACE(build.name);
                    double out[2] = {-1.0, -1.0};
                    splineMap(*t, frame, p[0], p[1], out, build.isa);
                    EXPECT_TRUE(sameBits(out, expected, 2)) << out[0] << " " << out[1];
                }
            }
        }
    }
}

TEST(SplineKernel, SumsAreTheSameOnEveryBuildAndFollowTheirDefinition) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int count : {1, 13, 400, 1521}) {
        SCOPED_TRACE(count);
        SplineTerms terms;
        terms.resize(count);
        for (int i = 0; i < count; ++i) {
            terms.x[static_cast<std::size_t>(i)] = unit(random);
            terms.y[static_cast<std::size_t>(i)] = unit(random);
            terms.wx[static_cast<std::size_t>(i)] = unit(random);
            terms.wy[static_cast<std::size_t>(i)] = unit(random);
        }
        // One probe on a centre (its term is 0 and leaves the gradient), others off them.
        const double probes[][2] = {{terms.x[0], terms.y[0]}, {0.3, -0.2}, {1.4, 1.3}};
        for (const auto& p : probes) {
            // Reference: the definition in long double with the C library's logarithm.
            long double ref[6] = {0, 0, 0, 0, 0, 0};
            long double magnitude[6] = {0, 0, 0, 0, 0, 0};
            for (int i = 0; i < count; ++i) {
                const long double ex = p[0] - terms.x[static_cast<std::size_t>(i)];
                const long double ey = p[1] - terms.y[static_cast<std::size_t>(i)];
                const long double q = ex * ex + ey * ey;
                if (q == 0)
                    continue;
                const long double u = 0.5L * q * std::log(q), g = std::log(q) + 1;
                const long double wx = terms.wx[static_cast<std::size_t>(i)],
                                  wy = terms.wy[static_cast<std::size_t>(i)];
                const long double t[6] = {wx * u, wy * u, wx * g * ex, wx * g * ey, wy * g * ex, wy * g * ey};
                for (int s = 0; s < 6; ++s) {
                    ref[s] += t[s];
                    magnitude[s] += std::fabs(t[s]);
                }
            }
            double first[6], firstRow[1521];
            for (const Build& build : supportedBuilds()) {
                SCOPED_TRACE(build.name);
                double sums[2], withGradient[6];
                std::vector<double> row(static_cast<std::size_t>(count) + 1, -7.0);
                splineSums(terms, p[0], p[1], sums, build.isa);
                splineSumsWithGradient(terms, p[0], p[1], withGradient, build.isa);
                splineKernelRow(terms, p[0], p[1], row.data(), build.isa);
                EXPECT_EQ(row[static_cast<std::size_t>(count)], -7.0);  // nothing written past the row
                EXPECT_TRUE(sameBits(sums, withGradient, 2));
                const double xs[3] = {0.9, p[0], -0.4}, ys[3] = {0.1, p[1], 0.7};
                double many[6];
                splineSumsMany(terms, xs, ys, 3, many, build.isa);
                EXPECT_TRUE(sameBits(many + 2, sums, 2));
                if (build.isa == KernelIsa::Automatic) {
                    std::copy(withGradient, withGradient + 6, first);
                    std::copy(row.begin(), row.begin() + count, firstRow);
                }
                EXPECT_TRUE(sameBits(withGradient, first, 6));
                EXPECT_TRUE(sameBits(row.data(), firstRow, static_cast<std::size_t>(count)));
                for (int s = 0; s < 6; ++s)
                    EXPECT_NEAR(withGradient[s], static_cast<double>(ref[s]),
                                1e-14 * static_cast<double>(magnitude[s]) + 1e-300)
                        << "sum " << s;
            }
        }
    }
}
