// A straight pixel program run over a block of quads at once (its operands resolved once for every block)
// must leave in every register of every quad, bit for bit, what the program run on that quad alone
// leaves: sources plain, swizzled, negated, absolute, read from the register being written, constants,
// partial masks, saturation, and each kind of instruction.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

struct BlockCase {
    const char* name;
    std::function<void(Tokens&)> body;  // over inputs v0, v1 and constants c0, c1, into r0..r4 and oC0
};

uint32_t In(int n, uint32_t swizzle = kSwizzleXyzw, uint8_t modifier = 0) {
    return Source(kRegInput, uint32_t(n), swizzle, Modifier(modifier));
}
uint32_t Temp(int n, uint32_t swizzle = kSwizzleXyzw, uint8_t modifier = 0) {
    return Source(kRegTemp, uint32_t(n), swizzle, Modifier(modifier));
}
uint32_t Const(int n, uint32_t swizzle = kSwizzleXyzw, uint8_t modifier = 0) {
    return Source(kRegConst, uint32_t(n), swizzle, Modifier(modifier));
}
uint32_t Out(ShaderRegister file, int n, uint32_t mask = kMaskAll) {
    return Destination(file, uint32_t(n), mask);
}

TEST(BlockRunTest, EveryQuadOfABlockHoldsWhatItsOwnRunLeaves) {
    const uint32_t colour = Destination(kRegColourOut, 0);
    const BlockCase cases[] = {
        {"plain",
         [&](Tokens& p) {
             p.Op(kOpMad, {kR0, In(0), Const(0), In(1)});
         }},
        {"modified sources",
         [&](Tokens& p) {
             p.Op(kOpMad, {kR0, In(0, kSwizzleXyzw, sh::kModNegate), In(1, kSwizzleXyzw, sh::kModAbs),
                           Const(1, kSwizzleXyzw, sh::kModAbsNegate)});
             p.Op(kOpAdd,
                  {Out(kRegTemp, 1), Temp(0, kSwizzleXyzw, sh::kModNegate), Temp(0, Swizzle(3, 2, 1, 0))});
         }},
        {"swizzles and masks",
         [&](Tokens& p) {
             p.Op(kOpMov, {kR0, Const(1)});
             p.Op(kOpMov, {Out(kRegTemp, 0, 0x3), In(0, Swizzle(3, 2, 1, 0))});
             p.Op(kOpMul, {Out(kRegTemp, 0, 0xC), In(1, Swizzle(0, 0, 1, 1)), Const(0, Swizzle(2, 2, 2, 2))});
         }},
        {"swizzles outside the mask",
         [&](Tokens& p) {
             p.Op(kOpMov, {kR0, In(1)});
             p.Op(kOpMov, {Out(kRegTemp, 0, 0x8), In(0, Swizzle(3, 3, 3, 3))});
             p.Op(kOpMul, {Out(kRegTemp, 0, 0x7), Temp(0), In(1, Swizzle(0, 1, 2, 0))});
             p.Op(kOpAdd, {Out(kRegTemp, 1, 0x2), In(0, Swizzle(1, 1, 1, 1)), Temp(0, Swizzle(2, 1, 0, 3))});
             // A dot product reads components its mask leaves.
             p.Op(Op(sh::kDp3),
                  {Out(kRegTemp, 2, 0x1), In(0, Swizzle(2, 1, 0, 3)), Const(0, Swizzle(1, 2, 0, 3))});
         }},
        {"destination read as a source",
         [&](Tokens& p) {
             p.Op(kOpAdd, {kR0, In(0), In(1)});
             p.Op(kOpMul, {kR0, Temp(0, Swizzle(1, 2, 3, 0)), Const(0)});  // reads components written before
             p.Op(kOpAdd, {kR0, Temp(0), Temp(0, Swizzle(0, 0, 1, 2))});   // reads only those not yet written
         }},
        {"saturated",
         [&](Tokens& p) {
             p.Op(kOpMad, {kR0 | kSaturate, In(0), Const(1), In(1)});
             p.Op(kOpAdd, {Out(kRegTemp, 1, 0x5) | kSaturate, Temp(0), In(0, kSwizzleXyzw, sh::kModNegate)});
         }},
        {"scalar, dot and vector instructions",
         [&](Tokens& p) {
             p.Op(Op(sh::kRcp), {kR0, In(0, Swizzle(1, 1, 1, 1))});
             p.Op(Op(sh::kDp4), {Out(kRegTemp, 1), In(0), Const(0)});
             p.Op(Op(sh::kDp3), {Out(kRegTemp, 2, 0x6), In(1, kSwizzleXyzw, sh::kModNegate), In(0)});
             p.Op(Op(sh::kNrm), {Out(kRegTemp, 3), In(1)});
             p.Op(Op(sh::kCmp), {Out(kRegTemp, 4), In(0), In(1), Const(1)});
             p.Op(kOpLrp, {Out(kRegTemp, 4, 0x8), Const(0, Swizzle(3, 3, 3, 3)), Temp(4), Temp(1)});
         }},
    };
    for (const BlockCase& k : cases) {
        Tokens p = TwoInputProgram();
        k.body(p);
        p.Op(kOpMov, {colour, Temp(0)});
        const d3d9::ShaderProgram program = Decoded(p, k.name);
        ASSERT_FALSE(program.code.empty()) << k.name;
        d3d9::ShaderMachine block, single;
        block.Load(program, {}, nullptr);
        single.Load(program, {}, nullptr);
        const int quads = block.BlockQuads();
        ASSERT_GT(quads, 1) << k.name;
        auto input = [](int q, int index, int c, int l) {
            return float(q * 7 - index * 13 + c * 3 - l) * 0.37f - (q == 5 ? 8.0f : 0.0f);
        };
        for (int q = 0; q < quads; ++q)
            FillInputs(block, program, q, [&](int index, int c, int l) { return input(q, index, c, l); });
        block.RunBlock(quads);
        for (int q = 0; q < quads; ++q) {
            FillInputs(single, program, 0, [&](int index, int c, int l) { return input(q, index, c, l); });
            single.Run(d3d9::kAllLanes);
            for (uint16_t slot = 0; slot < program.slot_count; ++slot)
                EXPECT_EQ(std::memcmp(&block.Slot(slot, q), &single.Slot(slot), sizeof(d3d9::LaneVector)), 0)
                    << k.name << ", quad " << q << ", slot " << slot;
        }
    }
}

