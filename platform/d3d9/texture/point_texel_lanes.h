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

namespace d3d9 {

// The texel of each lane along an axis of `size` texels; false (and `out` unset) when a lane lands outside
// the texture or too near a texel edge for the float rule to be sure of it.
[[gnu::always_inline]] inline bool PointTexelLanes(const LaneFloat& coordinate, int size, LaneInt* out) {
#if defined(__SSE2__)
    const __m128 at =
        _mm_add_ps(_mm_mul_ps((__m128)coordinate, _mm_set1_ps(float(size))), _mm_set1_ps(257.0f / 131072.0f));
    // Truncation: a lane below zero keeps a negative fraction, and one beyond the 32-bit lanes (or NaN)
    // converts to the lowest integer and keeps a fraction outside [0, 1); both fail the margin.
    const __m128i whole = _mm_cvttps_epi32(at);
    const __m128 fraction = _mm_sub_ps(at, _mm_cvtepi32_ps(whole));
    const float margin = float(size + 3) * 0x1p-22f;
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

}  // namespace d3d9
