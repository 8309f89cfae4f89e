// The point filter's texel choice (TexelOf(TexelFixed(c, size))) on four float lanes, for axes of any
// size. TexelFixed's rounding half away from zero and TexelOf's snap to 1/256 texel fold into one offset:
// the texel is the largest k with c * size + 257/131072 >= k (> k where c * size is negative). The float
// product and sum stray from that value by less than 2^-23 * (size + 3) on any lane that lands inside the
// texture, so where the sum's fraction keeps twice that from a texel edge its whole part is the exact
// texel; a lane nearer an edge is left to the exact rule.
#pragma once

#include "platform/d3d9/texture/lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

// The rule's offset, and the distance a lane's fraction keeps from a texel edge for its whole part to be
// sure, along an axis of `size` texels.
constexpr float kPointTexelOffset = 257.0f / 131072.0f;
constexpr float PointTexelMargin(int size) {
    return float(size + 3) * 0x1p-22f;
}

// The texel of each lane along an axis of `size` texels; false (and `out` unset) when a lane lands outside
// the texture or too near a texel edge for the float rule to be sure of it.
[[gnu::always_inline]] inline bool PointTexelLanes(const LaneFloat& coordinate, int size, LaneInt* out) {
#if defined(__SSE2__)
    const __m128 at =
        _mm_add_ps(_mm_mul_ps((__m128)coordinate, _mm_set1_ps(float(size))), _mm_set1_ps(kPointTexelOffset));
    // Truncation: a lane below zero keeps a negative fraction, and one beyond the 32-bit lanes (or NaN)
    // converts to the lowest integer and keeps a fraction outside [0, 1); both fail the margin.
    const __m128i whole = _mm_cvttps_epi32(at);
    const __m128 fraction = _mm_sub_ps(at, _mm_cvtepi32_ps(whole));
    const float margin = PointTexelMargin(size);
    const __m128 clear = _mm_and_ps(_mm_cmpge_ps(fraction, _mm_set1_ps(margin)),
                                    _mm_cmple_ps(fraction, _mm_set1_ps(1.0f - margin)));
    const __m128i inside =
        _mm_andnot_si128(_mm_cmpgt_epi32(whole, _mm_set1_epi32(size - 1)), _mm_castps_si128(clear));
    if (_mm_movemask_ps(_mm_castsi128_ps(inside)) != 0xF) return false;
    *out = (LaneInt)whole;
    return true;
#else
    (void)coordinate, (void)size, (void)out;
    return false;
#endif
}

#if defined(__x86_64__)
// PointTexelLanes on eight lanes, the same float steps: each lane's texel, with the lanes the float rule is
// not sure of (or that land outside) set in `unsure`.
[[gnu::target("avx2")]] inline __m256i PointTexelLanes8(__m256 coordinate, int size, __m256i* unsure) {
    const __m256 at = _mm256_add_ps(_mm256_mul_ps(coordinate, _mm256_set1_ps(float(size))),
                                    _mm256_set1_ps(kPointTexelOffset));
    const __m256i whole = _mm256_cvttps_epi32(at);
    const __m256 fraction = _mm256_sub_ps(at, _mm256_cvtepi32_ps(whole));
    const float margin = PointTexelMargin(size);
    const __m256 clear = _mm256_and_ps(_mm256_cmp_ps(fraction, _mm256_set1_ps(margin), _CMP_GE_OQ),
                                       _mm256_cmp_ps(fraction, _mm256_set1_ps(1.0f - margin), _CMP_LE_OQ));
    const __m256i beyond = _mm256_cmpgt_epi32(whole, _mm256_set1_epi32(size - 1));
    *unsure = _mm256_or_si256(*unsure, _mm256_or_si256(beyond, _mm256_xor_si256(_mm256_castps_si256(clear),
                                                                                _mm256_set1_epi32(-1))));
    return whole;
}
#endif

}  // namespace d3d9
