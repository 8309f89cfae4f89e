#include "platform/d3d9/texture/shader_sampling.h"

#include "platform/d3d9/texture/bilinear_words.h"
#include "platform/d3d9/texture/point_texel_lanes.h"
#include "platform/d3d9/texture/texel_groups.h"
#include "platform/d3d9/texture/texel_pair_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

namespace {

// The widest lanes samplers bound from now on may sample on.
int sampling_lanes_allowed = 16;

// The widest lanes allowed that the processor has: 16 (AVX-512), 8 (AVX2) or 4.
int SamplingLanes() {
#if defined(__x86_64__)
    if (sampling_lanes_allowed >= 16 && HasAvx512Bw()) return 16;
    if (sampling_lanes_allowed >= 8 && HasAvx2()) return 8;
#endif
    return 4;
}

void Store(const ColorF& c, int lane, LaneVector* out) {
    out->c[0][lane] = c.r, out->c[1][lane] = c.g, out->c[2][lane] = c.b, out->c[3][lane] = c.a;
}

float ChannelOf(const ColorF& c, int channel) {
    const float channels[4] = {c.r, c.g, c.b, c.a};
    return channels[channel];
}

// The texel a coordinate points at along one axis (-1 for the border).
int TexelIndex(float coordinate, DWORD address, int size) {
    return TexelAddress(address, TexelOf(TexelFixed(coordinate, size)), size);
}

#if defined(__SSE2__)
// TexelFixed of four lanes at once on 32-bit lanes: the product, rounded half away from zero as
// RoundHalfAway rounds. A value beyond them (or NaN) converts to the lowest integer.
[[gnu::always_inline]] inline __m128i FixedLanes(const LaneFloat& coordinate, int size) {
    const __m128 c = (__m128)coordinate;
    // A power of two scales a float exactly (and an overflow to infinity lands where the double's huge
    // value does), so the product and its fraction are the double's, on four lanes at once.
    if ((size & (size - 1)) == 0) {
        const __m128 v = _mm_mul_ps(c, _mm_set1_ps(float(size) * 65536.0f));
        const __m128i whole = _mm_cvttps_epi32(v);
        const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));
        const __m128i down = _mm_castps_si128(_mm_cmple_ps(fraction, _mm_set1_ps(-0.5f)));
        return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
    }
    const __m128d scale = _mm_set1_pd(double(size)), fixed = _mm_set1_pd(65536.0);
    const __m128d low = _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(c), scale), fixed);
    const __m128d high = _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), scale), fixed);
    const __m128i whole_low = _mm_cvttpd_epi32(low), whole_high = _mm_cvttpd_epi32(high);
    const __m128d fraction_low = _mm_sub_pd(low, _mm_cvtepi32_pd(whole_low)),
                  fraction_high = _mm_sub_pd(high, _mm_cvtepi32_pd(whole_high));
    // The 64-bit lanes' comparisons narrowed to 32-bit lanes (all ones or zero).
    auto narrowed = [](__m128d a, __m128d b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const __m128d half = _mm_set1_pd(0.5), minus_half = _mm_set1_pd(-0.5);
    const __m128i up = narrowed(_mm_cmpge_pd(fraction_low, half), _mm_cmpge_pd(fraction_high, half));
    const __m128i down =
        narrowed(_mm_cmple_pd(fraction_low, minus_half), _mm_cmple_pd(fraction_high, minus_half));
    return _mm_add_epi32(_mm_sub_epi32(_mm_unpacklo_epi64(whole_low, whole_high), up), down);
}

// TexelIndex of four lanes at once where each lands inside the texture, which every address mode leaves
// as it is: FixedLanes and TexelOf's snap. A lane beyond the 32-bit lanes lands outside, as does one whose
// snap overflows. False when a lane lands outside; a size that is not a power of two takes the float rule,
// which also leaves a lane near a texel edge to the exact one.
[[gnu::always_inline]] inline bool TexelsInside(const LaneFloat& coordinate, int size, LaneInt* out) {
    if ((size & (size - 1)) != 0) return PointTexelLanes(coordinate, size, out);
    const __m128i texel =
        _mm_srai_epi32(_mm_add_epi32(FixedLanes(coordinate, size), _mm_set1_epi32(128)), 16);
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(texel, _mm_setzero_si128()),
                                         _mm_cmpgt_epi32(texel, _mm_set1_epi32(size - 1)));
    if (_mm_movemask_epi8(outside) != 0) return false;
    *out = (LaneInt)texel;
    return true;
}

