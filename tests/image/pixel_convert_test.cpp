/*
 * Tests ConvertPixelFormatBlit and BlitImageRect by filling small pixel buffers in chosen colour
 * formats, converting them, and comparing raw destination values with values worked out by hand.
 * Buffer pads every row, and Convert spreads a Buffer pair plus an Options set over the blit
 * function's long argument list. A table covers each dedicated conversion loop, and a randomised
 * test checks those loops against RunGeneralConvert on the same input. The remaining tests cover
 * the general path's widening and narrowing, both dither modes, empty rectangles, palette copy and
 * remap, mirroring, key skipping, key to alpha, alpha images, and BlitImageRect's clipping and
 * block decoding.
 */
#include "engine/image/pixel_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/image/image_memory.h"
#include "engine/image/pixel_convert_internal.h"
#include "engine/image/soft_image.h"
#include "tests/image/image_test_util.h"

namespace {

struct Buffer {
    ColorFormat f;
    int w, h, pitch;
    std::vector<uint8_t> bytes;
    Buffer(const ColorFormat& format, int width, int height, uint8_t fill = 0)
        : f(format), w(width), h(height), pitch(width * format.pixelBytes + 4), bytes(pitch * height, fill) {}
    uint8_t* At(int x, int y) { return bytes.data() + y * pitch + x * f.pixelBytes; }
    uint32_t Get(int x, int y) { return ReadPixelValue(At(x, y), f.pixelBytes); }
    void Set(int x, int y, uint32_t v) { WritePixelValue(At(x, y), f.pixelBytes, v); }
};

struct Options {
    // Every option defaults to 0, which asks for a plain conversion.
    int mirror = 0, keyToAlpha = 0;
    uint32_t key = 0;
    int dither = 0, alphaOnly = 0, alphaFromRed = 0, skipKey = 0, remap = 0;
};

int Convert(Buffer& dst, Buffer& src, const Options& o, RECT rect, int destX = 0, int destY = 0,
            Buffer* alpha = nullptr) {
    // Without an alpha buffer, a null pointer, pitch 0 and a null format are passed. The trailing
    // flags follow the order of the Options fields.
    return ConvertPixelFormatBlit(dst.bytes.data(), dst.pitch, &dst.f, src.bytes.data(), src.pitch, &src.f,
                                  alpha ? alpha->bytes.data() : nullptr, alpha ? alpha->pitch : 0,
                                  alpha ? &alpha->f : nullptr, destX, destY, &rect, o.mirror, o.keyToAlpha,
                                  o.key, o.dither, o.alphaOnly, o.alphaFromRed, o.skipKey, o.remap);
}

RECT Whole(const Buffer& b) {
    // RECT is left, top, right, bottom with right and bottom exclusive, so the whole buffer is {0,
    // 0, width, height}.
    return RECT{0, 0, b.w, b.h};
}

// A palette whose entry i is a distinct colour with alpha 0.
ColorFormat Palette8() {
    ColorFormat f{};
    SetColorFormatPalette8(&f);
    // The three colour fields take i*7, 255-i and i*13+5, each wrapping at 256. For entry 40 that
    // gives 0x18, 0xD7 and 0x0D. Alpha 0 lets the tests tell a copied palette alpha from one the
    // conversion sets.
    for (int i = 0; i < 256; ++i)
        f.palette[i] = PaletteEntry{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 5), 0};
    return f;
}

uint32_t PaletteArgb(const ColorFormat& f, int i) {
    const PaletteEntry& e = f.palette[i];
    // Packs an entry as 0xAARRGGBB, so entry 40 gives e = 0x000DD718.
    return e.blue | e.green << 8 | e.red << 16 | uint32_t(e.alpha) << 24;
}

// ---- One case per row of the dedicated loops, with the value each row's rule gives.

struct LoopCase {
    const char* name;
    ColorFormat src, dst;
    int keyToAlpha;
    uint32_t key;
    uint32_t in;        // raw source value (an index for 8-bit sources)
    uint32_t expected;  // raw destination value
};

