// A draw target drawn onto itself shows itself as it was before the draw, in software as through the
// device (each shader profile, with and without multisampled targets): every draw kind that takes a
// graphic, shifted by whole pixels either way in x and y, gives the picture that the same draw gives from an
// untouched copy of the target, whether the target's picture was uploaded or drawn into it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_read_back.h"
#include "engine/graphics/target/frame_flip.h"
#include "tests/graphics/entries/started_graphics.h"

namespace entries_test {
namespace {

struct DrawKind {
    const char* name;
    int width, height;  // of the target
    // Draws `source` onto the selected target, shifted by (dx, dy).
    std::function<void(int source, int dx, int dy)> draw;
};

constexpr int kW = 24, kH = 18;
// Wider than the device's largest texture: the target is held in two textures.
constexpr int kTiledW = 2048 + 24, kTiledH = 6;

const std::vector<DrawKind>& Kinds() {
    static const std::vector<DrawKind> kinds = {
        {"image", kW, kH, [](int s, int dx, int dy) { DrawImageAt(dx, dy, s, 0); }},
        {"image keyed", kW, kH, [](int s, int dx, int dy) { DrawImageAt(dx, dy, s, 1); }},
        {"image under alpha 128", kW, kH,
         [](int s, int dx, int dy) {
             SetBlend(kBlendAlpha, 128);
             DrawImageAt(dx, dy, s, 0);
             SetBlend(kBlendNone, 0);
         }},
        {"image under add", kW, kH,
         [](int s, int dx, int dy) {
             SetBlend(kBlendAdd, 200);
             DrawImageAt(dx, dy, s, 0);
             SetBlend(kBlendNone, 0);
         }},
        {"image with itself as the blend graphic", kW, kH,
         [](int s, int dx, int dy) {
             SetBlendGraphicKind(s, 1, 40, 200);
             DrawImageAt(dx, dy, s, 0);
             SetBlendGraphicKind(-1, 0);
         }},
        {"part", kW, kH, [](int s, int dx, int dy) { DrawImagePart(3 + dx, 2 + dy, 3, 2, 15, 11, s, 0, 0); }},
        {"part turned", kW, kH,
         [](int s, int dx, int dy) { DrawImagePart(3 + dx, 2 + dy, 3, 2, 15, 11, s, 0, 1); }},
        {"part rotated", kW, kH,
         [](int s, int dx, int dy) {
             DrawImagePartRotated(12 + dx, 9 + dy, 2, 2, 16, 12, 1.0, 0.0, s, 0, 0);
         }},
        {"part stretched", kW, kH,
         [](int s, int dx, int dy) {
             DrawImagePartStretchedF(float(dx), float(dy), float(dx + 20), float(dy + 17), 2, 1, 14, 12, s,
                                     0);
         }},
        {"stretched", kW, kH,
         [](int s, int dx, int dy) { DrawImageStretched(dx, dy, dx + 29, dy + 21, s, 0); }},
        {"turned", kW, kH, [](int s, int dx, int dy) { DrawImageTurned(dx, dy, s, 0); }},
        {"rotated", kW, kH,
         [](int s, int dx, int dy) { DrawImageRotated(12 + dx, 9 + dy, 1.0, 0.0, s, 0, 0); }},
        {"quad", kW, kH,
         [](int s, int dx, int dy) {
             DrawImageQuadF(float(dx), float(dy), float(dx + 27), float(dy), float(dx + 24), float(dy + 20),
                            float(dx - 2), float(dy + 18), s, 0);
         }},
        {"tiled", kTiledW, kTiledH, [](int s, int dx, int dy) { DrawImageAt(dx, dy, s, 0); }},
    };
    return kinds;
}

struct Shift {
    int dx, dy;
};
constexpr Shift kShifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, -3}};

