#include "platform/d3d9/pixel/pixel_write.h"

#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"

namespace d3d9 {

namespace {

constexpr bool IsArgb32(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

// The pixels of a quad's two rows (lanes 0 and 1, lanes 2 and 3): each row's first pixel, where the row has
// lanes to write (null otherwise). A quad's first pixel lies on the target, the others where written.
struct QuadRows {
    uint8_t* row[2];
    int bytes;  // from one pixel to the next
    uint8_t* Pixel(int lane) const { return row[lane >> 1] + (lane & 1) * bytes; }
};
QuadRows RowsOf(SurfaceStore& t, const ShadedQuad& q, LaneMask lanes) {
    return {{lanes & 3 ? t.At(q.x, q.y) : nullptr, lanes & 12 ? t.At(q.x, q.y + 1) : nullptr},
            t.bytes_per_pixel};
}

// The pixels of a quad's lanes on 8-bit channels (those of other lanes 0), as Decode reads them.
template <D3DFORMAT F>
ColorLanes ReadQuad(const QuadRows& rows, LaneMask lanes) {
    if constexpr (IsArgb32(F)) {
        auto word = [&](int l) {
            uint32_t w = 0;
            if (lanes >> l & 1) std::memcpy(&w, rows.Pixel(l), 4);
            return F == D3DFMT_X8R8G8B8 ? w | 0xFF000000u : w;
        };
        // Built from the words in registers: read back from memory as one, four stores would stall it.
        return ArgbLanes(LaneUInt{word(0), word(1), word(2), word(3)});
    } else {
        auto pixel = [&](int l) { return lanes >> l & 1 ? Decode<F>(rows.Pixel(l)) : Color{}; };
        const Color c[kShaderLanes] = {pixel(0), pixel(1), pixel(2), pixel(3)};
        return ColorsOnLanes(c);
    }
}

// Four pixels' words as Encode writes them on a 32-bit target.
template <D3DFORMAT F>
LaneUInt TargetWords(const ColorLanes& c) {
    const LaneUInt w = ArgbWords(c);
    return F == D3DFMT_X8R8G8B8 ? (w & 0xFFFFFFu) | 0xFF000000u : w;
}

// A quad's lanes written as Encode writes each pixel; two 32-bit pixels of a row go together.
template <D3DFORMAT F>
void StoreQuad(const QuadRows& rows, LaneMask lanes, const ColorLanes& c) {
    if constexpr (IsArgb32(F)) {
        const LaneUInt w = TargetWords<F>(c);
        for (int r = 0; r < 2; ++r) StoreRowWords(rows.row[r], lanes >> (2 * r) & 3, w[2 * r], w[2 * r + 1]);
    } else {
        for (int l = 0; l < kShaderLanes; ++l)
            if (lanes >> l & 1)
                Encode<F>(rows.Pixel(l), {int(c.c[0][l]), int(c.c[1][l]), int(c.c[2][l]), int(c.c[3][l])});
    }
}

// WritePixel's packed-format path for a quad's lanes.
template <D3DFORMAT F>
void WriteQuad(const PixelPipeline& p, const ShadedQuad& q) {
    LaneMask lanes = q.lanes;
    if (p.alpha_test) lanes &= LanesOf(CompareFunc(p.alpha_func, q.color[3], LaneInt{} + p.alpha_ref));
    for (int l = 0; l < kShaderLanes && p.depth; ++l)
        if ((lanes >> l & 1) && !DepthPasses(p, q.x + (l & 1), q.y + (l >> 1), q.depth[l]))
            lanes &= ~(1u << l);
    if (!lanes) return;
    const ColorLanes c = ChannelLanes(q.color);
    const QuadRows rows = RowsOf(*p.target, q, lanes);
    StoreQuad<F>(rows, lanes, BlendedAndMasked(p, c, [&] { return ReadQuad<F>(rows, lanes); }));
}

// Whether a quad's pixels are its colours as they stand: no test, no blend and every channel written.
bool WritesColorsAsTheyAre(const PixelPipeline& p) {
    return !p.alpha_test && !p.depth && !p.blend.enabled && p.write_mask == 0xF;
}

// WriteQuad where WritesColorsAsTheyAre on a 32-bit target.
void StoreQuadsAsTheyAre(const QuadWordStore& store, const ShadedQuad* quads, int count) {
    for (int i = 0; i < count; ++i) store.Store(quads[i].x, quads[i].y, quads[i].lanes, quads[i].color);
}

template <D3DFORMAT F>
void WriteQuadsOf(const PixelPipeline& p, const ShadedQuad* quads, int count) {
    for (int i = 0; i < count; ++i) WriteQuad<F>(p, quads[i]);
}

}  // namespace

bool QuadWordStore::Prepare(const PixelPipeline& p) {
    const D3DFORMAT f = p.target->format;
    if (!IsArgb32(f) || !WritesColorsAsTheyAre(p)) return false;
    bits_ = p.target->bits.data();
    pitch_ = size_t(p.target->pitch);
    own_alpha_ = f == D3DFMT_X8R8G8B8 ? 0 : ~0u;
    alpha_ = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    return true;
}

void WriteQuads(const PixelPipeline& p, const ShadedQuad* quads, int count) {
    QuadWordStore store;
    if (store.Prepare(p)) {
        StoreQuadsAsTheyAre(store, quads, count);
        return;
    }
    if (DispatchColorFormat(p.target->format,
                            [&](auto f) { WriteQuadsOf<decltype(f)::value>(p, quads, count); }))
        return;
    for (int i = 0; i < count; ++i) {
        const ShadedQuad& q = quads[i];
        for (int l = 0; l < kShaderLanes; ++l)
            if (q.lanes >> l & 1)
                WritePixel(p, q.x + (l & 1), q.y + (l >> 1), q.depth[l],
                           {q.color[0][l], q.color[1][l], q.color[2][l], q.color[3][l]});
    }
}

}  // namespace d3d9
