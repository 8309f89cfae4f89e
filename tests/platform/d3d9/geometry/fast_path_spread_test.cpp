// Quads whose pixels spread one colour or stretched texels: the fast path's fills of one colour and its
// stretched rows (each texel on two pixels, rows repeated from the row above) give the generic path's
// pixels, over a target of random pixels, at widths and offsets around the steps of the row loops.
#include <random>

#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

// Both tests get their own fixture, so rng restarts at 4141 in each and the first RandomTexels(64
// * 64) call gives both tests the same noise background. PaintBackground must run before each
// pass's quads, because it overwrites the texture stage and the render states that the quads then
// set again.
class FastPathSpreadTest : public DeviceTest {
  protected:
    // Random pixels over the whole target, drawn the same way by both paths.
    void PaintBackground(IDirect3DTexture9* noise) {
        // With the alpha test and blending off, every target pixel is overwritten, so both passes
        // start from the same pixels whatever the previous pass or case left behind.
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // Colour and alpha both select the texel, so the diffuse colour has no effect and each
        // pixel is the noise texel converted to the target's format.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTexture(0, noise);
        // The corners at -0.5 and 63.5 put pixel centre k at u = (k + 0.5) / 64, so each of the
        // 64x64 pixels takes exactly one noise texel.
        DrawQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0, 0, 1, 1, 0xFFFFFFFF);
    }

    // The source factor is always SRCALPHA, and the test keeps only alphas above 0x40; for
    // example, the case of colour 0x20FF8000 with the test on leaves the background untouched.
    void SetBlend(bool blend, DWORD dst_blend, bool alpha_test) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, alpha_test);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device->SetRenderState(D3DRS_ALPHAREF, 0x40);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, dst_blend);
    }

    // About one texel in three has its alpha forced to 0xFF or 0x00, with even odds, so the fast
    // paths meet all-opaque and all-clear texels. Each texel takes two or three numbers from rng,
    // so every later call's texels depend on the calls before it.
    std::vector<uint32_t> RandomTexels(size_t count) {
        std::vector<uint32_t> texels(count);
        for (auto& t : texels) {
            t = rng();
            if (rng() % 3 == 0) t = (t & 0xFFFFFF) | (rng() % 2 ? 0xFF000000u : 0u);
        }
        return texels;
    }

    std::mt19937 rng{4141};
};

struct FillCase {
    D3DFORMAT target;
    bool blend;
    // Selects the destination factor.
    DWORD dst_blend;  // INVSRCALPHA blends by the alpha, ONE adds
    D3DCOLOR color;
    bool alpha_test;  // alpha greater than 0x40
};

TEST_F(FastPathSpreadTest, OneColourQuadsGiveTheGenericPathsPixels) {
    MakeDevice(64, 64);
    const FillCase cases[] = {
        {D3DFMT_R5G6B5, false, D3DBLEND_ZERO, 0xFF4080C0, false},
        {D3DFMT_R5G6B5, false, D3DBLEND_ZERO, 0x20FF8000, true},
        {D3DFMT_R5G6B5, true, D3DBLEND_INVSRCALPHA, 0xC8000000, false},
        {D3DFMT_R5G6B5, true, D3DBLEND_INVSRCALPHA, 0x5A12EF77, true},
        {D3DFMT_X8R8G8B8, false, D3DBLEND_ZERO, 0x00FFFFFF, false},
        {D3DFMT_X8R8G8B8, true, D3DBLEND_INVSRCALPHA, 0xC8000000, false},
        {D3DFMT_X8R8G8B8, true, D3DBLEND_INVSRCALPHA, 0x00000000, false},
        {D3DFMT_X8R8G8B8, true, D3DBLEND_INVSRCALPHA, 0xFF336699, true},
        {D3DFMT_X8R8G8B8, true, D3DBLEND_ONE, 0x80FFC040, false},
        {D3DFMT_A8R8G8B8, true, D3DBLEND_INVSRCALPHA, 0x7F102030, false},
        {D3DFMT_A8R8G8B8, false, D3DBLEND_ZERO, 0x7F102030, true},
        {D3DFMT_A4R4G4B4, true, D3DBLEND_INVSRCALPHA, 0x90F0E0D0, false},
        {D3DFMT_A1R5G5B5, false, D3DBLEND_ZERO, 0x90F0E0D0, false},
    };
    // The noise is made once and reused by every case; only the target is made anew for each case.
    IDirect3DTexture9* noise = MakeTexture(64, 64, D3DFMT_A8R8G8B8, RandomTexels(64 * 64));
    for (const FillCase& c : cases) {
        IDirect3DTexture9* rt = MakeTarget(64, 64, c.target);
        const int widths[] = {1, 3, 4, 5, 8, 13, 20, 37, 61};
        std::vector<uint32_t> results[2];
        for (int fast = 0; fast < 2; ++fast) {
            d3d9::SetFastPathsEnabled(fast == 1);
            PaintBackground(noise);
            SetBlend(c.blend, c.dst_blend, c.alpha_test);
            // Unbinding the texture and selecting the diffuse colour undoes PaintBackground's
            // texel stage, so each quad's colour is c.color alone.
            device->SetTexture(0, nullptr);
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            for (size_t i = 0; i < std::size(widths); ++i) {
                // Quad i sits at x = i % 3 and y = 7i and covers rows y to y + 5, so the quads
                // never overlap. The widest quad, of width 61 at x = 2, ends at pixel 62, inside
                // the 64-pixel target.
                const float x = float(i % 3), y = float(i * 7);
                DrawQuad(x - 0.5f, y - 0.5f, x + float(widths[i]) - 0.5f, y + 5.5f, 0, 0, 1, 1, c.color);
            }
            results[fast] = ReadTarget();
        }
        EXPECT_EQ(results[0], results[1])
            << "target " << c.target << " blend " << c.blend << " colour " << std::hex << c.color;
        rt->Release();
    }
    noise->Release();
}

