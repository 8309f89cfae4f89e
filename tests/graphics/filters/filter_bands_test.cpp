// Rectangles larger than one band of the processor path, or than the device's largest texture: the
// processor path filters them a band at a time and writes what the routine computes over the whole
// rectangle at once; the shader path leaves a rectangle beyond one work texture to the processor.
#include <functional>
#include <vector>

#include "engine/graphics/filters/blend_filter_pixels.h"
#include "engine/graphics/filters/blur_scale_pixels.h"
#include "engine/graphics/filters/colour_filter_pixels.h"
#include "engine/graphics/filters/filter_geometry.h"
#include "engine/graphics/filters/graphic_filter.h"
#include "engine/graphics/filters/graphic_filter_context.h"
#include "tests/graphics/filters/filter_graphics_fixture.h"

namespace {

// Bands of 40 rows of 64 pixels: a graphic of 64 x 150 is filtered in four, a down-scale by 4 in four of
// 10 result rows.
constexpr int kW = 64, kH = 150;
constexpr int64_t kBandPixels = kW * 40;

// Every pixel differs from its neighbours; alpha varies too.
TestImage Varied(int width, int height, int seed) {
    TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y,
                      uint32_t((x * 7 + y * 13 + seed) & 255) << 24 | uint32_t((x * 37 + y * 5) & 255) << 16 |
                          uint32_t((y * 53 + x * 17 + seed) & 255) << 8 | uint32_t((x * 11 + y * 29) & 255));
    return image;
}

// A filter run over a whole graphic, and what its routine computes from the graphic's pixels (`kept`:
// the pixels of the second graphic, the destination's when the run writes into it).
struct BandCase {
    const char* name;
    int resultY, resultWidth, resultHeight;  // where the result lies in the graphic written
    std::function<int(int graphic, int second)> apply;
    std::function<void(const SoftImage& in, const SoftImage& kept, const SoftImage& out)> routine;
    bool intoSecond;  // the result goes into the second graphic
};

const BandCase kBandCases[] = {
    {"invert", 0, kW, kH, [](int g, int) { return ApplyGraphicFilter(g, 5); },
     [](const SoftImage& in, const SoftImage&, const SoftImage& out) { InvertPixels(in, out); }, false},
    {"gauss across bands", 0, kW, kH, [](int g, int) { return ApplyGraphicFilter(g, 1, 8, 400); },
     [](const SoftImage& in, const SoftImage&, const SoftImage& out) { GaussBlurPixels(in, out, 8, 4.0f); },
     false},
    {"down-scale", 0, kW / 4, kH / 4, [](int g, int) { return ApplyGraphicFilter(g, 2, 4); },
     [](const SoftImage& in, const SoftImage&, const SoftImage& out) { DownScalePixels(in, out, 4); }, false},
    {"screen blend of itself", 0, kW, kH,
     [](int g, int) { return RunGraphicFilter(1, g, g, g, 200, 5, 0, 0, kW, kH, 0, 0, 0, 0, 0, nullptr); },
     [](const SoftImage& in, const SoftImage&, const SoftImage& out) {
         BlendPixels(in, in, out, 5, 200 / 255.0f);
     },
     false},
    // A destination that overlaps its own source more than a band lower: a band would overwrite rows that
    // a band after the next one reads, so the run takes one band.
    {"invert 50 rows lower in its own graphic", 50, kW, kH - 50,
     [](int g, int) { return RunGraphicFilter(0, g, -1, g, 0, 5, 0, 0, kW, kH, 0, 0, 0, 0, 50, nullptr); },
     [](const SoftImage& in, const SoftImage&, const SoftImage& out) {
         SoftImage rows = in;
         rows.height = out.height;
         InvertPixels(rows, out);
     },
     false},
    {"bright clip into another graphic", 0, kW, kH,
     [](int g, int second) {
         const int clip[3] = {2, 128, 0};
         return RunGraphicFilter(0, g, -1, second, 0, 3, 0, 0, kW, kH, 0, 0, 0, 0, 0, clip);
     },
     [](const SoftImage& in, const SoftImage& kept, const SoftImage& out) {
         for (int y = 0; y < kept.height; ++y)
             std::memcpy(static_cast<uint8_t*>(out.pixels) + y * out.pitch,
                         static_cast<const uint8_t*>(kept.pixels) + y * kept.pitch, size_t(kept.width) * 4);
         BrightClipPixels(in, out, 2, 128.0f, nullptr);
     },
     true},
};

