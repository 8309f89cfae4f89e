// Uploads read from DIB sections: rows in either direction, rows padded to 4 bytes, and handles that
// cannot be read.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "platform/gdi/gdi32.h"
#include "tests/graphics/handles/graphics_fixture.h"

namespace {

// At 32 bits a row is 20 bytes, already a multiple of 4, so only the 24-bit cases need padding.
constexpr int kWidth = 5, kHeight = 3;  // 5 pixels of 3 bytes make rows of 15 bytes, padded to 16

uint32_t Colour(int x, int y) {
    // Each pixel gets its own value, and it stays below 0x1000000. The largest, at x 4 and y 2, is
    // 0x50A000 + 0x002115 = 0x52C115, so three bytes hold it all and the top byte is 0.
    return 0x102000u * uint32_t(x + 1) + 0x000B07u * uint32_t(y + 1);
}

// A section filled with Colour, its rows stored top-down or bottom-up as its height's sign says.
HBITMAP MakeSection(int bits, bool topDown) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = topDown ? -kHeight : kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits_out = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_out, nullptr, 0);
    // Rounds a row's bytes up to a multiple of 4: 24 bits gives (15 + 3) / 4 * 4 = 16, and 32 bits
    // gives 20.
    const int pitch = (kWidth * bits / 8 + 3) / 4 * 4;
    for (int y = 0; y < kHeight; ++y) {
        // A bottom-up section stores image row y at memory row kHeight - 1 - y. At 24 bits, row 0
        // starts at byte 2 * 16 = 32.
        uint8_t* row = static_cast<uint8_t*>(bits_out) + (topDown ? y : kHeight - 1 - y) * pitch;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = Colour(x, y);
            // Copies c's low bits / 8 bytes. At 32 bits the fourth byte is c's top byte, 0.
            std::memcpy(row + x * bits / 8, &c, size_t(bits / 8));
        }
    }
    return bitmap;
}

class BitmapTransferTest : public GraphicsTest {
  protected:
    // A 32-bit graphic the size of the section, so the whole section fills its first tile; callers
    // require a handle above 0.
    static int MakeGraphic() {
        GraphicCreateParams params;
        FillGraphicCreateParams(&params);
        params.words[CREATE_BIT_DEPTH] = 32;
        return CreateGraphicFromParams(params, kWidth, kHeight, 0, 0, 0);
    }
};

TEST_F(BitmapTransferTest, ReadsRowsInTheirOrder) {
    struct Case {
        const char* name;
        int bits;
        bool topDown;
    };
    // Both row orders at both depths. A mistake in the bottom-up flip or the 16-byte pitch shows
    // up as pixels moved between rows.
    const Case cases[] = {{"24-bit bottom-up", 24, false},
                          {"24-bit top-down", 24, true},
                          {"32-bit bottom-up", 32, false},
                          {"32-bit top-down", 32, true}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorFormat format{};
        // The colour format is picked to match the section's depth; a mismatch is one of the
        // failures the next test expects.
        c.bits == 24 ? SetColorFormatRgb24(&format) : SetColorFormatXrgb8(&format);
        HBITMAP bitmap = MakeSection(c.bits, c.topDown);
        ASSERT_NE(bitmap, nullptr);
        const int graphic = MakeGraphic();
        ASSERT_GT(graphic, 0);
        // Copies the whole section to the texture's origin; 0 means the transfer succeeded.
        ASSERT_EQ(TransferBitmapToTextures(graphic, bitmap, nullptr, format, nullptr,
                                           RECT{0, 0, kWidth, kHeight}, 0, 0, 0, 0, 0),
                  0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(Texel(Tile(graphic, 0).texture, x, y) & 0xFFFFFF, Colour(x, y)) << x << "," << y;
        DeleteObject(bitmap);
    }
}

TEST_F(BitmapTransferTest, UnreadableSourcesFail) {
    Start();
    ColorFormat rgb24{}, xrgb{};
    SetColorFormatRgb24(&rgb24);
    SetColorFormatXrgb8(&xrgb);
    HBITMAP section = MakeSection(24, false);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const int graphic = MakeGraphic();
    ASSERT_GT(graphic, 0);
    const RECT all{0, 0, kWidth, kHeight};
    // Fails on a null handle, and on a brush handle passed where a bitmap is expected.
    EXPECT_EQ(TransferBitmapToTextures(graphic, nullptr, nullptr, rgb24, nullptr, all, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(TransferBitmapToTextures(graphic, HBITMAP(brush), nullptr, rgb24, nullptr, all, 0, 0, 0, 0, 0),
              -1);
    EXPECT_EQ(TransferBitmapToTextures(graphic, section, nullptr, xrgb, nullptr, all, 0, 0, 0, 0, 0), -1)
        << "24-bit rows read as 32-bit pixels";
    EXPECT_EQ(TransferBitmapToTextures(graphic, section, section, rgb24, nullptr, all, 0, 0, 0, 0, 0), -1)
        << "an alpha bitmap without its format";
    // The same section and graphic succeed with a matching format, so each -1 above comes from the
    // argument that was changed.
    EXPECT_EQ(TransferBitmapToTextures(graphic, section, nullptr, rgb24, nullptr, all, 0, 0, 0, 0, 0), 0);
    DeleteObject(brush);
    DeleteObject(section);
}

}  // namespace
