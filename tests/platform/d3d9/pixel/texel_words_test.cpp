// A block of 32-bit texels read as words (and as channels) gives SampleStage's texel on every lane, point and
// bilinear, on SSE2's lanes and AVX2's: blocks whose texels all lie inside the level and blocks with texels
// outside it under each address mode, positions on texel edges and far away.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/texel_lanes.h"
#include "platform/d3d9/texture/bilinear_words.h"
#include "platform/d3d9/texture/point_words.h"
#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9 {
namespace {

uint32_t Lane(const BlockUInt& b, int l) {
    uint32_t w[kBlockLanes];
    std::memcpy(w, &b, sizeof(w));
    return w[l];
}

SurfaceStore RandomTexture(D3DFORMAT format, int width, int height, std::mt19937* rng) {
    SurfaceStore t;
    t.Allocate(format, width, height);
    for (uint8_t& b : t.bits) b = uint8_t((*rng)());
    return t;
}

TEST(TexelWords, PointBlocksMatchSampleStageOnEveryLane) {
    std::mt19937 rng(7);
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    // How far past the level the positions reach: 0 keeps every texel inside it.
    const int reaches[] = {0, 1, 40};
    int blocks = 0, mismatches = 0;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (int size : {1, 5, 64})
            for (DWORD mode : modes)
                for (int reach : reaches) {
                    const SurfaceStore t = RandomTexture(format, size, size + 3, &rng);
                    SamplerSetup s;
                    s.texture = &t;
                    s.address_u = s.address_v = mode;
                    s.border = {10, 20, 30, 40};
                    // Positions from -reach to size + reach texels, with 16 fraction bits: the 1/256 snap
                    // at texel edges included.
                    std::uniform_int_distribution<int64_t> pu(-int64_t(reach) << 16, int64_t(size + reach)
                                                                                         << 16);
                    std::uniform_int_distribution<int64_t> pv(-int64_t(reach) << 16, int64_t(size + 3 + reach)
                                                                                         << 16);
                    for (int n = 0; n < 50; ++n, ++blocks) {
                        int64_t u[kBlockLanes], v[kBlockLanes];
                        for (int l = 0; l < kBlockLanes; ++l) u[l] = pu(rng), v[l] = pv(rng);
                        if (reach == 0)  // the last position inside the level, by the snap's half step
                            u[0] = (int64_t(size) << 16) - 129, v[0] = (int64_t(size + 3) << 16) - 129;
                        BlockUInt words;
                        ASSERT_TRUE(SampleStageWords(s, u, v, false, &words));
                        for (int l = 0; l < kBlockLanes; ++l)
                            mismatches += Lane(words, l) != ArgbFromColor(SampleStage(s, u[l], v[l], false));
                    }
                }
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(mismatches, 0);
}

// Turns the wide block paths off for its lifetime.
struct NarrowStageSampling {
    NarrowStageSampling() { AllowWideStageSampling(false); }
    ~NarrowStageSampling() { AllowWideStageSampling(true); }
};

// A position along an axis of `size` texels: anywhere from `reach` texels before it to `reach` after, on a
// texel edge or a texel centre give or take the 1/256 snap's half step, or far away.
int64_t TapPosition(int size, int reach, std::mt19937* rng) {
    const int64_t lo = -int64_t(reach) << 16, hi = int64_t(size + reach) << 16;
    const int64_t at = std::uniform_int_distribution<int64_t>(lo, hi)(*rng);
    const int64_t nudges[] = {-129, -128, -127, 0, 127, 128};
    const int64_t nudge = nudges[(*rng)() % 6];
    switch ((*rng)() % 8) {
        case 0:  // a texel edge
            return (at & ~int64_t(0xFFFF)) + nudge;
        case 1:  // a texel centre: bilinear's edge
            return (at & ~int64_t(0xFFFF)) + 32768 + nudge;
        case 2:  // far away, up to the coordinates' clamp
            return ((*rng)() & 1 ? 1 : -1) * (int64_t(1) << (20 + (*rng)() % 21)) + nudge;
        default:
            return at;
    }
}

// SampleStageWords and SampleStageBlock against SampleStage on every lane, both filters, narrow and wide.
TEST(TexelWords, BlocksMatchSampleStageOnEveryLaneBothFiltersAndWidths) {
    std::mt19937 rng(11);
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {1, 7}, {5, 8}, {64, 64}, {37, 100}, {256, 3}};
    const int reaches[] = {0, 1, 40};
    int lanes = 0, mismatches = 0;
    for (bool wide : {true, false})
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
            for (Size size : sizes)
                for (DWORD mode : modes)
                    for (int reach : reaches)
                        for (bool linear : {false, true}) {
                            std::unique_ptr<NarrowStageSampling> narrow;
                            if (!wide) narrow = std::make_unique<NarrowStageSampling>();
                            const SurfaceStore t = RandomTexture(format, size.width, size.height, &rng);
                            SamplerSetup s;
                            s.texture = &t;
                            s.address_u = mode, s.address_v = modes[rng() % 5];
                            s.border = {10, 20, 30, 40};
                            s.linear_min = linear, s.linear_mag = !linear;
                            for (int n = 0; n < 20; ++n) {
                                int64_t u[kBlockLanes], v[kBlockLanes];
                                for (int l = 0; l < kBlockLanes; ++l)
                                    u[l] = TapPosition(size.width, reach, &rng),
                                    v[l] = TapPosition(size.height, reach, &rng);
                                BlockUInt words;
                                ASSERT_TRUE(SampleStageWords(s, u, v, true, &words));
                                const ColorBlock block = SampleStageBlock(s, u, v, true);
                                for (int l = 0; l < kBlockLanes; ++l, ++lanes) {
                                    const Color c = SampleStage(s, u[l], v[l], true);
                                    mismatches += Lane(words, l) != ArgbFromColor(c);
                                    mismatches += block.r[l] != c.r || block.g[l] != c.g ||
                                                  block.b[l] != c.b || block.a[l] != c.a;
                                }
                            }
                        }
    EXPECT_GT(lanes, 0);
    EXPECT_EQ(mismatches, 0);
}

