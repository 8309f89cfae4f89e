// The fast path for axis-aligned quads. Two triangles that split a rectangle cover exactly the pixels whose
// centres lie in [left, right) x [top, bottom) under the fill rule, and when the quad's texture
// coordinates are affine along the axes every pixel's texel depends on its column or row alone; with
// exact interpolation these are the generic path's values. Shading then runs per row with kernels
// specialised for the common states, falling back to the generic per-pixel shading otherwise.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/geometry/fast_paths.h"
#include "platform/d3d9/pixel/texel_lanes.h"
#include "platform/d3d9/texture/texel_address.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

namespace {

using Kernel = QuadKernel;

bool IsDiffuseArg(DWORD arg) {
    return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
}

// The one-stage set-ups whose result is a simple function of the texel and the constant diffuse colour.
bool ClassifyStage(const PixelPipeline& p, ColorKind* color, AlphaKind* alpha) {
    if (p.stage_count != 1 || p.specular_add) return false;
    const StageSetup& s = p.stages[0];
    if ((s.result_arg & D3DTA_SELECTMASK) == D3DTA_TEMP) return false;
    if (s.color_op == D3DTOP_SELECTARG1 && s.color_arg1 == D3DTA_TEXTURE)
        *color = ColorKind::kTexture;
    else if (s.color_op == D3DTOP_SELECTARG2 && s.color_arg2 == D3DTA_TEXTURE)
        *color = ColorKind::kTexture;
    else if (s.color_op == D3DTOP_MODULATE &&
             ((s.color_arg1 == D3DTA_TEXTURE && IsDiffuseArg(s.color_arg2)) ||
              (s.color_arg2 == D3DTA_TEXTURE && IsDiffuseArg(s.color_arg1))))
        *color = ColorKind::kModulate;
    else
        return false;
    if (s.alpha_op == D3DTOP_SELECTARG1 && s.alpha_arg1 == D3DTA_TEXTURE)
        *alpha = AlphaKind::kTexture;
    else if (s.alpha_op == D3DTOP_SELECTARG2 && s.alpha_arg2 == D3DTA_TEXTURE)
        *alpha = AlphaKind::kTexture;
    else if ((s.alpha_op == D3DTOP_SELECTARG1 && IsDiffuseArg(s.alpha_arg1)) ||
             (s.alpha_op == D3DTOP_SELECTARG2 && IsDiffuseArg(s.alpha_arg2)) || s.alpha_op == D3DTOP_DISABLE)
        *alpha = AlphaKind::kDiffuse;
    else if (s.alpha_op == D3DTOP_MODULATE &&
             ((s.alpha_arg1 == D3DTA_TEXTURE && IsDiffuseArg(s.alpha_arg2)) ||
              (s.alpha_arg2 == D3DTA_TEXTURE && IsDiffuseArg(s.alpha_arg1))))
        *alpha = AlphaKind::kModulate;
    else
        return false;
    return true;
}

BlendKind ClassifyBlend(const PixelPipeline& p) {
    const BlendSetup& b = p.blend;
    if (p.write_mask != 0xF) return BlendKind::kGeneric;
    if (!b.enabled) return BlendKind::kNone;
    bool same_alpha = b.src_alpha == b.src && b.dst_alpha == b.dst && b.op_alpha == b.op;
    if (!same_alpha || b.op != D3DBLENDOP_ADD || b.src != D3DBLEND_SRCALPHA) return BlendKind::kGeneric;
    if (b.dst == D3DBLEND_INVSRCALPHA) return BlendKind::kAlpha;
    if (b.dst == D3DBLEND_ONE) return BlendKind::kAdditive;
    return BlendKind::kGeneric;
}

// The stage's result for a texel; the kinds and the diffuse colour are the kernel's, held in registers.
inline Color ShadeTexel(ColorKind color, AlphaKind alpha, Color d, Color t) {
    Color c = t;
    if (color == ColorKind::kModulate) c.r = Mul255(t.r, d.r), c.g = Mul255(t.g, d.g), c.b = Mul255(t.b, d.b);
    if (alpha == AlphaKind::kDiffuse)
        c.a = d.a;
    else if (alpha == AlphaKind::kModulate)
        c.a = Mul255(t.a, d.a);
    return c;
}

// Blending of the special kinds and the quantised write. Alpha blending cannot leave 0..255 * 255, so it
// needs no clamp; targets without alpha bits skip the alpha channel.
template <D3DFORMAT D, BlendKind B>
[[gnu::always_inline]] inline void WritePixel(uint8_t* dst, Color c) {
    if constexpr (B == BlendKind::kNone) {
        Encode<D>(dst, c);
    } else {
        static_assert(B == BlendKind::kAlpha || B == BlendKind::kAdditive);
        constexpr bool kStoresAlpha = D == D3DFMT_A8R8G8B8 || D == D3DFMT_A1R5G5B5 || D == D3DFMT_A4R4G4B4;
        Color d = Decode<D>(dst);
        const int a = c.a;
        auto channel = [a](int s, int t) {
            if constexpr (B == BlendKind::kAlpha)
                return Div255(s * a + t * (255 - a));
            else
                return std::min(255, Div255(s * a + t * 255));
        };
        Encode<D>(dst, {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b),
                        kStoresAlpha ? channel(a, d.a) : 255});
    }
}

