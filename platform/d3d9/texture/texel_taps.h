// Where a block of positions reads a 32-bit texture level, made for all of its positions before any texel
// is read (so that the reads overlap), and the point-sampled texels read there as 0xAARRGGBB words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

// The texels of kCount positions (16 fraction bits) on a level of width x height with rows `pitch` bytes
// apart, point sampled (the texel each lies in) or bilinear (the first of the 2x2 texels around it, half a
// texel before): each position's texel as a byte offset (0 for a position whose texels do not all lie
// inside the level: it is set in `outside`) and, bilinear, the next texel's shares of 256 along u and v.
template <int kCount>
struct TexelTaps {
    uint32_t offset[kCount], fu[kCount], fv[kCount];
    uint32_t outside = 0;

    void Make(const int64_t* u, const int64_t* v, bool linear, int width, int height, size_t pitch) {
        const int64_t half = linear ? 32768 : 0;
        outside = 0;
        for (int l = 0; l < kCount; ++l) {
            const int64_t su = SnapTexelCoordinate(u[l]) - half, sv = SnapTexelCoordinate(v[l]) - half;
            const int64_t i = su >> 16, j = sv >> 16;
            const bool inside =
                uint64_t(i) < uint64_t(width - linear) && uint64_t(j) < uint64_t(height - linear);
            offset[l] = inside ? uint32_t(size_t(j) * pitch + size_t(i) * 4) : 0;
            fu[l] = uint32_t(su >> 8) & 255, fv[l] = uint32_t(sv >> 8) & 255;
            outside |= uint32_t(!inside) << l;
        }
    }
#if defined(__SSE2__)
    // Make on AVX2's lanes, eight positions a step (for a level below 32768 texels a side).
    [[gnu::target("avx2")]] void MakeAvx2(const int64_t* u, const int64_t* v, bool linear, int width,
                                          int height, size_t pitch);
#endif
};

#if defined(__SSE2__)
// Four positions' snapped coordinates less `half` on 64-bit lanes, and whether each lies in [0, limit).
[[gnu::target("avx2")]] inline __m256i SnappedTaps(const int64_t* at, int64_t half, __m256i limit,
                                                   __m256i* inside) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // (c + 128) rounded down to a multiple of 256, less half (a multiple of 256).
    const __m256i s = _mm256_and_si256(_mm256_sub_epi64(c, _mm256_set1_epi64x(half - 128)),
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
[[gnu::target("avx2")]] void TexelTaps<kCount>::MakeAvx2(const int64_t* u, const int64_t* v, bool linear,
                                                         int width, int height, size_t pitch) {
    static_assert(kCount % 8 == 0);
    const int64_t half = linear ? 32768 : 0;
    const __m256i limit_u = _mm256_set1_epi64x(int64_t(width - linear) << 16);
    const __m256i limit_v = _mm256_set1_epi64x(int64_t(height - linear) << 16);
    const __m256i byte = _mm256_set1_epi32(255), rows = _mm256_set1_epi32(int32_t(pitch));
    outside = 0;
    for (int l = 0; l < kCount; l += 8) {
        __m256i in[4];
        const __m256i su = LowHalves(SnappedTaps(u + l, half, limit_u, &in[0]),
                                     SnappedTaps(u + l + 4, half, limit_u, &in[1]));
        const __m256i sv = LowHalves(SnappedTaps(v + l, half, limit_v, &in[2]),
                                     SnappedTaps(v + l + 4, half, limit_v, &in[3]));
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

// The point-sampled words at taps' positions, `set` or-ed into each, eight at a time into out (the words
// of the positions outside the level are texel (0, 0)'s, left for the caller to make).
template <int kCount>
[[gnu::target("avx2")]] void PointWords8888Avx2(const uint8_t* bits, const TexelTaps<kCount>& taps,
                                                uint32_t set, uint32_t* out) {
    static_assert(kCount % 8 == 0);
    auto word = [&](int l) {
        int32_t w;
        std::memcpy(&w, bits + taps.offset[l], 4);
        return w;
    };
    for (int l = 0; l < kCount; l += 8) {
        const __m256i words = _mm256_setr_epi32(word(l), word(l + 1), word(l + 2), word(l + 3), word(l + 4),
                                                word(l + 5), word(l + 6), word(l + 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + l),
                            _mm256_or_si256(words, _mm256_set1_epi32(int32_t(set))));
    }
}
#endif

}  // namespace d3d9
