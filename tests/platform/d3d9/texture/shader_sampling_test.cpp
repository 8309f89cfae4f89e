// texld's sampler against the fixed-function stages' sampler on the same texels and states: point and
// linear filters, every address mode, the magnification and minification filters chosen by the
// gradients, and mip levels chosen by the level of detail give the same texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/api/device_state.h"
#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/geometry/rasterizer.h"
#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/texture/shader_sampling.h"

namespace d3d9_test {
namespace {

using d3d9::Color;
using d3d9::LaneFloat;
using d3d9::SurfaceStore;

// Random texels: random colours, random blocks for a block format, random floats in [-2, 4] for a wide
// format.
SurfaceStore RandomLevel(D3DFORMAT format, int width, int height, std::mt19937& rng) {
    SurfaceStore s;
    s.Allocate(format, width, height);
    if (d3d9::IsBlockFormat(format)) {
        for (uint8_t& b : s.bits) b = uint8_t(rng());
        return s;
    }
    std::uniform_real_distribution<float> any(-2.0f, 4.0f);
    if (d3d9::IsWideFormat(format)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d3d9::EncodePixelFloat(format, s.At(x, y), {any(rng), any(rng), any(rng), any(rng)});
        return s;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) d3d9::EncodePixel(format, s.At(x, y), d3d9::ColorFromArgb(rng()));
    return s;
}

struct Samplers {
    d3d9::SamplerSetup fixed;
    d3d9::ShaderSampler shader;
};

Samplers Make(const std::vector<SurfaceStore>& levels, DWORD address_u, DWORD address_v, DWORD mag, DWORD min,
              DWORD mip) {
    Samplers s;
    std::array<DWORD, D3D_SAMPLER_STATE_COUNT> states{};
    states[D3DSAMP_ADDRESSU] = address_u;
    states[D3DSAMP_ADDRESSV] = address_v;
    states[D3DSAMP_BORDERCOLOR] = 0x80402010;
    states[D3DSAMP_MAGFILTER] = mag;
    states[D3DSAMP_MINFILTER] = min;
    states[D3DSAMP_MIPFILTER] = mip;
    d3d9::SetSamplerStates(states.data(), &s.shader);
    s.shader.format = levels[0].format;
    s.shader.level_count = int(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        s.shader.levels[i] = {
            levels[i].bits.data(), levels[i].width, levels[i].height, 1, levels[i].pitch, 0};
    s.fixed.texture = &levels[0];
    s.fixed.address_u = address_u;
    s.fixed.address_v = address_v;
    s.fixed.border = d3d9::ColorFromArgb(0x80402010);
    s.fixed.linear_mag = mag == D3DTEXF_LINEAR;
    s.fixed.linear_min = min == D3DTEXF_LINEAR;
    return s;
}

// The shader sampler's texel for lane values u, v with a gradient of `texels_per_pixel` (at level 0)
// along x, as 8-bit channels.
Color ShaderTexel(const d3d9::ShaderSampler& s, float u, float v, float texels_per_pixel) {
    const LaneFloat lu = d3d9::Broadcast(u), lv = d3d9::Broadcast(v), zero = d3d9::Broadcast(0);
    const LaneFloat gx = d3d9::Broadcast(texels_per_pixel / float(s.levels[0].width));
    d3d9::SampleRequest r;
    r.coordinates[0] = &lu, r.coordinates[1] = &lv, r.coordinates[2] = &zero;
    r.gradients_x[0] = &gx, r.gradients_x[1] = &zero, r.gradients_x[2] = &zero;
    r.gradients_y[0] = &zero, r.gradients_y[1] = &zero, r.gradients_y[2] = &zero;
    d3d9::LaneVector out;
    d3d9::SampleLanes(s, r, &out);
    auto channel = [&](int c) {
        const float f = out.c[c][0] * 255.0f;
        EXPECT_EQ(f, std::round(f)) << "not an 8-bit value";
        return int(std::lround(f));
    };
    return {channel(0), channel(1), channel(2), channel(3)};
}

// Coordinates over a few repeats of the texture: random ones, texel edges and centres.
std::vector<float> Coordinates(int size, std::mt19937& rng) {
    std::vector<float> c;
    std::uniform_real_distribution<float> any(-2.5f, 3.5f);
    for (int i = 0; i < 40; ++i) c.push_back(any(rng));
    for (int t = -size; t <= 2 * size; t += 3) {
        c.push_back(float(t) / float(size));
        c.push_back((float(t) + 0.5f) / float(size));
    }
    return c;
}

TEST(ShaderSamplingTest, TexelsEqualTheFixedFunctionSamplersForEveryAddressModeAndFilter) {
    std::mt19937 rng(11);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5,
                                 D3DFMT_DXT1,     D3DFMT_DXT3,   D3DFMT_DXT5,     D3DFMT_L8,
                                 D3DFMT_A8L8,     D3DFMT_A8};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    for (D3DFORMAT format : formats) {
        const std::vector<SurfaceStore> levels = {RandomLevel(format, 8, 5, rng)};
        const std::vector<float> us = Coordinates(8, rng), vs = Coordinates(5, rng);
        for (DWORD mode_u : modes)
            for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
                const DWORD mode_v = modes[(mode_u + 1) % 5];
                const Samplers s = Make(levels, mode_u, mode_v, filter, filter, D3DTEXF_NONE);
                for (size_t i = 0; i < us.size(); ++i) {
                    const float u = us[i], v = vs[i % vs.size()];
                    const Color fixed =
                        d3d9::SampleStage(s.fixed, d3d9::TexelFixed(u, 8), d3d9::TexelFixed(v, 5), false);
                    EXPECT_EQ(ShaderTexel(s.shader, u, v, 0.5f), fixed)
                        << "format " << format << " modes " << mode_u << "/" << mode_v << " filter " << filter
                        << " at " << u << ", " << v;
                }
            }
    }
}

// Each lane's texel from the shader sampler at lanes (u, v) against the stages' texel at that lane's
// coordinates; false at the first that differs.
bool LanesTakeTheStagesTexels(const Samplers& s, const LaneFloat& u, const LaneFloat& v) {
    const LaneFloat w = {};
    d3d9::SampleRequest r;
    r.coordinates[0] = &u, r.coordinates[1] = &v, r.coordinates[2] = &w;
    d3d9::LaneVector out;
    d3d9::SampleLanes(s.shader, r, &out);
    const SurfaceStore& level = *s.fixed.texture;
    for (int l = 0; l < d3d9::kShaderLanes; ++l) {
        const d3d9::ColorF expected = d3d9::UnitColor(d3d9::SampleStage(
            s.fixed, d3d9::TexelFixed(u[l], level.width), d3d9::TexelFixed(v[l], level.height), false));
        const float got[4] = {out.c[0][l], out.c[1][l], out.c[2][l], out.c[3][l]};
        if (got[0] != expected.r || got[1] != expected.g || got[2] != expected.b || got[3] != expected.a) {
            ADD_FAILURE() << "format " << level.format << " size " << level.width << "x" << level.height
                          << " modes " << s.shader.address[0] << "/" << s.shader.address[1] << " filter "
                          << s.shader.linear_mag << " lane " << l << " at " << u[l] << ", " << v[l];
            return false;
        }
    }
    return true;
}

// Coordinates along an axis of a size, most inside the texture: texel edges and the coordinates a hair
// around them where the rounding to 1/256 texel turns, random ones, NaN, far values and -0.
std::vector<float> EdgeCoordinates(int size, std::mt19937& rng) {
    std::uniform_real_distribution<float> any(-0.5f, 1.5f);
    std::vector<float> c = {NAN, 1e30f, -1e30f, -0.0f, 2.0e5f, -3.5f, 32767.99f / float(size)};
    for (int t = -2; t <= 2 * size; ++t)
        for (double hair : {0.0, -128.0, -127.5, -128.5, 127.5, -32768.0})
            c.push_back(float((t * 65536.0 + hair) / (size * 65536.0)));
    for (int i = 0; i < 24; ++i) c.push_back(any(rng));
    return c;
}

// Lanes of their own coordinates, as a quad's pixels give them (some shared between lanes, some not), on
// 2D levels of 8-bit formats that the stages' sampler reads, inside the texture and outside it: each
// lane's texel is the stages' texel at its coordinates.
TEST(ShaderSamplingTest, EachLaneTakesTheStagesTexel) {
    std::mt19937 rng(17);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8,     D3DFMT_DXT1};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    const int sizes[][2] = {{8, 5}, {16, 4}, {3, 7}};
    auto coordinates = [&](int size) { return EdgeCoordinates(size, rng); };
    // Four lanes' values by pattern: shared along a row, along a column, by none.
    auto lanes = [&](const std::vector<float>& c, int pattern) {
        const float a = c[rng() % c.size()], b = c[rng() % c.size()];
        if (pattern == 0) return LaneFloat{a, b, a, b};
        if (pattern == 1) return LaneFloat{a, a, b, b};
        return LaneFloat{a, b, c[rng() % c.size()], c[rng() % c.size()]};
    };
    // Levels of every format and size; the size changes under the same modes from level to level.
    std::vector<std::vector<SurfaceStore>> levels;
    for (D3DFORMAT format : formats)
        for (const auto& size : sizes)
            if (!d3d9::IsBlockFormat(format) || (size[0] % 4 == 0 && size[1] % 4 == 0)) {
                levels.push_back({RandomLevel(format, size[0], size[1], rng)});
                // The X byte holds what was written there, and reads as 255.
                if (format == D3DFMT_X8R8G8B8)
                    for (uint8_t& b : levels.back()[0].bits) b = uint8_t(rng());
            }
    for (DWORD mode_u : modes)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (const std::vector<SurfaceStore>& level : levels) {
                const DWORD mode_v = modes[(mode_u + 2) % 5];
                Samplers s = Make(level, mode_u, mode_v, filter, filter, D3DTEXF_NONE);
                const std::vector<float> us = coordinates(level[0].width), vs = coordinates(level[0].height);
                // Every coordinate in all lanes along one axis, beside lanes of a pattern along the other.
                for (float u : us)
                    ASSERT_TRUE(LanesTakeTheStagesTexels(s, d3d9::Broadcast(u), lanes(vs, rng() % 3)));
                for (float v : vs)
                    ASSERT_TRUE(LanesTakeTheStagesTexels(s, lanes(us, rng() % 3), d3d9::Broadcast(v)));
                for (int k = 0; k < 9; ++k)
                    ASSERT_TRUE(LanesTakeTheStagesTexels(s, lanes(us, k % 3), lanes(vs, k / 3)));
            }
}

