// A value that varies linearly over a triangle, and its lanes at a 2x2 quad of pixels as the pixel shader
// interpolates them.
#pragma once

#include "platform/d3d9/texture/lanes.h"

namespace d3d9 {

// A value over the triangle as a function of the pixel: c0 + cx x + cy y (pixel units).
struct Plane {
    double c0 = 0, cx = 0, cy = 0;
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

// The lanes of the value at the quad whose first pixel is (x, y). Where cy is zero (+0 or -0), cy * y is
// the same zero for every y >= 0, so at x, y >= 0 the lanes are those of row 0 on every row, to the bit
// (and likewise along a row where cx is zero).
inline LaneFloat AffineLanes(const Plane& plane, int x, int y) {
    const double base = plane.At(x, y);
#if defined(__SSE2__)
    // Plane::Lane's sums two lanes at a time: adding -0 leaves base as it is (a zero of either sign too),
    // and the bottom row is the top row plus cy, lane 3 being base + cx + cy in that order.
    const __m128d top = _mm_add_pd(_mm_set1_pd(base), _mm_set_pd(plane.cx, -0.0));
    const __m128d bottom = _mm_add_pd(top, _mm_set1_pd(plane.cy));
    return (LaneFloat)_mm_movelh_ps(_mm_cvtpd_ps(top), _mm_cvtpd_ps(bottom));
#else
    return EachLane([&](int l) { return float(plane.Lane(base, l)); });
#endif
}

}  // namespace d3d9
