// Bilinear sums on integer lanes, from texel pairs gathered as 64-bit words (a row's left texel,
// 0xAARRGGBB, in the low half and the right one in the high half): one channel of each pair put on 16-bit
// lanes beside each other for pmaddwd to weigh by 256 - fu and fu, then the rows weighed by fv.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d9 {

// The byte of channel c (r, g, b, a) in a 0xAARRGGBB word.
constexpr int ChannelByte(int c) {
    return (0x03000102 >> (8 * c)) & 0xFF;
}

#if defined(__SSE2__)
// The pshufb pattern that puts channel c of the two pairs of a 128-bit lane on dwords 0 and 1 (from the
// lane of the low gather) or 2 and 3 (from the high one), the left texel's byte on each dword's low 16
// bits and the right one's on its high 16 bits, zeros elsewhere.
inline __m128i ChannelPairPick(int c, bool high) {
    const char b = char(ChannelByte(c)), z = char(0x80);
    if (high)
        return _mm_setr_epi8(z, z, z, z, z, z, z, z, b, z, char(b + 4), z, char(b + 8), z, char(b + 12), z);
    return _mm_setr_epi8(b, z, char(b + 4), z, char(b + 8), z, char(b + 12), z, z, z, z, z, z, z, z, z);
}
#endif

// A channel's bilinear sum from its rows' weighed pairs (each below 2^16) and the lower row's share of 256,
// rounded to 8 bits as the stages round: (top * (256 - fv) + bottom * fv + 32768) >> 16, as top * 256 +
// (bottom - top) * fv on 32-bit lanes. Inlined into the AVX-512 groups' code, on their sixteen lanes, and
// compiled for AVX-512 as they are: a caller and callee compiled for different units pass such vectors
// differently, which clang refuses.
template <class Lanes>
[[gnu::always_inline, gnu::target("avx512f")]] inline Lanes RowsWeighed(Lanes top, Lanes bottom, Lanes fv) {
    return ((top << 8) + (bottom - top) * fv + 32768) >> 16;
}

}  // namespace d3d9
