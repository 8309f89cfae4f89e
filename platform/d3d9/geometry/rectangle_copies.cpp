#include "platform/d3d9/geometry/rectangle_copies.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/texel_lanes.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

namespace {

#if !defined(__SSE2__)
float ReadFloatAt(const uint8_t* vertex, int offset) {
    float v;
    std::memcpy(&v, vertex + offset, 4);
    return v;
}
#endif

uint32_t ReadWordAt(const uint8_t* vertex, int offset) {
    uint32_t v;
    std::memcpy(&v, vertex + offset, 4);
    return v;
}

// The texel of the first of `count` pixels from `first` on along an axis, when the pixels take
// consecutive texels; -1 otherwise. An exact step of one texel per pixel needs no division. Otherwise
// the texel is the floor of an affine function of the pixel, which steps by the floor or the ceiling of
// its slope: when the last pixel's texel lies count - 1 after the first's, every step is one.
// Between the vertices (a_pos <= pos < b_pos) the function is the one-texel-per-pixel line plus
// floor(error * (pos - a_pos) / (b_pos - a_pos)), which lies between 0 and the error: when both ends of
// that span fall in one texel, the division is not needed.
[[gnu::always_inline]] inline int64_t TexelAt(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex,
                                              int64_t pos) {
    constexpr int kTexelPerSubpixel = 16 - kSubpixelBits;
    const int64_t error = (b_tex - a_tex) - ((b_pos - a_pos) << kTexelPerSubpixel);
    const int64_t line = a_tex + ((pos - a_pos) << kTexelPerSubpixel);
    const int64_t low = TexelOf(line + std::min<int64_t>(error, 0));
    if (low == TexelOf(line + std::max<int64_t>(error, 0))) return low;
    return TexelOf(InterpolateFloor(a_pos, b_pos, a_tex, b_tex, pos));
}

int64_t FirstOfTexelRun(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int first, int count) {
    const int64_t head = TexelAt(a_pos, b_pos, a_tex, b_tex, int64_t(first) << kSubpixelBits);
    const int64_t last = TexelAt(a_pos, b_pos, a_tex, b_tex, int64_t(first + count - 1) << kSubpixelBits);
    return last - head == count - 1 ? head : -1;
}

// FirstOfTexelRun, with the answer of its common case inline. At the first pixel the span of TexelAt runs
// from the line of one texel per pixel through the first vertex to the same line through the second;
// when both fall in one texel, so do both at the last pixel, where each lies exactly count - 1 texels
// further on: the run is consecutive and starts at that texel.
[[gnu::always_inline]] inline int64_t TexelRunStart(int64_t a_pos, int64_t b_pos, int64_t a_tex,
                                                    int64_t b_tex, int first, int count) {
    constexpr int64_t kTexelPerSubpixel = int64_t(1) << (16 - kSubpixelBits);
    const int64_t pos = int64_t(first) << kSubpixelBits;
    const int64_t head = TexelOf(a_tex + (pos - a_pos) * kTexelPerSubpixel);
    if (head == TexelOf(b_tex + (pos - b_pos) * kTexelPerSubpixel)) [[likely]]
        return head;
    return FirstOfTexelRun(a_pos, b_pos, a_tex, b_tex, first, count);
}

// Whether the pixels from `first` on along an axis lie on texel centres: exactly one texel a pixel, the
// first pixel's coordinate snapping to the middle of a texel. The bilinear filter then weighs each pixel's
// first texel alone, which is the point sampler's texel, whichever filter the quad's scale chooses.
inline bool OnTexelCentres(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int first) {
    constexpr int kTexelPerSubpixel = 16 - kSubpixelBits;
    if (b_tex - a_tex != (b_pos - a_pos) * (int64_t(1) << kTexelPerSubpixel)) return false;
    const int64_t at =
        a_tex + ((int64_t(first) << kSubpixelBits) - a_pos) * (int64_t(1) << kTexelPerSubpixel);
    return (SnapTexelCoordinate(at) & 0xFFFF) == 0x8000;
}

constexpr float kOneSubpixel = float(1 << kSubpixelBits);

// memcmp's answer for the few bytes of a vertex, without its call: eight bytes at a time, the last eight
// overlapping the ones before.
[[gnu::always_inline]] inline bool SameBytes(const uint8_t* a, const uint8_t* b, int size) {
    auto same = [a, b](int at) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        return x == y;
    };
    if (size < 8) return std::memcmp(a, b, size_t(size)) == 0;
    for (int i = 0; i + 8 < size; i += 8)
        if (!same(i)) return false;
    return same(size - 8);
}

