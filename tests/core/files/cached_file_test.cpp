/*
 * Tests the cached file reader in four modes, with and without its cache and with and without
 * background reads. Each mode runs the same checks on whole-element reads, end of file, clamped
 * and refused seeks, and reads after seeks across a large file. A background read can return
 * before its bytes arrive, so every check of a buffer comes after waiting for the file to go idle.
 * Further tests cover the plain file table's search, open and read, and the temporary write file.
 */
#include "engine/core/files/cached_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/kernel32.h"
#include "tests/core/files/archive_test_support.h"

namespace {

// The two open flags of a mode; cacheFlag and backgroundFlag go into OpenCachedFile's second and
// fourth arguments.
struct ModeFlags {
    const char* name;
    int cacheFlag;
    int backgroundFlag;
};
// Lets the test framework print a mode by its name in failure messages.
void PrintTo(const ModeFlags& mode, std::ostream* os) {
    *os << mode.name;
}

class CachedFileModes : public ::testing::TestWithParam<ModeFlags> {
  protected:
    CachedFile* Open(const std::vector<uint8_t>& bytes) {
        folder_.Write("f.bin", bytes);
        return OpenCachedFile(folder_.Windows("f.bin").c_str(), GetParam().cacheFlag, 1,
                              GetParam().backgroundFlag);
    }
    // Spins, yielding the thread, until the file reports no read in flight; needed before looking
    // at the buffer in background modes.
    static void WaitIdle(CachedFile* file) {
        while (!IsCachedFileIdle(file)) Sleep(0);
    }
    TempFolder folder_;
};

TEST_P(CachedFileModes, ReadsWholeElementsAndNeverAPartialOne) {
    CachedFile* file = Open(Bytes("0123456789"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 10u);
    char buffer[16] = {};
    // Three 4-byte elements from 10 bytes: only two whole ones fit, so 8 bytes are read and the
    // position stops at 8, not 10.
    EXPECT_EQ(ReadCachedFile(buffer, 4, 3, file), 2u);
    WaitIdle(file);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_EQ(TellCachedFile(file), 8);
    // Being at 8 is not end of file; only a later read that gets nothing sets it.
    EXPECT_EQ(EofCachedFile(file), 0);
    EXPECT_EQ(ReadCachedFile(buffer, 4, 3, file), 0u);
    EXPECT_EQ(EofCachedFile(file), -1);
    EXPECT_EQ(ReadCachedFile(buffer, 0, 3, file), 0u);
    // A successful seek clears the end-of-file state.
    EXPECT_EQ(SeekCachedFile(file, 8, SEEK_ORIGIN_START), 0);
    EXPECT_EQ(EofCachedFile(file), 0);
    EXPECT_EQ(ReadCachedFile(buffer, 1, 5, file), 2u);
    WaitIdle(file);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(ReadCachedFile(buffer, 1, 5, file), 0u);
    EXPECT_EQ(EofCachedFile(file), -1);
    CloseCachedFile(file);
}

// Past the end a seek stops at the size; before the start it fails and the position stays where it was.
TEST_P(CachedFileModes, SeeksAreClampedPastTheEndAndRefusedBeforeTheStart) {
    CachedFile* file = Open(Bytes("0123456789"));
    ASSERT_NE(file, nullptr);
    struct Case {
        int64_t offset;
        int origin;
        int result;
        int64_t expected;
    } cases[] = {{25, SEEK_ORIGIN_START, 0, 10}, {6, SEEK_ORIGIN_START, 0, 6},
                 {-4, SEEK_ORIGIN_START, -1, 6}, {-7, SEEK_ORIGIN_CURRENT, -1, 6},
                 {-11, SEEK_ORIGIN_END, -1, 6},  {-2, SEEK_ORIGIN_END, 0, 8},
                 {5, SEEK_ORIGIN_END, 0, 10},    {3, 7, 0, 0},
                 {4, SEEK_ORIGIN_CURRENT, 0, 4}, {-4, SEEK_ORIGIN_CURRENT, 0, 0}};
    // Cases run in order, each from the last position: from 6, -7 current would reach -1 and
    // fails; 5 from the end clamps to 10; origin 7, none of the three, succeeds and moves to 0.
    for (const Case& c : cases) {
        ASSERT_EQ(SeekCachedFile(file, c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(TellCachedFile(file), c.expected) << c.offset << " from " << c.origin;
    }
    char read[4];
    ASSERT_EQ(SeekCachedFile(file, 6, SEEK_ORIGIN_START), 0);
    ASSERT_EQ(SeekCachedFile(file, -1, SEEK_ORIGIN_START), -1);
    // The refused seek kept the position at 6, so the read gives the last four bytes.
    ASSERT_EQ(ReadCachedFile(read, 1, 4, file), 4u);
    WaitIdle(file);
    EXPECT_EQ(std::string(read, 4), "6789");
    char buffer[4];
    ASSERT_EQ(SeekCachedFile(file, 25, SEEK_ORIGIN_START), 0);
    EXPECT_EQ(ReadCachedFile(buffer, 1, 4, file), 0u);
    EXPECT_EQ(EofCachedFile(file), -1);
    // A refused seek keeps both the position at 10 and the end-of-file state.
    EXPECT_EQ(SeekCachedFile(file, -20, SEEK_ORIGIN_CURRENT), -1);
    EXPECT_EQ(EofCachedFile(file), -1);
    EXPECT_EQ(TellCachedFile(file), 10);
    CloseCachedFile(file);
}

TEST_P(CachedFileModes, ASeekThenAReadDeliversTheBytesAtTheNewPosition) {
    std::vector<uint8_t> bytes = PatternBytes(300000, 9);
    CachedFile* file = Open(bytes);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> buffer(1000);
    // Positions jump back and forth across the 300000 bytes; at 298000 the two reads end exactly
    // at the end of the file.
    for (uint32_t at : {0u, 200000u, 150u, 131072u, 298000u, 100u}) {
        ASSERT_EQ(SeekCachedFile(file, at, SEEK_ORIGIN_START), 0);
        ASSERT_EQ(ReadCachedFile(buffer.data(), 1, 1000, file), 1000u);
        WaitIdle(file);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + at)) << at;
        if (GetParam().cacheFlag) Sleep(150);  // let the read-ahead fill the cache
        ASSERT_EQ(ReadCachedFile(buffer.data(), 1, 1000, file), 1000u);
        WaitIdle(file);
        // The second read starts where the first stopped, so it checks that the position moved by
        // 1000 and, in cache modes, that the cache holds the right bytes.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + at + 1000)) << at << " + 1000";
    }
    CloseCachedFile(file);
}

TEST_P(CachedFileModes, MissingFileGivesNone) {
    // A missing file gives null in every mode.
    EXPECT_EQ(OpenCachedFile(folder_.Windows("missing.bin").c_str(), GetParam().cacheFlag, 1,
                             GetParam().backgroundFlag),
              nullptr);
}

// The four flag combinations, each name becoming the test's suffix.
INSTANTIATE_TEST_SUITE_P(Modes, CachedFileModes,
                         ::testing::Values(ModeFlags{"Direct", 0, 0}, ModeFlags{"Cache", 1, 0},
                                           ModeFlags{"Background", 0, 1}, ModeFlags{"CacheBackground", 1, 1}),
                         [](const ::testing::TestParamInfo<ModeFlags>& info) {
                             return std::string(info.param.name);
                         });

TEST(CachedFile, BackgroundReadReturnsTheCountAtOnce) {
    TempFolder folder;
    std::vector<uint8_t> bytes = PatternBytes(1 << 20, 3);
    folder.Write("big.bin", bytes);
    CachedFile* file = OpenCachedFile(folder.Windows("big.bin").c_str(), 0, 1, 1);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> buffer(bytes.size());
    // 1024 elements of 1024 bytes are the whole file; the count and the position come back at
    // once, and the data is compared only once the file is idle.
    EXPECT_EQ(ReadCachedFile(buffer.data(), 1024, 1024, file), 1024u);
    EXPECT_EQ(TellCachedFile(file), int64_t(bytes.size()));
    while (!IsCachedFileIdle(file)) Sleep(0);
    EXPECT_EQ(buffer, bytes);
    CloseCachedFile(file);
}

TEST(CachedFile, PlainSetFindsFilesOnDisk) {
    TempFolder folder;
    folder.Write("one.txt", Bytes("1"));
    folder.Write("two.txt", Bytes("22"));
    folder.Write("skip.bin", Bytes("333"));
    const FileAccessTable* plain = GetPlainFileFunctionTable();
    FindFileRecord found;
    intptr_t search = plain->findFirst(folder.Windows("*.txt").c_str(), &found);
    ASSERT_NE(search, -1);
    std::vector<std::string> names{found.name};
    while (plain->findNext(search, &found) == 0) names.push_back(found.name);
    EXPECT_EQ(plain->findClose(search), 0);
    // Sorted because the disk gives no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
    // A pattern matching nothing fails the first search with -1 instead of giving an empty search.
    EXPECT_EQ(plain->findFirst(folder.Windows("*.none").c_str(), &found), -1);
    uintptr_t file = plain->open(folder.Windows("two.txt").c_str(), 0, 1, 0);
    ASSERT_NE(file, 0u);
    char buffer[4] = {};
    // Four bytes asked of a two-byte file: two come back, and the zeroed buffer ends the string.
    EXPECT_EQ(plain->read(buffer, 1, 4, file), 2u);
    EXPECT_STREQ(buffer, "22");
    EXPECT_EQ(plain->close(file), 0);
}

TEST(CachedFile, TempWriteFileIsNewAndWritable) {
    char path[kFilePathLimit];
    HANDLE file = MakeTempWriteFile(path);
    ASSERT_NE(file, nullptr);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    CloseHandle(file);
    CachedFile* read = OpenCachedFile(path, 0, 1, 0);
    ASSERT_NE(read, nullptr);
    // The three bytes written through the handle are seen by a fresh open.
    EXPECT_EQ(read->size, 3u);
    CloseCachedFile(read);
    char second[kFilePathLimit];
    HANDLE other = MakeTempWriteFile(second);
    ASSERT_NE(other, nullptr);
    // A second temporary file gets its own path.
    EXPECT_STRNE(path, second);
    CloseHandle(other);
    DeleteFileA(path);
    DeleteFileA(second);
}

}  // namespace