// A request of several quads (coordinates a register's quads apart) gives each quad the texels it gets on
// its own: through the stages' sampler (point and linear), through the float path, and with no texture.
TEST(ShaderSamplingTest, ARequestOfSeveralQuadsSamplesEachAsItsOwn) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> any(-0.5f, 1.5f);
    const std::vector<SurfaceStore> levels[] = {{RandomLevel(D3DFMT_A8R8G8B8, 8, 5, rng)},
                                                {RandomLevel(D3DFMT_R5G6B5, 7, 3, rng)},
                                                {RandomLevel(D3DFMT_A16B16G16R16F, 6, 4, rng)}};
    constexpr int kQuads = 5;
    d3d9::LaneVector coordinates[kQuads];
    for (d3d9::LaneVector& c : coordinates)
        for (LaneFloat& v : c.c)
            for (int l = 0; l < d3d9::kShaderLanes; ++l) v[l] = any(rng);
    for (const std::vector<SurfaceStore>& level : levels)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (bool bound : {true, false}) {
                Samplers s = Make(level, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, filter, filter, D3DTEXF_NONE);
                if (!bound) s.shader.level_count = 0;
                d3d9::SampleRequest all;
                for (int a = 0; a < 3; ++a) all.coordinates[a] = &coordinates[0].c[a];
                all.quads = kQuads;
                d3d9::LaneVector together[kQuads];
                d3d9::SampleLanes(s.shader, all, together);
                for (int q = 0; q < kQuads; ++q) {
                    d3d9::SampleRequest one;
                    for (int a = 0; a < 3; ++a) one.coordinates[a] = &coordinates[q].c[a];
                    d3d9::LaneVector alone;
                    d3d9::SampleLanes(s.shader, one, &alone);
                    for (int c = 0; c < 4; ++c)
                        for (int l = 0; l < d3d9::kShaderLanes; ++l)
                            ASSERT_EQ(together[q].c[c][l], alone.c[c][l])
                                << "format " << level[0].format << " filter " << filter << " bound " << bound
                                << " quad " << q << " channel " << c << " lane " << l;
                }
            }
}

