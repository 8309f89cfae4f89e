/*
 * Tests character input under code page 932. A 1024-byte ring is filled by PutCharCode and drained
 * by GetCharCode, which holds back a lead byte until its trail byte arrives. Filters map window
 * characters and edit keys to codes. ProcessStringInput edits the active StringInputRecord from
 * the ring's codes. IME messages are handled through an Imm32 test double, and the network entry
 * points are checked to do nothing. Each test starts with an empty ring, and afterwards every
 * string input is deleted and input state is reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/frame/system_functions.h"
#include "engine/core/helpers/string_helpers.h"
#include "engine/core/input/char_input.h"
#include "engine/core/input/input.h"
#include "engine/core/input/input_state.h"
#include "engine/core/input/network.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "platform/kernel/module_registry.h"
#include "platform/user/imm32.h"
#include "platform/user/user32.h"

namespace {

HWND const kWindow = reinterpret_cast<HWND>(uintptr_t(0x4242));

class CharacterInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Code page 932 makes bytes such as 0x82 count as the first byte of a double-byte
        // character.
        SetCharacterSetFromCodePage(932);
        InitCharCodeBuffer();
    }
    void TearDown() override {
        DeleteAllStringInputs();
        InitCharCodeBuffer();
        // The editor's shift test may have started input, without DirectInput: end it, and forget that
        // choice too, which would outlive the start otherwise.
        ResetInputForTests();
    }
    // Each GetCharCode(out, 1) removes one whole character of 1 or 2 bytes and returns its byte
    // count. A lone lead byte gives 0 and stays in the ring, so it ends the loop.
    static std::string Drain() {
        std::string codes;
        char out[2];
        while (int count = GetCharCode(out, 1)) codes.append(out, size_t(count));
        return codes;
    }
    // A string input of the given maximum, made active.
    static StringInputRecord& ActiveInput(int maxLength, const char* text = "") {
        // Slot 3 is reused on every call. Its earlier text is freed first, so calling this twice
        // in one test does not leave the first block allocated.
        StringInputRecord& record = stringInputs[3];
        if (record.text) TrackedFree(record.text);
        record = {};
        record.used = 1;
        record.checkValue = 0x155;
        record.maxLength = maxLength;
        // maxLength + 1 zeroed bytes hold a full text and its terminator, so the starting text
        // must be at most maxLength bytes.
        record.text = static_cast<char*>(TrackedAllocZeroed(size_t(maxLength + 1), __FILE__, __LINE__));
        std::strcpy(record.text, text);
        record.length = int(std::strlen(text));
        record.cursor = record.length;
        record.selectionStart = record.selectionEnd = -1;
        // The editor works on whatever record activeStringInput names, here slot 3.
        activeStringInput = StringInputHandle(3);
        return record;
    }
    // All codes go into the ring first, and one ProcessStringInput call then applies them in order
    // to the active record.
    static void Type(const std::string& codes) {
        for (unsigned char code : codes) ASSERT_EQ(PutCharCode(code), 0);
        ProcessStringInput();
    }
};

// Exactly 1024 bytes fit. The 1025th is refused with -1, and the room check gives 0.
TEST_F(CharacterInputTest, RingHolds1024BytesAndDropsThe1025th) {
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(PutCharCode('a' + i % 26), 0) << i;
    EXPECT_EQ(CharCodeBufferHasRoom(), 0);
    EXPECT_EQ(PutCharCode('z'), -1);
    std::string codes = Drain();
    ASSERT_EQ(codes.size(), 1024u);
    // 1023 % 26 is 9, so the last byte kept is 'j'.
    EXPECT_EQ(codes[1023], char('a' + 1023 % 26));
    // Across the wrap: indices are past the end now.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(PutCharCode('0' + i % 10), 0);
    EXPECT_EQ(PutCharCode('x'), -1);
    EXPECT_EQ(Drain().size(), 1024u);
}

TEST_F(CharacterInputTest, LeadByteWaitsForItsTrailByte) {
    char out[2] = {1, 1};
    ASSERT_EQ(PutCharCode(0x82), 0);  // lead byte of a Shift-JIS character
    // A lead byte on its own is not a character yet: the call returns 0 and zeroes both output
    // bytes.
    EXPECT_EQ(GetCharCode(out, 1), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    ASSERT_EQ(PutCharCode(0xA0), 0);
    EXPECT_EQ(GetCharCode(out, 0), 2);  // peeking twice gives the same character
    EXPECT_EQ(GetCharCode(out, 0), 2);
    // A last argument of 1 removes the character, which a peek (0) leaves in place.
    EXPECT_EQ(GetCharCode(out, 1), 2);
    EXPECT_EQ(uint8_t(out[0]), 0x82);
    EXPECT_EQ(uint8_t(out[1]), 0xA0);
    EXPECT_EQ(GetCharCode(out, 1), 0);
}

TEST_F(CharacterInputTest, EditingCodesAreSingleBytes) {
    // Only these nine codes are edit codes. Return, 0x1B, space and a lead byte are not.
    for (int code : {0x10, 0x15, 0x17, 0x19, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F})
        EXPECT_EQ(IsEditControlCode(code), 1);
    for (int code : {0x00, 0x01, 0x0D, 0x1B, 0x20, 0x82}) EXPECT_EQ(IsEditControlCode(code), 0);
}

TEST_F(CharacterInputTest, EditKeyCodeMapTable) {
    const struct {
        int virtualKey, code;
    } keys[] = {{VK_DELETE, 0x10}, {VK_LEFT, 0x1D}, {VK_RIGHT, 0x1C}, {VK_UP, 0x1E},
                {VK_DOWN, 0x1F},   {VK_HOME, 0x1A}, {VK_END, 0x19},   {VK_PRIOR, 0x17},
                {VK_NEXT, 0x15},   {'A', 0},        {VK_RETURN, 0},   {VK_BACK, 0}};
    // The keys with no edit code (a letter, return, backspace) give 0.
    for (const auto& key : keys) EXPECT_EQ(EditKeyCodeOf(key.virtualKey), key.code) << key.virtualKey;
}

TEST_F(CharacterInputTest, CharMessageFilter) {
    // Below 0x20, a character gives -1 unless it is one of the nine kept as they are. 0x0A is the
    // exception and becomes 0x0D. From 0x20 up, every byte passes through unchanged.
    for (int character = 0; character < 0x20; ++character) {
        int expected = -1;
        if (character == 0x0A) expected = 0x0D;
        for (int kept : {0x01, 0x03, 0x08, 0x09, 0x0D, 0x10, 0x16, 0x18, 0x1B})
            if (character == kept) expected = kept;
        EXPECT_EQ(CharMessageCode(character), expected) << character;
    }
    EXPECT_EQ(CharMessageCode(' '), ' ');
    EXPECT_EQ(CharMessageCode(0x82), 0x82);
    EXPECT_EQ(CharMessageCode(0xFF), 0xFF);
}

TEST_F(CharacterInputTest, CountCharsInBytes) {
    const char text[] =
        "a\x82\xA0"
        "b";  // a, a double-byte character, b
    // The count includes every character that starts within the first n bytes. With n = 2, only
    // the pair's lead byte lies inside, yet it still counts, giving 2. The count stops at the
    // terminator, so 100 gives 3.
    EXPECT_EQ(CountCharsInBytes(text, 0), 0);
    EXPECT_EQ(CountCharsInBytes(text, 1), 1);
    EXPECT_EQ(CountCharsInBytes(text, 2), 2);  // the pair starts within 2 bytes
    EXPECT_EQ(CountCharsInBytes(text, 3), 2);
    EXPECT_EQ(CountCharsInBytes(text, 4), 3);
    EXPECT_EQ(CountCharsInBytes(text, 100), 3);
}

TEST_F(CharacterInputTest, EditorInsertsMovesSelectsAndDeletes) {
    StringInputRecord& record = ActiveInput(16);
    Type(
        "abc\x82\xA0"
        "d");
    EXPECT_STREQ(record.text,
                 "abc\x82\xA0"
                 "d");
    // The cursor is a byte offset. Left moves over the pair as a whole: from 6 to 5, then to 3,
    // just before the pair.
    Type("\x1D\x1D");  // left over d, then over the double-byte character
    EXPECT_EQ(record.cursor, 3);
    Type("\x08");  // backspace removes c
    EXPECT_STREQ(record.text,
                 "ab\x82\xA0"
                 "d");
    // The cursor is at 2 after the backspace, so delete removes both bytes of the pair.
    Type("\x10");  // delete removes the double-byte character at the cursor
    EXPECT_STREQ(record.text, "abd");
    Type(
        "\x1A"
        "X\x19"
        "Y");  // home, X, end, Y
    EXPECT_STREQ(record.text, "XabdY");
    EXPECT_EQ(record.length, 5);
    Type("\x17\x15");  // page up and page down insert as characters
    EXPECT_STREQ(record.text, "XabdY\x17\x15");
    // Return ends the input: ended becomes 1 and no input is active any more.
    Type("\r");
    EXPECT_EQ(record.ended, 1);
    EXPECT_EQ(activeStringInput, -1);
}

TEST_F(CharacterInputTest, FullTextDropsWholeCharactersFromTheEnd) {
    // The text is already 4 bytes, the maximum. Inserting Z makes 5, and the pair at the end is
    // dropped whole rather than leaving a lone lead byte, giving 3 bytes with the cursor after Z.
    StringInputRecord& record = ActiveInput(4, "ab\x82\xA0");
    record.cursor = 0;
    Type("Z");
    EXPECT_STREQ(record.text, "Zab");  // the double-byte character went as a whole
    EXPECT_EQ(record.cursor, 1);
    StringInputRecord& narrow = ActiveInput(1);
    Type("\x82\xA0");  // never fits
    EXPECT_STREQ(narrow.text, "");
}

TEST_F(CharacterInputTest, DigitsOnlyFilter) {
    StringInputRecord& record = ActiveInput(8);
    record.digitsOnly = 1;
    // From "-1a.2.-3" the result keeps "-1.23". The letter is dropped, only the first '.' stays,
    // and the second '-' is dropped because it is not at the start.
    Type("-1a.2.-3");
    EXPECT_STREQ(record.text, "-1.23");
}

TEST_F(CharacterInputTest, DeletingHandlesChecksTheHandle) {
    ActiveInput(8, "x");
    const int handle = StringInputHandle(3);
    // Bits 26 to 30 of this handle hold 9.
    EXPECT_EQ((handle >> 26) & 0x1F, 9);
    EXPECT_EQ(DeleteStringInput(handle ^ (1 << 16)), -1);  // wrong check value
    EXPECT_EQ(DeleteStringInput(-5), -1);
    // Deleting the active input also clears activeStringInput and the slot's used flag, so a
    // second delete of the same handle gives -1.
    EXPECT_EQ(DeleteStringInput(handle), 0);
    EXPECT_EQ(activeStringInput, -1);
    EXPECT_EQ(stringInputs[3].used, 0);
    EXPECT_EQ(DeleteStringInput(handle), -1);
}

class ImeTest : public CharacterInputTest {
  protected:
    void SetUp() override {
        CharacterInputTest::SetUp();
        // The system libraries are reloaded with the Imm32 double installed, so its functions
        // resolve. TearDown marks Imm32.dll absent again and reloads, which is the default other
        // tests expect.
        FreeSystemLibraries();
        InstallImm32TestDouble();
        LoadSystemLibraries();
        ASSERT_NE(systemFunctions.ImmGetContext, nullptr);
    }
    void TearDown() override {
        FreeSystemLibraries();
        SetPlatformModuleAbsent("Imm32.dll", true);
        LoadSystemLibraries();
        CharacterInputTest::TearDown();
    }
};

TEST_F(ImeTest, Imm32IsAbsentByDefault) {
    FreeSystemLibraries();
    SetPlatformModuleAbsent("Imm32.dll", true);
    LoadSystemLibraries();
    EXPECT_EQ(systemFunctions.imm32, nullptr);
    // With no Imm32, a result message returns 0 and nothing enters the ring.
    EXPECT_EQ(HandleImeMessage(kWindow, WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 0);
    EXPECT_EQ(Drain(), "");
}

TEST_F(ImeTest, ResultLongerThanTheFreeSpaceKeepsWhatFits) {
    // 1014 bytes used leaves 10 free, so only the first 10 bytes of the 1024-byte result are kept.
    for (int i = 0; i < 1014; ++i) ASSERT_EQ(PutCharCode('.'), 0);
    std::string result;
    for (int i = 0; i < 1024; ++i) result += char('A' + i % 26);
    Imm32TestDouble().result = result;
    Imm32TestDouble().composition = "\x82\xA0x";
    Imm32TestDouble().cursor = 2;
    EXPECT_EQ(HandleImeMessage(kWindow, WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_CURSORPOS), 0);
    std::string codes = Drain();
    ASSERT_EQ(codes.size(), 1024u);
    EXPECT_EQ(codes.substr(1014), result.substr(0, 10));
    EXPECT_STREQ(imeState.composition, "\x82\xA0x");  // read anew after the result
    // Byte offset 2 lies after the pair, which counts as one character, so the position is 1.
    EXPECT_EQ(imeState.cursorPosition, 1);
    // Every input context taken while handling the message has been released.
    EXPECT_EQ(Imm32TestDouble().contextsHeld, 0);
}

TEST_F(ImeTest, CompositionClausesAttributesAndItsEnd) {
    Imm32TestDouble().composition = "abc";
    Imm32TestDouble().clauses = {0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    Imm32TestDouble().attributes = {1, 1, 0};
    // Start composition sets composing. The composition message with the three flags reads the
    // string, clauses and attributes, and end composition clears both composing and the string.
    HandleImeMessage(kWindow, WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_EQ(imeState.composing, 1);
    HandleImeMessage(kWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPCLAUSE | GCS_COMPATTR);
    EXPECT_STREQ(imeState.composition, "abc");
    EXPECT_EQ(imeState.clauseCount, 3);
    EXPECT_EQ(imeState.attributeCount, 3);
    HandleImeMessage(kWindow, WM_IME_ENDCOMPOSITION, 0, 0);
    EXPECT_EQ(imeState.composing, 0);
    EXPECT_STREQ(imeState.composition, "");
}

TEST_F(ImeTest, CandidateListIsKeptUntilClosed) {
    Imm32TestDouble().candidates = {1, 2, 3, 4, 5, 6, 7, 8};
    // On open, the double's eight bytes are copied into imeState.
    EXPECT_EQ(HandleImeMessage(kWindow, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0), 0);
    ASSERT_EQ(imeState.candidateListSize, 8);
    EXPECT_EQ(static_cast<uint8_t*>(imeState.candidateList)[7], 8);
    Imm32TestDouble().failCandidateRead = true;
    // A failed read on change drops the list. The later SETCANDIDATEPOS reads it again, and close
    // frees it and sets the size to 0.
    HandleImeMessage(kWindow, WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0);
    EXPECT_EQ(imeState.candidateList, nullptr);
    Imm32TestDouble().failCandidateRead = false;
    HandleImeMessage(kWindow, WM_IME_NOTIFY, IMN_SETCANDIDATEPOS, 0);
    EXPECT_NE(imeState.candidateList, nullptr);
    HandleImeMessage(kWindow, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 0);
    EXPECT_EQ(imeState.candidateList, nullptr);
    EXPECT_EQ(imeState.candidateListSize, 0);
    EXPECT_EQ(Imm32TestDouble().contextsHeld, 0);
}

TEST(NetworkRemnant, EntryPointsOfPumpEndAndSocketMessageAreInert) {
    // Each of these calls returns 0 for the arguments shown.
    EXPECT_EQ(PumpNetworkWindow(1), 0);
    EXPECT_EQ(ShutdownNetwork(), 0);
    EXPECT_EQ(HandleSocketMessage(kWindow, 0x505, 7, 1), 0);
    EXPECT_EQ(HandleSocketMessage(kWindow, 0x505, 7, 8), 0);
}

}  // namespace