std::vector<LoopCase> LoopCases() {
    ColorFormat pal = Palette8();
    uint32_t e = PaletteArgb(pal, 40);  // red 0x0D, green 0xD7, blue 0x18
    // Takes the top 5, 6 and 5 bits of red, green and blue. For entry 40 that is 1<<11 | 53<<5 | 3
    // = 0x0EA3.
    uint32_t e565 = (e >> 8 & 0xF800) | (e >> 5 & 0x7E0) | (e >> 3 & 0x1F);
    // Takes the top 5 bits of each channel. For entry 40 that is 1<<10 | 26<<5 | 3 = 0x0743.
    uint32_t e555 = (e >> 9 & 0x7C00) | (e >> 6 & 0x3E0) | (e >> 3 & 0x1F);
    // The alpha mask covers only bits 24 to 27, yet the rgb24->32 row expects the whole top byte
    // set to 0xFF.
    ColorFormat rgb32a = MaskFormat(32, 0xFF0000, 0xFF00, 0xFF, 0x0F000000);
    // The expected values follow each loop's own rule. Narrowing keeps the top bits: rgb24
    // 0x123456 to 555 is 2<<10 | 6<<5 | 10 = 0x08CA. Unkeyed 555 and xrgb targets get the top bit
    // or byte set. In keyed rows, a source equal to the key gets the alpha bits clear and any
    // other value gets them set, as 0x08CA against 0x88CA.
    return {
        {"8->565", pal, Format565(), 0, 0, 40, e565},
        {"8->555", pal, FormatX555(), 0, 0, 40, e555 | 0x8000},
        {"8->xrgb", pal, FormatXrgb8(), 0, 0, 40, e | 0xFF000000},
        {"rgb24->565", FormatRgb24(), Format565(), 0, 0, 0xF8FCF8, 0xFFFF},
        {"rgb24->565b", FormatRgb24(), Format565(), 0, 0, 0x123456,
         (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3},
        {"rgb24->555", FormatRgb24(), FormatX555(), 0, 0, 0x123456,
         (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | 0x56 >> 3 | 0x8000},
        {"rgb24->32", FormatRgb24(), rgb32a, 0, 0, 0x123456, 0xFF123456},
        {"xrgb->565", FormatXrgb8(), Format565(), 0, 0, 0x77123456,
         (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3},
        {"565->rgb24", Format565(), FormatRgb24(), 0, 0, 0xFFFF, 0xF8FCF8},
        {"565->xrgb", Format565(), FormatXrgb8(), 0, 0, 0xFFFF, 0x00F8FCF8},
        {"565->555", Format565(), FormatX555(), 0, 0, 0xFFFF, 0x7FFF},
        {"565->555b", Format565(), FormatX555(), 0, 0, 0x8421, 0x4201},
        {"555->565", FormatX555(), Format565(), 0, 0, 0x7FFF, 0xFFFF},
        {"555->565b", FormatX555(), Format565(), 0, 0, 0x0421, 0x0861},
        {"8->a555 key", pal, FormatA1555(), 1, e & 0xFFFFFF, 40, e555},
        {"8->a555 other", pal, FormatA1555(), 1, 0x123456, 40, e555 | 0x8000},
        {"8->argb key", pal, FormatArgb8(), 1, e & 0xFFFFFF, 40, e},
        {"8->argb other", pal, FormatArgb8(), 1, 0x123456, 40, e | 0xFF000000},
        {"rgb24->a555 key", FormatRgb24(), FormatA1555(), 1, 0x123456, 0x123456, 0x08CA},
        {"rgb24->a555 other", FormatRgb24(), FormatA1555(), 1, 0x123457, 0x123456, 0x88CA},
        {"rgb24->argb key", FormatRgb24(), FormatArgb8(), 1, 0x123456, 0x123456, 0x00123456},
        {"rgb24->argb other", FormatRgb24(), FormatArgb8(), 1, 0x654321, 0x123456, 0xFF123456},
        // 565 keyed rows compare in 5-5-5: the key (0xF8, 0xFC, 0xF8) reduces to 0x7FFF.
        {"565->a555 key", Format565(), FormatA1555(), 1, 0xF8FCF8, 0xFFFF, 0x7FFF},
        {"565->a555 key lsb", Format565(), FormatA1555(), 1, 0xF8F8F8, 0xFFDF, 0x7FFF},  // green LSB ignored
        {"565->a555 other", Format565(), FormatA1555(), 1, 0x000000, 0xFFFF, 0xFFFF},
        {"565->argb key", Format565(), FormatArgb8(), 1, 0xF8FCF8, 0xFFFF, 0x00F8FCF8},
        {"565->argb other", Format565(), FormatArgb8(), 1, 0x000000, 0xFFFF, 0xFFF8FCF8},
    };
}

// Each case converts two equal pixels, so a wrong second value shows a loop that steps by the
// wrong pixel size.
TEST(ConvertPixelFormatBlit, DedicatedLoopRows) {
    for (const LoopCase& c : LoopCases()) {
        SCOPED_TRACE(c.name);
        Buffer src(c.src, 2, 1);
        // Prefilled with 0xCD, so an alpha or fill bit the loop fails to write leaves a visible
        // wrong value.
        Buffer dst(c.dst, 2, 1, 0xCD);
        src.Set(0, 0, c.in);
        src.Set(1, 0, c.in);
        Options o;
        o.keyToAlpha = c.keyToAlpha;
        o.key = c.key;
        // Non-palette destinations expect 0; palette copies return an index instead, as tested
        // further down.
        ASSERT_EQ(Convert(dst, src, o, Whole(src)), 0);
        EXPECT_EQ(dst.Get(0, 0), c.expected) << std::hex << dst.Get(0, 0);
        EXPECT_EQ(dst.Get(1, 0), c.expected);
    }
}

// The dedicated loops give the general path's result wherever the general path's rules give the same
// value (all narrowing rows and the keyed rows with an exact key).
TEST(ConvertPixelFormatBlit, DedicatedLoopsEqualTheGeneralPath) {
    ColorFormat pal = Palette8();
    struct Pair {
        const char* name;
        ColorFormat src, dst;
        int keyToAlpha;
    };
    const Pair pairs[] = {
        {"8->565", pal, Format565(), 0},
        {"8->555", pal, FormatX555(), 0},
        {"8->xrgb", pal, FormatXrgb8(), 0},
        {"rgb24->565", FormatRgb24(), Format565(), 0},
        {"rgb24->555", FormatRgb24(), FormatX555(), 0},
        {"rgb24->argb", FormatRgb24(), FormatArgb8(), 0},
        {"rgb24->xrgb", FormatRgb24(), FormatXrgb8(), 0},
        {"xrgb->565", FormatXrgb8(), Format565(), 0},
        {"8->a555 keyed", pal, FormatA1555(), 1},
        {"8->argb keyed", pal, FormatArgb8(), 1},
        {"rgb24->a555 keyed", FormatRgb24(), FormatA1555(), 1},
        {"rgb24->argb keyed", FormatRgb24(), FormatArgb8(), 1},
    };
    std::mt19937 rng(7);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        Buffer src(p.src, 16, 8);
        // Seed 7 makes the random source repeatable. Fill and padding bytes get random values too.
        for (auto& b : src.bytes) b = uint8_t(rng());
        // The key is taken from the pixel at column 3, so at least one source pixel matches it
        // exactly and the keyed branch runs. For 8-bit sources, byte 3 is that pixel's index. Only
        // the low 24 bits are kept.
        uint32_t key =
            p.src.bitDepth == 8 ? PaletteArgb(pal, src.bytes[3]) & 0xFFFFFF : src.Get(3, 0) & 0xFFFFFF;
        // Both destinations start with the same fill, so bytes that neither path writes still
        // compare equal.
        Buffer viaLoop(p.dst, 16, 8, 0x11), viaGeneral(p.dst, 16, 8, 0x11);
        Options o;
        o.keyToAlpha = p.keyToAlpha;
        o.key = key;
        RECT rect{2, 1, 14, 8};
        // The rectangle is a 12x7 area of the source, written with its corner at destination
        // column 1.
        ASSERT_EQ(Convert(viaLoop, src, o, rect, 1, 0), 0);

        // Built by hand from the same buffers, rectangle origin and size as the Convert call
        // above, with no alpha image.
        BlitRegion region{viaGeneral.bytes.data(),
                          viaGeneral.pitch,
                          src.bytes.data(),
                          src.pitch,
                          nullptr,
                          0,
                          1,
                          0,
                          rect.left,
                          rect.top,
                          rect.right - rect.left,
                          rect.bottom - rect.top};
        BlitOptions bo{};
        bo.keyToAlpha = p.keyToAlpha;
        bo.keyColor = key;
        ColorFormat none{};
        RunGeneralConvert(region, p.dst, p.src, none, bo);
        // Whole byte vectors are compared, padding and unwritten pixels included.
        EXPECT_EQ(viaLoop.bytes, viaGeneral.bytes);
    }
}

// ---- The general path and the decision steps.

TEST(ConvertPixelFormatBlit, GeneralPathWidensWithFullRangeAndFullAlpha) {
    Buffer src(Format565(), 1, 1);
    src.Set(0, 0, 0xFFFF);
    Buffer argb(FormatArgb8(), 1, 1), xrgb(FormatXrgb8(), 1, 1);
    ASSERT_EQ(Convert(argb, src, {}, Whole(src)), 0);
    // The general path widens to the full range and sets full alpha, so white 565 becomes
    // 0xFFFFFFFF.
    EXPECT_EQ(argb.Get(0, 0), 0xFFFFFFFFu);
    ASSERT_EQ(Convert(xrgb, src, {}, Whole(src)), 0);
    EXPECT_EQ(xrgb.Get(0, 0), 0x00F8FCF8u);  // the dedicated loop: no bit replication
    src.Set(0, 0, 0x8410);                   // 16, 32, 16
    Convert(argb, src, {}, Whole(src));
    // The general path scales each channel up with integer division: red 16*255/31 = 131 (0x83)
    // and green 32*255/63 = 129 (0x81).
    EXPECT_EQ(argb.Get(0, 0), 0xFF838183u);
}

TEST(ConvertPixelFormatBlit, GeneralPathNarrowsAlphaAndClampsAndAddsFill) {
    Buffer src(FormatArgb8(), 3, 1);
    src.Set(0, 0, 0x80FF0000);
    src.Set(1, 0, 0x7F00FF00);
    src.Set(2, 0, 0xFF0000FF);
    Buffer dst(FormatA1555(), 3, 1);
    ASSERT_EQ(Convert(dst, src, {}, Whole(src)), 0);
    // Only the top bit of alpha survives narrowing to one bit, so 0x80 sets it and 0x7F clears it.
    EXPECT_EQ(dst.Get(0, 0), 0x8000u | 0x7C00u);
    EXPECT_EQ(dst.Get(1, 0), 0x03E0u);
    EXPECT_EQ(dst.Get(2, 0), 0x801Fu);
    Buffer x555(FormatX555(), 3, 1), rgb(FormatRgb24(), 3, 1);
    Convert(x555, src, {}, Whole(src));
    EXPECT_EQ(x555.Get(1, 0), 0x83E0u);  // fill bit of 16-bit targets
    Convert(rgb, src, {}, Whole(src));
    // The 24-bit target drops alpha and keeps the colour bytes.
    EXPECT_EQ(rgb.Get(0, 0), 0xFF0000u);
}

TEST(ConvertPixelFormatBlit, ErrorCarryDitherAlternates) {
    Buffer src(FormatXrgb8(), 8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) src.Set(x, y, 0x04);
    Buffer dst(FormatX555(), 8, 2);
    Options o;
    o.dither = PIXEL_DITHER_ERROR_CARRY;
    ASSERT_EQ(Convert(dst, src, o, Whole(src)), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.Get(x, y) & 0x1F, uint32_t(x % 2)) << x << "," << y;  // carried across rows
}

// The carried bits add a unit only once they exceed the dropped bits' maximum (7 for 8 to 5 bits): a sum of
// exactly 7 is carried on whole. Blue 0x10 | low is 2 in five bits, plus the unit.
TEST(ConvertPixelFormatBlit, ErrorCarryAddsAUnitOnlyAboveTheDroppedMaximum) {
    const struct {
        uint32_t low;
        uint32_t units[8];
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 1}},  // sums 1 .. 7 carried, 8 gives the unit
        {3, {0, 0, 1, 0, 0, 1, 0, 1}},  // 3, 6, 9, 4, 7, 10, 5, 8
        {7, {0, 1, 1, 1, 1, 1, 1, 1}},  // 7, then 14, 13, 12 ... 8
    };
    for (const auto& c : cases) {
        Buffer src(FormatXrgb8(), 8, 1);
        // 0x10 keeps the blue value at 2 in five bits; low supplies the dropped bits that are
        // carried.
        for (int x = 0; x < 8; ++x) src.Set(x, 0, 0x10 | c.low);
        Buffer dst(FormatX555(), 8, 1);
        Options o;
        o.dither = PIXEL_DITHER_ERROR_CARRY;
        ASSERT_EQ(Convert(dst, src, o, Whole(src)), 0);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.Get(x, 0) & 0x1F, 2u + c.units[x]) << "low " << c.low << " at " << x;
    }
}

