// The texture stages shaded 2x2 quads at a time on lanes give exactly the per-pixel loop's pixels, on SSE2's
// lanes and on the processor's widest: triangles of several shapes and orientations, a turned quad, slivers
// and vertices sharing colour channels, through a table of stage set-ups, point and linear filtering, every
// address mode, alpha blending, the alpha test, a scissor rectangle, a depth test and 16- and 32-bit targets.
// The block cascade's arithmetic on its own meets the per-pixel cascade's over every pair of 8-bit inputs.
#include <cmath>
#include <cstring>
#include <random>

#include "platform/d3d9/geometry/rasterizer.h"
#include "platform/d3d9/pixel/texture_stages.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

struct LitVertex {  // 0x1C4
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};

class StageQuadsTest : public DeviceTest {
  protected:
    // The shapes drawn as a triangle list on the bound target (cleared first to `clear`), its pixels.
    std::vector<uint32_t> Draw(const std::vector<LitVertex>& shapes, DWORD clear_flags, D3DCOLOR clear,
                               float depth) {
        device->Clear(0, nullptr, clear_flags, clear, depth, 0);
        device->SetFVF(0x1C4);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(shapes.size() / 3), shapes.data(),
                                          sizeof(LitVertex)),
                  D3D_OK);
        device->EndScene();
        return ReadTarget();
    }
};

struct StageState {
    DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2, result = D3DTA_CURRENT;
};

struct StageCase {
    const char* name;
    std::vector<StageState> stages;
    bool textured = true;         // stage 0's texture bound
    bool second_textured = true;  // stage 1's: the second texture
};

const StageCase kCases[] = {
    {"texture x diffuse",
     {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}}},
    {"texture x factor",
     {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR}}},
    {"texel, diffuse alpha",
     {{D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE}}},
    {"factor x texture, texel alpha",
     {{D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE}}},
    {"texel, factor alpha",
     {{D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE}}},
    {"texture + diffuse, texel alpha",
     {{D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE}}},
    {"blend by texture alpha",
     {{D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE}}},
    {"blend by diffuse alpha, specular",
     {{D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_SPECULAR, D3DTOP_ADDSMOOTH, D3DTA_TEXTURE,
       D3DTA_SPECULAR}}},
    {"diffuse only",
     {{D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR}},
     false},
    {"modulate 2x and 4x, complement",
     {{D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTOP_MODULATE4X, D3DTA_TEXTURE,
       D3DTA_TFACTOR},
      {D3DTOP_ADDSIGNED, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_ADDSIGNED2X, D3DTA_CURRENT, D3DTA_TEXTURE}}},
    {"two textures, blend by current and factor alpha",
     {{D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE},
      {D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE,
       D3DTA_CURRENT}}},
    {"texture on the second stage alone",
     {{D3DTOP_ADDSIGNED, D3DTA_DIFFUSE, D3DTA_SPECULAR, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_SPECULAR},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT}},
     false},
    {"temp register, alpha replicate, premultiplied",
     {{D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTA_TEMP},
      {D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TEMP, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEMP, D3DTA_SPECULAR}}},
    // The untextured second stage's texel is white, read here by its alpha.
    {"texture x factor, then current x diffuse untextured",
     {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR},
      {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_BLENDTEXTUREALPHA, D3DTA_CURRENT,
       D3DTA_DIFFUSE}},
     true,
     false},
};

