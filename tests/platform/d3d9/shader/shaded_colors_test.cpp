// A program's colour output reaches 8-bit channels eight lanes at a time where the processor allows: the
// wide conversion must give, bit for bit, what the four-lane one gives, over every kind of float.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/pixel/pixel_write.h"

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

// A block's colours stored straight into a 32-bit target (on SSE2, AVX2 and AVX-512) must leave
// the pixels that converting the channels and storing each quad's words one quad at a time leaves: blocks
// of every length whose quads lie side by side in a row pair (stored two at a time), apart, on the next
// row pair and with every coverage, their colours of every kind of float.
TEST(ShadedColorsTest, BlockStoredStraightEqualsChannelsStoredQuadByQuad) {
    constexpr int kWidth = 40, kHeight = 9;
    std::mt19937 rng(68);
    const float kSpecial[] = {0.0f,
                              -0.0f,
                              1.0f,
                              2.0f,
                              -1.0f,
                              0.5f,
                              float(127.5 / 255.0),
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    auto value = [&] {
        const uint32_t r = rng();
        if (r % 4 == 0) return kSpecial[r / 4 % (sizeof kSpecial / sizeof kSpecial[0])];
        if (r % 4 == 1) return FromBits(uint32_t(rng()));
        return float(int(r / 4 % 1400) - 200) / 1000.0f;
    };
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        for (int trial = 0; trial < 400; ++trial) {
            LaneVector block[kShaderBlockQuads];
            for (LaneVector& q : block)
                for (auto& channel : q.c)
                    for (int l = 0; l < 4; ++l) channel[l] = value();
            // Runs of quads along a row pair, now and then a gap, a row pair further down or a part covered.
            d3d9::QuadPlace places[kShaderBlockQuads];
            int x = int(rng() % 8) * 2, y = int(rng() % 2) * 2;
            const int n = trial % kShaderBlockQuads + 1;
            for (int i = 0; i < n; ++i) {
                const uint32_t r = rng();
                if (r % 7 == 0) x += 2;
                if (r % 11 == 0 || x + 2 > kWidth) x = int(rng() % 4) * 2, y += 2;
                const d3d9::LaneMask lanes = r % 3 == 0 ? d3d9::LaneMask(r >> 8) % 16 : d3d9::kAllLanes;
                places[i] = {x, y % (kHeight - 1), lanes};
                x += 2;
            }
            auto target = [&] {
                d3d9::SurfaceStore t;
                t.Allocate(format, kWidth, kHeight);
                t.bits.assign(t.bits.size(), 0x5a);
                return t;
            };
            auto store_for = [](d3d9::SurfaceStore& t) {
                d3d9::PixelPipeline p;
                p.target = &t;
                d3d9::QuadWordStore store;
                EXPECT_TRUE(store.Prepare(p));
                return store;
            };
            d3d9::SurfaceStore one_by_one = target();
            LaneInt channels[kShaderBlockQuads][4];
            d3d9::ShadedColorBlockNarrow(block, n, channels);
            const d3d9::QuadWordStore store = store_for(one_by_one);
            for (int i = 0; i < n; ++i)
                if (places[i].lanes) store.Store(places[i].x, places[i].y, places[i].lanes, channels[i]);
            // Every set of units the processor has, and the widest as the draws choose it.
            for (int units = 0; units <= int(d3d9::WidestShadedUnits()) + 1; ++units) {
                d3d9::SurfaceStore stored = target();
                if (units > int(d3d9::WidestShadedUnits()))
                    d3d9::StoreShadedBlock(block, places, n, store_for(stored));
                else
                    d3d9::StoreShadedBlockOn(d3d9::ShadedUnits(units), block, places, n, store_for(stored));
                ASSERT_TRUE(std::equal(stored.bits.begin(), stored.bits.end(), one_by_one.bits.begin()))
                    << "units " << units << ", format " << format << " trial " << trial;
            }
        }
    }
}

// With no colour output the block's pixels are stored black (opaque on a target without alpha).
TEST(ShadedColorsTest, BlockWithNoOutputIsStoredBlack) {
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        d3d9::SurfaceStore target;
        target.Allocate(format, 8, 2);
        target.bits.assign(target.bits.size(), 0x5a);
        d3d9::PixelPipeline p;
        p.target = &target;
        d3d9::QuadWordStore store;
        ASSERT_TRUE(store.Prepare(p));
        const d3d9::QuadPlace places[] = {{0, 0, d3d9::kAllLanes}, {2, 0, d3d9::kAllLanes}, {6, 0, 0x9}};
        d3d9::StoreShadedBlock(nullptr, places, 3, store);
        const uint32_t black = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t word;
                std::memcpy(&word, target.bits.data() + y * target.pitch + x * 4, 4);
                const bool written = x < 4 || (x == 6 && y == 0) || (x == 7 && y == 1);
                EXPECT_EQ(word, written ? black : 0x5a5a5a5au) << x << "," << y << " format " << format;
            }
    }
}

}  // namespace
