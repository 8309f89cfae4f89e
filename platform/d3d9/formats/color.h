// Colours on 8-bit channels and on float channels (the form shaders compute in and the wide formats are
// read in), and the conversions between them.
#pragma once

#include <cstdint>

namespace d3d9 {

struct Color {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

inline Color ColorFromArgb(uint32_t argb) {
    return {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255), int(argb >> 24)};
}
inline uint32_t ArgbFromColor(Color c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// Truncated a / 255 for 0 <= a <= 255 * 255 * 4. Every product of the pixel path drops its fraction,
// as the software renderer's tables and mixes do, so both renderers agree within one step.
inline int Div255(int a) {
    return int(unsigned(a) / 255u);
}
inline int Mul255(int a, int b) {
    return Div255(a * b);
}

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