// Requests of several quads of 32-bit levels, the wider lanes allowed (where the processor has them) and
// not: every lane's texel is the stages' texel at its coordinates. Most quads lie inside the level, so
// that pairs of quads go together; some have a lane near a texel edge, outside the level or not a number,
// so that pairs fall back and the quads after them pair again.
TEST(ShaderSamplingTest, QuadsInPairsTakeTheStagesTexels) {
    struct WideSampling {
        ~WideSampling() { d3d9::AllowWideSampling(true); }
    } restore;
    std::mt19937 rng(43);
    const int sizes[][2] = {{16, 4}, {1, 2}, {64, 32}, {8, 5}, {2, 1}, {100, 75}, {3, 7}, {400, 300}};
    std::uniform_real_distribution<float> inside(0.0f, 1.0f);
    constexpr int kQuads = 7;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (const auto& size : sizes)
            for (DWORD mode : {D3DTADDRESS_WRAP, D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP}) {
                std::vector<SurfaceStore> level = {RandomLevel(format, size[0], size[1], rng)};
                // The X byte holds what was written there, and reads as 255.
                if (format == D3DFMT_X8R8G8B8)
                    for (uint8_t& b : level[0].bits) b = uint8_t(rng());
                const std::vector<float> us = EdgeCoordinates(size[0], rng),
                                         vs = EdgeCoordinates(size[1], rng);
                for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
                    for (int request = 0; request < 40; ++request) {
                        d3d9::LaneVector coordinates[kQuads] = {};
                        for (int q = 0; q < kQuads; ++q)
                            for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                                const bool edge = rng() % 16 == 0;
                                coordinates[q].c[0][l] = edge ? us[rng() % us.size()] : inside(rng);
                                coordinates[q].c[1][l] = edge ? vs[rng() % vs.size()] : inside(rng);
                            }
                        for (bool wide : {false, true}) {
                            d3d9::AllowWideSampling(wide);
                            const Samplers s = Make(level, mode, mode, filter, filter, D3DTEXF_NONE);
                            d3d9::SampleRequest r;
                            for (int a = 0; a < 3; ++a) r.coordinates[a] = &coordinates[0].c[a];
                            r.quads = kQuads;
                            d3d9::LaneVector out[kQuads];
                            d3d9::SampleLanes(s.shader, r, out);
                            for (int q = 0; q < kQuads; ++q)
                                for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                                    const float u = coordinates[q].c[0][l], v = coordinates[q].c[1][l];
                                    const d3d9::ColorF expected = d3d9::UnitColor(
                                        d3d9::SampleStage(s.fixed, d3d9::TexelFixed(u, size[0]),
                                                          d3d9::TexelFixed(v, size[1]), false));
                                    ASSERT_TRUE(out[q].c[0][l] == expected.r &&
                                                out[q].c[1][l] == expected.g &&
                                                out[q].c[2][l] == expected.b && out[q].c[3][l] == expected.a)
                                        << "format " << format << " size " << size[0] << "x" << size[1]
                                        << " mode " << mode << " filter " << filter << " wide " << wide
                                        << " quad " << q << " lane " << l << " at " << u << ", " << v;
                                }
                        }
                    }
            }
}

