// A value that varies linearly over a triangle, and its lanes at a 2x2 quad of pixels as the pixel shader
// interpolates them.
#pragma once

#include "platform/d3d9/texture/wide_units.h"
#include "platform/d3d9/texture/lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

// A value over the triangle as a function of the pixel: c0 + cx x + cy y (pixel units). Plane{} is 0.
struct Plane {
    double c0, cx, cy;
    double At(int px, int py) const { return c0 + cx * px + cy * py; }
    // The value at lane l of a quad whose first pixel has the value `base`.
    double Lane(double base, int l) const {
        return l == 0 ? base : l == 1 ? base + cx : l == 2 ? base + cy : base + cx + cy;
    }
};

// Lanes of f(l), made in registers.
template <typename F>
LaneFloat EachLane(F f) {
    return LaneFloat{f(0), f(1), f(2), f(3)};
}

#if defined(__SSE2__)
// Plane::Lane's sums two lanes at a time from `base` in both halves: adding -0 leaves base as it is (a zero
// of either sign too), and the bottom row is the top row plus cy, lane 3 being base + cx + cy in that
// order.
inline LaneFloat LanesFromBase(const Plane& plane, __m128d base) {
    const __m128d top = _mm_add_pd(base, _mm_set_pd(plane.cx, -0.0));
    const __m128d bottom = _mm_add_pd(top, _mm_set1_pd(plane.cy));
    return (LaneFloat)_mm_movelh_ps(_mm_cvtpd_ps(top), _mm_cvtpd_ps(bottom));
}
#endif

// The lanes of the value at the quad whose first pixel is (x, y). Where cy is zero (+0 or -0), cy * y is
// the same zero for every y >= 0, so at x, y >= 0 the lanes are those of row 0 on every row, to the bit
// (and likewise along a row where cx is zero).
inline LaneFloat AffineLanes(const Plane& plane, int x, int y) {
    const double base = plane.At(x, y);
#if defined(__SSE2__)
    return LanesFromBase(plane, _mm_set1_pd(base));
#else
    return EachLane([&](int l) { return float(plane.Lane(base, l)); });
#endif
}

// AffineLanes at quads 0..n-1 of a block, whose first pixels are (x[i], y[i]) (whole numbers), into
// out[i * stride]: Plane::At of two quads at once.
inline void AffineBlockLanesNarrow(const Plane& plane, const double* x, const double* y, int n,
                                   LaneFloat* out, int stride) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d c0 = _mm_set1_pd(plane.c0), cx = _mm_set1_pd(plane.cx), cy = _mm_set1_pd(plane.cy);
    for (; i + 1 < n; i += 2) {
        const __m128d base = _mm_add_pd(_mm_add_pd(c0, _mm_mul_pd(cx, _mm_loadu_pd(x + i))),
                                        _mm_mul_pd(cy, _mm_loadu_pd(y + i)));
        out[i * stride] = LanesFromBase(plane, _mm_unpacklo_pd(base, base));
        out[(i + 1) * stride] = LanesFromBase(plane, _mm_unpackhi_pd(base, base));
    }
#endif
    for (; i < n; ++i) out[i * stride] = AffineLanes(plane, int(x[i]), int(y[i]));
}

#if defined(__x86_64__)
// AffineBlockLanesNarrow eight quads at a time on AVX-512: Plane::At of eight quads in one register (the
// same products and sums in the same order), then two quads' lanes at a time as LanesFromBase makes them,
// the lanes without cx or cy given -0 (which leaves a sum as it is). The forms with a zeroing mask (all
// lanes kept) stand for the plain ones, whose inline code GCC 12 warns of.
[[gnu::target("avx512f")]] inline void AffineBlockLanes512(const Plane& plane, const double* x,
                                                           const double* y, int n, LaneFloat* out,
                                                           int stride) {
    const __m512d c0 = _mm512_set1_pd(plane.c0), cx = _mm512_set1_pd(plane.cx), cy = _mm512_set1_pd(plane.cy);
    const double along = plane.cx, down = plane.cy;
    const __m512d across = _mm512_setr_pd(-0.0, along, -0.0, along, -0.0, along, -0.0, along);
    const __m512d below = _mm512_setr_pd(-0.0, -0.0, down, down, -0.0, -0.0, down, down);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d base = _mm512_add_pd(_mm512_add_pd(c0, _mm512_mul_pd(cx, _mm512_loadu_pd(x + i))),
                                           _mm512_mul_pd(cy, _mm512_loadu_pd(y + i)));
        for (int k = 0; k < 8; k += 2) {
            const __m512i pair = _mm512_setr_epi64(k, k, k, k, k + 1, k + 1, k + 1, k + 1);
            const __m512d bases = _mm512_maskz_permutexvar_pd(0xFF, pair, base);
            const __m256 lanes =
                _mm512_maskz_cvtpd_ps(0xFF, _mm512_add_pd(_mm512_add_pd(bases, across), below));
            out[(i + k) * stride] = (LaneFloat)_mm256_castps256_ps128(lanes);
            out[(i + k + 1) * stride] = (LaneFloat)_mm256_extractf128_ps(lanes, 1);
        }
    }
    AffineBlockLanesNarrow(plane, x + i, y + i, n - i, out + i * stride, stride);
}
#endif

// AffineBlockLanesNarrow, on AVX-512 where the processor has it.
inline void AffineBlockLanes(const Plane& plane, const double* x, const double* y, int n, LaneFloat* out,
                             int stride) {
#if defined(__x86_64__)
    if (n >= 8 && HasAvx512()) return AffineBlockLanes512(plane, x, y, n, out, stride);
#endif
    AffineBlockLanesNarrow(plane, x, y, n, out, stride);
}

}  // namespace d3d9
