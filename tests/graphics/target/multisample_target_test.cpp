// Draw targets that ask for multisampling (creation words 12 and 13): drawn into a multisample surface
// of the device's standard pattern, resolved into their texture when the draw target changes or leaves a
// render-target slot; what is written straight into them (a fill, an upload, a filter, a screen copy)
// survives the resolve; without multisampling on the device the same calls make a plain draw target.
#include <functional>

#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/filters/graphic_filter.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_read_back.h"
#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/graphics/target/frame_flip.h"
#include "engine/graphics/target/render_target_slots.h"
#include "tests/graphics/handles/graphics_fixture.h"

namespace {

class MultisampleTargetTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        libraryFlags.initialised = 1;  // as after init: draws refuse to run before it
    }
    void TearDown() override {
        SelectDrawTarget(kDrawTargetBackBuffer);
        ResetGraphicCreateParams();
        libraryFlags.initialised = 0;
        GraphicsTest::TearDown();
    }

    // Graphics on a device offering up to `samples` samples (a shader-model-3 device with four render
    // target slots), and a 16 x 4 draw target that asks for 4.
    int StartWithTarget(DWORD samples) {
        D3D9CapabilityProfile profile = D3D9DefaultCapabilityProfile();
        D3D9ApplyShaderProfile(&profile, D3D9ShaderProfile::kSm3);
        profile.multisample_samples = samples;
        profile.simultaneous_render_targets = 4;
        D3D9SetCapabilityProfile(profile);
        Start();
        SetGraphicCreateParamWord(CREATE_TARGET_SETTING_1, 4);
        SetGraphicCreateParamWord(CREATE_TARGET_SETTING_2, 0);
        const int target = MakeDrawTarget(16, 4, 0);
        EXPECT_GE(target, 0);
        return target;
    }
    // The target's pixels (0x00RRGGBB) read back.
    static std::vector<uint32_t> ReadTarget(int target) {
        SoftImage image{};
        EXPECT_EQ(ReadGraphicToImage(target, &image, nullptr), 0);
        std::vector<uint32_t> pixels(64);
        if (image.pixels)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x)
                    pixels[size_t(y) * 16 + size_t(x)] = GetImagePixelArgb(&image, x, y) & 0xFFFFFF;
        ReleaseSoftImage(&image);
        return pixels;
    }
    // White drawn below the edge x + 4y = 16 (the other edges of the triangle lie outside), and the
    // target's pixels read back after the draw target went back to the screen.
    static std::vector<uint32_t> DrawEdgeInto(int target) {
        EXPECT_EQ(SelectDrawTarget(target), 0);
        EXPECT_EQ(DrawWhiteEdge(), 0);
        EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
        return ReadTarget(target);
    }
    std::vector<uint32_t> DrawEdge(DWORD samples, IDirect3DSurface9** multisample) {
        const int target = StartWithTarget(samples);
        if (target < 0) return {};
        *multisample = Tile(target, 0).multisampleSurface;
        EXPECT_EQ(SelectDrawTarget(target), 0);
        ClearDrawTarget(nullptr);
        return DrawEdgeInto(target);
    }
};

// A pixel (px, py) has m = px + 4 py against the edge at 16; the four standard samples lie at
// dx + 4 dy = -1.625, -0.125, 0.125 and 1.625 from it, and the resolved pixel is the covered share.
TEST_F(MultisampleTargetTest, FourSampleTargetResolvesTheEdgesCoverage) {
    IDirect3DSurface9* multisample = nullptr;
    const std::vector<uint32_t> pixels = DrawEdge(4, &multisample);
    ASSERT_NE(multisample, nullptr);
    D3DSURFACE_DESC desc{};
    multisample->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    struct Case {
        int px, py;
        uint32_t red;
    };
    const Case cases[] = {{14, 0, 255}, {15, 0, 191}, {12, 1, 128}, {13, 1, 64},
                          {14, 1, 0},   {7, 2, 191},  {8, 2, 128},  {9, 2, 64}};
    ASSERT_EQ(pixels.size(), 64u);
    for (const Case& c : cases)
        EXPECT_EQ(pixels[size_t(c.py * 16 + c.px)] >> 16 & 255, c.red) << c.px << "," << c.py;
}

