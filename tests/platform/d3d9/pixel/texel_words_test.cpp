// A block of point-sampled 32-bit texels read as words gives SampleStage's texel on every lane: blocks whose
// texels all lie inside the level and blocks with texels outside it under each address mode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/d3d9/formats/surface_store.h"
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

}  // namespace
}  // namespace d3d9