// The slots a program writes (so that a value put in any other stays there from run to run): its
// destinations, written whole or in part, and none of the inputs and constants it only reads.
TEST(BlockRunTest, WrittenSlotsAreTheProgramsDestinations) {
    Tokens p = TwoInputProgram();
    p.Op(kOpMul, {Out(kRegTemp, 1, 0x2), In(0), Const(0)});
    p.Op(kOpAdd, {kR0, Temp(1), In(1)});
    p.Op(kOpMov, {Destination(kRegColourOut, 0), Temp(0)});
    const d3d9::ShaderProgram program = Decoded(p, "written slots");
    d3d9::ShaderMachine m;
    m.Load(program, {}, nullptr);
    std::vector<uint16_t> written;
    for (const d3d9::ShaderInstruction& in : program.code) written.push_back(in.destination.slot);
    ASSERT_EQ(written.size(), 3u);
    for (uint16_t slot : written) EXPECT_TRUE(m.Writes(slot)) << "slot " << slot;
    for (const d3d9::ShaderSemantic& in : program.inputs)
        EXPECT_FALSE(m.Writes(in.slot)) << "input " << in.index;
    for (const auto& constant : program.constant_slots)
        EXPECT_FALSE(m.Writes(constant[1])) << "c" << constant[0];
    EXPECT_EQ(program.constant_slots.size(), 1u);  // c0 only: c1 is defined but never read
}

