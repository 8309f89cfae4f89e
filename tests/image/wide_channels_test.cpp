// Colour channels wider than 8 bits (the 10-bit channels of an A2R10G10B10 DDS, 16-bit channels): 8-bit
// values are widened so that 0xFF fills the channel, the same way the converter widens a channel, when a
// pixel is written, when an image is stretched into such a format and when a key colour is packed.
#include <gtest/gtest.h>

#include "engine/image/image_loader.h"
#include "engine/image/pixel_convert.h"
#include "tests/image/image_test_util.h"

namespace {

ColorFormat A2R10G10B10() {
    return MaskFormat(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000);
}
ColorFormat X2R10G10B10() {
    return MaskFormat(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0);
}
ColorFormat G16R16() {
    return MaskFormat(32, 0x0000FFFF, 0xFFFF0000, 0, 0);
}

// 8-bit channels and the pixel values they pack to: a 10-bit channel v becomes (v << 2) + v x 3 / 255 and a
// 16-bit one v x 257; the 2-bit alpha keeps the top two bits.
struct WideCase {
    int a, r, g, b;
    uint32_t a2r10g10b10, g16r16;
};
const WideCase kWideCases[] = {
    {255, 255, 255, 255, 0xFFFFFFFF, 0xFFFFFFFF},
    {0, 0, 0, 0, 0x00000000, 0x00000000},
    {0x80, 0x80, 0x01, 0x00, 0xA0101000, 0x01018080},  // r 513, g 4; g 0x0101, r 0x8080
    {0x3F, 0x40, 0xC0, 0x3F, 0x100C08FC, 0xC0C04040},  // r 256, g 770, b 252, alpha 0
};

// The value the converter gives for one ARGB8 pixel in the format.
uint32_t Converted(const ColorFormat& format, uint32_t argb) {
    ColorFormat source = FormatArgb8();
    uint32_t out = 0;
    RECT one{0, 0, 1, 1};
    EXPECT_EQ(ConvertPixelFormatBlit(&out, 4, &format, &argb, 4, &source, nullptr, 0, nullptr, 0, 0, &one, 0,
                                     0, 0, 0, 0, 0, 0, 0),
              0);
    return out;
}

TEST(WideChannels, PixelValuesFillEachChannelAsTheConverterDoes) {
    const ColorFormat tenBits = A2R10G10B10(), sixteenBits = G16R16();
    for (const WideCase& c : kWideCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(MakePixelValue(&tenBits, c.r, c.g, c.b, c.a), c.a2r10g10b10);
        EXPECT_EQ(MakePixelValue(&sixteenBits, c.r, c.g, c.b, c.a), c.g16r16);
        const uint32_t argb = uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
        EXPECT_EQ(Converted(tenBits, argb), c.a2r10g10b10);
    }
}

TEST(WideChannels, PixelWritesAndStretchesIntoATenBitImage) {
    ColorFormat format = A2R10G10B10();
    ScopedImage written, source, stretched;
    ASSERT_EQ(CreateSoftImage(4, 1, &format, written.get()), 0);
    for (int i = 0; i < 4; ++i) {
        const WideCase& c = kWideCases[i];
        ASSERT_EQ(SetImagePixelRgba(written.get(), i, 0, c.r, c.g, c.b, c.a), 0);
        EXPECT_EQ(RawPixel(written.image, i, 0), c.a2r10g10b10) << i;
    }
    int r, g, b, a;
    ASSERT_EQ(GetImagePixelRgba(written.get(), 0, 0, &r, &g, &b, &a), 0);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 255, 255, 255}));

    ASSERT_EQ(CreateSoftImageArgb8(2, 1, source.get()), 0);
    const WideCase& left = kWideCases[2];
    const WideCase& right = kWideCases[3];
    PutRawPixel(source.image, 0, 0, uint32_t(left.a) << 24 | uint32_t(left.r) << 16 | uint32_t(left.g) << 8);
    PutRawPixel(
        source.image, 1, 0,
        uint32_t(right.a) << 24 | uint32_t(right.r) << 16 | uint32_t(right.g) << 8 | uint32_t(right.b));
    ASSERT_EQ(CreateSoftImage(4, 2, &format, stretched.get()), 0);
    ASSERT_EQ(StretchImageRect(0, 0, 2, 1, source.get(), 0, 0, 4, 2, stretched.get(), 0), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(RawPixel(stretched.image, x, y), x < 2 ? left.a2r10g10b10 : right.a2r10g10b10)
                << x << "," << y;
}

// The key 0xFF00FF packed into 10-bit channels is red and blue 0x3FF: that pixel gets alpha 0, a pixel one
// step of red below it keeps full alpha, both on the same layout and through the general path into ARGB8.
TEST(WideChannels, KeyToAlphaMatchesTenBitPixelsOfTheKey) {
    const ColorFormat source = X2R10G10B10();
    const uint32_t pixels[3] = {0xFFF003FF, 0xFFF00000, 0xFFE003FF};
    const struct {
        ColorFormat destination;
        uint32_t expected[3];
    } cases[] = {
        {A2R10G10B10(), {0x3FF003FF, 0xFFF00000, 0xFFE003FF}},
        {FormatArgb8(), {0x00FF00FF, 0xFFFF0000, 0xFFFF00FF}},
    };
    for (const auto& c : cases) {
        uint32_t out[3] = {};
        RECT row{0, 0, 3, 1};
        ASSERT_EQ(ConvertPixelFormatBlit(out, 12, &c.destination, pixels, 12, &source, nullptr, 0, nullptr, 0,
                                         0, &row, 0, 1, 0xFF00FF, 0, 0, 0, 0, 0),
                  0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.expected[i])
                << "into " << int(c.destination.redWidth) << "-bit red, pixel " << i;
    }
}

}  // namespace