// The triangles drawn in each round on a 48x40 target: several shapes and orientations, slivers, one
// reaching past the target's edges, two whose edges run through pixel centres, and a quad turned by 10
// degrees.
std::vector<LitVertex> Shapes(std::mt19937& rng) {
    std::vector<LitVertex> out;
    std::uniform_int_distribution<uint32_t> colour;
    auto vertex = [&](double x, double y, float u, float v) {
        return LitVertex{float(x), float(y), float(rng() % 1000) / 1000.0f, 1, colour(rng), colour(rng),
                         u,        v};
    };
    auto triangle = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
        out.push_back(vertex(x0, y0, float(x0 / 13.0), float(y0 / 9.0)));
        out.push_back(vertex(x1, y1, float(x1 / 13.0 - 0.3), float(y1 / 11.0)));
        out.push_back(vertex(x2, y2, float(x2 / 7.0), float(y2 / 17.0 + 0.2)));
    };
    triangle(2.3, 1.7, 20.6, 4.1, 6.2, 18.9);       // clockwise
    triangle(30.5, 2.5, 25.25, 17.75, 46.0, 12.0);  // counter-clockwise
    triangle(1.0, 20.0, 47.0, 21.0, 2.0, 22.5);     // a sliver along x
    triangle(40.0, 14.0, 41.5, 39.0, 39.2, 38.0);   // a sliver along y
    triangle(-10.0, 30.0, 60.0, 26.0, 20.0, 55.0);  // past the edges
    // Two halves of a square whose edges run through pixel centres (the fill rule decides them).
    triangle(5.0, 23.0, 17.0, 23.0, 5.0, 35.0);
    triangle(17.0, 23.0, 17.0, 35.0, 5.0, 35.0);
    // A quad turned by 10 degrees, its texture upright on it.
    const double c = std::cos(0.1745), s = std::sin(0.1745);
    LitVertex corner[4];
    for (int k = 0; k < 4; ++k) {
        const double x = (k & 1 ? 9.0 : -9.0), y = (k >> 1 ? 6.0 : -6.0);
        corner[k] =
            vertex(24 + x * c - y * s, 26 + x * s + y * c, float(k & 1) * 1.5f - 0.25f, float(k >> 1));
    }
    out.insert(out.end(), {corner[0], corner[1], corner[2], corner[3], corner[2], corner[1]});
    // Triangles whose vertices share every colour channel but the diffuse alpha, or but the two reds (as
    // drawn with one tint): the quads may take the shared ones as constants.
    const uint32_t shared_masks[] = {0xFF000000u, 0x00FF0000u};
    for (uint32_t varying : shared_masks) {
        const D3DCOLOR diffuse = colour(rng), specular = colour(rng);
        triangle(7.5, 3.0, 44.0, 9.5, 12.0, 36.5);
        for (size_t k = out.size() - 3; k < out.size(); ++k) {
            out[k].diffuse = (diffuse & ~varying) | (out[k].diffuse & varying);
            out[k].specular =
                varying == 0xFF000000u ? specular : (specular & ~varying) | (out[k].specular & varying);
        }
    }
    return out;
}

void SetStages(IDirect3DDevice9* device, const StageCase& c) {
    for (DWORD i = 0; i < 3; ++i) {
        const StageState* s = i < c.stages.size() ? &c.stages[i] : nullptr;
        device->SetTextureStageState(i, D3DTSS_COLOROP, s ? s->color_op : D3DTOP_DISABLE);
        device->SetTextureStageState(i, D3DTSS_ALPHAOP, s ? s->alpha_op : D3DTOP_DISABLE);
        if (!s) continue;
        device->SetTextureStageState(i, D3DTSS_COLORARG1, s->color_arg1);
        device->SetTextureStageState(i, D3DTSS_COLORARG2, s->color_arg2);
        device->SetTextureStageState(i, D3DTSS_ALPHAARG1, s->alpha_arg1);
        device->SetTextureStageState(i, D3DTSS_ALPHAARG2, s->alpha_arg2);
        device->SetTextureStageState(i, D3DTSS_RESULTARG, s->result);
        device->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, 0);
    }
}

std::vector<uint32_t> RandomWords(int n, std::mt19937& rng) {
    std::vector<uint32_t> words(static_cast<size_t>(n));
    for (uint32_t& w : words) w = rng();
    return words;
}

// Turns the wide stage quads back on however the test ends.
struct WideStageQuads {
    ~WideStageQuads() { d3d9::AllowWideStageQuads(true); }
};

