// The file set's memory of the folders: a path in any case opens the file the kernel's own look-up opens,
// whether the memory answers or not; the library's own changes are seen at once, and a file renamed
// behind its back is still found.
#include "engine/core/files/folder_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files/archive_file_set.h"
#include "platform/kernel/kernel32.h"
#include "tests/core/files/archive_test_support.h"

namespace {

class FolderMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EndArchiveLayer();
        ASSERT_EQ(InitArchiveLayer(), 0);
        SetFileFunctionTable(nullptr);
        folder_.Write("data/Mixed.txt", Bytes("M1"));
        folder_.Write("data/MIXED.TXT", Bytes("M2"));
        folder_.Write("data/low.txt", Bytes("L"));
        folder_.Write("Sub/Deep/x.bin", Bytes("X"));
        folder_.Write("Pair/a.txt", Bytes("P1"));
        folder_.Write("PAIR/a.txt", Bytes("P2"));
        char current[kFilePathLimit];
        GetCurrentDirectoryA(sizeof(current), current);
        current_ = current;
    }
    void TearDown() override {
        SetCurrentDirectoryA(current_.c_str());
        SetFileFunctionTable(nullptr);
        EndArchiveLayer();
    }
    // The content read through the file set; "<none>" when it does not open.
    static std::string ThroughTheFileSet(const std::string& path) {
        uintptr_t file = CallFileOpen(path.c_str(), 0, 1, 0);
        if (file == 0) return "<none>";
        char buffer[16] = {};
        const size_t got = CallFileRead(buffer, 1, sizeof(buffer), file);
        CallFileClose(file);
        return std::string(buffer, got);
    }
    // The content the kernel's own look-up opens.
    static std::string ThroughTheKernel(const std::string& path) {
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<none>";
        char buffer[16] = {};
        DWORD got = 0;
        ReadFile(file, buffer, sizeof(buffer), &got, nullptr);
        CloseHandle(file);
        return std::string(buffer, got);
    }
    TempFolder folder_;
    std::string current_;
};

// Every spelling, absolute and relative to the folder, opened twice (the second time the memory answers):
// the file the kernel opens. A name or folder spelled as on the disk is that one; another spelling takes,
// of the names that differ from it only in case, the first in byte order.
TEST_F(FolderMemoryTest, APathInAnyCaseOpensTheFileTheKernelOpens) {
    const struct {
        const char* name;
        const char* content;
    } cases[] = {{"data\\Mixed.txt", "M1"}, {"data\\MIXED.TXT", "M2"},    {"DATA\\mixed.txt", "M2"},
                 {"DATA\\Mixed.txt", "M1"}, {"Data\\LOW.TXT", "L"},       {"data\\low.txt", "L"},
                 {"SUB\\DEEP\\X.BIN", "X"}, {"sub\\Deep\\x.bin", "X"},    {"Sub\\Deep\\x.bin", "X"},
                 {"pair\\A.TXT", "P2"},     {"Pair\\a.txt", "P1"},        {"PAIR\\a.txt", "P2"},
                 {"pAIR\\a.txt", "P2"},     {"data\\none.txt", "<none>"}, {"NONE\\x.bin", "<none>"}};
    for (const bool relative : {false, true}) {
        if (relative) {
            ASSERT_TRUE(SetCurrentDirectoryA(folder_.Windows().c_str()));
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& c : cases) {
                const std::string path = relative ? std::string(c.name) : folder_.Windows(c.name);
                EXPECT_EQ(ThroughTheKernel(path), c.content) << path;
                EXPECT_EQ(ThroughTheFileSet(path), c.content) << path << " pass " << pass;
            }
        }
    }
}

// A name the library makes is seen at once in any case; a file renamed behind the library's back since
// the memory took its spelling is found by the caller's path.
TEST_F(FolderMemoryTest, TheLibrarysChangesAreSeenAndARenamedFileIsStillFound) {
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\NEW.TXT")), "<none>");
    HANDLE made = CreateFileA(folder_.Windows("data\\New.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(made, "N", 1, &written, nullptr);
    CloseHandle(made);
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\NEW.TXT")), "N");

    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\LOW.TXT")), "L");
    std::filesystem::rename(folder_.Linux("data/low.txt"), folder_.Linux("data/LOW.txt"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\LOW.TXT")), "L");
}

// Names made, removed and renamed by another program are seen at once, in any case: a name found missing,
// a folder listed whole after several look-ups, a name's spellings, and a folder's own spelling.
TEST_F(FolderMemoryTest, AnotherProgramsChangesAreSeen) {
    for (const char* name : {"DATA\\ONE.TXT", "DATA\\TWO.TXT", "DATA\\THREE.TXT", "DATA\\FOUR.TXT"})
        EXPECT_EQ(ThroughTheFileSet(folder_.Windows(name)), "<none>") << name;
    folder_.Write("data/One.txt", Bytes("1"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\ONE.TXT")), "1");
    folder_.Write("data/four.TXT", Bytes("4"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\FOUR.TXT")), "4");
    std::filesystem::rename(folder_.Linux("data/four.TXT"), folder_.Linux("data/Five.txt"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\FOUR.TXT")), "<none>");
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\FIVE.TXT")), "4");
    std::filesystem::remove(folder_.Linux("data/One.txt"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("DATA\\ONE.TXT")), "<none>");

    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("SUB\\DEEP\\X.BIN")), "X");
    std::filesystem::rename(folder_.Linux("Sub"), folder_.Linux("Other"));
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("SUB\\DEEP\\X.BIN")), "<none>");
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("OTHER\\DEEP\\X.BIN")), "X");

    // A spelling first in byte order made beside the one the memory took: the kernel's choice from then on.
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("OTHER\\DEEP\\x.Bin")), "X");
    folder_.Write("Other/Deep/X.BIN", Bytes("X2"));
    EXPECT_EQ(ThroughTheKernel(folder_.Windows("OTHER\\DEEP\\x.Bin")), "X2");
    EXPECT_EQ(ThroughTheFileSet(folder_.Windows("OTHER\\DEEP\\x.Bin")), "X2");
}

}  // namespace
