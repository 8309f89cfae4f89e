// Several render targets drawn by one pixel shader: each oC# into its render target, in that target's
// format, through its own write mask and the blend; one alpha test (on oC0) and one depth test a pixel for
// all of them; and the device's answers where targets are set, refused or left out.
#include <cstring>
#include <vector>

#include "tests/platform/d3d9/d3d9_test_support.h"
#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

constexpr UINT kSize = 16;
constexpr D3DCOLOR kCleared = 0x80336699;

class RenderTargetsTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        OfferShaders(D3D9ShaderProfile::kSm3);
        MakeDevice(kSize, kSize);
        device->GetRenderTarget(0, &back_);
    }
    void TearDown() override {
        if (device) {
            device->SetPixelShader(nullptr);
            device->SetRenderTarget(0, back_);
            for (DWORD i = 1; i < 4; ++i) device->SetRenderTarget(i, nullptr);
            device->SetDepthStencilSurface(nullptr);
        }
        for (IUnknown* object : owned_) object->Release();
        if (back_) back_->Release();
        DeviceTest::TearDown();
    }

    // A lockable render target, released with the fixture.
    IDirect3DSurface9* Target(D3DFORMAT format, UINT width = kSize, UINT height = kSize,
                              D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(width, height, format, samples, 0,
                                             samples == D3DMULTISAMPLE_NONE, &s, nullptr),
                  D3D_OK);
        owned_.push_back(s);
        return s;
    }
    IDirect3DPixelShader9* Shader(const Tokens& p) {
        IDirect3DPixelShader9* shader = nullptr;
        const std::vector<uint32_t> words = Words(p);
        EXPECT_EQ(device->CreatePixelShader(words.data(), &shader), D3D_OK);
        owned_.push_back(shader);
        return shader;
    }
    // The surface's bytes, row after row.
    std::vector<uint8_t> Bytes(IDirect3DSurface9* s) {
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        const size_t row = desc.Width * d3d9::BytesPerPixel(desc.Format);
        std::vector<uint8_t> out(row * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out.data() + y * row, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch, row);
        s->UnlockRect();
        return out;
    }
    // Whether each pixel of the surface differs from the same pixel of `before`.
    std::vector<bool> Changed(IDirect3DSurface9* s, const std::vector<uint8_t>& before) {
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        const size_t bytes = d3d9::BytesPerPixel(desc.Format);
        const std::vector<uint8_t> now = Bytes(s);
        std::vector<bool> changed(now.size() / bytes);
        for (size_t i = 0; i < changed.size(); ++i)
            changed[i] = std::memcmp(now.data() + i * bytes, before.data() + i * bytes, bytes) != 0;
        return changed;
    }
    // Coloured primitives of every kind the rasteriser shades: a triangle, a rectangle, lines and points.
    HRESULT DrawScene(float z = 0) {
        const ColorVertex triangle[3] = {
            {0.3f, 0.6f, z, 1, 0x10FF2000}, {15.2f, 2.1f, z, 1, 0xF000FF40}, {5.7f, 14.4f, z, 1, 0x802080FF}};
        const ColorVertex rectangle[6] = {{8, 8, z, 1, 0xFF0000FF},  {16, 8, z, 1, 0x00FF0000},
                                          {8, 16, z, 1, 0x8000FF00}, {16, 16, z, 1, 0x7F7F7F7F},
                                          {8, 16, z, 1, 0x8000FF00}, {16, 8, z, 1, 0x00FF0000}};
        const ColorVertex lines[4] = {{0.5f, 15.5f, z, 1, 0xFFFFFFFF},
                                      {7.5f, 9.5f, z, 1, 0x00000000},
                                      {1, 1, z, 1, 0x40C0C0C0},
                                      {1, 7, z, 1, 0xC0400000}};
        const ColorVertex points[2] = {{12.5f, 3.5f, z, 1, 0xFF808080}, {14.5f, 5.5f, z, 1, 0x01020304}};
        device->SetFVF(0x44);
        device->BeginScene();
        HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColorVertex));
        for (HRESULT more : {device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, rectangle, sizeof(ColorVertex)),
                             device->DrawPrimitiveUP(D3DPT_LINELIST, 2, lines, sizeof(ColorVertex)),
                             device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(ColorVertex))})
            if (hr == D3D_OK) hr = more;
        device->EndScene();
        return hr;
    }

    IDirect3DSurface9* back_ = nullptr;
    std::vector<IUnknown*> owned_;
};

