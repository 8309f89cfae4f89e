// The fast paths' rows of consecutive texels on SSE2 lanes: copies and alpha blends onto R5G6B5 and
// X8R8G8B8 rows. The R5G6B5 write of 8-bit channels is the quantisation of pixel_format.h,
// (v * max + 127) / 255, with the division by 255 as (x + 1 + (x >> 8)) >> 8, exact for the sums it meets
// (below 2^14).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/texture/wide_units.h"

namespace d3d9 {

#if defined(__SSE2__)

// Div255 of sums below 65535 on 16-bit lanes: (x + 1 + (x >> 8)) >> 8.
inline __m128i Div255Lanes(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// The 8-bit reading of n-bit fields (Expand5, Expand6): (v * 255 + max / 2) / max, the division a high
// product (by 33826 over 2^20 for 31, by 16645 over 2^20 for 63).
inline __m128i ExpandLanes(__m128i v, int max) {
    const __m128i x =
        _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(255)), _mm_set1_epi16(int16_t(max / 2)));
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(max == 31 ? 33826 : 16645))), 4);
}

inline __m128i QuantizeLanes(__m128i v, int max) {
    return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(int16_t(max))), _mm_set1_epi16(127)));
}

// Eight A8R8G8B8 texels (two vectors of four) as R5G6B5 pixels, and their alphas on 16-bit lanes.
inline __m128i Texels565(__m128i low, __m128i high, __m128i* alpha) {
    const __m128i byte = _mm_set1_epi32(255);
    auto channel = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                               _mm_and_si128(_mm_srli_epi32(high, shift), byte));
    };
    *alpha = _mm_packs_epi32(_mm_srli_epi32(low, 24), _mm_srli_epi32(high, 24));
    const __m128i r = QuantizeLanes(channel(16), 31), g = QuantizeLanes(channel(8), 63),
                  b = QuantizeLanes(channel(0), 31);
    return _mm_or_si128(_mm_slli_epi16(r, 11), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

// Consecutive A8R8G8B8 texels written to an R5G6B5 row where their alpha lies in [alphaLo, alphaHi];
// returns how many pixels were handled: all of a row of at least 8, whose last step overlaps the one
// before it (a pixel written again gets the same value), else none.
inline int WriteTexels565(const uint8_t* texels, int n, int alphaLo, int alphaHi, uint8_t* dst) {
    if (n < 8) return 0;
    const __m128i below = _mm_set1_epi16(int16_t(alphaLo - 1)), above = _mm_set1_epi16(int16_t(alphaHi + 1));
    auto step = [&](int at) {
        __m128i alpha;
        const __m128i out =
            Texels565(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at * 4)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at * 4 + 16)), &alpha);
        const __m128i pass = _mm_and_si128(_mm_cmpgt_epi16(alpha, below), _mm_cmplt_epi16(alpha, above));
        __m128i* to = reinterpret_cast<__m128i*>(dst + at * 2);
        const __m128i d = _mm_loadu_si128(to);
        _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, d)));
    };
    for (int i = 0; i + 8 < n; i += 8) step(i);
    step(n - 8);
    return n;
}

// What the alphas of a group of texels let a blend skip: alphas all 0 leave every pixel as the blend
// reads it, and alphas all 255 under a full alpha scale make the blend a store. `any` is the group's
// texels or-ed together, `all` and-ed together.
enum class TexelAlphas { kMixed, kClear, kOpaque };

inline TexelAlphas AlphasOf(__m128i any, __m128i all) {
    const __m128i set = _mm_set1_epi32(int32_t(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, set), _mm_setzero_si128())) == 0xFFFF)
        return TexelAlphas::kClear;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, set), set)) == 0xFFFF)
        return TexelAlphas::kOpaque;
    return TexelAlphas::kMixed;
}