// Texels worked out here from what was stored, for 32-bit colour, L8 and DXT1 levels (DXT1 blocks of two
// colours of channels at 0 or full, so each texel is one of the two stored colours exactly), under wrap
// and clamp: the point filter takes the texel a coordinate lies in, the linear filter weighs the four
// around the point half a texel back by its position to 1/256 texel. Every lane has its own coordinate.
struct KnownLevel {
    SurfaceStore store;
    std::vector<Color> colours;  // row by row
    Color At(int x, int y) const { return colours[size_t(y) * size_t(store.width) + size_t(x)]; }
};

KnownLevel Known(D3DFORMAT format, int width, int height, std::mt19937& rng) {
    KnownLevel k;
    k.store.Allocate(format, width, height);
    k.colours.resize(size_t(width) * size_t(height));
    if (format == D3DFMT_DXT1) {
        for (int by = 0; by < height / 4; ++by)
            for (int bx = 0; bx < width / 4; ++bx) {
                // Channels at 0 or full; c0 > c1 keeps the block in its four-colour mode.
                auto extreme = [&] {
                    return uint16_t((rng() & 1 ? 0xF800 : 0) | (rng() & 1 ? 0x07E0 : 0) |
                                    (rng() & 1 ? 0x1F : 0));
                };
                uint16_t c0 = extreme(), c1 = extreme();
                while (c0 == c1) c1 = extreme();
                if (c0 < c1) std::swap(c0, c1);
                auto colour = [](uint16_t c) {
                    return Color{c & 0xF800 ? 255 : 0, c & 0x07E0 ? 255 : 0, c & 0x1F ? 255 : 0, 255};
                };
                uint32_t indices = 0;
                for (int t = 0; t < 16; ++t) {
                    const uint32_t index = rng() & 1;
                    indices |= index << (2 * t);
                    k.colours[size_t(by * 4 + t / 4) * size_t(width) + size_t(bx * 4 + t % 4)] =
                        colour(index ? c1 : c0);
                }
                uint8_t* block = k.store.bits.data() + size_t(by) * size_t(k.store.pitch) + size_t(bx) * 8;
                const uint8_t bytes[8] = {uint8_t(c0),
                                          uint8_t(c0 >> 8),
                                          uint8_t(c1),
                                          uint8_t(c1 >> 8),
                                          uint8_t(indices),
                                          uint8_t(indices >> 8),
                                          uint8_t(indices >> 16),
                                          uint8_t(indices >> 24)};
                std::memcpy(block, bytes, 8);
            }
        return k;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* at = k.store.bits.data() + size_t(y) * size_t(k.store.pitch);
            Color& c = k.colours[size_t(y) * size_t(width) + size_t(x)];
            if (format == D3DFMT_L8) {
                at[x] = uint8_t(rng());
                c = {at[x], at[x], at[x], 255};
            } else {
                const uint32_t argb = rng();
                std::memcpy(at + 4 * x, &argb, 4);
                c = {int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255), int(argb >> 24)};
            }
        }
    return k;
}

