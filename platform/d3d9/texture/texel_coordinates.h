// Texture coordinates as texel positions. A coordinate becomes texels with 16 fraction bits (TexelFixed),
// which are resolved as hardware resolves them: rounded to the nearest 1/256 texel, halves up, before the
// point or bilinear texel choice. A pixel centre that falls on a texel edge, or a hair before it from
// rounding on the way there, then always takes the texel after the edge. The samplers, the rasteriser and
// the fast paths all resolve through here, so they choose the same texels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace d3d9 {

inline constexpr int kTexelSnapBits = 8;

// v rounded half away from zero, as llround rounds, without its call: for |v| below 2^52 the whole part
// and the fraction are exact.
inline int64_t RoundHalfAway(double v) {
    if (!(std::abs(v) < 4503599627370496.0)) return std::llround(v);
    const int64_t whole = int64_t(v);
    const double fraction = v - double(whole);
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// coordinate x size in texels, 16 fraction bits; 0 for NaN.
inline int64_t TexelFixed(float coordinate, int size) {
    const double t = double(coordinate) * size * 65536.0;
    if (!(t == t)) return 0;
    return RoundHalfAway(std::clamp(t, -1099511627776.0, 1099511627776.0));
}

constexpr int64_t SnapTexelCoordinate(int64_t fixed16) {
    constexpr int kDropped = 16 - kTexelSnapBits;
    return ((fixed16 + (int64_t(1) << (kDropped - 1))) >> kDropped) << kDropped;
}

// The texel a snapped coordinate lies in, before addressing.
constexpr int64_t TexelOf(int64_t fixed16) {
    return SnapTexelCoordinate(fixed16) >> 16;
}

}  // namespace d3d9
