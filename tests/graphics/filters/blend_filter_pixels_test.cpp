/*
 * Tests the pixel routines BlendPixels and RgbaMixPixels on software images. Full-ratio blend
 * kinds are compared with stored oracle images. Normal blending is checked at full, zero and
 * partial ratio. The remaining kinds are checked against floating-point formulas over a grid of
 * grey levels. The alpha-channel kinds and RgbaMixPixels's channel selectors are checked on single
 * pixels, written as ARGB words through OnePixel and BlendOne.
 */
#include "engine/graphics/filters/blend_filter_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/graphics/filters/filter_test_images.h"

namespace {

constexpr int kBlendWidth = 16;
constexpr int kBlendHeight = 12;

// A 1 x 1 image holding one ARGB value.
TestImage OnePixel(uint32_t argb) {
    TestImage image(1, 1);
    image.Set(0, 0, argb);
    return image;
}

// `before` is the destination's starting value, so a case can see whether the routine left the
// pixel untouched. The result is read back as one ARGB word.
uint32_t BlendOne(uint32_t base, uint32_t blend, int kind, float ratio, uint32_t before = 0) {
    TestImage source = OnePixel(base), layer = OnePixel(blend), out = OnePixel(before);
    BlendPixels(source.image(), layer.image(), out.image(), kind, ratio);
    return out.Argb(0, 0);
}

TEST(BlendFilterPixels, FullRatioAgreesWithPilChops) {
    struct Case {
        const char* oracle;
        int kind, tolerance;
    };
    for (Case c : {Case{"multiply", kBlendFilterMultiple, 1}, Case{"screen", kBlendFilterScreen, 1},
                   Case{"add", kBlendFilterAdd, 1}, Case{"darker", kBlendFilterDarken, 1},
                   Case{"lighter", kBlendFilterLighten, 1}, Case{"difference", kBlendFilterDifference, 1},
                   Case{"hard_light", kBlendFilterHardLight, 2}, Case{"overlay", kBlendFilterOverlay, 3}}) {
        TestImage source = LoadOracle("colour", kBlendWidth, kBlendHeight, 1);
        TestImage blend = LoadOracle("blend_in", kBlendWidth, kBlendHeight, 4);
        TestImage out(kBlendWidth, kBlendHeight, 2);
        // 255 / 255.0f is a ratio of exactly 1, the full blend.
        BlendPixels(source.image(), blend.image(), out.image(), c.kind, 255 / 255.0f);
        TestImage expected = LoadOracle(std::string("blend_") + c.oracle, kBlendWidth, kBlendHeight);
        DifferenceRange range = CompareChannels(out, expected);
        // Every channel difference from the oracle must lie within plus or minus the case's
        // tolerance: 1 for most kinds, 2 for hard light, 3 for overlay.
        EXPECT_GE(range.low, -c.tolerance) << c.oracle;
        EXPECT_LE(range.high, c.tolerance) << c.oracle;
        // These kinds keep the source's alpha, and the routine writes nothing outside the image.
        EXPECT_TRUE(AlphaEqual(out, source)) << c.oracle;
        EXPECT_TRUE(out.PaddingIntact()) << c.oracle;
    }
}

TEST(BlendFilterPixels, NormalMixesByRatioAndBlendAlpha) {
    // White over black at ratio 1 is expected as 0xFE per channel, one level short of white.
    EXPECT_EQ(BlendOne(0xFF000000u, 0xFFFFFFFFu, kBlendFilterNormal, 1.0f), 0xFFFEFEFEu);
    // At ratio 0 the base comes through whole, its alpha 0x7F included.
    EXPECT_EQ(BlendOne(0x7F102030u, 0xFFFFFFFFu, kBlendFilterNormal, 0.0f), 0x7F102030u);
    TestImage source = LoadOracle("colour", kBlendWidth, kBlendHeight);
    TestImage blend = LoadOracle("blend_in_alpha", kBlendWidth, kBlendHeight, 1);
    TestImage out(kBlendWidth, kBlendHeight);
    // A blend image with varying alpha at ratio 128 / 255 must stay within 2 levels of the oracle.
    BlendPixels(source.image(), blend.image(), out.image(), kBlendFilterNormal, 128 / 255.0f);
    DifferenceRange range = CompareChannels(out, LoadOracle("blend_normal_128", kBlendWidth, kBlendHeight));
    EXPECT_GE(range.low, -2);
    EXPECT_LE(range.high, 2);
}

// The remaining kinds against their textbook definitions in floating point, over a grid of opaque pixels.
// Burn divides by blend + 1, which lies up to 5 below the textbook's division by blend.
TEST(BlendFilterPixels, OtherKindsFollowTheirDefinitions) {
    struct Case {
        int kind;
        std::function<double(double, double)> f;
        int tolerance;
    };
    // Each formula takes the base level a and the blend level b in 0..255.
    const Case cases[] = {
        {kBlendFilterDodge,
         [](double a, double b) { return b >= 255 ? 255 : std::min(255.0, a * 255 / (255 - b)); }, 4},
        {kBlendFilterBurn,
         [](double a, double b) {
             // With b of 0 the formula would divide by zero, so burn gives 255 only for a white
             // base and 0 otherwise.
             return b == 0 ? (a >= 255 ? 255 : 0) : std::max(0.0, 255 - (255 - a) * 255 / b);
         },
         5},
        {kBlendFilterExclusion, [](double a, double b) { return a + b - 2 * a * b / 255; }, 3},
        {kBlendFilterSoftLight,
         [](double a, double b) {
             // The exponent falls from 2 at b = 0, which gives 255 * (a/255)^2, to 0.5 at b = 255,
             // which gives a square root. It is 1 at b = 127.5, where the base is unchanged.
             return 255 * std::pow(a / 255, b < 128 ? 2 * (1 - b / 255) : 0.5 / (b / 255));
         },
         2},
    };
    // Base levels 0, 17, ..., 255 (16 values) against blend levels 0, 15, ..., 255 (18 values), so
    // both ends are covered.
    for (const Case& c : cases)
        for (int base = 0; base < 256; base += 17)
            for (int blend = 0; blend < 256; blend += 15) {
                // Multiplying by 0x10101 repeats the level in R, G and B: 0x40 becomes 0x404040,
                // an opaque grey.
                uint32_t out = BlendOne(0xFF000000u | uint32_t(base) * 0x10101u,
                                        0xFF000000u | uint32_t(blend) * 0x10101u, c.kind, 1.0f);
                double expected = std::clamp(c.f(base, blend), 0.0, 255.0);
                // Only the blue byte is compared; the three channels hold the same grey.
                EXPECT_NEAR(double(out & 0xFF), expected, c.tolerance)
                    << c.kind << ": " << base << ", " << blend;
                // Opaque inputs must stay opaque for these kinds.
                EXPECT_EQ(out >> 24, 0xFFu);
            }
}

TEST(BlendFilterPixels, AlphaChannelKindsCompositeAndSkipEmptyPixels) {
    struct Case {
        int kind;
        uint32_t base, blend, before, out;
    };
    // The 0x5A5A5A5A starting value shows whether a pixel was skipped. 0x40 + 0x30 gives 0x70, and
    // 0xC0 + 0xC0 saturates at 0xFF. For alpha only, 0xFF times 0x80 comes out 0x7F in either
    // order.
    const Case cases[] = {
        // Over a transparent base the blend colour comes through with the blend's alpha.
        {kBlendFilterNormalAlphaChannel, 0x00FFFFFFu, 0x80402010u, 0, 0x80402010u},
        // Nothing where both are transparent: the destination keeps what it had.
        {kBlendFilterNormalAlphaChannel, 0x00123456u, 0x00654321u, 0x5A5A5A5Au, 0x5A5A5A5Au},
        {kBlendFilterNormalAlphaChannel, 0xFF000000u, 0xFFFFFFFFu, 0, 0xFFFEFEFEu},
        {kBlendFilterAddAlphaChannel, 0x00000000u, 0x00000000u, 0x5A5A5A5Au, 0x5A5A5A5Au},
        {kBlendFilterAddAlphaChannel, 0xFF404040u, 0xFF303030u, 0, 0xFF707070u},
        {kBlendFilterAddAlphaChannel, 0xFFC0C0C0u, 0xFFC0C0C0u, 0, 0xFFFFFFFFu},
        // Alpha only: the colour stays the base's, the alpha becomes the product.
        {kBlendFilterMultipleAlphaOnly, 0xFF102030u, 0x80FFFFFFu, 0, 0x7F102030u},
        {kBlendFilterMultipleAlphaOnly, 0x80102030u, 0xFF000000u, 0, 0x7F102030u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendOne(c.base, c.blend, c.kind, 1.0f, c.before), c.out)
            << c.kind << std::hex << " " << c.base << " " << c.blend;
}

// Selectors 0 to 3 take the base's R, G, B or A, and 4 to 7 take the blend's. For example {2, 1,
// 0, 3} swaps the base's red and blue (0x22 and 0x44), and {7, 3, 4, 0} puts the blend's alpha
// 0xAA into red. With selectors outside 0..7 the result equals the base pixel.
TEST(BlendFilterPixels, RgbaMixPicksChannelsBySelector) {
    struct Case {
        int red, green, blue, alpha;
        uint32_t out;
    };
    const uint32_t base = 0x11223344u, blend = 0xAABBCCDDu;
    for (Case c : {Case{2, 1, 0, 3, 0x11443322u}, Case{0, 1, 2, 3, base}, Case{4, 5, 6, 7, blend},
                   Case{7, 3, 4, 0, 0x22AA11BBu}, Case{9, -1, 8, 200, base}}) {
        TestImage source = OnePixel(base), layer = OnePixel(blend), out = OnePixel(0);
        RgbaMixPixels(source.image(), layer.image(), out.image(), c.red, c.green, c.blue, c.alpha);
        EXPECT_EQ(out.Argb(0, 0), c.out) << c.red << c.green << c.blue << c.alpha;
    }
}

}  // namespace
