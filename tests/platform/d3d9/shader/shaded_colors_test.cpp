// A program's colour output reaches 8-bit channels eight lanes at a time where the processor allows: the
// wide conversion must give, bit for bit, what the four-lane one gives, over every kind of float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d9/shader/machine.h"
#include "platform/d3d9/shader/shaded_colors.h"

namespace {

using d3d9::kShaderBlockQuads;
using d3d9::LaneInt;
using d3d9::LaneVector;

constexpr int kBlockFloats = kShaderBlockQuads * 16;

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Converts `values` a block at a time, every block size from 1 to a full block, both ways, and counts the
// lanes where the two differ.
int Mismatches(const std::vector<float>& values) {
    int mismatches = 0;
    int quads = 1;
    for (size_t first = 0; first < values.size(); first += kBlockFloats) {
        LaneVector block[kShaderBlockQuads] = {};
        const size_t count = std::min<size_t>(kBlockFloats, values.size() - first);
        std::memcpy(block, values.data() + first, count * sizeof(float));
        LaneInt wide[kShaderBlockQuads][4], narrow[kShaderBlockQuads][4];
        std::memset(wide, 0x5a, sizeof wide);
        std::memset(narrow, 0x5a, sizeof narrow);
        d3d9::ShadedColorBlock(block, quads, wide);
        d3d9::ShadedColorBlockNarrow(block, quads, narrow);
        for (int q = 0; q < kShaderBlockQuads; ++q)
            for (int c = 0; c < 4; ++c)
                for (int l = 0; l < 4; ++l) mismatches += wide[q][c][l] != narrow[q][c][l];
        quads = quads % kShaderBlockQuads + 1;
    }
    return mismatches;
}

TEST(ShadedColorsTest, WideConversionMatchesNarrowOverFloatsOfEveryKind) {
    std::vector<float> values;
    // A spread over every bit pattern: negatives, tiny values, NaNs, infinities, and beyond 1.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4093) values.push_back(FromBits(uint32_t(bits)));
    // Around each step's rounding edge (k + 0.5) / 255 and at the ends of [0, 1].
    for (int k = -1; k <= 256; ++k) {
        const float edge = float((k + 0.5) / 255.0);
        uint32_t bits;
        std::memcpy(&bits, &edge, sizeof bits);
        for (int d = -300; d <= 300; ++d) values.push_back(FromBits(bits + uint32_t(d)));
    }
    for (float v : {0.0f, -0.0f, 1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
        values.push_back(v);
    EXPECT_EQ(Mismatches(values), 0);
}

// Values with known channels: saturated, NaN to 0, and halves rounded up.
TEST(ShadedColorsTest, ChannelsAreSaturatedScaledAndRounded) {
    const struct {
        float value;
        int channel;
    } kCases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {-1.0f, 0},
        {1.0f, 255},
        {2.0f, 255},
        {0.5f, 128},
        {1.0f / 255.0f, 1},
        {float(0.49 / 255.0), 0},
        {float(0.51 / 255.0), 1},
        {float(254.49 / 255.0), 254},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    LaneVector block[kShaderBlockQuads] = {};
    int i = 0;
    for (const auto& c : kCases) block[i / 16].c[i / 4 % 4][i % 4] = c.value, ++i;
    LaneInt channels[kShaderBlockQuads][4];
    d3d9::ShadedColorBlock(block, kShaderBlockQuads, channels);
    i = 0;
    for (const auto& c : kCases) {
        EXPECT_EQ(channels[i / 16][i / 4 % 4][i % 4], c.channel) << c.value;
        ++i;
    }
}

// A program that writes no colour draws black, whatever the channels held.
TEST(ShadedColorsTest, NoOutputIsBlack) {
    LaneInt channels[kShaderBlockQuads][4];
    std::memset(channels, 0x5a, sizeof channels);
    d3d9::ShadedColorBlock(nullptr, 3, channels);
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 4; ++c)
            for (int l = 0; l < 4; ++l) EXPECT_EQ(channels[q][c][l], 0);
}

}  // namespace
