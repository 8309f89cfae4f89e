// The vector units beyond SSE2 (which everything is built for) that the pixel paths may choose at run
// time, each asked of the processor once.
#pragma once

namespace d3d9 {

// AVX2's 256-bit integer lanes.
inline bool HasAvx2() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// AVX-512's sixteen 32-bit lanes (AVX512F).
inline bool HasAvx512() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

// AVX-512 with its byte and word instructions too (AVX512BW).
inline bool HasAvx512Bw() {
#if defined(__x86_64__)
    static const bool has = HasAvx512() && __builtin_cpu_supports("avx512bw");
    return has;
#else
    return false;
#endif
}

}  // namespace d3d9
