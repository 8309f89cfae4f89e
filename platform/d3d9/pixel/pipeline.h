// What happens to a covered pixel: the texture-stage cascade, specular add, alpha test, depth test (16-
// and 32-bit depth), blending and the quantised write. A draw call compiles the device's states into a
// PixelPipeline once (api/draw_setup.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/formats/int_rect.h"
#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9 {

struct SurfaceStore;

// The texture stages a pixel runs through.
constexpr int kStageCount = 8;

struct StageSetup {
    DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2, result_arg;
    int texcoord_index;
    SamplerSetup sampler;
};

struct BlendSetup {
    bool enabled = false;
    DWORD src = D3DBLEND_ONE, dst = D3DBLEND_ZERO, op = D3DBLENDOP_ADD;
    DWORD src_alpha = D3DBLEND_ONE, dst_alpha = D3DBLEND_ZERO, op_alpha = D3DBLENDOP_ADD;
    Color factor;
};

struct PixelPipeline {
    int stage_count = 0;  // stages before the first disabled colour operation
    StageSetup stages[kStageCount];
    Color texture_factor;
    bool specular_add = false;
    bool alpha_test = false;
    DWORD alpha_func = D3DCMP_ALWAYS;
    int alpha_ref = 0;
    bool temp_register = false;
    SurfaceStore* depth = nullptr;  // null: no depth test
    DWORD depth_func = D3DCMP_LESSEQUAL;
    bool depth_write = false;
    BlendSetup blend;
    DWORD write_mask = 0xF;
    SurfaceStore* target = nullptr;
    IntRect clip;  // target, viewport and scissor together
    // A texture or the target has channels over 8 bits: the stages, the blend and the write then carry
    // floats, unclamped, and only a write to a target of at most 8 bits a channel clamps.
    bool wide = false;
    // The target and every texture are packed formats (pixel_format.h), as the fast paths need.
    bool packed = true;
};

// One covered pixel. u and v of stage i are in texels of that stage's texture, with 16 fraction bits.
struct Fragment {
    int x = 0, y = 0;
    Color diffuse, specular;
    int64_t u[kStageCount] = {}, v[kStageCount] = {};
    bool minify[kStageCount] = {};
    int depth = 0;  // 0..65535
};

// The colour the stage cascade gives, with the specular colour added, on 8-bit channels.
Color StageColor(const PixelPipeline& p, const Fragment& f);

// The whole pixel: shading, tests, blending and the write.
void ShadeFragment(const PixelPipeline& p, const Fragment& f);
// A shaded pixel's tests, blending and write (depth 0..65535).
void WritePixel(const PixelPipeline& p, int x, int y, int depth, Color c);
void WritePixelFloat(const PixelPipeline& p, int x, int y, int depth, const ColorF& c);

// A 2x2 quad of shaded pixels: lane l is pixel (x + (l & 1), y + (l >> 1)), its colour on 8-bit channels
// (r, g, b, a), each a lane vector.
struct ShadedQuad {
    int x = 0, y = 0;
    LaneMask lanes = 0;  // the pixels to write
    LaneInt color[4] = {};
    LaneInt depth = {};  // 0..65535
};
// Each quad's pixels through the tests, blending and write, quad after quad, as WritePixel takes them one
// by one; the target and the tests are looked at once for all of them.
void WriteQuads(const PixelPipeline& p, const ShadedQuad* quads, int count);

// The comparison of value against reference: a bool, or on lanes a lane mask.
template <typename V>
inline auto CompareFunc(DWORD func, V value, V reference) {
    switch (func) {
        case D3DCMP_NEVER:
            return value != value;
        case D3DCMP_LESS:
            return value < reference;
        case D3DCMP_EQUAL:
            return value == reference;
        case D3DCMP_LESSEQUAL:
            return value <= reference;
        case D3DCMP_GREATER:
            return value > reference;
        case D3DCMP_NOTEQUAL:
            return value != reference;
        case D3DCMP_GREATEREQUAL:
            return value >= reference;
        default:
            return value == value;
    }
}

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

// The colour a pixel is written with: src blended with the target's colour (read()) where blending is on,
// the target's channels kept where the write mask leaves them (bits 0 to 3: r, g, b, a). For colours on
// 8-bit channels, on floats and on lanes.
template <typename C, typename Read>
C BlendedAndMasked(const PixelPipeline& p, C src, Read read) {
    if (!p.blend.enabled && p.write_mask == 0xF) return src;
    const C dst = read();
    C c = p.blend.enabled ? BlendColors(p.blend, src, dst) : src;
    if constexpr (std::is_same_v<C, ColorLanes>) {
        for (int ch = 0; ch < 4; ++ch)
            if (!(p.write_mask >> ch & 1)) c.c[ch] = dst.c[ch];
    } else {
        if (!(p.write_mask & 1)) c.r = dst.r;
        if (!(p.write_mask & 2)) c.g = dst.g;
        if (!(p.write_mask & 4)) c.b = dst.b;
        if (!(p.write_mask & 8)) c.a = dst.a;
    }
    return c;
}

}  // namespace d3d9
