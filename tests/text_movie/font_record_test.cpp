// Fonts made into a record and glyphs rendered into their cache, over the GDI stand-in with the
// fixture fonts (tests/platform/gdi/fixtures) and the installed Japanese face.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/text_movie/font_create.h"
#include "engine/text_movie/font_environment.h"
#include "engine/text_movie/glyph_cache_layout.h"
#include "engine/text_movie/glyph_rasterizer.h"
#include "platform/gdi/gdi32.h"

namespace {

// Keeps a fixture font registered through AddFontMemResourceEx for as long as the object lives, so
// fonts can be created by its family name. The bytes stay in a member next to the handle, and the
// destructor removes the registration.
class FixtureFont {
  public:
    explicit FixtureFont(const char* name) {
        // The path comes from KORVALUND_SOURCE_DIR plus the fixture name. If the file fails to
        // open, bytes_ is left empty, and the constructor checks neither the stream nor the
        // returned handle.
        std::ifstream file(std::string(KORVALUND_SOURCE_DIR) + "/tests/platform/gdi/fixtures/" + name,
                           std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), {});
        DWORD count = 0;
        // The count of fonts added is written to a local and dropped; only the handle is kept, for
        // RemoveFontMemResourceEx.
        handle_ = AddFontMemResourceEx(bytes_.data(), DWORD(bytes_.size()), nullptr, &count);
    }
    // Each test builds its own FixtureFont. Its family is registered only for that test's scope
    // and disappears at the closing brace.
    ~FixtureFont() { RemoveFontMemResourceEx(handle_); }

  private:
    std::vector<uint8_t> bytes_;
    HANDLE handle_;
};

// Deleter for Record. It calls ReleaseFontResources on the record before deleting the struct, so a
// test that leaves early through an ASSERT still releases its caches.
struct RecordDeleter {
    void operator()(FontRecord* font) const {
        ReleaseFontResources(font);
        delete font;
    }
};
using Record = std::unique_ptr<FontRecord, RecordDeleter>;

Record NewRecord() {
    // The braces zero every field. Both graphic fields are then set to -1 rather than left at 0.
    Record font(new FontRecord{});
    font->textureGraphic = font->edgeGraphic = -1;
    return font;
}

// Creates a font with thickness 1 through CreateFontToRecord. `count` is the third field of
// FontCreateSettings: 0 leaves the glyph count to the cache (1280 in the first test), and 3 gives
// glyphCount 3 in RingEvictsTheOldestSlot. A failed creation is only an EXPECT, so the record is
// returned either way. A null face selects the default face.
Record MakeFont(const char* face, int size, int type, int charset, int edgeSize = -1, int count = 0) {
    Record font = NewRecord();
    FontCreateSettings settings{0, 0, count};
    EXPECT_EQ(CreateFontToRecord(font.get(), settings, size, face, 1, type, charset, edgeSize, 0, 0), 0);
    return font;
}

// Character records of a text: single bytes, or the two bytes of a Shift-JIS pair.
std::vector<uint8_t> Characters(std::initializer_list<std::pair<int, int>> codes) {
    // Each character becomes three bytes: the lead byte, the trail byte (0 for a single byte) and
    // a zero third byte. For example, {{'A',0},{0x82,0xA0}} gives 'A',0,0,0x82,0xA0,0.
    std::vector<uint8_t> records;
    for (auto [lead, trail] : codes) records.insert(records.end(), {uint8_t(lead), uint8_t(trail), 0});
    return records;
}

GlyphEntry* Render(FontRecord* font, std::initializer_list<std::pair<int, int>> codes) {
    std::vector<uint8_t> records = Characters(codes);
    // The character count is the byte count divided by 3, so 6 bytes pass 2 characters.
    return RasterizeGlyphsIntoRecord(font, int(records.size() / 3), records.data());
}