struct StretchCase {
    D3DFORMAT target, texture;
    // Target pixels per texel along each axis.
    int scale_x, scale_y;
    bool alpha_test, blend;
    D3DCOLOR diffuse;  // white passes the texel on
};

TEST_F(FastPathSpreadTest, StretchedQuadsGiveTheGenericPathsPixels) {
    MakeDevice(64, 64);
    const StretchCase cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 2, 2, false, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 2, 2, false, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 2, 2, true, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 2, 1, false, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 1, 3, false, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 3, 3, false, false, 0xFFFFFFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 2, 2, false, false, 0x80C0FFFF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 2, 2, false, true, 0xFFFFFFFF},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, 2, 2, false, false, 0xFFFFFFFF},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, 2, 2, false, true, 0xFFFFFFFF},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 2, 2, false, false, 0xFFFFFFFF},
        {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, 2, 2, false, false, 0xFFFFFFFF},
    };
    IDirect3DTexture9* noise = MakeTexture(64, 64, D3DFMT_A8R8G8B8, RandomTexels(64 * 64));
    // One set of 24x8 texels is shared by every case, converted to each case's texture format.
    const std::vector<uint32_t> texels = RandomTexels(24 * 8);
    for (const StretchCase& c : cases) {
        IDirect3DTexture9* rt = MakeTarget(64, 64, c.target);
        IDirect3DTexture9* tex = MakeTexture(24, 8, c.texture, texels);
        // Quads of whole texels, and quads starting half a texel in (the first pair of pixels split),
        // some running off the target's left edge.
        struct Quad {
            float x, y, u0;
            int texels;
        };
        // Starting at rows 0, 17, 30 and 44, the quads stay apart even at scale_y 3, where each is
        // 12 rows high. The 24-texel quad at scale_x 3 runs past the right edge, at 72 pixels
        // wide.
        const Quad quads[] = {{0, 0, 0, 24}, {3, 17, 0.5f, 9}, {-5, 30, 0.5f, 17}, {1, 44, 0, 4}};
        std::vector<uint32_t> results[2];
        for (int fast = 0; fast < 2; ++fast) {
            d3d9::SetFastPathsEnabled(fast == 1);
            PaintBackground(noise);
            SetBlend(c.blend, D3DBLEND_INVSRCALPHA, c.alpha_test);
            // COLORARG1 stays on the texture from PaintBackground, so MODULATE multiplies the
            // texel by the diffuse colour.
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            device->SetTexture(0, tex);
            for (const Quad& q : quads) {
                // The v range of 0 to 0.5 covers 4 of the 8 texel rows, so each texel row fills
                // scale_y pixel rows. With u0 = 0.5 and scale 2, pixel k samples u = 0.5 + (k +
                // 0.5) / 2: pixel 0 falls at 0.75 (texel 0) and pixel 1 at 1.25 (texel 1), which
                // splits the first pair.
                const float w = float(q.texels * c.scale_x), h = float(4 * c.scale_y);
                DrawQuad(q.x - 0.5f, q.y - 0.5f, q.x + w - 0.5f, q.y + h - 0.5f, q.u0 / 24, 0,
                         (q.u0 + float(q.texels)) / 24, 0.5f, c.diffuse);
            }
            results[fast] = ReadTarget();
        }
        EXPECT_EQ(results[0], results[1]) << "target " << c.target << " texture " << c.texture << " scale "
                                          << c.scale_x << "x" << c.scale_y;
        // The texture is unbound before it is released, so the device holds no pointer to it.
        device->SetTexture(0, nullptr);
        tex->Release();
        rt->Release();
    }
    noise->Release();
}

}  // namespace
}  // namespace d3d9_test