// A ps_3_0 program over the diffuse colour v0 whose output oC`k` is v0 * c`k` + c`4 + k`, for each k of
// `outputs`, the first written at `at`.
Tokens Outputs(std::initializer_list<uint32_t> outputs, std::initializer_list<uint32_t> at) {
    Tokens p = Program(kPs30);
    DeclareSemantic(p, kRegInput, 0, 10 /* color */, 0);
    auto out = at.begin();
    for (uint32_t k : outputs)
        p.Op(kOpMad, {Destination(kRegColourOut, *out++), Source(kRegInput, 0), Source(kRegConst, k),
                      Source(kRegConst, 4 + k)});
    return p;
}

// Each oC# reaches its target as that output alone, drawn by oC0 into the same surface as the only target,
// gives it: in its own format (8-bit, 16-bit and float targets side by side), through its own write mask,
// blended by its own alpha; with two, three and four targets, blended and not.
TEST_F(RenderTargetsTest, EachOutputReachesItsTargetAsAloneItWould) {
    struct Case {
        std::vector<D3DFORMAT> formats;
        std::vector<DWORD> masks;
        bool blend;
        DWORD dest_blend = D3DBLEND_INVSRCALPHA;
    };
    const Case cases[] = {
        {{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, {0xF, 0xF}, false},
        {{D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, {0xF, 0x5}, true},
        {{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8}, {0xF, 0x3, 0xE}, false},
        {{D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, {0xB, 0xF, 0xF}, true, D3DBLEND_ONE},
        {{D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
         {0xF, 0xF, 0x9, 0xF},
         false},
        {{D3DFMT_A16B16G16R16F, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, {0x7, 0xF, 0xA, 0xF}, true},
    };
    const float constants[8][4] = {
        {1, 0.5f, 0.25f, 1}, {0.5f, 1, 2, 0.75f},         {-1, 0.5f, 1, 0.5f}, {0.25f, 0.25f, 1.5f, 1},
        {0, 0.125f, 0, 0},   {0.5f, -0.25f, 0.5f, 0.25f}, {1, 0.25f, 0, 0.5f}, {0.1f, 0.2f, 0.3f, 0.4f}};
    device->SetPixelShaderConstantF(0, &constants[0][0], 8);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    const D3DRENDERSTATETYPE masks[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                         D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    for (const Case& c : cases) {
        const DWORD n = DWORD(c.formats.size());
        std::vector<IDirect3DSurface9*> targets, alone;
        for (D3DFORMAT f : c.formats) targets.push_back(Target(f)), alone.push_back(Target(f));
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest_blend);
        // Every output at once.
        Tokens all = Outputs({0, 1, 2, 3}, {0, 1, 2, 3});
        all.tokens.resize(all.tokens.size() - 5 * (4 - n));
        device->SetPixelShader(Shader(all));
        for (DWORD i = 0; i < n; ++i) {
            ASSERT_EQ(device->SetRenderTarget(i, targets[i]), D3D_OK);
            device->SetRenderState(masks[i], c.masks[i]);
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0);
        ASSERT_EQ(DrawScene(), D3D_OK);
        for (DWORD i = 1; i < n; ++i) device->SetRenderTarget(i, nullptr);
        // Each output alone, as oC0 into the target.
        for (DWORD i = 0; i < n; ++i) {
            device->SetPixelShader(Shader(Outputs({i}, {0})));
            device->SetRenderTarget(0, alone[i]);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, c.masks[i]);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0);
            const std::vector<uint8_t> cleared = Bytes(alone[i]);
            ASSERT_EQ(DrawScene(), D3D_OK);
            EXPECT_EQ(Bytes(targets[i]), Bytes(alone[i]))
                << n << " targets, blend " << c.blend << ": target " << i << " format " << c.formats[i];
            EXPECT_NE(Bytes(alone[i]), cleared) << "target " << i;
        }
        for (D3DRENDERSTATETYPE mask : masks) device->SetRenderState(mask, 0xF);
    }
}

// ps_2_0 writes its targets by plain movs, oC0 last (the copy the stand-in reads straight from its source).
TEST_F(RenderTargetsTest, Ps20WritesItsTargetsByMovs) {
    const float c0[4] = {0.25f, 0.5f, 0.75f, 1};
    device->SetPixelShaderConstantF(0, c0, 1);
    auto program = [](bool both) {
        Tokens p = Program(kPs20);
        p.DeclarePixelInput(kRegInput, 0);
        p.Op(kOpMov, {Destination(kRegColourOut, both ? 1 : 0), Source(kRegInput, 0)});
        if (both) p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegConst, 0)});
        return p;
    };
    IDirect3DSurface9 *first = Target(D3DFMT_X8R8G8B8), *second = Target(D3DFMT_A8R8G8B8),
                      *alone = Target(D3DFMT_A8R8G8B8);
    device->SetRenderTarget(0, first);
    device->SetRenderTarget(1, second);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0);
    device->SetPixelShader(Shader(program(true)));
    ASSERT_EQ(DrawScene(), D3D_OK);
    device->SetRenderTarget(1, nullptr);
    device->SetRenderTarget(0, alone);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0);
    device->SetPixelShader(Shader(program(false)));
    ASSERT_EQ(DrawScene(), D3D_OK);
    EXPECT_EQ(Bytes(second), Bytes(alone));
    const std::vector<uint8_t> pixels = Bytes(first);
    EXPECT_EQ(
        std::vector<uint8_t>(pixels.begin() + 4 * (8 * kSize + 12), pixels.begin() + 4 * (8 * kSize + 13)),
        (std::vector<uint8_t>{191, 128, 64, 255}));  // (12, 8), in the rectangle: c0 as 0xFF4080BF
}

