#include "platform/d3d9/pixel/pixel_write.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/quad_rows.h"
#include "platform/d3d9/texture/wide_units.h"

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

// The words of a quad's lanes on a 32-bit target (those of other lanes 0), X8R8G8B8's with alpha 255, as
// Decode reads them.
template <D3DFORMAT F>
[[gnu::always_inline]] inline LaneUInt ReadQuadWords(const QuadRows& rows, LaneMask lanes) {
    const uint32_t set = F == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    if (lanes == kAllLanes) {  // each row's two words in one load
        uint64_t top, bottom;
        std::memcpy(&top, rows.row[0], 8);
        std::memcpy(&bottom, rows.row[1], 8);
        return LaneUInt{uint32_t(top), uint32_t(top >> 32), uint32_t(bottom), uint32_t(bottom >> 32)} | set;
    }
    auto word = [&](int l) {
        uint32_t w = 0;
        if (lanes >> l & 1) std::memcpy(&w, rows.Pixel(l), 4);
        return w | set;
    };
    // Built from the words in registers: read back from memory as one, four stores would stall it.
    return LaneUInt{word(0), word(1), word(2), word(3)};
}

// The pixels of a quad's lanes on 8-bit channels (those of other lanes 0), as Decode reads them.
template <D3DFORMAT F>
ColorLanes ReadQuad(const QuadRows& rows, LaneMask lanes) {
    if constexpr (IsArgb32(F)) {
        return ArgbLanes(ReadQuadWords<F>(rows, lanes));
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

// The lanes of a quad that pass the alpha test and the depth test (the depth written where it passes).
[[gnu::always_inline]] inline LaneMask PassingLanes(const PixelPipeline& p, const ShadedQuad& q) {
    LaneMask lanes = q.lanes;
    if (p.alpha_test) lanes &= LanesOf(CompareFunc(p.alpha_func, q.color[3], LaneInt{} + p.alpha_ref));
    for (int l = 0; l < kShaderLanes && p.depth; ++l)
        if ((lanes >> l & 1) && !DepthPasses(p, q.x + (l & 1), q.y + (l >> 1), q.depth[l]))
            lanes &= ~(1u << l);
    return lanes;
}

// WritePixel's packed-format path for a quad's lanes.
template <D3DFORMAT F>
void WriteQuad(const PixelPipeline& p, const ShadedQuad& q) {
    const LaneMask lanes = PassingLanes(p, q);
    if (!lanes) return;
    const ColorLanes c = ChannelLanes(q.color);
    const QuadRows rows = RowsOf(*p.target, q, lanes);
    StoreQuad<F>(rows, lanes, BlendedAndMasked(p, c, [&] { return ReadQuad<F>(rows, lanes); }));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// K quads' lanes side by side (quad i's on lanes 4i to 4i + 3), on the vector units' wider registers.
template <int K>
struct QuadGroupOf {
    typedef uint32_t type __attribute__((vector_size(16 * K)));
};
template <int K>
using QuadGroup = typename QuadGroupOf<K>::type;

// Quads' lanes joined into a group's.
template <int K>
[[gnu::always_inline]] inline QuadGroup<K> Joined(const LaneUInt* quads) {
    if constexpr (K == 1) {
        return quads[0];
    } else if constexpr (K == 2) {
        return __builtin_shufflevector(quads[0], quads[1], 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
        static_assert(K == 4);
        return __builtin_shufflevector(Joined<2>(quads), Joined<2>(quads + 2), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                       10, 11, 12, 13, 14, 15);
    }
}

// Whether K quads share no pixel: blending one reads no pixel another writes.
template <int K>
bool Apart(const ShadedQuad* q) {
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < i; ++j)
            if (std::abs(q[i].x - q[j].x) < 2 && std::abs(q[i].y - q[j].y) < 2) return false;
    return true;
}

// WriteQuad on a 32-bit target, K quads at a time (which lie apart): the tests quad by quad, then the
// quads' pixels read, blended (by the pipeline's blend, whose modes are `modes`) and masked on lanes of K
// quads, then stored quad by quad.
template <D3DFORMAT F, int K, class Modes>
[[gnu::always_inline]] inline void WriteQuadGroup(const PixelPipeline& p, const ShadedQuad* q,
                                                  const Modes& modes) {
    using Group = QuadGroup<K>;
    LaneMask lanes[K];
    QuadRows rows[K];
    LaneUInt read[K], channels[4][K];
    LaneMask any = 0;
    for (int i = 0; i < K; ++i) {
        lanes[i] = PassingLanes(p, q[i]);
        any |= lanes[i];
        rows[i] = RowsOf(*p.target, q[i], lanes[i]);
        read[i] = lanes[i] ? ReadQuadWords<F>(rows[i], lanes[i]) : LaneUInt{};
        for (int c = 0; c < 4; ++c) channels[c][i] = (LaneUInt)q[i].color[c];
    }
    if (!any) return;
    const Group dst_words = Joined<K>(read);
    const Group dst[4] = {dst_words >> 16 & 255, dst_words >> 8 & 255, dst_words & 255, dst_words >> 24};
    Group src[4], out[4];
    for (int c = 0; c < 4; ++c) src[c] = Joined<K>(channels[c]);
    if (p.blend.enabled)
        BlendLanesAs(modes, p.blend.factor, src, dst, out);
    else
        std::copy(src, src + 4, out);
    for (int c = 0; c < 4; ++c)
        if (!(p.write_mask >> c & 1)) out[c] = dst[c];
    Group words = out[3] << 24 | out[0] << 16 | out[1] << 8 | out[2];
    if (F == D3DFMT_X8R8G8B8) words = (words & 0xFFFFFFu) | 0xFF000000u;
    uint32_t w[4 * K];
    std::memcpy(w, &words, sizeof(w));
    for (int i = 0; i < K; ++i)
        for (int r = 0; r < 2; ++r)
            StoreRowWords(rows[i].row[r], lanes[i] >> (2 * r) & 3, w[4 * i + 2 * r], w[4 * i + 2 * r + 1]);
}

#pragma GCC diagnostic pop

// The quads K at a time where they lie apart, the rest one by one.
template <D3DFORMAT F, int K, class Modes>
[[gnu::always_inline]] inline void WriteQuadGroups(const PixelPipeline& p, const ShadedQuad* quads, int count,
                                                   const Modes& modes) {
    int i = 0;
    for (; i + K <= count; i += K) {
        if (Apart<K>(quads + i)) {
            WriteQuadGroup<F, K>(p, quads + i, modes);
        } else {
            for (int k = 0; k < K; ++k) WriteQuadGroup<F, 1>(p, quads + i + k, modes);
        }
    }
    for (; i < count; ++i) WriteQuadGroup<F, 1>(p, quads + i, modes);
}

#if defined(__x86_64__)
template <D3DFORMAT F, class Modes>
[[gnu::target("avx2")]] void WriteQuadPairs(const PixelPipeline& p, const ShadedQuad* quads, int count,
                                            const Modes& modes) {
    WriteQuadGroups<F, 2>(p, quads, count, modes);
}
template <D3DFORMAT F, class Modes>
[[gnu::target("avx512f")]] void WriteQuadFours(const PixelPipeline& p, const ShadedQuad* quads, int count,
                                               const Modes& modes) {
    WriteQuadGroups<F, 4>(p, quads, count, modes);
}
#endif

// The quads of a 32-bit target in groups of at most `group`, blended by `modes`; false where the
// processor has no wider units to group them on.
template <D3DFORMAT F, class Modes>
bool WriteQuadsGrouped(int group, const PixelPipeline& p, const ShadedQuad* quads, int count,
                       const Modes& modes) {
#if defined(__x86_64__)
    if (group >= 4) return WriteQuadFours<F>(p, quads, count, modes), true;
    if (group >= 2) return WriteQuadPairs<F>(p, quads, count, modes), true;
#endif
    return false;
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
void WriteQuadsOf(int group, const PixelPipeline& p, const ShadedQuad* quads, int count) {
    if constexpr (IsArgb32(F)) {
        // The game's alpha and additive blends with their choices folded away.
        const BlendKind kind = ClassifyBlend(p);
        if (kind == BlendKind::kAlpha && WriteQuadsGrouped<F>(group, p, quads, count, AlphaBlend{})) return;
        if (kind == BlendKind::kAdditive && WriteQuadsGrouped<F>(group, p, quads, count, AdditiveBlend{}))
            return;
        if (WriteQuadsGrouped<F>(group, p, quads, count, p.blend)) return;
    }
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

int WidestQuadGroup() {
    if (HasAvx512()) return 4;
    if (HasAvx2()) return 2;
    return 1;
}

void TestQuads(const PixelPipeline& p, ShadedQuad* quads, int count) {
    for (int i = 0; i < count; ++i) quads[i].lanes = PassingLanes(p, quads[i]);
}

void WriteQuads(const PixelPipeline& p, const ShadedQuad* quads, int count) {
    static const int widest = WidestQuadGroup();
    WriteQuadsIn(widest, p, quads, count);
}

void WriteQuadsIn(int group, const PixelPipeline& p, const ShadedQuad* quads, int count) {
    QuadWordStore store;
    if (store.Prepare(p)) {
        StoreQuadsAsTheyAre(store, quads, count);
        return;
    }
    if (DispatchColorFormat(p.target->format,
                            [&](auto f) { WriteQuadsOf<decltype(f)::value>(group, p, quads, count); }))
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
