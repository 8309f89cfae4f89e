/*
 * Implements the Asm constructor, which defines the shared constants c28–c31, and the compound
 * steps built from single ps_2_0 instructions. Every instruction passes through Op, which writes
 * the destination with its mask, then one token per source.
 */
#include "tools/shaders/filter_assembler.h"

namespace filter_assembler {

Asm::Asm() : p_(ShaderProgram::Pixel()) {
    p_.Define(31, 255.0f, 0.5f, 1.0f, 0.0f);
    p_.Define(30, 1.0f / 255.0f, 1.0f / 256.0f, 256.0f, 4096.0f);
    p_.Define(29, 1.0f / 4096.0f, 1.0f / 65536.0f, 128.0f, 1.0f / 128.0f);
    p_.Define(28, 512.0f, 258.0f, 1536.0f, 8.0f);
}

void Asm::floor(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp) {
    frc(tmp, m, a);
    sub(d, m, a, tmp);
}

void Asm::bytes(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp) {
    mad(d, m, a, kByte.x(), kByte.y());
    floor(d, m, d, tmp);
}

void Asm::trunc(const Reg& d, uint32_t m, const Reg& a, const Reg& tmp1, const Reg& tmp2) {
    // frc(a) = a - floor(a), so a - frc(a) is the floor.
    frc(tmp1, m, a);
    sub(tmp1, m, a, tmp1);  // floor
    // Ceiling as a + frc(-a): for a = -2.3 this gives -2.3 + 0.3 = -2; cmp then keeps the floor
    // for a >= 0.
    frc(tmp2, m, -a);
    add(tmp2, m, a, tmp2);  // ceiling
    cmp(d, m, a, tmp1, tmp2);
}

void Asm::out(const Reg& d) {
    p_.Op(kOpMov, {Destination(kRegColourOut, 0), d.Src()});
}

void Asm::luma(const Reg& d, uint32_t m, const Reg& b, const Reg& weights, const Reg& tmp) {
    mul(tmp, XYZ, weights, kScale.w());
    // Weights x 4096 are floored to integers; d is only scratch here because it is written
    // afterwards.
    floor(tmp, XYZ, tmp, d);
    dp3(d, m, b, tmp);
    mul(d, m, d, kFixed.x());
}

void Asm::Op(sh::Opcode opcode, const Reg& d, uint32_t mask, std::initializer_list<Reg> sources) {
    std::vector<uint32_t> parameters{d.To(mask)};
    for (const Reg& source : sources) parameters.push_back(source.Src());
    p_.Op(ShaderOpcode(opcode), parameters);
}

}  // namespace filter_assembler
