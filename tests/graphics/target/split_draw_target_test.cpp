// Draw targets held in several textures (larger than the largest texture they may use): draws, clears,
// the back-buffer lock and uploads reach every texture, and give the picture of a draw target held in one.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/filters/graphic_filter.h"
#include "engine/graphics/filters/graphic_filter_context.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_read_back.h"
#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/graphics/target/frame_flip.h"
#include "engine/image/image_loader.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/graphics/entries/started_graphics.h"

namespace split_target_test {
namespace {

// With textures of at most 16 texels the target is held in 3 x 2 textures: columns of 16, 16 and 8,
// rows of 16 and 8.
constexpr int kWidth = 40, kHeight = 24, kTexture = 16;

// 32-bit pixels of a graphic as ReadGraphicToImage gives them, row by row.
std::vector<uint32_t> ReadWhole(int graphic, int width, int height) {
    SoftImage image{};
    const RECT all{0, 0, width, height};
    EXPECT_EQ(ReadGraphicToImage(graphic, &image, &all), 0);
    std::vector<uint32_t> pixels;
    if (image.pixels == nullptr) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(
                static_cast<const uint32_t*>(image.pixels)[size_t(y) * size_t(image.pitch) / 4 + x] &
                0xFFFFFF);
    ReleaseSoftImage(&image);
    return pixels;
}

// A colour that differs at every pixel of a small image.
uint32_t Pattern(int x, int y) {
    return uint32_t(x * 5 & 255) << 16 | uint32_t(y * 9 & 255) << 8 | uint32_t((x + y) * 3 & 255);
}

// An XRGB image of the pattern, shifted by (dx, dy).
SoftImage PatternImage(int width, int height, int dx, int dy) {
    SoftImage image{};
    EXPECT_EQ(CreateSoftImageArgb8(width, height, &image), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            static_cast<uint32_t*>(image.pixels)[size_t(y) * size_t(image.pitch) / 4 + x] =
                0xFF000000u | Pattern(x + dx, y + dy);
    return image;
}

class SplitDrawTarget : public entries_test::StartedGraphics {
  protected:
    void SetUp() override {
        StartedGraphics::SetUp();
        Start(true, 32, 256, 192);
    }

    // A draw target of the size, held in textures of at most maxTexture texels (0: the device's largest).
    static int MakeTarget(int width, int height, int maxTexture) {
        SetGraphicCreateParamWord(CREATE_MAX_TEXTURE_SIZE, maxTexture);
        const int target = MakeDrawTarget(width, height, 0);
        SetGraphicCreateParamWord(CREATE_MAX_TEXTURE_SIZE, 0);
        EXPECT_GE(target, 0);
        return target;
    }
    static int TextureCount(int graphic) { return LookupGraphic(graphic, 0)->block->textureCount; }
    // A kWidth x kHeight target in six textures holding the pattern; -1 when it cannot be made so.
    static int PatternSplitTarget() {
        const int target = MakeTarget(kWidth, kHeight, kTexture);
        SoftImage image = PatternImage(kWidth, kHeight, 0, 0);
        const bool filled = TransferImageToGraphic(&image, nullptr, nullptr, 0, 0, target) == 0;
        ReleaseSoftImage(&image);
        return filled && TextureCount(target) == 6 ? target : -1;
    }

    // Draws of every kernel kind across the textures' edges, on the target cleared to dark blue, a partly
    // covering clear and a box over it; then the whole target inverted by a filter.
    static void DrawScene(int target, int source) {
        ASSERT_EQ(SelectDrawTarget(target), 0);
        libraryState.settings.backgroundBlue = 96;
        ASSERT_EQ(ClearDrawTarget(nullptr), 0);
        EXPECT_EQ(DrawImageStretched(3, 2, 37, 21, source, 0), 0);
        EXPECT_EQ(DrawBoxShape(12, 10, 30, 19, 0x00FF00u, 1), 0);
        EXPECT_EQ(DrawLineShape(0, 23, 39, 0, 0xFFFF00u, 1), 0);
        EXPECT_EQ(DrawCircleShape(17, 15, 7, 0xFF00FFu, 0), 0);
        SetBlend(kBlendAlpha, 128);
        EXPECT_EQ(DrawImageRotated(20, 12, 1.0, 0.5, source, 0, 0), 0);
        SetBlend(kBlendNone, 255);
        EXPECT_EQ(DrawImageAt(14, 14, source, 0), 0);
        EXPECT_EQ(DrawImageQuad(4, 3, 36, 5, 33, 22, 6, 20, source, 0, 0), 0);
        // A part draw narrows the area for one draw; what was queued before keeps the whole area.
        EXPECT_EQ(DrawImagePart(11, 13, 2, 1, 9, 7, source, 0, 0), 0);
        libraryState.settings.backgroundRed = 200;
        const RECT part{10, 6, 26, 20};
        EXPECT_EQ(ClearDrawTarget(&part), 0);
        libraryState.settings.backgroundRed = 0;
        EXPECT_EQ(DrawBoxShape(-5, 14, 45, 17, 0x808080u, 1), 0);
        ASSERT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
        EXPECT_EQ(ApplyGraphicFilter(target, kFilterInvert), 0);
    }
};

// A device of a shader profile at a colour depth, its draw targets asking for samples.
struct DeviceConfig {
    D3D9ShaderProfile shaders;
    int bits;
    int samples;
};

class SplitDrawTargetOnDevices : public SplitDrawTarget, public ::testing::WithParamInterface<DeviceConfig> {
  protected:
    void SetUp() override {
        StartedGraphics::SetUp();
        StartOnProfile(GetParam().shaders, 0, GetParam().samples, GetParam().bits, 256, 192);
    }
};

// The same draws onto a target held in six textures and onto one held in one texture give the same
// picture, also with the draw area narrowed to a part across the textures' edges.
TEST_P(SplitDrawTargetOnDevices, DrawsReachEveryTexture) {
    SoftImage image = PatternImage(12, 10, 0, 0);
    const int source = MakeTarget(12, 10, 0);
    ASSERT_GE(source, 0);
    ASSERT_EQ(TransferImageToGraphic(&image, nullptr, nullptr, 0, 0, source), 0);
    ReleaseSoftImage(&image);
    const int split = MakeTarget(kWidth, kHeight, kTexture), whole = MakeTarget(kWidth, kHeight, 0);
    ASSERT_EQ(TextureCount(split), 6);
    ASSERT_EQ(TextureCount(whole), 1);
    // Targets asked for samples draw into multisample surfaces, every texture its own.
    const GraphicImageBlock& block = *LookupGraphic(split, 0)->block;
    for (int i = 0; i < block.textureCount; ++i)
        EXPECT_EQ(block.tiles[i].multisampleSurface != nullptr, GetParam().samples > 0) << "texture " << i;
    struct Case {
        const char* name;
        RECT area;
    };
    const Case cases[] = {{"whole area", {0, 0, kWidth, kHeight}}, {"narrowed area", {9, 5, 27, 19}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int target : {split, whole}) {
            ASSERT_EQ(SelectDrawTarget(target), 0);
            ASSERT_EQ(SetClipRect(0, 0, kWidth, kHeight), 0);
            libraryState.settings.backgroundRed = 0;
            ASSERT_EQ(ClearDrawTarget(nullptr), 0);
            ASSERT_EQ(SetClipRect(c.area.left, c.area.top, c.area.right, c.area.bottom), 0);
            DrawScene(target, source);
        }
        const std::vector<uint32_t> expected = ReadWhole(whole, kWidth, kHeight);
        const std::vector<uint32_t> got = ReadWhole(split, kWidth, kHeight);
        ASSERT_EQ(got.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != expected[i];
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << [&] {
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != expected[i]) return int(i);
            return -1;
        }();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitDrawTargetOnDevices,
                         ::testing::Values(DeviceConfig{D3D9ShaderProfile::kFixed, 32, 0},
                                           DeviceConfig{D3D9ShaderProfile::kSm3, 32, 4},
                                           DeviceConfig{D3D9ShaderProfile::kSm2, 16, 2}),
                         [](const ::testing::TestParamInfo<DeviceConfig>& info) {
                             const DeviceConfig& c = info.param;
                             const char* shaders = entries_test::ShaderProfileName(c.shaders);
                             return std::string(shaders) + std::to_string(c.bits) + "Bits" +
                                    std::to_string(c.samples) + "Samples";
                         });

// A device of a shader profile whose back buffer and draw targets ask for the same samples, and whether a
// draw target then has a depth surface: the fixed profile refuses the device's multisampling, so a
// multisampled target's request disagrees with the device and it has none.
struct DepthConfig {
    D3D9ShaderProfile shaders;
    int samples;
    bool depthSurfaces;
};

class SplitDrawTargetDepth : public SplitDrawTarget, public ::testing::WithParamInterface<DepthConfig> {
  protected:
    void SetUp() override {
        StartedGraphics::SetUp();
        StartOnProfile(GetParam().shaders, GetParam().samples, GetParam().samples, 32, 256, 192);
    }
    void TearDown() override {
        SetDepthTest(false, 0.0f);
        StartedGraphics::TearDown();
    }
    static void SetDepthTest(bool on, float z) {
        drawSettings.depth2D.zEnable = on ? 1 : 0;
        drawSettings.depth2D.zWrite = on ? 1 : 0;
        drawSettings.drawDepth2D = z;
        MarkStatesChanged();
    }
    static int FlatGraphic(int width, int height, uint32_t colour) {
        SoftImage image{};
        EXPECT_EQ(CreateSoftImageArgb8(width, height, &image), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                static_cast<uint32_t*>(image.pixels)[size_t(y) * size_t(image.pitch) / 4 + x] = colour;
        const int graphic = CreateGraphicFromSoftImages(&image, nullptr, 0);
        ReleaseSoftImage(&image);
        EXPECT_GE(graphic, 0);
        return graphic;
    }
};

// With the depth test on, a far graphic drawn after a near one is hidden behind it in every texture of a
// target held in several, both reaching across the textures' edges, whether the target's own depth
// surfaces are drawn with or those of a depth target held in textures at the same places; after a clear
// the far one shows whole again. The same picture as on a target held in one texture, and the one worked
// out.
TEST_P(SplitDrawTargetDepth, TheDepthTestHoldsAcrossTheTexturesEdges) {
    constexpr uint32_t kNear = 0xFF0000, kFar = 0x00FF00;
    const RECT nearRect{10, 5, 30, 19}, farRect{2, 2, 38, 22};
    const int nearGraphic = FlatGraphic(20, 14, 0xFF000000u | kNear);
    const int farGraphic = FlatGraphic(36, 20, 0xFF000000u | kFar);
    const int split = MakeTarget(kWidth, kHeight, kTexture), whole = MakeTarget(kWidth, kHeight, 0);
    ASSERT_EQ(TextureCount(split), 6);
    EXPECT_EQ(LookupGraphic(whole, 0)->block->tiles[0].depthSurface != nullptr, GetParam().depthSurfaces);
    struct Drawn {
        const char* name;
        int target, depthTarget;
    };
    std::vector<Drawn> drawn = {{"held in six textures", split, -1}, {"held in one texture", whole, -1}};
    if (GetParam().depthSurfaces)
        drawn.push_back({"held in six textures, with a depth target held alike", split,
                         MakeTarget(kWidth, kHeight, kTexture)});
    const auto inside = [](const RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    for (const bool afterClear : {false, true}) {
        SCOPED_TRACE(afterClear ? "the far graphic alone after a clear" : "near, then far");
        std::vector<uint32_t> expected;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool nearShows = !afterClear && inside(nearRect, x, y) &&
                                       (GetParam().depthSurfaces || !inside(farRect, x, y));
                expected.push_back(nearShows ? kNear : inside(farRect, x, y) ? kFar : 0u);
            }
        for (const Drawn& d : drawn) {
            SCOPED_TRACE(d.name);
            ASSERT_EQ(SelectDrawTarget(d.target), 0);
            ASSERT_EQ(SetDepthDrawTarget(d.depthTarget), 0);
            ASSERT_EQ(SetClipRect(0, 0, kWidth, kHeight), 0);
            SetDepthTest(true, 0.25f);
            ASSERT_EQ(ClearDrawTarget(nullptr), 0);
            if (!afterClear) {
                EXPECT_EQ(DrawImageAt(nearRect.left, nearRect.top, nearGraphic, 0), 0);
            }
            SetDepthTest(true, 0.75f);
            EXPECT_EQ(DrawImageAt(farRect.left, farRect.top, farGraphic, 0), 0);
            SetDepthTest(false, 0.0f);
            ASSERT_EQ(SetDepthDrawTarget(-1), 0);
            ASSERT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
            const std::vector<uint32_t> got = ReadWhole(d.target, kWidth, kHeight);
            ASSERT_EQ(got.size(), expected.size());
            int wrong = 0, first = -1;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != expected[i]) wrong++, first = first < 0 ? int(i) : first;
            EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first % kWidth << ", " << first / kWidth;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitDrawTargetDepth,
                         ::testing::Values(DepthConfig{D3D9ShaderProfile::kFixed, 0, true},
                                           DepthConfig{D3D9ShaderProfile::kFixed, 4, false},
                                           DepthConfig{D3D9ShaderProfile::kSm2, 0, true},
                                           DepthConfig{D3D9ShaderProfile::kSm2, 4, true},
                                           DepthConfig{D3D9ShaderProfile::kSm3, 0, true},
                                           DepthConfig{D3D9ShaderProfile::kSm3, 4, true}),
                         [](const ::testing::TestParamInfo<DepthConfig>& info) {
                             const DepthConfig& c = info.param;
                             const char* shaders = entries_test::ShaderProfileName(c.shaders);
                             return std::string(shaders) + std::to_string(c.samples) + "Samples";
                         });

// The lock of a split target reads any rectangle of it in the target's coordinates (texture 0), and a
// rectangle of one texture in that texture's coordinates (its index); a rectangle outside is refused.
TEST_F(SplitDrawTarget, LockReadsAcrossTextures) {
    const int target = PatternSplitTarget();
    ASSERT_GE(target, 0);
    struct Case {
        RECT rect;
        int textureIndex;
        int originX, originY;  // of the texture in the target
        int result;
    };
    const Case cases[] = {
        {{0, 0, kWidth, kHeight}, 0, 0, 0, 0},       // the whole target
        {{13, 11, 35, 20}, 0, 0, 0, 0},              // across four textures
        {{20, 3, 30, 12}, 0, 0, 0, 0},               // inside the second texture
        {{2, 1, 14, 7}, 1, 16, 0, 0},                // in the second texture's own coordinates
        {{1, 2, 7, 8}, 5, 32, 16, 0},                // the last texture, 8 x 8
        {{0, 0, 9, 8}, 5, 32, 16, -1},               // wider than that texture
        {{0, 0, kWidth + 1, kHeight}, 0, 0, 0, -1},  // wider than the target
        {{4, 4, 4, 9}, 0, 0, 0, -1},                 // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rect " << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                        << "," << c.rect.bottom << " texture " << c.textureIndex);
        SoftImage locked{};
        ASSERT_EQ(LockBackBuffer(&c.rect, &locked, target, 1, c.textureIndex), c.result);
        if (c.result != 0) {
            EXPECT_EQ(backBufferLock.locked, 0);
            continue;
        }
        EXPECT_EQ(locked.width, c.rect.right - c.rect.left);
        EXPECT_EQ(locked.height, c.rect.bottom - c.rect.top);
        ASSERT_EQ(locked.format.pixelBytes, 4);
        int wrong = 0;
        for (int y = 0; y < locked.height; ++y)
            for (int x = 0; x < locked.width; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, static_cast<const uint8_t*>(locked.pixels) + y * locked.pitch + x * 4, 4);
                wrong += (value & 0xFFFFFF) !=
                         Pattern(c.originX + int(c.rect.left) + x, c.originY + int(c.rect.top) + y);
            }
        EXPECT_EQ(wrong, 0);
        ReleaseBackBufferLock();
    }
}

// Copies out of a split target, into a draw target and into a plain graphic, and a capture of it as the
// draw screen, take each pixel from the texture that holds it.
TEST_F(SplitDrawTarget, CopiesAndCapturesTakeEveryTexture) {
    const int split = PatternSplitTarget();
    ASSERT_GE(split, 0);
    const RECT r{5, 3, 37, 22};
    const int w = int(r.right - r.left), h = int(r.bottom - r.top);
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    const int copies[] = {MakeTarget(w + 2, h + 1, 0),
                          CreateGraphicFromParams(params, w + 2, h + 1, 0, 0, 0)};
    for (int copy : copies) {
        ASSERT_GE(copy, 0);
        ASSERT_EQ(CopyDrawScreenRect(split, r.left, r.top, r.right, r.bottom, 2, 1, copy), 0);
        const std::vector<uint32_t> got = ReadWhole(copy, w + 2, h + 1);
        ASSERT_EQ(got.size(), size_t(w + 2) * size_t(h + 1));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += got[size_t(y + 1) * size_t(w + 2) + size_t(x + 2)] != Pattern(x + r.left, y + r.top);
        EXPECT_EQ(wrong, 0) << (copy == copies[0] ? "into a draw target" : "into a plain graphic");
    }
    ASSERT_EQ(SelectDrawTarget(split), 0);
    const std::string file = folder_ + "/split.bmp";
    ASSERT_EQ(
        SaveDrawScreen(r.left, r.top, r.right, r.bottom, ("C:" + file).c_str(), kSaveImageBmp, 80, 1, -1), 0);
    EXPECT_EQ(SaveDrawScreen(0, 0, kWidth + 1, kHeight, ("C:" + file).c_str(), kSaveImageBmp, 80, 1, -1), -1);
    ASSERT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> data(std::istreambuf_iterator<char>(in), {});
    SoftImage saved{};
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(LoadSoftImagePlain(nullptr, data.data(), uint32_t(data.size()), 1, &saved, 0), 0);
    ASSERT_EQ(saved.width, w);
    ASSERT_EQ(saved.height, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int red, green, blue, alpha;
            GetImagePixelRgba(&saved, x, y, &red, &green, &blue, &alpha);
            wrong += uint32_t(red << 16 | green << 8 | blue) != Pattern(x + r.left, y + r.top);
        }
    EXPECT_EQ(wrong, 0) << "the capture";
    ReleaseSoftImage(&saved);
}

// An upload into a draw target wider or taller than the largest surface the device makes lands whole,
// each texture taking its part; a part placed across texture edges too.
TEST_F(SplitDrawTarget, UploadsIntoTargetsBeyondTheLargestSurface) {
    struct Case {
        int width, height;
        RECT source;
        int destX, destY;
    };
    const Case cases[] = {
        {8193, 2, {0, 0, 8193, 2}, 0, 0},
        {2, 8200, {0, 0, 2, 8200}, 0, 0},
        {8200, 1, {2, 0, 8199, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const int target = MakeTarget(c.width, c.height, 0);
        ASSERT_GT(TextureCount(target), 1);
        SoftImage image = PatternImage(c.width, c.height, 0, 0);
        ASSERT_EQ(TransferImageToGraphic(&image, nullptr, &c.source, c.destX, c.destY, target), 0);
        ReleaseSoftImage(&image);
        const std::vector<uint32_t> got = ReadWhole(target, c.width, c.height);
        ASSERT_EQ(got.size(), size_t(c.width) * size_t(c.height));
        int wrong = 0;
        const int w = int(c.source.right - c.source.left), h = int(c.source.bottom - c.source.top);
        for (int y = c.destY; y < c.destY + h; ++y)
            for (int x = c.destX; x < c.destX + w; ++x)
                wrong += got[size_t(y) * size_t(c.width) + size_t(x)] !=
                         Pattern(x - c.destX + int(c.source.left), y - c.destY + int(c.source.top));
        EXPECT_EQ(wrong, 0);
        FreeGraphic(target, 0);
    }
}

}  // namespace
}  // namespace split_target_test
