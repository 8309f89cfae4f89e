// The lanes the stand-in computes on, four at a time: a shader's 2x2 quad of pixels or four vertices (each
// register component a vector of one float per lane, so that every instruction is a few vector
// operations), a sampler's four texels, and the four pixels of a quad on their way to the target.
#pragma once

#include <cstdint>

#include "platform/d3d9/formats/color.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d9 {

constexpr int kShaderLanes = 4;
typedef float LaneFloat __attribute__((vector_size(kShaderLanes * 4)));
typedef int32_t LaneInt __attribute__((vector_size(kShaderLanes * 4)));
typedef uint32_t LaneUInt __attribute__((vector_size(kShaderLanes * 4)));
using LaneMask = uint32_t;  // one bit per lane
constexpr LaneMask kAllLanes = (1u << kShaderLanes) - 1;

// One register: four components of every lane.
struct alignas(16) LaneVector {
    LaneFloat c[4];
};
// From a component of one register to the same component of the next in an array of them.
constexpr int kQuadStride = int(sizeof(LaneVector) / sizeof(LaneFloat));

inline LaneFloat Broadcast(float v) {
    return LaneFloat{} + v;
}

// The lanes of a mask as all-ones integers.
inline LaneInt MaskLanes(LaneMask mask) {
    const LaneInt bits = {1, 2, 4, 8};
    return (bits & int32_t(mask)) != 0;
}

// The mask of the lanes where `v` is true (all ones).
inline LaneMask LanesOf(LaneInt v) {
    LaneMask m = 0;
    for (int l = 0; l < kShaderLanes; ++l) m |= LaneMask(v[l] != 0) << l;
    return m;
}

// [0, 1], NaN to 0. maxps(a, b) is a > b ? a : b and minps(a, b) a < b ? a : b, to the bit (b where
// either is NaN, +0 from -0).
inline LaneFloat Saturate(LaneFloat v) {
#if defined(__SSE2__)
    return (LaneFloat)_mm_min_ps(_mm_max_ps((__m128)v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
#else
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
#endif
}

// The channels r, g, b, a of four pixels, 8-bit values on lanes (unsigned: their products wrap as the
// blend means them to, with no check for overflow).
struct ColorLanes {
    LaneUInt c[4];
};

// Four pixels' channels on lanes, from their 0xAARRGGBB words.
inline ColorLanes ArgbLanes(LaneUInt w) {
    return {{w >> 16 & 255, w >> 8 & 255, w & 255, w >> 24}};
}
// Four pixels' 0xAARRGGBB words, from their channels on lanes.
inline LaneUInt ArgbWords(const ColorLanes& c) {
    return c.c[3] << 24 | c.c[0] << 16 | c.c[1] << 8 | c.c[2];
}
// The channels r, g, b, a of a shaded quad (8-bit values on signed lanes) as ColorLanes.
inline ColorLanes ChannelLanes(const LaneInt color[4]) {
    return {{(LaneUInt)color[0], (LaneUInt)color[1], (LaneUInt)color[2], (LaneUInt)color[3]}};
}
// Four colours' channels on lanes.
inline ColorLanes ColorsOnLanes(const Color* c) {
    auto channel = [&](int Color::*m) {
        return LaneUInt{unsigned(c[0].*m), unsigned(c[1].*m), unsigned(c[2].*m), unsigned(c[3].*m)};
    };
    return {{channel(&Color::r), channel(&Color::g), channel(&Color::b), channel(&Color::a)}};
}

// Lanes of 8-bit channel values (0..255) as kUnitFloats reads them.
inline LaneFloat UnitLanes(LaneInt v) {
    return __builtin_convertvector(v, LaneFloat) / 255.0f;
}

}  // namespace d3d9