// The alpha test (on oC0's alpha, whatever oC1's) and the depth test are taken once a pixel for every
// target: a pixel either of them refuses is left in every target, one both pass is written in every
// target, and its depth is written once.
TEST_F(RenderTargetsTest, OnePixelTakesOneAlphaAndOneDepthTestForEveryTarget) {
    IDirect3DSurface9 *first = Target(D3DFMT_A8R8G8B8), *second = Target(D3DFMT_X8R8G8B8);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                &depth, nullptr),
              D3D_OK);
    owned_.push_back(depth);
    device->SetDepthStencilSurface(depth);
    device->SetRenderTarget(0, first);
    device->SetRenderTarget(1, second);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kCleared, 1.0f, 0);
    // The left half nearer, through the stages (which reach target 0 alone).
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    const ColorVertex left[4] = {
        {0, 0, 0.25f, 1, 0}, {8, 0, 0.25f, 1, 0}, {0, 16, 0.25f, 1, 0}, {8, 16, 0.25f, 1, 0}};
    device->SetFVF(0x44);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(ColorVertex)), D3D_OK);
    device->EndScene();
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // oC0 of an alpha rising from 0 on the left to 255 on the right, oC1 opaque.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0x90);
    const float constants[8][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {}, {}, {0, 0, 0, 0}, {0.25f, 0.5f, 0.75f, 1}};
    device->SetPixelShaderConstantF(0, &constants[0][0], 8);
    device->SetPixelShader(Shader(Outputs({0, 1}, {0, 1})));
    const ColorVertex whole[4] = {{0, 0, 0.5f, 1, 0x00FF0000},
                                  {16, 0, 0.5f, 1, 0xFFFF0000},
                                  {0, 16, 0.5f, 1, 0x00FF0000},
                                  {16, 16, 0.5f, 1, 0xFFFF0000}};
    const std::vector<uint8_t> before[2] = {Bytes(first), Bytes(second)};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, whole, sizeof(ColorVertex)), D3D_OK);
    device->EndScene();
    const std::vector<bool> changed[2] = {Changed(first, before[0]), Changed(second, before[1])};
    EXPECT_EQ(changed[0], changed[1]);
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            // oC0's alpha at the pixel's centre is 255 x / 16 rounded; the left half lies behind the nearer
            // one.
            const bool passes = x >= 8 && 255 * x > 16 * (0x90 + 1);
            const bool refused = x < 8 || 255 * x < 16 * 0x90;
            if (passes) {
                EXPECT_TRUE(changed[1][size_t(y * kSize + x)]) << x << ", " << y;
            }
            if (refused) {
                EXPECT_FALSE(changed[1][size_t(y * kSize + x)]) << x << ", " << y;
            }
        }
    // The depth was written where both tests passed, and only there: the same draw again, of other
    // colours and passing every alpha, meets it.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    const std::vector<uint8_t> after[2] = {Bytes(first), Bytes(second)};
    const float others[4] = {0.5f, 0, 0, 1};
    device->SetPixelShaderConstantF(5, others, 1);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, whole, sizeof(ColorVertex)), D3D_OK);
    device->EndScene();
    const std::vector<bool> again = Changed(second, after[1]);
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i], !changed[1][i] && i % kSize >= 8) << i;
    EXPECT_EQ(Changed(first, after[0]), again);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
}

