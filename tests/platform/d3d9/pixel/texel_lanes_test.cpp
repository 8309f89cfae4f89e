// The lane forms of the stand-in's fast path against the channel rules of pixel_format.h over every
// input they meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/formats/pixel_format.h"
#include "platform/d3d9/pixel/texel_lanes.h"

namespace d3d9 {
namespace {

#if defined(__SSE2__)

uint16_t Lane0(__m128i v) {
    uint16_t out[8];
    std::memcpy(out, &v, 16);
    return out[0];
}
__m128i Splat(int v) {
    return _mm_set1_epi16(int16_t(v));
}

TEST(TexelLanes, Div255ForEverySumOfTwoProducts) {
    int mismatches = 0;
    for (int x = 0; x <= 255 * 255; ++x) mismatches += Lane0(Div255Lanes(Splat(x))) != Div255(x);
    EXPECT_EQ(mismatches, 0);
}

TEST(TexelLanes, QuantizeAndExpandForEveryChannel) {
    int mismatches = 0;
    for (int v = 0; v < 256; ++v) {
        mismatches += Lane0(QuantizeLanes(Splat(v), 31)) != Quantize(v, 31);
        mismatches += Lane0(QuantizeLanes(Splat(v), 63)) != Quantize(v, 63);
    }
    for (int v = 0; v < 32; ++v) mismatches += Lane0(ExpandLanes(Splat(v), 31)) != Expand5(v);
    for (int v = 0; v < 64; ++v) mismatches += Lane0(ExpandLanes(Splat(v), 63)) != Expand6(v);
    EXPECT_EQ(mismatches, 0);
}

// Rows of random texels (with runs of clear and opaque ones, which the blend may skip) and random targets,
// of lengths that end inside and outside a step.
struct Rows {
    std::vector<uint32_t> texels, target;
};
Rows RandomRows(int n, std::mt19937& rng) {
    Rows r{std::vector<uint32_t>(size_t(n)), std::vector<uint32_t>(size_t(n))};
    for (int i = 0; i < n; ++i) {
        const uint32_t run = uint32_t(i / 8 % 3);  // a run of mixed, clear or opaque alphas
        r.texels[size_t(i)] = (rng() & 0xFFFFFF) | (run == 0 ? rng() << 24 : run == 1 ? 0 : 0xFF000000u);
        r.target[size_t(i)] = rng();
    }
    return r;
}

int Channel(uint32_t v, int shift) {
    return int(v >> shift & 255);
}

// The alpha blend of texel t onto X8R8G8B8 pixel d: Div255(s * a + d * (255 - a)) on each channel with a
// the texel's alpha times the scale, written only where that alpha lies in the range, the X byte set.
uint32_t BlendRule(uint32_t t, uint32_t d, int scale, const int* range) {
    const int a = Div255(Channel(t, 24) * scale);
    if (a < range[0] || a > range[1]) return d;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= uint32_t(Div255(Channel(t, shift) * a + Channel(d, shift) * (255 - a))) << shift;
    return out;
}

// Alpha blending onto X8R8G8B8 on lanes (eight pixels a step where the processor has AVX2, four
// otherwise) gives each pixel the rule's value: Div255(s * a + d * (255 - a)) with a the texel's alpha
// times the scale, written only where that alpha passes the test's range, the X byte set.
TEST(TexelLanes, AlphaBlendRowsAreTheRulePixelByPixel) {
    std::mt19937 rng(5);
    const int scales[] = {255, 128, 0};
    const int ranges[][2] = {{0, 255}, {1, 255}, {0, 254}, {17, 200}};
    for (int n : {8, 16, 24, 12, 5})
        for (int scale : scales)
            for (const auto& range : ranges) {
                const Rows r = RandomRows(n, rng);
                std::vector<uint32_t> got = r.target;
                const int done = BlendTexels8888(reinterpret_cast<const uint8_t*>(r.texels.data()), n, scale,
                                                 range[0], range[1], reinterpret_cast<uint8_t*>(got.data()));
                ASSERT_EQ(done, n / 4 * 4);
                for (int i = 0; i < done; ++i)
                    ASSERT_EQ(got[size_t(i)],
                              BlendRule(r.texels[size_t(i)], r.target[size_t(i)], scale, range))
                        << "n " << n << " scale " << scale << " range " << range[0] << ".." << range[1]
                        << " pixel " << i;
            }
}

// A box of rows blended whole (by the texels' own alpha, every alpha passing, eight pixels a step) gives
// each of its rows what the row blend gives, and leaves the pixels beside it as they were.
TEST(TexelLanes, BlendedBoxesAreTheirRowsBlended) {
    if (!HasAvx2()) GTEST_SKIP() << "the box blend runs on AVX2's lanes";
    std::mt19937 rng(6);
    const int full[2] = {0, 255};
    for (int w : {8, 16, 24}) {
        const int h = 5, pitch = w + 3;  // pixels past each row's end that the box leaves
        std::vector<uint32_t> texels(size_t(pitch) * h), target(size_t(pitch) * h);
        for (int j = 0; j < h; ++j) {
            const Rows r = RandomRows(w + j * 8, rng);  // each row starts its runs elsewhere
            std::copy(r.texels.end() - w, r.texels.end(), texels.begin() + j * pitch);
            for (int i = 0; i < pitch; ++i) target[size_t(j * pitch + i)] = rng();
        }
        std::vector<uint32_t> got = target;
        BlendTexelBox8888Avx2(reinterpret_cast<const uint8_t*>(texels.data()), size_t(pitch) * 4, w, h,
                              reinterpret_cast<uint8_t*>(got.data()), size_t(pitch) * 4);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < pitch; ++i) {
                const size_t at = size_t(j * pitch + i);
                const uint32_t expected = i < w ? BlendRule(texels[at], target[at], 255, full) : target[at];
                ASSERT_EQ(got[at], expected) << "width " << w << " row " << j << " pixel " << i;
            }
    }
}

// Texels tinted on lanes are Mul255 of each colour channel, stored with the X byte set.
TEST(TexelLanes, TintedRowsAreTheRulePixelByPixel) {
    std::mt19937 rng(6);
    for (uint32_t tint : {0xFFC08040u, 0x00FFFFFFu, 0x80000000u, 0xFF01FE7Fu}) {
        const Rows r = RandomRows(13, rng);
        std::vector<uint32_t> got = r.target;
        const int done = ModulateTexels8888(reinterpret_cast<const uint8_t*>(r.texels.data()), 13, tint,
                                            reinterpret_cast<uint8_t*>(got.data()));
        ASSERT_EQ(done, 12);
        for (int i = 0; i < 13; ++i) {
            uint32_t expected = i < done ? 0xFF000000u : r.target[size_t(i)];
            for (int shift : {0, 8, 16})
                if (i < done)
                    expected |= uint32_t(Mul255(Channel(r.texels[size_t(i)], shift), Channel(tint, shift)))
                                << shift;
            EXPECT_EQ(got[size_t(i)], expected) << "tint " << tint << " pixel " << i;
        }
    }
}

#endif

// A one-stage set-up's words are Mul255 of each texel channel and the multiplier's channel, plus the
// constant's: every texel byte against every multiplier (a different one in each channel), the rows' tails
// past a multiple of four (done without lanes) included, and a constant alpha in place of the texel's.
TEST(TexelLanes, ShadedTexelWordsAreTheStageRuleForEveryTexelAndMultiplier) {
    constexpr int kCount = 259;
    std::vector<uint32_t> texels(kCount), got(kCount);
    for (int i = 0; i < kCount; ++i) texels[size_t(i)] = uint32_t(i % 256) * 0x01010101u ^ 0x00FF0000u;
    auto channel = [](uint32_t word, int shift) { return int(word >> shift & 255); };
    struct Case {
        uint32_t add;  // the channels of a constant: the multiplier's are 0 there
        uint32_t keep;
    };
    int mismatches = 0;
    for (const Case c :
         {Case{0, 0xFFFFFFFFu}, Case{0x7F000000u, 0x00FFFFFFu}, Case{0xC0000040u, 0x00FFFF00u}})
        for (int m = 0; m < 256; ++m) {
            const uint32_t mul = (uint32_t(m) | uint32_t(255 - m) << 8 | uint32_t(m ^ 0x5A) << 16 |
                                  uint32_t((m * 7) & 255) << 24) &
                                 c.keep;
            ShadeTexelWords(texels.data(), kCount, mul, c.add, got.data());
            for (int i = 0; i < kCount; ++i) {
                uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    expected |= uint32_t(Mul255(channel(texels[size_t(i)], shift), channel(mul, shift)) +
                                         channel(c.add, shift))
                                << shift;
                mismatches += got[size_t(i)] != expected;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace d3d9