// The texel before each lane's bilinear sample point (SampleTexels' i) and the next texel's share of 256
// (its fu), for positions within 2^14 texels of the origin; false when a lane lies further (or is NaN).
[[gnu::always_inline]] inline bool BilinearLanes(const LaneFloat& coordinate, int size, LaneInt* texel,
                                                 LaneInt* weight) {
    const LaneInt fixed = (LaneInt)FixedLanes(coordinate, size);
    if (LanesOf((LaneInt)((LaneUInt)fixed + (1u << 30) >= (1u << 31)))) return false;
    const LaneInt snapped = (((fixed + 128) >> 8) << 8) - 32768;
    *texel = snapped >> 16;
    *weight = (snapped >> 8) & 255;
    return true;
}

// Four lanes' bilinear samples of a 32-bit level where each lane's four texels lie inside it:
// BilinearSums8888's sums, with each lane's weights made once for the quad (the horizontal pair on 16-bit
// lanes, the rows' shares as floats) and taken from there by a shuffle.
[[gnu::always_inline]] inline void BilinearInside8888(const uint8_t* bits, size_t pitch, const LaneInt& i,
                                                      const LaneInt& j, const LaneInt& fu, const LaneInt& fv,
                                                      uint32_t set, LaneVector* out) {
    const __m128i pairs = (__m128i)(fu << 16 | (256 - fu)), alpha = _mm_set1_epi32(int32_t(set));
    const __m128 below = (__m128) __builtin_convertvector(fv, LaneFloat),
                 above = _mm_sub_ps(_mm_set1_ps(256.0f), below);
    __m128 lanes[kShaderLanes];  // b, g, r, a of each lane
    auto lane = [&](auto l) {
        constexpr int kLane = decltype(l)::value, kShuffle = kLane * 0x55;
        const uint8_t* p = bits + size_t(j[kLane]) * pitch + size_t(i[kLane]) * 4;
        lanes[kLane] = BilinearSums8888(p, pitch, _mm_shuffle_epi32(pairs, kShuffle),
                                        _mm_shuffle_ps(above, above, kShuffle),
                                        _mm_shuffle_ps(below, below, kShuffle), alpha);
    };
    lane(std::integral_constant<int, 0>{}), lane(std::integral_constant<int, 1>{});
    lane(std::integral_constant<int, 2>{}), lane(std::integral_constant<int, 3>{});
    _MM_TRANSPOSE4_PS(lanes[0], lanes[1], lanes[2], lanes[3]);
    auto unit = [](__m128 sums) { return UnitLanes((LaneInt)BilinearRound(sums)); };
    out->c[0] = unit(lanes[2]), out->c[1] = unit(lanes[1]), out->c[2] = unit(lanes[0]),
    out->c[3] = unit(lanes[3]);
}
#else
bool TexelsInside(const LaneFloat&, int, LaneInt*) {
    return false;
}
bool BilinearLanes(const LaneFloat&, int, LaneInt*, LaneInt*) {
    return false;
}
#endif

// Texels' lanes one by one. Lanes outside the texture mostly share their coordinate with another lane,
// which then gives its texel.
[[gnu::noinline]] LaneInt TexelsByLane(const LaneFloat& coordinate, DWORD address, int size) {
    int out[kShaderLanes];
    for (int l = 0; l < kShaderLanes; ++l) {
        int same = l;
        for (int k = 0; k < l && same == l; ++k)
            if (coordinate[k] == coordinate[l]) same = k;
        out[l] = same < l ? out[same] : TexelIndex(coordinate[l], address, size);
    }
    return LaneInt{out[0], out[1], out[2], out[3]};
}

// The texel each lane's coordinate points at along one axis (-1 for the border).
[[gnu::always_inline]] inline LaneInt Texels(const LaneFloat& coordinate, DWORD address, int size) {
    LaneInt inside;
    if (TexelsInside(coordinate, size, &inside)) return inside;
    return TexelsByLane(coordinate, address, size);
}

// Lanes of 8-bit channels as the floats kUnitFloats reads them.
void UnitChannels(const ColorLanes& c, LaneVector* out) {
    for (int ch = 0; ch < 4; ++ch) out->c[ch] = UnitLanes((LaneInt)c.c[ch]);
}

// Quad q of a request of several, as a request of its own.
SampleRequest QuadOf(const SampleRequest& r, int q) {
    SampleRequest one = r;
    one.quads = 1;
    for (int a = 0; a < 3; ++a) {
        const int at = q * kQuadStride;
        one.coordinates[a] += at;
        if (one.gradients_x[a]) one.gradients_x[a] += at;
        if (one.gradients_y[a]) one.gradients_y[a] += at;
    }
    return one;
}

// Readers of a 2D level's texels on 8-bit channels: a packed format's through its own decoder, any other's
// through the format's row.
template <D3DFORMAT F>
struct PackedReader {
    static Color At(const ShaderSampler&, const TexelLevel& t, int x, int y) {
        return Decode<F>(t.bits + size_t(y) * size_t(t.row_pitch) + size_t(x) * kPackedBytes<F>);
    }
};
struct RowReader {
    static Color At(const ShaderSampler& s, const TexelLevel& t, int x, int y) {
        return TexelBytes(*s.texels, t.bits, t.row_pitch, x, y);
    }
};

