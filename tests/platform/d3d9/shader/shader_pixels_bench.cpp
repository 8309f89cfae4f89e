// Time of the game's shapes (game_shapes.h) drawn through a pixel shader on the Direct3D 9 stand-in, beside
// the same shapes through the texture stages with and without their fast paths: its screen at twice its
// size (point and linear), 1000 small textured quads, the untextured cover. The shaders are the library's
// kind: texture times diffuse, and the diffuse colour.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/geometry/draw.h"
#include "platform/d3d9/texture/shader_sampling.h"
#include "tests/platform/d3d9/game_shapes.h"
#include "tools/shaders/shader_tokens.h"

namespace {

enum Path { kStagesFast, kStages, kShader };

IDirect3DPixelShader9* MakeShader(IDirect3DDevice9* device, bool textured) {
    ShaderProgram p = ShaderProgram::Pixel();
    p.DeclarePixelInput(kRegInput, 0);
    if (textured) {
        p.DeclarePixelInput(kRegTexture, 0).DeclareSampler2D(0);
        p.Op(kOpTexld, {Destination(kRegTemp, 0), Source(kRegTexture, 0), Source(kRegSampler, 0)});
        // A 2.0 program writes oC0 by a plain mov.
        p.Op(kOpMul, {Destination(kRegTemp, 0), Source(kRegTemp, 0), Source(kRegInput, 0)});
        p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegTemp, 0)});
    } else {
        p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegInput, 0)});
    }
    const std::vector<uint8_t> code = p.End();
    IDirect3DPixelShader9* shader = nullptr;
    device->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader);
    return shader;
}

// The game's shapes on a device with shaders, drawn by the path.
class ShadedShapes {
  public:
    explicit ShadedShapes(Path path) : shapes_(MakeShapes(path)), shaded_(path == kShader) {
        if (path == kShader) shader_ = MakeShader(shapes_->device(), textured_);
    }
    ~ShadedShapes() {
        shapes_->device()->SetPixelShader(nullptr);
        if (shader_) shader_->Release();
        shapes_.reset();
        d3d9::SetFastPathsEnabled(true);
        D3D9ResetControls();
    }
    // Draws untextured shapes after Textured(false).
    void Textured(bool textured) {
        textured_ = textured;
        if (!shader_) return;
        shader_->Release();
        shader_ = MakeShader(shapes_->device(), textured);
    }
    void Draw(const std::vector<bench::Vertex>& quads, DWORD filter = D3DTEXF_POINT) {
        IDirect3DDevice9* device = shapes_->device();
        device->SetPixelShader(shader_);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        shapes_->Draw(quads, textured_);
    }
    bench::GameShapes& shapes() { return *shapes_; }
    // False when the device refused the shader (the stages would be timed in its place).
    bool Ready() const { return shader_ || !shaded_; }

  private:
    static std::unique_ptr<bench::GameShapes> MakeShapes(Path path) {
        D3D9CapabilityProfile profile;
        D3D9ApplyShaderProfile(&profile, D3D9ShaderProfile::kSm2);
        D3D9SetCapabilityProfile(profile);
        d3d9::SetFastPathsEnabled(path != kStages);  // shaded quads take their own rectangle path
        return std::make_unique<bench::GameShapes>();
    }

    std::unique_ptr<bench::GameShapes> shapes_;
    IDirect3DPixelShader9* shader_ = nullptr;
    bool shaded_;
    bool textured_ = true;
};

void BM_ShadedScreenDoubled(benchmark::State& state) {
    ShadedShapes s(Path(state.range(0)));
    if (!s.Ready()) return state.SkipWithError("the device refused the shader");
    for (auto _ : state) s.Draw(s.shapes().doubled_, DWORD(state.range(1)));
    state.SetItemsProcessed(int64_t(state.iterations()) * 800 * 600);
}
BENCHMARK(BM_ShadedScreenDoubled)
    ->ArgNames({"path", "filter"})
    ->ArgsProduct({{kStagesFast, kStages, kShader}, {D3DTEXF_POINT, D3DTEXF_LINEAR}})
    ->Unit(benchmark::kMicrosecond);

void BM_ShadedSmallQuads(benchmark::State& state) {
    ShadedShapes s(Path(state.range(0)));
    if (!s.Ready()) return state.SkipWithError("the device refused the shader");
    for (auto _ : state) s.Draw(s.shapes().small_);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.shapes().small_.size() / 6));
}
BENCHMARK(BM_ShadedSmallQuads)
    ->ArgName("path")
    ->DenseRange(kStagesFast, kShader)
    ->Unit(benchmark::kMicrosecond);

void BM_ShadedCover(benchmark::State& state) {
    ShadedShapes s(Path(state.range(0)));
    s.Textured(false);
    if (!s.Ready()) return state.SkipWithError("the device refused the shader");
    for (auto _ : state) s.Draw(s.shapes().cover_);
    state.SetItemsProcessed(int64_t(state.iterations()) * 400 * 300);
}
BENCHMARK(BM_ShadedCover)->ArgName("path")->DenseRange(kStagesFast, kShader)->Unit(benchmark::kMicrosecond);