// The columns of a run of consecutive texels, indexed as a table of columns is.
struct TexelRun {
    int first;
    int operator[](int i) const { return first + i; }
    TexelRun operator+(int n) const { return {first + n}; }
};

// One row of a textured quad, shaded and written pixel by pixel. Identity: the stage passes the texel on.
// Columns: a table of texel columns by pixel, or a TexelRun.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B, bool Identity, class Columns>
void DrawTexturedRow(const Kernel& k, const SurfaceStore& tex, int texel_row, Columns columns, int n,
                     const bool* alpha_pass, uint8_t* dst) {
    const ColorKind color = k.color;
    const AlphaKind alpha = k.alpha;
    const Color d = k.diffuse;
    auto shade = [&](Color t) { return Identity ? t : ShadeTexel(color, alpha, d, t); };
    const Color border = shade(k.p->stages[0].sampler.border);
    if (texel_row < 0) {
        if (alpha_pass[border.a])
            for (int i = 0; i < n; ++i) WritePixel<D, B>(dst + i * kPackedBytes<D>, border);
        return;
    }
    const uint8_t* row = tex.Row(texel_row);
    if constexpr (Identity && B == BlendKind::kNone && T == D3DFMT_X8R8G8B8 && D == D3DFMT_X8R8G8B8) {
        // Texels of alpha 255 under a test they pass: each is its bytes with the X byte set.
        if (alpha_pass[255]) {
            for (int i = 0; i < n; ++i, dst += 4) {
                if (columns[i] >= 0) {
                    uint32_t v;
                    std::memcpy(&v, row + columns[i] * 4, 4);
                    v |= 0xFF000000u;
                    std::memcpy(dst, &v, 4);
                } else if (alpha_pass[border.a]) {
                    WritePixel<D, B>(dst, border);
                }
            }
            return;
        }
    }
    for (int i = 0; i < n; ++i, dst += kPackedBytes<D>) {
        int column = columns[i];
        Color c = column >= 0 ? shade(Decode<T>(row + column * kPackedBytes<T>)) : border;
        if (alpha_pass[c.a]) WritePixel<D, B>(dst, c);
    }
}

// The alpha test as a table by alpha, and the range [lo, hi] of the alphas that pass when they are one.
struct AlphaPass {
    bool made = false, test = false;
    DWORD func = 0;
    int ref = 0;
    bool pass[256];
    bool range = false;
    int lo = 0, hi = -1;
};

bool Consecutive(const int* columns, int n) {
    if (n == 0 || columns[0] < 0) return false;
    for (int i = 1; i < n; ++i)
        if (columns[i] != columns[0] + i) return false;
    return true;
}

// Columns that take each texel on two pixels in a row from pixel *head on (0, or 1 when the quad's left
// edge falls inside a pair), as a quad stretched to twice the texture's width does.
bool Doubled(const int* columns, int n, int* head) {
    if (n < 2) return false;
    *head = columns[1] == columns[0] ? 0 : 1;
    const int first = columns[*head];
    if (first < 0) return false;
    for (int i = *head; i < n; ++i)
        if (columns[i] != first + (i - *head) / 2) return false;
    return true;
}

// The texel, target and blend formats with a lane form for rows of consecutive texels: 32-bit texels
// copied onto R5G6B5 (A8R8G8B8 only) and X8R8G8B8 targets under an alpha test of one range, and
// A8R8G8B8 texels alpha-blended by their alpha (or it times the diffuse alpha) onto those targets.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
constexpr bool kRowLanes = (D == D3DFMT_R5G6B5 || D == D3DFMT_X8R8G8B8) &&
                           ((B == BlendKind::kNone &&
                             (T == D3DFMT_A8R8G8B8 || (T == D3DFMT_X8R8G8B8 && D == D3DFMT_X8R8G8B8))) ||
                            (B == BlendKind::kAlpha && T == D3DFMT_A8R8G8B8));

