// The BMP, BGRA, TGA and DDS readers over fixtures from ImageMagick and PIL, and over hand-built files
// that show each rule and each refusal.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/log.h"
#include "engine/image/default_tga_images.h"
#include "engine/image/dib_import.h"
#include "engine/image/image_loader.h"
#include "engine/image/image_memory.h"
#include "engine/image/image_readers.h"
#include "engine/image/image_size_limit.h"
#include "engine/image/little_endian.h"
#include "engine/image/soft_image.h"
#include "tests/core/log_capture.h"
#include "tests/image/image_test_util.h"
#include "tests/image/reference_pixels.h"

namespace {

// The figures after each reader appear to be width, height, bytes a pixel, bit depth and row
// pitch. BMP rows round up to four bytes, so 13 pixels of 3 bytes (39) give 40 and 13 palette
// indices give 16, while TGA keeps 39. The block-compressed DDS rows have pitch 0 and are checked
// against near references.
const FixtureCase kFileFixtures[] = {
    // BMP: 1 and 16 bits and bit fields come out as 24 bits; palettes as 8-bit palette images.
    {"bmp_1bit.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_4bit.bmp", ReadBmpImage, 13, 7, 1, 8, 16, RGB},
    {"bmp_8bit.bmp", ReadBmpImage, 13, 7, 1, 8, 16, RGB},
    {"bmp_8bit_16colors.bmp", ReadBmpImage, 13, 7, 1, 8, 16, RGB},
    {"bmp_8bit_topdown.bmp", ReadBmpImage, 13, 7, 1, 8, 16, RGB},
    {"bmp_24bit.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_24bit_topdown.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_32bit.bmp", ReadBmpImage, 13, 7, 4, 32, 52, RGB},
    {"bmp_32bit_topdown.bmp", ReadBmpImage, 13, 7, 4, 32, 52, RGB},
    {"bmp_rle8.bmp", ReadBmpImage, 13, 7, 1, 8, 16, RGB},
    {"bmp_rle8_codes.bmp", ReadBmpImage, 7, 4, 1, 8, 8, RGB},
    {"bmp_rle4.bmp", ReadBmpImage, 9, 5, 1, 8, 12, RGB},
    {"bmp_16bit.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_v5_555.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_v5_565.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_v5_565_topdown.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_v4_565.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    {"bmp_v5_1555.bmp", ReadBmpImage, 13, 7, 3, 24, 40, RGB},
    // TGA: rows are not padded.
    {"tga_type1.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type1_top.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type1_nofooter.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type9.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type2.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type2_nofooter.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type2_rgba_top.tga", ReadTgaImage, 13, 7, 4, 32, 52, RGBA},
    {"tga_type10_rgba.tga", ReadTgaImage, 13, 7, 4, 32, 52, RGBA},
    {"tga_type10_top.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_type10_nofooter.tga", ReadTgaImage, 13, 7, 3, 24, 39, RGB},
    {"tga_default_white.tga", ReadTgaImage, 8, 8, 4, 32, 32, RGBA},
    {"tga_default_ramp.tga", ReadTgaImage, 256, 8, 3, 24, 768, RGB},
    // DDS: the first level; block-compressed images are decoded by the pixel read, whose interpolated
    // colours truncate where ImageMagick rounds.
    {"dds_argb.dds", ReadDdsImage, 16, 8, 4, 32, 64, RGBA},
    {"dds_dxt1.dds", ReadDdsImage, 16, 8, 4, 4, 0, RGBA_NEAR1},
    {"dds_dxt5.dds", ReadDdsImage, 16, 8, 4, 8, 0, RGBA_NEAR1},
};

// All checking of a fixture happens in ExpectFixture; this only walks the table, so a new fixture
// needs just a row above.
TEST(FileReaders, EveryFixtureDecodesToTheReferencePixels) {
    for (const FixtureCase& c : kFileFixtures) ExpectFixture(c);
}

// Little-endian, as BMP and BGRA headers store their words.
void Append32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    out->insert(out->end(), b, b + 4);
}
// Low byte first; any bits of v above 16 are dropped.
void Append16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// The defaults describe a 2 x 2, 8-bit, uncompressed bitmap with a 40-byte info header, so each
// test sets only the fields it is about.
struct BmpSpec {
    int32_t width = 2, height = 2;
    int bits = 8;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t headerSize = 40;
    std::vector<uint8_t> table;  // palette or masks, right after the header
    std::vector<uint8_t> data;
    int64_t offsetAdjust = 0;  // added to the true pixel-data offset
};

// Lays out the 14-byte file header, the info header, the table and the pixel data in that order.
// With the default 40-byte header and a 256-entry palette, the data offset is 14 + 40 + 1024 =
// 1078.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    std::vector<uint8_t> file = {'B', 'M'};
    uint32_t offset = 14 + s.headerSize + static_cast<uint32_t>(s.table.size());
    Append32(&file, offset + static_cast<uint32_t>(s.data.size()));
    Append32(&file, 0);
    // offsetAdjust moves only the stored offset, not where the data is written, so a positive
    // value points past the real pixels.
    Append32(&file, static_cast<uint32_t>(offset + s.offsetAdjust));
    Append32(&file, s.headerSize);
    Append32(&file, static_cast<uint32_t>(s.width));
    Append32(&file, static_cast<uint32_t>(s.height));
    Append16(&file, 1);
    Append16(&file, s.bits);
    Append32(&file, s.compression);
    // The image-size field always claims the bytes actually given, so a shortened data vector
    // makes the claim and the file disagree only through the pitch the header implies.
    Append32(&file, static_cast<uint32_t>(s.data.size()));
    Append32(&file, 0);
    Append32(&file, 0);
    Append32(&file, s.colorsUsed);
    Append32(&file, 0);
    // The 40 bytes of fields written above are padded with zeros to a 108- or 124-byte header. A
    // 12-byte header cuts them back to size, width and height.
    file.resize(14 + s.headerSize, 0);
    file.insert(file.end(), s.table.begin(), s.table.end());
    file.insert(file.end(), s.data.begin(), s.data.end());
    return file;
}

