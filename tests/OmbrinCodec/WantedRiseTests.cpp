#include "DeviceManager/Ombrin/codec/WantedRise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

using Vento4CodecLib::wantedRise;

namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// `value` moved by `ulps` representable doubles (towards +infinity when positive).
double stepped(double value, int ulps) {
    const double towards =
        ulps > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (int i = 0; i < std::abs(ulps); ++i)
        value = std::nextafter(value, towards);
    return value;
}

struct Pair {
    double w, q;
};

// Slopes of every kind (normal, subnormal, zero of both signs, negative, huge, infinite, NaN),
// each with half ways at and within a few doubles of both limits w / 1.2 and 1.2 w, and a few
// far from both.
std::vector<Pair> edgePairs() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> slopes = {
        1.0,    0.5,    1.2,     0.8333333333333334,      3.3,   -1.0,    -3e-5,  0.0,        -0.0,      1e-300,
        1e-310, 5e-324, -1e-315, 2.2250738585072014e-308, 1e300, 1.7e308, -1e300, 123456.789, 1.0 / 3.0, inf,
        -inf,   nan};
    // Random slopes, normal and subnormal.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60), tiny(-1074, -1022);
    for (int i = 0; i < 600; ++i) {
        const double sign = i % 5 == 4 ? -1 : 1;
        slopes.push_back(sign * std::ldexp(mantissa(random), i % 3 == 2 ? tiny(random) : exponent(random)));
    }
    std::vector<Pair> pairs;
    for (double w : slopes) {
        for (double limit : {w / 1.2, 1.2 * w})
            for (int ulps : {-16, -5, -3, -2, -1, 0, 1, 2, 3, 5, 16})
                pairs.push_back({w, stepped(limit, ulps)});
        for (double q : {0.0, -0.0, w, 2 * w, -w, 0.5 * w, 1.1 * w, 0.9 * w, inf, -inf, nan})
            pairs.push_back({w, q});
    }
    return pairs;
}

}  // namespace

// The scalar arithmetic, spelled out: the lanes are held to it, and it to the definition.
TEST(WantedRise, IsHalfWayKeptWithinTheSlopesLimits) {
    struct Case {
        double w, q, v;
    };
    // Between the limits q; above 1.2 w that limit; below w / 1.2 that one (a zero slope keeps
    // only zero); negative slopes alike with the limits' order turned.
    const Case cases[] = {{1.0, 1.0, 1.0},   {1.0, 2.0, 1.2},          {1.0, 0.5, 1.0 / 1.2},
                          {2.0, 2.4, 2.4},   {0.0, 0.25, 0.0},         {0.0, -0.25, 0.0},
                          {-1.0, 0.0, -1.2}, {-1.0, -2.0, -1.0 / 1.2}, {-1.0, -1.0, -1.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " q " << c.q);
        EXPECT_EQ(bitsOf(wantedRise(c.w, c.q)), bitsOf(c.v));
    }
    EXPECT_TRUE(std::isnan(wantedRise(std::numeric_limits<double>::quiet_NaN(), 1.0)));
}

// Every lane gives the scalar value bit for bit, q at and next to both limits included (where
// a selection made the wrong way round, or on the wrong lane, shows); each pair both beside a
// pair far inside the limits and beside itself.
TEST(WantedRise, LanesGiveTheScalarBitsNextToTheLimits) {
#if defined(__x86_64__)
    const std::vector<Pair> pairs = edgePairs();
    const Pair clear{1.0, 1.0};  // far inside both limits
    const bool avx2 = __builtin_cpu_supports("avx2");
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << "w " << p.w << " q " << p.q);
        const std::uint64_t expected = bitsOf(wantedRise(p.w, p.q));
        for (const Pair& other : {clear, p}) {
            alignas(16) double two[2];
            _mm_store_pd(two, wantedRise(_mm_set_pd(other.w, p.w), _mm_set_pd(other.q, p.q)));
            EXPECT_EQ(bitsOf(two[0]), expected);
            _mm_store_pd(two, wantedRise(_mm_set_pd(p.w, other.w), _mm_set_pd(p.q, other.q)));
            EXPECT_EQ(bitsOf(two[1]), expected);
            if (avx2) {
                for (int lane = 0; lane < 4; ++lane) {
                    alignas(32) double w[4] = {other.w, other.w, other.w, other.w};
                    alignas(32) double q[4] = {other.q, other.q, other.q, other.q};
                    w[lane] = p.w;
                    q[lane] = p.q;
                    alignas(32) double four[4];
                    const auto run = [&]() __attribute__((target("avx2"))) {
                        _mm256_store_pd(four, wantedRise(_mm256_load_pd(w), _mm256_load_pd(q)));
                    };
                    run();
                    EXPECT_EQ(bitsOf(four[lane]), expected) << "lane " << lane << " of four";
                }
            }
        }
    }
    if (!avx2)
        std::cout << "[ NOTE ] no AVX2 on this processor: the four lanes were not run\n";
#else
    GTEST_SKIP() << "the lanes are x86-64 only";
#endif
}
