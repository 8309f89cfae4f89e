// Colours on float channels, the form shaders compute in and the wide formats are read in, and the
// conversions between 8-bit channels and floats.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/pixel_format.h"

namespace d3d9 {

struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

// 8-bit channel values as floats: v / 255.
struct UnitFloats {
    float v[256];
};
constexpr UnitFloats MakeUnitFloats() {
    UnitFloats t{};
    for (int i = 0; i < 256; ++i) t.v[i] = float(i) / 255.0f;
    return t;
}
inline constexpr UnitFloats kUnitFloats = MakeUnitFloats();

// An 8-bit channel value as a float, and a colour's channels.
inline float UnitFloat(int v) {
    return kUnitFloats.v[v & 255];
}
inline ColorF UnitColor(Color c) {
    return {UnitFloat(c.r), UnitFloat(c.g), UnitFloat(c.b), UnitFloat(c.a)};
}

// A value in [0, 1] (clamped; NaN 0) on `steps` steps, rounded: how float colours become stored ones.
inline int RoundedSteps(float v, double steps) {
    const double clamped = v > 0.0f ? (v < 1.0f ? double(v) : 1.0) : 0.0;
    return int(clamped * steps + 0.5);
}

}  // namespace d3d9