// Whether the sampler's levels are sampled by the texture stages' rule: 2D levels of an 8-bit format.
bool TakesStageRule(const ShaderSampler& s) {
    return !s.volume && FiltersAtEightBits(s.format);
}

// A 2D level of an 8-bit format by the stages' rule.
template <class Reader>
Color StageTexel(const ShaderSampler& s, const TexelLevel& t, float u, float v, bool linear) {
    return SampleTexels<Color>(t.width, t.height, s.address[0], s.address[1], s.border8, linear,
                               TexelFixed(u, t.width), TexelFixed(v, t.height),
                               [&](int x, int y) { return Reader::At(s, t, x, y); });
}

// A texel of a level by its position on each axis, as floats; the border colour where the address modes
// give none.
ColorF FloatTexel(const ShaderSampler& s, const TexelLevel& t, const int64_t* at) {
    const int x = TexelAddress(s.address[0], at[0], t.width), y = TexelAddress(s.address[1], at[1], t.height);
    const int z = s.volume ? TexelAddress(s.address[2], at[2], t.depth) : 0;
    if (x < 0 || y < 0 || z < 0) return s.border;
    return TexelFloats(*s.texels, t.bits + size_t(z) * size_t(t.slice_pitch), t.row_pitch, x, y);
}

// The weighted sum of the 2^dims texels around a sample (corner k is +1 along axis a where bit a of k is
// set), `weight[a]` being the next texel's share of 256 along axis a. At 8 bits the channels are summed
// as integers and rounded as the fixed-function sampler rounds.
ColorF Filter(const ColorF* texels, const int* weight, int dims, bool eight_bits) {
    const int corners = 1 << dims;
    auto share = [&](int k) {
        int64_t w = 1;
        for (int a = 0; a < dims; ++a) w *= (k >> a & 1) ? weight[a] : 256 - weight[a];
        return w;
    };
    float out[4];
    for (int ch = 0; ch < 4; ++ch) {
        auto channel = [&](int k) { return ChannelOf(texels[k], ch); };
        if (eight_bits) {
            int64_t sum = 0;
            for (int k = 0; k < corners; ++k) sum += int64_t(channel(k) * 255.0f + 0.5f) * share(k);
            const int shift = 8 * dims;
            out[ch] = float((sum + (int64_t(1) << (shift - 1))) >> shift) / 255.0f;
        } else {
            double sum = 0;
            for (int k = 0; k < corners; ++k) sum += double(channel(k)) * double(share(k));
            out[ch] = float(sum / double(int64_t(1) << (8 * dims)));
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

template <class Reader>
ColorF SampleLevel(const ShaderSampler& s, int level, const float* coordinate, bool linear) {
    const TexelLevel& t = s.levels[level];
    if (TakesStageRule(s)) return UnitColor(StageTexel<Reader>(s, t, coordinate[0], coordinate[1], linear));
    const int size[3] = {t.width, t.height, t.depth};
    const int dims = s.volume ? 3 : 2;
    int64_t at[3] = {};
    if (!linear) {
        for (int a = 0; a < dims; ++a) at[a] = TexelOf(TexelFixed(coordinate[a], size[a]));
        return FloatTexel(s, t, at);
    }
    // The texel before the sample point (the point half a texel back) and the next one's weight.
    int weight[3] = {};
    for (int a = 0; a < dims; ++a) {
        const int64_t snapped = SnapTexelCoordinate(TexelFixed(coordinate[a], size[a])) - 32768;
        at[a] = snapped >> 16;
        weight[a] = int((snapped >> 8) & 255);
    }
    ColorF texels[8];
    for (int k = 0; k < (1 << dims); ++k) {
        const int64_t corner[3] = {at[0] + (k & 1), at[1] + (k >> 1 & 1), at[2] + (k >> 2 & 1)};
        texels[k] = FloatTexel(s, t, corner);
    }
    return Filter(texels, weight, dims, FiltersAtEightBits(s.format));
}

// log2 of the texels a pixel step covers along the faster axis (as the fixed-function stages measure it:
// the largest gradient of any coordinate), plus the biases; or the given level plus the sampler's bias.
float LevelOfDetail(const ShaderSampler& s, const SampleRequest& r, int lane) {
    if (r.source == LodSource::kGiven) return r.lod[lane] + s.lod_bias;
    const TexelLevel& t = s.levels[0];
    const float size[3] = {float(t.width), float(t.height), float(t.depth)};
    float rho = 0;
    for (int a = 0; a < (s.volume ? 3 : 2); ++a)
        rho = std::max({rho, std::abs((*r.gradients_x[a])[lane]) * size[a],
                        std::abs((*r.gradients_y[a])[lane]) * size[a]});
    return std::log2(rho) + r.lod[lane] + s.lod_bias;
}

template <class Reader>
ColorF SampleLane(const ShaderSampler& s, const SampleRequest& r, int lane) {
    const float coordinate[3] = {(*r.coordinates[0])[lane], (*r.coordinates[1])[lane],
                                 (*r.coordinates[2])[lane]};
    const int last = s.level_count - 1, base = std::min(s.first_level, last);
    // The level of detail only chooses between the filters and among the levels.
    if (s.mip_filter == D3DTEXF_NONE && s.linear_min == s.linear_mag)
        return SampleLevel<Reader>(s, base, coordinate, s.linear_mag);
    const LevelChoice c = ChooseLevels(LevelOfDetail(s, r, lane), s.mip_filter, base, last);
    const bool linear = c.minify ? s.linear_min : s.linear_mag;
    const ColorF a = SampleLevel<Reader>(s, c.first, coordinate, linear);
    if (c.second < 0) return a;
    const ColorF b = SampleLevel<Reader>(s, c.second, coordinate, linear);
    const float f = c.fraction;
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// ---- the ways of sampling a request, one of which BindSampler chooses ----

void SampleNothing(const ShaderSampler&, const SampleRequest& r, LaneVector* out) {
    for (int q = 0; q < r.quads; ++q) out[q] = {{Broadcast(0), Broadcast(0), Broadcast(0), Broadcast(1)}};
}

// Lanes of texel (x, y) of a 2D level of an 8-bit packed format, the border colour where x or y is -1.
template <D3DFORMAT F>
[[gnu::always_inline]] inline ColorLanes PackedTexels(const ShaderSampler& s, const TexelLevel& t,
                                                      const LaneInt& x, const LaneInt& y) {
    auto texel = [&](int l) {
        return t.bits + size_t(y[l]) * size_t(t.row_pitch) + size_t(x[l]) * kPackedBytes<F>;
    };
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        const uint32_t border = ArgbFromColor(s.border8), set = F == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
        auto word = [&](int l) {
            if (x[l] < 0 || y[l] < 0) return border;
            uint32_t w;
            std::memcpy(&w, texel(l), 4);
            return w | set;
        };
        // Built from the words in registers: read back from memory as one, four stores would stall it.
        return ArgbLanes(LaneUInt{word(0), word(1), word(2), word(3)});
    } else {
        Color c[kShaderLanes];
        for (int l = 0; l < kShaderLanes; ++l) c[l] = x[l] < 0 || y[l] < 0 ? s.border8 : Decode<F>(texel(l));
        return ColorsOnLanes(c);
    }
}

#if defined(__x86_64__)
// Two quads' lanes at once: quad q's coordinates, then quad q + 1's.
[[gnu::target("avx2")]] inline __m256 PairOf(const LaneFloat* coordinate) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256((__m128)coordinate[0]),
                                (__m128)coordinate[kQuadStride], 1);
}

// Two halves of four 32-bit lanes as eight.
[[gnu::target("avx2")]] inline __m256i Joined(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// FixedLanes of four lanes on doubles (a size that is not a power of two): the whole parts, and the lanes
// rounded up and down as all-ones 32-bit lanes.
[[gnu::target("avx2")]] inline __m128i FixedHalf(__m128 c, int size, __m128i* up, __m128i* down) {
    const __m256d v = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(c), _mm256_set1_pd(double(size))),
                                    _mm256_set1_pd(65536.0));
    const __m128i whole = _mm256_cvttpd_epi32(v);
    const __m256d fraction = _mm256_sub_pd(v, _mm256_cvtepi32_pd(whole));
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    *up = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(_mm256_cmp_pd(fraction, _mm256_set1_pd(0.5), _CMP_GE_OQ)), even));
    *down = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(_mm256_cmp_pd(fraction, _mm256_set1_pd(-0.5), _CMP_LE_OQ)), even));
    return whole;
}