// The lane-wise operations run flat over a block (sixteen lanes at a time where the processor has AVX-512)
// against the same operations four lanes at a time, component by component: every operation, on every
// component or some, saturated or not, written apart or over its first source, over values of every kind
// (NaN, infinities, zeros of both signs, beyond [0, 1]).
template <auto F>
void ExpectFlatMatchesNarrow(const char* name) {
    const int quads = d3d9::kShaderBlockQuads;
    const float kSpecial[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              0.5f,
                              3.0e38f,
                              -3.0e38f,
                              1.0e-40f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    uint32_t seed = 68;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<d3d9::LaneVector> sources[3];
    for (auto& source : sources) {
        source.resize(quads);
        for (d3d9::LaneVector& q : source)
            for (d3d9::LaneFloat& c : q.c)
                for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                    const uint32_t r = next();
                    c[l] = r % 3 == 0 ? kSpecial[(r >> 8) % (sizeof kSpecial / sizeof kSpecial[0])]
                                      : float(int(r >> 8) % 4000 - 1000) / 997.0f;
                }
    }
    for (uint8_t mask : {0xF, 0x7, 0x8, 0x5})
        for (bool saturate : {false, true})
            for (bool in_place : {false, true}) {
                std::vector<d3d9::LaneVector> flat_first = sources[0], narrow_first = sources[0];
                std::vector<d3d9::LaneVector> flat_out(quads), narrow_out(quads);
                auto operands = [&](std::vector<d3d9::LaneVector>& first) {
                    sh::Operands o{};
                    for (int c = 0; c < 4; ++c) {
                        o.source[0][c] = &first[0].c[c];
                        o.source[1][c] = &sources[1][0].c[c];
                        o.source[2][c] = &sources[2][0].c[c];
                    }
                    o.count = 3, o.quads = quads, o.mask = mask, o.saturate = saturate;
                    return o;
                };
                const sh::Operands flat = operands(flat_first), narrow = operands(narrow_first);
                ASSERT_TRUE(sh::IsFlat(flat));
                sh::ComponentWise<F>(flat, in_place ? flat_first.data() : flat_out.data());
                sh::ComponentWiseNarrow<F>(narrow, in_place ? narrow_first.data() : narrow_out.data());
                const auto& a = in_place ? flat_first : flat_out;
                const auto& b = in_place ? narrow_first : narrow_out;
                EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(d3d9::LaneVector) * quads), 0)
                    << name << " mask " << int(mask) << (saturate ? " saturated" : "")
                    << (in_place ? " in place" : "");
            }
    static_assert(std::is_class_v<decltype(F)>, "a lane-wise operation");
}

TEST(BlockRunTest, FlatOperationsMatchThemFourLanesAtATime) {
    ExpectFlatMatchesNarrow<sh::Mov>("mov");
    ExpectFlatMatchesNarrow<sh::Add>("add");
    ExpectFlatMatchesNarrow<sh::Sub>("sub");
    ExpectFlatMatchesNarrow<sh::Mul>("mul");
    ExpectFlatMatchesNarrow<sh::Mad>("mad");
    ExpectFlatMatchesNarrow<sh::Min>("min");
    ExpectFlatMatchesNarrow<sh::Max>("max");
    ExpectFlatMatchesNarrow<sh::Lerp>("lrp");
}

// Only sources whose components lie in order run flat.
TEST(BlockRunTest, OnlyUnswizzledWholeOperationsAreFlat) {
    d3d9::LaneVector a[2], b[2];
    sh::Operands o{};
    for (int c = 0; c < 4; ++c) o.source[0][c] = &a[0].c[c], o.source[1][c] = &b[0].c[c];
    o.count = 2, o.quads = 2, o.mask = 0xF;
    EXPECT_TRUE(sh::IsFlat(o));
    o.mask = 0x7;
    EXPECT_TRUE(sh::IsFlat(o));
    o.source[1][3] = &b[0].c[0];  // a swizzled second source
    EXPECT_FALSE(sh::IsFlat(o));
    o.count = 1;  // which a one-source operation does not read
    EXPECT_TRUE(sh::IsFlat(o));
}

}  // namespace
}  // namespace d3d9_test
