// The texture stages' sampler, and the rule both samplers sample a 2D level by: point and bilinear
// sampling with wrap, mirror, clamp, border and mirror-once addressing. Coordinates are texel positions
// with 16 fraction bits, resolved to 1/256 texel first (texel_coordinates.h); texel i covers [i, i + 1), so
// point sampling takes floor(u). Texels of at most 8 bits a channel are filtered as integers; a draw with
// wider formats filters floats by the same weights.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/texel_address.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

struct SurfaceStore;

constexpr int kMaxTextureLevels = 16;

struct SamplerSetup {
    // The level sampled, null when no texture is bound: the largest one allowed (D3DSAMP_MAXMIPLEVEL)
    // until a primitive's level of detail chooses one (StageLevelsFor).
    const SurfaceStore* texture = nullptr;
    DWORD address_u = D3DTADDRESS_WRAP, address_v = D3DTADDRESS_WRAP;
    Color border;
    bool linear_mag = false, linear_min = false;
    // The texture's levels (level 0 first; none: `texture` alone) and the states that choose among them.
    const SurfaceStore* const* levels = nullptr;
    int level_count = 0;
    DWORD mip_filter = D3DTEXF_NONE;
    int first_level = 0;  // D3DSAMP_MAXMIPLEVEL: the largest level sampled
    float lod_bias = 0;   // D3DSAMP_MIPMAPLODBIAS
    // A second level blended into `texture`'s texels by the linear mip filter, by `second_weight` 256ths.
    const SurfaceStore* second = nullptr;
    int second_weight = 0;
};

// A stage's texture as a draw binds it: its levels, level 0 first (none: no texture).
struct StageTexture {
    const SurfaceStore* levels[kMaxTextureLevels] = {};
    int level_count = 0;
};

// The levels a level of detail samples, and its filter, by texld's rule: above 0 the texture is minified;
// the point mip filter takes the nearest level, the linear one the two around it and the fraction of the
// way between them; levels above `base` (D3DSAMP_MAXMIPLEVEL) are not taken, nor any past `last`.
struct LevelChoice {
    bool minify = false;
    int first = 0, second = -1;  // second: -1 for none
    float fraction = 0;          // of the second level
};
inline LevelChoice ChooseLevels(float lod, DWORD mip_filter, int base, int last) {
    if (!(lod > -32.0f)) lod = -32.0f;  // and NaN
    lod = std::min(lod, 32.0f);
    const bool minify = lod > 0;
    if (!minify || mip_filter == D3DTEXF_NONE) return {minify, base, -1, 0};
    if (mip_filter == D3DTEXF_POINT)
        return {true, std::clamp(int(std::floor(lod + 0.5f)), base, last), -1, 0};
    const float limited = std::max(lod, float(base));
    const int whole = int(std::floor(limited));
    if (whole >= last) return {true, last, -1, 0};
    return {true, whole, whole + 1, limited - float(whole)};
}

// What a stage samples for a primitive whose texture coordinates move `texels` texels of level 0 a pixel
// along the faster axis: the level (and a second one blended in by 256ths), and whether it is minified.
struct StageLevels {
    const SurfaceStore* texture;
    const SurfaceStore* second;
    int second_weight;
    bool minify;
};
StageLevels StageLevelsFor(const SamplerSetup& s, double texels);
// The sampler sampling `levels` in place of its own.
inline SamplerSetup WithLevels(const SamplerSetup& s, const StageLevels& levels) {
    SamplerSetup out = s;
    out.texture = levels.texture;
    out.second = levels.second;
    out.second_weight = levels.second_weight;
    return out;
}
// The sampler of a blended pair's second level alone.
inline SamplerSetup SecondLevel(const SamplerSetup& s) {
    SamplerSetup out = s;
    out.texture = s.second;
    out.second = nullptr;
    return out;
}
// A blended pair's texels: the second weighed by `weight` 256ths, rounded.
inline Color MixLevels(const Color& a, const Color& b, int weight) {
    auto mix = [weight](int x, int y) { return (x * (256 - weight) + y * weight + 128) >> 8; };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}
inline ColorF MixLevels(const ColorF& a, const ColorF& b, int weight) {
    const float w = float(weight) / 256.0f;
    return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w, a.a + (b.a - a.a) * w};
}

// A block of 2x2 quads, a pixel a lane: quad q's lane l is block lane q x 4 + l.
constexpr int kBlockQuads = 4, kBlockLanes = kBlockQuads * kShaderLanes;
typedef int32_t BlockInt __attribute__((vector_size(kBlockLanes * 4)));
typedef uint32_t BlockUInt __attribute__((vector_size(kBlockLanes * 4)));

// A colour on each lane of a block, 8-bit channels.
struct ColorBlock {
    BlockInt r, g, b, a;
};
inline ColorBlock BroadcastColor(Color c) {
    return {BlockInt{} + c.r, BlockInt{} + c.g, BlockInt{} + c.b, BlockInt{} + c.a};
}

