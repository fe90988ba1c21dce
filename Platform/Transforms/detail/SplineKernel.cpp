#include "Transforms/detail/SplineKernel.h"

#include "Transforms/detail/Multiversion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace Halvane::Transforms::detail::simd;

static_assert(kVectorLanes == Halvane::Transforms::detail::SplineTerms::kLanes,
              "one vector holds one lane of every partial sum");

// ln 2 split so that k · kLn2High is exact for every exponent k of a double.
constexpr double kLn2High = 0.6931467056274414;             // ln 2 rounded to 21 bits
constexpr double kLn2Low = 4.7493250390316726e-07;          // ln 2 − kLn2High
constexpr double kBiasedExponentBase = 4503599627371519.0;  // 2^52 + 1023

// ln x for positive normal x. x = 2^k · m with m in [√2/2, √2); with f = m − 1 and
// s = f / (2 + f), ln m = 2 artanh s = f − s (f − R), R = z · P(z), z = s² ≤ 0.0295, and
// P(z) ≈ Σ 2 z^(j−1) / (2j + 1) the degree-6 Chebyshev fit on [0, 0.0295] (its error, 3e-16,
// stays below a tenth of a unit in the last place of the result). Zero and subnormal x give
// finite values (the exponent field reads as 0): the spline's terms multiply them by q.
KERNEL_INLINE Vd logPositive(const Vd& x) {
    // Adding this to the bits moves the mantissa's range from [1, 2) to [√2/2, √2): the
    // exponent field then holds k + 1023.
    const Vu shifted = reinterpret_cast<Vu>(x) + 0x00095f619980c433ULL;
    const Vd k = reinterpret_cast<Vd>((shifted >> 52) | 0x4330000000000000ULL) - kBiasedExponentBase;
    const Vd m = reinterpret_cast<Vd>((shifted & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL);
    const Vd f = m - 1.0;
    const Vd s = f / (f + 2.0);
    const Vd z = s * s;
    Vd r = splat(0.14616585424888623);
    r = r * z + 0.15331710618210773;
    r = r * z + 0.18182889455674947;
    r = r * z + 0.22222211130259878;
    r = r * z + 0.2857142862600327;
    r = r * z + 0.39999999999899444;
    r = r * z + 0.666666666666667;
    r = r * z;
    const Vd halfSquare = 0.5 * f * f;
    return k * kLn2High - ((halfSquare - (s * (halfSquare + r) + k * kLn2Low)) - f);
}

// The partial sums added in one fixed order, the same for every build.
KERNEL_INLINE double total(const Vd& v) {
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}

}  // namespace

namespace {

KERNEL_INLINE void sumsAt(const double* cx, const double* cy, const double* wx, const double* wy, int padded, double px,
                          double py, double* s) {
    Vd sx = splat(0.0), sy = splat(0.0);
    for (int i = 0; i < padded; i += 8) {
        const Vd ex = px - load(cx + i);
        const Vd ey = py - load(cy + i);
        const Vd q = ex * ex + ey * ey;
        const Vd u = q * logPositive(q);  // twice the term: halved at the end
        sx = sx + load(wx + i) * u;
        sy = sy + load(wy + i) * u;
    }
    // Halving is exact: these are the sums of w · U(q). A term at q = 0 is w · (0 · finite).
    s[0] = 0.5 * total(sx);
    s[1] = 0.5 * total(sy);
}

}  // namespace