// FixedLanes on eight lanes: the same steps, on floats for a size that is a power of two (every size unless
// kAnySize), else on doubles.
template <bool kAnySize>
[[gnu::target("avx2")]] inline __m256i WideFixed(__m256 c, int size) {
    __m256i whole, up, down;
    if (!kAnySize || (size & (size - 1)) == 0) {
        const __m256 v = _mm256_mul_ps(c, _mm256_set1_ps(float(size) * 65536.0f));
        whole = _mm256_cvttps_epi32(v);
        const __m256 fraction = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
        up = _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
        down = _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
    } else {
        __m128i up_low, down_low, up_high, down_high;
        const __m128i low = FixedHalf(_mm256_castps256_ps128(c), size, &up_low, &down_low),
                      high = FixedHalf(_mm256_extractf128_ps(c, 1), size, &up_high, &down_high);
        whole = Joined(low, high), up = Joined(up_low, up_high), down = Joined(down_low, down_high);
    }
    return _mm256_add_epi32(_mm256_sub_epi32(whole, up), down);
}

// Lanes of `texel` below `low` or above `high`.
[[gnu::target("avx2")]] inline __m256i Beyond(__m256i texel, int low, int high) {
    return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(low), texel),
                           _mm256_cmpgt_epi32(texel, _mm256_set1_epi32(high)));
}