// The memory cell of a glyph as rows of characters: 1-bit '#'/'.', bytes as hex digits of the value.
std::vector<std::string> CellRows(const FontRecord& font, const GlyphEntry& entry) {
    std::vector<std::string> rows;
    // Only cell.y is used. Every row is read from the start of the bitmap row, so this helper
    // relies on memory cells beginning at column 0.
    CellPosition cell = GlyphCellPosition(font, entry.cellIndex);
    for (int y = 0; y < entry.height; ++y) {
        const uint8_t* row = font.memoryBitmap + size_t(cell.y + y) * font.bitmapPitch;
        std::string text;
        for (int x = 0; x < entry.width; ++x) {
            // In 1-bit cells pixel x is bit 7 - x % 8 of byte x / 8; for example, x = 9 reads bit
            // 6 of byte 1. In byte cells the low nibble prints first, so a value of 15 prints as
            // "F0 ".
            if (font.bitsPerPixel == 1)
                text += (row[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
            else
                text += "0123456789ABCDEF"[row[x] & 15], text += "0123456789ABCDEF"[row[x] >> 4], text += ' ';
        }
        rows.push_back(text);
    }
    return rows;
}

TEST(FontRecord, MemoryFontFoundByFamilyNameGivesExactCellAndGlyph) {
    FixtureFont square("kv_test_square.ttf");
    Record font = MakeFont("KvSquare", 10, 0, -1);
    EXPECT_STREQ(font->faceName, "KvSquare");
    EXPECT_EQ(font->charset, 0);  // private fonts are not enumerated: the defaulted charset falls back
    EXPECT_EQ(font->extraLeading, 0);
    // Cell size and line height come from the font's metrics, checked here against fixed values
    // for the square fixture at size 10.
    EXPECT_EQ(font->cellSize, 16);    // 10 + 4 -> 16
    EXPECT_EQ(font->lineHeight, 12);  // 10 + 1 -> 12
    EXPECT_EQ(font->textureCache, 0);
    EXPECT_EQ(font->bitsPerPixel, 1);
    EXPECT_EQ(font->glyphCount, 1280);  // 0x50000 / 256

    GlyphEntry* a = Render(font.get(), {{'A', 0}});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, 1);  // ascent 8 - top 7
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 7);
    EXPECT_EQ(a->advance, 6);
    // Every row of the 4-by-7 cell is fully set: the square fixture's 'A' is a solid block.
    for (const std::string& row : CellRows(*font, *a)) EXPECT_EQ(row, "####");
    // The code map is indexed directly by the character code for a single byte.
    EXPECT_EQ(font->codeMap['A'].present, 1u);
    EXPECT_EQ(font->codeMap['A'].glyph, a);
}

TEST(FontRecord, HeightCorrectionMakesTheEmAsTallAsTheSize) {
    FixtureFont tall("kv_test_tall.ttf");
    Record font = MakeFont("KvTall", 10, 0, -1);
    // First font: cell 10 with 2 of internal leading; corrected height 10 / 0.8 = 12.
    EXPECT_EQ(font->extraLeading, 2);
    EXPECT_EQ(font->lineHeight, 14);  // 12 + 1 -> 14
    GlyphEntry* b = Render(font.get(), {{'B', 0}});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->height, 10);  // one em
    EXPECT_EQ(b->width, 10);

    // The square face is registered only after the tall font was made. A face without internal
    // leading gets no height correction, so extraLeading stays 0.
    FixtureFont square("kv_test_square.ttf");
    Record flat = MakeFont("KvSquare", 10, 0, -1);
    EXPECT_EQ(flat->extraLeading, 0);
}

TEST(FontRecord, SuperSampledGreyGlyphsReduce) {
    FixtureFont square("kv_test_square.ttf");
    // Types 18, 34 and 2 all give 8-bit memory cells, and each one's 'B' must fill its 10-by-10
    // box at full level.
    for (int type : {18, 34, 2}) {
        Record font = MakeFont("KvSquare", 10, type, -1);
        EXPECT_EQ(font->bitsPerPixel, 8);
        GlyphEntry* b = Render(font.get(), {{'B', 0}});
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, 10) << type;
        EXPECT_EQ(b->height, 10) << type;
        EXPECT_EQ(b->advance, 10) << type;
        // Fully covered: level 16, stored as 15.
        std::string full;
        // Ten columns of "F0 " are what CellRows prints for a row whose every byte is 15.
        for (int x = 0; x < 10; ++x) full += "F0 ";
        for (const std::string& row : CellRows(*font, *b)) EXPECT_EQ(row, full) << type;
    }
}