// The first pixels of a row of consecutive texels (with `doubled`, each texel on two pixels: copies onto
// X8R8G8B8 only) on lanes; returns how many it handled.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
int WriteLanes(const uint8_t* texels, int n, bool doubled, int alpha_scale, int lo, int hi, uint8_t* dst) {
    static_assert(kRowLanes<T, D, B>);
    constexpr bool kOpaque = T == D3DFMT_X8R8G8B8;
    if constexpr (B == BlendKind::kAlpha) {
        return D == D3DFMT_R5G6B5 ? BlendTexels565(texels, n, alpha_scale, lo, hi, dst)
                                  : BlendTexels8888(texels, n, alpha_scale, lo, hi, dst);
    } else if constexpr (D == D3DFMT_R5G6B5) {
        return WriteTexels565(texels, n, lo, hi, dst);
    } else {
        return doubled ? WriteDoubledTexels8888(texels, n, kOpaque, lo, hi, dst)
                       : WriteTexels8888(texels, n, kOpaque, lo, hi, dst);
    }
}

bool IsIdentity(const Kernel& k) {
    return k.color == ColorKind::kTexture && k.alpha == AlphaKind::kTexture;
}

// Whether rows of consecutive texels go on lanes under the kernel, and the alpha scale they blend by.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
bool RowLanes(const Kernel& k, const AlphaPass& alpha, int* alpha_scale) {
    if constexpr (!kRowLanes<T, D, B>) {
        return false;
    } else if constexpr (B == BlendKind::kNone) {
        return IsIdentity(k) && alpha.range;
    } else {
        if (k.alpha == AlphaKind::kModulate) *alpha_scale = k.diffuse.a;
        return k.color == ColorKind::kTexture && k.alpha != AlphaKind::kDiffuse && alpha.range;
    }
}

template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
void DrawTexturedRows(const Kernel& k, const SurfaceStore& tex, const int* rows, const int* columns,
                      IntRect box, const AlphaPass& alpha) {
    const bool identity = IsIdentity(k);
    const int w = box.Width();
    bool doubled = false;
    int alpha_scale = 255, head = 0;
    bool lanes = RowLanes<T, D, B>(k, alpha, &alpha_scale);
    if constexpr (kRowLanes<T, D, B>) {
        if (lanes && !Consecutive(columns, w)) {
            doubled = B == BlendKind::kNone && D == D3DFMT_X8R8G8B8 && Doubled(columns, w, &head);
            lanes = doubled;
        }
    }
    // Where every pixel is written whatever the target held, a row of the same texels as the row above
    // is a copy of it (a quad stretched to more rows than its texels).
    const bool copies = B == BlendKind::kNone && alpha.range && alpha.lo == 0 && alpha.hi == 255;
    for (int j = 0; j < box.Height(); ++j) {
        uint8_t* dst = k.p->target->At(box.left, box.top + j);
        if (copies && j > 0 && rows[j] == rows[j - 1]) {
            std::memcpy(dst, k.p->target->At(box.left, box.top + j - 1), size_t(w) * kPackedBytes<D>);
            continue;
        }
        auto row = [&](int from, int count) {
            if (count == 0) return;
            if (identity)
                DrawTexturedRow<T, D, B, true>(k, tex, rows[j], columns + from, count, alpha.pass,
                                               dst + from * kPackedBytes<D>);
            else
                DrawTexturedRow<T, D, B, false>(k, tex, rows[j], columns + from, count, alpha.pass,
                                                dst + from * kPackedBytes<D>);
        };
        int done = 0;
        if constexpr (kRowLanes<T, D, B>) {
            if (lanes && rows[j] >= 0) {
                if (head) row(0, head);
                done = head + WriteLanes<T, D, B>(tex.Row(rows[j]) + columns[head] * kPackedBytes<T>,
                                                  w - head, doubled, alpha_scale, alpha.lo, alpha.hi,
                                                  dst + head * kPackedBytes<D>);
            }
        }
        row(done, w - done);
    }
}

// One row of shaded texels, for blends without a special kind.
template <D3DFORMAT T>
void ShadeTexturedRow(const Kernel& k, const SurfaceStore& tex, int texel_row, const int* columns, int n,
                      Color* out) {
    const Color border = k.p->stages[0].sampler.border;
    const uint8_t* row = texel_row >= 0 ? tex.Row(texel_row) : nullptr;
    for (int i = 0; i < n; ++i) {
        Color t = (row && columns[i] >= 0) ? Decode<T>(row + columns[i] * kPackedBytes<T>) : border;
        out[i] = ShadeTexel(k.color, k.alpha, k.diffuse, t);
    }
}