// Whether vertex a is vertex c and b is d, byte for byte: vertices of 16 to 32 bytes (the 2D layouts) as two
// overlapping lanes each.
[[gnu::always_inline]] inline bool SameVertexPairs(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                                   const uint8_t* d, int size) {
#if defined(__SSE2__)
    if (size >= 16 && size <= 32) {
        auto lanes = [size](const uint8_t* x, const uint8_t* y) {
            const __m128i* xs = reinterpret_cast<const __m128i*>(x);
            const __m128i* ys = reinterpret_cast<const __m128i*>(y);
            const __m128i* xe = reinterpret_cast<const __m128i*>(x + size - 16);
            const __m128i* ye = reinterpret_cast<const __m128i*>(y + size - 16);
            return _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(xs), _mm_loadu_si128(ys)),
                                 _mm_cmpeq_epi8(_mm_loadu_si128(xe), _mm_loadu_si128(ye)));
        };
        return _mm_movemask_epi8(_mm_and_si128(lanes(a, c), lanes(b, d))) == 0xFFFF;
    }
#endif
    return SameBytes(a, c, size) && SameBytes(b, d, size);
}

// A vertex layout's offsets (-1 for a colour the vertices lack) as the draw call gives them ...
struct PlanLayout {
    int size, position, texcoord, diffuse, specular;
};

// ... and those of the 2D drawing's vertices (FVF 0x144: screen position, diffuse colour, one set of
// texture coordinates), known when compiling.
struct ScreenTexturedLayout {
    static constexpr int size = 28, position = 0, texcoord = 20, diffuse = 16, specular = -1;
};

// The six vertices of each of `count` quads in a row, from `from` on: a stride of kStride bytes, or of
// `stride` when kStride is 0.
template <UINT kStride>
struct SuccessiveQuads {
    const uint8_t* from;
    UINT stride;
    UINT count;
    bool Next(const uint8_t** v) {
        if (count == 0) return false;
        const size_t step = kStride ? kStride : stride;
        for (int k = 0; k < 6; ++k) v[k] = from + k * step;
        from += 6 * step;
        --count;
        return true;
    }
};

// The same through indices, which end the run where one lies past the vertices.
template <class Index>
struct IndexedQuads {
    const uint8_t* vertices;
    UINT stride;
    UINT vertex_count;
    const uint8_t* indices;
    UINT count;
    bool Next(const uint8_t** v) {
        if (count == 0) return false;
        for (int k = 0; k < 6; ++k) {
            Index index;
            std::memcpy(&index, indices + k * sizeof(Index), sizeof(Index));
            if (index >= vertex_count) return false;
            v[k] = vertices + size_t(index) * stride;
        }
        indices += 6 * sizeof(Index);
        --count;
        return true;
    }
};

#if defined(__SSE2__)
__m128 LoadFloat4(const uint8_t* p) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}
__m128 LoadFloat2(const uint8_t* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// RoundHalfAway on four lanes of floats below 2^31 in size: their whole parts and fractions are exact, as
// in the doubles RoundHalfAway takes.
__m128i RoundHalfAwayLanes(__m128 v) {
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));
    const __m128i down = _mm_castps_si128(_mm_cmple_ps(fraction, _mm_set1_ps(-0.5f)));
    return _mm_add_epi32(_mm_sub_epi32(whole, up), down);  // a true compare is -1
}