// The device's answers: four targets under the shader profiles (one under the fixed profile), set by
// index; a draw whose outputs meet targets of another size than target 0, or multisampled ones, refused;
// outputs without a target, and targets without an output (or without a shader), left out.
TEST_F(RenderTargetsTest, TheDeviceAnswersForSeveralTargets) {
    IDirect3DSurface9 *first = Target(D3DFMT_A8R8G8B8), *second = Target(D3DFMT_A8R8G8B8),
                      *smaller = Target(D3DFMT_A8R8G8B8, kSize / 2, kSize),
                      *multisampled = Target(D3DFMT_A8R8G8B8, kSize, kSize, D3DMULTISAMPLE_4_SAMPLES);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr),
        D3D_OK);
    owned_.push_back(plain);
    for (DWORD i = 1; i < 4; ++i) EXPECT_EQ(device->SetRenderTarget(i, second), D3D_OK) << i;
    for (DWORD i = 1; i < 4; ++i) EXPECT_EQ(device->SetRenderTarget(i, nullptr), D3D_OK) << i;
    EXPECT_EQ(device->SetRenderTarget(4, second), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(1, plain), D3DERR_INVALIDCALL);
    IDirect3DSurface9* got = nullptr;
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);

    const float constants[8][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, {}, {}};
    device->SetPixelShaderConstantF(0, &constants[0][0], 8);
    IDirect3DPixelShader9 *both = Shader(Outputs({0, 1}, {0, 1})), *oc0 = Shader(Outputs({0}, {0})),
                          *oc1 = Shader(Outputs({1}, {1}));
    struct Case {
        const char* name;
        IDirect3DSurface9 *target0, *target1;
        IDirect3DPixelShader9* shader;  // null: the stages
        HRESULT answer;
        bool first_drawn, second_drawn;
    };
    const Case cases[] = {
        {"both outputs, both targets", first, second, both, D3D_OK, true, true},
        {"oC1 into a smaller target", first, smaller, both, D3DERR_INVALIDCALL, false, false},
        {"a smaller target 1 no output reaches", first, smaller, oc0, D3D_OK, true, false},
        {"oC1 beside a multisampled target 0", multisampled, second, both, D3DERR_INVALIDCALL, false, false},
        {"oC1 into a multisampled target", first, multisampled, both, D3DERR_INVALIDCALL, false, false},
        {"oC1 without its target", first, nullptr, both, D3D_OK, true, false},
        {"oC1 alone: target 0 left", first, second, oc1, D3D_OK, false, true},
        {"the stages reach target 0 alone", first, second, nullptr, D3D_OK, true, false},
    };
    for (const Case& c : cases) {
        device->SetRenderTarget(0, c.target0);
        device->SetRenderTarget(1, c.target1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0);
        const std::vector<uint8_t> before[2] = {Bytes(first), Bytes(second)};
        device->SetPixelShader(c.shader);
        EXPECT_EQ(DrawScene(), c.answer) << c.name;
        EXPECT_EQ(Bytes(first) != before[0], c.first_drawn) << c.name;
        EXPECT_EQ(Bytes(second) != before[1], c.second_drawn) << c.name;
        device->SetRenderTarget(1, nullptr);
    }
}

