/*
 * Blends a source colour onto a destination colour by a BlendSetup's factors and operations, in
 * three forms. The form on four pixels of lanes hands the work to BlendLanes. The form on one
 * Color puts each channel on every lane, runs the lane form and reads back lane 0. The form on
 * floats works out each channel's factors with BlendFactor, whose float case uses 1 as full. It
 * then combines them with BlendChannelFloat, which neither divides by 255 nor clamps.
 */
#include "platform/d3d9/pixel/blend.h"

#include <algorithm>

namespace d3d9 {

namespace {

// MIN and MAX compare the raw channels and ignore both factors, as BlendChannel does on lanes. Any
// other unknown op falls back to the sum.
float BlendChannelFloat(DWORD op, float s, float fs, float d, float fd) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return s * fs - d * fd;
        case D3DBLENDOP_REVSUBTRACT:
            return d * fd - s * fs;
        case D3DBLENDOP_MIN:
            return std::min(s, d);
        case D3DBLENDOP_MAX:
            return std::max(s, d);
        default:
            return s * fs + d * fd;
    }
}

}  // namespace

ColorLanes BlendColors(const BlendSetup& b, const ColorLanes& src, const ColorLanes& dst) {
    ColorLanes out;
    BlendLanes(b, src.c, dst.c, out.c);
    return out;
}

Color BlendColors(const BlendSetup& b, Color s, Color d) {
    auto lanes = [](Color c) {
        // Adding a channel to an empty vector copies it onto every lane, so all lanes blend alike
        // and lane 0 alone is read back below.
        return ColorLanes{{LaneUInt{} + unsigned(c.r), LaneUInt{} + unsigned(c.g), LaneUInt{} + unsigned(c.b),
                           LaneUInt{} + unsigned(c.a)}};
    };
    const ColorLanes out = BlendColors(b, lanes(s), lanes(d));
    return {int(out.c[0][0]), int(out.c[1][0]), int(out.c[2][0]), int(out.c[3][0])};
}

ColorF BlendColors(const BlendSetup& b, const ColorF& s, const ColorF& d) {
    // The 8-bit constant goes to 0..1 here, so it matches the float factors whose full value is 1
    // rather than 255.
    const ColorF k = UnitColor(b.factor);
    auto channel = [&](DWORD op, DWORD src, DWORD dst, float sv, float dv, float constant, bool alpha) {
        return BlendChannelFloat(op, sv, BlendFactor(src, sv, s.a, dv, d.a, constant, alpha), dv,
                                 BlendFactor(dst, sv, s.a, dv, d.a, constant, alpha));
    };
    // Alpha goes through the alpha op and factors with alpha set true, so SRCALPHASAT gives 1 on
    // that channel.
    return {channel(b.op, b.src, b.dst, s.r, d.r, k.r, false),
            channel(b.op, b.src, b.dst, s.g, d.g, k.g, false),
            channel(b.op, b.src, b.dst, s.b, d.b, k.b, false),
            channel(b.op_alpha, b.src_alpha, b.dst_alpha, s.a, d.a, k.a, true)};
}

}  // namespace d3d9
