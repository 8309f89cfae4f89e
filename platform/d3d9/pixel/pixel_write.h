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
// The alpha and depth tests alone (the depth written where it passes): each quad keeps the lanes that
// pass.
void TestQuads(const PixelPipeline& p, ShadedQuad* quads, int count);
// The widest group of quads a 32-bit target's pixels are blended in at once where the processor has the
// units: 4 (AVX-512), 2 (AVX2) or 1.
int WidestQuadGroup();
// WriteQuads blending in groups of at most `group` quads (at most WidestQuadGroup()): every group gives
// the pixels one quad at a time gives.
void WriteQuadsIn(int group, const PixelPipeline& p, const ShadedQuad* quads, int count);

// The two pixels of a 32-bit row from `row` on: the first and second words where bits 0 and 1 of `pair`
// say, both in one store.
inline void StoreRowWords(uint8_t* row, LaneMask pair, uint32_t first, uint32_t second) {
    switch (pair) {
        case 1:
            std::memcpy(row, &first, 4);
            break;
        case 2:
            std::memcpy(row + 4, &second, 4);
            break;
        case 3: {
            const uint64_t both = first | uint64_t(second) << 32;
            std::memcpy(row, &both, 8);
            break;
        }
    }
}

// Where a quad of a block lies and the pixels of it to write (lane l: (x + (l & 1), y + (l >> 1))).
struct QuadPlace {
    int x, y;
    LaneMask lanes;
};

// WriteQuads where it stores quads' colours as they are (a 32-bit target, no test, no blend, every
// channel written): each quad's words made and stored straight from its channels, with no ShadedQuad in
// between.
class QuadWordStore {
  public:
    // False where the pipeline's quads must go through WriteQuads.
    bool Prepare(const PixelPipeline& p);
    // The lanes of `lanes` of the quad at (x, y) (8-bit channels r, g, b, a); two pixels of a row go
    // together.
    void Store(int x, int y, LaneMask lanes, const LaneInt color[4]) const {
        StoreWords(x, y, lanes, ArgbWords(ChannelLanes(color)));
    }
    // Store's quad given as 0xAARRGGBB words.
    void StoreWords(int x, int y, LaneMask lanes, LaneUInt argb) const {
        const LaneUInt w = Finished(argb);
        uint8_t* const bits = bits_;
        const size_t pitch = pitch_;
        if (lanes == kAllLanes) {  // both rows' words as they lie in the vector
            uint8_t* const row = bits + size_t(y) * pitch + size_t(x) * 4;
            std::memcpy(row, &w, 8);
            std::memcpy(row + pitch, reinterpret_cast<const uint8_t*>(&w) + 8, 8);
            return;
        }
        // A row without lanes may lie below the target: no place in it is made.
        for (int r = 0; r < 2; ++r)
            if (const LaneMask pair = lanes >> (2 * r) & 3)
                StoreRowWords(bits + size_t(y + r) * pitch + size_t(x) * 4, pair, w[2 * r], w[2 * r + 1]);
    }

    // Two whole quads side by side, the second at x + 2: each row's four words in one store.
    void StoreWordPair(int x, int y, LaneUInt left, LaneUInt right) const {
        const LaneUInt top = Finished(__builtin_shufflevector(left, right, 0, 1, 4, 5));
        const LaneUInt bottom = Finished(__builtin_shufflevector(left, right, 2, 3, 6, 7));
        uint8_t* const row = bits_ + size_t(y) * pitch_ + size_t(x) * 4;
        std::memcpy(row, &top, 16);
        std::memcpy(row + pitch_, &bottom, 16);
    }
    // The quads at places[0..n-1], quad i's words made by words(i) (0xAARRGGBB); a row pair's whole quads
    // that follow each other are stored two at a time.
    template <typename Words>
    void StoreBlock(const QuadPlace* places, int n, Words words) const {
        const QuadWordStore self = *this;  // in registers: the stores could change *this for all it knows
        for (int i = 0; i < n; ++i) {
            const QuadPlace& q = places[i];
            if (!q.lanes) continue;
            const LaneUInt w = words(i);
            if (q.lanes == kAllLanes && i + 1 < n) {
                const QuadPlace& next = places[i + 1];
                if (next.lanes == kAllLanes && next.y == q.y && next.x == q.x + 2) {
                    self.StoreWordPair(q.x, q.y, w, words(i + 1));
                    ++i;
                    continue;
                }
            }
            self.StoreWords(q.x, q.y, q.lanes, w);
        }
    }

  private:
    // A word as the target holds it: with its own alpha or 255.
    LaneUInt Finished(LaneUInt argb) const { return (argb & (own_alpha_ | 0xFFFFFFu)) | alpha_; }

    uint8_t* bits_ = nullptr;
    size_t pitch_ = 0;
    // A word's alpha: the colour's (A8R8G8B8) or 255 (X8R8G8B8).
    uint32_t own_alpha_ = ~0u, alpha_ = 0;
};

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
