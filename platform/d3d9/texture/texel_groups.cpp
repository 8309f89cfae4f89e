#include "platform/d3d9/texture/texel_groups.h"

#include "platform/d3d9/texture/texel_pair_sums.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace d3d9 {

#if defined(__x86_64__)

namespace {

// Sixteen 32-bit lanes as the vector extension's operators take them.
typedef int32_t GroupInt __attribute__((vector_size(64)));

// gcc 12's AVX-512 intrinsics start their results from an undefined register, which it then reports as
// maybe used uninitialized wherever they are inlined (clang has no such warning).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four quads' lanes of one coordinate: quad 0's, then those of quads 1, 2 and 3.
[[gnu::target("avx512f,avx512bw")]] inline __m512 GroupLanes(const LaneFloat* coordinate) {
    __m512 v = _mm512_castps128_ps512((__m128)coordinate[0]);
    v = _mm512_insertf32x4(v, (__m128)coordinate[kQuadStride], 1);
    v = _mm512_insertf32x4(v, (__m128)coordinate[2 * kQuadStride], 2);
    return _mm512_insertf32x4(v, (__m128)coordinate[3 * kQuadStride], 3);
}

// TexelFixed of sixteen lanes along an axis whose size is a power of two: the float product is exact, and
// rounds half away from zero. A lane beyond the 32-bit lanes (or NaN) gives the lowest integer.
[[gnu::target("avx512f,avx512bw")]] inline __m512i GroupFixed(const LaneFloat* coordinate, int size) {
    const __m512 v = _mm512_mul_ps(GroupLanes(coordinate), _mm512_set1_ps(float(size) * 65536.0f));
    const __m512i whole = _mm512_cvttps_epi32(v);
    const __m512 fraction = _mm512_sub_ps(v, _mm512_cvtepi32_ps(whole));
    const __mmask16 up = _mm512_cmp_ps_mask(fraction, _mm512_set1_ps(0.5f), _CMP_GE_OQ);
    const __mmask16 down = _mm512_cmp_ps_mask(fraction, _mm512_set1_ps(-0.5f), _CMP_LE_OQ);
    const __m512i one = _mm512_set1_epi32(1), rounded = _mm512_mask_add_epi32(whole, up, whole, one);
    return _mm512_mask_sub_epi32(rounded, down, rounded, one);
}

// The lanes of `texel` below `low` or above `high`.
[[gnu::target("avx512f,avx512bw")]] inline __mmask16 GroupBeyond(__m512i texel, int low, int high) {
    return _mm512_cmplt_epi32_mask(texel, _mm512_set1_epi32(low)) |
           _mm512_cmpgt_epi32_mask(texel, _mm512_set1_epi32(high));
}

// Byte offsets of texels (x, y) from the level's first.
[[gnu::target("avx512f,avx512bw")]] inline __m512i GroupOffsets(__m512i x, __m512i y, int pitch) {
    return _mm512_add_epi32(_mm512_mullo_epi32(y, _mm512_set1_epi32(pitch)), _mm512_slli_epi32(x, 2));
}

// Sixteen lanes of one 8-bit channel, as kUnitFloats reads them, to channel `c` of four quads.
[[gnu::target("avx512f,avx512bw")]] inline void StoreGroup(__m512i channel, int c, LaneVector* out) {
    const __m512 lanes = _mm512_div_ps(_mm512_cvtepi32_ps(channel), _mm512_set1_ps(255.0f));
    out[0].c[c] = (LaneFloat)_mm512_castps512_ps128(lanes);
    out[1].c[c] = (LaneFloat)_mm512_extractf32x4_ps(lanes, 1);
    out[2].c[c] = (LaneFloat)_mm512_extractf32x4_ps(lanes, 2);
    out[3].c[c] = (LaneFloat)_mm512_extractf32x4_ps(lanes, 3);
}

// The texel each lane's coordinate lies in (TexelOf's snap of GroupFixed), lanes outside the level set in
// `outside`.
[[gnu::target("avx512f,avx512bw")]] inline __m512i GroupTexels(const LaneFloat* coordinate, int size,
                                                               __mmask16* outside) {
    const __m512i fixed = GroupFixed(coordinate, size);
    const __m512i texel = _mm512_srai_epi32(_mm512_add_epi32(fixed, _mm512_set1_epi32(128)), 16);
    *outside |= GroupBeyond(texel, 0, size - 1);
    return texel;
}

// The texel before each lane's bilinear sample point (the point half a texel back, snapped to 1/256
// texel) and the next texel's share of 256; lanes too far out, or whose pair of texels is not inside the
// level, set in `outside`.
[[gnu::target("avx512f,avx512bw")]] inline __m512i GroupBilinear(const LaneFloat* coordinate, int size,
                                                                 __m512i* share, __mmask16* outside) {
    const __m512i fixed = GroupFixed(coordinate, size);
    const __m512i snapped = _mm512_sub_epi32(
        _mm512_slli_epi32(_mm512_srai_epi32(_mm512_add_epi32(fixed, _mm512_set1_epi32(128)), 8), 8),
        _mm512_set1_epi32(32768));
    const __m512i texel = _mm512_srai_epi32(snapped, 16);
    *share = _mm512_and_si512(_mm512_srai_epi32(snapped, 8), _mm512_set1_epi32(255));
    *outside |= GroupBeyond(fixed, -(1 << 30), (1 << 30) - 1) | GroupBeyond(texel, 0, size - 2);
    return texel;
}

// One row's weighted pairs of one channel: left * (256 - fu) + right * fu on each lane, from the row's
// texel pairs gathered as 64-bit words (`low` holding lanes 0, 1, 4, 5, ... and `high` lanes 2, 3, 6,
// 7, ...: BilinearGroups8888's order), `weights` holding 256 - fu and fu on each lane's 16-bit
// halves.
[[gnu::target("avx512f,avx512bw")]] inline __m512i RowSums(__m512i low, __m512i high, int channel,
                                                           __m512i weights) {
    const __m512i from_low = _mm512_broadcast_i32x4(ChannelPairPick(channel, false)),
                  from_high = _mm512_broadcast_i32x4(ChannelPairPick(channel, true));
    const __m512i pairs =
        _mm512_or_si512(_mm512_shuffle_epi8(low, from_low), _mm512_shuffle_epi8(high, from_high));
    return _mm512_madd_epi16(pairs, weights);
}

#pragma GCC diagnostic pop

}  // namespace

