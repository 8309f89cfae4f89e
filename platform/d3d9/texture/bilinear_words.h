// Bilinear filtering of a 32-bit texture at many positions at once, as 0xAARRGGBB words: where each
// position reads its four texels (its taps), then the weighing of eight positions on AVX2's lanes, channel
// by channel. The sums are Bilinear's (texture_sampling.h) as exact integers, rounded as it rounds them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

// The texels of kCount positions (16 fraction bits) on a level of width x height with rows `pitch` bytes
// apart: each position's top-left texel as a byte offset (0 for a position whose four texels do not all lie
// inside the level: it is set in `outside`) and the next texel's shares of 256 along u and v.
template <int kCount>
struct BilinearTaps {
    uint32_t offset[kCount], fu[kCount], fv[kCount];
    uint32_t outside = 0;

    void Make(const int64_t* u, const int64_t* v, int width, int height, size_t pitch) {
        for (int l = 0; l < kCount; ++l) {
            const int64_t su = SnapTexelCoordinate(u[l]) - 32768, sv = SnapTexelCoordinate(v[l]) - 32768;
            const int64_t i = su >> 16, j = sv >> 16;
            const bool inside = uint64_t(i) < uint64_t(width - 1) && uint64_t(j) < uint64_t(height - 1);
            offset[l] = inside ? uint32_t(size_t(j) * pitch + size_t(i) * 4) : 0;
            fu[l] = uint32_t(su >> 8) & 255, fv[l] = uint32_t(sv >> 8) & 255;
            outside |= uint32_t(!inside) << l;
        }
    }
#if defined(__SSE2__)
    // Make on AVX2's lanes, eight positions a step (for a level below 32768 texels a side).
    [[gnu::target("avx2")]] void MakeAvx2(const int64_t* u, const int64_t* v, int width, int height,
                                          size_t pitch);
#endif
};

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

// The snapped coordinates less `less` (a multiple of 256: half a texel as Make takes them, 0 as the point
// filter does) at four positions, on 64-bit lanes, and whether each lies in [0, limit).
[[gnu::target("avx2")]] inline __m256i SnappedTaps(const int64_t* at, __m256i limit, __m256i* inside,
                                                   int64_t less = 32768) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // (c + 128) rounded down to a multiple of 256, less `less`.
    const __m256i s = _mm256_and_si256(_mm256_sub_epi64(c, _mm256_set1_epi64x(less - 128)),
                                       _mm256_set1_epi64x(~int64_t(255)));
    *inside =
        _mm256_andnot_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), s), _mm256_cmpgt_epi64(limit, s));
    return s;
}

// The low 32 bits of the 64-bit lanes of a (positions 0..3) and b (4..7), in order.
[[gnu::target("avx2")]] inline __m256i LowHalves(__m256i a, __m256i b) {
    const __m256 mixed = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), 0xD8);
}

template <int kCount>
[[gnu::target("avx2")]] void BilinearTaps<kCount>::MakeAvx2(const int64_t* u, const int64_t* v, int width,
                                                            int height, size_t pitch) {
    static_assert(kCount % 8 == 0);
    const __m256i limit_u = _mm256_set1_epi64x(int64_t(width - 1) << 16);
    const __m256i limit_v = _mm256_set1_epi64x(int64_t(height - 1) << 16);
    const __m256i byte = _mm256_set1_epi32(255), rows = _mm256_set1_epi32(int32_t(pitch));
    outside = 0;
    for (int l = 0; l < kCount; l += 8) {
        __m256i in[4];
        const __m256i su =
            LowHalves(SnappedTaps(u + l, limit_u, &in[0]), SnappedTaps(u + l + 4, limit_u, &in[1]));
        const __m256i sv =
            LowHalves(SnappedTaps(v + l, limit_v, &in[2]), SnappedTaps(v + l + 4, limit_v, &in[3]));
        const __m256i inside = _mm256_and_si256(LowHalves(in[0], in[1]), LowHalves(in[2], in[3]));
        // Inside the level a coordinate's 32 low bits are all of it.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sv, 16), rows),
                                            _mm256_slli_epi32(_mm256_srli_epi32(su, 16), 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offset + l), _mm256_and_si256(at, inside));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(fu + l),
                            _mm256_and_si256(_mm256_srli_epi32(su, 8), byte));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(fv + l),
                            _mm256_and_si256(_mm256_srli_epi32(sv, 8), byte));
        outside |= uint32_t(~_mm256_movemask_ps(_mm256_castsi256_ps(inside)) & 255) << l;
    }
}

// The words of taps' positions whose four texels lie inside the level, eight at a time, into out (the
// other positions' words are left for the caller to make).
template <int kCount>
[[gnu::target("avx2")]] void BilinearWords8888Avx2(const uint8_t* bits, size_t pitch,
                                                   const BilinearTaps<kCount>& taps, uint32_t set,
                                                   uint32_t* out) {
    static_assert(kCount % 8 == 0);
    for (int l = 0; l < kCount; l += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + l),
                            BilinearEight8888(bits, pitch, taps.offset + l, taps.fu + l, taps.fv + l, set));
}
#endif

}  // namespace d3d9