// The same for two pairs of doubles below 2^31 in size, as four 32-bit lanes (a's two, then b's).
__m128i RoundHalfAwayLanes(__m128d a, __m128d b) {
    const __m128i whole_a = _mm_cvttpd_epi32(a), whole_b = _mm_cvttpd_epi32(b);
    const __m128d fraction_a = _mm_sub_pd(a, _mm_cvtepi32_pd(whole_a));
    const __m128d fraction_b = _mm_sub_pd(b, _mm_cvtepi32_pd(whole_b));
    const __m128d half = _mm_set1_pd(0.5), minus_half = _mm_set1_pd(-0.5);
    // The 64-bit compares' low halves, as 32-bit lanes.
    auto lanes = [](__m128d x, __m128d y) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(x), _mm_castpd_ps(y), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const __m128i up = lanes(_mm_cmpge_pd(fraction_a, half), _mm_cmpge_pd(fraction_b, half));
    const __m128i down = lanes(_mm_cmple_pd(fraction_a, minus_half), _mm_cmple_pd(fraction_b, minus_half));
    return _mm_add_epi32(_mm_sub_epi32(_mm_unpacklo_epi64(whole_a, whole_b), up), down);
}
#endif

}  // namespace

RectangleCopies::RectangleCopies(const DrawCall& call) : call_(call) {
    const PixelPipeline& p = *call.pipeline;
    const VertexLayout& layout = call.layout;
    if (call.vertex_shading || call.raster.shading || p.depth || !layout.pretransformed || p.stage_count != 1)
        return;
    const SamplerSetup& sampler = p.stages[0].sampler;
    if (!sampler.texture || !IsColorFormat(p.target->format)) return;
    // A mip-mapped texture's level follows each quad's level of detail, which the other paths choose.
    if (sampler.level_count > 1 && sampler.mip_filter != D3DTEXF_NONE) return;
    if (call.vertex_setup->transform_count > 0) return;
    const int set = p.stages[0].texcoord_index;
    if (set < 0 || set >= layout.tex_count || !ClassifyStage(p, &color_, &alpha_, &constant_)) return;
    blend_ = ClassifyBlend(p);
    rows_ = CopyRowsFor(sampler.texture->format, p.target->format, blend_, &opaque_rows_);
    blend_rows_ = rows_ && blend_ == BlendKind::kAlpha && sampler.texture->format == D3DFMT_A8R8G8B8 &&
                  p.target->format == D3DFMT_X8R8G8B8 && HasAvx2();
    plan_.size = layout.size;
    plan_.position = layout.position;
    plan_.texcoord = layout.tex[set];
    plan_.diffuse = layout.diffuse;
    plan_.specular = layout.specular;
    plan_.culled = call.raster.cull == D3DCULL_CW;
    plan_.linear = sampler.linear_mag || sampler.linear_min;
    plan_.clip = p.clip;
    const SurfaceStore& tex = *sampler.texture;
    plan_.tex_width = tex.width;
    plan_.tex_height = tex.height;
    plan_.scale[0] = plan_.scale[1] = double(tex.width) * 65536.0;
    plan_.scale[2] = plan_.scale[3] = double(tex.height) * 65536.0;
    plan_.texels = tex.Row(0);
    plan_.tex_pitch = size_t(tex.pitch);
    plan_.target = p.target->Row(0);
    plan_.target_pitch = size_t(p.target->pitch);
}

void RectangleCopies::MakeKernel(uint32_t diffuse) const {
    const PixelPipeline& p = *call_.pipeline;
    const Color colour = plan_.diffuse >= 0 ? ColorFromArgb(diffuse) : Color{255, 255, 255, 255};
    kernel_ = QuadKernelFor(p, blend_, color_, alpha_, StageConstantColor(p, constant_, colour), false);
    kernel_diffuse_ = diffuse;
    kernel_made_ = true;
    const AlphaPass& alpha = AlphaPassTable(p);
    const bool every = alpha.range && alpha.lo == 0 && alpha.hi == 255;
    plain_ = opaque_rows_ && IsIdentity(kernel_) && every;
    blended_box_ = blend_rows_ && IsIdentity(kernel_) && every;
}