class FilterBandsTest : public FilterGraphicsTest, public ::testing::WithParamInterface<StorageMode> {
  protected:
    void SetUp() override {
        FilterGraphicsTest::SetUp();
        SetFilterBandPixelsForTests(kBandPixels);
    }
    void TearDown() override {
        SetFilterBandPixelsForTests(0);
        FilterGraphicsTest::TearDown();
    }
    static ::testing::AssertionResult Same(const TestImage& actual, const TestImage& expected) {
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (actual.Argb(x, y) != expected.Argb(x, y))
                    return ::testing::AssertionFailure()
                           << "(" << x << ", " << y << ") is " << std::hex << actual.Argb(x, y) << ", not "
                           << expected.Argb(x, y);
        return ::testing::AssertionSuccess();
    }
};

TEST_P(FilterBandsTest, BandsWriteWhatTheRoutineComputesOverTheWholeRectangle) {
    StartIn(GetParam());
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(c.name);
        const int graphic = MakeGraphic(Varied(kW, kH, 0), true);
        const int second = MakeGraphic(Varied(kW, kH, 99), true);
        const TestImage in = ReadBack(graphic), kept = ReadBack(second);
        TestImage expected = ReadBack(c.intoSecond ? second : graphic);
        TestImage result(c.resultWidth, c.resultHeight);
        c.routine(in.image(), kept.image(), result.image());
        for (int y = 0; y < c.resultHeight; ++y)
            std::memcpy(expected.At(0, c.resultY + y), result.At(0, y), size_t(c.resultWidth) * 4);

        ASSERT_EQ(c.apply(graphic, second), 0);
        EXPECT_TRUE(Same(ReadBack(c.intoSecond ? second : graphic), expected));
        FreeGraphic(second, 0);
        FreeGraphic(graphic, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FilterBandsTest, ::testing::Values(kStorageModes[0], kStorageModes[3]),
                         StorageModeName);

// With the shader path on, a graphic wider than the device's largest texture is filtered on the processor
// (its passes would need a work texture beyond the device's), and gets the routine's result.
TEST_F(FilterGraphicsTest, ShaderPathLeavesARectangleBeyondOneTextureToTheProcessor) {
    StartIn(kStorageModes[0]);
    const int width = deviceCapabilityFlags.maxTextureWidth + 52, height = 6;
    const int graphic = MakeGraphic(Varied(width, height, 3), true);
    const TestImage in = ReadBack(graphic);
    TestImage expected(width, height);
    InvertPixels(in.image(), expected.image());
    builtinShaders.programmable = 1;
    ShaderFilterVerified = 1;
    ASSERT_EQ(ApplyGraphicFilter(graphic, 5), 0);
    const TestImage out = ReadBack(graphic);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(out.Argb(x, y), expected.Argb(x, y)) << x << "," << y;
    FreeGraphic(graphic, 0);
}

// The tallest draw target the limits admit (48 x 2^20), with alpha and without, is made through the device
// and filtered with premultiplied alpha in bands of their own size (48 of them): the run succeeds, and its
// first, a middle and its last row hold what the routine makes of the colour it was filled with (on the
// target without alpha, that colour itself).
TEST_F(FilterGraphicsTest, TheTallestDrawTargetIsFilteredToItsLastRow) {
    StartIn(kStorageModes[0]);
    const int width = 48, height = 1 << 20;
    for (int alpha : {1, 0}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        const int graphic = MakeDrawTarget(width, height, alpha);
        ASSERT_GE(graphic, 0);
        ASSERT_EQ(FillGraphicRect(graphic, 200, 100, 50, 128, 0), 0);
        auto row = [&](int y) {
            TestImage out(width, 1);
            const RECT rect{0, y, width, y + 1};
            SoftImage read{};
            if (ReadGraphicToImage(graphic, &read, &rect) != 0) {
                ADD_FAILURE() << "row " << y << " cannot be read";
                return out;
            }
            std::memcpy(out.At(0, 0), read.pixels, size_t(width) * 4);
            ReleaseSoftImage(&read);
            return out;
        };
        const TestImage filled = row(height - 1);
        TestImage expected(width, 1);
        PremultipliedAlphaPixels(filled.image(), expected.image());
        if (alpha) {
            ASSERT_NE(expected.Argb(0, 0), filled.Argb(0, 0));  // with alpha the filter changes every pixel
        }

        ASSERT_EQ(ApplyGraphicFilter(graphic, kFilterPremultipliedAlpha), 0);
        for (int y : {0, height / 2 + 7, height - 1}) {
            const TestImage out = row(y);
            for (int x = 0; x < width; ++x) ASSERT_EQ(out.Argb(x, 0), expected.Argb(x, 0)) << x << "," << y;
        }
        FreeGraphic(graphic, 0);
    }
}

}  // namespace
