// The bitmap font, numbers and the TrueType text with its shadow.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/sound_text/text_drawing.h"
#include "tests/game/game_fixture.h"

namespace {

using recording::Named;

class TextDrawingTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The bitmap font is reloaded so fontGraphic holds a new handle, and its load calls are
        // then cleared.
        ReloadBitmapFont();
        recording::Lib().calls.clear();
    }
    void TearDown() override {
        // fontGraphic and textFont are globals, so they are reset to keep one test's font from
        // reaching the next.
        fontGraphic = 0;
        textFont = -1;
        GameTest::TearDown();
    }
    // The characters drawn, with a blank for every cell left empty, by the glyphs' source positions.
    static std::string Drawn(int x0) {
        std::string text;
        for (const auto& call : Named("DrawImagePart")) {
            const int cell = static_cast<int>((call.args[0] - x0) / 10);
            if (static_cast<int>(text.size()) <= cell) text.resize(cell + 1, ' ');
            // Glyphs sit in 10x10 cells, 8 to a row, starting at '!' (33), so source (0, 40) gives
            // 33 + 4*8 + 0 = 65, which is 'A'. The destination x, counted from x0 in steps of 10,
            // picks the cell, and cells with no draw stay blank.
            text[cell] = static_cast<char>(33 + call.args[3] / 10 * 8 + call.args[2] / 10);
        }
        return text;
    }
};

TEST_F(TextDrawingTest, DrawNumberPadsWithLeadingZeros) {
    struct Case {
        int value, digits;
        const char* text;
    } cases[] = {{7, 3, "007"},     {0, 2, "00"}, {359, 3, "359"},
                 {5999, 4, "5999"}, {12, 1, "<"}, {1234, 3, "<34"}};
    // A value too wide for its digits keeps its lowest digits and puts '<' in the first cell, so
    // 1234 in 3 digits draws <34 and 12 in 1 digit draws <.
    for (const Case& c : cases) {
        recording::Lib().calls.clear();
        DrawNumber(c.value, c.digits, 50, 20);
        EXPECT_EQ(Drawn(50), c.text) << c.value;
        for (const auto& call : Named("DrawImagePart")) {
            EXPECT_EQ(call.args[1], 20);
            // Every glyph is drawn at y 20, taken from the font graphic.
            EXPECT_EQ(call.args[6], fontGraphic);
        }
    }
}

TEST_F(TextDrawingTest, BitmapTextLeavesBlankCellsForCharactersWithoutGlyphs) {
    // The space and the lowercase 'b' have no glyph and leave blank cells, so '!' lands at 100 +
    // 3*10 = 130 and '`' at 140. '`' (96) is 63 past '!', which gives column 7 and row 7, source
    // (70, 70).
    DrawBitmapText(100, 40, "A b!`", 120);
    const auto draws = Named("DrawImagePart");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].args, (std::vector<int64_t>{100, 40, 0, 40, 10, 10, fontGraphic, 1, 0}));  // 'A' = 65
    EXPECT_EQ(draws[1].args[0], 130);                                                             // '!'
    EXPECT_EQ(draws[1].args[2], 0);
    EXPECT_EQ(draws[2].args[0], 140);  // '`' = 96, the last glyph
    EXPECT_EQ(draws[2].args[2], 70);
    EXPECT_EQ(draws[2].args[3], 70);
}

TEST_F(TextDrawingTest, BitmapTextStopsAtMaxChars) {
    // Only the first maxChars characters are drawn.
    DrawBitmapText(0, 0, "PAUSE", 3);
    EXPECT_EQ(Drawn(0), "PAU");
}

TEST_F(TextDrawingTest, MissingFontGraphicDrawsNothing) {
    recording::Lib().missingGraphics = {"./data/graphics/font.png"};
    // A missing font file leaves fontGraphic at -1, and numbers drawn with it make no draw calls.
    ReloadBitmapFont();
    EXPECT_EQ(fontGraphic, -1);
    DrawNumber(42, 2, 0, 0);
    EXPECT_TRUE(Named("DrawImagePart").empty());
}

TEST_F(TextDrawingTest, ReloadFreesTheOldGraphic) {
    const int old = fontGraphic;
    // A reload frees the previous graphic before loading again, and the new load gets a different
    // handle.
    ReloadBitmapFont();
    ASSERT_EQ(Named("FreeGraphic").size(), 1u);
    EXPECT_EQ(Named("FreeGraphic")[0].args[0], old);
    EXPECT_NE(fontGraphic, old);
}

TEST_F(TextDrawingTest, FontTextDrawsAShadowThenTheText) {
    textFont = 9;
    // Only the first 5 characters are drawn, and they are drawn twice: first a shade 82 grey one
    // pixel right and down, then shade 247 at the given point.
    DrawFontText(30, 40, "Hello there", 5);
    const auto draws = Named("DrawStringWithFont");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, "Hello");
    EXPECT_EQ(draws[0].args, (std::vector<int64_t>{31, 41, 82 << 16 | 82 << 8 | 82, 9, 0, 0}));
    EXPECT_EQ(draws[1].args, (std::vector<int64_t>{30, 40, 247 << 16 | 247 << 8 | 247, 9, 0, 0}));
}