// TexelsInside of two quads' lanes at once; lanes that land outside (or, on a size that is not a power of
// two, that the float rule is not sure of) are set in `outside`.
[[gnu::target("avx2")]] inline __m256i WideTexels(const LaneFloat* coordinate, int size, __m256i* outside) {
    if ((size & (size - 1)) != 0) return PointTexelLanes8(PairOf(coordinate), size, outside);
    const __m256i fixed = WideFixed<false>(PairOf(coordinate), size);
    const __m256i texel = _mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(128)), 16);
    *outside = _mm256_or_si256(*outside, Beyond(texel, 0, size - 1));
    return texel;
}

// Eight lanes' 8-bit channels as kUnitFloats reads them.
[[gnu::target("avx2")]] inline __m256 WideUnits(__m256 channel) {
    return _mm256_div_ps(channel, _mm256_set1_ps(255.0f));
}

// Two quads' lanes of one channel to their quads.
[[gnu::target("avx2")]] inline void StorePair(__m256 lanes, int channel, LaneVector* out) {
    out[0].c[channel] = (LaneFloat)_mm256_castps256_ps128(lanes);
    out[1].c[channel] = (LaneFloat)_mm256_extractf128_ps(lanes, 1);
}

// Channel `channel` (r, g, b, a: bytes 2, 1, 0, 3 of 0xAARRGGBB) of eight words, as floats.
[[gnu::target("avx2")]] inline __m256 WideChannel(__m256i words, int channel) {
    const int byte = ChannelByte(channel);
    // Byte `byte` of each dword to its low byte, zeros (0x80) above it.
    const __m256i pick = _mm256_add_epi32(_mm256_set1_epi32(int32_t(0x80808000u | uint32_t(byte))),
                                          _mm256_setr_epi32(0, 4, 8, 12, 0, 4, 8, 12));
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, pick));
}

// Point samples of a 32-bit level two quads at a time, from quad q on, while every lane of a pair lands
// inside the level (and, on a size that is not a power of two, clear of texel edges): the pair's eight
// words gathered at once, `set` or-ed into each. Returns the quad it stopped at: the first of a pair with
// a lane outside, or the last odd one.
[[gnu::target("avx2")]] int PointPairs8888(const TexelLevel& level, const LaneFloat* u, const LaneFloat* v,
                                           int q, int quads, uint32_t set, LaneVector* out) {
    const TexelLevel t = level;  // kept in registers across the stores to `out`
    const __m256i pitch = _mm256_set1_epi32(t.row_pitch), ones = _mm256_set1_epi32(int32_t(set));
    for (; q + 2 <= quads; q += 2) {
        __m256i outside = _mm256_setzero_si256();
        const __m256i x = WideTexels(u + q * kQuadStride, t.width, &outside),
                      y = WideTexels(v + q * kQuadStride, t.height, &outside);
        if (!_mm256_testz_si256(outside, outside)) break;
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, 2));
        const __m256i w =
            _mm256_or_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(t.bits), at, 1), ones);
        for (int ch = 0; ch < 4; ++ch) StorePair(WideUnits(WideChannel(w, ch)), ch, &out[q]);
    }
    return q;
}

// BilinearLanes of two quads' lanes at once: the texel before each lane's sample point and the next one's
// share of 256; lanes too far out, or whose four texels are not all inside the level, are set in `outside`.
[[gnu::target("avx2")]] inline __m256i WideBilinear(const LaneFloat* coordinate, int size, __m256i* share,
                                                    __m256i* outside) {
    const __m256i fixed = WideFixed<true>(PairOf(coordinate), size);
    const __m256i snapped = _mm256_sub_epi32(
        _mm256_slli_epi32(_mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(128)), 8), 8),
        _mm256_set1_epi32(32768));
    const __m256i texel = _mm256_srai_epi32(snapped, 16);
    *share = _mm256_and_si256(_mm256_srai_epi32(snapped, 8), _mm256_set1_epi32(255));
    *outside = _mm256_or_si256(
        *outside, _mm256_or_si256(Beyond(fixed, -(1 << 30), (1 << 30) - 1), Beyond(texel, 0, size - 2)));
    return texel;
}