// Consecutive A8R8G8B8 texels blended onto an R5G6B5 row by their alpha times alphaScale / 255 (alpha
// blending: Div255(s * a + d * (255 - a)) on each channel read at 8 bits), where that alpha lies in
// [alphaLo, alphaHi]; returns how many pixels were handled (a multiple of 8).
inline int BlendTexels565(const uint8_t* texels, int n, int alphaScale, int alphaLo, int alphaHi,
                          uint8_t* dst) {
    const __m128i below = _mm_set1_epi16(int16_t(alphaLo - 1)), above = _mm_set1_epi16(int16_t(alphaHi + 1));
    const __m128i byte = _mm_set1_epi32(255), full = _mm_set1_epi16(255);
    const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
    // Alpha 0 blends each channel back to itself; alpha 255 (passed only when alphaHi is 255) stores.
    const bool stores = alphaScale == 255 && alphaHi == 255;
    auto step = [&](int at) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at * 4));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at * 4 + 16));
        const TexelAlphas alphas = AlphasOf(_mm_or_si128(low, high), _mm_and_si128(low, high));
        if (alphas == TexelAlphas::kClear || (alphas == TexelAlphas::kOpaque && alphaScale == 255)) {
            __m128i unused;
            if (alphas == TexelAlphas::kOpaque && stores)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at * 2), Texels565(low, high, &unused));
            return;
        }
        auto channel = [&](int shift) {
            return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                                   _mm_and_si128(_mm_srli_epi32(high, shift), byte));
        };
        const __m128i a = Div255Lanes(_mm_mullo_epi16(channel(24), _mm_set1_epi16(int16_t(alphaScale))));
        const __m128i keep = _mm_sub_epi16(full, a);
        __m128i* to = reinterpret_cast<__m128i*>(dst + at * 2);
        const __m128i d = _mm_loadu_si128(to);
        auto blend = [&](__m128i s, __m128i t) {
            return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(t, keep)));
        };
        const __m128i r = blend(channel(16), ExpandLanes(_mm_srli_epi16(d, 11), 31));
        const __m128i g = blend(channel(8), ExpandLanes(_mm_and_si128(_mm_srli_epi16(d, 5), six), 63));
        const __m128i b = blend(channel(0), ExpandLanes(_mm_and_si128(d, five), 31));
        const __m128i out =
            _mm_or_si128(_mm_slli_epi16(QuantizeLanes(r, 31), 11),
                         _mm_or_si128(_mm_slli_epi16(QuantizeLanes(g, 63), 5), QuantizeLanes(b, 31)));
        const __m128i pass = _mm_and_si128(_mm_cmpgt_epi16(a, below), _mm_cmplt_epi16(a, above));
        _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, d)));
    };
    // Blending twice is not blending once: no step overlaps another.
    int i = 0;
    for (; i + 8 <= n; i += 8) step(i);
    return i;
}

// Four texels stored as X8R8G8B8 pixels at `to` where their alpha (255 when `opaque`) lies in the range
// (below, above).
inline void StoreTexels8888(__m128i t, bool opaque, __m128i below, __m128i above, uint8_t* to) {
    const __m128i set = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i alpha = opaque ? _mm_set1_epi32(255) : _mm_srli_epi32(t, 24);
    const __m128i pass = _mm_and_si128(_mm_cmpgt_epi32(alpha, below), _mm_cmplt_epi32(alpha, above));
    __m128i* at = reinterpret_cast<__m128i*>(to);
    const __m128i d = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(pass, _mm_or_si128(t, set)), _mm_andnot_si128(pass, d)));
}

// Consecutive A8R8G8B8 (or, with `opaque`, X8R8G8B8: alpha 255) texels written to an X8R8G8B8 row,
// where their alpha lies in [alphaLo, alphaHi]; handles all of a row of at least 4 as WriteTexels565
// does, else none.
inline int WriteTexels8888(const uint8_t* texels, int n, bool opaque, int alphaLo, int alphaHi,
                           uint8_t* dst) {
    if (n < 4) return 0;
    const __m128i below = _mm_set1_epi32(alphaLo - 1), above = _mm_set1_epi32(alphaHi + 1);
    auto step = [&](int at) {
        StoreTexels8888(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at * 4)), opaque, below,
                        above, dst + at * 4);
    };
    for (int i = 0; i + 4 < n; i += 4) step(i);
    step(n - 4);
    return n;
}