template <D3DFORMAT D, BlendKind B>
void WriteRow(const PixelPipeline& p, const bool* alpha_pass, uint8_t* dst, const Color* src, int n) {
    for (int i = 0; i < n; ++i, dst += kPackedBytes<D>) {
        Color c = src[i];
        if (!alpha_pass[c.a]) continue;
        if constexpr (B == BlendKind::kGeneric) {
            Encode<D>(dst, BlendedAndMasked(p, c, [&] { return Decode<D>(dst); }));
        } else {
            WritePixel<D, B>(dst, c);
        }
    }
}

template <D3DFORMAT D>
void WriteRowFor(BlendKind kind, const PixelPipeline& p, const bool* pass, uint8_t* dst, const Color* src,
                 int n) {
    switch (kind) {
        case BlendKind::kNone:
            WriteRow<D, BlendKind::kNone>(p, pass, dst, src, n);
            break;
        case BlendKind::kAlpha:
            WriteRow<D, BlendKind::kAlpha>(p, pass, dst, src, n);
            break;
        case BlendKind::kAdditive:
            WriteRow<D, BlendKind::kAdditive>(p, pass, dst, src, n);
            break;
        default:
            WriteRow<D, BlendKind::kGeneric>(p, pass, dst, src, n);
            break;
    }
}

// The exact affine value at pos of a line through (a_pos, a_tex) and (b_pos, b_tex), rounded down.
int64_t Interpolate(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int64_t pos) {
    const int64_t limit = int64_t(1) << 30;
    if (std::abs(a_tex) < limit && std::abs(b_tex) < limit && std::abs(b_pos - pos) < limit &&
        std::abs(pos - a_pos) < limit) {
        int64_t n = a_tex * (b_pos - pos) + b_tex * (pos - a_pos), d = b_pos - a_pos;
        if (d < 0) n = -n, d = -d;
        int64_t q = n / d;
        return (n % d != 0 && n < 0) ? q - 1 : q;
    }
    return FloorDiv(__int128(a_tex) * (b_pos - pos) + __int128(b_tex) * (pos - a_pos), b_pos - a_pos);
}

// Texel index of each pixel along one axis (after addressing), -1 where the border colour shows, chosen as
// the sampler chooses it. The interpolated coordinate is an exact floor of an affine function of the pixel,
// stepped from one pixel to the next with a quotient and a remainder while the products fit in 64 bits.
void TexelIndices(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int first, int count, int size,
                  DWORD mode, std::vector<int>& out) {
    out.resize(size_t(count));
    if (count == 0) return;
    const int64_t limit = int64_t(1) << 30, step = int64_t(1) << kSubpixelBits;
    const int64_t pos0 = int64_t(first) << kSubpixelBits, pos1 = int64_t(first + count - 1) << kSubpixelBits;
    bool small = std::abs(a_tex) < limit && std::abs(b_tex) < limit;
    for (int64_t pos : {pos0, pos1})
        small = small && std::abs(b_pos - pos) < limit && std::abs(pos - a_pos) < limit;
    if (!small) {
        for (int i = 0; i < count; ++i) {
            int64_t pos = int64_t(first + i) << kSubpixelBits;
            out[size_t(i)] = TexelAddress(mode, TexelOf(Interpolate(a_pos, b_pos, a_tex, b_tex, pos)), size);
        }
        return;
    }
    int64_t n = a_tex * (b_pos - pos0) + b_tex * (pos0 - a_pos), delta = (b_tex - a_tex) * step,
            d = b_pos - a_pos;
    if (d < 0) n = -n, delta = -delta, d = -d;
    auto floor_div = [d](int64_t v, int64_t* rem) {
        int64_t q = v / d, r = v % d;
        if (r < 0) r += d, --q;
        *rem = r;
        return q;
    };
    int64_t r, dr;
    int64_t q = floor_div(n, &r), dq = floor_div(delta, &dr);
    for (int i = 0; i < count; ++i) {
        out[size_t(i)] = int(TexelOf(q));
        q += dq, r += dr;
        if (r >= d) r -= d, ++q;
    }
    // The texels run one way: when the first and the last lie inside the texture, so do all, and the
    // addressing leaves them as they are.
    if (out[0] < 0 || out[0] >= size || out.back() < 0 || out.back() >= size)
        for (int& t : out) t = TexelAddress(mode, t, size);
}

