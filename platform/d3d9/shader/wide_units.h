// The widest vector units the shader paths may choose at run time, beyond the SSE2 they are built for.
#pragma once

namespace d3d9 {

// Whether the processor has AVX-512's sixteen-float lanes (AVX512F), asked once.
inline bool HasAvx512() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

}  // namespace d3d9