// The texel at (u, v); white without a texture.
Color SampleStage(const SamplerSetup& s, int64_t u, int64_t v, bool minify);
// SampleStage at a block's kBlockLanes positions.
ColorBlock SampleStageBlock(const SamplerSetup& s, const int64_t* u, const int64_t* v, bool minify);
// SampleStageBlock's texels of a 32-bit texture as 0xAARRGGBB words (false, and nothing sampled, for a
// texture of another format or none).
bool SampleStageWords(const SamplerSetup& s, const int64_t* u, const int64_t* v, bool minify, BlockUInt* out);
// Whether the block samplers may take paths on AVX2's wider lanes where the processor has them (on unless
// turned off; they give the same words as the SSE2 paths, which turning them off leaves).
void AllowWideStageSampling(bool allowed);
ColorF SampleStageFloat(const SamplerSetup& s, int64_t u, int64_t v, bool minify);
// The texel (x, y) of a stored texture level on 8-bit channels (block formats decoded).
Color FetchTexel8(const SurfaceStore& texture, int x, int y);

// The four texels weighted by the next texel's share of 256 along each axis: 8-bit channels rounded as
// integers, float channels exactly.
inline Color Bilinear(const Color& c00, const Color& c10, const Color& c01, const Color& c11, int fu,
                      int fv) {
    auto mix = [&](int a, int b, int c, int d) {
        int top = a * (256 - fu) + b * fu;
        int bottom = c * (256 - fu) + d * fu;
        return (top * (256 - fv) + bottom * fv + 32768) >> 16;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}
inline ColorF Bilinear(const ColorF& c00, const ColorF& c10, const ColorF& c01, const ColorF& c11, int fu,
                       int fv) {
    const float wu = float(fu) / 256.0f, wv = float(fv) / 256.0f;
    auto mix = [&](float a, float b, float c, float d) {
        const float top = a + (b - a) * wu, bottom = c + (d - c) * wu;
        return top + (bottom - top) * wv;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}

#if defined(__SSE2__)
// Bilinear's sums (before its rounding) of the 2x2 32-bit texels at p (the first of the top row; the
// bottom row `pitch` bytes on), as floats b, g, r, a: a row's two texels read as one word, their channels
// paired on 16-bit lanes and weighed by `pair` (256 - fu, fu on each 32-bit lane) in one multiply-add, the
// rows by `above` and `below` (256 - fv, fv on every lane) on floats, exact since every sum is an integer
// below 2^24. `alpha` is or-ed into each texel (the alpha of X8R8G8B8).
[[gnu::always_inline]] inline __m128 BilinearSums8888(const uint8_t* p, size_t pitch, __m128i pair,
                                                      __m128 above, __m128 below, __m128i alpha) {
    auto row = [&](const uint8_t* at) {
        const __m128i texels = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), alpha);
        const __m128i paired =
            _mm_unpacklo_epi8(_mm_unpacklo_epi8(texels, _mm_srli_si128(texels, 4)), _mm_setzero_si128());
        return _mm_cvtepi32_ps(_mm_madd_epi16(paired, pair));
    };
    return _mm_add_ps(_mm_mul_ps(row(p), above), _mm_mul_ps(row(p + pitch), below));
}
// The same by the next texel's shares fu and fv of 256, `set` or-ed into each texel.
[[gnu::always_inline]] inline __m128 BilinearSums8888(const uint8_t* p, size_t pitch, int fu, int fv,
                                                      uint32_t set) {
    return BilinearSums8888(p, pitch, _mm_set1_epi32(fu << 16 | (256 - fu)), _mm_set1_ps(float(256 - fv)),
                            _mm_set1_ps(float(fv)), _mm_set1_epi32(int32_t(set)));
}
// Bilinear's rounding of such sums to 8-bit values.
inline __m128i BilinearRound(__m128 sums) {
    return _mm_cvttps_epi32(
        _mm_mul_ps(_mm_add_ps(sums, _mm_set1_ps(32768.0f)), _mm_set1_ps(1.0f / 65536.0f)));
}
#endif

// The texel at (u, v) of a 2D level of width x height, point or bilinear, under the address modes:
// fetch(x, y) reads texel (x, y); `border` where the modes give none.
template <typename C, typename Fetch>
C SampleTexels(int width, int height, DWORD address_u, DWORD address_v, const C& border, bool linear,
               int64_t u, int64_t v, Fetch fetch) {
    auto texel = [&](int64_t i, int64_t j) {
        const int x = TexelAddress(address_u, i, width), y = TexelAddress(address_v, j, height);
        return x < 0 || y < 0 ? border : C(fetch(x, y));
    };
    if (!linear) return texel(TexelOf(u), TexelOf(v));
    const int64_t su = SnapTexelCoordinate(u) - 32768, sv = SnapTexelCoordinate(v) - 32768;
    const int64_t i = su >> 16, j = sv >> 16;
    const int fu = int((su >> 8) & 255), fv = int((sv >> 8) & 255);
    return Bilinear(texel(i, j), texel(i + 1, j), texel(i, j + 1), texel(i + 1, j + 1), fu, fv);
}

}  // namespace d3d9
