/*
 * Tests the library's file handles: a synchronous open read by line, by character and by block up
 * to the end and then closed, and asynchronous opens and reads handed to the load worker threads.
 * SetUp registers the file handle type and writes the test file before each test. TearDown stops
 * the workers before ending async loading and the handle type.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/files/file_access.h"
#include "engine/core/memory/async_load.h"
#include "engine/core/memory/handle_manager.h"
#include "platform/kernel/kernel32.h"
#include "tests/core/files/archive_test_support.h"
#include "tests/wait_until.h"

namespace {

class FileHandleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitFileHandleType();
        // Seven bytes: "ab", a CRLF, "cd" and one more byte. The line read takes "ab" and the
        // CRLF, which leaves 'c' for the character read and 'd' plus the last byte for the
        // two-byte block read.
        folder_.Write("lines.txt", Bytes("ab\r\ncd\xFF"));
    }
    // The workers first: their jobs use the file handles.
    void TearDown() override {
        StopAsyncLoadThreads();
        EndAsyncLoad();
        EndFileHandleType();
    }
    std::string Path(const char* name) const { return folder_.Windows(name); }
    TempFolder folder_;
};

TEST_F(FileHandleTest, SynchronousOpenReadAndClose) {
    // SetUp already registered the type, so a second call gives -1.
    EXPECT_EQ(InitFileHandleType(), -1);
    // A last argument of 0 opens at once. With 1, as in the asynchronous test, the handle is
    // returned before the open is done.
    int handle = OpenFileHandleCore(Path("lines.txt").c_str(), 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(HandleTypeOf(handle), kHandleTypeFile);
    char line[16];
    // The count is 2, the length without the CRLF, and the CRLF is consumed as well.
    EXPECT_EQ(ReadFileHandleLine(line, 16, handle), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(IsFileHandleAtEnd(handle), 0);
    EXPECT_EQ(ReadFileHandleChar(handle), 'c');
    char two[2];
    EXPECT_EQ(ReadFileHandleSyncOrAsync(handle, two, 2, 0), 2);
    EXPECT_EQ(two[0], 'd');
    EXPECT_EQ(IsFileHandleAtEnd(handle), 1);
    EXPECT_EQ(ReadFileHandleChar(handle), -1);
    EXPECT_EQ(ReadFileHandleLine(line, 16, handle), -1);
    EXPECT_EQ(CloseFileHandle(handle), 0);
    // After a close the handle is no longer valid: a second close gives -1.
    EXPECT_EQ(CloseFileHandle(handle), -1);
    // On a closed handle the character read gives 0, while the other calls give -1.
    EXPECT_EQ(ReadFileHandleChar(handle), 0);
    EXPECT_EQ(IsFileHandleAtEnd(handle), -1);
    EXPECT_EQ(ReadFileHandleLine(line, 16, handle), -1);
    EXPECT_EQ(ReadFileHandleSyncOrAsync(handle, two, 2, 0), -1);
}

TEST_F(FileHandleTest, MissingFileGivesZeroInSynchronousMode) {
    EXPECT_EQ(OpenFileHandleCore(Path("missing.txt").c_str(), 0, 0), 0);
}

TEST_F(FileHandleTest, AsynchronousOpenOfAMissingFileInvalidatesTheHandle) {
    // Async loading is started for this thread and two workers are running before any asynchronous
    // open.
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    int missing = OpenFileHandleCore(Path("missing.txt").c_str(), 0, 1);
    int present = OpenFileHandleCore(Path("lines.txt").c_str(), 0, 1);
    // An asynchronous open of a missing file still returns a handle; the failure only shows once
    // its job has run.
    ASSERT_GT(missing, 0);
    ASSERT_GT(present, 0);
    // 1 means still loading; waiting for both to leave that state.
    ASSERT_TRUE(WaitUntil([&] { return IsHandleLoading(missing) != 1 && IsHandleLoading(present) != 1; },
                          [] { Sleep(1); }));
    EXPECT_EQ(IsHandleLoading(missing), -1);  // failed by its job, deleted by the check
    EXPECT_EQ(IsHandleLoading(present), 0);
    char buffer[4] = {};
    // The asynchronous read returns 0 at once and the bytes arrive later. The zeroed four-byte
    // buffer makes the two bytes read a terminated "ab".
    EXPECT_EQ(ReadFileHandleSyncOrAsync(present, buffer, 2, 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return IsHandleLoading(present) != 1; }, [] { Sleep(1); }));
    EXPECT_EQ(std::string(buffer), "ab");
    EXPECT_EQ(CloseFileHandle(present), 0);
}

}  // namespace