TEST(FontRecord, EdgeLayersInTheMemoryCache) {
    FixtureFont square("kv_test_square.ttf");
    Record font = MakeFont("KvSquare", 10, 0, -1, 2);  // edge size 2 forces the edge
    EXPECT_EQ(font->fontType, 1);
    GlyphEntry* a = Render(font.get(), {{'A', 0}});
    ASSERT_NE(a, nullptr);
    // The 2-pixel edge adds 2 on each side: 4 + 4 wide, 7 + 4 tall, and 4 more advance.
    EXPECT_EQ(a->width, 4 + 4);
    EXPECT_EQ(a->height, 7 + 4);
    EXPECT_EQ(a->advance, 6 + 4);
    CellPosition cell = GlyphCellPosition(*font, a->cellIndex);
    // With an edge, the memory cell holds one byte per pixel. As the checks below read it, 1 is
    // body, 2 is edge and 0 is empty.
    auto at = [&](int x, int y) { return font->memoryBitmap[size_t(cell.y + y) * font->bitmapPitch + x]; };
    EXPECT_EQ(at(2, 2), 1);  // body starts 2 right and 2 down
    EXPECT_EQ(at(0, 2), 2);  // edge
    EXPECT_EQ(at(0, 0), 0);  // the 5x5 mask has no corners
    EXPECT_EQ(at(1, 1), 2);
    EXPECT_EQ(at(7, 10), 0);
    Record plain = MakeFont("KvSquare", 10, 0, -1, 1);  // edge size 1 alone gives no edge
    EXPECT_EQ(plain->fontType, 0);
}

TEST(FontRecord, RingEvictsTheOldestSlot) {
    FixtureFont square("kv_test_square.ttf");
    // A count of 3 gives a ring of three glyph slots.
    Record font = MakeFont("KvSquare", 10, 0, -1, -1, 3);
    ASSERT_EQ(font->glyphCount, 3);
    Render(font.get(), {{'A', 0}, {'B', 0}, {'C', 0}});
    // Slots 0, 1 and 2 now hold A, B and C, and the next slot has wrapped to 0.
    EXPECT_EQ(font->nextSlot, 0);
    GlyphEntry* space = Render(font.get(), {{' ', 0}});
    ASSERT_NE(space, nullptr);
    // The space takes slot 0 and evicts 'A', whose map entry is cleared, while 'B' keeps slot 1.
    EXPECT_EQ(space, &font->glyphs[0]);
    EXPECT_EQ(font->codeMap['A'].present, 0u);
    EXPECT_EQ(font->codeMap['A'].glyph, nullptr);
    EXPECT_EQ(font->codeMap['B'].glyph, &font->glyphs[1]);
    EXPECT_EQ(font->codeMap[' '].glyph, &font->glyphs[0]);
    EXPECT_EQ(space->advance, 5);
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(font->nextSlot, 1);
    // glyphs[3] lies past the three-slot ring and still holds cellIndex -1 after all this
    // rendering.
    EXPECT_EQ(font->glyphs[3].cellIndex, -1);
}

TEST(FontRecord, ResetForgetsEveryCachedCode) {
    // Default face with charset 1, the charset that FullWidthSpaceOnlyInShiftJis treats as
    // Shift-JIS.
    Record font = MakeFont(nullptr, 16, 0, 1);
    GlyphEntry* a = Render(font.get(), {{'A', 0}, {0x82, 0xA0}});
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(font->codeMap['A'].present, 1u);
    // A two-byte pair is keyed with the trail byte high and the lead byte low: 0x82, 0xA0 gives
    // 0xA082.
    ASSERT_EQ(font->codeMap[0xA082].present, 1u);
    ASSERT_EQ(ResetGlyphCache(font.get()), 0);
    for (int code : {int('A'), 0xA082}) {
        EXPECT_EQ(font->codeMap[code].present, 0u) << code;
        EXPECT_EQ(font->codeMap[code].glyph, nullptr) << code;
    }
    EXPECT_EQ(font->nextSlot, 0);
    // The reset also unlinks each slot from its map entry, not only the map from its slots.
    EXPECT_EQ(font->glyphs[1].codeMapEntry, nullptr);
    GlyphEntry* again = Render(font.get(), {{0x82, 0xA0}});
    ASSERT_NE(again, nullptr);
    // After the reset, rendering starts again at slot 0.
    EXPECT_EQ(again, &font->glyphs[0]);
    EXPECT_EQ(font->codeMap[0xA082].glyph, again);
    EXPECT_EQ(font->codeMap['A'].present, 0u);
}