// Bilinear samples of a 32-bit level two quads at a time, from quad q on, while every lane's four texels
// of a pair lie inside the level: the stage blocks' weighing (BilinearEight8888) of the pair's eight
// positions, then its words' channels to the quads. Returns the quad it stopped at, as PointPairs8888 does.
[[gnu::target("avx2")]] int BilinearPairs8888(const TexelLevel& level, const LaneFloat* u, const LaneFloat* v,
                                              int q, int quads, uint32_t set, LaneVector* out) {
    const TexelLevel t = level;  // kept in registers across the stores to `out`
    const __m256i pitch = _mm256_set1_epi32(t.row_pitch);
    for (; q + 2 <= quads; q += 2) {
        __m256i outside = _mm256_setzero_si256();
        __m256i fu, fv;
        const __m256i i = WideBilinear(u + q * kQuadStride, t.width, &fu, &outside),
                      j = WideBilinear(v + q * kQuadStride, t.height, &fv, &outside);
        if (!_mm256_testz_si256(outside, outside)) break;
        alignas(32) uint32_t offset[8], su[8], sv[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                           _mm256_add_epi32(_mm256_mullo_epi32(j, pitch), _mm256_slli_epi32(i, 2)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(su), fu);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sv), fv);
        const __m256i w = BilinearEight8888(t.bits, size_t(t.row_pitch), offset, su, sv, set);
        for (int ch = 0; ch < 4; ++ch) StorePair(WideUnits(WideChannel(w, ch)), ch, &out[q]);
    }
    return q;
}
#else
// Without AVX2's lanes no quads go in pairs.
int PointPairs8888(const TexelLevel&, const LaneFloat*, const LaneFloat*, int q, int, uint32_t, LaneVector*) {
    return q;
}
int BilinearPairs8888(const TexelLevel&, const LaneFloat*, const LaneFloat*, int q, int, uint32_t,
                      LaneVector*) {
    return q;
}
#endif

// One quad by the stages' point rule, with the format's decoder inlined.
template <D3DFORMAT F>
[[gnu::always_inline]] inline void PointQuad(const ShaderSampler& s, const TexelLevel& t, const LaneFloat& u,
                                             const LaneFloat& v, LaneVector* out) {
    LaneInt x, y;
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        // Every lane inside the texture: its words read as they are, with no border to choose.
        if (TexelsInside(u, t.width, &x) && TexelsInside(v, t.height, &y)) {
            const uint32_t set = F == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
            auto word = [&](int l) {
                uint32_t w;
                std::memcpy(&w, t.bits + size_t(y[l]) * size_t(t.row_pitch) + size_t(x[l]) * 4, 4);
                return w | set;
            };
            UnitChannels(ArgbLanes(LaneUInt{word(0), word(1), word(2), word(3)}), out);
            return;
        }
    }
    x = Texels(u, s.address[0], t.width), y = Texels(v, s.address[1], t.height);
    UnitChannels(PackedTexels<F>(s, t, x, y), out);
}

// Whether a level's texels can be gathered by 32-bit offsets from its first, two quads at a time.
bool GathersPairs(const TexelLevel& t) {
    return t.width > 0 && t.height > 0 && t.row_pitch > 0 && int64_t(t.row_pitch) * t.height <= INT32_MAX;
}

// The address mode's texel for each lane's position along one axis (-1 for the border).
[[gnu::always_inline]] inline LaneInt AddressLanes(DWORD address, const LaneInt& i, int size) {
    const LaneInt inside = (i >= 0) & (i < size);
    if (!LanesOf(~inside)) return i;
    return LaneInt{TexelAddress(address, i[0], size), TexelAddress(address, i[1], size),
                   TexelAddress(address, i[2], size), TexelAddress(address, i[3], size)};
}

// Bilinear's sums on float lanes, where every one of them is an integer below 2^24 and so exact: a
// channel of the four texels weighted by fu and fv (shares of 256), rounded to 8 bits.
[[gnu::always_inline]] inline LaneInt BilinearChannel(const LaneUInt& c00, const LaneUInt& c10,
                                                      const LaneUInt& c01, const LaneUInt& c11,
                                                      const LaneFloat* fu, const LaneFloat* fv) {
    auto f = [](const LaneUInt& c) { return __builtin_convertvector((LaneInt)c, LaneFloat); };
    const LaneFloat top = f(c00) * fu[0] + f(c10) * fu[1], bottom = f(c01) * fu[0] + f(c11) * fu[1];
    return __builtin_convertvector((top * fv[0] + bottom * fv[1] + 32768.0f) * (1.0f / 65536.0f), LaneInt);
}

