#include "platform/d3d9/shader/shaded_colors.h"

#include <cstring>

#include "platform/d3d9/pixel/texel_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

namespace {

LaneInt ShadedEightBits(LaneFloat v) {
    return __builtin_convertvector(Saturate(v) * 255.0f + 0.5f, LaneInt);
}

#if defined(__x86_64__)
// maxps, minps, mulps, addps and cvttps on eight lanes give each lane what they give on four; no FMA is
// enabled here, so the product is rounded before the half is added, as on SSE2.
[[gnu::target("avx2")]] void ShadedEightBitsWide(const float* in, int count, int32_t* out) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f),
                 half = _mm256_set1_ps(0.5f);
    for (int i = 0; i < count; i += 8) {
        const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + i), zero), one);
        const __m256 rounded = _mm256_add_ps(_mm256_mul_ps(v, scale), half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvttps_epi32(rounded));
    }
}
#endif

}  // namespace

void ShadedColorBlockNarrow(const LaneVector* out, int n, LaneInt (*channels)[4]) {
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) channels[i][c] = out ? ShadedEightBits(out[i].c[c]) : LaneInt{};
}

void ShadedColorBlock(const LaneVector* out, int n, LaneInt (*channels)[4]) {
#if defined(__x86_64__)
    static_assert(sizeof(LaneVector) == 4 * sizeof(LaneInt), "a register's channels lie as the lanes do");
    if (out && HasAvx2()) {
        ShadedEightBitsWide(reinterpret_cast<const float*>(out), n * 16,
                            reinterpret_cast<int32_t*>(channels));
        return;
    }
#endif
    ShadedColorBlockNarrow(out, n, channels);
}

}  // namespace d3d9