// A copy has its corners on one rectangle with the texture coordinates along its axes (as given, not
// only after rounding), one colour, and exactly one texel per pixel both ways: the texel of each pixel
// then steps by one from the first, which no division is needed to find. The corners' positions, rhw and
// texture coordinates are compared and rounded four lanes at a time; the values are those of
// SnapCoordinate and TexelFixed.
template <class Layout>
[[gnu::always_inline]] inline RectangleCopies::Verdict RectangleCopies::Examine(const Plan& plan,
                                                                                const Layout& layout,
                                                                                const uint8_t* const v[6],
                                                                                Copy* copy) {
    if (!SameVertexPairs(v[4], v[5], v[2], v[1], layout.size)) return Verdict::kNotCopy;
    const int at = layout.position, tc = layout.texcoord;
    uint32_t diffuse = 0;
    if (layout.diffuse >= 0) {
        diffuse = ReadWordAt(v[0], layout.diffuse);
        if (ReadWordAt(v[1], layout.diffuse) != diffuse || ReadWordAt(v[2], layout.diffuse) != diffuse ||
            ReadWordAt(v[3], layout.diffuse) != diffuse)
            return Verdict::kNotCopy;
    }
    if (layout.specular >= 0) {
        const uint32_t specular = ReadWordAt(v[0], layout.specular);
        if (ReadWordAt(v[1], layout.specular) != specular || ReadWordAt(v[2], layout.specular) != specular ||
            ReadWordAt(v[3], layout.specular) != specular)
            return Verdict::kNotCopy;
    }
#if defined(__SSE2__)
    // Corner k's x, y, z, rhw; the edges are the top left's and the bottom right's x and y.
    const __m128 c0 = LoadFloat4(v[0] + at), c1 = LoadFloat4(v[1] + at), c2 = LoadFloat4(v[2] + at),
                 c3 = LoadFloat4(v[3] + at);
    const __m128 edges = _mm_unpacklo_ps(c0, c3);  // x0, x3, y0, y3
    __m128 again = _mm_unpacklo_ps(c2, c1);        // x2, x1, y2, y1
    again = _mm_shuffle_ps(again, again, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 rhw = _mm_movehl_ps(_mm_unpackhi_ps(c2, c3), _mm_unpackhi_ps(c0, c1));  // rhw 0 to 3
    // Corner k's u, v of the stage's set, in the same order.
    const __m128 t0 = LoadFloat2(v[0] + tc), t1 = LoadFloat2(v[1] + tc), t2 = LoadFloat2(v[2] + tc),
                 t3 = LoadFloat2(v[3] + tc);
    const __m128 texels = _mm_unpacklo_ps(t0, t3);  // u0, u3, v0, v3
    __m128 texels_again = _mm_unpacklo_ps(t2, t1);  // u2, u1, v2, v1
    texels_again = _mm_shuffle_ps(texels_again, texels_again, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 magnitude = _mm_and_ps(edges, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    __m128 same = _mm_and_ps(_mm_cmpeq_ps(edges, again), _mm_cmpeq_ps(texels, texels_again));
    same = _mm_and_ps(same, _mm_cmpeq_ps(rhw, _mm_shuffle_ps(rhw, rhw, 0)));
    same = _mm_and_ps(same, _mm_cmple_ps(magnitude, _mm_set1_ps(1e6f)));  // far ones and NaN are left
    if (_mm_movemask_ps(same) != 0xF) return Verdict::kNotCopy;
    alignas(16) int32_t snapped[4], pixels[4];
    const __m128i snap = RoundHalfAwayLanes(_mm_mul_ps(edges, _mm_set1_ps(float(1 << kSubpixelBits))));
    _mm_store_si128(reinterpret_cast<__m128i*>(snapped), snap);
    const __m128i ceil = _mm_add_epi32(snap, _mm_set1_epi32((1 << kSubpixelBits) - 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_srai_epi32(ceil, kSubpixelBits));
    const int64_t left = snapped[0], right = snapped[1], top = snapped[2], bottom = snapped[3];
    // Edges on the grid of subpixels already (their texture coordinates are not moved to it).
    const bool on_grid = _mm_movemask_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(snap),
                                                      _mm_mul_ps(edges, _mm_set1_ps(kOneSubpixel)))) == 0xF;
#else
    const float x0 = ReadFloatAt(v[0], at), x1 = ReadFloatAt(v[1], at);
    const float y0 = ReadFloatAt(v[0], at + 4), y2 = ReadFloatAt(v[2], at + 4);
    if (ReadFloatAt(v[2], at) != x0 || ReadFloatAt(v[3], at) != x1 || ReadFloatAt(v[1], at + 4) != y0 ||
        ReadFloatAt(v[3], at + 4) != y2)
        return Verdict::kNotCopy;
    const float u0 = ReadFloatAt(v[0], tc), u1 = ReadFloatAt(v[1], tc);
    const float v0 = ReadFloatAt(v[0], tc + 4), v2 = ReadFloatAt(v[2], tc + 4);
    if (ReadFloatAt(v[2], tc) != u0 || ReadFloatAt(v[3], tc) != u1 || ReadFloatAt(v[1], tc + 4) != v0 ||
        ReadFloatAt(v[3], tc + 4) != v2)
        return Verdict::kNotCopy;
    const float rhw = ReadFloatAt(v[0], at + 12);
    for (int k = 1; k < 4; ++k)
        if (ReadFloatAt(v[k], at + 12) != rhw) return Verdict::kNotCopy;
    auto near = [](float c) { return std::abs(c) <= 1e6f; };
    if (!near(x0) || !near(x1) || !near(y0) || !near(y2)) return Verdict::kNotCopy;
    const int64_t left = SnapCoordinate(x0), right = SnapCoordinate(x1);
    const int64_t top = SnapCoordinate(y0), bottom = SnapCoordinate(y2);
    const int64_t pixels[4] = {PixelCeil(left), PixelCeil(right), PixelCeil(top), PixelCeil(bottom)};
    const bool on_grid =
        double(left) == double(x0) * kOneSubpixel && double(right) == double(x1) * kOneSubpixel &&
        double(top) == double(y0) * kOneSubpixel && double(bottom) == double(y2) * kOneSubpixel;
#endif
    if (right <= left || bottom <= top) return Verdict::kNotCopy;
    if (plan.culled) return Verdict::kNothing;
    const IntRect& clip = plan.clip;
    const IntRect box{std::max(int(pixels[0]), clip.left), std::max(int(pixels[2]), clip.top),
                      std::min(int(pixels[1]), clip.right), std::min(int(pixels[3]), clip.bottom)};
    if (box.Empty()) return Verdict::kNothing;
#if defined(__SSE2__)
    // TexelFixed of u0, u1, v0 and v2: exact products in doubles, rounded on lanes where they are below
    // 2^31 (larger ones and NaN are left to the other paths).
    const __m128d u = _mm_mul_pd(_mm_cvtps_pd(texels), _mm_load_pd(plan.scale));
    const __m128d vt = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(texels, texels)), _mm_load_pd(plan.scale + 2));
    const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d inside = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(u, abs_mask), limit),
                                      _mm_cmplt_pd(_mm_and_pd(vt, abs_mask), limit));
    if (_mm_movemask_pd(inside) != 3) return Verdict::kNotCopy;
    alignas(16) int32_t fixed[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(fixed), RoundHalfAwayLanes(u, vt));
