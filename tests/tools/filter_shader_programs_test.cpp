// The filter shader programs: every file the library's filter routines create exists under its name,
// and every program keeps to what a pixel shader 2.0 device runs.
#include "tools/shaders/filter_shader_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/graphics/filters/filter_shader_layout.h"
#include "engine/graphics/filters/filter_shaders.h"
#include "platform/d3d9/shader/validation.h"

namespace {

// What a ps_2_0 device refuses, or "" for a program it runs: the Direct3D stand-in's validator of a 2.0
// device is the one reading of the rules.
std::string Ps20Fault(const std::vector<uint8_t>& code) {
    // Needs at least two tokens, the version and one more, in whole 32-bit words. The bytes are
    // copied into words with memcpy, so the buffer needs no alignment.
    if (code.size() < 8 || code.size() % 4) return "not whole tokens";
    std::vector<uint32_t> tokens(code.size() / 4);
    std::memcpy(tokens.data(), code.data(), code.size());
    // The version token must be the pixel shader 2.0 one before the parser runs.
    if (tokens[0] != 0xFFFF0200u) return "not ps_2_0";
    d3d9::ParsedShader parsed;
    std::string error;
    // Both model limits are set to 2.0. A refusal without a message still returns a non-empty
    // text, so "" means accepted.
    if (d3d9::ParseShaderTokens(tokens.data(), tokens.size(), d3d9::ShaderModels{0x200, 0x200}, &parsed,
                                &error))
        return "";
    return error.empty() ? "refused" : error;
}

// Every file name the library's filter routines ask the archive for.
std::set<std::string> LibraryFilterFiles() {
    std::set<std::string> names;
    // A routine that returns null or a shader with no file adds nothing, and the set drops
    // repeated names.
    auto add = [&](const FilterShader* shader) {
        if (shader && shader->fileName) names.insert(shader->fileName);
    };
    add(MonoShader());
    for (int comparison : {2, 5})
        for (int fill : {0, 1}) add(BrightClipShader(comparison, fill));
    for (int mode : {0, 1})
        for (int pass : {0, 1}) add(HsbShader(mode, pass));
    add(InvertShader());
    add(LevelShader());
    add(TwoColorShader());
    add(GradientMapShader(0));
    add(GradientMapShader(1));
    add(PremultipliedAlphaShader());
    for (int taps : {8, 16, 32}) add(GaussShader(taps));
    for (int scale : {2, 4, 8}) add(DownScaleShader(scale));
    for (int kind = 0; kind <= 16; ++kind) add(BlendShader(kind));
    // Each of the 256 values is split into four two-bit fields, the last offset by 4; for example,
    // 156 gives (2, 1, 3, 4).
    for (int selectors = 0; selectors < 256; ++selectors)
        add(RgbaMixShader(selectors >> 6, selectors >> 4 & 3, selectors >> 2 & 3, 4 + (selectors & 3)));
    // One combination outside the loop's ranges, added on its own.
    add(RgbaMixShader(0, 5, 2, 3));
    return names;
}

}  // namespace

TEST(FilterShaderPrograms, EveryFileTheRoutinesAskForIsThereOnce) {
    std::set<std::string> programs, builtin;
    for (const NamedShader& s : BuiltinPixelShaders()) builtin.insert(s.name);
    for (const NamedShader& s : FilterPixelShaders()) {
        // insert's second member is false on a repeat, so each name may appear once, and no name
        // may also be a built-in shader.
        EXPECT_TRUE(programs.insert(s.name).second) << s.name << " twice";
        EXPECT_EQ(builtin.count(s.name), 0u) << s.name;
    }
    const std::set<std::string> asked = LibraryFilterFiles();
    EXPECT_EQ(asked.size(), 37u + 256u);  // 37 by kind, 256 named RGBA-mix variants
    EXPECT_EQ(programs, asked);
    // The RGBA-mix table is checked for its size here and for its programs in the next test.
    EXPECT_EQ(RgbaMixShaderTable().size(), size_t(kRgbaMixTableEntries));
}

TEST(FilterShaderPrograms, EveryProgramRunsOnAPixelShader20Device) {
    for (const NamedShader& s : FilterPixelShaders()) EXPECT_EQ(Ps20Fault(s.code), "") << s.name;
    const std::vector<std::vector<uint8_t>> table = RgbaMixShaderTable();
    for (size_t entry = 0; entry < table.size(); ++entry) EXPECT_EQ(Ps20Fault(table[entry]), "") << entry;
}

// The check finds the faults a ps_2_0 device refuses, each for its own rule.
TEST(FilterShaderPrograms, CheckerRefusesWhatAPixelShader20DeviceRefuses) {
    const std::vector<uint8_t> good = FilterPixelShaders().front().code;
    ASSERT_EQ(Ps20Fault(good), "");
    // Swapping in a vertex shader version token must fail on the version alone.
    std::vector<uint8_t> vs = good;
    const uint32_t vertex = 0xFFFE0200u;
    std::memcpy(vs.data(), &vertex, 4);
    EXPECT_EQ(Ps20Fault(vs), "not ps_2_0");
    // Dropping the end token leaves a program the parser must refuse, whatever its message.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
    EXPECT_NE(Ps20Fault(truncated), "");
    // The program with `tokens` put before its end token `times` times.
    auto appended = [&](std::vector<uint32_t> tokens, int times) {
        // Each case strips the end token, appends its tokens the given number of times and puts
        // the end token back. Only the added instructions then differ from the accepted program.
        std::vector<uint8_t> code(good.begin(), good.end() - 4);
        for (int i = 0; i < times; ++i)
            for (uint32_t t : tokens)
                code.insert(code.end(), reinterpret_cast<uint8_t*>(&t), reinterpret_cast<uint8_t*>(&t) + 4);
        const uint32_t end = 0x0000FFFFu;
        code.insert(code.end(), reinterpret_cast<const uint8_t*>(&end),
                    reinterpret_cast<const uint8_t*>(&end) + 4);
        return code;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> tokens;
        int times;
        const char* reason;
    };
    const Case cases[] = {
        {"add r0, r0, r0 past 64 slots",
         {0x03000002u, 0x800F0000u, 0x80E40000u, 0x80E40000u},
         65,
         "too many instructions"},
        {"mad r0, c0, c1, c2",
         {0x04000004u, 0x800F0000u, 0xA0E40000u, 0xA0E40001u, 0xA0E40002u},
         1,
         "more than two constant registers"},
        {"add oC0, r0, r0",
         {0x03000002u, 0x800F0800u, 0x80E40000u, 0x80E40000u},
         1,
         "oC# written by other than a plain mov"},
        {"texld r1, r0.yzxw, s0",
         {0x03000042u, 0x800F0001u, 0x80C90000u, 0xA0E40800u},
         1,
         "texture coordinates swizzled"},
        {"texld r1.xy, r0, s0",
         {0x03000042u, 0x80030001u, 0x80E40000u, 0xA0E40800u},
         1,
         "texture read into other than a whole temporary"},
        {"dcl_2d s1 after the instructions", {0x0200001Fu, 0x90000000u, 0xA00F0801u}, 1, "declaration after"},
    };
    // Each refusal must name its own rule, matched as a substring of the parser's message.
    for (const Case& k : cases)
        EXPECT_NE(Ps20Fault(appended(k.tokens, k.times)).find(k.reason), std::string::npos)
            << k.name << ": " << Ps20Fault(appended(k.tokens, k.times));
}
