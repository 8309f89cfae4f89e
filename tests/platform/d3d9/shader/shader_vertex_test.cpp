// Vertex shaders on the device: a shader that transforms by the constants draws what the fixed-function
// transform draws, inputs come from the declaration's or the vertex format's elements by usage, vertex
// textures are read by texldl, and vertices in screen positions pass no shader.
#include "platform/d3d9/api/device_state.h"
#include "platform/d3d9/shader/vertex_shading.h"
#include "tests/platform/d3d9/d3d9_test_support.h"
#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

// Usage codes for DeclareSemantic. They equal the D3DDECLUSAGE values for POSITION, TEXCOORD and
// COLOR, so a shader input is matched to a declaration or FVF element by usage and usage index.
constexpr uint32_t kUsagePosition = 0, kUsageTexcoord = 5, kUsageColor = 10;

// The field order must follow the FVF's element order: position at offset 0, diffuse at 12,
// texcoord at 16. The 24-byte stride comes from sizeof(ModelVertex).
struct ModelVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

// Copies the floats row by row into m. With fewer than 16 values, the rest stay zero because m is
// value-initialised.
D3DMATRIX Matrix(std::initializer_list<float> rows) {
    D3DMATRIX m{};
    std::copy(rows.begin(), rows.end(), &m.m[0][0]);
    return m;
}

// oPos = v0 through the rows c0..c3 (the transposed matrix), oD0 = v1, oT0 = v2.
std::vector<uint32_t> TransformShader(uint32_t version) {
    Tokens p = Program(version);
    // The low half of a version token holds major and minor, so vs_3_0 gives 0x300. Such a version
    // takes the declared output registers below instead of oPos, oD0 and oT0.
    const bool v3 = (version & 0xFFFF) >= 0x300;
    DeclareSemantic(p, kRegInput, 0, kUsagePosition, 0);
    DeclareSemantic(p, kRegInput, 1, kUsageColor, 0);
    DeclareSemantic(p, kRegInput, 2, kUsageTexcoord, 0);
    const uint32_t masks[4] = {kMaskX, kMaskY, kMaskZ, kMaskW};
    // vs_3_0 has no fixed position, colour or texcoord outputs, so o0, o1 and o2 (the register
    // type named kRegTexCoordOut) get usages here. Without them the rasteriser could not tell
    // which output is the position.
    if (v3) {
        DeclareSemantic(p, kRegTexCoordOut, 0, kUsagePosition, 0);
        DeclareSemantic(p, kRegTexCoordOut, 1, kUsageColor, 0);
        DeclareSemantic(p, kRegTexCoordOut, 2, kUsageTexcoord, 0);
    }
    // Each dp4 writes one component: output component row is v0 dotted with c[row]. With the
    // transposed product in c0..c3, this is the row vector v0 times world*view*projection, as the
    // fixed-function transform computes it.
    for (uint32_t row = 0; row < 4; ++row)
        p.Op(kOpDp4, {Destination(v3 ? kRegTexCoordOut : kRegRasterOut, 0, masks[row]), Source(kRegInput, 0),
                      Source(kRegConst, row)});
    p.Op(kOpMov,
         {v3 ? Destination(kRegTexCoordOut, 1) : Destination(kRegAttributeOut, 0), Source(kRegInput, 1)});
    p.Op(kOpMov,
         {v3 ? Destination(kRegTexCoordOut, 2) : Destination(kRegTexCoordOut, 0), Source(kRegInput, 2)});
    return Words(p);
}

class ShaderVertexTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        OfferShaders(D3D9ShaderProfile::kSm3);
        // With the 32x24 target, pixel (x, y) is at index y * 32 + x in ReadTarget's result, as
        // the tests' indices assume.
        MakeDevice(32, 24);
    }

    // Uses EXPECT because gtest's ASSERT cannot be used in a function returning a value. A failed
    // creation is recorded and the test goes on.
    IDirect3DVertexShader9* MakeShader(const std::vector<uint32_t>& words) {
        IDirect3DVertexShader9* s = nullptr;
        EXPECT_EQ(device->CreateVertexShader(words.data(), &s), D3D_OK);
        return s;
    }

    // Clears to opaque black and draws the vertices as a strip of size - 2 triangles, two for
    // quad_. want lets a caller expect a refused draw.
    std::vector<uint32_t> Draw(const std::vector<ModelVertex>& v, HRESULT want = D3D_OK) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(v.size() - 2), v.data(), sizeof(ModelVertex)),
            want);
        device->EndScene();
        return ReadTarget();
    }

    // The world, view and projection transforms, and their product's transpose in c0..c3.
    void SetTransforms() {
        // A rotation scaled by about 0.85 (0.8 and 0.3), then a shift of (0.1, -0.05).
        const D3DMATRIX world = Matrix({0.8f, 0.3f, 0, 0, -0.3f, 0.8f, 0, 0, 0, 0, 1, 0, 0.1f, -0.05f, 0, 1});
        // Pushes every vertex 2.5 along z, so quad_'s z of 0 to 0.5 lands at 2.5 to 3.
        const D3DMATRIX view = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2.5f, 1});
        // x times 1.5, y times 2, w takes z, z becomes 0.5z - 0.25. At z = 2.5 this gives depth
        // 1.0 / 2.5 = 0.4, so the perspective divide matters.
        const D3DMATRIX projection = Matrix({1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 1, 0, 0, -0.25f, 0});
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // product = world * view * projection. wv is row i of world*view, which is then dotted
        // with column j of projection.
        float product[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float wv[4] = {};
                for (int k = 0; k < 4; ++k)
                    for (int l = 0; l < 4; ++l) wv[k] += world.m[i][l] * view.m[l][k];
                for (int k = 0; k < 4; ++k) product[i][j] += wv[k] * projection.m[k][j];
            }
        // c[j] must hold column j of the product, because the shader dots v0 with each constant to
        // get one output component.
        float rows[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows[j][i] = product[i][j];
        device->SetVertexShaderConstantF(0, &rows[0][0], 4);
    }

    // Strip order is bottom left, bottom right, top left, top right. Distinct z values and colours
    // make any difference in perspective or interpolation show in the picture.
    const std::vector<ModelVertex> quad_ = {{-0.7f, -0.6f, 0.2f, 0xFFFF0000, 0, 1},
                                            {0.65f, -0.55f, 0.5f, 0xFF00FF00, 1, 1},
                                            {-0.6f, 0.7f, 0.0f, 0xFF0000FF, 0, 0},
                                            {0.7f, 0.6f, 0.3f, 0xFFFFFFFF, 1, 0}};
};

