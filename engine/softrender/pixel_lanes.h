// The mixes of pixel_math.h on SSE2 lanes, and the row loops that use them: several pixels a step for
// the rules the compiler does not vectorise well (its 32-bit multiplies and table steps). Each lane form
// gives the scalar formula's result for every input. A row function handles the pixels it can in whole
// steps and returns how many; the caller draws the rest one by one.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace softrender {

#if defined(__SSE2__)
inline constexpr bool kPixelLanes = true;

// FloorMix of one 8-bit factor on 16-bit lanes: d + floor((t - d) * w / 256) taken as the high byte of
// the sum t * w + d * (256 - w), whose terms never leave 0..65280 for channels 0..255 and weights 0..256
// (256: the target itself).
inline __m128i FloorMixSum(__m128i t, __m128i d, __m128i w) {
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_add_epi16(_mm_mullo_epi16(t, w), _mm_mullo_epi16(d, inverse));
}
inline __m128i FloorMixLanes(__m128i t, __m128i d, __m128i w) {
    return _mm_srli_epi16(FloorMixSum(t, d, w), 8);
}

// Lerp6 of a weight a (0..63) on 16-bit lanes of fields up to 63: (a * s + (63 - a) * d) / 63, the
// division by 63 a high product by 8323 over 2^19 (exact below 63 * 64).
inline __m128i Lerp6Lanes(__m128i s, __m128i d, __m128i a) {
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(63), a)));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(8323)), 3);
}

// Four 32-bit pixels mixed toward four sources with per-channel weights `wLow` (pixels 0 and 1) and
// `wHigh` (pixels 2 and 3) on the 16-bit lanes of their bytes.
inline __m128i FloorMix8888x4(__m128i t, __m128i d, __m128i wLow, __m128i wHigh) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = FloorMixLanes(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero), wLow);
    const __m128i high = FloorMixLanes(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero), wHigh);
    return _mm_packus_epi16(low, high);
}

// The same mix of four 32-bit pixels on the 16-bit lanes of their even bytes (0 and 2: blue and red) and
// of their odd bytes (1 and 3: green and byte 3) shifted down: two masks and a shift in place of the
// unpacking and packing, which pays where the weights differ per pixel (made on these lanes in a few
// steps). `wEven` and `wOdd` hold the weights of those bytes: the even mixes are the sums' high bytes
// shifted down, the odd ones those high bytes in place.
inline __m128i FloorMix8888x4ByBytes(__m128i t, __m128i d, __m128i wEven, __m128i wOdd) {
    const __m128i low = _mm_set1_epi16(0x00FF), high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m128i even = FloorMixSum(_mm_and_si128(t, low), _mm_and_si128(d, low), wEven);
    const __m128i odd = FloorMixSum(_mm_srli_epi16(t, 8), _mm_srli_epi16(d, 8), wOdd);
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, high));
}

// 32-bit pixels mixed toward the source by one weight (0..255) on bytes 0-2; byte 3 keeps the
// destination's.
inline int32_t FloorMixRow8888(uint8_t* dst, const uint8_t* src, int32_t n, uint32_t weight) {
    const __m128i w = _mm_set_epi16(0, weight, weight, weight, 0, weight, weight, weight);
    int32_t x = 0;
    for (; x + 4 <= n; x += 4, dst += 16, src += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), FloorMix8888x4(t, d, w, w));
    }
    return x;
}

// The sign bits of four 32-bit lanes, in bits 0-3.
inline int LaneSigns(__m128i lanes) {
    return _mm_movemask_ps(_mm_castsi128_ps(lanes));
}

// 32-bit pixels mixed toward an alpha source by its own alpha (byte 3) on bytes 0-2; byte 3 keeps the
// destination's. With `opaqueCopies`, a pixel of alpha 255 is the source pixel whole: all its bytes
// take the weight 256. A sprite's long runs of clear pixels (the mix leaves the destination) are
// skipped four at a time, and its opaque runs copied four at a time when they copy.
template <bool opaqueCopies>
int32_t AlphaMixRow8888(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    const __m128i wholeByte3 = _mm_set1_epi32(256 << 16);  // the weight 256 on byte 3's lane
    int32_t x = 0;
    for (; x + 4 <= n; x += 4, dst += 16, src += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Each pixel's alpha on its lower 16-bit lane, 0 on the upper.
        __m128i alpha = _mm_srli_epi32(t, 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const __m128i opaque = opaqueCopies ? _mm_cmpeq_epi32(alpha, full) : zero;
        // One test for the steps whose pixels are all clear or opaque (a sprite's, rare elsewhere).
        if (LaneSigns(_mm_or_si128(clear, opaque)) == 0xF) {
            const int clears = LaneSigns(clear);
            if (clears == 0xF) continue;
            if (opaqueCopies && clears == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), t);
                continue;
            }
        }
        __m128i wOdd = alpha;  // green the alpha, byte 3 nothing
        if constexpr (opaqueCopies) {
            alpha = _mm_sub_epi32(alpha, opaque);  // 256 where opaque
            wOdd = _mm_or_si128(alpha, _mm_and_si128(opaque, wholeByte3));
        }
        const __m128i wEven = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), FloorMix8888x4ByBytes(t, d, wEven, wOdd));
    }
    return x;
}