TEST(ShaderSamplingTest, TexelsAreTheStoredOnesTheCoordinatesName) {
    std::mt19937 rng(53);
    const int kW = 8, kH = 4;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_L8, D3DFMT_DXT1})
        for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
            for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
                const KnownLevel level = Known(format, kW, kH, rng);
                const std::vector<SurfaceStore> levels = {level.store};  // the sampler points into it
                const Samplers s = Make(levels, address, address, filter, filter, D3DTEXF_NONE);
                auto addressed = [&](int i, int size) {
                    return address == D3DTADDRESS_WRAP ? ((i % size) + size) % size
                                                       : std::clamp(i, 0, size - 1);
                };
                for (int round = 0; round < 64; ++round) {
                    // Positions in 1/256 texel, a quarter step past one so they round one way.
                    int steps[2][d3d9::kShaderLanes];
                    LaneFloat u, v;
                    for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                        steps[0][l] = int(rng() % (3 * 256 * kW)) - 256 * kW;
                        steps[1][l] = int(rng() % (3 * 256 * kH)) - 256 * kH;
                        u[l] = float((steps[0][l] + 0.25) / (256.0 * kW));
                        v[l] = float((steps[1][l] + 0.25) / (256.0 * kH));
                    }
                    const LaneFloat w = {};
                    d3d9::SampleRequest r;
                    r.coordinates[0] = &u, r.coordinates[1] = &v, r.coordinates[2] = &w;
                    d3d9::LaneVector out;
                    d3d9::SampleLanes(s.shader, r, &out);
                    for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                        Color want;
                        if (filter == D3DTEXF_POINT) {
                            const int x = steps[0][l] >> 8, y = steps[1][l] >> 8;
                            want = level.At(addressed(x, kW), addressed(y, kH));
                        } else {
                            const int px = steps[0][l] - 128, py = steps[1][l] - 128;
                            const int x = px >> 8, y = py >> 8, wx = px & 255, wy = py & 255;
                            const Color c00 = level.At(addressed(x, kW), addressed(y, kH)),
                                        c10 = level.At(addressed(x + 1, kW), addressed(y, kH)),
                                        c01 = level.At(addressed(x, kW), addressed(y + 1, kH)),
                                        c11 = level.At(addressed(x + 1, kW), addressed(y + 1, kH));
                            auto mix = [&](int a, int b, int c, int d) {
                                const int top = a * (256 - wx) + b * wx, bottom = c * (256 - wx) + d * wx;
                                return (top * (256 - wy) + bottom * wy + 32768) >> 16;
                            };
                            want = {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                                    mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)};
                        }
                        const int got[4] = {
                            int(std::lround(out.c[0][l] * 255)), int(std::lround(out.c[1][l] * 255)),
                            int(std::lround(out.c[2][l] * 255)), int(std::lround(out.c[3][l] * 255))};
                        ASSERT_EQ((Color{got[0], got[1], got[2], got[3]}), want)
                            << "format " << format << " address " << address << " filter " << filter
                            << " lane " << l << " at " << u[l] << ", " << v[l];
                    }
                }
            }
}

