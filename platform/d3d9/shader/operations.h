// The arithmetic of the shader instructions, on lanes: Direct3D's rules for each operation, and the
// helpers that run one over the quads of an instruction by its kind (component-wise, replicated scalar,
// dot product, whole vector). Each row of the opcode table (opcodes.h) names the operation it computes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/wide_units.h"

namespace d3d9::shader {

// What an operation reads and makes: the sources after swizzle and modifier (component c of source i of
// quad 0 at source[i][c], quad q's kQuadStride further on) of `quads` quads.
struct Operands {
    const LaneFloat* source[4][4];
    int count;  // the sources the instruction has; an operation reads a missing one as the first
    int quads;
    uint8_t controls;  // the instruction's controls (setp's comparison)
    uint8_t mask;      // the components a component-wise operation makes
    bool saturate;     // a component-wise operation's results saturated as they are made
};

// Makes the results of quads 0..quads-1 in out[0..quads-1].
using Operation = void (*)(const Operands& in, LaneVector* out);

using V = const LaneFloat&;

// ---- Direct3D's rules for the scalar instructions ----

inline float Rcp(float x) {
    if (x == 1.0f) return 1.0f;
    return x == 0.0f ? INFINITY : 1.0f / x;
}
inline float Rsq(float x) {
    x = std::fabs(x);
    if (x == 1.0f) return 1.0f;
    return x == 0.0f ? INFINITY : 1.0f / std::sqrt(x);
}
inline float Log(float x) {
    x = std::fabs(x);
    return x == 0.0f ? -INFINITY : std::log2(x);
}
inline float Exp(float x) {
    return std::exp2(x);
}
inline float Pow(float x, float y) {
    return Exp(y * Log(x));
}
inline float Fraction(float x) {
    return x - std::floor(x);
}
inline float RoundToNearest(float x) {
    return std::floor(x + 0.5f);
}

template <typename F>
LaneFloat EachLane(V a, F f) {
    LaneFloat r;
    for (int l = 0; l < kShaderLanes; ++l) r[l] = f(a[l]);
    return r;
}
template <typename F>
LaneFloat EachLane(V a, V b, F f) {
    LaneFloat r;
    for (int l = 0; l < kShaderLanes; ++l) r[l] = f(a[l], b[l]);
    return r;
}

// The sign bit cleared (vector casts keep the bits).
inline LaneFloat Abs(V v) {
    return (LaneFloat)((LaneInt)v & 0x7FFFFFFF);
}

// Lane l of a quad is pixel (l & 1, l >> 1): the differences to the neighbour along x and along y.
inline LaneFloat AlongX(V v) {
    return LaneFloat{v[1] - v[0], v[1] - v[0], v[3] - v[2], v[3] - v[2]};
}
inline LaneFloat AlongY(V v) {
    return LaneFloat{v[2] - v[0], v[3] - v[1], v[2] - v[0], v[3] - v[1]};
}

// The comparisons of ifc, breakc and setp.
inline LaneInt Compared(uint8_t comparison, V a, V b) {
    switch (comparison) {
        case kCmpGt:
            return a > b;
        case kCmpEq:
            return a == b;
        case kCmpGe:
            return a >= b;
        case kCmpLt:
            return a < b;
        case kCmpNe:
            return a != b;
        default:
            return a <= b;
    }
}

// ---- component-wise operations: component c of the result from component c of each source ----

// The operations that are one expression of their lanes, written once for lanes of any width (function
// objects, where the others are functions): a quad's four, or sixteen of a block's run of them (see
// ComponentWiseFlat). Each puts its result in `r` rather than returning it: sixteen lanes returned would be
// a 64-byte vector, which an AVX-512 caller and a function compiled for any processor pass differently
// (clang refuses the call); sources and result by reference pass the same way everywhere.
inline constexpr auto Mov = [](auto& r, const auto& a, const auto&, const auto&) { r = a; };
inline constexpr auto Add = [](auto& r, const auto& a, const auto& b, const auto&) { r = a + b; };
inline constexpr auto Sub = [](auto& r, const auto& a, const auto& b, const auto&) { r = a - b; };
inline constexpr auto Mul = [](auto& r, const auto& a, const auto& b, const auto&) { r = a * b; };
// Rounded after the product, then after the sum: never fused.
inline constexpr auto Mad = [](auto& r, const auto& a, const auto& b, const auto& e) { r = a * b + e; };
inline constexpr auto Min = [](auto& r, const auto& a, const auto& b, const auto&) { r = a < b ? a : b; };
inline constexpr auto Max = [](auto& r, const auto& a, const auto& b, const auto&) { r = a >= b ? a : b; };
inline constexpr auto Lerp = [](auto& r, const auto& a, const auto& b, const auto& e) {
    r = e + a * (b - e);
};

inline LaneFloat SetLess(V a, V b, V) {
    return a < b ? Broadcast(1) : Broadcast(0);
}
inline LaneFloat SetGreaterEqual(V a, V b, V) {
    return a >= b ? Broadcast(1) : Broadcast(0);
}
inline LaneFloat Sign(V a, V, V) {
    return (a > 0.0f ? Broadcast(1) : Broadcast(0)) - (a < 0.0f ? Broadcast(1) : Broadcast(0));
}
inline LaneFloat Absolute(V a, V, V) {
    return Abs(a);
}
inline LaneFloat Fractions(V a, V, V) {
    return EachLane(a, Fraction);
}
inline LaneFloat Choose(V a, V b, V e) {  // cmp: b where a >= 0, else e
    return a >= 0.0f ? b : e;
}
inline LaneFloat Rounded(V a, V, V) {  // mova
    return EachLane(a, RoundToNearest);
}
inline LaneFloat GradientX(V a, V, V) {
    return AlongX(a);
}
inline LaneFloat GradientY(V a, V, V) {
    return AlongY(a);
}
inline LaneFloat SetPredicate(V a, V b, V, uint8_t comparison) {
    return Compared(comparison, a, b) ? Broadcast(1) : Broadcast(0);
}

// Whether each source's components lie in order (no swizzle): the quads' values of each source, and the
// results, are then one run of floats, taken lane by lane (the components of the mask written).
inline bool IsFlat(const Operands& in) {
    for (int i = 0; i < in.count && i < 3; ++i)
        for (int c = 1; c < 4; ++c)
            if (in.source[i][c] != in.source[i][0] + c) return false;
    return true;
}

#if defined(__x86_64__)
typedef float SixteenLanes __attribute__((vector_size(64)));

// A flat component-wise operation (IsFlat) on AVX-512, sixteen lanes at a time, the lanes of the mask's
// components stored: each lane takes the same expression, compiled without contraction, as on four (and
// saturation as Saturate, NaN and -0 to +0).
template <typename Kernel>
[[gnu::target("avx512f"), gnu::flatten]] void ComponentWiseFlat(Kernel kernel, const Operands& in,
                                                                LaneVector* out) {
    const float* a = reinterpret_cast<const float*>(in.source[0][0]);
    const float* b = in.count > 1 ? reinterpret_cast<const float*>(in.source[1][0]) : a;
    const float* e = in.count > 2 ? reinterpret_cast<const float*>(in.source[2][0]) : a;
    float* o = reinterpret_cast<float*>(out);
    const SixteenLanes zero = {}, one = zero + 1.0f;
    // Component c of a quad is its lanes 4c to 4c + 3.
    __mmask16 written = 0;
    for (int c = 0; c < 4; ++c)
        if (in.mask >> c & 1) written |= __mmask16(0xF << (4 * c));
    for (int k = 0; k < in.quads * 16; k += 16) {
        SixteenLanes x, y, z;
        std::memcpy(&x, a + k, 64);
        std::memcpy(&y, b + k, 64);
        std::memcpy(&z, e + k, 64);
        SixteenLanes v;
        kernel(v, x, y, z);
        if (in.saturate) {
            v = v > zero ? v : zero;
            v = v < one ? v : one;
        }
        _mm512_mask_storeu_ps(o + k, written, (__m512)v);
    }
}
#endif

// ComponentWise four lanes at a time, component by component.
template <auto F>
void ComponentWiseNarrow(const Operands& in, LaneVector* out) {
    for (int c = 0; c < 4; ++c) {
        if (!(in.mask >> c & 1)) continue;
        const LaneFloat* a = in.source[0][c];
        const LaneFloat* b = in.count > 1 ? in.source[1][c] : a;
        const LaneFloat* e = in.count > 2 ? in.source[2][c] : a;
        for (int q = 0; q < in.quads; ++q) {
            const int at = q * kQuadStride;
            LaneFloat v;
            if constexpr (std::is_class_v<decltype(F)>)
                F(v, a[at], b[at], e[at]);
            else if constexpr (std::is_invocable_v<decltype(F), V, V, V, uint8_t>)
                v = F(a[at], b[at], e[at], in.controls);
            else
                v = F(a[at], b[at], e[at]);
            out[q].c[c] = in.saturate ? Saturate(v) : v;
        }
    }
}

// The components of the mask, each from the same component of the sources: F(a, b, e) or, for an
// operation that takes the instruction's controls, F(a, b, e, controls). An operation with a lane-wise
// expression (F(r, a, b, e)) runs flat where it can (ComponentWiseFlat).
template <auto F>
void ComponentWise(const Operands& in, LaneVector* out) {
#if defined(__x86_64__)
    if constexpr (std::is_class_v<decltype(F)>)
        if (in.quads > 1 && IsFlat(in) && HasAvx512()) return ComponentWiseFlat(F, in, out);
#endif
    ComponentWiseNarrow<F>(in, out);
}

// ---- replicated scalars: F of the first component of the source (or of two sources), in every
// component ----

template <auto F>
void ReplicatedScalar(const Operands& in, LaneVector* out) {
    for (int q = 0; q < in.quads; ++q) {
        const int at = q * kQuadStride;
        LaneFloat v;
        if constexpr (std::is_invocable_v<decltype(F), float, float>)
            v = EachLane(in.source[0][0][at], in.source[1][0][at], F);
        else
            v = EachLane(in.source[0][0][at], F);
        for (LaneFloat& c : out[q].c) c = v;
    }
}

// ---- dot products of the first n components, plus the third source's first component with kAdd, in
// every component ----

template <int N, bool kAdd = false>
void Dot(const Operands& in, LaneVector* out) {
    for (int q = 0; q < in.quads; ++q) {
        const int at = q * kQuadStride;
        LaneFloat sum = in.source[0][0][at] * in.source[1][0][at];
        for (int k = 1; k < N; ++k) sum += in.source[0][k][at] * in.source[1][k][at];
        if constexpr (kAdd) sum += in.source[2][0][at];
        for (LaneFloat& c : out[q].c) c = sum;
    }
}

// ---- whole vectors: the four components made together from the sources of one quad (`at` its place)
// ----

// Component c of source i.
inline V SourceAt(const Operands& in, int i, int c, int at) {
    return in.source[i][c][at];
}

inline LaneVector Cross(const Operands& in, int at) {
    auto x = [&](int i, int c) -> V { return SourceAt(in, i, c, at); };
    return {{x(0, 1) * x(1, 2) - x(0, 2) * x(1, 1), x(0, 2) * x(1, 0) - x(0, 0) * x(1, 2),
             x(0, 0) * x(1, 1) - x(0, 1) * x(1, 0), Broadcast(0)}};
}

inline LaneVector Normalize(const Operands& in, int at) {
    auto x = [&](int c) -> V { return SourceAt(in, 0, c, at); };
    LaneFloat sum = x(0) * x(0);
    for (int k = 1; k < 3; ++k) sum += x(k) * x(k);
    const LaneFloat f = EachLane(sum, Rsq);
    return {{x(0) * f, x(1) * f, x(2) * f, x(3) * f}};
}

inline LaneVector LitCoefficients(const Operands& in, int at) {
    auto s = [&](int c) -> V { return SourceAt(in, 0, c, at); };
    const LaneFloat x = s(0), y = s(1) > 0.0f ? s(1) : Broadcast(0);
    const LaneFloat w = EachLane(s(3), [](float v) { return std::clamp(v, -128.0f, 128.0f); });
    return {{Broadcast(1), x > 0.0f ? x : Broadcast(0),
             x > 0.0f ? EachLane(y, w, [](float b, float e) { return std::pow(b, e); }) : Broadcast(0),
             Broadcast(1)}};
}

inline LaneVector Distance(const Operands& in, int at) {
    return {{Broadcast(1), SourceAt(in, 0, 1, at) * SourceAt(in, 1, 1, at), SourceAt(in, 0, 2, at),
             SourceAt(in, 1, 3, at)}};
}

inline LaneVector SinCos(const Operands& in, int at) {
    const LaneFloat& x = SourceAt(in, 0, 0, at);
    return {{EachLane(x, [](float v) { return std::cos(v); }),
             EachLane(x, [](float v) { return std::sin(v); }), Broadcast(0), Broadcast(0)}};
}

template <LaneVector (*F)(const Operands&, int)>
void WholeVector(const Operands& in, LaneVector* out) {
    for (int q = 0; q < in.quads; ++q) out[q] = F(in, q * kQuadStride);
}

}  // namespace d3d9::shader
