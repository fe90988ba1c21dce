#include "Transforms/detail/SplineKernel.h"

#include "Transforms/detail/Multiversion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace Halvane::Transforms::detail::simd;

static_assert(kSumLanes == Halvane::Transforms::detail::SplineTerms::kLanes,
              "the terms are padded to whole groups of partial sums");

// ln 2 split so that k · kLn2High is exact for every exponent k of a double.
constexpr double kLn2High = 0.6931467056274414;             // ln 2 rounded to 21 bits
constexpr double kLn2Low = 4.7493250390316726e-07;          // ln 2 − kLn2High
constexpr double kBiasedExponentBase = 4503599627371519.0;  // 2^52 + 1023

// ln x for positive normal x. x = 2^k · m with m in [√2/2, √2); with f = m − 1 and
// s = f / (2 + f), ln m = 2 artanh s = f − s (f − R), R = z · P(z), z = s² ≤ 0.0295, and
// P(z) ≈ Σ 2 z^(j−1) / (2j + 1) the degree-6 Chebyshev fit on [0, 0.0295] (its error, 3e-16,
// stays below a tenth of a unit in the last place of the result). Zero and subnormal x give
// finite values (the exponent field reads as 0): the spline's terms multiply them by q.
template <int W>
KERNEL_INLINE typename Vec<W>::D logPositive(const typename Vec<W>::D& x) {
    using D = typename Vec<W>::D;
    using U = typename Vec<W>::U;
    // Adding this to the bits moves the mantissa's range from [1, 2) to [√2/2, √2): the
    // exponent field then holds k + 1023.
    const U shifted = reinterpret_cast<U>(x) + 0x00095f619980c433ULL;
    const D k = reinterpret_cast<D>((shifted >> 52) | 0x4330000000000000ULL) - kBiasedExponentBase;
    const D m = reinterpret_cast<D>((shifted & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL);
    const D f = m - 1.0;
    const D s = f / (f + 2.0);
    const D z = s * s;
    D r = splat<W>(0.14616585424888623);
    r = r * z + 0.15331710618210773;
    r = r * z + 0.18182889455674947;
    r = r * z + 0.22222211130259878;
    r = r * z + 0.2857142862600327;
    r = r * z + 0.39999999999899444;
    r = r * z + 0.666666666666667;
    r = r * z;
    const D halfSquare = 0.5 * f * f;
    return k * kLn2High - ((halfSquare - (s * (halfSquare + r) + k * kLn2Low)) - f);
}

// kSumLanes partial sums as kSumLanes / W vectors: lane l of vector g is partial sum g·W + l.
template <int W>
struct Sums {
    static constexpr int kGroups = kSumLanes / W;
    typename Vec<W>::D v[kGroups];

    KERNEL_INLINE Sums() {
        for (int g = 0; g < kGroups; ++g)
            v[g] = splat<W>(0.0);
    }
    // The partial sums l0 .. l7 added in one fixed order, the same for every width:
    // ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)), as three vector steps (halves, then
    // quarters, then the last two lanes) instead of eight lane extractions.
    KERNEL_INLINE double total() const {
        using D2 = typename Vec<2>::D;
        using D4 = typename Vec<4>::D;
        D4 half;  // l0 + l4, l1 + l5, l2 + l6, l3 + l7
        if constexpr (W == 8) {
            half = __builtin_shufflevector(v[0], v[0], 0, 1, 2, 3) + __builtin_shufflevector(v[0], v[0], 4, 5, 6, 7);
        } else if constexpr (W == 4) {
            half = v[0] + v[1];
        } else {
            const D2 low = v[0] + v[2], high = v[1] + v[3];
            const D2 quarter = low + high;
            return quarter[0] + quarter[1];
        }
        const D2 quarter = __builtin_shufflevector(half, half, 0, 1) + __builtin_shufflevector(half, half, 2, 3);
        return quarter[0] + quarter[1];
    }
};

// The sums of w · q ln q, halved at the end: halving is exact, these are the sums of
// w · U(q). A term at q = 0 is w · (0 · finite) = 0.
template <int W>
KERNEL_INLINE void sumsAt(const double* cx, const double* cy, const double* wx, const double* wy, int padded, double px,
                          double py, double* s) {
    using D = typename Vec<W>::D;
    Sums<W> sx, sy;
    for (int i = 0; i < padded; i += kSumLanes) {
        for (int g = 0; g < Sums<W>::kGroups; ++g) {
            const int j = i + g * W;
            const D ex = px - load<W>(cx + j);
            const D ey = py - load<W>(cy + j);
            const D q = ex * ex + ey * ey;
            const D u = q * logPositive<W>(q);
            sx.v[g] = sx.v[g] + load<W>(wx + j) * u;
            sy.v[g] = sy.v[g] + load<W>(wy + j) * u;
        }
    }
    s[0] = 0.5 * sx.total();
    s[1] = 0.5 * sy.total();
}

// The normalisation and the polynomial part as every evaluation forms them, then the sums.
template <int W>
KERNEL_INLINE void mapAt(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                         const Halvane::Transforms::detail::SplineFrame* frame, double x, double y, double* out) {
    double px, py, dx, dy;
    frame->polynomialAt(x, y, px, py, dx, dy);
    double s[2];
    sumsAt<W>(cx, cy, wx, wy, padded, px, py, s);
    out[0] = x + (dx + s[0]);
    out[1] = y + (dy + s[1]);
}

template <int W>
KERNEL_INLINE void sumsManyAt(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                              const double* px, const double* py, std::size_t count, double* s) {
    for (std::size_t i = 0; i < count; ++i)
        sumsAt<W>(cx, cy, wx, wy, padded, px[i], py[i], s + 2 * i);
}

template <int W>
KERNEL_INLINE void sumsWithGradientAt(const double* cx, const double* cy, const double* wx, const double* wy,
                                      int padded, double px, double py, double* s) {
    using D = typename Vec<W>::D;
    Sums<W> sx, sy, gxx, gxy, gyx, gyy;
    for (int i = 0; i < padded; i += kSumLanes) {
        for (int g = 0; g < Sums<W>::kGroups; ++g) {
            const int j = i + g * W;
            const D ex = px - load<W>(cx + j);
            const D ey = py - load<W>(cy + j);
            const D q = ex * ex + ey * ey;
            const D logQ = logPositive<W>(q);
            const D u = q * logQ;  // twice the term: halved at the end
            const D wxi = load<W>(wx + j);
            const D wyi = load<W>(wy + j);
            sx.v[g] = sx.v[g] + wxi * u;
            sy.v[g] = sy.v[g] + wyi * u;
            const D gq = logQ + 1.0;  // finite at q = 0, where e = 0 makes the terms 0
            const D gx = gq * ex;
            const D gy = gq * ey;
            gxx.v[g] = gxx.v[g] + wxi * gx;
            gxy.v[g] = gxy.v[g] + wxi * gy;
            gyx.v[g] = gyx.v[g] + wyi * gx;
            gyy.v[g] = gyy.v[g] + wyi * gy;
        }
    }
    s[0] = 0.5 * sx.total();
    s[1] = 0.5 * sy.total();
    s[2] = gxx.total();
    s[3] = gxy.total();
    s[4] = gyx.total();
    s[5] = gyy.total();
}

template <int W>
KERNEL_INLINE void kernelRowAt(const double* cx, const double* cy, int count, double px, double py, double* out) {
    using D = typename Vec<W>::D;
    for (int i = 0; i < count; i += W) {
        const D ex = px - load<W>(cx + i);
        const D ey = py - load<W>(cy + i);
        const D q = ex * ex + ey * ey;
        const D u = select(q > 0.0, 0.5 * q * logPositive<W>(q), splat<W>(0.0));
        if (i + W <= count) {
            store<W>(out + i, u);
        } else {
            for (int j = 0; i + j < count; ++j)
                out[i + j] = u[j];
        }
    }
}

template <int W>
KERNEL_INLINE void logsAt(const double* values, double* out, std::size_t count) {
    using D = typename Vec<W>::D;
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; i += W) {
        D x;
        if (i + W <= count) {
            x = load<W>(values + i);
        } else {
            x = splat<W>(1.0);
            for (std::size_t j = 0; i + j < count; ++j)
                x[j] = values[i + j];
        }
        const auto subnormal = (x > 0.0) & (x < DBL_MIN);
        const D scaled = select(subnormal, x * 18014398509481984.0, x);  // 2^54
        D r = logPositive<W>(select((scaled >= DBL_MIN) & (scaled < inf), scaled, splat<W>(1.0)));
        r = select(subnormal, r - 54.0 * kLn2High - 54.0 * kLn2Low, r);
        r = select(x == inf, splat<W>(inf), r);
        r = select(x == 0.0, splat<W>(-inf), r);
        r = select((x < 0.0) | (x != x), splat<W>(std::numeric_limits<double>::quiet_NaN()), r);
        if (i + W <= count) {
            store<W>(out + i, r);
        } else {
            for (std::size_t j = 0; i + j < count; ++j)
                out[i + j] = r[j];
        }
    }
}

}  // namespace

