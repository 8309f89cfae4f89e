#include "platform/d3d9/pixel/quad_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/pixel/pixel_write.h"

namespace d3d9 {

namespace {

// An argument of a constant colour: the diffuse colour (which the first stage's current colour is), or the
// texture factor (*factor set).
bool IsConstantArg(DWORD arg, bool* factor) {
    *factor = arg == D3DTA_TFACTOR;
    return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT || arg == D3DTA_TFACTOR;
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

// One row of a textured quad, shaded and written pixel by pixel: the texels of `row` (null: the border
// colour's row). Identity: the stage passes the texel on. Columns: a table of texel columns by pixel, or
// a TexelRun.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B, bool Identity, class Columns>
void DrawTexturedRow(const QuadKernel& k, const uint8_t* row, Columns columns, int n, const bool* alpha_pass,
                     uint8_t* dst) {
    const ColorKind color = k.color;
    const AlphaKind alpha = k.alpha;
    const Color d = k.diffuse;
    auto shade = [&](Color t) { return Identity ? t : ShadeTexel(color, alpha, d, t); };
    const Color border = shade(k.p->stages[0].sampler.border);
    if (!row) {
        if (alpha_pass[border.a])
            for (int i = 0; i < n; ++i) WritePixel<D, B>(dst + i * kPackedBytes<D>, border);
        return;
    }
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

// Whether rows of consecutive texels go on lanes under the kernel, and the alpha scale they blend by.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
bool RowLanes(const QuadKernel& k, const AlphaPass& alpha, int* alpha_scale) {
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
void DrawTexturedRows(const QuadKernel& k, const SurfaceStore& tex, const int* rows, const int* columns,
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
            const uint8_t* texels = rows[j] >= 0 ? tex.Row(rows[j]) : nullptr;
            if (identity)
                DrawTexturedRow<T, D, B, true>(k, texels, columns + from, count, alpha.pass,
                                               dst + from * kPackedBytes<D>);
            else
                DrawTexturedRow<T, D, B, false>(k, texels, columns + from, count, alpha.pass,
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

// One row of shaded texels, for blends without a special kind: the texels of `row` (null: the border
// colour's row).
template <D3DFORMAT T, class Columns>
void ShadeTexturedRow(const QuadKernel& k, const uint8_t* row, Columns columns, int n, Color* out) {
    const Color border = k.p->stages[0].sampler.border;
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

// An untextured quad's one colour, row by row: stored as one encoded pixel without blending,
// alpha-blended on lanes where the target has them (onto R5G6B5 as a row of texels of that colour), and
// pixel by pixel otherwise. An alpha test that refuses the colour leaves every pixel.
template <D3DFORMAT D>
void FillRows(const QuadKernel& k, Color c, IntRect box, const AlphaPass& alpha) {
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

// Rows of consecutive 32-bit texels (A8R8G8B8 or X8R8G8B8) written under a quad's kernel the way its
// states let them go: plain copies, tinted on lanes, on the row lanes, else pixel by pixel.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
class TexelRunWriter {
  public:
    TexelRunWriter(const QuadKernel& k, const AlphaPass& alpha)
        : k_(k), alpha_(alpha), identity_(IsIdentity(k)) {
        if constexpr (B != BlendKind::kGeneric) lanes_ = RowLanes<T, D, B>(k, alpha, &alpha_scale_);
        const bool every = alpha.range && alpha.lo == 0 && alpha.hi == 255;
        plain_ = kTintLanes && identity_ && every;
        tint_ = kTintLanes && k.color == ColorKind::kModulate && every;
    }
    void operator()(const uint8_t* texels, int n, uint8_t* dst) const {
        int done = 0;
        if constexpr (kTintLanes) {
            if (plain_) return CopyTexelsOpaque8888(texels, n, dst);
            if (tint_) done = ModulateTexels8888(texels, n, ArgbFromColor(k_.diffuse), dst);
        }
        if constexpr (kRowLanes<T, D, B>)
            if (lanes_ && done == 0)
                done = WriteLanes<T, D, B>(texels, n, false, alpha_scale_, alpha_.lo, alpha_.hi, dst);
        texels += done * kPackedBytes<T>, dst += done * kPackedBytes<D>, n -= done;
        if (n == 0) return;
        if constexpr (B == BlendKind::kGeneric) {
            thread_local std::vector<Color> colors;
            colors.resize(size_t(n));
            ShadeTexturedRow<T>(k_, texels, TexelRun{0}, n, colors.data());
            WriteRow<D, B>(*k_.p, alpha_.pass, dst, colors.data(), n);
        } else if (identity_) {
            DrawTexturedRow<T, D, B, true>(k_, texels, TexelRun{0}, n, alpha_.pass, dst);
        } else {
            DrawTexturedRow<T, D, B, false>(k_, texels, TexelRun{0}, n, alpha_.pass, dst);
        }
    }
    // Every texel passes and is stored as it is, its alpha byte set.
    bool Plain() const { return plain_; }
    // Every pixel is written whatever the target held: a row of the same texels is a copy of the last.
    bool Copies() const {
        return B == BlendKind::kNone && alpha_.range && alpha_.lo == 0 && alpha_.hi == 255;
    }

  private:
    static constexpr bool kTintLanes =
        B == BlendKind::kNone && D == D3DFMT_X8R8G8B8 && (T == D3DFMT_A8R8G8B8 || T == D3DFMT_X8R8G8B8);
    const QuadKernel& k_;
    const AlphaPass& alpha_;
    bool identity_, lanes_ = false, plain_ = false, tint_ = false;
    int alpha_scale_ = 255;
};

// A one-to-one copy of the box from texel (column, row) on, all inside the texture: rows of consecutive
// texels, on lanes where the formats have them.
template <D3DFORMAT T, D3DFORMAT D, BlendKind B>
void CopyTexelRows(const QuadKernel& k, int column, int row, IntRect box) {
    static_assert(kRowLanes<T, D, B>);
    const SurfaceStore& tex = *k.p->stages[0].sampler.texture;
    const TexelRunWriter<T, D, B> write(k, AlphaPassTable(*k.p));
    const int w = box.Width();
    // Every texel passes and is stored as it is, its alpha byte set: one run of plain copies.
    if (write.Plain())
        return CopyOpaqueRows(tex.Row(row) + column * 4, size_t(tex.pitch), w, box.Height(),
                              k.p->target->At(box.left, box.top), size_t(k.p->target->pitch));
    for (int j = 0; j < box.Height(); ++j)
        write(tex.Row(row + j) + column * kPackedBytes<T>, w, k.p->target->At(box.left, box.top + j));
}

// Row `row` of a texture as 32-bit texels for the filter: A8R8G8B8 and X8R8G8B8 rows as they are stored
// (*set: the alpha X8R8G8B8 reads as), columns [lo, hi] of other formats read into `buffer`.
using ReadArgbRow = const uint8_t* (*)(const SurfaceStore& tex, int row, int lo, int hi, uint32_t* buffer,
                                       uint32_t* set);
template <D3DFORMAT T>
const uint8_t* ArgbRow(const SurfaceStore& tex, int row, int lo, int hi, uint32_t* buffer, uint32_t* set) {
    const uint8_t* texels = tex.Row(row);
    *set = T == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    if constexpr (T == D3DFMT_A8R8G8B8 || T == D3DFMT_X8R8G8B8) return texels;
    for (int x = lo; x <= hi; ++x) buffer[x] = ArgbFromColor(Decode<T>(texels + x * kPackedBytes<T>));
    return reinterpret_cast<const uint8_t*>(buffer);
}

// A filtered quad's rows: each row's two texel rows blended for the columns the quad reads, each pixel
// filtered from two of those, the row written by the kernel.
template <D3DFORMAT D, BlendKind B>
void DrawFilteredRows(const QuadKernel& k, ReadArgbRow read, const BilinearTap* rows,
                      const BilinearColumns& columns, IntRect box, const AlphaPass& alpha) {
    const SurfaceStore& tex = *k.p->stages[0].sampler.texture;
    const uint32_t border = ArgbFromColor(k.p->stages[0].sampler.border);
    thread_local std::vector<BlendedTexel> blended;
    thread_local std::vector<uint32_t> filtered, top_texels, bottom_texels, border_row;
    blended.resize(size_t(tex.width) + 1);
    blended[size_t(tex.width)] = BlendedBorder(border);
    top_texels.resize(size_t(tex.width));
    bottom_texels.resize(size_t(tex.width));
    const int w = box.Width();
    filtered.resize(size_t(w));
    const uint8_t* filtered_row = reinterpret_cast<const uint8_t*>(filtered.data());
    const TexelRunWriter<D3DFMT_A8R8G8B8, D, B> write(k, alpha);
    auto row_of = [&](int row, uint32_t* buffer, uint32_t* set) {
        if (row >= 0) return read(tex, row, columns.lo, columns.hi, buffer, set);
        if (border_row.size() != size_t(tex.width) || border_row[0] != border)
            border_row.assign(size_t(tex.width), border);
        *set = 0;
        return reinterpret_cast<const uint8_t*>(border_row.data());
    };
    for (int j = 0; j < box.Height(); ++j) {
        uint8_t* dst = k.p->target->At(box.left, box.top + j);
        const BilinearTap& tap = rows[j];
        if (j == 0 || !(tap == rows[j - 1])) {
            uint32_t top_set, bottom_set;
            const uint8_t* top = row_of(tap.first, top_texels.data(), &top_set);
            const uint8_t* bottom = row_of(tap.second, bottom_texels.data(), &bottom_set);
            BlendTexelRows(top, top_set, bottom, bottom_set, tap.weight, columns.lo, columns.hi,
                           blended.data());
            FilterColumns(blended.data(), columns, w, reinterpret_cast<uint8_t*>(filtered.data()));
        } else if (write.Copies()) {
            std::memcpy(dst, k.p->target->At(box.left, box.top + j - 1), size_t(w) * kPackedBytes<D>);
            continue;
        }
        write(filtered_row, w, dst);
    }
}

}  // namespace

bool ClassifyStage(const PixelPipeline& p, ColorKind* color, AlphaKind* alpha, StageConstant* constant) {
    if (p.stage_count != 1 || p.specular_add) return false;
    const StageSetup& s = p.stages[0];
    if ((s.result_arg & D3DTA_SELECTMASK) == D3DTA_TEMP) return false;
    *constant = {};
    if (s.color_op == D3DTOP_SELECTARG1 && s.color_arg1 == D3DTA_TEXTURE)
        *color = ColorKind::kTexture;
    else if (s.color_op == D3DTOP_SELECTARG2 && s.color_arg2 == D3DTA_TEXTURE)
        *color = ColorKind::kTexture;
    else if (s.color_op == D3DTOP_MODULATE &&
             ((s.color_arg1 == D3DTA_TEXTURE && IsConstantArg(s.color_arg2, &constant->color_factor)) ||
              (s.color_arg2 == D3DTA_TEXTURE && IsConstantArg(s.color_arg1, &constant->color_factor))))
        *color = ColorKind::kModulate;
    else
        return false;
    if (s.alpha_op == D3DTOP_SELECTARG1 && s.alpha_arg1 == D3DTA_TEXTURE)
        *alpha = AlphaKind::kTexture;
    else if (s.alpha_op == D3DTOP_SELECTARG2 && s.alpha_arg2 == D3DTA_TEXTURE)
        *alpha = AlphaKind::kTexture;
    else if ((s.alpha_op == D3DTOP_SELECTARG1 && IsConstantArg(s.alpha_arg1, &constant->alpha_factor)) ||
             (s.alpha_op == D3DTOP_SELECTARG2 && IsConstantArg(s.alpha_arg2, &constant->alpha_factor)) ||
             s.alpha_op == D3DTOP_DISABLE)
        *alpha = AlphaKind::kDiffuse;
    else if (s.alpha_op == D3DTOP_MODULATE &&
             ((s.alpha_arg1 == D3DTA_TEXTURE && IsConstantArg(s.alpha_arg2, &constant->alpha_factor)) ||
              (s.alpha_arg2 == D3DTA_TEXTURE && IsConstantArg(s.alpha_arg1, &constant->alpha_factor))))
        *alpha = AlphaKind::kModulate;
    else
        return false;
    return true;
}

Color StageConstantColor(const PixelPipeline& p, StageConstant constant, Color diffuse) {
    Color c = diffuse;
    if (constant.color_factor) c.r = p.texture_factor.r, c.g = p.texture_factor.g, c.b = p.texture_factor.b;
    if (constant.alpha_factor) c.a = p.texture_factor.a;
    return c;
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

// The kernel of a quad of one diffuse colour: kinds that the colour leaves without effect are dropped.
QuadKernel QuadKernelFor(const PixelPipeline& p, BlendKind blend, ColorKind color, AlphaKind alpha,
                         Color diffuse, bool untextured) {
    QuadKernel k{&p, blend, color, alpha, diffuse};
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

bool IsIdentity(const QuadKernel& k) {
    return k.color == ColorKind::kTexture && k.alpha == AlphaKind::kTexture;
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

void FillBox(const QuadKernel& k, Color c, IntRect box, const AlphaPass& alpha) {
    DispatchColorFormat(k.p->target->format, [&](auto d) { FillRows<decltype(d)::value>(k, c, box, alpha); });
}

void DrawTexelRows(const QuadKernel& k, const int* rows, const int* columns, IntRect box,
                   const AlphaPass& alpha) {
    const PixelPipeline& p = *k.p;
    const SurfaceStore& tex = *p.stages[0].sampler.texture;
    const int w = box.Width();
    DispatchColorFormat(tex.format, [&](auto t) {
        DispatchColorFormat(p.target->format, [&](auto d) {
            constexpr D3DFORMAT T = decltype(t)::value, D = decltype(d)::value;
            switch (k.blend) {
                case BlendKind::kNone:
                    DrawTexturedRows<T, D, BlendKind::kNone>(k, tex, rows, columns, box, alpha);
                    break;
                case BlendKind::kAlpha:
                    DrawTexturedRows<T, D, BlendKind::kAlpha>(k, tex, rows, columns, box, alpha);
                    break;
                case BlendKind::kAdditive:
                    DrawTexturedRows<T, D, BlendKind::kAdditive>(k, tex, rows, columns, box, alpha);
                    break;
                default:
                    thread_local std::vector<Color> colors;
                    colors.resize(size_t(w));
                    for (int j = 0; j < box.Height(); ++j) {
                        ShadeTexturedRow<T>(k, rows[j] >= 0 ? tex.Row(rows[j]) : nullptr, columns, w,
                                            colors.data());
                        WriteRow<D, BlendKind::kGeneric>(p, alpha.pass, p.target->At(box.left, box.top + j),
                                                         colors.data(), w);
                    }
                    break;
            }
        });
    });
}

void DrawBilinearRows(const QuadKernel& k, const BilinearTap* rows, const BilinearColumns& columns,
                      IntRect box, const AlphaPass& alpha) {
    ReadArgbRow read = nullptr;
    DispatchColorFormat(k.p->stages[0].sampler.texture->format,
                        [&](auto t) { read = &ArgbRow<decltype(t)::value>; });
    if (!read) return;
    DispatchColorFormat(k.p->target->format, [&](auto d) {
        constexpr D3DFORMAT D = decltype(d)::value;
        switch (k.blend) {
            case BlendKind::kNone:
                return DrawFilteredRows<D, BlendKind::kNone>(k, read, rows, columns, box, alpha);
            case BlendKind::kAlpha:
                return DrawFilteredRows<D, BlendKind::kAlpha>(k, read, rows, columns, box, alpha);
            case BlendKind::kAdditive:
                return DrawFilteredRows<D, BlendKind::kAdditive>(k, read, rows, columns, box, alpha);
            default:
                return DrawFilteredRows<D, BlendKind::kGeneric>(k, read, rows, columns, box, alpha);
        }
    });
}

CopyRows CopyRowsFor(D3DFORMAT texture, D3DFORMAT target, BlendKind blend, bool* opaque_rows) {
    CopyRows rows = nullptr;
    *opaque_rows = false;
    DispatchColorFormat(texture, [&](auto t) {
        DispatchColorFormat(target, [&](auto d) {
            constexpr D3DFORMAT T = decltype(t)::value, D = decltype(d)::value;
            if constexpr (kRowLanes<T, D, BlendKind::kNone>) {
                if (blend == BlendKind::kNone) rows = &CopyTexelRows<T, D, BlendKind::kNone>;
                *opaque_rows = blend == BlendKind::kNone && D == D3DFMT_X8R8G8B8;
            }
            if constexpr (kRowLanes<T, D, BlendKind::kAlpha>)
                if (blend == BlendKind::kAlpha) rows = &CopyTexelRows<T, D, BlendKind::kAlpha>;
        });
    });
    return rows;
}

}  // namespace d3d9