// The 565 fields of eight pixels mixed toward the source's by the weights on their lanes.
inline __m128i FloorMix565x8(__m128i s, __m128i d, __m128i w) {
    const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
    const __m128i r = FloorMixLanes(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11), w);
    const __m128i g =
        FloorMixLanes(_mm_and_si128(_mm_srli_epi16(s, 5), six), _mm_and_si128(_mm_srli_epi16(d, 5), six), w);
    const __m128i b = FloorMixLanes(_mm_and_si128(s, five), _mm_and_si128(d, five), w);
    return _mm_or_si128(_mm_slli_epi16(r, 11), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

// 565 pixels mixed toward an alpha source (the 565 colour in bits 0-15 of a 32-bit pixel, the alpha in
// bits 16-23) by its alpha. With `opaqueCopies`, a pixel of alpha 255 is the source colour: it takes
// the weight 256. Eight clear pixels in a row are skipped, and eight opaque ones copied when they copy.
template <bool opaqueCopies>
int32_t AlphaMixRow565(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i byte = _mm_set1_epi32(255), full = _mm_set1_epi16(255);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8, dst += 16, src += 32) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        __m128i alpha = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(s0, 16), byte),
                                        _mm_and_si128(_mm_srli_epi32(s1, 16), byte));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, _mm_setzero_si128())) == 0xFFFF) continue;
        // Sign-extended low halves pack back unchanged.
        const __m128i colour = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(s0, 16), 16),
                                               _mm_srai_epi32(_mm_slli_epi32(s1, 16), 16));
        if constexpr (opaqueCopies) {
            const __m128i opaque = _mm_cmpeq_epi16(alpha, full);
            if (_mm_movemask_epi8(opaque) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), colour);
                continue;
            }
            alpha = _mm_sub_epi16(alpha, opaque);  // 256 where opaque
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), FloorMix565x8(colour, d, alpha));
    }
    return x;
}

// Source pixels stored whole where they differ from the key: eight 32-bit or sixteen 565 pixels a step
// (one test of both halves' keys: a sprite's edges then cost half the branches), a step of key pixels
// skipped, one without any copied, a mixed one chosen lane by lane.
template <int kBytes>
int32_t KeyCopyRow(uint8_t* dst, const uint8_t* src, int32_t n, uint32_t key) {
    static_assert(kBytes == 2 || kBytes == 4);
    constexpr int32_t kStep = 32 / kBytes;
    const __m128i keys =
        kBytes == 4 ? _mm_set1_epi32(static_cast<int32_t>(key)) : _mm_set1_epi16(static_cast<int16_t>(key));
    const auto keyed = [keys](__m128i t) {
        return kBytes == 4 ? _mm_cmpeq_epi32(t, keys) : _mm_cmpeq_epi16(t, keys);
    };
    const auto pick = [](__m128i skip, uint8_t* at, __m128i t) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(at));
        return _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, t));
    };
    int32_t x = 0;
    for (; x + kStep <= n; x += kStep, dst += 32, src += 32) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i skipLow = keyed(low), skipHigh = keyed(high);
        // Each lane's mask is all ones or zeros, so the saturating pack keeps a byte a 16-bit half.
        const int skipped = _mm_movemask_epi8(_mm_packs_epi16(skipLow, skipHigh));
        if (skipped == 0xFFFF) continue;
        if (skipped != 0) {
            low = pick(skipLow, dst, low);
            high = pick(skipHigh, dst + 16, high);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), high);
    }
    return x;
}

// 565 pixels blended toward the source by the 6-bit weight a; with `keyed`, source pixels equal to
// `key` leave the destination as it is.
template <bool keyed>
int32_t Lerp6Row565(uint8_t* dst, const uint8_t* src, int32_t n, int32_t a, uint16_t key) {
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(a));
    const __m128i keys = _mm_set1_epi16(static_cast<int16_t>(key));
    const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8, dst += 16, src += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<__m128i*>(dst));
        const __m128i r = Lerp6Lanes(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11), weight);
        const __m128i g = Lerp6Lanes(_mm_and_si128(_mm_srli_epi16(s, 5), six),
                                     _mm_and_si128(_mm_srli_epi16(d, 5), six), weight);
        const __m128i b = Lerp6Lanes(_mm_and_si128(s, five), _mm_and_si128(d, five), weight);
        __m128i out = _mm_or_si128(_mm_slli_epi16(r, 11), _mm_or_si128(_mm_slli_epi16(g, 5), b));
        if constexpr (keyed) {
            const __m128i skip = _mm_cmpeq_epi16(s, keys);
            out = _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
    }
    return x;
}
#else
inline constexpr bool kPixelLanes = false;

inline int32_t FloorMixRow8888(uint8_t*, const uint8_t*, int32_t, uint32_t) {
    return 0;
}
template <bool opaqueCopies>
int32_t AlphaMixRow8888(uint8_t*, const uint8_t*, int32_t) {
    return 0;
}
template <bool opaqueCopies>
int32_t AlphaMixRow565(uint8_t*, const uint8_t*, int32_t) {
    return 0;
}
template <int kBytes>
int32_t KeyCopyRow(uint8_t*, const uint8_t*, int32_t, uint32_t) {
    return 0;
}
template <bool keyed>
int32_t Lerp6Row565(uint8_t*, const uint8_t*, int32_t, int32_t, uint16_t) {
    return 0;
}
#endif

}  // namespace softrender