extern "C" {

KERNEL_CLONES void halvaneSplineSums(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                                     double px, double py, double* s,
                                     int lanes){KERNEL_WIDTH(lanes, sumsAt, cx, cy, wx, wy, padded, px, py, s)}

KERNEL_CLONES
    void halvaneSplineMap(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                          const Halvane::Transforms::detail::SplineFrame* frame, double x, double y, double* out,
                          int lanes){KERNEL_WIDTH(lanes, mapAt, cx, cy, wx, wy, padded, frame, x, y, out)}

// One point after the other in one call: the end of one point's loop overlaps the start of
// the next one's.
KERNEL_CLONES
    void halvaneSplineSumsMany(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                               const double* px, const double* py, std::size_t count, double* s,
                               int lanes){KERNEL_WIDTH(lanes, sumsManyAt, cx, cy, wx, wy, padded, px, py, count, s)}

KERNEL_CLONES void halvaneSplineSumsWithGradient(const double* cx, const double* cy, const double* wx, const double* wy,
                                                 int padded, double px, double py, double* s, int lanes){
    KERNEL_WIDTH(lanes, sumsWithGradientAt, cx, cy, wx, wy, padded, px, py, s)}

KERNEL_CLONES
    void halvaneSplineKernelRow(const double* cx, const double* cy, int count, double px, double py, double* out,
                                int lanes){KERNEL_WIDTH(lanes, kernelRowAt, cx, cy, count, px, py, out)}

KERNEL_CLONES void halvaneSplineLogs(const double* values, double* out, std::size_t count,
                                     int lanes){KERNEL_WIDTH(lanes, logsAt, values, out, count)}

KERNEL_BUILDS(void, halvaneSplineSums, const double*, const double*, const double*, const double*, int, double, double,
              double*, int) KERNEL_BUILDS(void, halvaneSplineSumsMany, const double*, const double*, const double*,
                                          const double*, int, const double*, const double*, std::size_t, double*, int)
    KERNEL_BUILDS(void, halvaneSplineSumsWithGradient, const double*, const double*, const double*, const double*, int,
                  double, double, double*, int)
        KERNEL_BUILDS(void, halvaneSplineKernelRow, const double*, const double*, int, double, double, double*, int)
            KERNEL_BUILDS(void, halvaneSplineLogs, const double*, double*, std::size_t, int)
                KERNEL_BUILDS(void, halvaneSplineMap, const double*, const double*, const double*, const double*, int,
                              const Halvane::Transforms::detail::SplineFrame*, double, double, double*, int)

}  // extern "C"