// One quad by the bilinear filter, by the stages' rule on lanes, with the format's decoder inlined; a quad
// whose coordinates lie far outside the texture goes lane by lane.
template <D3DFORMAT F>
[[gnu::always_inline]] inline void BilinearQuad(const ShaderSampler& s, const TexelLevel& t,
                                                const LaneFloat& u, const LaneFloat& v, LaneVector* out) {
    LaneInt i{}, j{}, wu{}, wv{};  // BilinearLanes sets them where it succeeds (gcc -O1 cannot tell)
    if (!BilinearLanes(u, t.width, &i, &wu) || !BilinearLanes(v, t.height, &j, &wv)) {
        for (int l = 0; l < kShaderLanes; ++l)
            Store(UnitColor(StageTexel<PackedReader<F>>(s, t, u[l], v[l], true)), l, out);
        return;
    }
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
#if defined(__SSE2__)
        const LaneInt inside = (i >= 0) & (i < t.width - 1) & (j >= 0) & (j < t.height - 1);
        if (!LanesOf(~inside)) {
            BilinearInside8888(t.bits, size_t(t.row_pitch), i, j, wu, wv,
                               F == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0, out);
            return;
        }
#endif
    }
    const LaneInt x0 = AddressLanes(s.address[0], i, t.width),
                  x1 = AddressLanes(s.address[0], i + 1, t.width);
    const LaneInt y0 = AddressLanes(s.address[1], j, t.height),
                  y1 = AddressLanes(s.address[1], j + 1, t.height);
    const ColorLanes c00 = PackedTexels<F>(s, t, x0, y0), c10 = PackedTexels<F>(s, t, x1, y0),
                     c01 = PackedTexels<F>(s, t, x0, y1), c11 = PackedTexels<F>(s, t, x1, y1);
    const LaneFloat fu[2] = {256.0f - __builtin_convertvector(wu, LaneFloat),
                             __builtin_convertvector(wu, LaneFloat)};
    const LaneFloat fv[2] = {256.0f - __builtin_convertvector(wv, LaneFloat),
                             __builtin_convertvector(wv, LaneFloat)};
    for (int ch = 0; ch < 4; ++ch)
        out->c[ch] = UnitLanes(BilinearChannel(c00.c[ch], c10.c[ch], c01.c[ch], c11.c[ch], fu, fv));
}

// One quad of a one-level request, by the bilinear filter where kLinear, else the point filter.
template <D3DFORMAT F, bool kLinear>
[[gnu::always_inline]] inline void OneLevelQuad(const ShaderSampler& s, const TexelLevel& t,
                                                const SampleRequest& r, int q, LaneVector* out) {
    const LaneFloat &u = r.coordinates[0][q * kQuadStride], &v = r.coordinates[1][q * kQuadStride];
    if constexpr (kLinear)
        BilinearQuad<F>(s, t, u, v, &out[q]);
    else
        PointQuad<F>(s, t, u, v, &out[q]);
}

// The same out of line, for the few quads the wider path leaves.
template <D3DFORMAT F, bool kLinear>
[[gnu::noinline]] void OneLevelQuadLeft(const ShaderSampler& s, const TexelLevel& t, const SampleRequest& r,
                                        int q, LaneVector* out) {
    OneLevelQuad<F, kLinear>(s, t, r, q, out);
}

// One level and one filter whatever the level of detail, by the stages' rule, the bilinear filter where
// kLinear, with the format's decoder inlined. With kLanes of 8 or 16 (32-bit levels), the quads go two at
// a time on AVX2's lanes, or four at a time on AVX-512's where its sides are powers of two, where they
// can, the rest one at a time; a level they cannot go on takes the SSE2 path.
template <D3DFORMAT F, int kLanes, bool kLinear>
void OneLevelQuads(const ShaderSampler& s, const SampleRequest& r, LaneVector* out) {
    // A copy, which the loop keeps in registers (its stores to `out` might otherwise alias it).
    const TexelLevel t = s.levels[std::min(s.first_level, s.level_count - 1)];
    if constexpr (kLanes > 4) {
        if (!GathersPairs(t)) return OneLevelQuads<F, 4, kLinear>(s, r, out);
        const uint32_t set = F == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
        const LaneFloat *u = r.coordinates[0], *v = r.coordinates[1];
        for (int q = 0; q < r.quads;) {
            int next = q, end = r.quads;
            if constexpr (kLanes == 16) {
                next = (kLinear ? BilinearGroups8888 : PointGroups8888)(t, u, v, q, r.quads, set, out);
                // A group with a lane outside goes in pairs, and the groups go on after it.
                end = std::min(r.quads, next + 4);
            }
            next = (kLinear ? BilinearPairs8888 : PointPairs8888)(t, u, v, next, end, set, out);
            if (next == q) OneLevelQuadLeft<F, kLinear>(s, t, r, q++, out);
            q = std::max(q, next);
        }
    } else {
        for (int q = 0; q < r.quads; ++q) OneLevelQuad<F, kLinear>(s, t, r, q, out);
    }
}