TEST_F(StageQuadsTest, QuadsOnLanesGiveThePerPixelLoopsPixels) {
    MakeDevice(48, 40);
    const WideStageQuads restore;
    std::mt19937 rng(6868);
    auto texels = [&](int n) { return RandomWords(n, rng); };
    IDirect3DTexture9* textures[] = {
        MakeTexture(8, 8, D3DFMT_A8R8G8B8, texels(64)), MakeTexture(5, 7, D3DFMT_X8R8G8B8, texels(35)),
        MakeTexture(16, 4, D3DFMT_A4R4G4B4, texels(64)), MakeTexture(6, 6, D3DFMT_R5G6B5, texels(36))};
    {
        // X8R8G8B8 texels whose unused byte is not 255: sampling must read them as opaque.
        D3DLOCKED_RECT lr;
        ASSERT_EQ(textures[1]->LockRect(0, &lr, nullptr, 0), D3D_OK);
        const std::vector<uint32_t> raw = texels(35);
        for (int y = 0; y < 7; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &raw[y * 5], 20);
        textures[1]->UnlockRect(0);
    }
    const D3DFORMAT targets[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
    const DWORD addresses[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                               D3DTADDRESS_MIRRORONCE};
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(
        device->CreateDepthStencilSurface(48, 40, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
        D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    const uint64_t quads_before = d3d9::QuadShadedTriangleCount();
    int round = 0;
    for (const StageCase& c : kCases)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (int variant = 0; variant < 4; ++variant, ++round) {
                const D3DFORMAT target = targets[round % 4];
                IDirect3DTexture9* rt = MakeTarget(48, 40, target);
                const std::vector<LitVertex> shapes = Shapes(rng);
                const D3DCOLOR factor = rng(), clear = rng();
                const DWORD address = addresses[round % 5], states = rng();
                // The per-pixel loop's picture, the quads' on SSE2's lanes, and theirs on the processor's
                // widest.
                std::vector<uint32_t> pictures[3];
                for (int quads = 0; quads < 3; ++quads) {
                    d3d9::SetFastPathsEnabled(quads >= 1);
                    d3d9::AllowWideStageQuads(quads == 2);
                    SetStages(device, c);
                    device->SetTexture(0, c.textured ? textures[round % 4] : nullptr);
                    device->SetTexture(1, c.second_textured ? textures[(round + 1) % 4] : nullptr);
                    for (DWORD s = 0; s < 2; ++s) {
                        device->SetSamplerState(s, D3DSAMP_MINFILTER, filter);
                        device->SetSamplerState(s, D3DSAMP_MAGFILTER, filter);
                        device->SetSamplerState(s, D3DSAMP_ADDRESSU, address);
                        device->SetSamplerState(s, D3DSAMP_ADDRESSV, addresses[(round + 2) % 5]);
                        device->SetSamplerState(s, D3DSAMP_BORDERCOLOR, 0x80FF2040);
                    }
                    device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
                    device->SetRenderState(D3DRS_SHADEMODE, states & 1 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
                    device->SetRenderState(D3DRS_SPECULARENABLE, states >> 1 & 1);
                    device->SetRenderState(D3DRS_ALPHABLENDENABLE, states >> 2 & 1);
                    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                    device->SetRenderState(D3DRS_ALPHATESTENABLE, states >> 3 & 1);
                    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                    device->SetRenderState(D3DRS_ALPHAREF, states >> 8 & 255);
                    // A scissor rectangle of odd edges cuts row pairs and quads in two.
                    const RECT scissor{3, 5, 45, 37};
                    device->SetScissorRect(&scissor);
                    device->SetRenderState(D3DRS_SCISSORTESTENABLE, variant == 2);
                    const bool depth_test = variant == 3;
                    device->SetDepthStencilSurface(depth_test ? depth : nullptr);
                    device->SetRenderState(D3DRS_ZENABLE, depth_test);
                    device->SetRenderState(D3DRS_ZWRITEENABLE, depth_test);
                    pictures[quads] =
                        Draw(shapes, D3DCLEAR_TARGET | (depth_test ? D3DCLEAR_ZBUFFER : 0), clear, 0.6f);
                }
                device->SetRenderTarget(0, back);
                rt->Release();
                for (int quads = 1; quads < 3; ++quads)
                    ASSERT_EQ(pictures[0], pictures[quads])
                        << (quads == 2 ? "wide lanes, " : "") << c.name << ", filter " << filter
                        << ", target " << target << ", address " << address << ", states " << states
                        << ", variant " << variant;
            }
    EXPECT_GE(d3d9::QuadShadedTriangleCount() - quads_before, uint64_t(round) * 2 * 11);
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
    back->Release();
    for (DWORD s = 0; s < 2; ++s) device->SetTexture(s, nullptr);
    for (IDirect3DTexture9* t : textures) t->Release();
}

// Triangles that cut the quads' blocks (four quads of a row pair) in every way: each at every offset from a
// block's first column and at both rows of a pair, tiny ones (less than a pixel, a few pixels), slivers along
// x, y and the diagonals, ones reaching past the target's edges and the scissor rectangle's odd edges, and
// ones whose texture coordinates run far (a steep plane on a tiny triangle).
std::vector<LitVertex> BlockEdgeShapes(std::mt19937& rng) {
    std::vector<LitVertex> out;
    std::uniform_int_distribution<uint32_t> colour;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto triangle = [&](const double* xy, float scale) {
        for (int k = 0; k < 3; ++k)
            out.push_back(LitVertex{float(xy[2 * k]), float(xy[2 * k + 1]), float(unit(rng)), 1, colour(rng),
                                    colour(rng), float(unit(rng) * scale - scale / 2),
                                    float(unit(rng) * scale - scale / 2)});
    };
    for (int offset = 0; offset < 16; ++offset) {
        // A block's first pixel lies on an even column: offsets 0..7 along x, 0 and 1 along y.
        const double x = 8 * (offset % 8) + offset % 8 + 0.3 * (offset / 8),
                     y = 2 * (offset % 7) + offset / 8;
        const double tiny[] = {x + 0.2, y + 0.1, x + 0.9, y + 0.4, x + 0.3, y + 0.8};
        const double few[] = {x, y, x + 3.5, y + 1.25, x + 1.5, y + 3.75};
        const double along_x[] = {x, y + 20.2, x + 37.7, y + 20.9, x + 1.0, y + 21.4};
        const double along_y[] = {x + 0.4, y + 6.0, x + 1.3, y + 29.0, x + 0.9, y + 5.5};
        const double diagonal[] = {x, y + 8.0, x + 30.0, y + 36.0, x + 1.2, y + 8.3};
        triangle(tiny, 4.0f);
        triangle(few, offset % 2 ? 4096.0f : 2.0f);
        triangle(along_x, 2.0f);
        triangle(along_y, 3.0f);
        triangle(diagonal, 2.0f);
    }
    // Past the target's edges, and along the scissor rectangle's.
    const double edges[][6] = {{-5.3, -4.1, 20.5, -1.0, 3.0, 15.7},  {70.2, 40.4, 60.0, 55.0, 50.9, 44.6},
                               {2.5, 4.6, 46.1, 4.4, 3.1, 6.2},      {44.6, 5.0, 45.4, 36.9, 43.8, 37.2},
                               {-1.0, 36.6, 65.0, 36.2, 30.0, 50.0}, {10.0, -20.0, 11.0, 60.0, 12.5, 20.0}};
    for (const double* xy : edges) triangle(xy, 2.0f);
    return out;
}

TEST_F(StageQuadsTest, BlocksCutEveryWayGiveThePerPixelLoopsPixels) {
    MakeDevice(64, 48);
    const WideStageQuads restore;
    std::mt19937 rng(2417);
    auto texels = [&](int n) { return RandomWords(n, rng); };
    IDirect3DTexture9* textures[] = {MakeTexture(16, 8, D3DFMT_A8R8G8B8, texels(128)),
                                     MakeTexture(8, 16, D3DFMT_X8R8G8B8, texels(128))};
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    // The stage set-ups of the blocks' ways of shading: texel words, one texture and its colour planes, two
    // textures; the words stored as they are, and through the tests and blending.
    const int setups[] = {1, 0, 7, 10};
    int round = 0;
    for (int setup : setups)
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (int variant = 0; variant < 3; ++variant, ++round) {
                const StageCase& c = kCases[setup];
                IDirect3DTexture9* rt = MakeTarget(64, 48, variant == 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
                const std::vector<LitVertex> shapes = BlockEdgeShapes(rng);
                const D3DCOLOR factor = rng(), clear = rng();
                std::vector<uint32_t> pictures[3];
                for (int quads = 0; quads < 3; ++quads) {
                    d3d9::SetFastPathsEnabled(quads >= 1);
                    d3d9::AllowWideStageQuads(quads == 2);
                    SetStages(device, c);
                    device->SetTexture(0, textures[round % 2]);
                    device->SetTexture(1, textures[(round + 1) % 2]);
                    for (DWORD s = 0; s < 2; ++s) {
                        device->SetSamplerState(s, D3DSAMP_MINFILTER, filter);
                        device->SetSamplerState(s, D3DSAMP_MAGFILTER, filter);
                        device->SetSamplerState(s, D3DSAMP_ADDRESSU,
                                                s ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
                        device->SetSamplerState(s, D3DSAMP_ADDRESSV,
                                                s ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
                    }
                    device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
                    device->SetRenderState(D3DRS_SHADEMODE, variant == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
                    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
                    device->SetRenderState(D3DRS_ALPHABLENDENABLE, variant == 1);
                    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
                    const RECT scissor{3, 5, 45, 37};
                    device->SetScissorRect(&scissor);
                    device->SetRenderState(D3DRS_SCISSORTESTENABLE, variant == 2);
                    pictures[quads] = Draw(shapes, D3DCLEAR_TARGET, clear, 1.0f);
                }
                device->SetRenderTarget(0, back);
                rt->Release();
                for (int quads = 1; quads < 3; ++quads)
                    ASSERT_EQ(pictures[0], pictures[quads])
                        << (quads == 2 ? "wide lanes, " : "") << c.name << ", filter " << filter
                        << ", variant " << variant;
            }
    back->Release();
    for (DWORD s = 0; s < 2; ++s) device->SetTexture(s, nullptr);
    for (IDirect3DTexture9* t : textures) t->Release();
}

// The block cascade's 16-bit division by 255 over every value the channels' products and blends reach.
TEST(StageLanesTest, DivisionBy255IsExactOverEveryProduct) {
    using d3d9::texture_stages::BlockShort;
    using d3d9::texture_stages::BlockUShort;
    using d3d9::texture_stages::LaneMath;
    for (int first = 0; first <= 255 * 255; first += d3d9::kBlockLanes) {
        BlockUShort v;
        for (int l = 0; l < d3d9::kBlockLanes; ++l) v[l] = uint16_t(std::min(first + l, 255 * 255));
        const BlockShort q = LaneMath::Div255(v);
        for (int l = 0; l < d3d9::kBlockLanes; ++l) ASSERT_EQ(q[l], v[l] / 255) << v[l];
    }
}

// Every operation of a stage on a block's lanes gives the per-pixel cascade's channels, for every pair of
// arguments, blend weights and factor alphas running through their range, with and without the specular add.
TEST(StageLanesTest, EveryOperationOnLanesGivesThePerPixelChannels) {
    const DWORD ops[] = {D3DTOP_SELECTARG1,       D3DTOP_SELECTARG2,        D3DTOP_MODULATE,
                         D3DTOP_MODULATE2X,       D3DTOP_MODULATE4X,        D3DTOP_ADD,
                         D3DTOP_ADDSIGNED,        D3DTOP_ADDSIGNED2X,       D3DTOP_SUBTRACT,
                         D3DTOP_ADDSMOOTH,        D3DTOP_BLENDDIFFUSEALPHA, D3DTOP_BLENDTEXTUREALPHA,
                         D3DTOP_BLENDFACTORALPHA, D3DTOP_BLENDCURRENTALPHA, D3DTOP_BLENDTEXTUREALPHAPM};
    d3d9::PixelPipeline p;
    p.stage_count = 1;
    d3d9::StageSetup& s = p.stages[0];
    s.color_arg1 = D3DTA_DIFFUSE, s.color_arg2 = D3DTA_SPECULAR;
    s.alpha_arg1 = D3DTA_SPECULAR, s.alpha_arg2 = D3DTA_DIFFUSE | D3DTA_COMPLEMENT;
    s.result_arg = D3DTA_CURRENT;
    for (DWORD op : ops)
        for (bool specular_add : {false, true}) {
            s.color_op = s.alpha_op = op;
            p.specular_add = specular_add;
            for (int first = 0; first < 65536; first += d3d9::kBlockLanes) {
                p.texture_factor = {first >> 8 & 255, 255 - (first >> 8 & 255), first >> 4 & 255,
                                    first >> 4 & 255};
                d3d9::Fragment f[d3d9::kBlockLanes];
                d3d9::QuadBlock block;
                for (int l = 0; l < d3d9::kBlockLanes; ++l) {
                    const int a1 = (first + l) >> 8, a2 = (first + l) & 255, w = (a1 * 3 + a2 * 5) & 255;
                    f[l].diffuse = {a1, a2, 255 - a1, w};
                    f[l].specular = {a2, a1, (a1 + a2) & 255, a1};
                    const d3d9::Color* c[2] = {&f[l].diffuse, &f[l].specular};
                    d3d9::ColorBlock* b[2] = {&block.diffuse, &block.specular};
                    for (int k = 0; k < 2; ++k)
                        b[k]->r[l] = c[k]->r, b[k]->g[l] = c[k]->g, b[k]->b[l] = c[k]->b,
                        b[k]->a[l] = c[k]->a;
                }
                const d3d9::ColorBlock lanes = d3d9::StageColorBlock(p, block);
                for (int l = 0; l < d3d9::kBlockLanes; ++l) {
                    const d3d9::Color one = d3d9::StageColor(p, f[l]);
                    ASSERT_EQ((d3d9::Color{lanes.r[l], lanes.g[l], lanes.b[l], lanes.a[l]}), one)
                        << "op " << op << ", specular add " << specular_add << ", lane value " << first + l;
                }
            }
        }
}

}  // namespace
}  // namespace d3d9_test