TEST(FontRecord, GlyphTallerThanItsCellIsClipped) {
    FixtureFont square("kv_test_square.ttf");
    for (int type : {0, 18}) {
        Record font = MakeFont("KvSquare", 10, type, -1);
        GlyphEntry* c = Render(font.get(), {{'C', 0}});  // 20 pixels tall, 6 above the ascent
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->yOffset, -6) << type;  // floor division of a negative top
        // The glyph is clipped to the cell, so its height is exactly cellSize.
        EXPECT_EQ(c->height, font->cellSize) << type;
        EXPECT_EQ(c->width, 5) << type;
    }
}

TEST(FontRecord, FullWidthSpaceOnlyInShiftJis) {
    FixtureFont square("kv_test_square.ttf");
    // Under charset 1, bytes 0x81 0x40 are the full-width space: nothing is drawn, and the advance
    // is one size, 10.
    Record sjis = MakeFont("KvSquare", 10, 0, 1);
    GlyphEntry* space = Render(sjis.get(), {{0x81, 0x40}});
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(space->advance, 10);
    // Under charset 4 the same bytes are a GBK letter that draws 8 pixels wide, keyed 0x4081 by
    // the lead-low rule.
    Record gbk = MakeFont("KvSquare", 10, 0, 4);
    GlyphEntry* letter = Render(gbk.get(), {{0x81, 0x40}});  // U+4E02 in GBK
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->width, 8);
    EXPECT_EQ(gbk->codeMap[0x4081].glyph, letter);
}

TEST(FontRecord, ShiftJisRenderedFromAJapaneseFace) {
    Record font = MakeFont(nullptr, 16, 0, 1);  // the default face: a Japanese face stands in
    // A null face leaves faceName empty even though another face renders.
    EXPECT_EQ(font->faceName[0], 0);
    GlyphEntry* a = Render(font.get(), {{0x82, 0xA0}});
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->width, 8);
    EXPECT_GE(a->advance, 15);
    int set = 0;
    // Counts the set pixels to show that the glyph has real ink and is not a blank box.
    for (const std::string& row : CellRows(*font, *a)) set += int(std::count(row.begin(), row.end(), '#'));
    EXPECT_GT(set, 20);
    EXPECT_EQ(font->codeMap[0xA082].glyph, a);
}

// A graphics stand-in that records texture transfers.
struct FakeGraphics {
    // Static, so the capture-free function pointers in FontEnvironment can record into it. SetUp
    // clears it for each test.
    static inline std::vector<std::vector<int>> transfers;
    static int Yes() { return 1; }
    static int No() { return 0; }
    static int Depth() { return 16; }
    // Texture returns 100 and Part returns 101. The tests read these back as textureGraphic and
    // edgeGraphic.
    static int Texture(int, int, int, int, int) { return 100; }
    static int Part(int, int, int, int, int) { return 101; }
    static int Flag(int, int*) { return 0; }
    static int Fill(int, int, int, int, int) { return 0; }
    static int Transfer(const SoftImage*, int x, int y, int w, int h, int graphic, int dx, int dy) {
        transfers.push_back({x, y, w, h, graphic, dx, dy});
        return 0;
    }
    static int Delete(int) { return 0; }
};

class TextureCache : public ::testing::Test {
  protected:
    void SetUp() override {
        // Positional initialisation, so the order must follow FontEnvironment's field order. Later
        // tests copy the environment and replace single named fields instead.
        FontEnvironment environment{FakeGraphics::No,       FakeGraphics::Depth, FakeGraphics::Yes,
                                    FakeGraphics::Yes,      FakeGraphics::No,    FakeGraphics::Texture,
                                    FakeGraphics::Part,     FakeGraphics::Flag,  FakeGraphics::Fill,
                                    FakeGraphics::Transfer, FakeGraphics::Delete};
        SetFontEnvironment(&environment);
        FakeGraphics::transfers.clear();
    }
    void TearDown() override { SetFontEnvironment(nullptr); }
    // A member, so the square face stays registered through each test body.
    FixtureFont square_{"kv_test_square.ttf"};
};