#if defined(__SSE2__)
// The bilinear taps made on AVX2's lanes are Make's, and the words weighed there Bilinear's, over
// every pair of weights and random texels.
TEST(TexelWords, WideBilinearTapsAndWeightsMatchTheScalarRule) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(5);
    int mismatches = 0, checked = 0;
    for (int width : {1, 2, 3, 200})
        for (int height : {1, 2, 9}) {
            for (int n = 0; n < 200; ++n) {
                int64_t u[16], v[16];
                for (int l = 0; l < 16; ++l)
                    u[l] = TapPosition(width, 3, &rng), v[l] = TapPosition(height, 3, &rng);
                BilinearTaps<16> narrow, wide;
                narrow.Make(u, v, width, height, size_t(width) * 4 + 12);
                wide.MakeAvx2(u, v, width, height, size_t(width) * 4 + 12);
                mismatches += narrow.outside != wide.outside;
                for (int l = 0; l < 16; ++l, ++checked)
                    mismatches += narrow.offset[l] != wide.offset[l] || narrow.fu[l] != wide.fu[l] ||
                                  narrow.fv[l] != wide.fv[l];
            }
        }
    // Every weight pair, on 2x2 levels read at offset 0: random texels, channels all 255, and random 0s
    // and 255s.
    for (int kind = 0; kind < 3; ++kind) {
        SurfaceStore t = RandomTexture(D3DFMT_A8R8G8B8, 2, 2, &rng);
        for (uint8_t& b : t.bits) b = kind == 0 ? b : kind == 1 ? 255 : (b & 1 ? 255 : 0);
        auto texel = [&](int x, int y) {
            uint32_t w;
            std::memcpy(&w, t.At(x, y), 4);
            return ColorFromArgb(w);
        };
        for (uint32_t set : {0u, 0xFF000000u})
            for (int fv = 0; fv < 256; ++fv)
                for (int fu = 0; fu < 256; fu += 8) {
                    BilinearTaps<8> taps;
                    for (int l = 0; l < 8; ++l)
                        taps.offset[l] = 0, taps.fu[l] = uint32_t(fu + l), taps.fv[l] = uint32_t(fv);
                    uint32_t words[8];
                    BilinearWords8888Avx2(t.bits.data(), size_t(t.pitch), taps, set, words);
                    for (int l = 0; l < 8; ++l, ++checked) {
                        const Color c =
                            Bilinear(texel(0, 0), texel(1, 0), texel(0, 1), texel(1, 1), fu + l, fv);
                        mismatches += words[l] != (ArgbFromColor(c) | set);
                    }
                }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(mismatches, 0);
}

// The point texels addressed on AVX2's lanes are the texels TexelOf picks, exactly where those lie inside the
// level, at every pair of positions on and around its edges' snap steps and far away (whose low 32 bits may
// look inside): the others are left to the caller.
TEST(TexelWords, WidePointWordsReadExactlyTheTexelsInsideTheLevel) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(9);
    int mismatches = 0, inside = 0, outside = 0;
    for (int width : {1, 3, 64})
        for (int height : {1, 5})
            for (uint32_t set : {0u, 0xFF000000u}) {
                const SurfaceStore t = RandomTexture(D3DFMT_A8R8G8B8, width, height, &rng);
                auto edges = [](int size) {
                    std::vector<int64_t> at;
                    for (int64_t base : {int64_t(0), int64_t(size) << 16, int64_t(1) << 32, int64_t(1) << 40,
                                         -(int64_t(1) << 32), -(int64_t(1) << 40)})
                        for (int64_t nudge : {-129, -128, -127, 0, 127, 128, 32768})
                            at.push_back(base + nudge);
                    return at;
                };
                const std::vector<int64_t> us = edges(width), vs = edges(height);
                std::vector<int64_t> u, v;
                for (int64_t a : us)
                    for (int64_t b : vs) u.push_back(a), v.push_back(b);
                while (u.size() % 16) u.push_back(0), v.push_back(0);
                for (size_t b = 0; b < u.size(); b += 16) {
                    uint32_t words[16];
                    const uint32_t left = PointWords8888Avx2<16>(t.bits.data(), size_t(t.pitch), t.width,
                                                                 t.height, &u[b], &v[b], set, words);
                    for (int l = 0; l < 16; ++l) {
                        const int64_t i = TexelOf(u[b + l]), j = TexelOf(v[b + l]);
                        const bool in = i >= 0 && i < width && j >= 0 && j < height;
                        mismatches += in == bool(left >> l & 1);
                        if (!in) {
                            ++outside;
                            continue;
                        }
                        uint32_t w;
                        std::memcpy(&w, t.At(int(i), int(j)), 4);
                        mismatches += words[l] != (w | set);
                        ++inside;
                    }
                }
            }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
}  // namespace d3d9
