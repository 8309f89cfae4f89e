// A shaded pixel on its way to the target: the alpha test, the depth test (16- and 32-bit depth) and its
// write, blending, the write mask and the quantised write; pixel by pixel (inline, as the per-pixel paths
// take it), or a 2x2 quad at a time.
#pragma once

#include <cstring>
#include <type_traits>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/pixel/texture_stages.h"

namespace d3d9 {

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

// Depth test and write at x, y; false when the pixel is rejected.
inline bool DepthPasses(const PixelPipeline& p, int x, int y, int depth) {
    if (!p.depth) return true;
    if (x >= p.depth->width || y >= p.depth->height) return false;
    uint8_t* z = p.depth->At(x, y);
    if (p.depth->bytes_per_pixel == 4) {
        uint32_t stored;
        std::memcpy(&stored, z, 4);
        if (!CompareFunc(p.depth_func, depth, int(stored >> 16))) return false;
        if (p.depth_write) {
            const uint32_t value = DepthWord(p.depth->format, uint32_t(depth));
            std::memcpy(z, &value, 4);
        }
        return true;
    }
    uint16_t stored;
    std::memcpy(&stored, z, 2);
    if (!CompareFunc(p.depth_func, depth, int(stored))) return false;
    if (p.depth_write) {
        uint16_t value = uint16_t(depth);
        std::memcpy(z, &value, 2);
    }
    return true;
}

// A shaded pixel's tests, blending and write (depth 0..65535), inline in the per-pixel paths.
inline void WritePixelFloat(const PixelPipeline& p, int x, int y, int depth, const ColorF& color) {
    if (p.alpha_test && !CompareFunc(p.alpha_func, RoundedSteps(color.a, 255), p.alpha_ref)) return;
    if (!DepthPasses(p, x, y, depth)) return;
    uint8_t* dst = p.target->At(x, y);
    EncodePixelFloat(p.target->format, dst,
                     BlendedAndMasked(p, color, [&] { return DecodePixelFloat(p.target->format, dst); }));
}

inline void WritePixel(const PixelPipeline& p, int x, int y, int depth, Color c) {
    if (!IsPackedFormat(p.target->format)) {
        WritePixelFloat(p, x, y, depth, UnitColor(c));
        return;
    }
    if (p.alpha_test && !CompareFunc(p.alpha_func, c.a, p.alpha_ref)) return;
    if (!DepthPasses(p, x, y, depth)) return;
    uint8_t* dst = p.target->At(x, y);
    EncodePixel(p.target->format, dst,
                BlendedAndMasked(p, c, [&] { return DecodePixel(p.target->format, dst); }));
}

// The whole pixel: the stages' colour, the tests, blending and the write.
inline void ShadeFragment(const PixelPipeline& p, const Fragment& f) {
    if (p.wide)
        WritePixelFloat(p, f.x, f.y, f.depth, StageColorFloat(p, f));
    else
        WritePixel(p, f.x, f.y, f.depth, StageColor(p, f));
}

}  // namespace d3d9
