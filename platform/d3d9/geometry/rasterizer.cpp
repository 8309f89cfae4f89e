#include "platform/d3d9/geometry/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/geometry/draw.h"
#include "platform/d3d9/geometry/polygon_clip.h"
#include "platform/d3d9/pixel/pixel_write.h"
#include "platform/d3d9/pixel/quad_rows.h"
#include "platform/d3d9/pixel/texel_lanes.h"

namespace d3d9 {

namespace {

constexpr double kGuardBand = 1 << 20;  // pixels; larger coordinates are clipped away first
constexpr int64_t kOne = 1 << kSubpixelBits;

bool InsideGuardBand(const ScreenVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::abs(v.x) <= kGuardBand &&
           std::abs(v.y) <= kGuardBand;
}

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
    ScreenVertex o;
    auto mix = [t](double p, double q) { return p + (q - p) * t; };
    auto mixc = [&](Color p, Color q) {
        return Color{int(std::lround(mix(p.r, q.r))), int(std::lround(mix(p.g, q.g))),
                     int(std::lround(mix(p.b, q.b))), int(std::lround(mix(p.a, q.a)))};
    };
    o.x = mix(a.x, b.x);
    o.y = mix(a.y, b.y);
    o.z = mix(a.z, b.z);
    o.rhw = mix(a.rhw, b.rhw);
    o.diffuse = mixc(a.diffuse, b.diffuse);
    o.specular = mixc(a.specular, b.specular);
    for (int i = 0; i < kStageCount; ++i) {
        o.u[i] = float(mix(a.u[i], b.u[i]));
        o.v[i] = float(mix(a.v[i], b.v[i]));
        o.r[i] = float(mix(a.r[i], b.r[i]));
        o.q[i] = float(mix(a.q[i], b.q[i]));
    }
    return o;
}

// The floor of a perspective-divided texel position. Weights of vertices whose rhw differ in sign can
// nearly cancel: the quotient is then held to the range TexelFixed keeps positions in.
int64_t TexelQuotient(double n, double q) {
    const double t = std::floor(n / q);
    if (!(t == t)) return 0;
    return int64_t(std::clamp(t, -1099511627776.0, 1099511627776.0));
}

// Rounded quotient of an exact interpolation numerator.
int RoundedColor(__int128 n, int64_t area) {
    return int(FloorDiv(2 * n + area, 2 * __int128(area)));
}

struct TriangleAttributes {
    bool gouraud = false;
    bool perspective = false;
    int64_t u[kStageCount][3] = {}, v[kStageCount][3] = {};
    int64_t z[3] = {};
};

// The exact numerator sum_k w[k] x value(k) of a pixel whose vertex weights are w.
template <typename Value>
__int128 Interpolated(const int64_t* w, Value value) {
    __int128 n = 0;
    for (int k = 0; k < 3; ++k) n += __int128(w[k]) * value(k);
    return n;
}

// The depth of a pixel whose vertex weights are w, rounded to 0..65535.
int PixelDepth(const int64_t* w, const int64_t* z, int64_t area) {
    return int(
        FloorDiv(Interpolated(w, [&](int k) { return z[k]; }) + 128 * __int128(area), 256 * __int128(area)));
}

std::atomic<uint64_t> quad_shaded_triangles{0};

// A 64-bit value on each of a quad's lanes.
typedef int64_t QuadInt64 __attribute__((vector_size(kShaderLanes * 8)));
typedef uint64_t QuadUInt64 __attribute__((vector_size(kShaderLanes * 8)));

// 1 on the lanes where v is negative, 0 elsewhere (a logical shift, which SSE2 has for 64-bit lanes).
inline QuadInt64 NegativeLanes(QuadInt64 v) {
    return QuadInt64(QuadUInt64(v) >> 63);
}

// The mask of the lanes where v is negative.
inline LaneMask SignLanes(QuadInt64 v) {
#if defined(__SSE2__)
    __m128d half[2];
    std::memcpy(half, &v, sizeof(v));
    return LaneMask(_mm_movemask_pd(half[0]) | _mm_movemask_pd(half[1]) << 2);
#else
    LaneMask m = 0;
    for (int l = 0; l < kShaderLanes; ++l) m |= LaneMask(v[l] < 0) << l;
    return m;
#endif
}

// The lanes of each LaneMask as all-ones 64-bit values.
constexpr QuadInt64 kLaneMasks64[16] = {{0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
                                        {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
                                        {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
                                        {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

// floor((scale x sum_k w[k] x value[k] + offset) / divisor) at a 2x2 quad's pixels, a quotient and a
// remainder each, stepped exactly two pixels along x at a time: the per-pixel rule's quotients without its
// divisions. Quotients are kept modulo 2^64; those of covered pixels lie in range and are exact.
class QuadPlane {
  public:
    QuadPlane() = default;
    QuadPlane(const TriangleEdges& t, const int64_t* value, int64_t scale, __int128 offset, int64_t divisor)
        : divisor_(divisor), offset_(offset) {
        for (int k = 0; k < 3; ++k) value_[k] = __int128(value[k]) * scale;
        // Two pixels along x add -ey[k] x 2 x 256 to weight k.
        const __int128 step = Interpolated(t.ey, [&](int k) { return -value_[k] * (2 << kSubpixelBits); });
        uint64_t step_q;
        int64_t step_r;
        Divide(step, &step_q, &step_r);
        step_q_and_carry_ = QuadInt64{} + int64_t(step_q + 1);
        step_r_less_divisor_ = QuadInt64{} + (step_r - divisor_);
        divisor_lanes_ = QuadInt64{} + divisor_;
    }
    // The quad at (x, y) of pixel weights w[k][lane].
    void Start(const QuadInt64* w) {
        for (int l = 0; l < kShaderLanes; ++l) {
            const int64_t wl[3] = {w[0][l], w[1][l], w[2][l]};
            uint64_t q;
            int64_t r;
            Divide(Interpolated(wl, [&](int k) { return value_[k]; }) + offset_, &q, &r);
            q_[l] = q, r_[l] = r;
        }
    }
    // Remainders stay in [0, divisor): one past it carries into the quotient.
    void Step() {
        const QuadInt64 r = r_ + step_r_less_divisor_, below = NegativeLanes(r);
        r_ = r + (-below & divisor_lanes_);
        q_ += QuadUInt64(step_q_and_carry_ - below);
    }
    // The quad's quotients on the lanes of `in` (all ones or zero), zero on the others (whose quotients may
    // be any), as 64-bit values and as 32-bit ones (quotients that fit them).
    void Store(int64_t* to, QuadInt64 in) const {
        const QuadInt64 q = QuadInt64(q_) & in;
        std::memcpy(to, &q, sizeof(q));
    }
    void Store(int32_t* to, QuadInt64 in) const {
        const LaneInt q = __builtin_convertvector(QuadInt64(q_) & in, LaneInt);
        std::memcpy(to, &q, sizeof(q));
    }

  private:
    void Divide(__int128 n, uint64_t* q, int64_t* r) const {
        __int128 quotient = n / divisor_;
        if (n % divisor_ != 0 && n < 0) --quotient;
        *q = uint64_t(quotient);
        *r = int64_t(n - quotient * divisor_);
    }

    __int128 value_[3] = {};
    int64_t divisor_ = 1;
    __int128 offset_ = 0;
    QuadUInt64 q_ = {};
    QuadInt64 r_ = {};
    // The step's quotient plus one, its remainder less the divisor, and the divisor, on every lane.
    QuadInt64 step_q_and_carry_ = {}, step_r_less_divisor_ = {}, divisor_lanes_ = {};
};

// A triangle's pixels through the stages a block of 2x2 quads at a time on lanes (texture_stages.h's
// LaneMath), the per-pixel loop's values exactly: its coverage, its exact affine interpolation, its texels,
// its tests and writes (WriteQuads, quad by quad in the loop's order of rows).
class StageQuads {
  public:
    StageQuads(const RasterSetup& r, const TriangleEdges& t, const TriangleAttributes& at, const Fragment& f)
        : p_(*r.pipeline), t_(t), at_(at) {
        for (int k = 0; k < 3; ++k) step_x_[k] = -t.ey[k] * (2 << kSubpixelBits);
        for (int s = 0; s < p_.stage_count; ++s) {
            block_.minify[s] = f.minify[s];
            if (!p_.stages[s].sampler.texture) continue;
            u_[textured_count_] = QuadPlane(t, at.u[s], 1, 0, t.area);
            v_[textured_count_] = QuadPlane(t, at.v[s], 1, 0, t.area);
            textured_[textured_count_++] = s;
        }
        block_.diffuse = BroadcastColor(f.diffuse);
        block_.specular = BroadcastColor(f.specular);
        if (at.gouraud) {
            int64_t c[8][3];
            for (int k = 0; k < 3; ++k) {
                const Color &d = t.v[k]->diffuse, &s = t.v[k]->specular;
                const int channels[8] = {d.r, d.g, d.b, d.a, s.r, s.g, s.b, s.a};
                for (int ch = 0; ch < 8; ++ch) c[ch][k] = channels[ch];
            }
            for (int ch = 0; ch < 8; ++ch) {
                // The weights sum to the area at every pixel: a channel equal at the vertices is that
                // value everywhere.
                if (c[ch][0] == c[ch][1] && c[ch][1] == c[ch][2]) {
                    *Channel(ch) = BlockInt{} + int32_t(c[ch][0]);
                    continue;
                }
                // RoundedColor's floor((2n + area) / 2 area).
                varying_[varying_count_] = ch;
                colors_[varying_count_++] = QuadPlane(t, c[ch], 2, t.area, 2 * t.area);
            }
        }
        words_ = !at.gouraud && TexelWordsStage(f.diffuse);
        store_words_ = store_.Prepare(p_);
    }

    void Run() {
        const IntRect& box = t_.box;
        for (int y = box.top & ~1; y < box.bottom; y += 2) {
            int64_t left, right;
            t_.RowPairSpan(y, &left, &right);
            if (left >= right) continue;
            const int x = int(left & ~int64_t(1));
            if (words_)
                Row<RowKind::kTexelWords>(x, int(right), y);
            else if (textured_count_ == 1)
                Row<RowKind::kOneTexture>(x, int(right), y);
            else
                Row<RowKind::kAny>(x, int(right), y);
        }
        Flush();
    }

  private:
    // A one-stage set-up of a texel and a constant colour (quad_rows.h's kinds) on a 32-bit texture: its
    // block's texels shaded as words by the channels' multipliers and constants (mul_, add_).
    bool TexelWordsStage(Color diffuse) {
        ColorKind color;
        AlphaKind alpha;
        StageConstant constant;
        const SurfaceStore* t = p_.stages[0].sampler.texture;
        if (p_.wide || !t || (t->format != D3DFMT_A8R8G8B8 && t->format != D3DFMT_X8R8G8B8) ||
            !ClassifyStage(p_, &color, &alpha, &constant))
            return false;
        const Color d = StageConstantColor(p_, constant, diffuse);
        const uint32_t colour = ArgbFromColor(d) & 0xFFFFFFu;
        mul_ = color == ColorKind::kModulate ? colour : 0xFFFFFFu;
        if (alpha == AlphaKind::kDiffuse)
            add_ = uint32_t(d.a) << 24;
        else
            mul_ |= uint32_t(alpha == AlphaKind::kModulate ? d.a : 255) << 24;
        return true;
    }

    // How a row runs: a TexelWordsStage (stage 0 textured, constant colours), one textured stage, or any
    // number of them. Rows of one textured stage step copies of its planes, which can stay in registers.
    enum class RowKind { kTexelWords, kOneTexture, kAny };
    template <RowKind kKind>
    int TexturedCount() const {
        return kKind == RowKind::kAny ? textured_count_ : 1;
    }
    template <RowKind kKind>
    int Textured(int i) const {
        return kKind == RowKind::kTexelWords ? 0 : textured_[i];
    }
    // The interpolated colour channels, of the eight diffuse and specular ones.
    template <RowKind kKind>
    int VaryingCount() const {
        return kKind == RowKind::kTexelWords ? 0 : varying_count_;
    }
    // Channel ch of the block's diffuse (0 to 3) and specular (4 to 7) colours.
    BlockInt* Channel(int ch) {
        ColorBlock& c = ch < 4 ? block_.diffuse : block_.specular;
        BlockInt* const channels[4] = {&c.r, &c.g, &c.b, &c.a};
        return channels[ch & 3];
    }

    // The quads of the row pair at y from x to end.
    template <RowKind kKind>
    void Row(int x, int end, int y) {
        // The quad's pixels lie (l & 1, l >> 1) from its top left one.
        const QuadInt64 dx = QuadInt64{0, 1, 0, 1} << kSubpixelBits,
                        dy = QuadInt64{0, 0, 1, 1} << kSubpixelBits;
        QuadInt64 w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = t_.Edge(k, int64_t(x) << kSubpixelBits, int64_t(y) << kSubpixelBits) + t_.ex[k] * dy -
                   t_.ey[k] * dx;
        QuadPlane local[2];
        QuadPlane *u = u_, *v = v_;
        if (kKind != RowKind::kAny) local[0] = u_[0], local[1] = v_[0], u = &local[0], v = &local[1];
        for (int i = 0; i < TexturedCount<kKind>(); ++i) u[i].Start(w), v[i].Start(w);
        for (int i = 0; i < VaryingCount<kKind>(); ++i) colors_[i].Start(w);
        // From here on each weight carries its edge's bias: a pixel is covered where none is negative.
        for (int k = 0; k < 3; ++k) w[k] += t_.bias[k];
        const IntRect& box = t_.box;
        rows_ = LaneMask(y >= box.top ? 3 : 0) | LaneMask(y + 1 < box.bottom ? 12 : 0);
        for (;;) {
            Quad<kKind>(x, y, w, u, v);
            x += 2;
            if (x >= end) break;
            for (int k = 0; k < 3; ++k) w[k] += step_x_[k];
            for (int i = 0; i < TexturedCount<kKind>(); ++i) u[i].Step(), v[i].Step();
            for (int i = 0; i < VaryingCount<kKind>(); ++i) colors_[i].Step();
        }
    }

    // The quad at (x, y) whose weights (with their biases) are w.
    template <RowKind kKind>
    void Quad(int x, int y, const QuadInt64* w, const QuadPlane* u, const QuadPlane* v) {
        const IntRect& box = t_.box;
        LaneMask covered = kAllLanes & ~SignLanes(w[0] | w[1] | w[2]);
        covered &= rows_ & (LaneMask(x >= box.left ? 5 : 0) | LaneMask(x + 1 < box.right ? 10 : 0));
        if (!covered) return;
        // The lanes not covered take placeholders in range: their values outside the triangle may be any.
        const QuadInt64 in = kLaneMasks64[covered];
        QuadBlock& f = block_;
        const int first = count_ * kShaderLanes;
        for (int i = 0; i < TexturedCount<kKind>(); ++i) {
            const int s = Textured<kKind>(i);
            u[i].Store(&f.u[s][first], in), v[i].Store(&f.v[s][first], in);
        }
        for (int i = 0; i < VaryingCount<kKind>(); ++i)
            colors_[i].Store(reinterpret_cast<int32_t*>(Channel(varying_[i])) + first, in);
        ShadedQuad& out = pending_[count_++];
        out.x = x, out.y = y, out.lanes = covered;
        for (int l = 0; l < kShaderLanes && p_.depth; ++l) {
            const int64_t wl[3] = {w[0][l] - t_.bias[0], w[1][l] - t_.bias[1], w[2][l] - t_.bias[2]};
            out.depth[l] = covered >> l & 1 ? PixelDepth(wl, at_.z, t_.area) : 0;
        }
        if (count_ == kBlockQuads) Flush();
    }

    // Shades the pending quads (the block's other lanes hold earlier quads' values) and writes them: as
    // 0xAARRGGBB words where QuadWordStore stores them as they are, else through WriteQuads.
    void Flush() {
        if (count_ == 0) return;
        BlockUInt words;
        if (words_) {
            BlockUInt texels;
            SampleStageWords(p_.stages[0].sampler, block_.u[0], block_.v[0], block_.minify[0], &texels);
            ShadeTexelWords(reinterpret_cast<const uint32_t*>(&texels), count_ * kShaderLanes, mul_, add_,
                            reinterpret_cast<uint32_t*>(&words));
        } else if (store_words_) {
            words = StageWordsBlock(p_, block_);
        } else {
            const ColorBlock c = StageColorBlock(p_, block_);
            const BlockInt* channels[4] = {&c.r, &c.g, &c.b, &c.a};
            for (int q = 0; q < count_; ++q)
                for (int ch = 0; ch < 4; ++ch)
                    std::memcpy(&pending_[q].color[ch],
                                reinterpret_cast<const int32_t*>(channels[ch]) + q * kShaderLanes,
                                sizeof(LaneInt));
            return WriteAndClear();
        }
        auto quad_words = [&](int q) {
            LaneUInt w;
            std::memcpy(&w, reinterpret_cast<const uint32_t*>(&words) + q * kShaderLanes, sizeof(w));
            return w;
        };
        if (store_words_) {
            for (int q = 0; q < count_; ++q)
                store_.StoreWords(pending_[q].x, pending_[q].y, pending_[q].lanes, quad_words(q));
            count_ = 0;
            return;
        }
        for (int q = 0; q < count_; ++q) {
            const ColorLanes c = ArgbLanes(quad_words(q));
            for (int ch = 0; ch < 4; ++ch) pending_[q].color[ch] = LaneInt(c.c[ch]);
        }
        WriteAndClear();
    }

    void WriteAndClear() {
        WriteQuads(p_, pending_, count_);
        count_ = 0;
    }

    const PixelPipeline& p_;
    const TriangleEdges& t_;
    const TriangleAttributes& at_;
    int64_t step_x_[3];                          // the weights' change two pixels along x
    LaneMask rows_ = 0;                          // the lanes of the row pair's rows inside the box
    QuadPlane u_[kStageCount], v_[kStageCount];  // the textured stages' planes, in their order
    QuadPlane colors_[8];                        // the varying colour channels' planes
    int varying_[8] = {}, varying_count_ = 0;    // the channels (diffuse r, g, b, a, specular r, g, b, a)
    int textured_[kStageCount] = {}, textured_count_ = 0;  // the stages with a texture
    QuadBlock block_;
    ShadedQuad pending_[kBlockQuads];
    int count_ = 0;
    bool words_ = false;
    uint32_t mul_ = 0, add_ = 0;
    // The shaded quads stored as words, with no channels in between, where WriteQuads would store them so.
    QuadWordStore store_;
    bool store_words_ = false;
};

// StageQuads::Run compiled again for AVX2, with everything it calls inline compiled into it: its blocks'
// 16-bit lanes then take one register where SSE2 takes two. (AVX-512's wider registers do not pay: the
// blocks fill half of one.) No "fma": no float contraction may change a bit of the plain path's.
[[gnu::flatten, gnu::target("avx2")]] void RunStageQuadsAvx2(StageQuads& q) {
    q.Run();
}

// The plain path flattened as well: its blocks' cascade then lives in its loop, not in a call a block.
[[gnu::flatten]] void RunStageQuadsSse2(StageQuads& q) {
    q.Run();
}

std::atomic<bool> wide_stage_quads{true};

void RunStageQuads(StageQuads& q) {
    if (wide_stage_quads.load(std::memory_order_relaxed) && HasAvx2()) return RunStageQuadsAvx2(q);
    RunStageQuadsSse2(q);
}

}  // namespace

void AllowWideStageQuads(bool allowed) {
    wide_stage_quads.store(allowed, std::memory_order_relaxed);
}

uint64_t QuadShadedTriangleCount() {
    return quad_shaded_triangles.load(std::memory_order_relaxed);
}

int DepthFixed(double z) {
    if (!(z == z)) z = 0;
    return int(std::lround(std::clamp(z, 0.0, 1.0) * 65535.0 * 256.0));
}

int64_t FloorDiv(__int128 n, __int128 d) {
    if (d < 0) n = -n, d = -d;
    // Most quotients are of 64-bit values, whose division the processor does itself.
    if (n == __int128(int64_t(n)) && d == __int128(int64_t(d))) {
        const int64_t n64 = int64_t(n), d64 = int64_t(d);
        return n64 / d64 - int64_t(n64 % d64 != 0 && n64 < 0);
    }
    __int128 q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return int64_t(q);
}

void TriangleEdges::WidenRowSpan(int y, int64_t* left, int64_t* right) const {
    int64_t first = box.left, end = box.right;
    for (int k = 0; k < 3; ++k) {
        // Pixel x is inside edge k when at + step * x >= 0.
        const int64_t at = Edge(k, 0, int64_t(y) << kSubpixelBits) + bias[k], step = -ey[k] << kSubpixelBits;
        if (step > 0)
            first = std::max(first, -FloorDiv(at, step));
        else if (step < 0)
            end = std::min(end, FloorDiv(at, -__int128(step)) + 1);
        else if (at < 0)
            return;
    }
    if (first >= end) return;
    *left = std::min(*left, first);
    *right = std::max(*right, end);
}

void TriangleEdges::RowPairSpan(int y, int64_t* left, int64_t* right) const {
    *left = box.right, *right = box.left;
    for (int row = std::max(y, box.top); row < std::min(y + 2, box.bottom); ++row)
        WidenRowSpan(row, left, right);
}

bool SetupTriangleEdges(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c, TriangleEdges* t) {
    const PixelPipeline& p = *r.pipeline;
    const ScreenVertex** v = t->v;
    int64_t *X = t->X, *Y = t->Y;
    v[0] = &a, v[1] = &b, v[2] = &c;
    for (int i = 0; i < 3; ++i)
        X[i] = SnapCoordinate(v[i]->x - r.sample_x), Y[i] = SnapCoordinate(v[i]->y - r.sample_y);
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if ((r.cull == D3DCULL_CW && area > 0) || (r.cull == D3DCULL_CCW && area < 0)) return false;
    t->front = area > 0;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    t->area = area;
    // Edge k lies opposite vertex k, from vertex k+1 to vertex k+2; its function is vertex k's weight.
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3, j = (k + 2) % 3;
        t->ex[k] = X[j] - X[i];
        t->ey[k] = Y[j] - Y[i];
        bool top = t->ey[k] == 0 && t->ex[k] > 0, left = t->ey[k] < 0;
        t->bias[k] = (top || left) ? 0 : -1;
    }
    t->box = {int(std::max<int64_t>(p.clip.left, PixelCeil(std::min({X[0], X[1], X[2]})))),
              int(std::max<int64_t>(p.clip.top, PixelCeil(std::min({Y[0], Y[1], Y[2]})))),
              int(std::min<int64_t>(p.clip.right, PixelFloor(std::max({X[0], X[1], X[2]})) + 1)),
              int(std::min<int64_t>(p.clip.bottom, PixelFloor(std::max({Y[0], Y[1], Y[2]})) + 1))};
    return !t->box.Empty();
}

void RasterizeTriangle(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b,
                       const ScreenVertex& c) {
    // The clip cannot place a vertex that is not finite (it would give pieces that are not finite
    // either), and a perspective-correct triangle (rhw differing between its vertices) divides by its
    // interpolated rhw, which an rhw that is not finite leaves without a value: such triangles draw nothing.
    auto finite = [](const ScreenVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    if (!finite(a) || !finite(b) || !finite(c)) return;
    const bool one_rhw = a.rhw == b.rhw && b.rhw == c.rhw;
    if (!one_rhw && !(std::isfinite(a.rhw) && std::isfinite(b.rhw) && std::isfinite(c.rhw))) return;
    if (!InsideGuardBand(a) || !InsideGuardBand(b) || !InsideGuardBand(c)) {
        // Flat shading keeps the first vertex's colours for every piece.
        std::vector<ScreenVertex> poly{a, b, c};
        ClipPolygonToBox(poly, kGuardBand, Lerp);
        if (r.flat)
            for (auto& v : poly) v.diffuse = a.diffuse, v.specular = a.specular;
        // Pieces keep the winding of the original triangle, so culling applies to them as to it.
        for (size_t i = 1; i + 1 < poly.size(); ++i) RasterizeTriangle(r, poly[0], poly[i], poly[i + 1]);
        return;
    }
    TriangleEdges tri;
    if (!SetupTriangleEdges(r, a, b, c, &tri)) return;
    const PixelPipeline& p = *r.pipeline;
    if (r.shading) {
        r.shading->ShadeTriangle(r, tri);
        return;
    }
    const ScreenVertex* const* v = tri.v;
    const int64_t area = tri.area;
    const int64_t *ex = tri.ex, *ey = tri.ey;
    const IntRect box = tri.box;
    auto edge = [&](int k, int64_t px, int64_t py) { return tri.Edge(k, px, py); };

    TriangleAttributes at;
    at.gouraud = !r.flat && !(v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse &&
                              v[0]->specular == v[1]->specular && v[1]->specular == v[2]->specular);
    at.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
    for (int s = 0; s < p.stage_count; ++s) {
        const SurfaceStore* t = p.stages[s].sampler.texture;
        if (!t) continue;
        int set = p.stages[s].texcoord_index;
        for (int k = 0; k < 3; ++k) {
            at.u[s][k] = TexelFixed(v[k]->u[set], t->width);
            at.v[s][k] = TexelFixed(v[k]->v[set], t->height);
        }
    }
    for (int k = 0; k < 3; ++k) at.z[k] = DepthFixed(v[k]->z);

    Fragment f;
    Color flat_diffuse = a.diffuse, flat_specular = a.specular;
    f.diffuse = at.gouraud ? Color{} : (r.flat ? flat_diffuse : v[0]->diffuse);
    f.specular = at.gouraud ? Color{} : (r.flat ? flat_specular : v[0]->specular);
    for (int s = 0; s < p.stage_count; ++s) {
        if (!p.stages[s].sampler.texture) continue;
        // Texels per pixel along x and y decide between the magnification and minification filter.
        auto gradient = [&](const int64_t* q, bool along_x) {
            __int128 n = 0;
            for (int k = 0; k < 3; ++k) n += __int128(along_x ? -ey[k] : ex[k]) * q[k];
            return std::abs(double(n) * kOne / double(area) / 65536.0);
        };
        double rho = std::max({gradient(at.u[s], true), gradient(at.u[s], false), gradient(at.v[s], true),
                               gradient(at.v[s], false)});
        f.minify[s] = rho > 1.0;
    }
    // Quads on lanes give the loop below its pixels; they leave perspective-correct texturing (a division
    // a pixel), the floats of wide formats and multisampled coverage to it.
    if (FastPathsEnabled() && !at.perspective && !p.wide && !r.multisampled) {
        StageQuads quads(r, tri, at, f);
        RunStageQuads(quads);
        quad_shaded_triangles.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    for (int py = box.top; py < box.bottom; ++py) {
        int64_t fy = int64_t(py) << kSubpixelBits;
        for (int px = box.left; px < box.right; ++px) {
            int64_t fx = int64_t(px) << kSubpixelBits;
            int64_t w[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                w[k] = edge(k, fx, fy);
                inside = w[k] + tri.bias[k] >= 0;
            }
            if (!inside) continue;
            f.x = px;
            f.y = py;
            auto interpolate = [&](auto value) { return Interpolated(w, value); };
            if (at.gouraud) {
                f.diffuse = {RoundedColor(interpolate([&](int k) { return v[k]->diffuse.r; }), area),
                             RoundedColor(interpolate([&](int k) { return v[k]->diffuse.g; }), area),
                             RoundedColor(interpolate([&](int k) { return v[k]->diffuse.b; }), area),
                             RoundedColor(interpolate([&](int k) { return v[k]->diffuse.a; }), area)};
                f.specular = {RoundedColor(interpolate([&](int k) { return v[k]->specular.r; }), area),
                              RoundedColor(interpolate([&](int k) { return v[k]->specular.g; }), area),
                              RoundedColor(interpolate([&](int k) { return v[k]->specular.b; }), area),
                              RoundedColor(interpolate([&](int k) { return v[k]->specular.a; }), area)};
            }
            for (int s = 0; s < p.stage_count; ++s) {
                if (!p.stages[s].sampler.texture) continue;
                if (!at.perspective) {
                    f.u[s] = FloorDiv(interpolate([&](int k) { return at.u[s][k]; }), area);
                    f.v[s] = FloorDiv(interpolate([&](int k) { return at.v[s][k]; }), area);
                } else {
                    double q = 0, nu = 0, nv = 0;
                    for (int k = 0; k < 3; ++k) {
                        double l = double(w[k]) / double(area) * v[k]->rhw;
                        q += l;
                        nu += l * double(at.u[s][k]);
                        nv += l * double(at.v[s][k]);
                    }
                    f.u[s] = q != 0 ? TexelQuotient(nu, q) : 0;
                    f.v[s] = q != 0 ? TexelQuotient(nv, q) : 0;
                }
            }
            if (p.depth) f.depth = PixelDepth(w, at.z, area);
            ShadeFragment(p, f);
        }
    }
}

namespace {

// A fragment of a line or point whose attributes come from one or two vertices with weights wa, wb.
void ShadeWeighted(const RasterSetup& r, int px, int py, const ScreenVertex& a, const ScreenVertex& b,
                   int64_t wa, int64_t wb) {
    const PixelPipeline& p = *r.pipeline;
    if (px < p.clip.left || px >= p.clip.right || py < p.clip.top || py >= p.clip.bottom) return;
    if (r.shading) {
        r.shading->ShadePixel(r, px, py, a, b, wa, wb);
        return;
    }
    int64_t sum = wa + wb;
    Fragment f;
    f.x = px;
    f.y = py;
    auto color = [&](Color ca, Color cb) {
        if (r.flat || ca == cb) return r.flat ? ca : ca;
        auto ch = [&](int x, int y) { return RoundedColor(__int128(wa) * x + __int128(wb) * y, sum); };
        return Color{ch(ca.r, cb.r), ch(ca.g, cb.g), ch(ca.b, cb.b), ch(ca.a, cb.a)};
    };
    f.diffuse = color(a.diffuse, b.diffuse);
    f.specular = color(a.specular, b.specular);
    for (int s = 0; s < p.stage_count; ++s) {
        const SurfaceStore* t = p.stages[s].sampler.texture;
        if (!t) continue;
        int set = p.stages[s].texcoord_index;
        f.u[s] = FloorDiv(
            __int128(wa) * TexelFixed(a.u[set], t->width) + __int128(wb) * TexelFixed(b.u[set], t->width),
            sum);
        f.v[s] = FloorDiv(
            __int128(wa) * TexelFixed(a.v[set], t->height) + __int128(wb) * TexelFixed(b.v[set], t->height),
            sum);
    }
    if (p.depth)
        f.depth = int(
            FloorDiv(__int128(wa) * DepthFixed(a.z) + __int128(wb) * DepthFixed(b.z) + 128 * __int128(sum),
                     256 * __int128(sum)));
    ShadeFragment(p, f);
}

}  // namespace

void RasterizeLine(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b) {
    if (!InsideGuardBand(a) || !InsideGuardBand(b)) return;
    int64_t ax = SnapCoordinate(a.x), ay = SnapCoordinate(a.y), bx = SnapCoordinate(b.x),
            by = SnapCoordinate(b.y);
    int64_t dx = bx - ax, dy = by - ay;
    if (dx == 0 && dy == 0) return;
    bool x_major = std::abs(dx) >= std::abs(dy);
    // Along the major axis pixel m is drawn when the far edge of its centre's half, m + 1/2 in the
    // direction of travel, lies in (start, end]: whole-pixel ends leave out the end pixel, and an end
    // moved by less than half a pixel lights nothing more. On the minor axis each takes the pixel nearest
    // to the line at its centre, halves rounding down-right.
    int64_t major_a = x_major ? ax : ay, major_b = x_major ? bx : by;
    int64_t minor_a = x_major ? ay : ax, minor_b = x_major ? by : bx;
    int64_t d_major = major_b - major_a, d_minor = minor_b - minor_a;
    int step = d_major > 0 ? 1 : -1;
    const int64_t half = step * (kOne / 2);
    // The first m whose edge m + half passes the start.
    int64_t first = d_major > 0 ? PixelFloor(major_a - half) + 1 : PixelCeil(major_a - half) - 1;
    for (int64_t m = first;; m += step) {
        int64_t pos = m << kSubpixelBits;
        if (d_major > 0 ? pos + half > major_b : pos + half < major_b) break;
        int64_t t_num = pos - major_a;  // t = t_num / d_major
        // minor = minor_a + t * d_minor; pixel = floor(minor / 256 + 1/2)
        __int128 n = __int128(minor_a) * d_major + __int128(t_num) * d_minor;  // minor * d_major
        int64_t minor_px = FloorDiv(2 * n + __int128(d_major) * kOne, 2 * __int128(d_major) * kOne);
        // A centre up to half a pixel outside the line takes the nearer end's attributes.
        int64_t along = std::clamp<int64_t>(std::abs(t_num), 0, std::abs(d_major));
        if ((t_num > 0) != (d_major > 0)) along = 0;
        int64_t wa = std::abs(d_major) - along, wb = along;
        int px = int(x_major ? m : minor_px), py = int(x_major ? minor_px : m);
        ShadeWeighted(r, px, py, a, b, wa, wb);
        if (std::abs(m - first) > (int64_t(1) << 22)) break;
    }
}

void RasterizePoint(const RasterSetup& r, const ScreenVertex& a) {
    if (!InsideGuardBand(a)) return;
    // The 1x1 square around the point, by the fill rule: the pixel whose centre lies in [x - 1/2, x + 1/2).
    int64_t px = PixelCeil(SnapCoordinate(a.x) - kOne / 2), py = PixelCeil(SnapCoordinate(a.y) - kOne / 2);
    ShadeWeighted(r, int(px), int(py), a, a, 1, 0);
}

}  // namespace d3d9
