// Bilinear filtering of an axis-aligned quad's rows on lanes. Along such a quad every column takes the
// same two texel columns and weight in each row, and every row the same two texel rows, so a row is
// filtered in two passes: the two texel rows blended by the row's weight once for each texel column the
// quad reads, then each pixel's two blended columns by its column's weight. The sums are Bilinear's
// (texture/texture_sampling.h) taken in another order, exact integers, rounded as it rounds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/pixel/texel_lanes.h"
#include "platform/d3d9/texture/texel_address.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

// A pixel's two texels along one axis (-1: the border colour) and the second's share of 256.
struct BilinearTap {
    int first = 0, second = 0, weight = 0;
    bool operator==(const BilinearTap&) const = default;
};

// The taps of a coordinate with 16 fraction bits on an axis of `size` texels, as the sampler takes them.
inline BilinearTap BilinearTapOf(int64_t fixed16, DWORD mode, int size) {
    const int64_t s = SnapTexelCoordinate(fixed16) - 32768;
    const int64_t i = s >> 16;
    return {TexelAddress(mode, i, size), TexelAddress(mode, i + 1, size), int((s >> 8) & 255)};
}

// A blended texel column: its four channels (b, g, r, a) each the sum top * (256 - w) + bottom * w,
// at most 255 * 256, stored less 32768 so that they are signed 16-bit values.
using BlendedTexel = uint64_t;

// What a quad's columns read of a blended row, made once a quad: the entries of the two texels of each
// column (the border colour's is entry `width`), their weights as 16-bit pairs (256 - w, w), and the texel
// columns [lo, hi] the quad reads (hi < lo: none).
struct BilinearColumns {
    std::vector<int32_t> first, second;
    std::vector<uint32_t> weights;
    int lo = 0, hi = -1, width = 0;

    void Make(const BilinearTap* taps, int n, int texture_width) {
        first.resize(size_t(n)), second.resize(size_t(n)), weights.resize(size_t(n));
        width = texture_width, lo = texture_width, hi = -1;
        auto entry = [&](int t) {
            if (t < 0) return texture_width;
            lo = std::min(lo, t), hi = std::max(hi, t);
            return t;
        };
        for (int i = 0; i < n; ++i) {
            first[size_t(i)] = entry(taps[i].first);
            second[size_t(i)] = entry(taps[i].second);
            weights[size_t(i)] = uint32_t(taps[i].weight) << 16 | uint32_t(256 - taps[i].weight);
        }
    }
};

// The blended entry of a texel column of the border colour (whichever the rows' weight).
inline BlendedTexel BlendedBorder(uint32_t argb) {
    BlendedTexel e = 0;
    for (int c = 0; c < 4; ++c) e |= BlendedTexel(((argb >> (8 * c) & 255) * 256) ^ 0x8000) << (16 * c);
    return e;
}

// The blends of texel columns [lo, hi] of the 32-bit rows `top` and `bottom` (top_set and bottom_set
// or-ed into their texels: the alpha of X8R8G8B8) by the bottom row's share `weight` of 256, into
// out[lo..hi].
inline void BlendTexelRows(const uint8_t* top, uint32_t top_set, const uint8_t* bottom, uint32_t bottom_set,
                           int weight, int lo, int hi, BlendedTexel* out) {
    int x = lo;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), or_top = _mm_set1_epi32(int32_t(top_set)),
                  or_bottom = _mm_set1_epi32(int32_t(bottom_set));
    const __m128i wt = _mm_set1_epi16(int16_t(256 - weight)), wb = _mm_set1_epi16(int16_t(weight));
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    auto half = [&](__m128i t, __m128i b) {
        return _mm_xor_si128(_mm_add_epi16(_mm_mullo_epi16(t, wt), _mm_mullo_epi16(b, wb)), bias);
    };
    for (; x + 4 <= hi + 1; x += 4) {
        const __m128i t =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x * 4)), or_top);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x * 4)), or_bottom);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         half(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2),
                         half(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero)));
    }
#endif
    for (; x <= hi; ++x) {
        uint32_t t, b;
        std::memcpy(&t, top + x * 4, 4);
        std::memcpy(&b, bottom + x * 4, 4);
        t |= top_set, b |= bottom_set;
        BlendedTexel e = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t sum =
                (t >> (8 * c) & 255) * uint32_t(256 - weight) + (b >> (8 * c) & 255) * uint32_t(weight);
            e |= BlendedTexel(sum ^ 0x8000) << (16 * c);
        }
        out[x] = e;
    }
}

