// The point filter on a 32-bit texture at many positions at once, as 0xAARRGGBB words: the positions whose
// texel lies inside the level addressed on AVX2's lanes, eight at a time, then read one by one (which beats
// AVX2's gathers here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/texture/bilinear_words.h"

namespace d3d9 {

#if defined(__SSE2__)
// Whether every byte of a level of `height` rows `pitch` bytes apart lies less than 2^31 bytes from its
// first, as the 32-bit offsets made on the lanes need.
inline bool PointOffsetsFit(int height, size_t pitch) {
    return uint64_t(height) * pitch <= uint64_t(INT32_MAX);
}

// The texels (TexelOf's) at kCount positions on a level of width x height with rows `pitch` bytes apart (as
// PointOffsetsFit allows), `set` or-ed into each word, into out: only for positions whose texel lies inside
// the level. Returns the others, whose words in out are placeholders for the caller to replace.
template <int kCount>
[[gnu::target("avx2")]] uint32_t PointWords8888Avx2(const uint8_t* bits, size_t pitch, int width, int height,
                                                    const int64_t* u, const int64_t* v, uint32_t set,
                                                    uint32_t* out) {
    static_assert(kCount % 8 == 0);
    const __m256i limit_u = _mm256_set1_epi64x(int64_t(width) << 16);
    const __m256i limit_v = _mm256_set1_epi64x(int64_t(height) << 16);
    const __m256i rows = _mm256_set1_epi32(int32_t(pitch));
    uint32_t outside = 0;
    for (int l = 0; l < kCount; l += 8) {
        __m256i in[4];
        const __m256i su =
            LowHalves(SnappedTaps(u + l, limit_u, &in[0], 0), SnappedTaps(u + l + 4, limit_u, &in[1], 0));
        const __m256i sv =
            LowHalves(SnappedTaps(v + l, limit_v, &in[2], 0), SnappedTaps(v + l + 4, limit_v, &in[3], 0));
        const __m256i inside = _mm256_and_si256(LowHalves(in[0], in[1]), LowHalves(in[2], in[3]));
        // Inside the level a coordinate's 32 low bits are all of it.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sv, 16), rows),
                                            _mm256_slli_epi32(_mm256_srli_epi32(su, 16), 2));
        alignas(32) uint32_t offset[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset), _mm256_and_si256(at, inside));
        for (int k = 0; k < 8; ++k) {
            uint32_t w;
            std::memcpy(&w, bits + offset[k], 4);
            out[l + k] = w | set;
        }
        outside |= uint32_t(~_mm256_movemask_ps(_mm256_castsi256_ps(inside)) & 255) << l;
    }
    return outside;
}
#endif

}  // namespace d3d9