// As WriteTexels8888 with each texel on two pixels in a row (a quad stretched to twice the width);
// returns how many pixels were handled (a multiple of 8).
inline int WriteDoubledTexels8888(const uint8_t* texels, int n, bool opaque, int alphaLo, int alphaHi,
                                  uint8_t* dst) {
    const __m128i below = _mm_set1_epi32(alphaLo - 1), above = _mm_set1_epi32(alphaHi + 1);
    int i = 0;
    for (; i + 8 <= n; i += 8, texels += 16, dst += 32) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
        StoreTexels8888(_mm_unpacklo_epi32(t, t), opaque, below, above, dst);
        StoreTexels8888(_mm_unpackhi_epi32(t, t), opaque, below, above, dst + 16);
    }
    return i;
}

// BlendTexels8888 four pixels a step on SSE2's lanes.
inline int BlendTexels8888Sse2(const uint8_t* texels, int n, int alphaScale, int alphaLo, int alphaHi,
                               uint8_t* dst) {
    const __m128i below = _mm_set1_epi16(int16_t(alphaLo - 1)), above = _mm_set1_epi16(int16_t(alphaHi + 1));
    const __m128i full = _mm_set1_epi16(255), scale = _mm_set1_epi16(int16_t(alphaScale));
    const __m128i zero = _mm_setzero_si128(), set = _mm_set1_epi32(int32_t(0xFF000000u));
    // Two pixels on the 16-bit lanes of their channels, and the pass mask of their alphas (the texel's
    // alpha as it is under a full scale: Div255(a * 255) is a).
    const bool scaled = alphaScale != 255, tested = alphaLo != 0 || alphaHi != 255;
    auto pair = [&](__m128i t, __m128i d, __m128i* pass) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF);
        if (scaled) a = Div255Lanes(_mm_mullo_epi16(a, scale));
        *pass = tested ? _mm_and_si128(_mm_cmpgt_epi16(a, below), _mm_cmplt_epi16(a, above)) : full;
        return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
    // Alpha 0, where it passes, gives each pixel back with its X byte set; alpha 255 as in BlendTexels565.
    const bool stores = alphaScale == 255 && alphaHi == 255, clears = alphaLo == 0;
    int i = 0;
    for (; i + 4 <= n; i += 4, texels += 16, dst += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const TexelAlphas alphas = AlphasOf(t, t);
        if (alphas == TexelAlphas::kClear || (alphas == TexelAlphas::kOpaque && alphaScale == 255)) {
            if (alphas == TexelAlphas::kClear ? clears : stores)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_or_si128(alphas == TexelAlphas::kClear ? d : t, set));
            continue;
        }
        __m128i passLow, passHigh;
        const __m128i low = pair(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero), &passLow);
        const __m128i high = pair(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero), &passHigh);
        const __m128i out = _mm_or_si128(_mm_packus_epi16(low, high), set);
        if (!tested) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
            continue;
        }
        const __m128i pass = _mm_packs_epi16(passLow, passHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, d)));
    }
    return i;
}

// Div255Lanes on AVX2's sixteen 16-bit lanes.
[[gnu::target("avx2")]] inline __m256i Div255Lanes256(__m256i x) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// Four pixels of each half on the 16-bit lanes of their channels (t the texels, d the target) blended by
// the texels' alpha times `scale` / 255 where `scaled`, and the pass mask of that alpha in (below, above).
[[gnu::target("avx2")]] inline __m256i BlendHalves256(__m256i t, __m256i d, bool scaled, __m256i scale,
                                                      __m256i below, __m256i above, __m256i* pass) {
    const __m256i full = _mm256_set1_epi16(255);
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, 0xFF), 0xFF);
    if (scaled) a = Div255Lanes256(_mm256_mullo_epi16(a, scale));
    *pass = _mm256_and_si256(_mm256_cmpgt_epi16(a, below), _mm256_cmpgt_epi16(above, a));
    return Div255Lanes256(
        _mm256_add_epi16(_mm256_mullo_epi16(t, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(full, a))));
}

