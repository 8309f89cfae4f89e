// The stage configurations the game reaches (blend modes 0, 1 and 2; white or tinted bright; alpha
// channel or colour key; with and without the transparent flag) against the software kernels: a 4 x 4
// textured quad drawn on the device matches the software draw of the same pixels within 1 per channel.
// Both truncate their products; the software kernels divide some by 256 where the device divides by
// 255, which costs at most 1. One case allows 2: adding an alpha-channel source, where the software's
// masked add also drops the carry of two odd low bits (its non-packed add leaves do so by design).
// A wrong stage configuration is off by far more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/softrender/image_kernels.h"
#include "engine/softrender/mem_img.h"
#include "engine/softrender/soft_render_state.h"
#include "tests/graphics/draw/draw_test_support.h"
#include "tests/graphics/draw/render_target_pixels.h"

namespace graphics_test {
namespace {

// The target is 8 x 8, the quad is 4 x 4 with its top-left corner at (2, 2). The quad covers
// pixels 2 to 5 on both axes, leaving a ring of untouched background around it.
constexpr int kOracleTarget = 8, kOracleSide = 4, kOracleAt = 2;
// This is the colour-key value: both draws drop pixels equal to it.
constexpr uint32_t kKey = 0x00FF00;

struct OracleCase {
    int mode, param;
    uint32_t bright;
    bool alphaChannel;  // else a colour key
    int transparent;
    // tolerance is per channel. Only the listed mode-2 case with an alpha-channel source raises it
    // to 2.
    int tolerance = 1;
};

class StageConfigOracleTest : public DrawFixture, public ::testing::WithParamInterface<OracleCase> {
  protected:
    void SetUp() override {
        DrawFixture::SetUp();
        MakeDevice(kOracleTarget, kOracleTarget);
        // A function-local static runs BuildSoftBlendTables once per process rather than once per
        // parameter.
        static const bool built = (BuildSoftBlendTables(), true);
        (void)built;
        // The fixed seed gives every case and every run the same background and source.
        std::mt19937 rng(17);
        for (uint32_t& p : background_) p = rng() & 0xFFFFFF;
        for (int i = 0; i < kOracleSide * kOracleSide; ++i) {
            const uint32_t rgb = rng() & 0xFFFFFF;
            // Alphas cycle by index through 0, 0x50, 0xC3 and 0xFF, so each four-pixel row holds
            // one of each.
            const uint32_t alphas[4] = {0, 0x50, 0xC3, 0xFF};
            source_[i] = (alphas[i % 4] << 24) | rgb;
            // Every third pixel is the key. A random colour that happens to equal the key has its
            // low bit flipped, so only those pixels are keyed; for example i = 3 is keyed and i =
            // 4 is not.
            keyed_[i] = i % 3 == 0 ? kKey : (rgb == kKey ? rgb ^ 1 : rgb);
        }
    }

    std::vector<uint32_t> DrawOnDevice(const OracleCase& c) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Device()->CreateTexture(kOracleSide, kOracleSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT lr;
        texture->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < kOracleSide; ++y)
            for (int x = 0; x < kOracleSide; ++x) {
                const int i = y * kOracleSide + x;
                // On the device the key pixel keeps alpha 0 and every other keyed pixel becomes
                // opaque, so the alpha test drops exactly the keyed pixels.
                const uint32_t keyed = keyed_[i] == kKey ? kKey : 0xFF000000u | keyed_[i];
                const uint32_t p = c.alphaChannel ? source_[i] : keyed;
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &p, 4);
            }
        texture->UnlockRect(0);
        WriteRenderTarget(Device(), background_, kOracleTarget, kOracleTarget);

        drawSettings.blendMode = c.mode;
        drawSettings.blendParam = c.param;
        drawSettings.bright = c.bright;
        const uint32_t flags = (c.transparent ? uint32_t(kDrawTransparent) : 0u) | kDrawOneToOne |
                               uint32_t(c.alphaChannel ? kDrawAlphaChannel : kDrawAlphaTest);
        const uintptr_t t = reinterpret_cast<uintptr_t>(texture);
        PrepareDrawStates(t, flags);
        // Vertex alpha is param for modes 1 and 2 and 255 for mode 0, and the rgb part is bright.
        // For example, {1, 128, 0xC08040} gives 0x80C08040.
        const D3DCOLOR colour = (uint32_t(c.mode ? c.param : 255) << 24) | c.bright;
        auto* v = static_cast<Vertex2DTex*>(ReserveBatchVertices(0, 1, D3DPT_TRIANGLELIST, 6));
        // Edges at 1.5 and 5.5 place texel centres on pixel centres 2 to 5 under Direct3D 9's
        // half-pixel offset, so each texel maps to exactly one pixel.
        const float l = kOracleAt - 0.5f, r = kOracleAt + kOracleSide - 0.5f;
        const float corners[6][4] = {{l, l, 0, 0}, {r, l, 1, 0}, {l, r, 0, 1},
                                     {r, r, 1, 1}, {l, r, 0, 1}, {r, l, 1, 0}};
        for (int i = 0; i < 6; ++i)
            v[i] = {corners[i][0], corners[i][1], 0, 1, colour, corners[i][2], corners[i][3]};
        FlushVertexBatch(0);
        EndSceneIfBegun();

