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
// s = f / (2 + f), ln m = 2 artanh s = f − s (f − R), R = Σ 2 z^j / (2j + 1), z = s². Ten
// terms of R bring the truncation below a tenth of a unit in the last place.
KERNEL_INLINE Vd logPositive(const Vd& x) {
    // Adding this to the bits moves the mantissa's range from [1, 2) to [√2/2, √2): the
    // exponent field then holds k + 1023.
    const Vu shifted = reinterpret_cast<Vu>(x) + 0x00095f619980c433ULL;
    const Vd k = reinterpret_cast<Vd>((shifted >> 52) | 0x4330000000000000ULL) - kBiasedExponentBase;
    const Vd m = reinterpret_cast<Vd>((shifted & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL);
    const Vd f = m - 1.0;
    const Vd s = f / (f + 2.0);
    const Vd z = s * s;
    Vd r = splat(2.0 / 21.0);
    r = r * z + 2.0 / 19.0;
    r = r * z + 2.0 / 17.0;
    r = r * z + 2.0 / 15.0;
    r = r * z + 2.0 / 13.0;
    r = r * z + 2.0 / 11.0;
    r = r * z + 2.0 / 9.0;
    r = r * z + 2.0 / 7.0;
    r = r * z + 2.0 / 5.0;
    r = r * z + 2.0 / 3.0;
    r = r * z;
    const Vd halfSquare = 0.5 * f * f;
    return k * kLn2High - ((halfSquare - (s * (halfSquare + r) + k * kLn2Low)) - f);
}

// U(q) = ½ q ln q, 0 at q = 0. Subnormal q takes the logarithm of the smallest normal
// number: the product is below any double's resolution next to the other terms anyway.
KERNEL_INLINE Vd radial(const Vd& q, Vd& logQ, Vi& positive) {
    positive = q > 0.0;
    logQ = logPositive(q < DBL_MIN ? splat(DBL_MIN) : q);
    return select(positive, 0.5 * q * logQ, splat(0.0));
}

// The partial sums added in one fixed order, the same for every build.
KERNEL_INLINE double total(const Vd& v) {
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}

}  // namespace

extern "C" {

// The clones are called by name (Name.avx512f, Name.avx2, Name.default) when a build is
// asked for; these declarations give them C++ names.
KERNEL_CLONES void halvaneSplineSums(const double* cx, const double* cy, const double* wx, const double* wy, int padded,
                                     double px, double py, double* s) {
    Vd sx = splat(0.0), sy = splat(0.0);
    for (int i = 0; i < padded; i += 8) {
        const Vd ex = px - load(cx + i);
        const Vd ey = py - load(cy + i);
        Vd logQ;
        Vi positive;
        const Vd u = radial(ex * ex + ey * ey, logQ, positive);
        sx = sx + load(wx + i) * u;
        sy = sy + load(wy + i) * u;
    }
    s[0] = total(sx);
    s[1] = total(sy);
}

KERNEL_CLONES void halvaneSplineSumsWithGradient(const double* cx, const double* cy, const double* wx, const double* wy,
                                                 int padded, double px, double py, double* s) {
    Vd sx = splat(0.0), sy = splat(0.0), gxx = splat(0.0), gxy = splat(0.0), gyx = splat(0.0), gyy = splat(0.0);
    for (int i = 0; i < padded; i += 8) {
        const Vd ex = px - load(cx + i);
        const Vd ey = py - load(cy + i);
        Vd logQ;
        Vi positive;
        const Vd u = radial(ex * ex + ey * ey, logQ, positive);
        const Vd wxi = load(wx + i);
        const Vd wyi = load(wy + i);
        sx = sx + wxi * u;
        sy = sy + wyi * u;
        const Vd g = select(positive, logQ + 1.0, splat(0.0));
        const Vd gx = g * ex;
        const Vd gy = g * ey;
        gxx = gxx + wxi * gx;
        gxy = gxy + wxi * gy;
        gyx = gyx + wyi * gx;
        gyy = gyy + wyi * gy;
    }
    s[0] = total(sx);
    s[1] = total(sy);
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
        Vd logQ;
        Vi positive;
        const Vd u = radial(ex * ex + ey * ey, logQ, positive);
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

void splineKernelRow(const SplineTerms& terms, double px, double py, double* out, KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineKernelRow, isa, terms.x.data(), terms.y.data(), terms.count(), px, py, out)
}

void splineLogs(const double* values, double* out, std::size_t count, KernelIsa isa) {
    KERNEL_DISPATCH(halvaneSplineLogs, isa, values, out, count)
}

}  // namespace Halvane::Transforms::detail
