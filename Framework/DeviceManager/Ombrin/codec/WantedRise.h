#pragma once

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The rows a column wants to pass in its next DMD row: half way between the distance to the
// grid's row (u) and the grid's own slope there (w), kept within 1.2 times the slope either way:
//   q = (w + u) / 2,  v = q > 1.2 w ? 1.2 w : max(w / 1.2, q).
// The lane versions give the scalar one's doubles, bit for bit, in every lane.
namespace Vento4CodecLib {

/// v from the slope w and the half way q, one column.
inline double wantedRise(double w, double q) {
    return q > 1.2 * w ? 1.2 * w : std::max(w / 1.2, q);
}

#if defined(__x86_64__)
/// wantedRise in two lanes (SSE2): the same operations, std::max as the selection it is.
inline __m128d wantedRise(__m128d w, __m128d q) {
    const auto pick = [](__m128d mask, __m128d yes, __m128d no) {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    };
    const __m128d most = _mm_mul_pd(_mm_set1_pd(1.2), w), least = _mm_div_pd(w, _mm_set1_pd(1.2));
    return pick(_mm_cmpgt_pd(q, most), most, pick(_mm_cmplt_pd(least, q), q, least));
}

/// wantedRise in four lanes (AVX2, for functions chosen at run time; no contraction).
__attribute__((target("avx2"))) inline __m256d wantedRise(__m256d w, __m256d q) {
    const __m256d most = _mm256_mul_pd(_mm256_set1_pd(1.2), w), least = _mm256_div_pd(w, _mm256_set1_pd(1.2));
    return _mm256_blendv_pd(_mm256_blendv_pd(least, q, _mm256_cmp_pd(least, q, _CMP_LT_OQ)), most,
                            _mm256_cmp_pd(q, most, _CMP_GT_OQ));
}
#endif

}  // namespace Vento4CodecLib