// Formats of wider channels: the shader's float texels equal the stages' float sampler's, unclamped.
TEST(ShaderSamplingTest, WideTexelsEqualTheStagesFloatSamplerUnclamped) {
    std::mt19937 rng(23);
    const D3DFORMAT formats[] = {D3DFMT_R16F,   D3DFMT_G16R16F,     D3DFMT_A16B16G16R16F,
                                 D3DFMT_R32F,   D3DFMT_G32R32F,     D3DFMT_A32B32G32R32F,
                                 D3DFMT_G16R16, D3DFMT_A16B16G16R16};
    bool beyond_one = false;
    for (D3DFORMAT format : formats) {
        const std::vector<SurfaceStore> levels = {RandomLevel(format, 8, 5, rng)};
        const std::vector<float> us = Coordinates(8, rng), vs = Coordinates(5, rng);
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            const Samplers s =
                Make(levels, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, filter, filter, D3DTEXF_NONE);
            for (size_t i = 0; i < us.size(); ++i) {
                const float u = us[i], v = vs[i % vs.size()];
                const d3d9::ColorF fixed =
                    d3d9::SampleStageFloat(s.fixed, d3d9::TexelFixed(u, 8), d3d9::TexelFixed(v, 5), false);
                const LaneFloat lu = d3d9::Broadcast(u), lv = d3d9::Broadcast(v), zero = d3d9::Broadcast(0);
                d3d9::SampleRequest r;
                r.coordinates[0] = &lu, r.coordinates[1] = &lv, r.coordinates[2] = &zero;
                r.gradients_x[0] = r.gradients_x[1] = r.gradients_x[2] = &zero;
                r.gradients_y[0] = r.gradients_y[1] = r.gradients_y[2] = &zero;
                d3d9::LaneVector out;
                d3d9::SampleLanes(s.shader, r, &out);
                const float expected[4] = {fixed.r, fixed.g, fixed.b, fixed.a};
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NEAR(out.c[c][0], expected[c], 1e-4f)
                        << "format " << format << " filter " << filter << " channel " << c << " at " << u
                        << ", " << v;
                    beyond_one = beyond_one || expected[c] > 1.0f;
                }
            }
        }
    }
    EXPECT_TRUE(beyond_one) << "no texel above 1 was met";
}

TEST(ShaderSamplingTest, GradientsChooseTheMinificationFilterAsTheStagesDo) {
    std::mt19937 rng(5);
    const std::vector<SurfaceStore> levels = {RandomLevel(D3DFMT_A8R8G8B8, 16, 16, rng)};
    const Samplers s =
        Make(levels, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE);
    for (float rho : {0.25f, 1.0f, 1.5f, 3.0f})
        for (float u : Coordinates(16, rng)) {
            const Color fixed =
                d3d9::SampleStage(s.fixed, d3d9::TexelFixed(u, 16), d3d9::TexelFixed(0.3f, 16), rho > 1);
            EXPECT_EQ(ShaderTexel(s.shader, u, 0.3f, rho), fixed) << "rho " << rho << " u " << u;
        }
}

TEST(ShaderSamplingTest, TheLevelOfDetailChoosesTheMipLevel) {
    std::mt19937 rng(9);
    std::vector<SurfaceStore> levels;
    for (int size = 16; size >= 2; size /= 2) levels.push_back(RandomLevel(D3DFMT_A8R8G8B8, size, size, rng));
    struct Case {
        float texels_per_pixel;  // at level 0
        DWORD mip;
        int level;  // -1: a blend of levels 1 and 2
    };
    const Case cases[] = {{0.5f, D3DTEXF_POINT, 0}, {1.0f, D3DTEXF_POINT, 0},  {2.0f, D3DTEXF_POINT, 1},
                          {4.0f, D3DTEXF_POINT, 2}, {5.0f, D3DTEXF_POINT, 2},  {64.0f, D3DTEXF_POINT, 3},
                          {8.0f, D3DTEXF_NONE, 0},  {4.0f, D3DTEXF_LINEAR, 2}, {16.0f, D3DTEXF_LINEAR, 3}};
    for (const Case& k : cases)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            const Samplers s = Make(levels, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, filter, filter, k.mip);
            d3d9::SamplerSetup level = s.fixed;
            level.texture = &levels[size_t(k.level)];
            const int size = level.texture->width;
            for (float u : Coordinates(size, rng)) {
                const Color fixed =
                    d3d9::SampleStage(level, d3d9::TexelFixed(u, size), d3d9::TexelFixed(0.7f, size), true);
                EXPECT_EQ(ShaderTexel(s.shader, u, 0.7f, k.texels_per_pixel), fixed)
                    << "texels per pixel " << k.texels_per_pixel << " mip filter " << k.mip << " u " << u;
            }
        }
}