// The alpha test's table, made again only when the test's states change.
const AlphaPass& AlphaPassTable(const PixelPipeline& p) {
    thread_local AlphaPass table;
    if (!table.made || table.test != p.alpha_test || table.func != p.alpha_func || table.ref != p.alpha_ref) {
        table = {true, p.alpha_test, p.alpha_func, p.alpha_ref, {}};
        int passed = 0;
        for (int a = 0; a < 256; ++a) {
            table.pass[a] = !p.alpha_test || CompareFunc(p.alpha_func, a, p.alpha_ref);
            if (!table.pass[a]) continue;
            if (passed++ == 0) table.lo = a;
            table.hi = a;
        }
        table.range = passed > 0 && passed == table.hi - table.lo + 1;
    }
    return table;
}

// An untextured quad's one colour, row by row: stored as one encoded pixel without blending,
// alpha-blended on lanes where the target has them (onto R5G6B5 as a row of texels of that colour), and
// pixel by pixel otherwise. An alpha test that refuses the colour leaves every pixel.
template <D3DFORMAT D>
void FillRows(const Kernel& k, Color c, IntRect box, const AlphaPass& alpha) {
    if (!alpha.pass[c.a]) return;
    const int w = box.Width();
    if (k.blend == BlendKind::kNone) {
        uint8_t pixel[4];
        Encode<D>(pixel, c);
        for (int j = 0; j < box.Height(); ++j) {
            uint8_t* dst = k.p->target->At(box.left, box.top + j);
            for (int i = 0; i < w; ++i) std::memcpy(dst + i * kPackedBytes<D>, pixel, kPackedBytes<D>);
        }
        return;
    }
    thread_local std::vector<Color> colors;
    thread_local std::vector<uint32_t> texels;
    colors.assign(size_t(w), c);
    if (D == D3DFMT_R5G6B5) texels.assign(size_t(w), ArgbFromColor(c));
    for (int j = 0; j < box.Height(); ++j) {
        uint8_t* dst = k.p->target->At(box.left, box.top + j);
        int done = 0;
        if (k.blend == BlendKind::kAlpha && D == D3DFMT_X8R8G8B8)
            done = BlendColor8888(ArgbFromColor(c), w, dst);
        if constexpr (D == D3DFMT_R5G6B5)
            if (k.blend == BlendKind::kAlpha)
                done = BlendTexels565(reinterpret_cast<const uint8_t*>(texels.data()), w, 255, 0, 255, dst);
        WriteRowFor<D>(k.blend, *k.p, alpha.pass, dst + done * kPackedBytes<D>, colors.data(), w - done);
    }
}

// 32-bit texels stored as X8R8G8B8 pixels, their alpha byte set: what the row lanes do when every texel
// passes, without reading the target.
void CopyTexelsOpaque8888(const uint8_t* texels, int n, uint8_t* dst) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i set = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i * 4),
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i * 4)), set));
#endif
    for (; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, texels + i * 4, 4);
        v |= 0xFF000000u;
        std::memcpy(dst + i * 4, &v, 4);
    }
}

// CopyTexelsOpaque8888 over the rows of a box, with the rows of eight pixels (a glyph's or a small
// tile's) as two lanes each.
[[gnu::always_inline]] inline void CopyOpaqueRows(const uint8_t* from, size_t from_pitch, int w, int h,
                                                  uint8_t* to, size_t to_pitch) {
#if defined(__SSE2__)
    if (w == 8) {
        const __m128i set = _mm_set1_epi32(int32_t(0xFF000000u));
        auto row = [set](const uint8_t* a, uint8_t* b) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_or_si128(low, set));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 16), _mm_or_si128(high, set));
        };
        // A square of 8 x 8 (a glyph, a small tile) as one straight run of rows.
        if (h == 8) {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) row(from + j * from_pitch, to + j * to_pitch);
            return;
        }
        for (int j = 0; j < h; ++j, from += from_pitch, to += to_pitch) row(from, to);
        return;
    }
#endif
    for (int j = 0; j < h; ++j, from += from_pitch, to += to_pitch) CopyTexelsOpaque8888(from, w, to);
}

