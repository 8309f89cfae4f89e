#include "platform/d3d9/shader/shaded_colors.h"

#include <cstring>

#include "platform/d3d9/pixel/texel_lanes.h"
#include "platform/d3d9/texture/wide_units.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

namespace {

LaneInt ShadedEightBits(LaneFloat v) {
    return __builtin_convertvector(Saturate(v) * 255.0f + 0.5f, LaneInt);
}

#if defined(__x86_64__)

// ShadedEightBits on eight lanes: maxps, minps, mulps, addps and cvttps on eight lanes give each lane what
// they give on four; no FMA is enabled here, so the product is rounded before the half is added, as on
// SSE2.
[[gnu::target("avx2")]] inline __m256i ShadedEightBitsWide(__m256 v) {
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

[[gnu::target("avx2")]] void ShadedBlockWide(const float* in, int count, int32_t* out) {
    for (int i = 0; i < count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            ShadedEightBitsWide(_mm256_loadu_ps(in + i)));
}

// A quad's words: its channels r, g (then b, a) on the two halves of one register shifted to their places
// in 0xAARRGGBB, the halves then merged.
[[gnu::target("avx2")]] inline LaneUInt ShadedWordsWide(const LaneVector& v) {
    const float* f = reinterpret_cast<const float*>(&v);
    const __m256i rg = _mm256_sllv_epi32(ShadedEightBitsWide(_mm256_loadu_ps(f)),
                                         _mm256_setr_epi32(16, 16, 16, 16, 8, 8, 8, 8));
    const __m256i ba = _mm256_sllv_epi32(ShadedEightBitsWide(_mm256_loadu_ps(f + 8)),
                                         _mm256_setr_epi32(0, 0, 0, 0, 24, 24, 24, 24));
    const __m256i w = _mm256_or_si256(rg, ba);
    return (LaneUInt)_mm_or_si128(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
}

[[gnu::target("avx2"), gnu::flatten]] void StoreShadedBlockAvx2(const LaneVector* out,
                                                                const QuadPlace* places, int n,
                                                                const QuadWordStore& store) {
    store.StoreBlock(places, n, [&](int i) { return ShadedWordsWide(out[i]); });
}

// ShadedWordsWide on sixteen lanes: the whole quad converted at once (vmaxps and vminps take NaN and zeros
// as maxps and minps do), its sixteen channels (each 0..255) narrowed to bytes, then put in their places
// in each lane's word by one shuffle. The forms with a zeroing mask (all lanes kept) stand for the plain
// ones, whose inline code GCC 12 warns of.
[[gnu::target("avx512f")]] inline LaneUInt ShadedWords512(const LaneVector& v) {
    constexpr __mmask16 kAll = 0xFFFF;
    const __m512 x = _mm512_loadu_ps(reinterpret_cast<const float*>(&v));
    const __m512 clamped =
        _mm512_maskz_min_ps(kAll, _mm512_maskz_max_ps(kAll, x, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
    const __m512i channels = _mm512_maskz_cvttps_epi32(
        kAll, _mm512_add_ps(_mm512_mul_ps(clamped, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f)));
    // r0..r3, g0..g3, b0..b3, a0..a3 as bytes; lane l's word takes b, g, r, a from bytes 8 + l, 4 + l, l, 12
    // + l.
    const __m128i bytes = _mm512_maskz_cvtepi32_epi8(kAll, channels);
    return (LaneUInt)_mm_shuffle_epi8(bytes,
                                      _mm_setr_epi8(8, 4, 0, 12, 9, 5, 1, 13, 10, 6, 2, 14, 11, 7, 3, 15));
}

[[gnu::target("avx512f"), gnu::flatten]] void StoreShadedBlockAvx512(const LaneVector* out,
                                                                     const QuadPlace* places, int n,
                                                                     const QuadWordStore& store) {
    store.StoreBlock(places, n, [&](int i) { return ShadedWords512(out[i]); });
}
#endif

// A quad's channels as ShadedEightBits gives them, in 0xAARRGGBB words.
LaneUInt ShadedWords(const LaneVector& v) {
    const LaneInt c[4] = {ShadedEightBits(v.c[0]), ShadedEightBits(v.c[1]), ShadedEightBits(v.c[2]),
                          ShadedEightBits(v.c[3])};
    return ArgbWords(ChannelLanes(c));
}

}  // namespace

ShadedUnits WidestShadedUnits() {
#if defined(__x86_64__)
    if (HasAvx512()) return ShadedUnits::kAvx512;
    if (HasAvx2()) return ShadedUnits::kAvx2;
#endif
    return ShadedUnits::kSse2;
}

void StoreShadedBlockOn(ShadedUnits units, const LaneVector* out, const QuadPlace* places, int n,
                        const QuadWordStore& store) {
    if (!out) {
        store.StoreBlock(places, n, [](int) { return LaneUInt{}; });
        return;
    }
#if defined(__x86_64__)
    if (units == ShadedUnits::kAvx512) return StoreShadedBlockAvx512(out, places, n, store);
    if (units == ShadedUnits::kAvx2) return StoreShadedBlockAvx2(out, places, n, store);
#endif
    store.StoreBlock(places, n, [&](int i) { return ShadedWords(out[i]); });
}

void StoreShadedBlock(const LaneVector* out, const QuadPlace* places, int n, const QuadWordStore& store) {
    static const ShadedUnits widest = WidestShadedUnits();
    StoreShadedBlockOn(widest, out, places, n, store);
}

void ShadedColorBlockNarrow(const LaneVector* out, int n, LaneInt (*channels)[4]) {
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) channels[i][c] = out ? ShadedEightBits(out[i].c[c]) : LaneInt{};
}

void ShadedColorBlock(const LaneVector* out, int n, LaneInt (*channels)[4]) {
#if defined(__x86_64__)
    static_assert(sizeof(LaneVector) == 4 * sizeof(LaneInt), "a register's channels lie as the lanes do");
    if (out && HasAvx2()) {
        ShadedBlockWide(reinterpret_cast<const float*>(out), n * 16, reinterpret_cast<int32_t*>(channels));
        return;
    }
#endif
    ShadedColorBlockNarrow(out, n, channels);
}

}  // namespace d3d9
