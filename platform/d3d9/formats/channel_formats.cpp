/*
 * Converts between 32-bit floats and the 16-bit half floats that the kHalf channel formats store,
 * reading a half by its sign, 5-bit exponent and 10-bit mantissa and writing one through frexp and
 * rounding.
 */
#include "platform/d3d9/formats/channel_formats.h"

#include <cmath>
#include <cstring>

namespace d3d9 {

float HalfToFloat(uint16_t h) {
    const int sign = h >> 15, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float v;
    // Exponent 0 is subnormal, mantissa times 2^-24; others add the hidden bit, so exponent 15,
    // mantissa 0 gives 1024 * 2^-10 = 1.
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(float(mantissa | 1024), exponent - 25);
    return sign ? -v : v;
}

uint16_t FloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(value)) return uint16_t(sign | 0x7E00);
    const float magnitude = std::fabs(value);
    if (magnitude >= 65520.0f) return uint16_t(sign | 0x7C00);  // rounds past the largest half
    if (magnitude < std::ldexp(1.0f, -14)) {
        // Subnormal: steps of 2^-24, rounded to nearest even.
        const float steps = magnitude * 16777216.0f;
        return uint16_t(sign | uint16_t(std::nearbyint(steps)));
    }
    int exponent;
    const float fraction = std::frexp(magnitude, &exponent);                 // [0.5, 1)
    uint32_t mantissa = uint32_t(std::nearbyint(std::ldexp(fraction, 11)));  // 1024..2048
    // Rounding up to 2048 carries into the exponent.
    if (mantissa == 2048) mantissa = 1024, ++exponent;
    // Adding 14 rebiases: 1.0 is 0.5 * 2^1, so the field is 15; masking drops the hidden bit.
    return uint16_t(sign | uint16_t((exponent + 14) << 10) | uint16_t(mantissa & 1023));
}

}  // namespace d3d9