namespace Halvane::Transforms::detail {

bool kernelIsaSupported(KernelIsa isa) {
    __builtin_cpu_init();
    switch (isa) {
    case KernelIsa::Automatic:
    case KernelIsa::Baseline: return true;
    case KernelIsa::Avx2: return __builtin_cpu_supports("avx2");
    case KernelIsa::Avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
}

void SplineTerms::resize(int count) {
    m_count = count;
    const std::size_t padded = static_cast<std::size_t>((count + kLanes - 1) / kLanes * kLanes);
    for (std::vector<double>* v : {&x, &y, &wx, &wy}) {
        v->resize(padded);
        std::fill(v->begin() + count, v->end(), 0.0);
    }
}

void splineSums(const SplineTerms& terms, double px, double py, double s[2], KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineSums, isa, terms.x.data(), terms.y.data(), terms.wx.data(), terms.wy.data(),
                    terms.padded(), px, py, s)
}

void splineMap(const SplineTerms& terms, const SplineFrame& frame, double x, double y, double out[2], KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineMap, isa, terms.x.data(), terms.y.data(), terms.wx.data(), terms.wy.data(),
                    terms.padded(), &frame, x, y, out)
}

void splineSumsWithGradient(const SplineTerms& terms, double px, double py, double s[6], KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineSumsWithGradient, isa, terms.x.data(), terms.y.data(), terms.wx.data(),
                    terms.wy.data(), terms.padded(), px, py, s)
}

void splineSumsMany(const SplineTerms& terms, const double* px, const double* py, std::size_t count, double* s,
                    KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineSumsMany, isa, terms.x.data(), terms.y.data(), terms.wx.data(), terms.wy.data(),
                    terms.padded(), px, py, count, s)
}

void splineKernelRow(const SplineTerms& terms, double px, double py, double* out, KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineKernelRow, isa, terms.x.data(), terms.y.data(), terms.count(), px, py, out)
}

void splineLogs(const double* values, double* out, std::size_t count, KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineLogs, isa, values, out, count)
}

}  // namespace Halvane::Transforms::detail