TEST(ConvertPixelFormatBlit, OrderedDitherFollowsTheMatrix) {
    const int matrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (uint32_t low : {1u, 4u, 7u}) {
        SCOPED_TRACE(low);
        Buffer src(FormatXrgb8(), 6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) src.Set(x, y, 0x10 | low);
        Buffer dst(FormatX555(), 6, 5);
        Options o;
        o.dither = PIXEL_DITHER_ORDERED;
        RECT rect{1, 1, 6, 5};  // the matrix is indexed from the rectangle's corner
        ASSERT_EQ(Convert(dst, src, o, rect), 0);
        // The 5x4 rectangle lands at destination (0, 0), so destination coordinates index the
        // matrix directly.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The threshold is the matrix entry halved, 0 to 7, and a pixel gets the unit when
                // its dropped bits exceed it. Entry 9 gives 4, so low 4 gets no unit there but low
                // 7 does.
                uint32_t threshold = (8 * matrix[(x & 3) + (y & 3) * 4]) >> 4;
                EXPECT_EQ(dst.Get(x, y) & 0x1F, 2u + (threshold < low ? 1u : 0u)) << x << "," << y;
            }
    }
}

TEST(ConvertPixelFormatBlit, DitherClampsAtTheChannelMaximum) {
    Buffer src(FormatXrgb8(), 4, 1);
    for (int x = 0; x < 4; ++x) src.Set(x, 0, 0xFFFFFF);
    Buffer dst(FormatX555(), 4, 1);
    Options o;
    o.dither = PIXEL_DITHER_ERROR_CARRY;
    Convert(dst, src, o, Whole(src));
    // Every channel is already at 31. Adding a dither unit would overflow, so the channels stay at
    // 31 and the fill bit stays set.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, 0), 0xFFFFu);
}

