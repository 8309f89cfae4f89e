// Every kind of bitmap the BMP reader hands to GDI, drawn into a top-down 24-bit DIB section: one
// picture in each encoding gives the same pixels. Channels narrower than 8 bits are widened by
// repeating their top bits (5-bit v -> v << 3 | v >> 2), so 0 stays 0 and the maximum becomes 255.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi32.h"
#include "platform/user/user_test_support.h"

namespace {

// A memory DC with a top-down 24-bit section; reads pixels back as 0xRRGGBB.
class Rgb24Target {
  public:
    // Each row is padded to a multiple of 4 bytes, so a 2-pixel row takes 8 bytes (6 rounded up)
    // and a 64-pixel row takes 192.
    Rgb24Target(int width, int height) : pitch_((width * 3 + 3) / 4 * 4) {
        BITMAPINFO info{};
        // The negative height makes the section top-down, so row 0 of bits_ is the top row and At
        // can index y * pitch_ with no flip.
        info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        // The DC's previous object is kept so the destructor can select it back before deleting
        // the section.
        old_ = SelectObject(dc_, section_);
    }
    // Teardown runs in reverse: the section is deselected before it is deleted, and the DC is
    // deleted last.
    ~Rgb24Target() {
        SelectObject(dc_, old_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    int Draw(const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits, int width, int height) {
        return SetDIBitsToDevice(dc_, 0, 0, width, height, 0, 0, 0, height, bits.data(),
                                 reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    }
    uint32_t At(int x, int y) const {
        // Section pixels are stored blue, green, red, so p[2] is red and goes to the top byte of
        // the 0xRRGGBB result.
        const uint8_t* p = static_cast<const uint8_t*>(bits_) + y * pitch_ + 3 * x;
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }

  private:
    int pitch_;
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

// Builds a BITMAPINFOHEADER followed by 4 bytes per table entry: palette colours for depths up to
// 8, or the red, green and blue masks for BI_BITFIELDS.
std::vector<uint8_t> Info(int width, int height, int bits, DWORD compression, std::vector<uint32_t> table,
                          DWORD sizeImage = 0) {
    // 40 is the header's size; a positive height means bottom-up rows, a negative one top-down;
    // sizeImage is passed only for the RLE cases.
    BITMAPINFOHEADER header{40, width, height, 1, static_cast<WORD>(bits), compression, sizeImage,
                            0,  0,     0,      0};
    // A palette shorter than 2^bits entries is announced, as a BMP file's header does.
    if (bits <= 8) header.biClrUsed = static_cast<DWORD>(table.size());
    std::vector<uint8_t> out(sizeof(header) + 4 * table.size());
    std::memcpy(out.data(), &header, sizeof(header));
    // On a little-endian host a 0xRRGGBB value copies out as blue, green, red, 0, which is the
    // RGBQUAD byte order.
    if (!table.empty()) std::memcpy(out.data() + sizeof(header), table.data(), 4 * table.size());
    return out;
}

class DibToRgb24 : public ::testing::Test {
  protected:
    // Runs before and after each test, so no test sees state another one left behind.
    void SetUp() override { ResetWindowStandInForTests(); }
    void TearDown() override { ResetWindowStandInForTests(); }
};

TEST_F(DibToRgb24, EveryEncodingOfOnePictureGivesTheSamePixels) {
    // Top row: P0 P1; bottom row: P1 P1. Both colours are exact in 5-5-5 and 5-6-5.
    constexpr uint32_t P0 = 0x8400FF, P1 = 0x00FF42;
    const std::vector<uint32_t> palette = {P0, P1};
    struct Case {
        const char* what;
        std::vector<uint8_t> info, bits;
    };
    // Bytes go in blue, green, red order, as a 24-bit DIB stores them.
    auto rgb24 = [](uint32_t c) {
        return std::vector<uint8_t>{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
    };
    // Two 3-byte pixels plus two zero bytes pad the row to 8 bytes.
    auto row24 = [&](uint32_t a, uint32_t b) {
        std::vector<uint8_t> r = rgb24(a), second = rgb24(b);
        r.insert(r.end(), second.begin(), second.end());
        r.insert(r.end(), {0, 0});
        return r;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Two 4-byte pixels already fill a 4-byte-aligned row, so no padding is needed.
    auto row32 = [](uint32_t a, uint32_t b) {
        std::vector<uint8_t> r(8);
        std::memcpy(r.data(), &a, 4);
        std::memcpy(r.data() + 4, &b, 4);
        return r;
    };
    // In 5-5-5, red sits in bits 10-14, green in 5-9 and blue in 0-4: P0 is red 16 with blue 31,
    // and P1 is green 31 with blue 8.
    const uint16_t p0x555 = 16 << 10 | 31, p1x555 = 31 << 5 | 8;
    // 5-6-5 moves red to bits 11-15 and gives green 6 bits, so P1's full green is 63.
    const uint16_t p0x565 = 16 << 11 | 31, p1x565 = 63 << 5 | 8;
    // Bottom-up cases list the bottom row (P1 P1) first. 0xC0 and 0x40 are the 1-bit rows 11 and
    // 01 in their top bits. RLE8 is a run of 2 of index 1, end of line, two literal one-pixel runs
    // of 0 and 1, then end of bitmap. In RLE4, 0x01 alternates index 0 and 1, and two zero bytes
    // fill out the size of 10. The 32-bit mask case puts red in the low byte, so P0 is written as
    // 0xFF0084.
    const Case cases[] = {
        {"1 bit", Info(2, 2, 1, BI_RGB, palette), {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
        {"4 bits", Info(2, 2, 4, BI_RGB, palette), {0x11, 0, 0, 0, 0x01, 0, 0, 0}},
        {"8 bits", Info(2, 2, 8, BI_RGB, palette), {1, 1, 0, 0, 0, 1, 0, 0}},
        {"8 bits top-down", Info(2, -2, 8, BI_RGB, palette), {0, 1, 0, 0, 1, 1, 0, 0}},
        {"RLE8", Info(2, 2, 8, BI_RLE8, palette, 10), {2, 1, 0, 0, 1, 0, 1, 1, 0, 1}},
        {"RLE4", Info(2, 2, 4, BI_RLE4, palette, 10), {2, 0x11, 0, 0, 2, 0x01, 0, 1, 0, 0}},
        {"24 bits", Info(2, 2, 24, BI_RGB, {}), join(row24(P1, P1), row24(P0, P1))},
        {"24 bits top-down", Info(2, -2, 24, BI_RGB, {}), join(row24(P0, P1), row24(P1, P1))},
        {"32 bits", Info(2, 2, 32, BI_RGB, {}), join(row32(P1, P1), row32(P0, P1))},
        {"32 bits top-down", Info(2, -2, 32, BI_RGB, {}), join(row32(P0, P1), row32(P1, P1))},
        {"32-bit bit fields", Info(2, 2, 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}),
         join(row32(0x42FF00, 0x42FF00), row32(0xFF0084, 0x42FF00))},
        {"16 bits 5-5-5",
         Info(2, 2, 16, BI_RGB, {}),
         {uint8_t(p1x555), uint8_t(p1x555 >> 8), uint8_t(p1x555), uint8_t(p1x555 >> 8), uint8_t(p0x555),
          uint8_t(p0x555 >> 8), uint8_t(p1x555), uint8_t(p1x555 >> 8)}},
        {"16-bit bit fields 5-6-5",
         Info(2, -2, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}),
         {uint8_t(p0x565), uint8_t(p0x565 >> 8), uint8_t(p1x565), uint8_t(p1x565 >> 8), uint8_t(p1x565),
          uint8_t(p1x565 >> 8), uint8_t(p1x565), uint8_t(p1x565 >> 8)}},
    };
    // A new target for each case means no case can pass on pixels drawn by the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rgb24Target target(2, 2);
        // One scan line is drawn per row, so a full draw returns 2.
        ASSERT_EQ(target.Draw(c.info, c.bits, 2, 2), 2);
        EXPECT_EQ(target.At(0, 0), P0);
        EXPECT_EQ(target.At(1, 0), P1);
        EXPECT_EQ(target.At(0, 1), P1);
        EXPECT_EQ(target.At(1, 1), P1);
    }
}

TEST_F(DibToRgb24, FiveAndSixBitChannelsWidenByRepeatingTheirTopBits) {
    std::vector<uint8_t> bits555, bits565;
    // The 5-5-5 pixel uses v & 31 in every channel, so pixels 32-63 repeat 0-31, while 5-6-5 green
    // takes the whole 6-bit v.
    for (uint32_t v = 0; v < 64; ++v) {
        uint16_t p555 = static_cast<uint16_t>((v & 31) << 10 | (v & 31) << 5 | (v & 31));
        uint16_t p565 = static_cast<uint16_t>((v & 31) << 11 | v << 5 | (v & 31));
        bits555.insert(bits555.end(), {uint8_t(p555), uint8_t(p555 >> 8)});
        bits565.insert(bits565.end(), {uint8_t(p565), uint8_t(p565 >> 8)});
    }
    Rgb24Target a(64, 1), b(64, 1);
    ASSERT_EQ(a.Draw(Info(64, 1, 16, BI_RGB, {}), bits555, 64, 1), 1);
    ASSERT_EQ(b.Draw(Info(64, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}), bits565, 64, 1), 1);
    for (uint32_t v = 0; v < 64; ++v) {
        // For example, v = 16 gives 128 | 4 = 0x84, and v = 31 gives 248 | 7 = 255.
        uint32_t five = ((v & 31) << 3) | ((v & 31) >> 2);
        // For example, v = 63 gives 252 | 3 = 255, and v = 32 gives 128 | 2 = 130.
        uint32_t six = (v << 2) | (v >> 4);
        // Multiplying by 0x010101 copies the one widened value into red, green and blue.
        EXPECT_EQ(a.At(int(v), 0), five * 0x010101) << v;
        EXPECT_EQ(b.At(int(v), 0), five << 16 | six << 8 | five) << v;
    }
    EXPECT_EQ(a.At(31, 0), 0xFFFFFFu);
    EXPECT_EQ(a.At(0, 0), 0u);
}

// Bit-field masks of every width: a channel of 1 to 7 bits repeats its bits down to the eighth, a wider one
// keeps its top 8, a zero mask reads 0, and a mask with a gap reads its lowest run of bits.
TEST_F(DibToRgb24, BitFieldMasksOfAnyWidthGiveEightBitChannels) {
    struct Case {
        int bits;
        DWORD masks[3];
        uint32_t pixel;
        uint32_t expected;  // 0xRRGGBB
    };
    // Worked 6-4-2 case: pixel 0x21092 has red 100001, which widens to 10000110 = 0x86, green 1001
    // to 0x99, and blue 10 to 0xAA.
    const Case cases[] = {
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF80001, 0xFF8000},  // 10 bits: 0x3FF, 0x200, 0x001
        {32, {0xFFFF0000, 0, 0x0000FFFF}, 0x12345678, 0x120056},           // 16 bits, no green
        {32, {0x0003F000, 0x000000F0, 0x00000003}, 0x00021092, 0x8699AA},  // 6, 4, 2 bits
        {32, {0x000001FF, 0x0003FE00, 0}, 0x000201FF, 0xFF8000},           // 9 bits: 0x1FF, 0x100
        {32, {0, 0, 0}, 0xFFFFFFFF, 0x000000},
        {16, {0x0004, 0x0002, 0x0001}, 0x0005, 0xFF00FF},  // 1 bit each
        {16, {0x00E0, 0x001C, 0x0003}, 0x00A9, 0xB64955},  // 3-3-2: 101, 010, 01
        {16, {0x3F80, 0x007F, 0}, 0x207F, 0x81FF00},       // 7 bits: 1000000, 1111111
        {16, {0x0107, 0x7000, 0x0800}, 0x0100, 0x800000},  // red 0x107: bit 8 lands in bit 7 of 3-bit red
        {16, {0x0107, 0x7000, 0x0800}, 0x0805, 0xB600FF},  // red 101, blue 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, pixel 0x" << std::hex << c.pixel);
        std::vector<uint8_t> bits(4);
        // Only the pixel's own 2 or 4 bytes are copied; the 4-byte buffer also serves as the
        // padded 16-bit row.
        std::memcpy(bits.data(), &c.pixel, size_t(c.bits / 8));
        Rgb24Target target(1, 1);
        ASSERT_EQ(
            target.Draw(Info(1, 1, c.bits, BI_BITFIELDS, {c.masks[0], c.masks[1], c.masks[2]}), bits, 1, 1),
            1);
        EXPECT_EQ(target.At(0, 0), c.expected);
    }
}

TEST_F(DibToRgb24, AnythingElseDrawsNothing) {
    // 64 bytes is more than any case could read, so a refusal cannot come from short data.
    const std::vector<uint8_t> bits(64, 0x11);
    struct Case {
        const char* what;
        std::vector<uint8_t> info;
    };
    // RLE8 is refused for a 4-bit header and for a top-down one, and bit fields are refused at 24
    // bits.
    const Case cases[] = {
        {"2 bits", Info(2, 2, 2, BI_RGB, {0, 0, 0, 0})},
        {"JPEG", Info(2, 2, 24, 4, {})},
        {"RLE8 of 4 bits", Info(2, 2, 4, BI_RLE8, {0, 0}, 8)},
        {"top-down RLE8", Info(2, -2, 8, BI_RLE8, {0, 0}, 8)},
        {"bit fields of 24 bits", Info(2, 2, 24, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rgb24Target target(2, 2);
        // A refused draw returns 0 scan lines and leaves the new section black at (0, 0).
        EXPECT_EQ(target.Draw(c.info, bits, 2, 2), 0);
        EXPECT_EQ(target.At(0, 0), 0u);
    }
}

}  // namespace