template <D3DFORMAT F, int kLanes>
SampleFunction OneLevelQuadsFor(bool linear) {
    return linear ? OneLevelQuads<F, kLanes, true> : OneLevelQuads<F, kLanes, false>;
}

// The lanes a 32-bit level is sampled on: AVX-512's only where its sides are powers of two.
int LanesFor(const TexelLevel& t) {
    const int lanes = SamplingLanes();
    const bool powers = (t.width & (t.width - 1)) == 0 && (t.height & (t.height - 1)) == 0;
    return lanes == 16 && !powers ? 8 : lanes;
}

// One level and one filter whatever the level of detail, by the stages' rule, lane by lane.
template <class Reader>
void StageLanes(const ShaderSampler& s, const SampleRequest& r, LaneVector* out) {
    const TexelLevel& t = s.levels[std::min(s.first_level, s.level_count - 1)];
    for (int q = 0; q < r.quads; ++q) {
        const LaneFloat &u = r.coordinates[0][q * kQuadStride], &v = r.coordinates[1][q * kQuadStride];
        for (int l = 0; l < kShaderLanes; ++l)
            Store(UnitColor(StageTexel<Reader>(s, t, u[l], v[l], s.linear_mag)), l, &out[q]);
    }
}

// Lane by lane: the level of detail, the levels and the filters.
template <class Reader>
void LevelLanes(const ShaderSampler& s, const SampleRequest& request, LaneVector* out) {
    for (int q = 0; q < request.quads; ++q) {
        const SampleRequest r = QuadOf(request, q);
        for (int l = 0; l < kShaderLanes; ++l) Store(SampleLane<Reader>(s, r, l), l, &out[q]);
    }
}

template <class Reader>
SampleFunction ChooseFor(const ShaderSampler& s) {
    return TakesStageRule(s) && !TakesLevelOfDetail(s) ? StageLanes<Reader> : LevelLanes<Reader>;
}

SampleFunction Choose(const ShaderSampler& s) {
    if (s.level_count == 0) return SampleNothing;
    SampleFunction chosen = ChooseFor<RowReader>(s);
    DispatchColorFormat(s.format, [&](auto format) {
        constexpr D3DFORMAT F = decltype(format)::value;
        chosen = ChooseFor<PackedReader<F>>(s);
        if (chosen != StageLanes<PackedReader<F>>) return;
        if constexpr (F != D3DFMT_A8R8G8B8 && F != D3DFMT_X8R8G8B8) {
            chosen = OneLevelQuadsFor<F, 4>(s.linear_mag);
        } else {
            const int lanes = LanesFor(s.levels[std::min(s.first_level, s.level_count - 1)]);
            chosen = lanes == 16  ? OneLevelQuadsFor<F, 16>(s.linear_mag)
                     : lanes == 8 ? OneLevelQuadsFor<F, 8>(s.linear_mag)
                                  : OneLevelQuadsFor<F, 4>(s.linear_mag);
        }
    });
    return chosen;
}

}  // namespace

void AllowSamplingLanes(int lanes) {
    sampling_lanes_allowed = lanes;
}

void AllowWideSampling(bool allowed) {
    AllowSamplingLanes(allowed ? 16 : 4);
}

void SetSamplerStates(const DWORD* states, ShaderSampler* s) {
    s->address[0] = states[D3DSAMP_ADDRESSU];
    s->address[1] = states[D3DSAMP_ADDRESSV];
    s->address[2] = states[D3DSAMP_ADDRESSW];
    s->border8 = ColorFromArgb(states[D3DSAMP_BORDERCOLOR]);
    s->border = UnitColor(s->border8);
    s->linear_mag = states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    s->linear_min = states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    s->mip_filter = std::min<DWORD>(states[D3DSAMP_MIPFILTER], D3DTEXF_LINEAR);
    s->first_level = int(std::min<DWORD>(states[D3DSAMP_MAXMIPLEVEL], kMaxTextureLevels));
    std::memcpy(&s->lod_bias, &states[D3DSAMP_MIPMAPLODBIAS], 4);
    if (!std::isfinite(s->lod_bias)) s->lod_bias = 0;
}

void BindSampler(const SamplerTexture& texture, const DWORD* states, ShaderSampler* s) {
    static_cast<SamplerTexture&>(*s) = texture;
    SetSamplerStates(states, s);
    s->texels = &FormatOf(s->format);
    s->sample = Choose(*s);
}

void ChooseAndSample(const ShaderSampler& s, const SampleRequest& request, LaneVector* out) {
    ShaderSampler chosen = s;
    chosen.texels = &FormatOf(s.format);
    chosen.sample = Choose(chosen);
    chosen.sample(chosen, request, out);
}

}  // namespace d3d9
