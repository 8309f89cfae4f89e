/*
 * Answers per-format questions from the format table entry that FormatOf returns, and reads or
 * writes one pixel as 8-bit channels. The six packed formats go through DispatchColorFormat to the
 * inlined compile-time codecs. Any other format falls back to the table's float decode and encode
 * functions, converting between 8-bit and unit-float channels.
 */
#include "platform/d3d9/formats/pixel_format.h"

#include "platform/d3d9/formats/format_table.h"

namespace d3d9 {

int BytesPerPixel(D3DFORMAT format) {
    return FormatOf(format).bytes;
}

// Colour means any kind but kNone and kDepth, so the block and packed kinds count as colour.
bool IsColorFormat(D3DFORMAT format) {
    const ChannelKind kind = FormatOf(format).kind;
    return kind != ChannelKind::kNone && kind != ChannelKind::kDepth;
}

bool HasAlphaChannel(D3DFORMAT format) {
    return FormatOf(format).alpha;
}

bool IsDepthFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kDepth;
}

bool IsBlockFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kBlock;
}

int BlockBytes(D3DFORMAT format) {
    return FormatOf(format).block_bytes;
}

bool IsPackedFormat(D3DFORMAT format) {
    return FormatOf(format).kind == ChannelKind::kPacked;
}

Color DecodePixel(D3DFORMAT format, const uint8_t* p) {
    Color c;
    if (DispatchColorFormat(format, [&](auto f) { c = Decode<decltype(f)::value>(p); })) return c;
    const FormatInfo& f = FormatOf(format);
    if (!f.decode) return c;
    const ColorF v = f.decode(p);
    // Each float channel is clamped to [0, 1] and rounded to 0..255; for example, 0.5 gives
    // int(127.5 + 0.5) = 128.
    return {RoundedSteps(v.r, 255), RoundedSteps(v.g, 255), RoundedSteps(v.b, 255), RoundedSteps(v.a, 255)};
}

void EncodePixel(D3DFORMAT format, uint8_t* p, Color c) {
    if (DispatchColorFormat(format, [&](auto f) { Encode<decltype(f)::value>(p, c); })) return;
    const FormatInfo& f = FormatOf(format);
    // A format whose table entry has no encoder leaves the pixel's bytes as they were.
    if (f.encode) f.encode(p, UnitColor(c));
}

}  // namespace d3d9
