// Bilinear filtering of a 32-bit texture at many positions at once, as 0xAARRGGBB words: the weighing of
// eight positions' four texels (from their taps, texel_taps.h) on AVX2's lanes, channel by channel. The sums
// are Bilinear's (texture_sampling.h) as exact integers, rounded as it rounds them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/d3d9/texture/texel_taps.h"

namespace d3d9 {

#if defined(__SSE2__)
// The two texels of a row at four positions of offset (a, b, then c, d on the high half), `down` bytes
// below their taps.
[[gnu::target("avx2")]] inline __m256 TexelPairs(const uint8_t* bits, const uint32_t* offset, size_t down,
                                                 int a, int b, int c, int d) {
    auto two = [&](int x, int y) {
        const __m128d low =
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + offset[x] + down)));
        return _mm_castpd_ps(_mm_loadh_pd(low, reinterpret_cast<const double*>(bits + offset[y] + down)));
    };
    const __m128 low = two(a, b), high = two(c, d);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// A row's sums at eight positions, of channels b, r (`high` false) or g, a, on the 16-bit halves of each
// position's lane, less 32768: p and q are the row's texel pairs at positions 0 1 4 5 and 2 3 6 7, whose
// first texels (and seconds) shuffle into order; `first` and `next` are the texels' weights.
[[gnu::target("avx2")]] inline __m256i RowSums(__m256 p, __m256 q, bool high, __m256i first, __m256i next) {
    __m256i a = _mm256_castps_si256(_mm256_shuffle_ps(p, q, 0x88));
    __m256i b = _mm256_castps_si256(_mm256_shuffle_ps(p, q, 0xDD));
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    a = high ? _mm256_srli_epi16(a, 8) : _mm256_and_si256(a, low);
    b = high ? _mm256_srli_epi16(b, 8) : _mm256_and_si256(b, low);
    return _mm256_xor_si256(_mm256_add_epi16(_mm256_mullo_epi16(a, first), _mm256_mullo_epi16(b, next)),
                            _mm256_set1_epi16(int16_t(0x8000)));
}

// Rows' sums (as RowSums gives them) paired top, bottom on 32-bit lanes, weighed by `rows` (256 - fv, fv)
// and rounded to 8 bits.
[[gnu::target("avx2")]] inline __m256i MixRows(__m256i pairs, __m256i rows) {
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(pairs, rows), _mm256_set1_epi32((1 << 23) + 32768)), 16);
}

// Eight positions' bilinear words from their taps (all of them inside the level, or their offset 0 on a
// level of at least 2x2 texels), `set` or-ed into each word (the alpha of X8R8G8B8: filtering four 255s
// gives 255). A row's two texels are read as one 64-bit word; the channels b, r and g, a sit on the
// 16-bit halves of each position's lane, where a row's sum a * (256 - fu) + b * fu (at most 255 * 256)
// fits; the rows' sums, less 32768 to be signed, are paired for one multiply-add by (256 - fv, fv).
[[gnu::target("avx2")]] inline __m256i BilinearEight8888(const uint8_t* bits, size_t pitch,
                                                         const uint32_t* offset, const uint32_t* fu,
                                                         const uint32_t* fv, uint32_t set) {
    const __m256 top0 = TexelPairs(bits, offset, 0, 0, 1, 4, 5),
                 top1 = TexelPairs(bits, offset, 0, 2, 3, 6, 7);
    const __m256 bottom0 = TexelPairs(bits, offset, pitch, 0, 1, 4, 5),
                 bottom1 = TexelPairs(bits, offset, pitch, 2, 3, 6, 7);
    const __m256i su = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fu));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fv));
    const __m256i next = _mm256_or_si256(su, _mm256_slli_epi32(su, 16));
    const __m256i first = _mm256_sub_epi16(_mm256_set1_epi16(256), next);
    const __m256i rows =
        _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), sv), _mm256_slli_epi32(sv, 16));
    // Unpacking works within lane halves: positions 0 1 | 4 5, then 2 3 | 6 7, which packing puts back in
    // order.
    const __m256i rows_low = _mm256_unpacklo_epi32(rows, rows), rows_high = _mm256_unpackhi_epi32(rows, rows);
    __m256i channels[2];
    for (int high = 0; high < 2; ++high) {
        const __m256i top = RowSums(top0, top1, high, first, next);
        const __m256i bottom = RowSums(bottom0, bottom1, high, first, next);
        channels[high] = _mm256_packs_epi32(MixRows(_mm256_unpacklo_epi16(top, bottom), rows_low),
                                            MixRows(_mm256_unpackhi_epi16(top, bottom), rows_high));
    }
    return _mm256_or_si256(_mm256_or_si256(channels[0], _mm256_slli_epi32(channels[1], 8)),
                           _mm256_set1_epi32(int32_t(set)));
}

// The words of taps' positions whose four texels lie inside the level, eight at a time, into out (the
// other positions' words are left for the caller to make).
template <int kCount>
[[gnu::target("avx2")]] void BilinearWords8888Avx2(const uint8_t* bits, size_t pitch,
                                                   const TexelTaps<kCount>& taps, uint32_t set,
                                                   uint32_t* out) {
    static_assert(kCount % 8 == 0);
    for (int l = 0; l < kCount; l += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + l),
                            BilinearEight8888(bits, pitch, taps.offset + l, taps.fu + l, taps.fv + l, set));
}
#endif

}  // namespace d3d9