// BlendTexels8888's step of eight pixels on AVX2's lanes: the texels at `texels` onto the pixels at `dst`.
// Texels all of alpha 0 leave the pixels as they are (their X byte set where it was not), texels all of
// alpha 255 under a full scale are stored without reading the pixels, and only the others are blended.
[[gnu::target("avx2"), gnu::always_inline]] inline void BlendStep8888Avx2(const uint8_t* texels, uint8_t* dst,
                                                                          int alphaScale, int alphaLo,
                                                                          int alphaHi) {
    const __m256i below = _mm256_set1_epi16(int16_t(alphaLo - 1)),
                  above = _mm256_set1_epi16(int16_t(alphaHi + 1));
    const __m256i zero = _mm256_setzero_si256(), set = _mm256_set1_epi32(int32_t(0xFF000000u));
    const bool stores = alphaScale == 255 && alphaHi == 255, clears = alphaLo == 0;
    __m256i* const to = reinterpret_cast<__m256i*>(dst);
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
    const __m256i alpha = _mm256_and_si256(t, set);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, set)) == -1 && alphaScale == 255) {
        if (stores) _mm256_storeu_si256(to, _mm256_or_si256(t, set));
        return;
    }
    const __m256i d = _mm256_loadu_si256(to);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) {
        if (clears && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, set), set)) != -1)
            _mm256_storeu_si256(to, _mm256_or_si256(d, set));
        return;
    }
    const __m256i scale = _mm256_set1_epi16(int16_t(alphaScale));
    const bool scaled = alphaScale != 255;
    __m256i passLow, passHigh;
    const __m256i low = BlendHalves256(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(d, zero), scaled,
                                       scale, below, above, &passLow);
    const __m256i high = BlendHalves256(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(d, zero), scaled,
                                        scale, below, above, &passHigh);
    const __m256i out = _mm256_or_si256(_mm256_packus_epi16(low, high), set);
    const __m256i pass = _mm256_packs_epi16(passLow, passHigh);
    _mm256_storeu_si256(to, _mm256_or_si256(_mm256_and_si256(pass, out), _mm256_andnot_si256(pass, d)));
}

// BlendTexels8888 eight pixels a step on AVX2's lanes (each pixel blends as it does there, however the
// pixels are grouped); returns how many pixels were handled (a multiple of 8).
[[gnu::target("avx2")]] inline int BlendTexels8888Avx2(const uint8_t* texels, int n, int alphaScale,
                                                       int alphaLo, int alphaHi, uint8_t* dst) {
    int i = 0;
    for (; i + 8 <= n; i += 8, texels += 32, dst += 32)
        BlendStep8888Avx2(texels, dst, alphaScale, alphaLo, alphaHi);
    return i;
}

// BlendTexels8888 of every row of a box whose width is a multiple of 8, by the texels' own alpha (every
// alpha passing), on AVX2's lanes: the whole box in one run, a sprite's rows one after another.
[[gnu::target("avx2")]] inline void BlendTexelBox8888Avx2(const uint8_t* texels, size_t texel_pitch, int w,
                                                          int h, uint8_t* dst, size_t dst_pitch) {
    for (int j = 0; j < h; ++j, texels += texel_pitch, dst += dst_pitch)
        for (int i = 0; i < w; i += 8) BlendStep8888Avx2(texels + i * 4, dst + i * 4, 255, 0, 255);
}

// Consecutive A8R8G8B8 texels alpha-blended onto an X8R8G8B8 row as BlendTexels565 does; returns how
// many pixels were handled (a multiple of 4).
inline int BlendTexels8888(const uint8_t* texels, int n, int alphaScale, int alphaLo, int alphaHi,
                           uint8_t* dst) {
    if (n >= 8 && HasAvx2()) {
        const int done = BlendTexels8888Avx2(texels, n, alphaScale, alphaLo, alphaHi, dst);
        return done +
               BlendTexels8888Sse2(texels + done * 4, n - done, alphaScale, alphaLo, alphaHi, dst + done * 4);
    }
    return BlendTexels8888Sse2(texels, n, alphaScale, alphaLo, alphaHi, dst);
}