// Entries are stored blue, green, red, reserved. The reserved byte 9 lets a test see that it never
// reaches the image's alpha, and the values wrap at 256 for the last entries.
std::vector<uint8_t> Palette(int entries) {
    std::vector<uint8_t> table;
    for (int i = 0; i < entries; ++i)
        table.insert(table.end(), {uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3), 9});
    return table;
}

// A colour count of 0 means the full 2^bits entries, and a count above that (300 for 4 bits) is
// held to 16. For headers of 108 and 124 bytes the palette must be found after the whole header,
// not after 40 bytes.
TEST(ReadBmpImage, PaletteFollowsTheHeaderOfAnyVersionWithItsColourCount) {
    struct Case {
        uint32_t headerSize;
        int bits;
        uint32_t colorsUsed;
        int entries;  // entries the reader takes from the file
    };
    for (const Case& c : {Case{40, 8, 3, 3}, Case{108, 8, 2, 2}, Case{124, 8, 0, 256}, Case{40, 4, 0, 16},
                          Case{40, 4, 300, 16}}) {
        SCOPED_TRACE(testing::Message() << c.headerSize << " " << c.bits << " " << c.colorsUsed);
        BmpSpec spec;
        spec.headerSize = c.headerSize;
        spec.bits = c.bits;
        spec.colorsUsed = c.colorsUsed;
        spec.table = Palette(c.entries);
        // Two rows of 4 bytes, the padded pitch for 2 pixels at both 8 and 4 bits. At 4 bits the
        // second row's byte 0x01 unpacks to indices 0, 1 and the first row's 0x12 to 1, 2.
        spec.data = {0x12, 0x21, 0, 0, 0x01, 0x10, 0, 0};
        ScopedImage image;
        ASSERT_EQ(Read(ReadBmpImage, MakeBmp(spec), image.get()), 0);
        ASSERT_EQ(image->format.pixelBytes, 1);
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = image->format.palette[i];
            bool fromFile = i < c.entries;
            // The mask matches the uint8_t wrap of Palette for entries 254 and 255.
            EXPECT_EQ(e.blue, fromFile ? (i + 1) & 0xFF : 0) << i;
            EXPECT_EQ(e.green, fromFile ? (i + 2) & 0xFF : 0) << i;
            EXPECT_EQ(e.red, fromFile ? (i + 3) & 0xFF : 0) << i;
            EXPECT_EQ(e.alpha, 0) << i;
        }
        // Bottom-up rows: the file's second row is the image's first.
        const auto* p = static_cast<const uint8_t*>(image->pixels);
        if (c.bits == 8) {
            EXPECT_EQ(p[0], 0x01);
            EXPECT_EQ(p[image->pitch], 0x12);
        } else {
            EXPECT_EQ(std::vector<uint8_t>(p, p + 2), (std::vector<uint8_t>{0, 1}));
            EXPECT_EQ(std::vector<uint8_t>(p + image->pitch, p + image->pitch + 2),
                      (std::vector<uint8_t>{1, 2}));
        }
    }
}

