// One row per format the stand-in stores: its size, how its channels are stored, whether it has alpha,
// its block size, the capability that offers it, and how its pixels read and write as floats. Every
// question about a format (below, and the capabilities) is answered from its row: a format is added with
// its row (and, for a new channel layout, the functions that read and write it, channel_formats.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/block_formats.h"
#include "platform/d3d9/formats/channel_formats.h"

namespace d3d9 {

// Which part of the capability profile offers the format (api/capabilities.h).
enum class FormatGroup : uint8_t { kNone, kPacked, kBlock, kWide, kLuminance, kDepth16, kDepth24 };

struct FormatInfo {
    D3DFORMAT format;
    uint8_t bytes;  // a pixel's; 0 for block formats
    ChannelKind kind;
    uint8_t channels;     // the channels stored (r, g, b, a in that order for the wide kinds)
    bool alpha;           // has an alpha channel
    uint8_t block_bytes;  // a block's, for block formats
    FormatGroup group;
    bool display;  // a display mode's format
    // A pixel as floats and floats written to a pixel (null for depth and block formats).
    ColorF (*decode)(const uint8_t* p);
    void (*encode)(uint8_t* p, const ColorF& c);
    // Texel (x, y), each 0..3, of a block (block formats).
    Color (*block_texel)(const uint8_t* block, int x, int y);
};

namespace format_table {

constexpr ChannelKind kPacked = ChannelKind::kPacked, kLuminance = ChannelKind::kLuminance,
                      kUnorm16 = ChannelKind::kUnorm16, kHalf = ChannelKind::kHalf,
                      kFloat = ChannelKind::kFloat, kBlock = ChannelKind::kBlock,
                      kDepth = ChannelKind::kDepth;
constexpr FormatGroup gPacked = FormatGroup::kPacked, gBlock = FormatGroup::kBlock,
                      gWide = FormatGroup::kWide, gLuminance = FormatGroup::kLuminance,
                      gDepth16 = FormatGroup::kDepth16, gDepth24 = FormatGroup::kDepth24;

// format, bytes, kind, channels, alpha, block bytes, group, display, decode, encode, block texel
inline constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, kPacked, 4, true, 0, gPacked, false, DecodePacked<D3DFMT_A8R8G8B8>,
     EncodePacked<D3DFMT_A8R8G8B8>, nullptr},
    {D3DFMT_X8R8G8B8, 4, kPacked, 3, false, 0, gPacked, true, DecodePacked<D3DFMT_X8R8G8B8>,
     EncodePacked<D3DFMT_X8R8G8B8>, nullptr},
    {D3DFMT_R5G6B5, 2, kPacked, 3, false, 0, gPacked, true, DecodePacked<D3DFMT_R5G6B5>,
     EncodePacked<D3DFMT_R5G6B5>, nullptr},
    {D3DFMT_X1R5G5B5, 2, kPacked, 3, false, 0, gPacked, true, DecodePacked<D3DFMT_X1R5G5B5>,
     EncodePacked<D3DFMT_X1R5G5B5>, nullptr},
    {D3DFMT_A1R5G5B5, 2, kPacked, 4, true, 0, gPacked, false, DecodePacked<D3DFMT_A1R5G5B5>,
     EncodePacked<D3DFMT_A1R5G5B5>, nullptr},
    {D3DFMT_A4R4G4B4, 2, kPacked, 4, true, 0, gPacked, false, DecodePacked<D3DFMT_A4R4G4B4>,
     EncodePacked<D3DFMT_A4R4G4B4>, nullptr},
    {D3DFMT_L8, 1, kLuminance, 1, false, 0, gLuminance, false, DecodeL8, EncodeL8, nullptr},
    {D3DFMT_A8L8, 2, kLuminance, 2, true, 0, gLuminance, false, DecodeA8L8, EncodeA8L8, nullptr},
    {D3DFMT_A8, 1, kLuminance, 1, true, 0, gLuminance, false, DecodeA8, EncodeA8, nullptr},
    {D3DFMT_G16R16, 4, kUnorm16, 2, false, 0, gWide, false, DecodeChannels<kUnorm16, 2>,
     EncodeChannels<kUnorm16, 2>, nullptr},
    {D3DFMT_A16B16G16R16, 8, kUnorm16, 4, true, 0, gWide, false, DecodeChannels<kUnorm16, 4>,
     EncodeChannels<kUnorm16, 4>, nullptr},
    {D3DFMT_R16F, 2, kHalf, 1, false, 0, gWide, false, DecodeChannels<kHalf, 1>, EncodeChannels<kHalf, 1>,
     nullptr},
    {D3DFMT_G16R16F, 4, kHalf, 2, false, 0, gWide, false, DecodeChannels<kHalf, 2>, EncodeChannels<kHalf, 2>,
     nullptr},
    {D3DFMT_A16B16G16R16F, 8, kHalf, 4, true, 0, gWide, false, DecodeChannels<kHalf, 4>,
     EncodeChannels<kHalf, 4>, nullptr},
    {D3DFMT_R32F, 4, kFloat, 1, false, 0, gWide, false, DecodeChannels<kFloat, 1>, EncodeChannels<kFloat, 1>,
     nullptr},
    {D3DFMT_G32R32F, 8, kFloat, 2, false, 0, gWide, false, DecodeChannels<kFloat, 2>,
     EncodeChannels<kFloat, 2>, nullptr},
    {D3DFMT_A32B32G32R32F, 16, kFloat, 4, true, 0, gWide, false, DecodeChannels<kFloat, 4>,
     EncodeChannels<kFloat, 4>, nullptr},
    {D3DFMT_DXT1, 0, kBlock, 4, true, 8, gBlock, false, nullptr, nullptr, Dxt1Texel},
    {D3DFMT_DXT2, 0, kBlock, 4, true, 16, gBlock, false, nullptr, nullptr, Dxt3Texel},
    {D3DFMT_DXT3, 0, kBlock, 4, true, 16, gBlock, false, nullptr, nullptr, Dxt3Texel},
    {D3DFMT_DXT4, 0, kBlock, 4, true, 16, gBlock, false, nullptr, nullptr, Dxt5Texel},
    {D3DFMT_DXT5, 0, kBlock, 4, true, 16, gBlock, false, nullptr, nullptr, Dxt5Texel},
    {D3DFMT_D16, 2, kDepth, 1, false, 0, gDepth16, false, nullptr, nullptr, nullptr},
    {D3DFMT_D16_LOCKABLE, 2, kDepth, 1, false, 0, gDepth16, false, nullptr, nullptr, nullptr},
    {D3DFMT_D24S8, 4, kDepth, 2, false, 0, gDepth24, false, nullptr, nullptr, nullptr},
    {D3DFMT_D24X8, 4, kDepth, 1, false, 0, gDepth24, false, nullptr, nullptr, nullptr},
    {D3DFMT_D32, 4, kDepth, 1, false, 0, gDepth24, false, nullptr, nullptr, nullptr},
};

