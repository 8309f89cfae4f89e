// A draw's budget of shader work: a run counts its instructions against the draw's work, a draw past its
// budget stops and loses the device as a driver's timeout would, each draw has a budget of its own, and a
// new device draws again.
#include "tests/platform/d3d9/d3d9_test_support.h"
#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

constexpr uint32_t kColorUsage = 10;
const uint32_t kRepeatCount = Source(Reg(sh::kConstInt), 0);

// r0 = c0, then `repeats` times r0 += c1 (nested rep blocks of i0 each), then out = r0.
void RepeatAdd(Tokens& p, int nesting, uint32_t out) {
    p.Op(kOpMov, {kR0, Source(kRegConst, 0)});
    for (int i = 0; i < nesting; ++i) Raw(p, sh::kRep, {kRepeatCount});
    p.Op(kOpAdd, {kR0, Source(kRegTemp, 0), Source(kRegConst, 1)});
    for (int i = 0; i < nesting; ++i) Raw(p, sh::kEndRep, {});
    p.Op(kOpMov, {out, Source(kRegTemp, 0)});
}

TEST(DrawBudgetMachineTest, RunsCountTheirInstructionsAndStopOnceTheWorkIsSpent) {
    ProgramRunner run;
    RepeatAdd(run.tokens(), 1, run.Out());
    run.ints()[0] = {10, 0, 0, 0};
    // mov, rep, ten times add and endrep, mov.
    constexpr int64_t kPerRun = 1 + 1 + 10 * 2 + 1;
    int64_t left = 2 * kPerRun - 1;
    run.SetWorkLeft(&left);
    const std::vector<std::array<Vec4, 4>> lanes(4);
    EXPECT_EQ(run.Run(lanes, {{1, 0, 0, 0}, {1, 0, 0, 0}}).at(0)[0], 11.0f);
    EXPECT_EQ(left, kPerRun - 1);
    EXPECT_EQ(run.killed(), 0u);
    // The second run starts with work left and runs whole, overdrawing it; a third runs nothing.
    run.Run(lanes, {{1, 0, 0, 0}, {1, 0, 0, 0}});
    EXPECT_EQ(left, -1);
    run.Run(lanes, {{1, 0, 0, 0}, {1, 0, 0, 0}});
    EXPECT_EQ(left, -1);
    EXPECT_EQ(run.killed(), d3d9::kAllLanes);
}

class DrawBudgetTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        OfferShaders(D3D9ShaderProfile::kSm3);
        MakeDevice(kWidth, kHeight);
    }
    void TearDown() override {
        if (pixel_shader_) pixel_shader_->Release();
        if (vertex_shader_) vertex_shader_->Release();
        DeviceTest::TearDown();
    }

    // oC0 = the diffuse colour after `repeats` additions (i0 = repeats).
    void UseLoopingPixelShader(int repeats) {
        Tokens p = Program(kPs30);
        DeclareSemantic(p, kRegInput, 0, kColorUsage, 0);
        DefineInt(p, 0, {repeats, 0, 0, 0});
        RepeatAdd(p, 1, Destination(kRegTemp, 1));
        p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegInput, 0)});
        const std::vector<uint32_t> words = Words(p);
        ASSERT_EQ(device->CreatePixelShader(words.data(), &pixel_shader_), D3D_OK);
        ASSERT_EQ(device->SetPixelShader(pixel_shader_), D3D_OK);
    }
    // The whole target in one colour, in two triangles (192 quads of pixels).
    HRESULT DrawScreen(D3DCOLOR color) {
        const float w = kWidth, h = kHeight;
        const ColorVertex v[6] = {{0, 0, 0, 1, color}, {w, 0, 0, 1, color}, {0, h, 0, 1, color},
                                  {w, h, 0, 1, color}, {0, h, 0, 1, color}, {w, 0, 0, 1, color}};
        device->SetFVF(0x44);
        device->BeginScene();
        const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ColorVertex));
        device->EndScene();
        return hr;
    }
    bool AllPixels(uint32_t argb) {
        for (uint32_t p : ReadTarget())
            if (p != argb) return false;
        return true;
    }

    static constexpr int kWidth = 32, kHeight = 24, kQuads = (kWidth / 2) * (kHeight / 2);
    // The looping program's instructions a quad: dcl and def run none; mov, rep, 2 a repeat, two mov.
    static constexpr int64_t PerQuad(int repeats) { return 1 + 1 + 2 * int64_t(repeats) + 2; }
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
};