#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

[[gnu::target("avx512f,avx512bw")]] int PointGroups8888(const TexelLevel& level, const LaneFloat* u,
                                                        const LaneFloat* v, int q, int quads, uint32_t set,
                                                        LaneVector* out) {
    const TexelLevel t = level;  // kept in registers across the stores to `out`
    const __m512i ones = _mm512_set1_epi32(int32_t(set)), byte = _mm512_set1_epi32(255);
    for (; q + 4 <= quads; q += 4) {
        __mmask16 outside = 0;
        const __m512i x = GroupTexels(u + q * kQuadStride, t.width, &outside),
                      y = GroupTexels(v + q * kQuadStride, t.height, &outside);
        if (outside) break;
        const __m512i w =
            _mm512_or_si512(_mm512_i32gather_epi32(GroupOffsets(x, y, t.row_pitch), t.bits, 1), ones);
        for (int c = 0; c < 4; ++c)
            StoreGroup(_mm512_and_si512(_mm512_srli_epi32(w, 8 * ChannelByte(c)), byte), c, &out[q]);
    }
    return q;
}

// Each lane's sums on integer lanes: a row's pairs weighed on 16-bit lanes (pmaddwd), then the rows by fv
// as top * 256 + (bottom - top) * fv (every sum below 2^31), rounded at 1/65536 as the stages round.
[[gnu::target("avx512f,avx512bw")]] int BilinearGroups8888(const TexelLevel& level, const LaneFloat* u,
                                                           const LaneFloat* v, int q, int quads, uint32_t set,
                                                           LaneVector* out) {
    const TexelLevel t = level;  // kept in registers across the stores to `out`
    const __m512i pitch = _mm512_set1_epi32(t.row_pitch);
    const __m512i ones = _mm512_set1_epi64(int64_t(uint64_t(set) << 32 | set));
    // The lanes whose pairs go to the low gather, then those that go to the high one: each 128-bit lane
    // of the two gathers then holds the pairs of one quad, which RowSums puts in place.
    const __m512i order = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    for (; q + 4 <= quads; q += 4) {
        __mmask16 outside = 0;
        __m512i fu, fv;
        const __m512i i = GroupBilinear(u + q * kQuadStride, t.width, &fu, &outside),
                      j = GroupBilinear(v + q * kQuadStride, t.height, &fv, &outside);
        if (outside) break;
        const __m512i at = _mm512_permutexvar_epi32(order, GroupOffsets(i, j, t.row_pitch));
        __m512i rows[2][2];
        for (int row = 0; row < 2; ++row) {
            const __m512i from = row ? _mm512_add_epi32(at, pitch) : at;
            rows[row][0] =
                _mm512_or_si512(_mm512_i32gather_epi64(_mm512_castsi512_si256(from), t.bits, 1), ones);
            rows[row][1] =
                _mm512_or_si512(_mm512_i32gather_epi64(_mm512_extracti64x4_epi64(from, 1), t.bits, 1), ones);
        }
        const __m512i weights =
            _mm512_or_si512(_mm512_slli_epi32(fu, 16), _mm512_sub_epi32(_mm512_set1_epi32(256), fu));
        for (int c = 0; c < 4; ++c) {
            const __m512i top = RowSums(rows[0][0], rows[0][1], c, weights),
                          bottom = RowSums(rows[1][0], rows[1][1], c, weights);
            StoreGroup((__m512i)RowsWeighed((GroupInt)top, (GroupInt)bottom, (GroupInt)fv), c, &out[q]);
        }
    }
    return q;
}

#pragma GCC diagnostic pop

#else

int PointGroups8888(const TexelLevel&, const LaneFloat*, const LaneFloat*, int q, int, uint32_t,
                    LaneVector*) {
    return q;
}
int BilinearGroups8888(const TexelLevel&, const LaneFloat*, const LaneFloat*, int q, int, uint32_t,
                       LaneVector*) {
    return q;
}

#endif

}  // namespace d3d9