TEST_F(ShaderVertexTest, ATransformingShaderDrawsWhatTheFixedFunctionTransformDraws) {
    std::vector<uint32_t> texels(4 * 4);
    // Each texel differs, so a wrong texture coordinate changes the picture.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x0F1E2D);
    IDirect3DTexture9* texture = MakeTexture(4, 4, D3DFMT_X8R8G8B8, texels);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    SetTransforms();
    // Without and with a pixel shader (texture times diffuse, as the default stage).
    Tokens modulate = Program(kPs20);
    modulate.DeclarePixelInput(kRegInput, 0).DeclarePixelInput(kRegTexture, 0).DeclareSampler2D(0);
    modulate.Op(kOpTexld, {Destination(kRegTemp, 0), Source(kRegTexture, 0), Source(kRegSampler, 0)});
    modulate.Op(kOpMul, {Destination(kRegTemp, 0), Source(kRegTemp, 0), Source(kRegInput, 0)});
    modulate.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegTemp, 0)});
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(device->CreatePixelShader(Words(modulate).data(), &pixel), D3D_OK);
    // First the fixed-function stages (no pixel shader), then the modulating program, so both
    // pixel paths are compared.
    for (IDirect3DPixelShader9* p : {static_cast<IDirect3DPixelShader9*>(nullptr), pixel}) {
        device->SetPixelShader(p);
        // The reference picture, drawn with no vertex shader bound.
        const std::vector<uint32_t> fixed = Draw(quad_);
        for (uint32_t version : {kVs20, kVs30}) {
            IDirect3DVertexShader9* shader = MakeShader(TransformShader(version));
            device->SetVertexShader(shader);
            const std::vector<uint32_t> shaded = Draw(quad_);
            // Unbinding matters: the next outer pass draws its reference without a vertex shader.
            device->SetVertexShader(nullptr);
            shader->Release();
            // lit counts non-black pixels, so two empty pictures cannot pass. More than 60 of the
            // 768 must be drawn.
            int lit = 0;
            for (size_t i = 0; i < fixed.size(); ++i) {
                lit += fixed[i] != 0xFF000000u;
                EXPECT_EQ(shaded[i], fixed[i]) << "pixel " << i % 32 << ", " << i / 32 << " version "
                                               << std::hex << version << " pixel shader " << p;
            }
            EXPECT_GT(lit, 60);
        }
    }
    device->SetPixelShader(nullptr);
    pixel->Release();
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(ShaderVertexTest, InputsComeFromTheElementsOfTheirUsage) {
    // Colour from a UBYTE4N element at TEXCOORD3, the position from SHORT4 at POSITION: scaled by c0.
    Tokens p = Program(kVs20);
    // Input register 5 carries usage index 3, so a match by register number would not find the
    // colour.
    DeclareSemantic(p, kRegInput, 0, kUsagePosition, 0);
    DeclareSemantic(p, kRegInput, 5, kUsageTexcoord, 3);
    // Multiplies the SHORT4 integers by c0. For example, (-100, -100, 0, 1) becomes (-1, -1, 0,
    // 1), so the quad covers the whole target.
    p.Op(kOpMul, {Destination(kRegRasterOut, 0), Source(kRegInput, 0), Source(kRegConst, 0)});
    p.Op(kOpMov, {Destination(kRegAttributeOut, 0), Source(kRegInput, 5)});
    IDirect3DVertexShader9* shader = MakeShader(Words(p));
    struct Packed {
        int16_t x, y, z, w;
        uint8_t rgba[4];
    };
    // The colour element starts at byte 8, after the four int16 values.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, 7 /* SHORT4 */, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 8, 8 /* UBYTE4N */, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(shader);
    const float scale[4] = {0.01f, 0.01f, 0.01f, 1};
    device->SetVertexShaderConstantF(0, scale, 1);
    // UBYTE4N maps bytes to [0, 1], so {255, 128, 0, 255} becomes red 1, green 128/255, blue 0,
    // alpha 1. Moved to oD0, that is 0xFFFF8000.
    const Packed quad[4] = {{-100, -100, 0, 1, {255, 128, 0, 255}},
                            {100, -100, 0, 1, {255, 128, 0, 255}},
                            {-100, 100, 0, 1, {255, 128, 0, 255}},
                            {100, 100, 0, 1, {255, 128, 0, 255}}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Packed)), D3D_OK);
    device->EndScene();
    // Pixel (10, 10) lies inside the full-target quad.
    EXPECT_EQ(ReadTarget()[10 * 32 + 10], 0xFFFF8000u);
    // An element of another stream cannot feed it.
    const D3DVERTEXELEMENT9 other_stream[] = {{1, 0, 7, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    // Creating the declaration succeeds; only the draw is refused.
    IDirect3DVertexDeclaration9* refused = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(other_stream, &refused), D3D_OK);
    device->SetVertexDeclaration(refused);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Packed)), D3DERR_INVALIDCALL);
    device->EndScene();
    device->SetVertexShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    for (IUnknown* u : std::initializer_list<IUnknown*>{shader, declaration, refused}) u->Release();
}