#else
    const int64_t fixed[4] = {TexelFixed(u0, plan.tex_width), TexelFixed(u1, plan.tex_width),
                              TexelFixed(v0, plan.tex_height), TexelFixed(v2, plan.tex_height)};
#endif
    const int w = box.Width(), h = box.Height();
    if (plan.linear && !(on_grid && OnTexelCentres(left, right, fixed[0], fixed[1], box.left) &&
                         OnTexelCentres(top, bottom, fixed[2], fixed[3], box.top)))
        return Verdict::kNotCopy;
    const int64_t column = TexelRunStart(left, right, fixed[0], fixed[1], box.left, w);
    const int64_t row = TexelRunStart(top, bottom, fixed[2], fixed[3], box.top, h);
    if (column < 0 || row < 0 || column + w > plan.tex_width || row + h > plan.tex_height)
        return Verdict::kNotCopy;
    *copy = {box, int(column), int(row), diffuse};
    return Verdict::kCopy;
}

template <class Layout, class Quads>
UINT RectangleCopies::Run(const Layout& layout, Quads quads) const {
    const Plan plan = plan_;  // the call's constants, which the rows' calls leave as they are
    bool plain = kernel_made_ && plain_, blended_box = kernel_made_ && blended_box_;
    UINT q = 0;
    for (const uint8_t* v[6]; quads.Next(v); ++q) {
        Copy c;
        const Verdict verdict = Examine(plan, layout, v, &c);
        if (verdict == Verdict::kNotCopy) break;
        if (verdict == Verdict::kNothing) continue;
        if (!kernel_made_ || c.diffuse != kernel_diffuse_) [[unlikely]] {
            MakeKernel(c.diffuse);
            plain = plain_, blended_box = blended_box_;
        }
        const uint8_t* texels = plan.texels + size_t(c.row) * plan.tex_pitch + size_t(c.column) * 4;
        uint8_t* pixels = plan.target + size_t(c.box.top) * plan.target_pitch + size_t(c.box.left) * 4;
        if (plain)
            CopyOpaqueRows(texels, plan.tex_pitch, c.box.Width(), c.box.Height(), pixels, plan.target_pitch);
        else if (blended_box && c.box.Width() % 8 == 0)
            BlendTexelBox8888Avx2(texels, plan.tex_pitch, c.box.Width(), c.box.Height(), pixels,
                                  plan.target_pitch);
        else
            rows_(kernel_, c.column, c.row, c.box);
    }
    return q;
}

