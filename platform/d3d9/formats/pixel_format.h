// The six packed 16- and 32-bit formats' compile-time codecs, which the fast paths inline: decoding to
// 8-bit channels and quantising encoding (every write to a 16-bit format rounds each channel to its
// nearest representable value). What else a format is, and how the others are read and written, is the
// format table's (format_table.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/color.h"

namespace d3d9 {

// n-bit channels read as the nearest 8-bit value (v / max of full scale, as Direct3D reads unsigned
// normalised channels).
constexpr int Expand5(int v) {
    return (v * 255 + 15) / 31;
}
constexpr int Expand6(int v) {
    return (v * 255 + 31) / 63;
}
constexpr int Quantize(int v, int max) {
    return (v * max + 127) / 255;
}

// The rules above as tables, for the encoders and decoders of the 16-bit formats.
struct ChannelTables {
    uint8_t quantize4[256], quantize5[256], quantize6[256];
    uint8_t expand5[32], expand6[64];
};
constexpr ChannelTables MakeChannelTables() {
    ChannelTables t{};
    for (int v = 0; v < 256; ++v) {
        t.quantize4[v] = uint8_t(Quantize(v, 15));
        t.quantize5[v] = uint8_t(Quantize(v, 31));
        t.quantize6[v] = uint8_t(Quantize(v, 63));
    }
    for (int v = 0; v < 32; ++v) t.expand5[v] = uint8_t(Expand5(v));
    for (int v = 0; v < 64; ++v) t.expand6[v] = uint8_t(Expand6(v));
    return t;
}
inline constexpr ChannelTables kChannelTables = MakeChannelTables();

// A 16-bit depth as a 32-bit depth format keeps it: D24 formats as 24 bits (the 16 and their high byte
// again) above the stencil byte, D32 the 16 bits twice. Either reads back as the top 16 bits.
inline uint32_t DepthWord(D3DFORMAT format, uint32_t depth16) {
    return format == D3DFMT_D32 ? (depth16 << 16) | depth16 : (depth16 << 16) | ((depth16 >> 8) << 8);
}

// The bytes of a pixel of a packed format.
template <D3DFORMAT F>
constexpr int kPackedBytes = F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8 ? 4 : 2;

template <D3DFORMAT F>
inline Color Decode(const uint8_t* p) {
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        Color c = ColorFromArgb(v);
        if constexpr (F == D3DFMT_X8R8G8B8) c.a = 255;
        return c;
    } else {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if constexpr (F == D3DFMT_R5G6B5) {
            const ChannelTables& t = kChannelTables;
            return {t.expand5[v >> 11], t.expand6[(v >> 5) & 63], t.expand5[v & 31], 255};
        } else if constexpr (F == D3DFMT_X1R5G5B5 || F == D3DFMT_A1R5G5B5) {
            int a = F == D3DFMT_X1R5G5B5 ? 255 : ((v >> 15) ? 255 : 0);
            const ChannelTables& t = kChannelTables;
            return {t.expand5[(v >> 10) & 31], t.expand5[(v >> 5) & 31], t.expand5[v & 31], a};
        } else {
            static_assert(F == D3DFMT_A4R4G4B4);
            return {((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, (v >> 12) * 17};
        }
    }
}

// The X bits of X8R8G8B8 and X1R5G5B5 are written set. Channels are 0..255.
template <D3DFORMAT F>
inline void Encode(uint8_t* p, Color c) {
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        if constexpr (F == D3DFMT_X8R8G8B8) c.a = 255;
        uint32_t v = ArgbFromColor(c);
        std::memcpy(p, &v, 4);
    } else {
        const ChannelTables& t = kChannelTables;
        const unsigned r = unsigned(c.r) & 255, g = unsigned(c.g) & 255, b = unsigned(c.b) & 255,
                       a = unsigned(c.a) & 255;
        uint16_t v;
        if constexpr (F == D3DFMT_R5G6B5) {
            v = uint16_t((t.quantize5[r] << 11) | (t.quantize6[g] << 5) | t.quantize5[b]);
        } else if constexpr (F == D3DFMT_X1R5G5B5 || F == D3DFMT_A1R5G5B5) {
            unsigned x = F == D3DFMT_X1R5G5B5 ? 1 : a >> 7;
            v = uint16_t((x << 15) | (t.quantize5[r] << 10) | (t.quantize5[g] << 5) | t.quantize5[b]);
        } else {
            static_assert(F == D3DFMT_A4R4G4B4);
            v = uint16_t((t.quantize4[a] << 12) | (t.quantize4[r] << 8) | (t.quantize4[g] << 4) |
                         t.quantize4[b]);
        }
        std::memcpy(p, &v, 2);
    }
}

// Calls f(std::integral_constant<D3DFORMAT, F>) for the packed formats (R5G6B5, X1R5G5B5, A1R5G5B5,
// A4R4G4B4, X8R8G8B8, A8R8G8B8); returns false for any other.
template <typename Fn>
bool DispatchColorFormat(D3DFORMAT format, Fn&& fn) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_A8R8G8B8>{});
            return true;
        case D3DFMT_X8R8G8B8:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_X8R8G8B8>{});
            return true;
        case D3DFMT_R5G6B5:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_R5G6B5>{});
            return true;
        case D3DFMT_X1R5G5B5:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_X1R5G5B5>{});
            return true;
        case D3DFMT_A1R5G5B5:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_A1R5G5B5>{});
            return true;
        case D3DFMT_A4R4G4B4:
            fn(std::integral_constant<D3DFORMAT, D3DFMT_A4R4G4B4>{});
            return true;
        default:
            return false;
    }
}

}  // namespace d3d9