// The bilinear filter of 32-bit texels (which both samplers take on lanes where the four texels lie inside
// the level) gives the integer rule's texel, read texel by texel: at every weight, at the level's last
// texels and beyond them under each address mode, with the X byte of X8R8G8B8 ignored.
TEST(ShaderSamplingTest, BilinearOf32BitTexelsIsTheIntegerRuleTexelByTexel) {
    std::mt19937 rng(41);
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (const auto& size : {std::array<int, 2>{8, 4}, std::array<int, 2>{7, 3}}) {
            std::vector<SurfaceStore> level = {RandomLevel(format, size[0], size[1], rng)};
            for (uint8_t& b : level[0].bits) b = uint8_t(rng());
            for (DWORD mode : modes) {
                const Samplers s =
                    Make(level, mode, modes[(mode + 1) % 5], D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
                std::uniform_int_distribution<int64_t> any(-2 * 65536, int64_t(size[0] + 2) * 65536);
                for (int k = 0; k < 600; ++k) {
                    const int64_t u = k < 256 ? 32768 + k * 256 : any(rng),
                                  v = (int64_t(rng() % (size[1] + 2)) - 1) * 65536 + rng() % 65536;
                    const Color expected = d3d9::SampleTexels<Color>(
                        size[0], size[1], s.fixed.address_u, s.fixed.address_v, s.fixed.border, true, u, v,
                        [&](int x, int y) { return d3d9::DecodePixel(format, level[0].At(x, y)); });
                    ASSERT_EQ(d3d9::SampleStage(s.fixed, u, v, false), expected)
                        << "format " << format << " mode " << mode << " at " << u << ", " << v;
                    // The shader's lanes at the float coordinate that holds the same position.
                    const float fu = float(double(u) / (size[0] * 65536.0)),
                                fv = float(double(v) / (size[1] * 65536.0));
                    if (d3d9::TexelFixed(fu, size[0]) == u && d3d9::TexelFixed(fv, size[1]) == v) {
                        ASSERT_EQ(ShaderTexel(s.shader, fu, fv, 0.5f), expected)
                            << "format " << format << " mode " << mode << " at " << u << ", " << v;
                    }
                }
            }
        }
}

// Every lane of a block of quads, each lane at its own coordinates (inside the texture, across its edges
// and beyond), is the integer rule's texel at that lane's position: the weights of each lane are its own.
TEST(ShaderSamplingTest, BilinearLanesOf32BitTexelsAreEachTheirOwnPosition) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> inside(0.0f, 1.0f), beyond(-0.3f, 1.3f);
    constexpr int kQuads = 4;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (const auto& size :
             {std::array<int, 2>{16, 8}, std::array<int, 2>{13, 7}, std::array<int, 2>{256, 4}})
            for (DWORD mode : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
                std::vector<SurfaceStore> level = {RandomLevel(format, size[0], size[1], rng)};
                for (uint8_t& b : level[0].bits) b = uint8_t(rng());
                const Samplers s = Make(level, mode, mode, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
                for (int k = 0; k < 200; ++k) {
                    LaneFloat u[kQuads * d3d9::kQuadStride] = {}, v[kQuads * d3d9::kQuadStride] = {},
                                         w[kQuads * d3d9::kQuadStride] = {};
                    for (int q = 0; q < kQuads; ++q)
                        for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                            u[q * d3d9::kQuadStride][l] = k % 4 ? inside(rng) : beyond(rng);
                            v[q * d3d9::kQuadStride][l] = k % 4 ? inside(rng) : beyond(rng);
                        }
                    d3d9::SampleRequest r;
                    r.coordinates[0] = u, r.coordinates[1] = v, r.coordinates[2] = w;
                    r.quads = kQuads;
                    d3d9::LaneVector out[kQuads];
                    d3d9::SampleLanes(s.shader, r, out);
                    for (int q = 0; q < kQuads; ++q)
                        for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                            const float lu = u[q * d3d9::kQuadStride][l], lv = v[q * d3d9::kQuadStride][l];
                            const d3d9::ColorF expected = d3d9::UnitColor(d3d9::SampleTexels<Color>(
                                size[0], size[1], mode, mode, s.fixed.border, true,
                                d3d9::TexelFixed(lu, size[0]), d3d9::TexelFixed(lv, size[1]),
                                [&](int x, int y) { return d3d9::DecodePixel(format, level[0].At(x, y)); }));
                            const float channels[4] = {expected.r, expected.g, expected.b, expected.a};
                            for (int c = 0; c < 4; ++c)
                                ASSERT_EQ(out[q].c[c][l], channels[c])
                                    << "format " << format << " size " << size[0] << "x" << size[1]
                                    << " mode " << mode << " quad " << q << " lane " << l << " at " << lu
                                    << ", " << lv;
                        }
                }
            }
}