TEST(ConvertPixelFormatBlit, EmptyRectanglesAreRefused) {
    Buffer src(FormatXrgb8(), 2, 2), dst(FormatXrgb8(), 2, 2, 0x33);
    // Zero width, zero height, right before left and bottom above top are each refused with -1.
    const RECT rects[] = {{0, 0, 0, 2}, {0, 0, 2, 0}, {1, 0, 0, 2}, {0, 2, 2, 1}};
    for (const RECT& r : rects) {
        EXPECT_EQ(Convert(dst, src, {}, r), -1);
        // A refused call writes nothing, so every byte keeps the 0x33 fill.
        for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x33);
    }
}

TEST(ConvertPixelFormatBlit, PaletteCopyReturnsHighestIndexAndRemapUsesNearestEntry) {
    ColorFormat grey = FormatGrey8();
    Buffer src(grey, 3, 2), dst(grey, 3, 2);
    // 200 is not the last index and 199 follows it, so the return value must be the highest index,
    // not the last one written.
    const uint8_t idx[6] = {5, 200, 17, 0, 42, 199};
    for (int i = 0; i < 6; ++i) src.Set(i % 3, i / 3, idx[i]);
    EXPECT_EQ(Convert(dst, src, {}, Whole(src)), 200);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.Get(i % 3, i / 3), idx[i]);

    ColorFormat inverted = grey;
    for (int i = 0; i < 256; ++i)
        inverted.palette[i] = PaletteEntry{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    Buffer remapped(inverted, 3, 2);
    Options o;
    o.remap = 1;
    EXPECT_EQ(Convert(remapped, src, o, Whole(src)), 0);
    // Remapping looks up each source colour in the inverted palette, where the nearest entry to
    // index i is 255-i. Remapping returns 0 rather than an index.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(remapped.Get(i % 3, i / 3), 255u - idx[i]);
    // Without remapping the indices are copied.
    EXPECT_EQ(Convert(remapped, src, {}, Whole(src)), 200);
    EXPECT_EQ(remapped.Get(1, 0), 200u);
}

