#include "platform/d3d9/geometry/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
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
    // Each stage's texel positions at the vertices, in texels of the level it samples, and of its second
    // level where it blends one in.
    int64_t u[kStageCount][3] = {}, v[kStageCount][3] = {};
    int64_t u2[kStageCount][3] = {}, v2[kStageCount][3] = {};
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

// A 64-bit value on each lane of a quad, and two quads' 32-bit values: a block's planes are made a quad (a
// register of AVX2's 64-bit lanes) at a time and stored a whole register at a time, which the sampler's and
// the cascade's reads of whole registers then take straight from the stores.
typedef int64_t QuadInt64 __attribute__((vector_size(kShaderLanes * 8)));
typedef uint64_t QuadUInt64 __attribute__((vector_size(kShaderLanes * 8)));
typedef int32_t PairInt __attribute__((vector_size(2 * kShaderLanes * 4)));
constexpr uint32_t kAllBlockLanes = (1u << kBlockLanes) - 1;

// The lanes of each LaneMask as all-ones 64-bit values.
constexpr QuadInt64 kLaneMasks64[16] = {{0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
                                        {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
                                        {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
                                        {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

// The block lane of quad q's lane l lies kBlockDx[q * 4 + l] pixels right of and kBlockDy[...] below the
// block's first pixel; a block spans kBlockWidth pixels of a row pair.
constexpr int kBlockWidth = 2 * kBlockQuads;
constexpr int kBlockDx[kBlockLanes] = {0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7};
constexpr int kBlockDy[kBlockLanes] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};

// The lanes of a block at x that a row pair covers, its rows covering [first[r], end[r]) (first >= end
// for none).
inline uint32_t BlockCoverage(const int64_t* first, const int64_t* end, int64_t x) {
    uint32_t covered = 0;
    for (int r = 0; r < 2; ++r) {
        const int64_t from = std::clamp<int64_t>(first[r] - x, 0, kBlockWidth),
                      to = std::clamp<int64_t>(end[r] - x, from, kBlockWidth);
        // The row's pixels, a bit each, spread two by two to their quads' lanes of the row.
        uint32_t bits = (1u << to) - (1u << from);
        bits = (bits | bits << 4) & 0x0F0F;
        bits = (bits | bits << 2) & 0x3333;
        covered |= bits << (2 * r);
    }
    return covered;
}

// floor((scale x sum_k w[k] x value[k] + offset) / divisor) at a block's pixels, from an exact quotient
// and remainder at its first pixel, stepped a block along x at a time: the per-pixel rule's quotients
// without its divisions. Every other lane adds its offset's quotient and remainder, carrying where the
// remainders pass the divisor. Quotients are kept modulo 2^64; those of covered pixels lie in range and
// are exact.
class BlockPlane {
  public:
    BlockPlane() = default;
    BlockPlane(const TriangleEdges& t, const int64_t* value, int64_t scale, __int128 offset, int64_t divisor)
        : divisor_(divisor), offset_(offset) {
        for (int k = 0; k < 3; ++k) value_[k] = __int128(value[k]) * scale;
        // One pixel along x adds -ey[k] x 256 to weight k, one along y ex[k] x 256.
        const __int128 along_x = Interpolated(t.ey, [&](int k) { return -value_[k] << kSubpixelBits; }),
                       along_y = Interpolated(t.ex, [&](int k) { return value_[k] << kSubpixelBits; });
        Divide(along_x * kBlockWidth, &step_q_, &step_r_);
        for (int l = 0; l < kBlockLanes; ++l) {
            uint64_t q;
            int64_t r;
            Divide(along_x * kBlockDx[l] + along_y * kBlockDy[l], &q, &r);
            lane_q_[l / kShaderLanes][l % kShaderLanes] = q + 1;
            lane_r_[l / kShaderLanes][l % kShaderLanes] = r;
        }
    }
    // The block whose first pixel's weights are w.
    void Start(const int64_t* w) {
        Divide(Interpolated(w, [&](int k) { return value_[k]; }) + offset_, &q_, &r_);
    }
    void Step() {
        q_ += step_q_, r_ += step_r_;
        if (r_ >= divisor_) r_ -= divisor_, ++q_;
    }
    // The quotients of the block's quad `quad`: lane l's remainder passes the divisor where lane_r_ >=
    // divisor - r_.
    QuadInt64 Quotients(int quad) const {
        return QuadInt64((q_ + lane_q_[quad]) - (QuadUInt64(lane_r_[quad] - (divisor_ - r_)) >> 63));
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
    uint64_t q_ = 0, step_q_ = 0;  // at the block's first pixel, and a block's step along x
    int64_t r_ = 0, step_r_ = 0;
    // Each lane's offset from the first pixel: its quotient plus one, and its remainder.
    QuadUInt64 lane_q_[kBlockQuads] = {};
    QuadInt64 lane_r_[kBlockQuads] = {};
};

// A triangle's pixels through the stages a block of 2x2 quads at a time on lanes (texture_stages.h's
// LaneMath), the per-pixel loop's values exactly: its coverage, its exact affine interpolation, its texels,
// its tests and writes (WriteQuads). A block is the next kBlockQuads quads of a row pair.
class StageQuads {
  public:
    // `p`: the pipeline with the levels the triangle's stages sample.
    StageQuads(const PixelPipeline& p, const TriangleEdges& t, const TriangleAttributes& at,
               const Fragment& f)
        : p_(p), t_(t), at_(at) {
        for (int s = 0; s < p_.stage_count; ++s) {
            block_.minify[s] = f.minify[s];
            if (!p_.stages[s].sampler.texture) continue;
            u_[textured_count_] = BlockPlane(t, at.u[s], 1, 0, t.area);
            v_[textured_count_] = BlockPlane(t, at.v[s], 1, 0, t.area);
            textured_[textured_count_++] = s;
            if (!p_.stages[s].sampler.second) continue;
            u2_[second_count_] = BlockPlane(t, at.u2[s], 1, 0, t.area);
            v2_[second_count_] = BlockPlane(t, at.v2[s], 1, 0, t.area);
            second_[second_count_++] = s;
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
                colors_[varying_count_++] = BlockPlane(t, c[ch], 2, t.area, 2 * t.area);
            }
        }
        words_ = !at.gouraud && TexelWordsStage(f.diffuse);
        store_words_ = store_.Prepare(p_);
    }

    void Run() {
        const IntRect& box = t_.box;
        for (int y = box.top & ~1; y < box.bottom; y += 2) {
            int64_t first[2], end[2];
            t_.RowSpans(y, first, end);
            const int64_t left = std::min(first[0], first[1]), right = std::max(end[0], end[1]);
            if (left >= right) continue;
            const int x = int(left & ~int64_t(1));
            if (words_)
                Row<RowKind::kTexelWords>(x, int(right), y, first, end);
            else if (textured_count_ == 1 && second_count_ == 0)
                Row<RowKind::kOneTexture>(x, int(right), y, first, end);
            else
                Row<RowKind::kAny>(x, int(right), y, first, end);
        }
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
            p_.stages[0].sampler.second || !ClassifyStage(p_, &color, &alpha, &constant))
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
    // The stages that blend a second level in (rows of any number of textures only).
    template <RowKind kKind>
    int SecondCount() const {
        return kKind == RowKind::kAny ? second_count_ : 0;
    }
    // Channel ch of the block's diffuse (0 to 3) and specular (4 to 7) colours.
    BlockInt* Channel(int ch) {
        ColorBlock& c = ch < 4 ? block_.diffuse : block_.specular;
        BlockInt* const channels[4] = {&c.r, &c.g, &c.b, &c.a};
        return channels[ch & 3];
    }

    // The blocks of the row pair at y from x to end, its rows covering [first[r], end[r]).
    template <RowKind kKind>
    void Row(int x, int end, int y, const int64_t* first, const int64_t* last) {
        int64_t w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = t_.Edge(k, int64_t(x) << kSubpixelBits, int64_t(y) << kSubpixelBits);
        BlockPlane local[2];
        BlockPlane *u = u_, *v = v_;
        if (kKind != RowKind::kAny) local[0] = u_[0], local[1] = v_[0], u = &local[0], v = &local[1];
        for (int i = 0; i < TexturedCount<kKind>(); ++i) u[i].Start(w), v[i].Start(w);
        for (int i = 0; i < SecondCount<kKind>(); ++i) u2_[i].Start(w), v2_[i].Start(w);
        for (int i = 0; i < VaryingCount<kKind>(); ++i) colors_[i].Start(w);
        for (;;) {
            if (const uint32_t covered = BlockCoverage(first, last, x)) Block<kKind>(x, y, covered, u, v);
            x += kBlockWidth;
            if (x >= end) break;
            for (int i = 0; i < TexturedCount<kKind>(); ++i) u[i].Step(), v[i].Step();
            for (int i = 0; i < SecondCount<kKind>(); ++i) u2_[i].Step(), v2_[i].Step();
            for (int i = 0; i < VaryingCount<kKind>(); ++i) colors_[i].Step();
        }
    }

    // The block at (x, y) whose covered lanes are `covered`.
    template <RowKind kKind>
    void Block(int x, int y, uint32_t covered, const BlockPlane* u, const BlockPlane* v) {
        // The lanes not covered take placeholders in range: their values outside the triangle may be any.
        auto quotients = [&](const BlockPlane& plane, int quad) {
            const LaneMask lanes = covered >> (quad * kShaderLanes) & kAllLanes;
            const QuadInt64 q = plane.Quotients(quad);
            return lanes == kAllLanes ? q : q & kLaneMasks64[lanes];
        };
        auto planes = [&](const BlockPlane& pu, const BlockPlane& pv, int64_t* bu, int64_t* bv) {
            for (int quad = 0; quad < kBlockQuads; ++quad) {
                const QuadInt64 qu = quotients(pu, quad), qv = quotients(pv, quad);
                std::memcpy(bu + quad * kShaderLanes, &qu, sizeof(qu));
                std::memcpy(bv + quad * kShaderLanes, &qv, sizeof(qv));
            }
        };
        for (int i = 0; i < TexturedCount<kKind>(); ++i) {
            const int s = Textured<kKind>(i);
            planes(u[i], v[i], block_.u[s], block_.v[s]);
        }
        for (int i = 0; i < SecondCount<kKind>(); ++i)
            planes(u2_[i], v2_[i], block_.u2[second_[i]], block_.v2[second_[i]]);
        for (int i = 0; i < VaryingCount<kKind>(); ++i)
            for (int quad = 0; quad < kBlockQuads; quad += 2) {
                const LaneInt left = __builtin_convertvector(quotients(colors_[i], quad), LaneInt),
                              right = __builtin_convertvector(quotients(colors_[i], quad + 1), LaneInt);
                const PairInt pair = __builtin_shufflevector(left, right, 0, 1, 2, 3, 4, 5, 6, 7);
                std::memcpy(reinterpret_cast<int32_t*>(Channel(varying_[i])) + quad * kShaderLanes, &pair,
                            sizeof(pair));
            }
        for (int q = 0; q < kBlockQuads; ++q)
            places_[q] = {x + 2 * q, y, covered >> (q * kShaderLanes) & kAllLanes};
        Flush();
    }

    // The depth of each covered lane of the quad at `place`, 0 on the others.
    LaneInt QuadDepth(const QuadPlace& place) const {
        LaneInt depth = {};
        for (int l = 0; l < kShaderLanes; ++l) {
            if (!(place.lanes >> l & 1)) continue;
            int64_t w[3];
            for (int k = 0; k < 3; ++k)
                w[k] = t_.Edge(k, int64_t(place.x + (l & 1)) << kSubpixelBits,
                               int64_t(place.y + (l >> 1)) << kSubpixelBits);
            depth[l] = PixelDepth(w, at_.z, t_.area);
        }
        return depth;
    }

    // Shades the block and writes its quads' covered lanes: as 0xAARRGGBB words where QuadWordStore stores
    // them as they are, else through WriteQuads.
    void Flush() {
        BlockUInt words;
        ColorBlock c;
        if (words_) {
            BlockUInt texels;
            SampleStageWords(p_.stages[0].sampler, block_.u[0], block_.v[0], block_.minify[0], &texels);
            ShadeTexelWords(reinterpret_cast<const uint32_t*>(&texels), kBlockLanes, mul_, add_,
                            reinterpret_cast<uint32_t*>(&words));
        } else if (store_words_) {
            words = StageWordsBlock(p_, block_);
        } else {
            c = StageColorBlock(p_, block_);
        }
        auto quad_words = [&](int q) {
            LaneUInt w;
            std::memcpy(&w, reinterpret_cast<const uint32_t*>(&words) + q * kShaderLanes, sizeof(w));
            return w;
        };
        if (store_words_) return store_.StoreBlock(places_, kBlockQuads, quad_words);
        int count = 0;
        for (int q = 0; q < kBlockQuads; ++q) {
            const QuadPlace& place = places_[q];
            if (!place.lanes) continue;
            ShadedQuad& out = pending_[count++];
            out.x = place.x, out.y = place.y, out.lanes = place.lanes;
            if (words_) {
                const ColorLanes argb = ArgbLanes(quad_words(q));
                for (int ch = 0; ch < 4; ++ch) out.color[ch] = LaneInt(argb.c[ch]);
            } else {
                const BlockInt* channels[4] = {&c.r, &c.g, &c.b, &c.a};
                for (int ch = 0; ch < 4; ++ch)
                    std::memcpy(&out.color[ch],
                                reinterpret_cast<const int32_t*>(channels[ch]) + q * kShaderLanes,
                                sizeof(LaneInt));
            }
            out.depth = p_.depth ? QuadDepth(place) : LaneInt{};
        }
        WriteQuads(p_, pending_, count);
    }

    const PixelPipeline& p_;
    const TriangleEdges& t_;
    const TriangleAttributes& at_;
    BlockPlane u_[kStageCount], v_[kStageCount];       // the textured stages' planes, in their order
    BlockPlane u2_[kStageCount], v2_[kStageCount];     // those of the second levels blended in
    int second_[kStageCount] = {}, second_count_ = 0;  // the stages that blend a second level in
    BlockPlane colors_[8];                             // the varying colour channels' planes
    int varying_[8] = {}, varying_count_ = 0;  // the channels (diffuse r, g, b, a, specular r, g, b, a)
    int textured_[kStageCount] = {}, textured_count_ = 0;  // the stages with a texture
    QuadBlock block_;
    QuadPlace places_[kBlockQuads] = {};
    ShadedQuad pending_[kBlockQuads];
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

void TriangleEdges::RowSpans(int y, int64_t* first, int64_t* end) const {
    for (int r = 0; r < 2; ++r) {
        first[r] = box.right, end[r] = box.left;
        if (y + r >= box.top && y + r < box.bottom) WidenRowSpan(y + r, &first[r], &end[r]);
    }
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
    for (int k = 0; k < 3; ++k) at.z[k] = DepthFixed(v[k]->z);
    auto texels_at_vertices = [&](int set, const SurfaceStore& level, int64_t* u, int64_t* tv) {
        for (int k = 0; k < 3; ++k)
            u[k] = TexelFixed(v[k]->u[set], level.width), tv[k] = TexelFixed(v[k]->v[set], level.height);
    };
    // Texels per pixel along x or y (of level 0, whose texel positions at the vertices are u and tv).
    auto gradient = [&](const int64_t* q, bool along_x) {
        __int128 n = 0;
        for (int k = 0; k < 3; ++k) n += __int128(along_x ? -ey[k] : ex[k]) * q[k];
        return std::abs(double(n) * kOne / double(area) / 65536.0);
    };

    Fragment f;
    Color flat_diffuse = a.diffuse, flat_specular = a.specular;
    f.diffuse = at.gouraud ? Color{} : (r.flat ? flat_diffuse : v[0]->diffuse);
    f.specular = at.gouraud ? Color{} : (r.flat ? flat_specular : v[0]->specular);
    // The stages' levels by the triangle's level of detail: one for the whole triangle, from the most
    // texels of level 0 a pixel step covers. Where it chooses other levels than the draw's, the triangle
    // runs through a copy of the pipeline that samples them.
    std::optional<PixelPipeline> chosen;
    const PixelPipeline* pipeline = &p;
    for (int s = 0; s < p.stage_count; ++s) {
        const SamplerSetup& sampler = p.stages[s].sampler;
        if (!sampler.texture) continue;
        const int set = p.stages[s].texcoord_index;
        const SurfaceStore& level0 = sampler.levels ? *sampler.levels[0] : *sampler.texture;
        texels_at_vertices(set, level0, at.u[s], at.v[s]);
        const double rho = std::max({gradient(at.u[s], true), gradient(at.u[s], false),
                                     gradient(at.v[s], true), gradient(at.v[s], false)});
        const StageLevels levels = StageLevelsFor(sampler, rho);
        f.minify[s] = levels.minify;
        if (levels.texture != &level0) texels_at_vertices(set, *levels.texture, at.u[s], at.v[s]);
        if (levels.second) texels_at_vertices(set, *levels.second, at.u2[s], at.v2[s]);
        if (levels.texture == sampler.texture && !levels.second) continue;
        if (!chosen) pipeline = &chosen.emplace(p);
        chosen->stages[s].sampler = WithLevels(sampler, levels);
    }
    // Quads on lanes give the loop below its pixels; they leave perspective-correct texturing (a division
    // a pixel), the floats of wide formats and multisampled coverage to it.
    if (FastPathsEnabled() && !at.perspective && !p.wide && !r.multisampled) {
        StageQuads quads(*pipeline, tri, at, f);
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
            // A texel position at the pixel from those at the vertices.
            auto position = [&](const int64_t* at_vertices) {
                if (!at.perspective)
                    return FloorDiv(interpolate([&](int k) { return at_vertices[k]; }), area);
                double q = 0, n = 0;
                for (int k = 0; k < 3; ++k) {
                    double l = double(w[k]) / double(area) * v[k]->rhw;
                    q += l;
                    n += l * double(at_vertices[k]);
                }
                return q != 0 ? TexelQuotient(n, q) : 0;
            };
            for (int s = 0; s < p.stage_count; ++s) {
                if (!p.stages[s].sampler.texture) continue;
                f.u[s] = position(at.u[s]), f.v[s] = position(at.v[s]);
                if (pipeline->stages[s].sampler.second)
                    f.u2[s] = position(at.u2[s]), f.v2[s] = position(at.v2[s]);
            }
            if (p.depth) f.depth = PixelDepth(w, at.z, area);
            ShadeFragment(*pipeline, f);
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
