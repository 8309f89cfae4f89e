// Blending: the blend factors and operations on 8-bit channels (scalars or four pixels on lanes), as
// truncated products clamped to 0..255, and on floats, unclamped.
#pragma once

#include <type_traits>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/texture/lanes.h"

namespace d3d9 {

struct BlendSetup {
    bool enabled = false;
    DWORD src = D3DBLEND_ONE, dst = D3DBLEND_ZERO, op = D3DBLENDOP_ADD;
    DWORD src_alpha = D3DBLEND_ONE, dst_alpha = D3DBLEND_ZERO, op_alpha = D3DBLENDOP_ADD;
    Color factor;
};

// Factor for one channel, 0..255 on 8-bit channels (scalars or lanes of them), 0..1 on floats; `dst_alpha`
// is full for targets without alpha.
template <typename V>
inline V BlendFactor(DWORD factor, V s, V sa, V d, V da, V constant, bool alpha_channel) {
    const V one = V{} + (std::is_same_v<V, float> ? 1 : 255);
    auto lesser = [](V a, V b) { return b < a ? b : a; };  // std::min, on lanes too
    switch (factor) {
        case D3DBLEND_ZERO:
            return V{};
        case D3DBLEND_ONE:
            return one;
        case D3DBLEND_SRCCOLOR:
            return s;
        case D3DBLEND_INVSRCCOLOR:
            return one - s;
        case D3DBLEND_SRCALPHA:
            return sa;
        case D3DBLEND_INVSRCALPHA:
            return one - sa;
        case D3DBLEND_DESTALPHA:
            return da;
        case D3DBLEND_INVDESTALPHA:
            return one - da;
        case D3DBLEND_DESTCOLOR:
            return d;
        case D3DBLEND_INVDESTCOLOR:
            return one - d;
        case D3DBLEND_SRCALPHASAT:
            return alpha_channel ? one : lesser(sa, one - da);
        case D3DBLEND_BLENDFACTOR:
            return constant;
        case D3DBLEND_INVBLENDFACTOR:
            return one - constant;
        default:
            return V{};
    }
}

// result = trunc((s * fs (op) d * fd) / 255), clamped to 0..255, on each lane.
inline LaneUInt BlendChannel(DWORD op, LaneUInt s, LaneUInt fs, LaneUInt d, LaneUInt fd) {
    LaneUInt v;
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            v = s * fs - d * fd;
            break;
        case D3DBLENDOP_REVSUBTRACT:
            v = d * fd - s * fs;
            break;
        case D3DBLENDOP_MIN:
            return s < d ? s : d;
        case D3DBLENDOP_MAX:
            return s > d ? s : d;
        default:
            v = s * fs + d * fd;
            break;
    }
    const LaneUInt full = LaneUInt{} + 255, quotient = v / 255;
    return (LaneUInt)((LaneInt)v > 0) & (quotient < full ? quotient : full);
}

// The blend of four pixels at once.
ColorLanes BlendColors(const BlendSetup& b, const ColorLanes& src, const ColorLanes& dst);
Color BlendColors(const BlendSetup& b, Color src, Color dst);
// The blend on floats, unclamped.
ColorF BlendColors(const BlendSetup& b, const ColorF& src, const ColorF& dst);

}  // namespace d3d9