        std::vector<uint32_t> out = ReadRenderTarget(Device(), kOracleTarget, kOracleTarget);
        // The cached texture is cleared before the release, so the cache keeps no pointer to it.
        SetCachedTexture(0, 0);
        texture->Release();
        return out;
    }

    std::vector<uint32_t> DrawInSoftware(const OracleCase& c) {
        MEMIMG target{}, source{};
        EXPECT_EQ(InitMemImg(&target, kOracleTarget, kOracleTarget, -1, 0, 1, 0, 0, 0, nullptr), 0);
        // The source gets kKey only in the keyed case and its alpha flag only in the alpha-channel
        // case, matching what the device texture holds.
        EXPECT_EQ(InitMemImg(&source, kOracleSide, kOracleSide, -1, c.alphaChannel ? 0 : kKey, 1, 0,
                             c.alphaChannel ? 1 : 0, 0, nullptr),
                  0);
        for (int y = 0; y < kOracleTarget; ++y)
            std::memcpy(target.pixels + y * target.base->pitch, &background_[y * kOracleTarget],
                        kOracleTarget * 4);
        for (int y = 0; y < kOracleSide; ++y)
            std::memcpy(source.pixels + y * source.base->pitch,
                        c.alphaChannel ? &source_[y * kOracleSide] : &keyed_[y * kOracleSide],
                        kOracleSide * 4);
        MarkMemImgDrawn(source.base);
        const int32_t clip[4] = {0, 0, kOracleTarget, kOracleTarget};
        SetSoftClipRect(clip);
        SetSoftBlendMode(c.mode, c.param);
        SetSoftDrawBright(c.bright);
        // The software draw uses the same (2, 2) position and the same transparent flag as the
        // device draw.
        SoftDrawImage(&target, &source, kOracleAt, kOracleAt, c.transparent, nullptr);
        std::vector<uint32_t> out(kOracleTarget * kOracleTarget);
        for (int y = 0; y < kOracleTarget; ++y)
            std::memcpy(&out[y * kOracleTarget], target.pixels + y * target.base->pitch, kOracleTarget * 4);
        ReleaseMemImg(&source);
        ReleaseMemImg(&target);
        return out;
    }

    uint32_t background_[kOracleTarget * kOracleTarget];
    uint32_t source_[kOracleSide * kOracleSide];
    uint32_t keyed_[kOracleSide * kOracleSide];
};

TEST_P(StageConfigOracleTest, TheDeviceDrawMatchesTheSoftwareKernel) {
    const OracleCase c = GetParam();
    const auto device = DrawOnDevice(c);
    const auto software = DrawInSoftware(c);
    for (int i = 0; i < kOracleTarget * kOracleTarget; ++i)
        for (int shift : {0, 8, 16}) {
            const int d = int((device[i] >> shift) & 0xFF), s = int((software[i] >> shift) & 0xFF);
            EXPECT_LE(std::abs(d - s), c.tolerance)
                << "pixel " << i % kOracleTarget << "," << i / kOracleTarget << " shift " << shift
                << " device " << std::hex << device[i] << " software " << software[i];
        }
    // The quad was drawn at all: some pixel under it differs from the background.
    bool drawn = false;
    // Only the quad's own 4 x 4 area is scanned. Without this check, two targets that were never
    // drawn on would also match.
    for (int y = kOracleAt; y < kOracleAt + kOracleSide; ++y)
        for (int x = kOracleAt; x < kOracleAt + kOracleSide; ++x)
            drawn |= (device[y * kOracleTarget + x] & 0xFFFFFF) != background_[y * kOracleTarget + x];
    EXPECT_TRUE(drawn);
}

// Each row is {mode, param, bright, alphaChannel, transparent[, tolerance]}. The fifth mode-0 case
// is the only one with transparent off.
const OracleCase kOracleCases[] = {
    {0, 0, 0xFFFFFF, true, 1},      {0, 0, 0xC08040, true, 1},    {0, 0, 0xFFFFFF, false, 1},
    {0, 0, 0x80A0FF, false, 1},     {0, 0, 0xFFFFFF, false, 0},   {1, 200, 0xFFFFFF, true, 1},
    {1, 128, 0xC08040, true, 1},    {1, 200, 0xFFFFFF, false, 1}, {1, 90, 0x80A0FF, false, 1},
    {2, 255, 0xFFFFFF, true, 1, 2}, {2, 128, 0xC08040, true, 1},  {2, 200, 0xFFFFFF, false, 1},
    {2, 60, 0x80A0FF, false, 1},
};

INSTANTIATE_TEST_SUITE_P(GameBlends, StageConfigOracleTest, ::testing::ValuesIn(kOracleCases));

}  // namespace
}  // namespace graphics_test
