// The texel each texld form takes: texld, texldb and texldl at the same coordinate and level take the
// texel the coordinate names, worked out here from the coordinate alone.
#include <cmath>
#include <random>

#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

constexpr int kWidth = 16, kHeight = 4;

// Texel (x, y) holds red 16 x, green 64 y.
std::vector<uint32_t> Texels(int width, int height) {
    std::vector<uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels.push_back(0xFF000080u | uint32_t(16 * x) << 16 | uint32_t(64 * y) << 8);
    return texels;
}

// The texel a coordinate names along an axis of `size` texels under wrapping: positions resolve to 1/256
// texel, halves up, and texel i covers [i, i + 1). False for a coordinate too near a half step to tell.
bool NamedTexel(float coordinate, int size, int* texel) {
    const double steps = double(coordinate) * size * 256.0;
    if (std::abs(steps - std::floor(steps) - 0.5) < 1e-3) return false;
    const long long whole = (long long)std::floor(std::floor(steps + 0.5) / 256.0);
    *texel = int(((whole % size) + size) % size);
    return true;
}

TEST(ShaderTexelChoiceTest, EveryTexldFormTakesTheTexelItsCoordinateNames) {
    std::vector<uint32_t> level0 = Texels(kWidth, kHeight), level1 = Texels(kWidth / 2, kHeight / 2);
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> any(-1.5f, 2.5f);
    std::vector<float> us = {0.993f, 0.9999f, 0.0f, -0.0f, 0.5f, 1.0f / 16, 15.0f / 16, 0.99999994f, -0.993f};
    for (int t = -kWidth; t <= 2 * kWidth; ++t)
        for (float hair : {-1e-4f, 1e-4f, 0.37f}) us.push_back((float(t) + hair) / kWidth);
    for (int i = 0; i < 200; ++i) us.push_back(any(rng));
    enum Form { kPlain, kBias, kGiven };
    for (DWORD mip : {D3DTEXF_NONE, D3DTEXF_POINT})
        for (Form form : {kPlain, kBias, kGiven}) {
            d3d9::ShaderSampler sampler;
            std::array<DWORD, D3D_SAMPLER_STATE_COUNT> states{};
            states[D3DSAMP_ADDRESSU] = states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
            states[D3DSAMP_MAGFILTER] = states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            states[D3DSAMP_MIPFILTER] = mip;
            d3d9::SamplerTexture texture;
            texture.format = D3DFMT_A8R8G8B8;
            texture.level_count = 2;
            texture.levels[0] = {
                reinterpret_cast<const uint8_t*>(level0.data()), kWidth, kHeight, 1, 4 * kWidth, 0};
            texture.levels[1] = {
                reinterpret_cast<const uint8_t*>(level1.data()), kWidth / 2, kHeight / 2, 1, 2 * kWidth, 0};
            d3d9::BindSampler(texture, states.data(), &sampler);
            ProgramRunner run;
            run.tokens().DeclareSampler2D(0);
            const uint32_t coordinates = run.In(0);
            if (form != kPlain) {
                run.tokens().Op(kOpMov, {kR0, run.In(0)});
                run.tokens().Op(kOpMov, {Destination(kRegTemp, 0, kMaskW), Source(kRegConst, 0, 0x00)});
            }
            const uint32_t op =
                form == kGiven ? sh::kTexLdl : sh::kTex | (form == kBias ? sh::kTexBias << 16 : 0);
            run.tokens().Op(Op(op),
                            {Destination(kRegTemp, 1), form == kPlain ? coordinates : Source(kRegTemp, 0),
                             Source(kRegSampler, 0)});
            run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 1)});
            run.set_samplers(&sampler);
            // Without a mip filter each lane has a coordinate of its own; with one each coordinate fills a
            // whole quad, so there is no gradient and texld takes level 0 magnified as the others do.
            const int copies = mip == D3DTEXF_NONE ? 1 : 4;
            std::vector<std::array<Vec4, 4>> lanes;
            std::vector<std::pair<int, int>> want;
            for (size_t i = 0; i < us.size(); ++i) {
                int x = 0;
                const int y = int(i % kHeight);
                if (!NamedTexel(us[i], kWidth, &x)) continue;
                for (int l = 0; l < copies; ++l)
                    lanes.push_back({Vec4{us[i], (float(y) + 0.5f) / kHeight, 0, 0}});
                want.push_back({x, y});
            }
            std::string why;
            const std::vector<Vec4> got = run.Run(lanes, {{0, 0, 0, 0}}, &why);
            ASSERT_EQ(got.size(), lanes.size()) << why;
            for (size_t k = 0; k < want.size(); ++k)
                for (int l = 0; l < copies; ++l) {
                    const Vec4& texel = got[size_t(copies) * k + size_t(l)];
                    EXPECT_EQ(std::lround(texel[0] * 255), 16 * want[k].first)
                        << "form " << form << " mip filter " << mip << " u "
                        << lanes[size_t(copies) * k][0][0] << " lane " << l;
                    EXPECT_EQ(std::lround(texel[1] * 255), 64 * want[k].second)
                        << "form " << form << " mip filter " << mip << " v "
                        << lanes[size_t(copies) * k][0][1];
                }
        }
}

}  // namespace
}  // namespace d3d9_test