// The packed row 0x0F 0x7A 0x50 holds nibbles 0, F, 7, A, 5, then a padding nibble. The output
// keeps one byte an index, its 5-byte rows padded to 8.
TEST(ReadBmpImage, FourBitsFivePixelsWideUnpackToOneIndexAPixel) {
    BmpSpec spec;
    spec.width = 5;
    spec.height = 1;
    spec.bits = 4;
    spec.table = Palette(16);
    spec.data = {0x0F, 0x7A, 0x50, 0x00};
    ScopedImage image;
    ASSERT_EQ(Read(ReadBmpImage, MakeBmp(spec), image.get()), 0);
    EXPECT_EQ(image->pitch, 8);
    const auto* p = static_cast<const uint8_t*>(image->pixels);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 5), (std::vector<uint8_t>{0, 15, 7, 10, 5}));
}

// The fixture's fourth byte at (x, y) is expected to be 20x + 30y modulo 256; at (3, 2) that is
// 120.
TEST(ReadBmpImage, ThirtyTwoBitsKeepTheirFourthByteAsAlpha) {
    ScopedImage image;
    ASSERT_EQ(Read(ReadBmpImage, ReadFileBytes(FixturePath("bmp_32bit.bmp")), image.get()), 0);
    int a = -1;
    ASSERT_EQ(GetImagePixelRgba(image.get(), 3, 2, nullptr, nullptr, nullptr, &a), 0);
    EXPECT_EQ(a, (3 * 20 + 2 * 30) % 256);
    EXPECT_EQ(image->format.alphaMask, 0xFF000000u);
}

// RLE8 into a 4 x 3 bitmap (bottom-up): the expected indices, rows top to bottom.
struct RleCase {
    // want holds 12 indices, 4 a row, top row first; the decoder writes the bottom row first.
    const char* what;
    std::vector<uint8_t> data;
    std::vector<uint8_t> want;
};