TEST_F(ShaderVertexTest, VertexTexturesAreReadByTexldl) {
    Tokens p = Program(kVs30);
    DeclareSemantic(p, kRegInput, 0, kUsagePosition, 0);
    // o0 is the position and o1 the colour the pixel stage interpolates.
    DeclareSemantic(p, kRegTexCoordOut, 0, kUsagePosition, 0);
    DeclareSemantic(p, kRegTexCoordOut, 1, kUsageColor, 0);
    p.DeclareSampler2D(2);
    // Positions pass through as clip coordinates. quad_'s x and y within ±0.7 cover the target's
    // centre.
    p.Op(kOpMov, {Destination(kRegTexCoordOut, 0), Source(kRegInput, 0)});
    // texldl samples s2 at c0's xy, with c0.w as the level of detail (0 in every constant below).
    // Every vertex gets the same colour, so the whole quad shows that texel.
    p.Op(Op(sh::kTexLdl), {Destination(kRegTexCoordOut, 1), Source(kRegConst, 0), Source(kRegSampler, 2)});
    IDirect3DVertexShader9* shader = MakeShader(Words(p));
    IDirect3DTexture9* texture = MakeTexture(2, 1, D3DFMT_A8R8G8B8, {0xFF102030, 0xFFC0B0A0});
    // Vertex samplers are numbered from kVertexSamplerFirst, so this binds the texture to the
    // shader's s2.
    ASSERT_EQ(device->SetTexture(d3d9::kVertexSamplerFirst + 2, texture), D3D_OK);
    device->SetVertexShader(shader);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // With two texels, u in [0.5, 1) is the right one, and 0.75 is its centre.
    const float right_texel[4] = {0.75f, 0.5f, 0, 0};
    device->SetVertexShaderConstantF(0, right_texel, 1);
    std::vector<ModelVertex> flat = quad_;
    // Pixel (16, 12) is the target's centre, inside the quad.
    EXPECT_EQ(Draw(flat)[12 * 32 + 16], 0xFFC0B0A0u);
    ASSERT_EQ(device->SetSamplerState(d3d9::kVertexSamplerFirst + 2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
              D3D_OK);
    // Clamped, u = 1.75 becomes 1 and reads the right texel.
    const float past_the_right[4] = {1.75f, 0.5f, 0, 0};
    device->SetVertexShaderConstantF(0, past_the_right, 1);
    EXPECT_EQ(Draw(flat)[12 * 32 + 16], 0xFFC0B0A0u);
    // Wrapped, 1.75 becomes 0.75, still the right texel.
    device->SetSamplerState(d3d9::kVertexSamplerFirst + 2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    EXPECT_EQ(Draw(flat)[12 * 32 + 16], 0xFFC0B0A0u);
    // Wrapped, 1.25 becomes 0.25, the left texel. This is the case where wrap and clamp give
    // different pictures.
    const float left_texel[4] = {1.25f, 0.5f, 0, 0};
    device->SetVertexShaderConstantF(0, left_texel, 1);
    EXPECT_EQ(Draw(flat)[12 * 32 + 16], 0xFF102030u);
    device->SetVertexShader(nullptr);
    device->SetTexture(d3d9::kVertexSamplerFirst + 2, nullptr);
    shader->Release();
    texture->Release();
}

TEST_F(ShaderVertexTest, ScreenPositionsPassNoVertexShader) {
    // c0..c3 are never set in this test; a picture equal to the shader-free one shows the shader
    // took no part.
    IDirect3DVertexShader9* shader = MakeShader(TransformShader(kVs20));
    const std::vector<uint32_t> fixed = [&] {
        DrawQuad(2, 3, 20, 17, 0, 0, 1, 1, 0xFF40C080);
        return ReadTarget();
    }();
    device->SetVertexShader(shader);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawQuad(2, 3, 20, 17, 0, 0, 1, 1, 0xFF40C080);
    EXPECT_EQ(ReadTarget(), fixed);
    device->SetVertexShader(nullptr);
    shader->Release();
}

TEST(ShaderVertexElementsTest, FlexibleFormatsGiveTheirElements) {
    // (2 << 8) asks for two texture coordinate sets. (1 << 18) sets the size bits of set 1 (bits
    // 18-19) to three floats.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | (2 << 8) | (1 << 18);
    const std::vector<D3DVERTEXELEMENT9> e = d3d9::ElementsFromFvf(fvf);
    // position, normal, diffuse, specular, texcoord0 (float2), texcoord1 (float3), end
    ASSERT_EQ(e.size(), 7u);
    // The element sizes are position 12, normal 12, diffuse 4, specular 4, texcoord0 8, giving
    // these running offsets.
    const int offsets[] = {0, 12, 24, 28, 32, 40};
    const BYTE usages[] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL,   D3DDECLUSAGE_COLOR,
                           D3DDECLUSAGE_COLOR,    D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].Offset, offsets[i]) << i;
        EXPECT_EQ(e[i].Usage, usages[i]) << i;
    }
    // Specular is the second COLOR element, so its usage index is 1.
    EXPECT_EQ(e[3].UsageIndex, 1);
    EXPECT_EQ(e[5].Type, D3DDECLTYPE_FLOAT3);
    // The last element is the end marker, on stream 0xFF.
    EXPECT_EQ(e[6].Stream, 0xFF);
    EXPECT_TRUE(d3d9::HasScreenPositions(d3d9::ElementsFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE)));
    EXPECT_FALSE(d3d9::HasScreenPositions(e));
}

}  // namespace
}  // namespace d3d9_test