// A one-to-one copy of the box from texel (column, row) on, all inside the texture: rows of consecutive
// texels, on lanes where the formats have them.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
void CopyTexelRows(const Kernel& k, int column, int row, IntRect box) {
    static_assert(kRowLanes<T, D, B>);
    const SurfaceStore& tex = *k.p->stages[0].sampler.texture;
    const AlphaPass& alpha = AlphaPassTable(*k.p);
    const bool identity = IsIdentity(k);
    int alpha_scale = 255;
    const bool lanes = RowLanes<T, D, B>(k, alpha, &alpha_scale);
    const int w = box.Width();
    if constexpr (B == BlendKind::kNone && D == D3DFMT_X8R8G8B8) {
        // Every texel passes and is stored as it is, its alpha byte set: rows of plain copies.
        if (identity && alpha.range && alpha.lo == 0 && alpha.hi == 255) {
            CopyOpaqueRows(tex.Row(row) + column * 4, size_t(tex.pitch), w, box.Height(),
                           k.p->target->At(box.left, box.top), size_t(k.p->target->pitch));
            return;
        }
    }
    for (int j = 0; j < box.Height(); ++j) {
        uint8_t* dst = k.p->target->At(box.left, box.top + j);
        const int texel_row = row + j;
        int done = 0;
        if (lanes)
            done = WriteLanes<T, D, B>(tex.Row(texel_row) + column * kPackedBytes<T>, w, false, alpha_scale,
                                       alpha.lo, alpha.hi, dst);
        if (done == w) continue;
        if (identity)
            DrawTexturedRow<T, D, B, true>(k, tex, texel_row, TexelRun{column + done}, w - done, alpha.pass,
                                           dst + done * kPackedBytes<D>);
        else
            DrawTexturedRow<T, D, B, false>(k, tex, texel_row, TexelRun{column + done}, w - done, alpha.pass,
                                            dst + done * kPackedBytes<D>);
    }
}

// The kernel of a quad of one diffuse colour: kinds that the colour leaves without effect are dropped.
Kernel QuadKernelFor(const PixelPipeline& p, BlendKind blend, ColorKind color, AlphaKind alpha, Color diffuse,
                     bool untextured) {
    Kernel k{&p, blend, color, alpha, diffuse};
    // Modulating by 255 leaves a channel as it is.
    if (k.color == ColorKind::kModulate && k.diffuse.r == 255 && k.diffuse.g == 255 && k.diffuse.b == 255)
        k.color = ColorKind::kTexture;
    if (k.alpha == AlphaKind::kModulate && k.diffuse.a == 255) k.alpha = AlphaKind::kTexture;
    // A texture without alpha reads 255, as the diffuse alpha then does: either alpha is the texel's
    // (the border colour, which has an alpha of its own, is never read but in border addressing).
    if (k.alpha == AlphaKind::kDiffuse && k.diffuse.a == 255 && !untextured) {
        const SamplerSetup& sampler = p.stages[0].sampler;
        if (!HasAlphaChannel(sampler.texture->format) && sampler.address_u != D3DTADDRESS_BORDER &&
            sampler.address_v != D3DTADDRESS_BORDER)
            k.alpha = AlphaKind::kTexture;
    }
    return k;
}

// The quad's corners snapped, and its box of covered pixels within the clip.
struct QuadGeometry {
    int64_t x0, x1, y0, y2;
    IntRect box;
};

// The per-fragment shading of a quad whose stages have no special kernel, with the texel coordinates of
// each column and row as the generic path interpolates them.
void ShadeQuadFragments(const PixelPipeline& p, const ScreenVertex* q, const QuadGeometry& g) {
    const IntRect& box = g.box;
    thread_local std::vector<int64_t> col_u[kStageCount], row_v[kStageCount];
    for (int s = 0; s < p.stage_count; ++s) {
        const SurfaceStore* t = p.stages[s].sampler.texture;
        if (!t) continue;
        int set = p.stages[s].texcoord_index;
        int64_t ua = TexelFixed(q[0].u[set], t->width), ub = TexelFixed(q[1].u[set], t->width);
        int64_t va = TexelFixed(q[0].v[set], t->height), vb = TexelFixed(q[2].v[set], t->height);
        col_u[s].resize(size_t(box.Width()));
        row_v[s].resize(size_t(box.Height()));
        for (int i = 0; i < box.Width(); ++i)
            col_u[s][size_t(i)] = Interpolate(g.x0, g.x1, ua, ub, int64_t(box.left + i) << kSubpixelBits);
        for (int j = 0; j < box.Height(); ++j)
            row_v[s][size_t(j)] = Interpolate(g.y0, g.y2, va, vb, int64_t(box.top + j) << kSubpixelBits);
    }
    Fragment f;
    f.diffuse = q[0].diffuse;
    f.specular = q[0].specular;
    for (int j = 0; j < box.Height(); ++j)
        for (int i = 0; i < box.Width(); ++i) {
            f.x = box.left + i;
            f.y = box.top + j;
            for (int s = 0; s < p.stage_count; ++s)
                if (p.stages[s].sampler.texture) f.u[s] = col_u[s][size_t(i)], f.v[s] = row_v[s][size_t(j)];
            ShadeFragment(p, f);
        }
}

