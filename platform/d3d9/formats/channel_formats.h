// The formats read and written through float channels: 16-bit unsigned normalised channels
// (A16B16G16R16, G16R16), 16- and 32-bit floats (R16F ... A32B32G32R32F), the one- and two-channel
// formats (L8, A8L8, A8) and, at 8 bits, the packed colour formats. Missing channels read as Direct3D 9
// defines: luminance fills red, green and blue; a missing colour channel or alpha is 1, except that A8
// has no colour (0, 0, 0, A). The format table (format_table.h) names each format's functions.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/formats/pixel_format.h"

namespace d3d9 {

float HalfToFloat(uint16_t half);
// Rounded to nearest, ties to even; out-of-range values become infinities, NaN stays NaN.
uint16_t FloatToHalf(float value);

// How a format's channels are stored.
enum class ChannelKind : uint8_t {
    kNone,    // not a format the stand-in stores
    kPacked,  // at most 8 bits a channel in a 16- or 32-bit word: the compile-time codecs of pixel_format.h
    kLuminance,  // bytes of luminance and alpha (L8, A8L8, A8)
    kUnorm16,    // 16-bit unsigned normalised channels
    kHalf,       // 16-bit floats
    kFloat,      // 32-bit floats
    kBlock,      // 4 x 4 texel blocks (DXT)
    kDepth,      // depth (and stencil)
};

// ---- the formats' float forms ----

inline uint8_t ToUnorm8(float v) {
    return uint8_t(RoundedSteps(v, 255));
}

// A packed format at 8 bits a channel.
template <D3DFORMAT F>
ColorF DecodePacked(const uint8_t* p) {
    return UnitColor(Decode<F>(p));
}
template <D3DFORMAT F>
void EncodePacked(uint8_t* p, const ColorF& c) {
    Encode<F>(p, {ToUnorm8(c.r), ToUnorm8(c.g), ToUnorm8(c.b), ToUnorm8(c.a)});
}

inline ColorF DecodeL8(const uint8_t* p) {
    const float l = UnitFloat(p[0]);
    return {l, l, l, 1};
}
inline void EncodeL8(uint8_t* p, const ColorF& c) {
    p[0] = ToUnorm8(c.r);
}
inline ColorF DecodeA8L8(const uint8_t* p) {
    const float l = UnitFloat(p[0]);
    return {l, l, l, UnitFloat(p[1])};
}
inline void EncodeA8L8(uint8_t* p, const ColorF& c) {
    p[0] = ToUnorm8(c.r), p[1] = ToUnorm8(c.a);
}
inline ColorF DecodeA8(const uint8_t* p) {
    return {0, 0, 0, UnitFloat(p[0])};
}
inline void EncodeA8(uint8_t* p, const ColorF& c) {
    p[0] = ToUnorm8(c.a);
}

// N channels r, g, b, a in that order of the kind (kUnorm16, kHalf or kFloat); the missing ones read 1.
template <ChannelKind K, int N>
ColorF DecodeChannels(const uint8_t* p) {
    float c[4] = {1, 1, 1, 1};
    for (int i = 0; i < N; ++i) {
        if constexpr (K == ChannelKind::kFloat) {
            std::memcpy(&c[i], p + 4 * i, 4);
        } else {
            uint16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            c[i] = K == ChannelKind::kUnorm16 ? float(v) / 65535.0f : HalfToFloat(v);
        }
    }
    return {c[0], c[1], c[2], c[3]};
}
template <ChannelKind K, int N>
void EncodeChannels(uint8_t* p, const ColorF& color) {
    const float c[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < N; ++i) {
        if constexpr (K == ChannelKind::kFloat) {
            std::memcpy(p + 4 * i, &c[i], 4);
        } else {
            const uint16_t v =
                K == ChannelKind::kUnorm16 ? uint16_t(RoundedSteps(c[i], 65535)) : FloatToHalf(c[i]);
            std::memcpy(p + 2 * i, &v, 2);
        }
    }
}

}  // namespace d3d9
