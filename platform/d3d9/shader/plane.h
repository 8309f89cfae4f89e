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
    return EachLane([&](int l) { return float(plane.Lane(base, l)); });
}

}  // namespace d3d9