// D3DSAMP_MAXMIPLEVEL as a limit under the linear mip filter: the level of detail is raised to it, and
// the two levels around the result are blended by its fraction. Levels of one colour each (level i has
// red 40 i), so the expected colour is worked out from the levels and the fraction alone.
TEST(ShaderSamplingTest, MaxMipLevelLimitsTheBlendedLevelsOfTheLinearMipFilter) {
    std::vector<SurfaceStore> levels;
    for (int i = 0, size = 8; size >= 1; ++i, size /= 2) {
        SurfaceStore level;
        level.Allocate(D3DFMT_A8R8G8B8, size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                d3d9::EncodePixel(level.format, level.At(x, y), {40 * i, 0, 0, 255});
        levels.push_back(std::move(level));
    }
    struct Case {
        float lod;  // given, as texldl's w
        DWORD max_level;
        float level;  // the blended level: 1.5 is half level 1, half level 2
    };
    const Case cases[] = {{1.5f, 1, 1.5f},   {0.5f, 1, 1.0f}, {1.25f, 2, 2.0f}, {0.5f, 0, 0.5f},
                          {2.75f, 1, 2.75f}, {3.5f, 1, 3.0f}, {1.0f, 9, 3.0f}};
    for (const Case& k : cases) {
        Samplers s =
            Make(levels, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR);
        s.shader.first_level = int(k.max_level);
        const LaneFloat at = d3d9::Broadcast(0.3f);
        d3d9::SampleRequest r;
        r.coordinates[0] = r.coordinates[1] = r.coordinates[2] = &at;
        r.source = d3d9::LodSource::kGiven;
        r.lod = d3d9::Broadcast(k.lod);
        d3d9::LaneVector out;
        d3d9::SampleLanes(s.shader, r, &out);
        EXPECT_NEAR(out.c[0][0] * 255.0f, 40.0f * k.level, 1e-3f)
            << "lod " << k.lod << " max " << k.max_level;
    }
}

// Every 8-bit value on every lane reads as the table of v / 255 has it, and as the divide gives it to the
// bit.
TEST(ShaderSamplingTest, UnitLanesReadEveryByteAsTheTable) {
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    for (int v = 0; v < 256; ++v) {
        const LaneFloat unit = d3d9::UnitLanes(d3d9::LaneInt{v, 255 - v, v / 2, 255});
        volatile float dividend = float(v);  // divided at run time, not folded
        EXPECT_EQ(bits(unit[0]), bits(dividend / 255.0f)) << v;
        EXPECT_EQ(unit[0], d3d9::kUnitFloats.v[v]) << v;
        EXPECT_EQ(unit[1], d3d9::kUnitFloats.v[255 - v]) << v;
        EXPECT_EQ(unit[2], d3d9::kUnitFloats.v[v / 2]) << v;
        EXPECT_EQ(unit[3], 1.0f);
    }
}

// Saturate is the comparisons' rule (x > 0 ? x : 0, then x < 1 ? x : 1) to the bit, NaN and zeros of
// either sign included, on every lane.
TEST(ShaderSamplingTest, SaturateIsTheComparisonRuleToTheBit) {
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    const float values[] = {0.0f,     -0.0f,     1.0f, -1.0f, 0.5f,  1.0000001f, 0.99999994f, 1e-45f, -1e-45f,
                            INFINITY, -INFINITY, NAN,  -NAN,  3e38f, -3e38f,     0.2f,        255.0f, 1e-38f};
    for (float a : values)
        for (float b : values) {
            const LaneFloat in = {a, b, -a, -b};
            const LaneFloat out = d3d9::Saturate(in);
            for (int l = 0; l < 4; ++l) {
                float rule = in[l] > 0.0f ? in[l] : 0.0f;
                rule = rule < 1.0f ? rule : 1.0f;
                EXPECT_EQ(bits(out[l]), bits(rule)) << in[l] << " on lane " << l;
            }
        }
}

TEST(ShaderSamplingTest, WithoutATextureSamplesAreOpaqueBlack) {
    d3d9::ShaderSampler none;
    EXPECT_EQ(ShaderTexel(none, 0.5f, 0.5f, 1.0f), (Color{0, 0, 0, 255}));
}

}  // namespace
}  // namespace d3d9_test