// An untextured quad: the stages' one colour, with the specular colour added, filled in.
void FillQuad(const Kernel& k, const ScreenVertex& corner, IntRect box, const AlphaPass& alpha) {
    const PixelPipeline& p = *k.p;
    Fragment f;
    f.diffuse = corner.diffuse;
    f.specular = corner.specular;
    Color c = RunStages(p, f);
    if (p.specular_add) {
        c.r = std::min(255, c.r + f.specular.r);
        c.g = std::min(255, c.g + f.specular.g);
        c.b = std::min(255, c.b + f.specular.b);
    }
    DispatchColorFormat(p.target->format, [&](auto d) { FillRows<decltype(d)::value>(k, c, box, alpha); });
}

// A quad of one texture through a stage of a special kind: the texel of each column and row, then the
// rows by the texture's and the target's formats and the blend's kind.
void DrawTexturedQuad(const Kernel& k, const ScreenVertex* q, const QuadGeometry& g, const AlphaPass& alpha) {
    const PixelPipeline& p = *k.p;
    const SamplerSetup& smp = p.stages[0].sampler;
    const SurfaceStore& tex = *smp.texture;
    const IntRect& box = g.box;
    const int set = p.stages[0].texcoord_index, w = box.Width();
    thread_local std::vector<int> columns, rows;
    TexelIndices(g.x0, g.x1, TexelFixed(q[0].u[set], tex.width), TexelFixed(q[1].u[set], tex.width), box.left,
                 w, tex.width, smp.address_u, columns);
    TexelIndices(g.y0, g.y2, TexelFixed(q[0].v[set], tex.height), TexelFixed(q[2].v[set], tex.height),
                 box.top, box.Height(), tex.height, smp.address_v, rows);
    DispatchColorFormat(tex.format, [&](auto t) {
        DispatchColorFormat(p.target->format, [&](auto d) {
            constexpr D3DFORMAT T = decltype(t)::value, D = decltype(d)::value;
            switch (k.blend) {
                case BlendKind::kNone:
                    DrawTexturedRows<T, D, BlendKind::kNone>(k, tex, rows.data(), columns.data(), box, alpha);
                    break;
                case BlendKind::kAlpha:
                    DrawTexturedRows<T, D, BlendKind::kAlpha>(k, tex, rows.data(), columns.data(), box,
                                                              alpha);
                    break;
                case BlendKind::kAdditive:
                    DrawTexturedRows<T, D, BlendKind::kAdditive>(k, tex, rows.data(), columns.data(), box,
                                                                 alpha);
                    break;
                default:
                    thread_local std::vector<Color> colors;
                    colors.resize(size_t(w));
                    for (int j = 0; j < box.Height(); ++j) {
                        ShadeTexturedRow<T>(k, tex, rows[size_t(j)], columns.data(), w, colors.data());
                        WriteRow<D, BlendKind::kGeneric>(p, alpha.pass, p.target->At(box.left, box.top + j),
                                                         colors.data(), w);
                    }
                    break;
            }
        });
    });
}

}  // namespace

AxisAlignedQuads::AxisAlignedQuads(const RasterSetup& raster) : raster_(raster) {
    const PixelPipeline& p = *raster.pipeline;
    usable_ = !p.depth && !raster.shading;  // a pixel shader takes the place of the stages
    untextured_ = true;
    for (int s = 0; s < p.stage_count; ++s) {
        const SamplerSetup& smp = p.stages[s].sampler;
        if (!smp.texture) continue;
        untextured_ = false;
        if (smp.linear_mag || smp.linear_min) usable_ = false;
    }
    blend_ = ClassifyBlend(p);
    const bool textured = p.stage_count == 1 && p.stages[0].sampler.texture;
    special_ =
        IsColorFormat(p.target->format) && (untextured_ || (textured && ClassifyStage(p, &color_, &alpha_)));
}