// Finds the texel from the cache image's pitch and pixel byte size, then reads it with
// ReadPixelValue at that size.
uint32_t Texel(const FontRecord& font, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(font.cacheImage.pixels) +
                       size_t(y) * font.cacheImage.pitch + size_t(x) * font.cacheImage.format.pixelBytes;
    return ReadPixelValue(p, font.cacheImage.format.pixelBytes);
}

TEST_F(TextureCache, GreyGlyphsIn32BitTexture) {
    Record font = MakeFont("KvSquare", 10, 34, -1);
    // Type 34, with texture creation succeeding, picks a 32-bit texture cache 512 wide.
    ASSERT_EQ(font->textureCache, 1);
    EXPECT_EQ(font->textureBits, 32);
    EXPECT_EQ(font->textureGraphic, 100);
    EXPECT_EQ(font->cacheWidth, 512);
    GlyphEntry* b = Render(font.get(), {{'B', 0}});
    ASSERT_NE(b, nullptr);
    CellPosition cell = GlyphCellPosition(*font, b->cellIndex);
    // cell.x + 1 skips the cell's 1-pixel border, and the further + 4 lands inside the glyph.
    EXPECT_EQ(Texel(*font, cell.x + 1 + 4, cell.y + 1 + 4) >> 24, 252u);  // level 64
    EXPECT_EQ(Texel(*font, cell.x, cell.y), 0u);                          // the border stays clear
    ASSERT_EQ(FakeGraphics::transfers.size(), 1u);
    EXPECT_EQ(FakeGraphics::transfers[0],
              (std::vector<int>{cell.x + 1, cell.y + 1, 10, 10, 100, cell.x + 1, cell.y + 1}));
}

TEST_F(TextureCache, GreyEdgeFontFillsBothHalves) {
    Record font = MakeFont("KvSquare", 10, 19, -1, 2);
    ASSERT_EQ(font->textureCache, 1);
    EXPECT_EQ(font->edgeGraphic, 101);
    // The edge font's image is twice as wide: body texels are on the left, and the edge layer is
    // cacheWidth further right.
    EXPECT_EQ(font->cacheImage.width, 2 * font->cacheWidth);
    GlyphEntry* b = Render(font.get(), {{'B', 0}});
    ASSERT_NE(b, nullptr);
    CellPosition cell = GlyphCellPosition(*font, b->cellIndex);
    int x = cell.x + 1, y = cell.y + 1;
    // The + 2 skips the 2-pixel edge, and the + 5 reaches the middle of the body.
    EXPECT_EQ(Texel(*font, x + 2 + 5, y + 2 + 5), 0xFFFFFFFFu);                     // body at level L: full
    EXPECT_EQ(Texel(*font, x + 2 + 5 + font->cacheWidth, y + 2 + 5), 0x00FFFFFFu);  // no edge under it
    EXPECT_EQ(Texel(*font, x + 0 + font->cacheWidth, y + 5) >> 24, 255u);           // the edge ring
    // The edge font makes two transfers, where the plain grey font made one.
    EXPECT_EQ(FakeGraphics::transfers.size(), 2u);
}

TEST_F(TextureCache, OneBitEdgeGlyphsIn16BitTexture) {
    Record font = MakeFont("KvSquare", 10, 0, -1, 2);
    // A 1-bit font with an edge gets a 16-bit texture.
    EXPECT_EQ(font->textureBits, 16);
    GlyphEntry* a = Render(font.get(), {{'A', 0}});
    ASSERT_NE(a, nullptr);
    CellPosition cell = GlyphCellPosition(*font, a->cellIndex);
    // `right` is the offset from a body texel to its edge-layer texel.
    int x = cell.x + 1, y = cell.y + 1, right = font->cacheWidth;
    EXPECT_EQ(Texel(*font, x + 2, y + 2), 0xFFFFu);          // body: white, alpha set
    EXPECT_EQ(Texel(*font, x + 2 + right, y + 2), 0x7FFFu);  // no edge under the body
    EXPECT_EQ(Texel(*font, x, y + 2), 0x7FFFu);              // ring: empty on the left
    EXPECT_EQ(Texel(*font, x + right, y + 2), 0xFFFFu);      // and the edge on the right
    EXPECT_EQ(Texel(*font, x + right, y), 0x7FFFu);          // the mask has no corners
}