// A program that samples the texture it writes as target 1 sees the pixels of the quads written before
// (quad by quad), as it does writing that texture as target 0: each pixel takes its left neighbour's
// colour plus a step.
TEST_F(RenderTargetsTest, ATargetTheProgramSamplesIsWrittenQuadByQuad) {
    auto program = [](uint32_t output) {
        Tokens p = Program(kPs30);
        p.Op(kOpDcl, {0x80000000u, Destination(Reg(sh::kMisc), 0, kMaskX | kMaskY)});  // vPos
        p.DeclareSampler2D(0);
        p.Op(kOpMad, {Destination(kRegTemp, 0), Source(Reg(sh::kMisc), 0, Swizzle(0, 1, 1, 1)),
                      Source(kRegConst, 0), Source(kRegConst, 1)});
        p.Op(kOpTexld, {Destination(kRegTemp, 1), Source(kRegTemp, 0), Source(kRegSampler, 0)});
        if (output != 0) p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegConst, 3)});
        p.Op(kOpAdd, {Destination(kRegColourOut, output), Source(kRegTemp, 1), Source(kRegConst, 2)});
        return p;
    };
    // The texel left of the pixel's centre: (x - 1 + 1/2) / 16, (y + 1/2) / 16.
    const float constants[4][4] = {{1.0f / kSize, 1.0f / kSize, 0, 0},
                                   {-0.5f / kSize, 0.5f / kSize, 0, 0},
                                   {3 / 255.0f, 5 / 255.0f, 7 / 255.0f, 0},
                                   {1, 1, 1, 1}};
    device->SetPixelShaderConstantF(0, &constants[0][0], 4);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    IDirect3DSurface9* first = Target(D3DFMT_X8R8G8B8);
    std::vector<uint8_t> pictures[2];
    for (uint32_t output : {1u, 0u}) {
        IDirect3DTexture9* written = nullptr;
        ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &written, nullptr),
                  D3D_OK);
        owned_.push_back(written);
        IDirect3DSurface9* surface = nullptr;
        written->GetSurfaceLevel(0, &surface);
        owned_.push_back(surface);
        device->SetRenderTarget(0, output == 1 ? first : surface);
        device->SetRenderTarget(1, output == 1 ? surface : nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, written);
        device->SetPixelShader(Shader(program(output)));
        ASSERT_EQ(DrawScene(), D3D_OK);
        device->SetTexture(0, nullptr);
        device->SetRenderTarget(1, nullptr);
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr),
                  D3D_OK);
        owned_.push_back(copy);
        ASSERT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
        pictures[output] = Bytes(copy);
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    // Some pixels took a neighbour the draw had written: two steps.
    int twice = 0;
    for (size_t i = 2; i < pictures[1].size(); i += 4) twice += pictures[1][i] == 6;
    EXPECT_GT(twice, 0);
}

TEST_F(RenderTargetsTest, TheFixedProfileSetsOneTarget) {
    device->Release(), device = nullptr;
    d3d->Release(), d3d = nullptr;
    back_->Release(), back_ = nullptr;
    OfferShaders(D3D9ShaderProfile::kFixed);
    MakeDevice(kSize, kSize);
    device->GetRenderTarget(0, &back_);
    for (DWORD i = 1; i < 4; ++i)
        EXPECT_EQ(device->SetRenderTarget(i, Target(D3DFMT_A8R8G8B8)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, Target(D3DFMT_A8R8G8B8)), D3D_OK);
}

}  // namespace
}  // namespace d3d9_test
