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

// The blend's lane functions are inlined into the wider units' code, on their lanes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Factor for one channel, 0..255 on 8-bit channels (scalars or lanes of them), 0..1 on floats; `dst_alpha`
// is full for targets without alpha.
template <typename V>
[[gnu::always_inline]] inline V BlendFactor(DWORD factor, const V& s, const V& sa, const V& d, const V& da,
                                            const V& constant, bool alpha_channel) {
    const V one = V{} + (std::is_same_v<V, float> ? 1 : 255);
    auto lesser = [](const V& a, const V& b) { return b < a ? b : a; };  // std::min, on lanes too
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

// result = trunc((s * fs (op) d * fd) / 255), clamped to 0..255, on each lane (four or more of them).
template <typename V>
[[gnu::always_inline]] inline V BlendChannel(DWORD op, const V& s, const V& fs, const V& d, const V& fd) {
    V v;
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
    // Positive as a signed value: 1 to 2^31 - 1.
    const V full = V{} + 255, quotient = v / 255, positive = (V)(v - 1 < 0x7FFFFFFFu);
    return positive & (quotient < full ? quotient : full);
}

// A blend's factors and operations known when compiled, the alpha channel blended as the others: the
// members of BlendSetup's that BlendLanesAs reads, for it to fold its choices away.
template <DWORD kSrc, DWORD kDst, DWORD kOp>
struct FixedBlend {
    static constexpr DWORD src = kSrc, dst = kDst, op = kOp, src_alpha = kSrc, dst_alpha = kDst,
                           op_alpha = kOp;
};
using AlphaBlend = FixedBlend<D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD>;
using AdditiveBlend = FixedBlend<D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD>;

// The blend of lanes of pixels (8-bit channels r, g, b, a, each a vector of unsigned lanes) into `out`, by
// the factors and operations of `m` (a BlendSetup or a FixedBlend) and the constant `k`.
template <typename V, typename Modes>
[[gnu::always_inline]] inline void BlendLanesAs(const Modes& m, Color k, const V* s, const V* d, V* out) {
    const V constant[4] = {V{} + unsigned(k.r), V{} + unsigned(k.g), V{} + unsigned(k.b),
                           V{} + unsigned(k.a)};
    for (int c = 0; c < 3; ++c)
        out[c] = BlendChannel(m.op, s[c], BlendFactor(m.src, s[c], s[3], d[c], d[3], constant[c], false),
                              d[c], BlendFactor(m.dst, s[c], s[3], d[c], d[3], constant[c], false));
    out[3] =
        BlendChannel(m.op_alpha, s[3], BlendFactor(m.src_alpha, s[3], s[3], d[3], d[3], constant[3], true),
                     d[3], BlendFactor(m.dst_alpha, s[3], s[3], d[3], d[3], constant[3], true));
}
template <typename V>
[[gnu::always_inline]] inline void BlendLanes(const BlendSetup& b, const V* s, const V* d, V* out) {
    BlendLanesAs(b, b.factor, s, d, out);
}

#pragma GCC diagnostic pop

// The blend of four pixels at once.
ColorLanes BlendColors(const BlendSetup& b, const ColorLanes& src, const ColorLanes& dst);
Color BlendColors(const BlendSetup& b, Color src, Color dst);
// The blend on floats, unclamped.
ColorF BlendColors(const BlendSetup& b, const ColorF& src, const ColorF& dst);

}  // namespace d3d9