TEST_F(TextureCache, FailedTextureFallsBackToTheMemoryCache) {
    FontEnvironment environment = GetFontEnvironment();
    // A return of -1 marks the texture creation as failed. The font still gets a memory bitmap
    // with the full 1280 glyphs.
    environment.createCacheTexture = [](int, int, int, int, int) { return -1; };
    SetFontEnvironment(&environment);
    Record font = MakeFont("KvSquare", 10, 2, -1);
    EXPECT_EQ(font->textureCache, 0);
    EXPECT_NE(font->memoryBitmap, nullptr);
    EXPECT_EQ(font->glyphCount, 1280);
}

// A grey font whose 32-bit cache texture can't be made renders 16 grey levels into the memory cache, as a
// font made for the memory cache does: fully covered pixels hold 15 (level 16), no value leaves its 4 bits,
// and where a pixel's samples are only partly covered (the sides of 'A' at size 11, super-sampled) its level
// lies between.
TEST_F(TextureCache, FallbackToTheMemoryCacheRendersSixteenGreyLevels) {
    // Types 3 and 35 carry an edge, and 18 or more are super-sampled; the checks below depend on
    // both properties.
    for (int type : {2, 34, 3, 35}) {
        FontEnvironment environment = GetFontEnvironment();
        environment.createCacheTexture = [](int, int, int, int, int) { return -1; };
        SetFontEnvironment(&environment);
        // The fallback font is made while texture creation fails.
        Record fallback = MakeFont("KvSquare", 11, type, -1);
        environment.direct3DDrawing = FakeGraphics::No;
        SetFontEnvironment(&environment);
        // The reference font is made with direct3DDrawing off, so it targets the memory cache from
        // the start. Both fonts must give identical cells.
        Record memory = MakeFont("KvSquare", 11, type, -1);
        ASSERT_EQ(fallback->textureCache, 0);
        ASSERT_EQ(memory->textureCache, 0);
        EXPECT_EQ(fallback->textureBits, 16);
        for (int code : {'A', 'B'}) {
            GlyphEntry* drawn = Render(fallback.get(), {{code, 0}});
            GlyphEntry* expected = Render(memory.get(), {{code, 0}});
            ASSERT_NE(drawn, nullptr);
            ASSERT_NE(expected, nullptr);
            const std::vector<std::string> rows = CellRows(*fallback, *drawn);
            EXPECT_EQ(rows, CellRows(*memory, *expected)) << "type " << type << " code " << char(code);
            int full = 0, partial = 0;
            CellPosition cell = GlyphCellPosition(*fallback, drawn->cellIndex);
            for (int y = 0; y < drawn->height; ++y) {
                for (int x = 0; x < drawn->width; ++x) {
                    const uint8_t value =
                        fallback->memoryBitmap[size_t(cell.y + y) * fallback->bitmapPitch + x];
                    // For odd (edged) types the body is the low 4 bits of the byte. For even types
                    // the whole byte is the body level.
                    const int body = type & 1 ? value & 15 : value;
                    EXPECT_LE(body, 15)
                        << "type " << type << " code " << char(code) << " at " << x << "," << y;
                    full += body == 15;
                    partial += body > 0 && body < 15;
                }
            }
            EXPECT_GT(full, 0) << "type " << type << " code " << char(code);
            // Partly covered levels are required only for super-sampled types and only for 'A',
            // whose sides lie partly in a pixel at size 11.
            if (type >= 18 && code == 'A') {
                EXPECT_GT(partial, 0) << "type " << type << " code " << char(code);
            }
        }
    }
}

TEST_F(TextureCache, EightBitScreenDropsGreyLevels) {
    FontEnvironment environment = GetFontEnvironment();
    environment.screenColorDepth = [] { return 8; };
    SetFontEnvironment(&environment);
    // On an 8-bit screen, type 3 comes back as fontType 1, the same value the forced edge gave in
    // EdgeLayersInTheMemoryCache.
    Record font = MakeFont("KvSquare", 10, 3, -1);
    EXPECT_EQ(font->fontType, 1);
}

}  // namespace