// Every pixel differs from its neighbours in every channel.
SoftImage Pattern(int width, int height) {
    SoftImage image{};
    EXPECT_EQ(CreateSoftImageXrgb8(width, height, &image), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixelRgba(&image, x, y, (x * 37 + y * 5) & 255, (y * 53 + x * 17) & 255,
                              (x * 11 + y * 29 + 7) & 255, 255);
    return image;
}

// The graphic's pixels, every texture of it, as 0xAARRGGBB words row by row.
std::vector<uint32_t> ReadPixels(int graphic) {
    SoftImage image{};
    std::vector<uint32_t> pixels;
    EXPECT_EQ(ReadGraphicToImage(graphic, &image, nullptr), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            GetImagePixelRgba(&image, x, y, &r, &g, &b, &a);
            pixels.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
    ReleaseSoftImage(&image);
    return pixels;
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count;
}

// Software, or a device of the shader profile whose draw targets ask for the samples.
struct Config {
    bool direct3D;
    D3D9ShaderProfile shaders;
    int samples;
};

// How the target gets its picture before each draw: uploaded (into its texture and its multisample
// surface alike), or drawn from the untouched copy (into what the device draws on alone).
enum class Painting { kUploaded, kDrawn };

class SelfDraw : public StartedGraphics, public ::testing::WithParamInterface<Config> {
  protected:
    void SetUp() override {
        StartedGraphics::SetUp();
        if (GetParam().direct3D)
            StartOnProfile(GetParam().shaders, 0, GetParam().samples, 32, 800, 600);
        else
            Start(false, 32);
    }
    void Paint(int graphic, const SoftImage& pattern) {
        ASSERT_EQ(TransferImageToGraphic(&pattern, nullptr, nullptr, 0, 0, graphic), 0);
    }
    // The target after the kind's draw from `source`, the target painted afresh first (from `copy`).
    std::vector<uint32_t> DrawOnto(int target, int source, const DrawKind& kind, Shift shift,
                                   Painting painting, int copy, const SoftImage& pattern) {
        if (painting == Painting::kUploaded) Paint(target, pattern);
        EXPECT_EQ(SelectDrawTarget(target), 0);
        SetClipRect(0, 0, kind.width, kind.height);
        if (painting == Painting::kDrawn) {
            EXPECT_EQ(DrawImageAt(0, 0, copy, 0), 0);
        }
        kind.draw(source, shift.dx, shift.dy);
        return ReadPixels(target);
    }
};

TEST_P(SelfDraw, ShowsTheTargetAsItWasBeforeTheDraw) {
    for (const Painting painting : {Painting::kUploaded, Painting::kDrawn}) {
        for (const DrawKind& kind : Kinds()) {
            SCOPED_TRACE(painting == Painting::kUploaded ? "uploaded" : "drawn");
            SCOPED_TRACE(kind.name);
            SoftImage pattern = Pattern(kind.width, kind.height);
            const int target = MakeDrawTarget(kind.width, kind.height, 0);
            const int copy = MakeDrawTarget(kind.width, kind.height, 0);
            ASSERT_GE(target, 0);
            ASSERT_GE(copy, 0);
            Paint(copy, pattern);
            Paint(target, pattern);
            const std::vector<uint32_t> painted = ReadPixels(target);
            for (const Shift shift : kShifts) {
                SCOPED_TRACE("shift " + std::to_string(shift.dx) + ", " + std::to_string(shift.dy));
                const std::vector<uint32_t> self =
                    DrawOnto(target, target, kind, shift, painting, copy, pattern);
                const std::vector<uint32_t> fromCopy =
                    DrawOnto(target, copy, kind, shift, painting, copy, pattern);
                ASSERT_EQ(self.size(), size_t(kind.width) * size_t(kind.height));
                ASSERT_EQ(fromCopy.size(), self.size());
                EXPECT_GT(DifferingPixels(fromCopy, painted), 0) << "the draw changes nothing";
                EXPECT_EQ(DifferingPixels(self, fromCopy), 0);
            }
            SelectDrawTarget(kDrawTargetBackBuffer);
            FreeGraphic(copy, 0);
            FreeGraphic(target, 0);
            ReleaseSoftImage(&pattern);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SelfDraw,
    ::testing::Values(Config{false, D3D9ShaderProfile::kFixed, 0}, Config{true, D3D9ShaderProfile::kFixed, 0},
                      Config{true, D3D9ShaderProfile::kFixed, 4}, Config{true, D3D9ShaderProfile::kSm2, 0},
                      Config{true, D3D9ShaderProfile::kSm2, 4}, Config{true, D3D9ShaderProfile::kSm3, 0},
                      Config{true, D3D9ShaderProfile::kSm3, 4}),
    [](const ::testing::TestParamInfo<Config>& info) {
        const Config& c = info.param;
        if (!c.direct3D) return std::string("Software");
        const char* shaders = ShaderProfileName(c.shaders);
        return std::string("Direct3D") + shaders + std::to_string(c.samples) + "Samples";
    });

}  // namespace
}  // namespace entries_test