// A device without multisampling lowers the request to none: the draw target is made all the same,
// without a multisample surface, and the edge is all or nothing.
TEST_F(MultisampleTargetTest, WithoutMultisamplingTheTargetIsPlain) {
    IDirect3DSurface9* multisample = nullptr;
    const std::vector<uint32_t> pixels = DrawEdge(0, &multisample);
    EXPECT_EQ(multisample, nullptr);
    ASSERT_EQ(pixels.size(), 64u);
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 16; ++px) {
            const uint32_t red = pixels[size_t(py * 16 + px)] >> 16 & 255;
            const int m = px + 4 * py;
            // Left of the edge covered, right of it clear; on it, one or the other.
            const bool covered = red == 255, clear = red == 0;
            EXPECT_TRUE(m < 16   ? covered
                        : m > 16 ? clear
                                 : covered || clear)
                << px << "," << py << ": " << red;
        }
}

// What is written straight into a multisampled draw target, not drawn through its multisample surface,
// is its picture from then on: read back after the draw target changed, and under what is drawn into it
// afterwards (white left of the edge, the write right of it).
TEST_F(MultisampleTargetTest, DirectWritesSurviveTheResolve) {
    struct Case {
        const char* name;
        std::function<void(int target)> write;
        uint32_t colour;
    };
    const Case cases[] = {
        {"fill", [](int t) { EXPECT_EQ(FillGraphicRect(t, 255, 0, 0, 255, 0), 0); }, 0xFF0000},
        {"fill while selected, after a draw",
         [](int t) {
             EXPECT_EQ(SelectDrawTarget(t), 0);
             EXPECT_EQ(DrawWhiteEdge(), 0);
             EXPECT_EQ(FillGraphicRect(t, 255, 0, 0, 255, 0), 0);
             EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
         },
         0xFF0000},
        {"upload",
         [](int t) {
             SoftImage green = RgbImage(16, 4, [](int, int) { return 0x00FF00u; });
             EXPECT_EQ(TransferImageToGraphic(&green, nullptr, nullptr, 0, 0, t), 0);
             ReleaseSoftImage(&green);
         },
         0x00FF00},
        {"invert filter",
         [](int t) {
             EXPECT_EQ(FillGraphicRect(t, 255, 0, 0, 255, 0), 0);
             EXPECT_EQ(ApplyGraphicFilter(t, 5), 0);
         },
         0x00FFFF},
        {"screen copy",
         [](int t) {
             EXPECT_EQ(DeviceColorFill(BackBufferSurface, nullptr, 0xFF0000FF), D3D_OK);
             EXPECT_EQ(CopyDrawScreenRect(-1, 0, 0, 16, 4, 0, 0, t), 0);
         },
         0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int target = StartWithTarget(4);
        ASSERT_GE(target, 0);
        ASSERT_NE(Tile(target, 0).multisampleSurface, nullptr);
        c.write(target);
        EXPECT_EQ(ReadTarget(target), std::vector<uint32_t>(64, c.colour));
        const std::vector<uint32_t> drawn = DrawEdgeInto(target);
        EXPECT_EQ(drawn[0], 0xFFFFFFu);
        EXPECT_EQ(drawn[3 * 16 + 15], c.colour);
        ShutdownGraphics();
    }
}

// A graphic that leaves a render-target slot has its multisample surface resolved into its texture, as
// the draw target has when it changes.
TEST_F(MultisampleTargetTest, LeavingASlotResolvesTheGraphic) {
    const int target = StartWithTarget(4);
    ASSERT_GE(target, 0);
    const GraphicTextureTile& tile = Tile(target, 0);
    ASSERT_NE(tile.multisampleSurface, nullptr);
    ASSERT_EQ(SetRenderTargetSlot(1, target), 0);
    // Drawing into slot 1 takes a shader that writes its second colour; the samples are written directly.
    ASSERT_EQ(DeviceColorFill(tile.multisampleSurface, nullptr, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(SetRenderTargetSlot(1, -1), 0);
    // The texture, drawn onto the screen.
    ASSERT_EQ(DeviceColorFill(BackBufferSurface, nullptr, 0xFF000000), D3D_OK);
    ASSERT_EQ(DrawImageAt(0, 0, target, 0), 0);
    const RECT rect{0, 0, 16, 4};
    SoftImage shown{};
    ASSERT_EQ(LockBackBuffer(&rect, &shown, kDrawTargetBackBuffer, 1, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(GetImagePixelArgb(&shown, x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
    ReleaseBackBufferLock();
}

}  // namespace