// The row of every format below kDirectFormats by its number (-1: none); the block formats' numbers are
// four-character codes, found by search.
constexpr uint32_t kDirectFormats = 128;
constexpr std::array<int8_t, kDirectFormats> MakeDirectRows() {
    std::array<int8_t, kDirectFormats> rows{};
    rows.fill(-1);
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (uint32_t(kFormats[i].format) < kDirectFormats) rows[uint32_t(kFormats[i].format)] = int8_t(i);
    return rows;
}
inline constexpr std::array<int8_t, kDirectFormats> kDirectRows = MakeDirectRows();

inline constexpr FormatInfo kUnknown = {
    D3DFMT_UNKNOWN, 0, ChannelKind::kNone, 0, false, 0, FormatGroup::kNone, false, nullptr, nullptr, nullptr};

}  // namespace format_table

// The row of a format; a row of ChannelKind::kNone for a format the stand-in does not store.
inline const FormatInfo& FormatOf(D3DFORMAT format) {
    using namespace format_table;
    const uint32_t f = uint32_t(format);
    if (f < kDirectFormats) return kDirectRows[f] < 0 ? kUnknown : kFormats[kDirectRows[f]];
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return info;
    return kUnknown;
}

// ---- the questions about a format, all answered from its row ----

// 0 for a format the stand-in cannot store, and for the block formats.
inline int BytesPerPixel(D3DFORMAT format) {
    return FormatOf(format).bytes;
}
inline bool IsColorFormat(D3DFORMAT format) {
    const ChannelKind kind = FormatOf(format).kind;
    return kind != ChannelKind::kNone && kind != ChannelKind::kDepth;
}
inline bool HasAlphaChannel(D3DFORMAT format) {
    return FormatOf(format).alpha;
}
inline bool IsDepthFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kDepth;
}
// DXT1 to DXT5; a block covers 4 x 4 texels in BlockBytes bytes (0 for other formats).
inline bool IsBlockFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kBlock;
}
inline int BlockBytes(D3DFORMAT format) {
    return FormatOf(format).block_bytes;
}
// The formats DispatchColorFormat calls for.
inline bool IsPackedFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kPacked;
}
// Whether the format's channels hold more than 8 bits (16-bit integers or floats): colours from and to it
// are carried as floats, without clamping to [0, 1] where the format is a float one.
inline bool IsFloatFormat(D3DFORMAT format) {
    const ChannelKind kind = FormatOf(format).kind;
    return kind == ChannelKind::kHalf || kind == ChannelKind::kFloat;
}
inline bool IsWideFormat(D3DFORMAT format) {
    return IsFloatFormat(format) || FormatOf(format).kind == ChannelKind::kUnorm16;
}
// Whether texels of the format have at most 8 bits a channel (the packed, block, luminance and alpha
// formats): shaders filter them as the fixed-function sampler does, at 8-bit precision, so that both give
// the same texels.
inline bool FiltersAtEightBits(D3DFORMAT format) {
    return IsColorFormat(format) && !IsWideFormat(format);
}