extern "C" {

// The clones are called by name (Name.avx512f, Name.avx2, Name.default) when a build is
// asked for; these declarations give them C++ names.
KERNEL_CLONES void halvaneSplineSums(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                                     double px, double py, double* s) {
    sumsAt(cx, cy, wx, wy, padded, px, py, s);
}

// One point after the other in one call: the end of one point's loop overlaps the start of
// the next one's.
KERNEL_CLONES void halvaneSplineSumsMany(const double* cx, const double* cy, const double* wx, const double* wy,
                                         int padded, const double* px, const double* py, std::size_t count, double* s) {
    for (std::size_t i = 0; i < count; ++i)
        sumsAt(cx, cy, wx, wy, padded, px[i], py[i], s + 2 * i);
}

KERNEL_CLONES void halvaneSplineSumsWithGradient(const double* cx, const double* cy, const double* wx, const double* wy,
                                                 int padded, double px, double py, double* s) {
    Vd sx = splat(0.0), sy = splat(0.0), gxx = splat(0.0), gxy = splat(0.0), gyx = splat(0.0), gyy = splat(0.0);
    for (int i = 0; i < padded; i += 8) {
        const Vd ex = px - load(cx + i);
        const Vd ey = py - load(cy + i);
        const Vd q = ex * ex + ey * ey;
        const Vd logQ = logPositive(q);
        const Vd u = q * logQ;  // twice the term: halved at the end
        const Vd wxi = load(wx + i);
        const Vd wyi = load(wy + i);
        sx = sx + wxi * u;
        sy = sy + wyi * u;
        const Vd g = logQ + 1.0;  // finite at q = 0, where e = 0 makes the terms 0
        const Vd gx = g * ex;
        const Vd gy = g * ey;
        gxx = gxx + wxi * gx;
        gxy = gxy + wxi * gy;
        gyx = gyx + wyi * gx;
        gyy = gyy + wyi * gy;
    }
    s[0] = 0.5 * total(sx);
    s[1] = 0.5 * total(sy);
    s[2] = total(gxx);
    s[3] = total(gxy);
    s[4] = total(gyx);
    s[5] = total(gyy);
}

KERNEL_CLONES void halvaneSplineKernelRow(const double* cx, const double* cy, int count, double px, double py,
                                          double* out) {
    for (int i = 0; i < count; i += 8) {
        const Vd ex = px - load(cx + i);
        const Vd ey = py - load(cy + i);
        const Vd q = ex * ex + ey * ey;
        const Vd u = select(q > 0.0, 0.5 * q * logPositive(q), splat(0.0));
        if (i + 8 <= count) {
            store(out + i, u);
        } else {
            for (int j = 0; i + j < count; ++j)
                out[i + j] = u[j];
        }
    }
}

KERNEL_CLONES void halvaneSplineLogs(const double* values, double* out, std::size_t count) {
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; i += 8) {
        Vd x;
        if (i + 8 <= count) {
            x = load(values + i);
        } else {
            x = splat(1.0);
            for (std::size_t j = 0; i + j < count; ++j)
                x[j] = values[i + j];
        }
        const Vi subnormal = (x > 0.0) & (x < DBL_MIN);
        const Vd scaled = select(subnormal, x * 18014398509481984.0, x);  // 2^54
        Vd r = logPositive(select((scaled >= DBL_MIN) & (scaled < inf), scaled, splat(1.0)));
        r = select(subnormal, r - 54.0 * kLn2High - 54.0 * kLn2Low, r);
        r = select(x == inf, splat(inf), r);
        r = select(x == 0.0, splat(-inf), r);
        r = select((x < 0.0) | (x != x), splat(std::numeric_limits<double>::quiet_NaN()), r);
        if (i + 8 <= count) {
            store(out + i, r);
        } else {
            for (std::size_t j = 0; i + j < count; ++j)
                out[i + j] = r[j];
        }
    }
}

KERNEL_BUILDS(void, halvaneSplineSums, const double*, const double*, const double*, const double*, int, double, double,
              double*)
KERNEL_BUILDS(void, halvaneSplineSumsWithGradient, const double*, const double*, const double*, const double*, int,
              double, double, double*)
KERNEL_BUILDS(void, halvaneSplineSumsMany, const double*, const double*, const double*, const double*, int,
              const double*, const double*, std::size_t, double*)
KERNEL_BUILDS(void, halvaneSplineKernelRow, const double*, const double*, int, double, double, double*)
KERNEL_BUILDS(void, halvaneSplineLogs, const double*, double*, std::size_t)

}  // extern "C"

namespace Halvane::Transforms::detail {

bool kernelIsaSupported(KernelIsa isa) {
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
