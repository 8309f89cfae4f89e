// Requests of many quads from 32-bit levels on every width of lanes the sampler may take (AVX-512's four
// quads at a time, AVX2's two, SSE2's one, each where the processor has it): every lane's texel is the
// stages' texel at its coordinates, to the bit, whichever width sampled it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/texture/shader_sampling.h"
#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9_test {
// Its own namespace: the folder's tests compile in batches, beside names of the same kind.
namespace sampling_lanes {
namespace {

using d3d9::LaneFloat;
using d3d9::LaneVector;
using d3d9::SurfaceStore;

constexpr int kQuads = 16;
constexpr int kWidths[] = {4, 8, 16};

// Restores the widest lanes when a test ends, however it ends.
struct WidestLanes {
    ~WidestLanes() { d3d9::AllowSamplingLanes(16); }
};

// A level of random words, a quarter of them all zeros or all ones.
SurfaceStore RandomWords(D3DFORMAT format, int width, int height, std::mt19937& rng) {
    SurfaceStore s;
    s.Allocate(format, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pick = rng() % 8, word = pick == 0 ? 0u : pick == 1 ? ~0u : uint32_t(rng());
            std::memcpy(s.At(x, y), &word, 4);
        }
    return s;
}

// The shader sampler and the stages' sampler of one level under one address mode and filter, the shader
// sampler bound on lanes at most `lanes` wide.
struct Samplers {
    d3d9::SamplerSetup stages;
    d3d9::ShaderSampler shader;
};

Samplers Bind(const SurfaceStore& level, DWORD mode, DWORD filter, int lanes) {
    Samplers s;
    std::array<DWORD, D3D_SAMPLER_STATE_COUNT> states{};
    states[D3DSAMP_ADDRESSU] = states[D3DSAMP_ADDRESSV] = mode;
    states[D3DSAMP_BORDERCOLOR] = 0x80402010;
    states[D3DSAMP_MAGFILTER] = states[D3DSAMP_MINFILTER] = filter;
    d3d9::SamplerTexture texture;
    texture.format = level.format;
    texture.level_count = 1;
    texture.levels[0] = {level.bits.data(), level.width, level.height, 1, level.pitch, 0};
    d3d9::AllowSamplingLanes(lanes);
    d3d9::BindSampler(texture, states.data(), &s.shader);
    s.stages.texture = &level;
    s.stages.address_u = s.stages.address_v = mode;
    s.stages.border = d3d9::ColorFromArgb(0x80402010);
    s.stages.linear_mag = s.stages.linear_min = filter == D3DTEXF_LINEAR;
    return s;
}

// Samples the quads at `coordinates` in one request on each width, and checks every lane against the
// stages' texel; false at the first lane that differs.
bool EveryWidthGivesTheStagesTexels(const SurfaceStore& level, DWORD mode, DWORD filter,
                                    const std::vector<LaneVector>& coordinates) {
    for (int lanes : kWidths) {
        const Samplers s = Bind(level, mode, filter, lanes);
        d3d9::SampleRequest r;
        for (int a = 0; a < 3; ++a) r.coordinates[a] = &coordinates[0].c[a < 2 ? a : 0];
        r.quads = int(coordinates.size());
        std::vector<LaneVector> out(coordinates.size());
        d3d9::SampleLanes(s.shader, r, out.data());
        for (size_t q = 0; q < coordinates.size(); ++q)
            for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                const float u = coordinates[q].c[0][l], v = coordinates[q].c[1][l];
                const d3d9::ColorF want = d3d9::UnitColor(d3d9::SampleStage(
                    s.stages, d3d9::TexelFixed(u, level.width), d3d9::TexelFixed(v, level.height), false));
                const d3d9::ColorF got = {out[q].c[0][l], out[q].c[1][l], out[q].c[2][l], out[q].c[3][l]};
                if (got.r != want.r || got.g != want.g || got.b != want.b || got.a != want.a) {
                    ADD_FAILURE() << "format " << level.format << " size " << level.width << "x"
                                  << level.height << " mode " << mode << " filter " << filter << " lanes "
                                  << lanes << " quad " << q << " lane " << l << " at " << u << ", " << v;
                    return false;
                }
            }
    }
    return true;
}

// Coordinates on and near texel edges, outside the level, far outside and not numbers.
std::vector<float> EdgeCoordinates(int size) {
    std::vector<float> c = {NAN, 1e30f, -1e30f, -0.0f, 2.0e5f, -3.5f, 1.5f, -0.25f};
    for (int t = -1; t <= size + 1; t += (size > 16 ? size / 8 : 1))
        for (double hair : {0.0, -128.0, -127.5, 127.5, 128.5, -32768.0, 32767.5})
            c.push_back(float((t * 65536.0 + hair) / (size * 65536.0)));
    return c;
}

// Requests of sixteen quads whose lanes mostly lie inside the level, so that groups and pairs of quads go
// together, with a lane from the edges at a random quad and lane of some of them, so that a group or a
// pair falls back and the quads after it group again; sides that are powers of two and sides that are not.
TEST(SamplingLanesTest, EveryWidthTakesTheStagesTexels) {
    WidestLanes restore;
    std::mt19937 rng(59);
    const int sizes[][2] = {{256, 256}, {64, 32}, {16, 4}, {2, 1}, {1, 2}, {8, 5}, {100, 64}, {3, 7}};
    std::uniform_real_distribution<float> inside(0.0f, 1.0f);
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (const auto& size : sizes) {
            const SurfaceStore level = RandomWords(format, size[0], size[1], rng);
            const std::vector<float> us = EdgeCoordinates(size[0]), vs = EdgeCoordinates(size[1]);
            for (DWORD mode : {D3DTADDRESS_WRAP, D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR})
                for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
                    for (int request = 0; request < 12; ++request) {
                        std::vector<LaneVector> coordinates(kQuads);
                        for (LaneVector& q : coordinates)
                            for (int l = 0; l < d3d9::kShaderLanes; ++l)
                                q.c[0][l] = inside(rng), q.c[1][l] = inside(rng);
                        for (int edge = request % 3; edge > 0; --edge) {
                            LaneVector& q = coordinates[rng() % kQuads];
                            const int l = int(rng() % d3d9::kShaderLanes);
                            q.c[0][l] = rng() % 2 ? us[rng() % us.size()] : inside(rng);
                            q.c[1][l] = rng() % 2 ? vs[rng() % vs.size()] : inside(rng);
                        }
                        ASSERT_TRUE(EveryWidthGivesTheStagesTexels(level, mode, filter, coordinates));
                    }
        }
}

// The bilinear filter at every pair of shares (fu, fv) of 256, on texels of random words with many all
// zeros and all ones: each lane's sample point lies share / 256 texel past a texel centre, inside the
// level, so every width weighs it.
TEST(SamplingLanesTest, BilinearSumsOfEveryShareTakeTheStagesTexels) {
    WidestLanes restore;
    std::mt19937 rng(61);
    constexpr int kSize = 16;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        const SurfaceStore level = RandomWords(format, kSize, kSize, rng);
        std::vector<LaneVector> coordinates;
        int lane = 0;
        // Texel x's centre plus share / 256 texel, exactly: (256 x + share + 128) / (256 size).
        auto at = [&](int share) {
            return float(256 * int(rng() % (kSize - 1)) + share + 128) / float(256 * kSize);
        };
        for (int fu = 0; fu < 256; ++fu)
            for (int fv = 0; fv < 256; ++fv) {
                if (lane % d3d9::kShaderLanes == 0) coordinates.emplace_back();
                coordinates.back().c[0][lane % d3d9::kShaderLanes] = at(fu);
                coordinates.back().c[1][lane % d3d9::kShaderLanes] = at(fv);
                ++lane;
                if (coordinates.size() == kQuads && lane % d3d9::kShaderLanes == 0) {
                    ASSERT_TRUE(
                        EveryWidthGivesTheStagesTexels(level, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, coordinates));
                    coordinates.clear();
                }
            }
    }
}

}  // namespace
}  // namespace sampling_lanes
}  // namespace d3d9_test