// The pixel at p of any non-block colour format as floats; (0, 0, 0, 1) for a format the stand-in does
// not store.
inline ColorF DecodePixelFloat(D3DFORMAT format, const uint8_t* p) {
    const FormatInfo& f = FormatOf(format);
    return f.decode ? f.decode(p) : ColorF{0, 0, 0, 1};
}
// Writes c to p: float formats keep the value, unsigned normalised ones clamp to [0, 1] and round.
inline void EncodePixelFloat(D3DFORMAT format, uint8_t* p, const ColorF& c) {
    const FormatInfo& f = FormatOf(format);
    if (f.encode) f.encode(p, c);
}

// Any per-pixel colour format on 8-bit channels (wider channels clamped to [0, 1] and rounded; formats
// of no pixels decode as 0 and are not written).
inline Color DecodePixel(D3DFORMAT format, const uint8_t* p) {
    Color c;
    if (DispatchColorFormat(format, [&](auto f) { c = Decode<decltype(f)::value>(p); })) return c;
    const FormatInfo& f = FormatOf(format);
    if (!f.decode) return c;
    const ColorF v = f.decode(p);
    return {RoundedSteps(v.r, 255), RoundedSteps(v.g, 255), RoundedSteps(v.b, 255), RoundedSteps(v.a, 255)};
}
inline void EncodePixel(D3DFORMAT format, uint8_t* p, Color c) {
    if (DispatchColorFormat(format, [&](auto f) { Encode<decltype(f)::value>(p, c); })) return;
    const FormatInfo& f = FormatOf(format);
    if (f.encode) f.encode(p, UnitColor(c));
}

// The texel (x, y), each 0..3, of a block of the format; opaque black for a format that has no blocks.
inline Color DecodeBlockTexel(D3DFORMAT format, const uint8_t* block, int x, int y) {
    const FormatInfo& f = FormatOf(format);
    return f.block_texel ? f.block_texel(block, x, y) : Color{0, 0, 0, 255};
}

// Texel (x, y) of a level of the format whose rows (rows of blocks) lie `pitch` bytes apart from `bits`:
// as floats ((0, 0, 0, 1) for a format of no colour texels), and on 8-bit channels as DecodePixel reads a
// pixel (for formats of at most 8 bits a channel).
inline ColorF TexelFloats(const FormatInfo& f, const uint8_t* bits, int pitch, int x, int y) {
    if (f.block_texel)
        return UnitColor(f.block_texel(bits + size_t(y / 4) * size_t(pitch) + size_t(x / 4) * f.block_bytes,
                                       x & 3, y & 3));
    if (!f.decode) return {0, 0, 0, 1};
    return f.decode(bits + size_t(y) * size_t(pitch) + size_t(x) * f.bytes);
}
inline Color TexelBytes(const FormatInfo& f, const uint8_t* bits, int pitch, int x, int y) {
    if (f.block_texel)
        return f.block_texel(bits + size_t(y / 4) * size_t(pitch) + size_t(x / 4) * f.block_bytes, x & 3,
                             y & 3);
    if (!f.decode) return {};
    const ColorF c = f.decode(bits + size_t(y) * size_t(pitch) + size_t(x) * f.bytes);
    return {RoundedSteps(c.r, 255), RoundedSteps(c.g, 255), RoundedSteps(c.b, 255), RoundedSteps(c.a, 255)};
}

// The same for any format: unsigned normalised channels in [0, 1], float channels as stored, missing
// channels as channel_formats.h reads them. Both samplers fetch through here (the stages at 8 bits through
// FetchTexel8).
inline ColorF FetchTexelFloat(D3DFORMAT format, const uint8_t* bits, int pitch, int x, int y) {
    return TexelFloats(FormatOf(format), bits, pitch, x, y);
}

}  // namespace d3d9
