// TGA and DDS reader rules and refusals over hand-built files, and the two default TGA textures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/default_tga_images.h"
#include "engine/image/image_readers.h"
#include "engine/image/little_endian.h"
#include "engine/image/soft_image.h"
#include "tests/image/image_test_util.h"

namespace {

// Header fields, identifier, colour map and pixel bytes for one hand-built TGA file. The defaults
// give a 2 x 2 image of 24-bit pixels with descriptor 0x20, which the first test shows is read top
// row first and left to right, so each test changes only the fields it is about.
struct TgaSpec {
    int type = 2;
    int colorMapType = 0;
    int mapFirst = 0, mapLength = 0, mapEntryBits = 0;
    int xOrigin = 0, yOrigin = 0;
    int width = 2, height = 2, depth = 24, descriptor = 0x20;
    std::vector<uint8_t> id, map, data;
    bool footer = false;
};

// Lays out the 18-byte header with its 16-bit fields little-endian at offsets 3, 5, 8, 10, 12 and
// 14, then the identifier, colour map and pixel bytes in that order. Byte 0 holds the identifier's
// length in one byte, so identifiers must stay under 256 bytes.
std::vector<uint8_t> MakeTga(const TgaSpec& s) {
    std::vector<uint8_t> f(18);
    f[0] = static_cast<uint8_t>(s.id.size());
    f[1] = static_cast<uint8_t>(s.colorMapType);
    f[2] = static_cast<uint8_t>(s.type);
    StoreLe16(&f[3], s.mapFirst);
    StoreLe16(&f[5], s.mapLength);
    f[7] = static_cast<uint8_t>(s.mapEntryBits);
    StoreLe16(&f[8], s.xOrigin);
    StoreLe16(&f[10], s.yOrigin);
    StoreLe16(&f[12], s.width);
    StoreLe16(&f[14], s.height);
    f[16] = static_cast<uint8_t>(s.depth);
    f[17] = static_cast<uint8_t>(s.descriptor);
    for (const auto* part : {&s.id, &s.map, &s.data}) f.insert(f.end(), part->begin(), part->end());
    // The optional footer is eight zero bytes, the 17-character signature and a closing zero, 26
    // bytes in all, placed after the pixel data so a reader has to tell where the data ends.
    if (s.footer) {
        f.insert(f.end(), 8, 0);
        for (char c : std::string("TRUEVISION-XFILE.")) f.push_back(static_cast<uint8_t>(c));
        f.push_back(0);
    }
    return f;
}

// Collects pixels row by row from the top and left to right through RawPixel, so comparisons
// depend neither on the pitch nor on the order in which rows were stored.
std::vector<uint32_t> RawPixels(const SoftImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(RawPixel(image, x, y));
    return out;
}

TEST(ReadTgaImage, TheFourOrdersOfRowsAndColumnsGiveTheSameImage) {
    // The picture top to bottom, left to right: A B / C D (24-bit values).
    const std::vector<uint8_t> topLeft = {0xA, 0, 0, 0xB, 0, 0, 0xC, 0, 0, 0xD, 0, 0};
    const std::vector<uint8_t> bottomLeft = {0xC, 0, 0, 0xD, 0, 0, 0xA, 0, 0, 0xB, 0, 0};
    const std::vector<uint8_t> topRight = {0xB, 0, 0, 0xA, 0, 0, 0xD, 0, 0, 0xC, 0, 0};
    const std::vector<uint8_t> bottomRight = {0xD, 0, 0, 0xC, 0, 0, 0xB, 0, 0, 0xA, 0, 0};
    // Bit 0x20 of the descriptor puts the top row first and bit 0x10 stores each row right to
    // left. Each data block is the same picture laid out in that order, so every case must decode
    // to A B C D.
    for (auto [descriptor, data] : {std::pair{0x20, topLeft}, std::pair{0x00, bottomLeft},
                                    std::pair{0x30, topRight}, std::pair{0x10, bottomRight}}) {
        SCOPED_TRACE(descriptor);
        TgaSpec spec;
        spec.descriptor = descriptor;
        spec.data = data;
        ScopedImage image;
        ASSERT_EQ(Read(ReadTgaImage, MakeTga(spec), image.get()), 0);
        // Two 24-bit pixels per row give 6 bytes with no padding.
        EXPECT_EQ(image->pitch, 6);
        // Pixel bytes are taken little-endian, so the bytes 0xA, 0, 0 read back as 0xA.
        EXPECT_EQ(RawPixels(image.image), (std::vector<uint32_t>{0xA, 0xB, 0xC, 0xD}));
    }
}

TEST(ReadTgaImage, SixteenBitsKeepTheAttributeBitOutsideEveryChannel) {
    TgaSpec spec;
    spec.width = 2, spec.height = 1, spec.depth = 16;
    spec.data = {0xFF, 0xFF, 0x1F, 0x00};
    ScopedImage image;
    ASSERT_EQ(Read(ReadTgaImage, MakeTga(spec), image.get()), 0);
    // The top bit of each 16-bit pixel becomes fill, not alpha, beside 5-bit channels such as red
    // at 0x7C00. Raw values keep that bit as stored, so 0xFFFF stays 0xFFFF.
    EXPECT_EQ(image->format.fillMask, 0x8000u);
    EXPECT_EQ(image->format.redMask, 0x7C00u);
    EXPECT_EQ(image->format.alphaWidth, 0);
    EXPECT_EQ(RawPixels(image.image), (std::vector<uint32_t>{0xFFFF, 0x001F}));
}

TEST(ReadTgaImage, ColourMapStartsAtItsFirstEntryAndUnnamedEntriesAreZero) {
    TgaSpec spec;
    // The map's two 24-bit entries stand for indices 2 and 3, and the two-byte identifier before
    // them has to be skipped first.
    spec.type = 1, spec.colorMapType = 1, spec.mapFirst = 2, spec.mapLength = 2, spec.mapEntryBits = 24;
    spec.depth = 8, spec.width = 3, spec.height = 1, spec.id = {'i', 'd'};
    spec.map = {1, 2, 3, 4, 5, 6};
    spec.data = {2, 3, 0};
    ScopedImage image;
    ASSERT_EQ(Read(ReadTgaImage, MakeTga(spec), image.get()), 0);
    // Index 2 gives the entry bytes 1, 2, 3, so 0x030201, and index 3 gives 0x060504. Index 0 lies
    // below the first entry and gives 0.
    EXPECT_EQ(RawPixels(image.image), (std::vector<uint32_t>{0x030201, 0x060504, 0}));
}

TEST(ReadTgaImage, ATrueColourFileStepsOverAColourMapItCarries) {
    TgaSpec spec;
    // Type 2 with a colour map present: the six map bytes lie between the header and the pixels
    // and must be stepped over, so the one pixel reads 0x332211 and not a map byte.
    spec.colorMapType = 1, spec.mapLength = 2, spec.mapEntryBits = 24;
    spec.width = 1, spec.height = 1;
    spec.map = {9, 9, 9, 9, 9, 9};
    spec.data = {0x11, 0x22, 0x33};
    ScopedImage image;
    ASSERT_EQ(Read(ReadTgaImage, MakeTga(spec), image.get()), 0);
    EXPECT_EQ(RawPixels(image.image), (std::vector<uint32_t>{0x332211}));
}

TEST(ReadTgaImage, RunLengthDataEndsAtTheFooterNotInIt) {
    // 2 x 1 pixels of 32 bits: one run packet of both pixels.
    TgaSpec spec;
    // Packet header 0x81 has the high bit for a run and a count of 1 + 1, so both pixels repeat
    // the bytes 1, 2, 3, 4 as 0x04030201.
    spec.type = 10, spec.width = 2, spec.height = 1, spec.depth = 32;
    spec.data = {0x81, 1, 2, 3, 4};
    // The same data must decode whether or not the 26 footer bytes follow it.
    for (bool footer : {false, true}) {
        spec.footer = footer;
        ScopedImage image;
        ASSERT_EQ(Read(ReadTgaImage, MakeTga(spec), image.get()), 0) << footer;
        EXPECT_EQ(RawPixels(image.image), (std::vector<uint32_t>{0x04030201, 0x04030201}));
    }
    // A raw packet whose second pixel is missing: without the footer the bytes after it would be taken.
    spec.data = {0x01, 1, 2, 3, 4};
    spec.footer = true;
    SoftImage image{};
    EXPECT_EQ(Read(ReadTgaImage, MakeTga(spec), &image), -1);
}

TEST(ReadTgaImage, RefusesWhatItCannotReadSafely) {
    TgaSpec good;
    // A 2 x 2 run-length colour-mapped file. Packet 0x83 is a run of 3 + 1 = 4 pixels of index 1,
    // exactly filling the image, and each case below breaks it in one way.
    good.type = 9, good.colorMapType = 1, good.mapLength = 2, good.mapEntryBits = 24, good.depth = 8;
    good.map = {1, 2, 3, 4, 5, 6};
    good.data = {0x83, 1};
    {
        ScopedImage image;
        ASSERT_EQ(Read(ReadTgaImage, MakeTga(good), image.get()), 0);
    }
    struct Case {
        const char* what;
        void (*change)(TgaSpec*);
    };
    // Among the cases, a first entry of 255 with two entries reaches entry 256. A 200-entry map of
    // 24-bit entries needs 600 bytes, where the map and the 500 padded data bytes hold only 506.
    const Case cases[] = {
        {"grey type 3", [](TgaSpec* s) { s->type = 3; }},
        {"width 8193", [](TgaSpec* s) { s->width = 8193; }},
        {"width 0", [](TgaSpec* s) { s->width = 0; }},
        {"x origin", [](TgaSpec* s) { s->xOrigin = 1; }},
        {"15-bit map entries", [](TgaSpec* s) { s->mapEntryBits = 15; }},
        {"map beyond 256 entries", [](TgaSpec* s) { s->mapFirst = 255; }},
        {"16-bit indices", [](TgaSpec* s) { s->depth = 16; }},
        {"no colour map", [](TgaSpec* s) { s->colorMapType = 0; }},
        {"packet past the image",
         [](TgaSpec* s) {
             // 0x84 is a run of five pixels, one more than the four the image holds.
             s->data = {0x84, 1};
         }},
        {"packet past the data",
         [](TgaSpec* s) {
             // 0x03 is a raw packet of four indices, but only two bytes follow it.
             s->data = {0x03, 1, 0};
         }},
        {"packets end early",
         [](TgaSpec* s) {
             // A run of two covers only half the image before the data ends.
             s->data = {0x81, 1};
         }},
        {"short colour map", [](TgaSpec* s) { s->mapLength = 200, s->data.resize(500, 0x80); }},
        {"plain data short",
         [](TgaSpec* s) {
             // Type 1 reads one plain index byte per pixel, and only three bytes are given for
             // four pixels.
             s->type = 1, s->data = {0, 1, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaSpec spec = good;
        c.change(&spec);
        SoftImage image{};
        EXPECT_EQ(Read(ReadTgaImage, MakeTga(spec), &image), -1);
        // A refused file must leave no pixel buffer behind.
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(DefaultTgaImages, AreTheFilesPilWritesAndDecodeToTheirTextures) {
    // The embedded byte arrays must equal the fixture files byte for byte before their decoded
    // pixels are checked.
    EXPECT_EQ(std::vector<uint8_t>(kDefaultWhiteTga.begin(), kDefaultWhiteTga.end()),
              ReadFileBytes(FixturePath("tga_default_white.tga")));
    EXPECT_EQ(std::vector<uint8_t>(kDefaultRampTga.begin(), kDefaultRampTga.end()),
              ReadFileBytes(FixturePath("tga_default_ramp.tga")));
    ScopedImage white;
    ASSERT_EQ(Read(ReadTgaImage, std::vector<uint8_t>(kDefaultWhiteTga.begin(), kDefaultWhiteTga.end()),
                   white.get()),
              0);
    // The white texture decodes to 64 pixels, each 0xFFFFFFFF.
    EXPECT_EQ(RawPixels(white.image), std::vector<uint32_t>(64, 0xFFFFFFFF));
    ScopedImage ramp;
    ASSERT_EQ(
        Read(ReadTgaImage, std::vector<uint8_t>(kDefaultRampTga.begin(), kDefaultRampTga.end()), ramp.get()),
        0);
    ASSERT_EQ(ramp->width, 256);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 256; ++x) {
            // Each 64-column band is one grey step: x / 64 runs from 0 to 3, and times 0x55 gives
            // 0, 0x55, 0xAA and 0xFF, so column 200 gives 0xFF. The product with 0x010101 copies
            // that grey into the three colour bytes and leaves the top byte zero.
            uint32_t grey = (x / 64) * 0x55;
            ASSERT_EQ(RawPixel(ramp.image, x, y), grey * 0x010101) << x << "," << y;
        }
}

// Header values for one hand-built DDS file, by default 8 x 8 pixels of 32 bits. The masks are
// red, green, blue and alpha in that order, and dataBytes is how many payload bytes follow the
// header.
struct DdsSpec {
    uint32_t flags = 0x1007;
    uint32_t width = 8, height = 8, pitch = 0, mipCount = 0;
    uint32_t pfFlags = 0x40, fourCC = 0, bits = 32;
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    uint32_t caps = 0x1000;
    size_t dataBytes = 0;
};

// Writes the 4-byte magic and a 124-byte header, with offsets counted from the header's start and
// 32 as the pixel-format block's size at offset 72. Payload byte i is i x 7 cut to 8 bits, so a
// shifted or misplaced byte shows up in a memcmp.
std::vector<uint8_t> MakeDds(const DdsSpec& s) {
    std::vector<uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    uint8_t* h = f.data() + 4;
    StoreLe32(h, 124);
    StoreLe32(h + 4, s.flags);
    StoreLe32(h + 8, s.height);
    StoreLe32(h + 12, s.width);
    StoreLe32(h + 16, s.pitch);
    StoreLe32(h + 24, s.mipCount);
    StoreLe32(h + 72, 32);
    StoreLe32(h + 76, s.pfFlags);
    StoreLe32(h + 80, s.fourCC);
    StoreLe32(h + 84, s.bits);
    for (int i = 0; i < 4; ++i) StoreLe32(h + 88 + 4 * i, s.masks[i]);
    StoreLe32(h + 104, s.caps);
    for (size_t i = 0; i < s.dataBytes; ++i) f.push_back(static_cast<uint8_t>(i * 7));
    return f;
}

uint32_t FourCC(const char* code) {
    // The four characters are read as a little-endian 32-bit value, so the first character lands
    // in the lowest byte, as the field is stored.
    return LoadLe32(reinterpret_cast<const uint8_t*>(code));
}

TEST(ReadDdsImage, DxtOneWithNineMipLevelsReadsTheWholeChain) {
    DdsSpec spec;
    spec.flags |= 0x20000;
    spec.caps = 0x401008;
    spec.width = spec.height = 256;
    spec.mipCount = 9;
    spec.pfFlags = 4;
    spec.fourCC = FourCC("DXT1");
    // DXT1 stores 8 bytes per 4 x 4 block. At 256 x 256 that is 64 x 64 blocks, or 32768 bytes,
    // and each level is a quarter of the last. The 2 x 2 and 1 x 1 levels still take a whole block
    // of 8.
    spec.dataBytes = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
    std::vector<uint8_t> file = MakeDds(spec);
    ScopedImage image;
    ASSERT_EQ(Read(ReadDdsImage, file, image.get()), 0);
    EXPECT_EQ(image->mipCount, 9);
    // Block-compressed images carry no pitch and report 4 bits per pixel, which is 8 bytes over 16
    // pixels.
    EXPECT_EQ(image->pitch, 0);
    EXPECT_EQ(image->format.formatCode, COLOR_FORMAT_DXT1);
    EXPECT_EQ(image->format.bitDepth, 4);
    EXPECT_EQ(GetImageDataSize(image.get()), int(spec.dataBytes));
    // The payload is copied unchanged from just after the 128-byte header.
    EXPECT_EQ(std::memcmp(image->pixels, file.data() + 128, spec.dataBytes), 0);

    // One byte short of the chain is refused.
    file.pop_back();
    SoftImage shorter{};
    EXPECT_EQ(Read(ReadDdsImage, file, &shorter), -1);
}

TEST(ReadDdsImage, MaskFormatsFromTheHeaderOrFromADirect3DFormatCode) {
    DdsSpec rgb;
    rgb.bits = 16;
    rgb.masks[0] = 0xF800, rgb.masks[1] = 0x7E0, rgb.masks[2] = 0x1F, rgb.masks[3] = 0;
    rgb.dataBytes = 8 * 8 * 2;
    ScopedImage image;
    // Masks 0xF800, 0x7E0 and 0x1F give 5-6-5 channels at shifts 11, 5 and 0. With no pitch flag,
    // the pitch is 8 pixels x 2 bytes = 16.
    ASSERT_EQ(Read(ReadDdsImage, MakeDds(rgb), image.get()), 0);
    EXPECT_EQ(std::vector<int>({image->format.redWidth, image->format.greenWidth, image->format.blueWidth}),
              std::vector<int>({5, 6, 5}));
    EXPECT_EQ(std::vector<int>({image->format.redShift, image->format.greenShift, image->format.blueShift}),
              std::vector<int>({11, 5, 0}));
    EXPECT_EQ(image->format.fillMask, 0u);
    EXPECT_EQ(image->pitch, 16);

    // A1R5G5B5 named by its code 25, and the pitch from the header's pitch field.
    DdsSpec coded;
    coded.flags |= 0x8;
    coded.pitch = 20;
    coded.pfFlags = 4;
    coded.fourCC = 25;
    coded.bits = 0;
    // With a pitch of 20, each of the 8 rows takes 20 bytes, 4 more than its 16 pixel bytes, so
    // 160 bytes are needed.
    coded.dataBytes = 20 * 8;
    ScopedImage a1;
    ASSERT_EQ(Read(ReadDdsImage, MakeDds(coded), a1.get()), 0);
    EXPECT_EQ(a1->format.alphaMask, 0x8000u);
    EXPECT_EQ(a1->format.redMask, 0x7C00u);
    EXPECT_EQ(a1->pitch, 20);

    // The alpha mask counts even without the alpha-pixels flag; 3 mip levels of 32 bits.
    DdsSpec mips;
    mips.flags |= 0x20000;
    mips.caps = 0x401008;
    mips.mipCount = 3;
    // Levels of 8 x 8, 4 x 4 and 2 x 2 at 4 bytes a pixel need (64 + 16 + 4) x 4 = 336 bytes.
    mips.dataBytes = (64 + 16 + 4) * 4;
    ScopedImage chain;
    ASSERT_EQ(Read(ReadDdsImage, MakeDds(mips), chain.get()), 0);
    EXPECT_EQ(chain->format.alphaWidth, 8);
    EXPECT_EQ(chain->mipCount, 3);
    EXPECT_EQ(GetImageDataSize(chain.get()), int(mips.dataBytes));
}

TEST(ReadDdsImage, RefusesBrokenHeadersSizesAndShortData) {
    DdsSpec good;
    // 8 x 8 pixels of 4 bytes is 256 bytes, exactly the data the default header asks for.
    good.dataBytes = 8 * 8 * 4;
    {
        ScopedImage image;
        ASSERT_EQ(Read(ReadDdsImage, MakeDds(good), image.get()), 0);
    }
    struct Case {
        const char* what;
        void (*change)(DdsSpec*);
    };
    // A 31-byte pitch is below the 32 bytes a row of eight 32-bit pixels needs. An 8 x 8 image has
    // only four levels (8, 4, 2, 1), so five are refused, as is a count of 2^32 - 1.
    const Case cases[] = {
        {"data short", [](DdsSpec* s) { s->dataBytes -= 1; }},
        {"width 0", [](DdsSpec* s) { s->width = 0; }},
        {"height beyond the limit", [](DdsSpec* s) { s->height = 0x80000000u; }},
        {"unknown FourCC", [](DdsSpec* s) { s->pfFlags = 4, s->fourCC = FourCC("ATI2"); }},
        {"luminance", [](DdsSpec* s) { s->pfFlags = 0x20000; }},
        {"12-bit pixels", [](DdsSpec* s) { s->bits = 12; }},
        {"pitch smaller than a row", [](DdsSpec* s) { s->flags |= 0x8, s->pitch = 31; }},
        {"more mip levels than the chain has",
         [](DdsSpec* s) { s->flags |= 0x20000, s->caps = 0x401008, s->mipCount = 5; }},
        {"a mip count near 2^32",
         [](DdsSpec* s) { s->flags |= 0x20000, s->caps = 0x401008, s->mipCount = ~0u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DdsSpec spec = good;
        c.change(&spec);
        SoftImage image{};
        EXPECT_EQ(Read(ReadDdsImage, MakeDds(spec), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
    }
    // Cut to 50 bytes, the file ends inside the 128-byte header.
    std::vector<uint8_t> fifty = MakeDds(good);
    fifty.resize(50);
    SoftImage image{};
    EXPECT_EQ(Read(ReadDdsImage, fifty, &image), -1);
}

}  // namespace