TEST(ConvertPixelFormatBlit, NonPaletteIntoPaletteTakesTheNearestIndexMirroredOrNot) {
    ColorFormat grey = FormatGrey8();
    Buffer src(Format565(), 3, 1);
    src.Set(0, 0, 0x0000);
    src.Set(1, 0, 0xFFFF);
    src.Set(2, 0, 0x8410);  // widened to 131, 129, 131
    Buffer dst(grey, 3, 1), mirrored(grey, 3, 1);
    EXPECT_EQ(Convert(dst, src, {}, Whole(src)), 0);
    EXPECT_EQ(dst.Get(0, 0), 0u);
    EXPECT_EQ(dst.Get(1, 0), 255u);
    EXPECT_EQ(dst.Get(2, 0), 130u);
    Options o;
    o.mirror = 1;
    EXPECT_EQ(Convert(mirrored, src, o, Whole(src)), 0);
    EXPECT_EQ(mirrored.Get(2, 0), 0u);
    EXPECT_EQ(mirrored.Get(1, 0), 255u);
    // Mirroring reverses the columns of the row, so the mid-grey pixel written to column 2 without
    // the mirror lands in column 0.
    EXPECT_EQ(mirrored.Get(0, 0), 130u);
}

TEST(ConvertPixelFormatBlit, MirrorWritesRowsRightToLeft) {
    for (const ColorFormat& f : {FormatXrgb8(), Format565()}) {
        Buffer src(FormatXrgb8(), 4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) src.Set(x, y, 0x100000 * (y + 1) + 0x800 * x + 0x10);
        Buffer plain(f, 6, 3), mirrored(f, 6, 3);
        Options o;
        o.mirror = 1;
        Convert(plain, src, {}, Whole(src), 1, 1);
        Convert(mirrored, src, o, Whole(src), 1, 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(mirrored.Get(1 + x, 1 + y), plain.Get(1 + 3 - x, 1 + y));
        // The 4-wide row sits at columns 1 to 4 of a 6-wide buffer, so columns 0 and 5 keep the
        // zero fill.
        EXPECT_EQ(mirrored.Get(0, 1), 0u);
        EXPECT_EQ(mirrored.Get(5, 1), 0u);
    }
    Buffer one(FormatArgb8(), 1, 1), dst(FormatArgb8(), 4, 4);
    one.Set(0, 0, 0x12345678);
    Options o;
    o.mirror = 1;
    Convert(dst, one, o, Whole(one), 2, 3);
    // A one-pixel rectangle mirrors onto its own destination corner.
    EXPECT_EQ(dst.Get(2, 3), 0x12345678u);
}

TEST(ConvertPixelFormatBlit, SkipKeyLeavesKeyPixelsUntouched) {
    // Same layout, 24-bit: the key's low 24 bits count.
    Buffer src(FormatRgb24(), 3, 1);
    src.Set(0, 0, 0x112233);
    src.Set(1, 0, 0xABCDEF);
    src.Set(2, 0, 0x445566);
    Options o;
    o.skipKey = 1;
    o.key = 0xFFABCDEF;
    Buffer same(FormatRgb24(), 3, 1, 0x77);
    Convert(same, src, o, Whole(src));
    EXPECT_EQ(same.Get(0, 0), 0x112233u);
    // The matched pixel is skipped and keeps the 0x77 fill.
    EXPECT_EQ(same.Get(1, 0), 0x777777u);
    EXPECT_EQ(same.Get(2, 0), 0x445566u);
    // XRGB8 into ARGB8: its own loop, written pixels get full alpha.
    Buffer xsrc(FormatXrgb8(), 3, 1);
    xsrc.Set(0, 0, 0x00112233);
    // The fill byte 0x12 is ignored in matching, so this pixel still counts as the key.
    xsrc.Set(1, 0, 0x12ABCDEF);
    xsrc.Set(2, 0, 0x00445566);
    Buffer argb(FormatArgb8(), 3, 1, 0x77);
    o.key = 0xABCDEF;
    Convert(argb, xsrc, o, Whole(xsrc));
    EXPECT_EQ(argb.Get(0, 0), 0xFF112233u);
    // The skipped pixel keeps the fill in all four bytes, alpha included.
    EXPECT_EQ(argb.Get(1, 0), 0x77777777u);
    // General path: 565 source key compared on the masked raw value.
    Buffer s565(Format565(), 2, 1);
    s565.Set(0, 0, 0xF800);
    s565.Set(1, 0, 0x001F);
    Buffer x(FormatXrgb8(), 2, 1, 0x77);
    o.key = 0xFFFFF800;  // cut to 16 bits
    Convert(x, s565, o, Whole(s565));
    EXPECT_EQ(x.Get(0, 0), 0x77777777u);
    // Blue 0x1F widens to 0xFF, and the top byte is 0xFF here, unlike the 0x00 the dedicated
    // 565->xrgb loop writes.
    EXPECT_EQ(x.Get(1, 0), 0xFF0000FFu);
    // Mirror turns the skip key off.
    o.mirror = 1;
    Buffer m(FormatRgb24(), 3, 1, 0x77);
    Convert(m, src, o, Whole(src));
    // With mirroring on, the middle key pixel is converted like any other, and its column is
    // unchanged for a 3-wide row.
    EXPECT_EQ(m.Get(1, 0), 0xABCDEFu);
}

TEST(ConvertPixelFormatBlit, KeyToAlphaSameLayoutAndGeneral) {
    Buffer src(FormatXrgb8(), 3, 1);
    src.Set(0, 0, 0xFF00FF00);
    src.Set(1, 0, 0x00FF00FF);  // the key, fill byte clear
    src.Set(2, 0, 0xFFFF00FF);  // the key with the fill byte set
    Options o;
    o.keyToAlpha = 1;
    o.key = 0xFF00FF;
    Buffer dst(FormatArgb8(), 3, 1);
    Convert(dst, src, o, Whole(src));
    EXPECT_EQ(dst.Get(0, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.Get(1, 0), 0x00FF00FFu);
    // Both key pixels get alpha 0 and keep their colour bits, whatever the source fill byte held.
    EXPECT_EQ(dst.Get(2, 0), 0x00FF00FFu);
    // General path (565 source into 4-4-4-4): the key's 565 channels against the source channels.
    ColorFormat f4444 = MaskFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    Buffer s(Format565(), 2, 1);
    s.Set(0, 0, 0xF81F);
    s.Set(1, 0, 0xF800);
    Buffer d(f4444, 2, 1);
    Convert(d, s, o, Whole(s));
    // Key 0xFF00FF reduces to 565 channels (31, 0, 31), which match 0xF81F. That pixel gets alpha
    // 0 with red and blue at 15, while 0xF800 gets full alpha: 0xFF00.
    EXPECT_EQ(d.Get(0, 0), 0x0F0Fu);
    EXPECT_EQ(d.Get(1, 0), 0xFF00u);
    // A source with alpha turns key to alpha off.
    Buffer a(FormatArgb8(), 1, 1), out(FormatArgb8(), 1, 1);
    a.Set(0, 0, 0x80FF00FF);
    Convert(out, a, o, Whole(a));
    // The source alpha 0x80 passes through untouched.
    EXPECT_EQ(out.Get(0, 0), 0x80FF00FFu);
}

TEST(ConvertPixelFormatBlit, AlphaImageAlphaOnlyAndAlphaFromRed) {
    Buffer src(FormatXrgb8(), 2, 1);
    src.Set(0, 0, 0x00102030);
    src.Set(1, 0, 0x00405060);
    Buffer alpha(FormatGrey8(), 2, 1);
    alpha.Set(0, 0, 0x80);
    alpha.Set(1, 0, 0x11);
    Buffer dst(FormatArgb8(), 2, 1);
    // The grey index of each alpha pixel becomes the destination alpha byte.
    Convert(dst, src, {}, Whole(src), 0, 0, &alpha);
    EXPECT_EQ(dst.Get(0, 0), 0x80102030u);
    EXPECT_EQ(dst.Get(1, 0), 0x11405060u);
    Buffer d4444(MaskFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 2, 1);
    Convert(d4444, src, {}, Whole(src), 0, 0, &alpha);
    // In 4-4-4-4 each channel keeps its top 4 bits: alpha 0x80, red 0x10, green 0x20 and blue 0x30
    // give 0x8123.
    EXPECT_EQ(d4444.Get(0, 0), 0x8123u);

    Options o;
    o.alphaOnly = 1;
    Convert(dst, src, o, Whole(src), 0, 0, &alpha);
    // With alphaOnly, the colour channels come out 0 and only the alpha image's value is written.
    EXPECT_EQ(dst.Get(0, 0), 0x80000000u);
    Options red;
    red.alphaFromRed = 1;
    // No alpha image is passed here; red 0x40 becomes the alpha of the second pixel.
    Convert(dst, src, red, Whole(src));
    EXPECT_EQ(dst.Get(1, 0), 0x40405060u);
}

// ---- BlitImageRect

TEST(BlitImageRect, ClipsInOrderAndCopiesTheRest) {
    struct Case {
        int sx, sy, w, h, dx, dy;
        // expected source rect copied and destination corner (w or h 0: nothing)
        int esx, esy, ew, eh, edx, edy;
    };
    // Take {-3,0,6,2,1,1}: the three columns left of the source are cut, leaving 3x2 from (0,0),
    // and the destination corner moves right by 3 to (4,1). In {1,1,4,4,-2,-1}, the destination
    // overhang moves the source corner to (3,2) and leaves 2x3 at (0,0). A width of 0 means
    // nothing is copied, as with a destination corner at x 8, the destination's width.
    const Case cases[] = {
        {-3, 0, 6, 2, 1, 1, 0, 0, 3, 2, 4, 1},  {0, -2, 3, 4, 0, 0, 0, 0, 3, 2, 0, 2},
        {1, 1, 4, 4, -2, -1, 3, 2, 2, 3, 0, 0}, {0, 0, 10, 10, 5, 3, 0, 0, 3, 3, 5, 3},
        {2, 3, 10, 10, 0, 0, 2, 3, 4, 2, 0, 0}, {0, 0, 2, 2, 8, 0, 0, 0, 0, 0, 0, 0},
        {-8, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0},  {-2, -2, 8, 8, -1, -1, 0, 0, 6, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " -> " << c.dx << "," << c.dy);
        ScopedImage src, dst;
        ASSERT_EQ(CreateSoftImageXrgb8(6, 5, src.get()), 0);
        ASSERT_EQ(CreateSoftImageXrgb8(8, 6, dst.get()), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) PutRawPixel(src.image, x, y, 0xFF000000u | (y << 8) | x | 0x8080);
        // Clears whole rows, pitch padding included.
        std::memset(dst->pixels, 0, dst->pitch * 6);
        // The blit returns 0 even when clipping leaves nothing to copy.
        EXPECT_EQ(BlitImageRect(c.sx, c.sy, c.w, c.h, c.dx, c.dy, src.get(), dst.get()), 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= c.edx && x < c.edx + c.ew && y >= c.edy && y < c.edy + c.eh;
                uint32_t want = inside ? RawPixel(src.image, c.esx + x - c.edx, c.esy + y - c.edy) : 0;
                ASSERT_EQ(RawPixel(dst.image, x, y), want) << x << "," << y;
            }
    }
}

TEST(BlitImageRect, ConvertsFormatsAndDecodesBlocks) {
    ScopedImage src, dst;
    ColorFormat f565 = Format565();
    ASSERT_EQ(CreateSoftImage(2, 2, &f565, src.get()), 0);
    ASSERT_EQ(CreateSoftImageArgb8(2, 2, dst.get()), 0);
    for (int i = 0; i < 4; ++i) PutRawPixel(src.image, i % 2, i / 2, 0xFFFF);
    // Like the general path, BlitImageRect widens white 565 to full range with full alpha.
    EXPECT_EQ(BlitImageRect(0, 0, 2, 2, 0, 0, src.get(), dst.get()), 0);
    EXPECT_EQ(RawPixel(dst.image, 1, 1), 0xFFFFFFFFu);

    ScopedImage dxt;
    dxt->format = FormatArgb8();
    dxt->format.formatCode = COLOR_FORMAT_DXT1;
    // A 4x4 DXT1 image is one block, and its 8 zeroed bytes are the whole pixel data.
    dxt->width = dxt->height = 4;
    dxt->pixels = ImageAllocZeroed(8);  // equal black endpoints, index 0: opaque black
    EXPECT_EQ(BlitImageRect(0, 0, 4, 4, 0, 0, dxt.get(), dst.get()), 0);
    // After the blit, the source's formatCode reads 0, so the block image is changed as well as
    // the destination.
    EXPECT_EQ(dxt->format.formatCode, 0);
    EXPECT_EQ(RawPixel(dst.image, 1, 1), 0xFF000000u);
}

}  // namespace