TEST_F(TextDrawingTest, FontTextKeepsWithinItsBuffer) {
    textFont = 9;
    const std::string longText(1000, 'x');
    // The text is capped, so 1000 characters draw as 299; a negative count draws an empty string,
    // still with both its shadow and its text call.
    DrawFontText(0, 0, longText.c_str(), 1000);
    DrawFontText(0, 0, longText.c_str(), -5);
    const auto draws = Named("DrawStringWithFont");
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].text.size(), 299u);
    EXPECT_EQ(draws[2].text, "");
}

TEST_F(TextDrawingTest, FontTextWithoutAFontDrawsNothing) {
    textFont = -1;
    // A textFont of -1 means there is no font, and nothing is drawn.
    DrawFontText(0, 0, "text", 10);
    EXPECT_TRUE(Named("DrawStringWithFont").empty());
}

}  // namespace

namespace {

class TextFontTest : public GameTest {
  protected:
    void TearDown() override {
        // memoryFont and textFont are globals and are reset after each test.
        memoryFont = nullptr;
        textFont = -1;
        GameTest::TearDown();
    }
    static void WriteFont(const std::string& bytes) {
        // The font is read from data/k8x12S.ttf under the working folder, and this writes the
        // given bytes there exactly.
        std::filesystem::create_directories("data");
        std::ofstream("data/k8x12S.ttf", std::ios::binary) << bytes;
    }
    static const char* kFailureText;
};

// "フォント読込失敗" in Shift-JIS, with the empty caption after the bar.
const char* TextFontTest::kFailureText = "\x83\x74\x83\x48\x83\x93\x83\x67\x93\xc7\x8d\x9e\x8e\xb8\x94\x73|";

TEST_F(TextFontTest, AddsTheWholeFileAndCreatesTheFont) {
    WriteFont("TTF-bytes-of-k8x12S");
    // The whole file goes to the system as a memory font, its handle is kept in memoryFont, and
    // the font is then created by the face name at height 12 with the file closed again.
    LoadTextFont();
    const auto adds = recording::Named("AddFontMemResourceEx");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].text, "TTF-bytes-of-k8x12S");
    EXPECT_EQ(memoryFont, reinterpret_cast<HANDLE>(0x5678));
    const auto creates = recording::Named("CreateFontPublic");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].text, "k8x12S");
    EXPECT_EQ(creates[0].args, (std::vector<int64_t>{12, 1, 0, -1, -1, 0, -1}));
    EXPECT_NE(textFont, -1);
    EXPECT_EQ(recording::Count("MessageBoxA"), 0);
    EXPECT_EQ(recording::Lib().openFiles, 0);
    // Removing the font frees the resource by the kept handle and clears memoryFont.
    RemoveTextFont();
    ASSERT_EQ(recording::Count("RemoveFontMemResourceEx"), 1);
    EXPECT_EQ(recording::Named("RemoveFontMemResourceEx")[0].args[0], 0x5678);
    EXPECT_EQ(memoryFont, nullptr);
}

// A missing or empty file, or a font the system refuses: the message box, no font, and (checked by
// the leak sanitizer) no buffer left behind.
TEST_F(TextFontTest, FailuresShowTheMessageAndCreateNoFont) {
    struct Case {
        const char* what;
        bool write;
        const char* bytes;
        bool refuse;
        int adds;
    } cases[] = {
        {"missing", false, "", false, 0},
        {"empty", true, "", false, 0},
        {"refused", true, "not a font", true, 1},
    };
    for (const Case& c : cases) {
        recording::Reset();
        // The recording is reset for each case, and the file is deleted first so that the missing
        // case finds none.
        std::filesystem::remove("data/k8x12S.ttf");
        if (c.write) WriteFont(c.bytes);
        // A null result from the recording makes the memory-font add fail, as if the system
        // refused the font.
        if (c.refuse) recording::Lib().memoryFontResult = nullptr;
        LoadTextFont();
        // Missing and empty files fail before the add, so only the refused font reaches it; every
        // case shows one OK box with the same text and creates no font.
        EXPECT_EQ(recording::Count("AddFontMemResourceEx"), c.adds) << c.what;
        const auto boxes = recording::Named("MessageBoxA");
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, kFailureText) << c.what;
        EXPECT_EQ(boxes[0].args[1], 0) << "MB_OK";
        EXPECT_EQ(recording::Count("CreateFontPublic"), 0) << c.what;
        EXPECT_EQ(memoryFont, nullptr) << c.what;
        EXPECT_EQ(textFont, -1) << c.what;
        RemoveTextFont();
        // With no font resource held, removing makes no call.
        EXPECT_EQ(recording::Count("RemoveFontMemResourceEx"), 0) << c.what;
    }
}

}  // namespace