UINT RectangleCopies::DrawRun(const uint8_t* vertices, UINT stride, UINT vertex_count, const void* indices,
                              bool index32, UINT first, UINT quads) const {
    if (!rows_) return 0;
    const PlanLayout layout{plan_.size, plan_.position, plan_.texcoord, plan_.diffuse, plan_.specular};
    if (!indices) {
        if (vertex_count < first) return 0;
        quads = std::min(quads, (vertex_count - first) / 6);
        const uint8_t* from = vertices + size_t(first) * stride;
        // The 2D drawing's own vertices, one after another: every field at a known place from the quad's
        // first vertex.
        constexpr ScreenTexturedLayout kScreen;
        if (stride == UINT(kScreen.size) && layout.size == kScreen.size &&
            layout.position == kScreen.position && layout.texcoord == kScreen.texcoord &&
            layout.diffuse == kScreen.diffuse && layout.specular == kScreen.specular)
            return Run(kScreen, SuccessiveQuads<ScreenTexturedLayout::size>{from, 0, quads});
        return Run(layout, SuccessiveQuads<0>{from, stride, quads});
    }
    const uint8_t* from = static_cast<const uint8_t*>(indices) + size_t(first) * (index32 ? 4 : 2);
    if (index32) return Run(layout, IndexedQuads<uint32_t>{vertices, stride, vertex_count, from, quads});
    return Run(layout, IndexedQuads<uint16_t>{vertices, stride, vertex_count, from, quads});
}

}  // namespace d3d9