// Consecutive 32-bit texels modulated by a colour (Mul255 of each colour channel) and stored as X8R8G8B8
// pixels, every one of them written; returns how many pixels were handled (a multiple of 4).
// Four 32-bit texels' bytes times those of a colour's word on 16-bit lanes (`colour`: the word's bytes
// unpacked), each product truncated to Mul255.
inline __m128i ModulateWordLanes(__m128i t, __m128i colour) {
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i h) { return Div255Lanes(_mm_mullo_epi16(h, colour)); };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(t, zero)), half(_mm_unpackhi_epi8(t, zero)));
}

inline int ModulateTexels8888(const uint8_t* texels, int n, uint32_t argb, uint8_t* dst) {
    const __m128i set = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(argb)), _mm_setzero_si128());
    int i = 0;
    for (; i + 4 <= n; i += 4, texels += 16, dst += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(ModulateWordLanes(t, colour), set));
    }
    return i;
}

// An X8R8G8B8 row alpha-blended with one colour (BlendTexels8888's rule for a row of texels of that
// colour whose alpha passes): the colour's products are made once. Returns how many pixels were handled
// (a multiple of 4).
inline int BlendColor8888(uint32_t argb, int n, uint8_t* dst) {
    const __m128i zero = _mm_setzero_si128(), set = _mm_set1_epi32(int32_t(0xFF000000u));
    const int a = int(argb >> 24);
    const __m128i products =
        _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int32_t(argb)), zero), _mm_set1_epi16(int16_t(a)));
    const __m128i keep = _mm_set1_epi16(int16_t(255 - a));
    auto blend = [&](__m128i d) { return Div255Lanes(_mm_add_epi16(products, _mm_mullo_epi16(d, keep))); };
    int i = 0;
    for (; i + 4 <= n; i += 4, dst += 16) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i out =
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero)), blend(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(out, set));
    }
    return i;
}

#else

inline int WriteTexels8888(const uint8_t*, int, bool, int, int, uint8_t*) {
    return 0;
}
inline int WriteDoubledTexels8888(const uint8_t*, int, bool, int, int, uint8_t*) {
    return 0;
}
inline int BlendTexels8888(const uint8_t*, int, int, int, int, uint8_t*) {
    return 0;
}
inline void BlendTexelBox8888Avx2(const uint8_t*, size_t, int, int, uint8_t*, size_t) {}
inline int BlendColor8888(uint32_t, int, uint8_t*) {
    return 0;
}
inline int ModulateTexels8888(const uint8_t*, int, uint32_t, uint8_t*) {
    return 0;
}
inline int BlendTexels565(const uint8_t*, int, int, int, int, uint8_t*) {
    return 0;
}

inline int WriteTexels565(const uint8_t*, int, int, int, uint8_t*) {
    return 0;
}

#endif

// 0xAARRGGBB texels through a one-stage set-up of a constant colour: each channel Mul255(texel, mul) + add,
// channel by channel of the words `mul` and `add` (mul 255 passes the texel's channel on; mul 0 with add
// gives the constant's), where add is 0 in every channel whose mul is not.
inline void ShadeTexelWords(const uint32_t* texels, int n, uint32_t mul, uint32_t add, uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(mul)), _mm_setzero_si128());
    const __m128i constant = _mm_set1_epi32(int32_t(add));
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(ModulateWordLanes(t, colour), constant));
    }
#endif
    for (; i < n; ++i) {
        uint32_t word = add;
        for (int shift = 0; shift < 32; shift += 8)
            word += uint32_t(Mul255(int(texels[i] >> shift & 255), int(mul >> shift & 255))) << shift;
        out[i] = word;
    }
}

// 32-bit texels stored as X8R8G8B8 pixels, their alpha byte set: what the row lanes do when every texel
// passes, without reading the target.
inline void CopyTexelsOpaque8888(const uint8_t* texels, int n, uint8_t* dst) {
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

}  // namespace d3d9