TEST_F(DrawBudgetTest, ADrawPastItsBudgetLosesTheDeviceAndADrawWithinItDoesNot) {
    const int repeats = 100;
    const struct {
        uint64_t budget;
        int draws;
        bool lost;
    } cases[] = {
        {uint64_t(kQuads * PerQuad(repeats)), 1, false},
        {uint64_t(kQuads * PerQuad(repeats)) - 1, 1, true},
        {uint64_t(kQuads * PerQuad(repeats)), 3, false},  // each draw has a budget of its own
        {1000, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("budget " + std::to_string(k.budget) + ", " + std::to_string(k.draws) + " draws");
        D3D9SetDrawBudget(k.budget);
        UseLoopingPixelShader(repeats);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < k.draws; ++i) EXPECT_EQ(DrawScreen(0xFFFF0000), D3D_OK);
        EXPECT_EQ(device->TestCooperativeLevel(), k.lost ? D3DERR_DEVICENOTRESET : D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), k.lost ? D3DERR_DEVICELOST : D3D_OK);
        if (!k.lost) {
            EXPECT_TRUE(AllPixels(0xFFFF0000));
        }
        // A lost device is made again, as the library's restart makes it, and draws.
        device->Release(), device = nullptr;
        d3d->Release(), d3d = nullptr;
        pixel_shader_->Release(), pixel_shader_ = nullptr;
        MakeDevice(kWidth, kHeight);
    }
    D3D9SetDrawBudget(0);
    EXPECT_EQ(D3D9DrawBudget(), kD3D9DefaultDrawBudget);
    UseLoopingPixelShader(repeats);
    EXPECT_EQ(DrawScreen(0xFF00FF00), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_TRUE(AllPixels(0xFF00FF00));
}

// A vertex shader's runs count as well: a looping one over a few vertices loses the device; the pixels
// of the fixed-function stages do not count.
TEST_F(DrawBudgetTest, VertexShaderRunsCountAgainstTheBudget) {
    Tokens p = Program(kVs30);
    DeclareSemantic(p, kRegInput, 0, 0 /* position */, 0);
    DeclareSemantic(p, Reg(sh::kTexCoordOut), 0, 0, 0);
    DefineInt(p, 0, {255, 0, 0, 0});
    RepeatAdd(p, 2, Destination(kRegTemp, 1));
    p.Op(kOpMov, {Destination(Reg(sh::kTexCoordOut), 0), Source(kRegInput, 0)});
    const std::vector<uint32_t> words = Words(p);
    ASSERT_EQ(device->CreateVertexShader(words.data(), &vertex_shader_), D3D_OK);
    struct Position {
        float x, y, z;
    };
    const Position triangle[3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    device->SetFVF(D3DFVF_XYZ);
    for (IDirect3DVertexShader9* shader : {static_cast<IDirect3DVertexShader9*>(nullptr), vertex_shader_}) {
        SCOPED_TRACE(shader ? "looping vertex shader" : "fixed-function transform");
        D3D9SetDrawBudget(10000);
        device->SetVertexShader(shader);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Position)), D3D_OK);
        device->EndScene();
        EXPECT_EQ(device->TestCooperativeLevel(), shader ? D3DERR_DEVICENOTRESET : D3D_OK);
    }
}

}  // namespace
}  // namespace d3d9_test