// The pixel of one column from its two blended entries and weights: (a * (256 - w) + b * w + 32768) >> 16
// on each channel, one multiply-add of the entries' signed values and the 2^23 they lack.
inline uint32_t FilterColumn(BlendedTexel a, BlendedTexel b, uint32_t weights) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int sa = int16_t(uint16_t(a >> (16 * c))), sb = int16_t(uint16_t(b >> (16 * c)));
        const int sum = sa * int(weights & 0xFFFF) + sb * int(weights >> 16) + (1 << 23) + 32768;
        out |= uint32_t(sum >> 16) << (8 * c);
    }
    return out;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128i FilterColumnLanes(const BlendedTexel* blended, int32_t a, int32_t b,
                                                        uint32_t weights) {
    const __m128i pair = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + a)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + b)));
    return _mm_madd_epi16(pair, _mm_set1_epi32(int32_t(weights)));
}

// The pixels of columns [from, n) of a blended row as A8R8G8B8 texels at out[from..n), four a step on
// SSE2's lanes.
inline void FilterColumnsSse2(const BlendedTexel* blended, const BilinearColumns& c, int from, int n,
                              uint8_t* out) {
    const __m128i bias = _mm_set1_epi32((1 << 23) + 32768);
    const int32_t *first = c.first.data(), *second = c.second.data();
    const uint32_t* weights = c.weights.data();
    auto pixel = [&](int i) {
        return _mm_srai_epi32(
            _mm_add_epi32(FilterColumnLanes(blended, first[i], second[i], weights[i]), bias), 16);
    };
    int i = from;
    for (; i + 4 <= n; i += 4) {
        const __m128i low = _mm_packs_epi32(pixel(i), pixel(i + 1));
        const __m128i high = _mm_packs_epi32(pixel(i + 2), pixel(i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        const uint32_t v = FilterColumn(blended[first[i]], blended[second[i]], weights[i]);
        std::memcpy(out + i * 4, &v, 4);
    }
}

// Pixels i and i + 1 of a blended row on AVX2's lanes, one to each lane half, as 32-bit channels.
[[gnu::target("avx2")]] inline __m256i FilterTwoColumns(const BlendedTexel* blended, const int32_t* first,
                                                        const int32_t* second, const uint32_t* weights,
                                                        int i) {
    auto entry = [blended](int32_t k) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + k));
    };
    const __m256i a =
        _mm256_inserti128_si256(_mm256_castsi128_si256(entry(first[i])), entry(first[i + 1]), 1);
    const __m256i b =
        _mm256_inserti128_si256(_mm256_castsi128_si256(entry(second[i])), entry(second[i + 1]), 1);
    const __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(int32_t(weights[i]))),
                                              _mm_set1_epi32(int32_t(weights[i + 1])), 1);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w),
                                              _mm256_set1_epi32((1 << 23) + 32768)),
                             16);
}

// FilterColumnsSse2 from column 0 on, eight pixels a step on AVX2's lanes, two to a multiply-add.
[[gnu::target("avx2")]] inline void FilterColumnsAvx2(const BlendedTexel* blended, const BilinearColumns& c,
                                                      int n, uint8_t* out) {
    const int32_t *first = c.first.data(), *second = c.second.data();
    const uint32_t* weights = c.weights.data();
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Packing works within lane halves: the pixels come out as 0 2 4 6 | 1 3 5 7.
        const __m256i low = _mm256_packs_epi32(FilterTwoColumns(blended, first, second, weights, i),
                                               FilterTwoColumns(blended, first, second, weights, i + 2));
        const __m256i high = _mm256_packs_epi32(FilterTwoColumns(blended, first, second, weights, i + 4),
                                                FilterTwoColumns(blended, first, second, weights, i + 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
    }
    FilterColumnsSse2(blended, c, i, n, out);
}
#endif

// The pixels of a blended row's columns [0, n), on the widest lanes the processor has.
inline void FilterColumns(const BlendedTexel* blended, const BilinearColumns& c, int n, uint8_t* out) {
#if defined(__SSE2__)
    if (HasAvx2()) return FilterColumnsAvx2(blended, c, n, out);
    FilterColumnsSse2(blended, c, 0, n, out);
#else
    for (int i = 0; i < n; ++i) {
        const uint32_t v =
            FilterColumn(blended[c.first[size_t(i)]], blended[c.second[size_t(i)]], c.weights[size_t(i)]);
        std::memcpy(out + i * 4, &v, 4);
    }
#endif
}

}  // namespace d3d9
