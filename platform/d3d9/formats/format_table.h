// One row per format the stand-in stores: its size, how its channels are stored, whether it has alpha,
// its block size, the capability that offers it, and how its pixels read and write as floats. Every
// question about a format (pixel_format.h, channel_formats.h, the capabilities) is answered from its row:
// a format is added with its row (and, for a new channel layout, the functions that read and write it).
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

}  // namespace d3d9
