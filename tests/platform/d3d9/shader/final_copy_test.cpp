// A straight pixel program whose last instruction copies a register whole into oC0 (saturated or not)
// leaves that copy out of its blocks, the register read in oC0's place (saturated as the copy saturated
// it): what is read must be, bit for bit, what the whole program leaves in oC0, and any other last
// instruction must run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

struct FinalCase {
    const char* name;
    uint32_t destination;  // the last instruction's, with its mask and modifiers
    uint32_t source;
    bool forwarded;  // whether the copy is left out
    bool saturated;  // whether the register is then read saturated
};

TEST(FinalCopyTest, TheForwardedRegisterHoldsWhatTheProgramLeavesInTheColour) {
    const uint32_t out = Destination(kRegColourOut, 0);
    const FinalCase cases[] = {
        {"plain copy of a temporary", out, Source(kRegTemp, 0), true, false},
        {"copy of an input", out, Source(kRegInput, 1), true, false},
        {"copy of a constant", out, Source(kRegConst, 1), true, false},
        {"saturated copy", out | kSaturate, Source(kRegTemp, 0), true, true},
        {"swizzled", out, Source(kRegTemp, 0, Swizzle(3, 2, 1, 0)), false, false},
        {"negated", out, Source(kRegTemp, 0, kSwizzleXyzw, Modifier(sh::kModNegate)), false, false},
        {"partly masked", Destination(kRegColourOut, 0, 0x7), Source(kRegTemp, 0), false, false},
    };
    for (const FinalCase& k : cases) {
        Tokens p = TwoInputProgram();
        p.Op(kOpMov, {out, Source(kRegConst, 0)});  // overwritten whole or in part by the last copy
        p.Op(kOpMad, {kR0, Source(kRegInput, 0), Source(kRegConst, 0), Source(kRegInput, 1)});
        p.Op(kOpMov, {k.destination, k.source});
        const d3d9::ShaderProgram program = Decoded(p, k.name);
        ASSERT_FALSE(program.outputs.empty()) << k.name;
        const uint16_t colour = program.outputs.front().slot;
        d3d9::ShaderMachine block, whole;
        block.Load(program, {}, nullptr);
        whole.Load(program, {}, nullptr);
        ASSERT_GT(block.BlockQuads(), 1) << k.name;
        bool saturated = true;
        const uint16_t read = block.ForwardFinalCopy(colour, &saturated);
        EXPECT_EQ(read != colour, k.forwarded) << k.name;
        EXPECT_EQ(saturated, k.saturated) << k.name;
        const int quads = block.BlockQuads();
        auto input = [](int q, int slot, int c, int l) {
            return float(q * 7 - slot * 13 + c * 3 - l) * 0.37f;
        };
        for (int q = 0; q < quads; ++q)
            FillInputs(block, program, q, [&](int index, int c, int l) { return input(q, index, c, l); });
        block.RunBlock(quads);
        for (int q = 0; q < quads; ++q) {
            FillInputs(whole, program, 0, [&](int index, int c, int l) { return input(q, index, c, l); });
            whole.Run(d3d9::kAllLanes);
            d3d9::LaneVector forwarded = block.Slot(read, q);
            for (d3d9::LaneFloat& c : forwarded.c)
                if (saturated) c = d3d9::Saturate(c);
            EXPECT_EQ(std::memcmp(&forwarded, &whole.Slot(colour), sizeof(d3d9::LaneVector)), 0)
                << k.name << ", quad " << q;
        }
    }
}

}  // namespace
}  // namespace d3d9_test
