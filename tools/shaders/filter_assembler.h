// The assembler the filter shaders are written in: registers as sources and destinations, the constants
// every filter program defines for itself, and the ps_2_0 instructions (by the Direct3D stand-in's opcode
// table) with the few compound steps the filters share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tools/shaders/shader_tokens.h"

namespace filter_assembler {

namespace sh = d3d9::shader;

// The swizzle that replicates component 0..3 (x, y, z, w).
constexpr uint32_t ReplicateSwizzle(uint32_t component) {
    return (component & 3) * 0x55;
}

// A register as a source (with swizzle and negation) or, through To, as a destination.
struct Reg {
    ShaderRegister type;
    uint32_t index;
    uint32_t swizzle = kSwizzleXyzw;
    uint32_t modifier = 0;

    Reg x() const { return Replicate(0); }
    Reg y() const { return Replicate(1); }
    Reg z() const { return Replicate(2); }
    Reg w() const { return Replicate(3); }
    Reg Replicate(uint32_t component) const {
        Reg r = *this;
        r.swizzle = ReplicateSwizzle(component);
        return r;
    }
    Reg operator-() const {
        Reg r = *this;
        r.modifier ^= kSourceNegate;
        return r;
    }
    uint32_t Src() const { return Source(type, index, swizzle, modifier); }
    uint32_t To(uint32_t mask = kMaskAll) const { return Destination(type, index, mask); }
};

inline Reg r(uint32_t i) {
    return {kRegTemp, i};
}
inline Reg c(uint32_t i) {
    return {kRegConst, i};
}
inline Reg t(uint32_t i) {
    return {kRegTexture, i};
}
inline Reg s(uint32_t i) {
    return {kRegSampler, i};
}

constexpr uint32_t X = kMaskX, Y = kMaskY, Z = kMaskZ, W = kMaskW, XY = X | Y, XYZ = kMaskRgb, ALL = kMaskAll;

// The program's own constants.
inline const Reg kByte = c(31);    // (255, 0.5, 1, 0)
inline const Reg kScale = c(30);   // (1/255, 1/256, 256, 4096)
inline const Reg kFixed = c(29);   // (1/4096, 1/65536, 128, 1/128)
inline const Reg kHsl = c(28);     // (512, 258, 1536, 8)
inline const Reg kSpare = c(27);   // free for a program's own definitions
inline const Reg kSpare2 = c(26);  // likewise
inline const Reg kSpare3 = c(25);

// A ps_2_0 program being written: the instructions the filters use, on top of the token stream.
class Asm {
  public:
    Asm();

    void Define(const Reg& reg, float x, float y, float z, float w) { p_.Define(reg.index, x, y, z, w); }
    // Texture coordinates and samplers of the stages the program reads.
    void Stage(uint32_t stage) {
        p_.DeclarePixelInput(kRegTexture, stage);
        p_.DeclareSampler2D(stage);
    }
    void Sampler(uint32_t stage) { p_.DeclareSampler2D(stage); }

    void mov(const Reg& d, uint32_t m, const Reg& a) { Op(sh::kMov, d, m, {a}); }
    void add(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kAdd, d, m, {a, b}); }
    void sub(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kSub, d, m, {a, b}); }
    void mul(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kMul, d, m, {a, b}); }
    void mad(const Reg& d, uint32_t m, const Reg& a, const Reg& b, const Reg& e) {
        Op(sh::kMad, d, m, {a, b, e});
    }
    void min(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kMin, d, m, {a, b}); }
    void max(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kMax, d, m, {a, b}); }
    void frc(const Reg& d, uint32_t m, const Reg& a) { Op(sh::kFrc, d, m, {a}); }
    void abs(const Reg& d, uint32_t m, const Reg& a) { Op(sh::kAbs, d, m, {a}); }
    // Scalar: a must replicate one component.
    void rcp(const Reg& d, uint32_t m, const Reg& a) { Op(sh::kRcp, d, m, {a}); }
    void pow(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kPow, d, m, {a, b}); }
    void dp3(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kDp3, d, m, {a, b}); }
    void dp4(const Reg& d, uint32_t m, const Reg& a, const Reg& b) { Op(sh::kDp4, d, m, {a, b}); }
    // d = a >= 0 ? b : e, per component.
    void cmp(const Reg& d, uint32_t m, const Reg& a, const Reg& b, const Reg& e) {
        Op(sh::kCmp, d, m, {a, b, e});
    }
    void texld(const Reg& d, const Reg& coordinates, uint32_t stage) {
        p_.Op(ShaderOpcode(sh::kTex), {d.To(), coordinates.Src(), s(stage).Src()});
    }
    void texkill(const Reg& a) { p_.Op(ShaderOpcode(sh::kTexKill), {a.To()}); }

    // d = floor(a), with tmp as scratch.
    void floor(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp);
    // The 0-255 integers of colour values: floor(a x 255 + 0.5).
    void bytes(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp);
    // d = a truncated toward zero.
    void trunc(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp1, const Reg& tmp2);
    // Byte values in d out as colour values.
    void out(const Reg& d);
    // d = exact processor luma Y4096 / 4096 of the bytes b, from the weights 0.299, 0.587, 0.114 in the
    // constant: its values x 4096, truncated, are the processor's 1224, 2404 and 466.
    void luma(const Reg& d, uint32_t m, const Reg& b, const Reg& weights, const Reg& tmp);

    std::vector<uint8_t> End() { return p_.End(); }

  private:
    void Op(sh::Opcode opcode, const Reg& d, uint32_t mask, std::initializer_list<Reg> sources);

    ShaderProgram p_;
};

}  // namespace filter_assembler