// texld's sampling alone: a 256x256 A8R8G8B8 texture four times magnified over 1024x768 pixels, as the
// shader machine asks for it (blocks of four quads a request), point and linear, the quad as it is
// (shape 0) and turned by ten degrees (shape 1). Items are pixels.
void BM_SampleLanes(benchmark::State& state) {
    constexpr int kSize = 256, kWidth = 1024, kHeight = 768, kQuads = 4;
    std::vector<uint32_t> texels(kSize * kSize);
    std::mt19937 rng(68);
    for (uint32_t& t : texels) t = rng();
    d3d9::SamplerTexture texture;
    texture.format = D3DFMT_A8R8G8B8;
    texture.level_count = 1;
    texture.levels[0] = {reinterpret_cast<const uint8_t*>(texels.data()), kSize, kSize, 1, kSize * 4, 0};
    const DWORD filter = DWORD(state.range(0));
    std::vector<DWORD> states(D3D_SAMPLER_STATE_COUNT);
    states[D3DSAMP_ADDRESSU] = states[D3DSAMP_ADDRESSV] = states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    states[D3DSAMP_MAGFILTER] = states[D3DSAMP_MINFILTER] = filter;
    d3d9::ShaderSampler sampler;
    d3d9::BindSampler(texture, states.data(), &sampler);
    // Each quad's u and v at its pixel centres, in blocks of kQuads quads along a row of quads; turned,
    // about the centre and a little smaller, so that every pixel stays on the texture.
    const double turn = state.range(1) ? 10 * 3.14159265358979323846 / 180 : 0;
    const double scale = state.range(1) ? 1.2 : 1.0;
    std::vector<d3d9::LaneVector> quads;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
            d3d9::LaneVector q{};
            for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                const double dx = x + (l & 1) + 0.5 - kWidth / 2, dy = y + (l >> 1) + 0.5 - kHeight / 2;
                q.c[0][l] = float(0.5 + (dx * std::cos(turn) + dy * std::sin(turn)) / (kWidth * scale));
                q.c[1][l] = float(0.5 + (dy * std::cos(turn) - dx * std::sin(turn)) / (kHeight * scale));
            }
            quads.push_back(q);
        }
    std::vector<d3d9::LaneVector> out(kQuads);
    for (auto _ : state) {
        for (size_t q = 0; q < quads.size(); q += kQuads) {
            d3d9::SampleRequest r;
            for (int a = 0; a < 3; ++a) r.coordinates[a] = &quads[q].c[a < 2 ? a : 0];
            r.quads = kQuads;
            d3d9::SampleLanes(sampler, r, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_SampleLanes)
    ->ArgNames({"filter", "shape"})
    ->ArgsProduct({{D3DTEXF_POINT, D3DTEXF_LINEAR}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A ps_2_x program that loops on for good: four nested rep blocks of 255, so each quad stops at the
// machine's limit of instructions a run.
IDirect3DPixelShader9* MakeLoopingShader(IDirect3DDevice9* device) {
    ShaderProgram p{{0xFFFF0201}};
    p.DeclarePixelInput(kRegInput, 0);
    namespace sh = d3d9::shader;
    p.Op(ShaderOpcode(sh::kDefI), {Destination(ShaderRegister(sh::kConstInt), 0), 255, 0, 0, 0});
    p.Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegInput, 0)});
    for (int i = 0; i < 4; ++i) p.Op(ShaderOpcode(sh::kRep), {Source(ShaderRegister(sh::kConstInt), 0)});
    p.Op(kOpAdd, {Destination(kRegTemp, 0), Source(kRegTemp, 0), Source(kRegInput, 0)});
    for (int i = 0; i < 4; ++i) p.Op(ShaderOpcode(sh::kEndRep), {});
    p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegTemp, 0)});
    const std::vector<uint8_t> code = p.End();
    IDirect3DPixelShader9* shader = nullptr;
    device->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader);
    return shader;
}

// One 800x600 draw of the looping program under the default draw budget: the time until the draw stops
// and the device reports itself lost (a fresh device for each draw, made outside the timing).
void BM_LoopingShaderUntilLost(benchmark::State& state) {
    D3D9CapabilityProfile profile;
    D3D9ApplyShaderProfile(&profile, D3D9ShaderProfile::kSm2);
    D3D9SetCapabilityProfile(profile);
    for (auto _ : state) {
        state.PauseTiming();
        auto shapes = std::make_unique<bench::GameShapes>();
        IDirect3DPixelShader9* shader = MakeLoopingShader(shapes->device());
        shapes->device()->SetPixelShader(shader);
        state.ResumeTiming();
        shapes->Draw(shapes->doubled_, false);
        state.PauseTiming();
        if (shapes->device()->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
            state.SkipWithError("the device was not lost");
        shapes->device()->SetPixelShader(nullptr);
        if (shader) shader->Release();
        shapes.reset();
        state.ResumeTiming();
    }
    state.counters["budget"] = double(D3D9DrawBudget());
    D3D9ResetControls();
}
BENCHMARK(BM_LoopingShaderUntilLost)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