// In the first case, a run of 10 sevens is clipped to the 4-pixel bottom row. End-of-line (0, 0)
// moves up a row, one 8 starts the middle row, and end-of-bitmap (0, 1) leaves the top row zero. A
// move (0, 2, dx, dy) that lands beyond the last row or past the right edge drops what follows on
// that row. A code cut short by the data ends decoding, keeping what was already written.
TEST(ReadBmpImage, RleCodesAreClippedToTheImageAndStopWithTheData) {
    const RleCase cases[] = {
        {"run past the right edge", {10, 7, 0, 0, 1, 8, 0, 1}, {0, 0, 0, 0, 8, 0, 0, 0, 7, 7, 7, 7}},
        {"literal past the right edge", {0, 5, 1, 2, 3, 4, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
        {"move beyond the last row", {1, 6, 0, 2, 1, 9, 2, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}},
        {"move right past the edge, then a run",
         {0, 2, 9, 0, 3, 5, 0, 0, 2, 4},
         {0, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0}},
        {"literal cut by the end of the data", {0, 6, 1, 2, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0}},
        {"move cut by the end of the data", {2, 3, 0, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0}},
        {"no end code, odd last byte", {2, 5, 0, 0, 2, 6, 0}, {0, 0, 0, 0, 6, 6, 0, 0, 5, 5, 0, 0}},
        {"end of bitmap mid-row", {1, 4, 0, 1, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
        {"rows beyond the bitmap", {0, 0, 0, 0, 0, 0, 0, 0, 4, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec;
        spec.width = 4;
        spec.height = 3;
        // Compression 1 is RLE8; the 256-entry palette makes every index in the data valid.
        spec.compression = 1;
        spec.table = Palette(256);
        spec.data = c.data;
        ScopedImage image;
        ASSERT_EQ(Read(ReadBmpImage, MakeBmp(spec), image.get()), 0);
        // The pitch equals the width here, so the 12 bytes compared are exactly the three rows.
        ASSERT_EQ(image->pitch, 4);
        const auto* p = static_cast<const uint8_t*>(image->pixels);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 12), c.want);
    }
}

// The run of 3 alternates the nibbles of 0xAB, giving 10, 11, 10. Only three places remain in the
// 6-pixel row, which take 1, 2 and the high nibble 0 of 0x03 from the short literal.
TEST(ReadBmpImage, RleFourLiteralRunsTakeNibblesAndStopWithTheData) {
    BmpSpec spec;
    spec.width = 6;
    spec.height = 1;
    spec.bits = 4;
    // Compression 2 is RLE4.
    spec.compression = 2;
    spec.table = Palette(16);
    spec.data = {3, 0xAB, 0, 5, 0x12, 0x3};  // A B A, then 5 nibbles of which 3 are there
    ScopedImage image;
    ASSERT_EQ(Read(ReadBmpImage, MakeBmp(spec), image.get()), 0);
    // Six one-byte indices are padded to a pitch of 8.
    EXPECT_EQ(image->pitch, 8);
    const auto* p = static_cast<const uint8_t*>(image->pixels);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{10, 11, 10, 1, 2, 0}));
}

// The good bitmap is 2 x 2 at 24 bits: two rows of 6 bytes padded to 8, hence 16 bytes. It is read
// first, so each refusal below comes from its one change alone.
TEST(ReadBmpImage, RefusesBadSizesOffsetsAndWhatNothingCanDecode) {
    BmpSpec good;
    good.bits = 24;
    good.data.assign(16, 0x40);
    {
        ScopedImage image;
        ASSERT_EQ(Read(ReadBmpImage, MakeBmp(good), image.get()), 0);
    }
    struct Case {
        const char* what;
        void (*change)(BmpSpec*);
    };
    const Case cases[] = {
        {"width 0", [](BmpSpec* s) { s->width = 0; }},
        {"negative width", [](BmpSpec* s) { s->width = -2; }},
        {"height 0", [](BmpSpec* s) { s->height = 0; }},
        {"smallest height", [](BmpSpec* s) { s->height = INT32_MIN; }},
        {"width beyond the limit", [](BmpSpec* s) { s->width = 70000; }},
        {"huge width and height", [](BmpSpec* s) { s->width = s->height = 0x7FFFFFFF; }},
        {"pixel data beyond the file", [](BmpSpec* s) { s->offsetAdjust = 100; }},
        {"pixel data shorter than claimed", [](BmpSpec* s) { s->data.resize(15); }},
        {"core header", [](BmpSpec* s) { s->headerSize = 12; }},
        {"palette beyond the file", [](BmpSpec* s) { s->bits = 8, s->colorsUsed = 200, s->data.clear(); }},
        {"two bits a pixel", [](BmpSpec* s) { s->bits = 2; }},
        {"JPEG compression", [](BmpSpec* s) { s->compression = 4; }},
        {"RLE8 of 24 bits", [](BmpSpec* s) { s->compression = 1; }},
        {"bit fields of 24 bits", [](BmpSpec* s) { s->compression = 3, s->table.assign(12, 0xFF); }},
        {"top-down RLE through GDI", [](BmpSpec* s) { s->bits = 4, s->compression = 1, s->height = -2; }},
    };
    // Every refusal must return -1 and leave no pixels behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec = good;
        c.change(&spec);
        SoftImage image{};
        EXPECT_EQ(Read(ReadBmpImage, MakeBmp(spec), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
    }
    // Files cut at 0, at the signature, after the file header, inside the info header, and one
    // byte short of the 54 header bytes.
    for (size_t size : {0, 2, 14, 30, 53}) {
        std::vector<uint8_t> cut = MakeBmp(good);
        cut.resize(size);
        SoftImage image{};
        EXPECT_EQ(Read(ReadBmpImage, cut, &image), -1) << size;
    }
}

// Big-endian, as PNG stores its lengths, sides and CRCs.
void AppendBe32(std::vector<uint8_t>* out, uint32_t v) {
    out->insert(out->end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A black one-bit grey PNG of the given size, whole and valid.
std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each chunk is length, type, data and a CRC32 taken over the type and data only, which is why
    // start is taken after the length.
    auto chunk = [&file](const char* type, const std::vector<uint8_t>& data) {
        AppendBe32(&file, uint32_t(data.size()));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        AppendBe32(&file, uint32_t(crc32(0, file.data() + start, uInt(file.size() - start))));
    };
    std::vector<uint8_t> header;
    AppendBe32(&header, width);
    AppendBe32(&header, height);
    // Bit depth 1 and colour type 0 (greyscale), then default compression, filter and interlace.
    header.insert(header.end(), {1, 0, 0, 0, 0});
    chunk("IHDR", header);
    // A row is one filter byte (0, none) plus ceil(width / 8) bytes of pixels. 8193 x 8192 gives
    // 8192 rows of 1026 zero bytes, which compress to a small file.
    const std::vector<uint8_t> rows(size_t(height) * (1 + (width + 7) / 8), 0);
    uLongf packed = compressBound(uLong(rows.size()));
    std::vector<uint8_t> data(packed);
    EXPECT_EQ(compress2(data.data(), &packed, rows.data(), uLong(rows.size()), 9), Z_OK);
    data.resize(packed);
    chunk("IDAT", data);
    chunk("IEND", {});
    return file;
}

// The JPEG fixture with other sides in its frame header; the scan is then too short, which the reader
// takes as the end of the image.
std::vector<uint8_t> ResizedJpeg(uint16_t width, uint16_t height) {
    // Finds the first 0xFF 0xC0 baseline frame marker. After its 2-byte length and 1-byte
    // precision come the height and width, each big-endian, at offsets 5 and 7. The i + 9 bound
    // keeps i + 8 inside the file.
    std::vector<uint8_t> file = ReadFileBytes(FixturePath("jpg_444.jpg"));
    for (size_t i = 0; i + 9 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] != 0xC0) continue;
        file[i + 5] = uint8_t(height >> 8), file[i + 6] = uint8_t(height);
        file[i + 7] = uint8_t(width >> 8), file[i + 8] = uint8_t(width);
        return file;
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// The header claims the given sides, but the data is only a run of four index-1 pixels and
// end-of-bitmap. Any refusal must therefore come from the header, and a load costs only the pixels
// the header asks for.
std::vector<uint8_t> RleBmp(int32_t width, int32_t height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.compression = 1;
    spec.colorsUsed = 2;
    spec.table = Palette(2);
    spec.data = {4, 1, 0, 1};  // a run, then the end of the bitmap
    return MakeBmp(spec);
}

// Pictures whose sides each pass but whose area is beyond what a graphic can use: refused by the reader
// from the header, where each decoded before (hundreds of megabytes from a few hundred bytes). The
// same readers still take a picture at the limit.
TEST(ImageReaders, PicturesBeyondTheAreaLimitAreRefusedFromTheirHeader) {
    struct Case {
        const char* what;
        int (*reader)(StreamDescriptor*, SoftImage*);
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const Case cases[] = {
        {"RLE8 BMP of 12551 x 65260", ReadBmpImage, RleBmp(12551, 65260), false},
        {"RLE8 BMP of 65536 x 1025", ReadBmpImage, RleBmp(65536, 1025), false},
        {"RLE8 BMP one row past the limit", ReadBmpImage, RleBmp(8192, 8193), false},
        {"RLE8 BMP at the limit", ReadBmpImage, RleBmp(8192, 8192), true},
        {"RLE8 BMP of one long row", ReadBmpImage, RleBmp(65536, 1), true},
        {"PNG one column past the limit", LoadPngImage, BlackPng(8193, 8192), false},
        {"JPEG of 12551 x 65260", LoadJpegImage, ResizedJpeg(12551, 65260), false},
        {"JPEG one row past the limit", LoadJpegImage, ResizedJpeg(8192, 8193), false},
    };
    // The limit is 8192 x 8192 = 67,108,864 pixels. 65536 x 1025 passes it by 65536, 8192 x 8193
    // by 8192, and 12551 x 65260 is about 819 million, while 65536 x 1 is wide but small.
    ASSERT_EQ(int64_t{8192} * 8192, kMaxImageArea);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps every case's file tiny, so a refusal shows the header decided it before any
        // decoding.
        ASSERT_LT(c.bytes.size(), 300000u);
        ScopedImage image;
        const int result = Read(c.reader, c.bytes, image.get());
        EXPECT_EQ(result, c.loads ? 0 : -1);
        if (result != 0) {
            EXPECT_EQ(image->pixels, nullptr);
        } else if (c.loads) {
            // The run of four pixels of index 1 starts the bottom row.
            const auto* bottom =
                static_cast<const uint8_t*>(image->pixels) + size_t(image->height - 1) * image->pitch;
            EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 5), (std::vector<uint8_t>{1, 1, 1, 1, 0}));
        }
    }
}

// Capturing the log lets a test find the message a failed conversion writes.
class DibImport : public LogCapture {};

TEST_F(DibImport, TopDownDirectFormatsKeepTheirPixelsOrCopyThem) {
    struct Info {
        BITMAPINFOHEADER header;
        uint32_t masks[3];
    } info{};
    // 3 x 2, top-down (negative height), 16 bits with 5-6-5 bit fields. Its rows of 6 bytes pad to
    // 8, so the pitch is 8 and each row is 4 uint16 values of bits.
    info.header = BITMAPINFOHEADER{40, 3, -2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
    uint16_t bits[8] = {0xFFFF, 0xF800, 0x07E0, 0, 0x001F, 0, 0, 0};
    ScopedImage shared;
    // With 0 as the last argument and a top-down direct format, the image points at the caller's
    // bits and the call returns 0.
    EXPECT_EQ(ConvertDibToSoftImage(reinterpret_cast<BITMAPINFO*>(&info), bits, shared.get(), 0), 0);
    EXPECT_EQ(shared->pixels, bits);
    EXPECT_EQ(shared->pitch, 8);
    EXPECT_EQ(shared->format.redWidth, 5);
    EXPECT_EQ(shared->format.greenWidth, 6);
    EXPECT_EQ(shared->format.greenShift, 5);
    EXPECT_EQ(shared->format.fillMask, 0u);
    // The pixels belong to bits, so they are unhooked before ScopedImage releases the image.
    shared->pixels = nullptr;  // the caller's bits

    // Plain 16 bits means 5-5-5 with the top bit as fill. With the last argument 1 the pixels are
    // copied, and the call returns 1 for pixels of its own.
    info.header.biCompression = BI_RGB;  // 5-5-5
    ScopedImage copied;
    ASSERT_EQ(ConvertDibToSoftImage(reinterpret_cast<BITMAPINFO*>(&info), bits, copied.get(), 1), 1);
    EXPECT_NE(copied->pixels, static_cast<void*>(bits));
    EXPECT_EQ(copied->format.redMask, 0x7C00u);
    EXPECT_EQ(copied->format.fillMask, 0x8000u);
    int r, g, b;
    ASSERT_EQ(GetImagePixelRgba(copied.get(), 1, 0, &r, &g, &b, nullptr), 0);
    // 0xF800 as 5-5-5 gives red (0xF800 >> 10) & 31 = 30, scaled to 30 * 255 / 31 = 246.
    EXPECT_EQ(r, 30 * 255 / 31);  // 0xF800 read as 5-5-5: red 30, green 0
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(DibImport, OtherBitmapsComeOutAsTopDownTwentyFourBits) {
    struct Info {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    // 3 x 2 bottom-up at 1 bit with a two-colour table; each row's single byte pads to 4.
    info.header = BITMAPINFOHEADER{40, 3, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colors[0] = RGBQUAD{1, 2, 3, 0};
    info.colors[1] = RGBQUAD{200, 150, 100, 0};
    const uint8_t bits[8] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};  // bottom row 1 0 1, top row 0 1 0
    ScopedImage image;
    // A palette bitmap is converted into new 24-bit pixels, so 1 is returned even with 0 as the
    // last argument.
    ASSERT_EQ(ConvertDibToSoftImage(reinterpret_cast<BITMAPINFO*>(&info), bits, image.get(), 0), 1);
    EXPECT_EQ(image->format.bitDepth, 24);
    EXPECT_EQ(image->pitch, 12);
    // Rows are top-down in the result: the file's second row (0x40: 0 1 0) comes first. Entry 1
    // {blue 200, green 150, red 100} reads as 0x6496C8.
    const uint32_t want[2][3] = {{0x030201, 0x6496C8, 0x030201}, {0x6496C8, 0x030201, 0x6496C8}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(RawPixel(image.image, x, y), want[y][x]) << x << "," << y;
}

TEST_F(DibImport, ConversionFailuresAreReportedNeverABlackImage) {
    struct Info {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    // 1 bit, 30000 x 20000: the 24-bit section would need 1.8 GB.
    info.header = BITMAPINFOHEADER{40, 30000, 20000, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // Sixteen zero bytes are enough because both refusals come before any bits are read.
    const uint8_t bits[16] = {};
    SoftImage image{};
    EXPECT_EQ(ConvertDibToSoftImage(reinterpret_cast<BITMAPINFO*>(&info), bits, &image, 0), -1);
    EXPECT_EQ(image.pixels, nullptr);
    // A failed conversion must leave a log message as well as -1 and no pixels.
    EXPECT_NE(ReadLog().find("ＤＩＢの作成に失敗しました3"), std::string::npos);

    // A format GDI can't read: 2 bits a pixel.
    info.header = BITMAPINFOHEADER{40, 2, 2, 1, 2, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(ConvertDibToSoftImage(reinterpret_cast<BITMAPINFO*>(&info), bits, &image, 0), -1);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(ReadBgraImage, EightAndSixteenBitChannels) {
    // 'BGRA', a word of four channel widths, width, height, then pixels. 0x08080808 means four
    // 8-bit channels, and a 2 x 1 image of 8 bytes has a pitch of 8.
    std::vector<uint8_t> file = {'B', 'G', 'R', 'A'};
    Append32(&file, 0x08080808);
    Append32(&file, 2);
    Append32(&file, 1);
    file.insert(file.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    ScopedImage image;
    ASSERT_EQ(Read(ReadBgraImage, file, image.get()), 0);
    EXPECT_EQ(image->pitch, 8);
    EXPECT_EQ(image->format.alphaMask, 0xFF000000u);
    // Pixel 1 holds bytes 5, 6, 7, 8, read as a little-endian 0x08070605.
    EXPECT_EQ(RawPixel(image.image, 1, 0), 0x08070605u);

    // 16-bit channels, 1 x 2. Each sample keeps its high byte: the first pixel's samples 0x01AA,
    // 0x02BB, 0x12FF and 0xFF00 give blue 1, green 2, red 0x12 and alpha 0xFF.
    std::vector<uint8_t> wide = {'B', 'G', 'R', 'A'};
    Append32(&wide, 0x10101010);
    Append32(&wide, 1);
    Append32(&wide, 2);
    for (uint32_t sample : {0x01AA, 0x02BB, 0x12FF, 0xFF00, 0x0300, 0x0400, 0x0500, 0x0600})
        Append16(&wide, sample);
    ScopedImage deep;
    ASSERT_EQ(Read(ReadBgraImage, wide, deep.get()), 0);
    int r, g, b, a;
    ASSERT_EQ(GetImagePixelRgba(deep.get(), 0, 0, &r, &g, &b, &a), 0);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({0x12, 0x02, 0x01, 0xFF}));
    ASSERT_EQ(GetImagePixelRgba(deep.get(), 0, 1, &r, &g, &b, &a), 0);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({5, 4, 3, 6}));
}

TEST(ReadBgraImage, RefusesOtherChannelBitsSizesAndShortData) {
    // Builds a header followed by pixelBytes bytes of 0x55, so each case sets only the fields it
    // breaks.
    auto make = [](uint32_t channels, int32_t width, int32_t height, size_t pixelBytes) {
        std::vector<uint8_t> file = {'B', 'G', 'R', 'A'};
        Append32(&file, channels);
        Append32(&file, static_cast<uint32_t>(width));
        Append32(&file, static_cast<uint32_t>(height));
        file.resize(file.size() + pixelBytes, 0x55);
        return file;
    };
    // In order: a channel of 0 bits, 32-bit channels, width 0, negative width, 2 x 2 at 8 bits one
    // byte short of 16, 2 x 1 at 16 bits one byte short of 16, sides of 2^30 each, and a header
    // cut inside its channel word.
    const std::vector<uint8_t> cases[] = {
        make(0x08080800, 1, 1, 4),
        make(0x20202020, 1, 1, 16),
        make(0x08080808, 0, 1, 4),
        make(0x08080808, -1, 1, 4),
        make(0x08080808, 2, 2, 15),
        make(0x10101010, 2, 1, 15),
        make(0x08080808, 0x40000000, 0x40000000, 64),
        {'B', 'G', 'R', 'A', 8, 8, 8},
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        SoftImage image{};
        EXPECT_EQ(Read(ReadBgraImage, bytes, &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

}  // namespace