bool AxisAlignedQuads::Draw(const ScreenVertex* q) const {
    if (!usable_) return false;
    const PixelPipeline& p = *raster_.pipeline;
    // Far coordinates (and NaN) are left to the generic path's guard band.
    auto near = [](double v) { return std::abs(v) <= 1e6; };
    if (!near(q[0].x) || !near(q[1].x) || !near(q[0].y) || !near(q[2].y)) return false;
    // Values equal as given round alike: only differing ones are rounded to be compared.
    auto snap_alike = [](double a, double b) { return a == b || SnapCoordinate(a) == SnapCoordinate(b); };
    auto texel_alike = [](float a, float b) { return a == b || TexelFixed(a, 1) == TexelFixed(b, 1); };
    if (!snap_alike(q[0].x, q[2].x) || !snap_alike(q[1].x, q[3].x) || !snap_alike(q[0].y, q[1].y) ||
        !snap_alike(q[2].y, q[3].y))
        return false;
    QuadGeometry g{
        SnapCoordinate(q[0].x), SnapCoordinate(q[1].x), SnapCoordinate(q[0].y), SnapCoordinate(q[2].y), {}};
    for (int k = 1; k < 4; ++k)
        if (!(q[k].diffuse == q[0].diffuse) || !(q[k].specular == q[0].specular) || q[k].rhw != q[0].rhw)
            return false;
    // The quad's winding decides culling for both of its triangles alike.
    int64_t area = (g.x1 - g.x0) * (g.y2 - g.y0);
    if (area == 0) return true;
    if ((raster_.cull == D3DCULL_CW && area > 0) || (raster_.cull == D3DCULL_CCW && area < 0)) return true;
    for (int s = 0; s < p.stage_count; ++s) {
        if (!p.stages[s].sampler.texture) continue;
        int set = p.stages[s].texcoord_index;
        if (!texel_alike(q[0].u[set], q[2].u[set]) || !texel_alike(q[1].u[set], q[3].u[set]) ||
            !texel_alike(q[0].v[set], q[1].v[set]) || !texel_alike(q[2].v[set], q[3].v[set]))
            return false;
    }
    g.box = Intersect({int(PixelCeil(std::min(g.x0, g.x1))), int(PixelCeil(std::min(g.y0, g.y2))),
                       int(PixelCeil(std::max(g.x0, g.x1))), int(PixelCeil(std::max(g.y0, g.y2)))},
                      p.clip);
    if (g.box.Empty()) return true;
    if (!special_) {
        ShadeQuadFragments(p, q, g);
        return true;
    }
    const Kernel k = QuadKernelFor(p, blend_, color_, alpha_, q[0].diffuse, untextured_);
    const AlphaPass& alpha = AlphaPassTable(p);
    if (untextured_)
        FillQuad(k, q[0], g.box, alpha);
    else
        DrawTexturedQuad(k, q, g, alpha);
    return true;
}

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
    return TexelOf(Interpolate(a_pos, b_pos, a_tex, b_tex, pos));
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
    if (!sampler.texture || sampler.linear_mag || sampler.linear_min || !IsColorFormat(p.target->format))
        return;
    if (call.vertex_setup->transform_count > 0) return;
    const int set = p.stages[0].texcoord_index;
    if (set < 0 || set >= layout.tex_count || !ClassifyStage(p, &color_, &alpha_)) return;
    blend_ = ClassifyBlend(p);
    DispatchColorFormat(sampler.texture->format, [&](auto t) {
        DispatchColorFormat(p.target->format, [&](auto d) {
            constexpr D3DFORMAT T = decltype(t)::value, D = decltype(d)::value;
            if constexpr (kRowLanes<T, D, BlendKind::kNone>) {
                if (blend_ == BlendKind::kNone) rows_ = &CopyTexelRows<T, D, BlendKind::kNone>;
                opaque_rows_ = blend_ == BlendKind::kNone && D == D3DFMT_X8R8G8B8;
            }
            if constexpr (kRowLanes<T, D, BlendKind::kAlpha>)
                if (blend_ == BlendKind::kAlpha) rows_ = &CopyTexelRows<T, D, BlendKind::kAlpha>;
        });
    });
    plan_.size = layout.size;
    plan_.position = layout.position;
    plan_.texcoord = layout.tex[set];
    plan_.diffuse = layout.diffuse;
    plan_.specular = layout.specular;
    plan_.culled = call.raster.cull == D3DCULL_CW;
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
    kernel_ = QuadKernelFor(p, blend_, color_, alpha_, colour, false);
    kernel_diffuse_ = diffuse;
    kernel_made_ = true;
    const AlphaPass& alpha = AlphaPassTable(p);
    plain_ = opaque_rows_ && IsIdentity(kernel_) && alpha.range && alpha.lo == 0 && alpha.hi == 255;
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
    bool plain = kernel_made_ && plain_;
    UINT q = 0;
    for (const uint8_t* v[6]; quads.Next(v); ++q) {
        Copy c;
        const Verdict verdict = Examine(plan, layout, v, &c);
        if (verdict == Verdict::kNotCopy) break;
        if (verdict == Verdict::kNothing) continue;
        if (!kernel_made_ || c.diffuse != kernel_diffuse_) [[unlikely]] {
            MakeKernel(c.diffuse);
            plain = plain_;
        }
        if (plain)
            CopyOpaqueRows(plan.texels + size_t(c.row) * plan.tex_pitch + size_t(c.column) * 4,
                           plan.tex_pitch, c.box.Width(), c.box.Height(),
                           plan.target + size_t(c.box.top) * plan.target_pitch + size_t(c.box.left) * 4,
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
