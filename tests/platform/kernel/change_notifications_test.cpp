#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel32.h"
#include "platform/kernel/module_registry.h"
#include "platform/kernel/path_mapping.h"
#include "tests/wait_until.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

// A fresh folder holding "Watched" (with a.txt and Sub) and "Other" (with b.txt).
class ChangeNotifications : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kernel_changes_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(Linux("Watched/Sub"));
        fs::create_directories(Linux("Other"));
        Touch("Watched/a.txt");
        Touch("Other/b.txt");
    }
    void TearDown() override {
        ResetPlatformTestSwitches();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string Linux(const std::string& name) const { return root_ + "/" + name; }
    std::string Windows(const std::string& name) const { return ToWindowsPath(Linux(name)); }
    void Touch(const std::string& name, const std::string& text = "") { std::ofstream(Linux(name)) << text; }
    HANDLE Watch(const std::string& name, DWORD filter = kNames) {
        return FindFirstChangeNotificationA(Windows(name).c_str(), FALSE, filter);
    }

    std::string root_;
};

bool Signalled(HANDLE handle) {
    return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

// Each change, made after the handle, is seen by the very next look (no wait): what a filter takes
// signals it; changes of contents, of other folders and of the folders inside it don't.
TEST_F(ChangeNotifications, ChangesOfTheFoldersNamesSignalItsHandle) {
    struct Case {
        const char* what;
        DWORD filter;
        std::function<void()> change;
        bool signals;
    };
    const Case cases[] = {
        {"file made", FILE_NOTIFY_CHANGE_FILE_NAME, [&] { Touch("Watched/new.txt"); }, true},
        {"file removed", FILE_NOTIFY_CHANGE_FILE_NAME, [&] { fs::remove(Linux("Watched/a.txt")); }, true},
        {"file renamed in it", FILE_NOTIFY_CHANGE_FILE_NAME,
         [&] { fs::rename(Linux("Watched/a.txt"), Linux("Watched/A2.txt")); }, true},
        {"file moved in", FILE_NOTIFY_CHANGE_FILE_NAME,
         [&] { fs::rename(Linux("Other/b.txt"), Linux("Watched/b.txt")); }, true},
        {"file moved out", FILE_NOTIFY_CHANGE_FILE_NAME,
         [&] { fs::rename(Linux("Watched/a.txt"), Linux("Other/a.txt")); }, true},
        {"folder made", FILE_NOTIFY_CHANGE_DIR_NAME, [&] { fs::create_directory(Linux("Watched/New")); },
         true},
        {"folder removed", FILE_NOTIFY_CHANGE_DIR_NAME, [&] { fs::remove(Linux("Watched/Sub")); }, true},
        {"folder moved out", FILE_NOTIFY_CHANGE_DIR_NAME,
         [&] { fs::rename(Linux("Watched/Sub"), Linux("Other/Sub")); }, true},
        {"file made, folders watched", FILE_NOTIFY_CHANGE_DIR_NAME, [&] { Touch("Watched/new.txt"); }, false},
        {"folder made, files watched", FILE_NOTIFY_CHANGE_FILE_NAME,
         [&] { fs::create_directory(Linux("Watched/New")); }, false},
        {"file written", kNames, [&] { Touch("Watched/a.txt", "more"); }, false},
        {"file's mode", kNames, [&] { fs::permissions(Linux("Watched/a.txt"), fs::perms::owner_read); },
         false},
        {"file made in another folder", kNames, [&] { Touch("Other/c.txt"); }, false},
        {"file made in a folder inside", kNames, [&] { Touch("Watched/Sub/c.txt"); }, false},
        {"nothing", kNames, [] {}, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        HANDLE handle = Watch("Watched", c.filter);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_FALSE(Signalled(handle)) << c.what;
        c.change();
        EXPECT_EQ(Signalled(handle), c.signals) << c.what;
        EXPECT_TRUE(FindCloseChangeNotification(handle)) << c.what;
    }
}

// A handle stays signalled through waits until re-armed; re-armed, it waits for the next change, and a
// change made while it was signalled signals it again at once.
TEST_F(ChangeNotifications, ReArmingWaitsForTheNextChange) {
    HANDLE handle = Watch("Watched");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    Touch("Watched/one.txt");
    EXPECT_TRUE(Signalled(handle));
    EXPECT_TRUE(Signalled(handle));
    EXPECT_TRUE(FindNextChangeNotification(handle));
    EXPECT_FALSE(Signalled(handle));

    Touch("Watched/two.txt");
    EXPECT_TRUE(Signalled(handle));
    Touch("Watched/three.txt");
    EXPECT_TRUE(Signalled(handle));  // looked at while signalled
    EXPECT_TRUE(FindNextChangeNotification(handle));
    EXPECT_TRUE(Signalled(handle)) << "the change made while it was signalled";
    EXPECT_TRUE(FindNextChangeNotification(handle));
    EXPECT_FALSE(Signalled(handle));
    EXPECT_TRUE(FindCloseChangeNotification(handle));
}

// Handles on one folder share what they are told and close one by one; handles on different folders
// are told only of their own, and a wait on several names the one that changed.
TEST_F(ChangeNotifications, HandlesAreToldOnlyOfTheirOwnFolders) {
    HANDLE first = Watch("Watched");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    Touch("Watched/early.txt");  // before the second handle, not yet looked at through the first
    HANDLE second = FindFirstChangeNotificationA(Windows("WATCHED").c_str(), FALSE, kNames);  // any case
    HANDLE other = Watch("Other");
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    HANDLE all[] = {first, second, other};
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(Signalled(second));
    EXPECT_TRUE(FindNextChangeNotification(first));
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
    Touch("Other/c.txt");
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_FALSE(Signalled(first));
    EXPECT_FALSE(Signalled(second));

    EXPECT_TRUE(FindCloseChangeNotification(first));
    Touch("Watched/c.txt");
    EXPECT_TRUE(Signalled(second)) << "the folder stays watched for the other handle";
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindCloseChangeNotification(first));
    EXPECT_FALSE(FindNextChangeNotification(first));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FindCloseChangeNotification(second));
    EXPECT_TRUE(CloseHandle(other));

    // A handle made again on a folder whose watch went with its last handle starts unsignalled.
    HANDLE again = Watch("Watched");
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Signalled(again));
    fs::remove(Linux("Watched/c.txt"));
    EXPECT_TRUE(Signalled(again));
    EXPECT_TRUE(FindCloseChangeNotification(again));

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(FindNextChangeNotification(event));
    EXPECT_FALSE(FindCloseChangeNotification(event));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(event)) << "still open";
}

TEST_F(ChangeNotifications, WhatCanNotBeWatchedIsRefused) {
    struct Case {
        std::string path;
        BOOL subtree;
        DWORD filter;
        DWORD error;
    };
    const Case cases[] = {
        {Windows("Missing"), FALSE, kNames, ERROR_PATH_NOT_FOUND},
        {Windows("Watched\\a.txt"), FALSE, kNames, ERROR_PATH_NOT_FOUND},
        {Windows("Watched"), TRUE, kNames, ERROR_INVALID_PARAMETER},
        {Windows("Watched"), FALSE, 0, ERROR_INVALID_PARAMETER},
        {Windows("Watched"), FALSE, kNames | 0x10, ERROR_INVALID_PARAMETER},
        {"", FALSE, kNames, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindFirstChangeNotificationA(c.path.c_str(), c.subtree, c.filter), INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(FindFirstChangeNotificationA(nullptr, FALSE, kNames), INVALID_HANDLE_VALUE);

    SetPlatformCallFailing("FindFirstChangeNotificationA", true);
    EXPECT_EQ(Watch("Watched"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

// The folder itself removed: its handle is signalled and can't be re-armed.
TEST_F(ChangeNotifications, AFolderRemovedEndsItsHandle) {
    HANDLE handle = Watch("Watched/Sub");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    fs::remove(Linux("Watched/Sub"));
    EXPECT_TRUE(Signalled(handle));
    SetLastError(0);
    EXPECT_FALSE(FindNextChangeNotification(handle));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Signalled(handle));
    EXPECT_TRUE(FindCloseChangeNotification(handle));
}

long QueuedReportsLimit() {
    long limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    return limit;
}

// A change of one folder behind many reports of another is seen by the next look: behind more than one
// read takes, and behind more than the kernel queues (the reports lost, the queue's overflow says so).
TEST_F(ChangeNotifications, AChangeBehindManyReportsIsSeen) {
    const long limit = QueuedReportsLimit();
    if (limit <= 0 || limit > 100000) GTEST_SKIP() << "the kernel queues " << limit << " reports";
    for (const long reports : {1000L, limit + 2}) {
        HANDLE busy = Watch("Watched");
        HANDLE quiet = Watch("Other");
        ASSERT_NE(busy, INVALID_HANDLE_VALUE);
        ASSERT_NE(quiet, INVALID_HANDLE_VALUE);
        for (long i = 0; i < reports; i += 2) {
            Touch("Watched/flood");
            fs::remove(Linux("Watched/flood"));
        }
        Touch("Other/late.txt");
        EXPECT_TRUE(Signalled(quiet)) << reports;
        EXPECT_TRUE(Signalled(busy)) << reports;
        FindCloseChangeNotification(busy);
        FindCloseChangeNotification(quiet);
        fs::remove(Linux("Other/late.txt"));
    }
}

// Whether the thread that reads the reports for sleeping waits runs.
bool ReportsAreRead() {
    bool found = false;
    std::error_code error;  // a thread may end while its folder is read
    for (fs::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error)) {
        std::string name;
        std::getline(std::ifstream(task->path() / "comm"), name);
        found = found || name == "change reports";
    }
    return found;
}

void Yield() {
    std::this_thread::yield();
}

// A wait that sleeps on a handle wakes when another thread changes the folder, or when an event it
// waits for beside it is set; the reading that wakes it ends with the last handle.
TEST_F(ChangeNotifications, SleepingWaitsWakeOnAChange) {
    ASSERT_TRUE(WaitUntil([] { return !ReportsAreRead(); }, Yield));  // an earlier test's reader ends
    HANDLE handle = Watch("Watched");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The waits are bounded (a minute) only so that a wait nothing wakes fails instead of hanging.
    constexpr DWORD kBound = 60000;
    DWORD woken = WAIT_FAILED;
    std::thread waiter([&] { woken = WaitForSingleObject(handle, kBound); });
    // The reader is started under the wait lock by the waiter, which then sleeps.
    EXPECT_TRUE(WaitUntil(ReportsAreRead, Yield));
    Touch("Watched/new.txt");
    waiter.join();
    EXPECT_EQ(woken, WAIT_OBJECT_0);

    ASSERT_TRUE(FindNextChangeNotification(handle));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[] = {handle, event};
    std::thread setter([&] { SetEvent(event); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kBound), WAIT_OBJECT_0 + 1);
    setter.join();
    std::thread changer([&] { Touch("Watched/other.txt"); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kBound), WAIT_OBJECT_0);
    changer.join();
    CloseHandle(event);

    EXPECT_TRUE(FindCloseChangeNotification(handle));
    EXPECT_TRUE(WaitUntil([] { return !ReportsAreRead(); }, Yield));
}

// Threads watching folders of their own beside a shared one, changing them, looking and re-arming at
// once: each sees every change of its own folder, none of the others'.
TEST_F(ChangeNotifications, ThreadsWatchAndChangeFoldersAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    for (int t = 0; t < kThreads; ++t) fs::create_directory(Linux("T" + std::to_string(t)));
    std::atomic<int> missed{0}, spurious{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string folder = "T" + std::to_string(t);
            HANDLE own = Watch(folder);
            HANDLE shared = Watch("Watched");
            for (int round = 0; round < kRounds; ++round) {
                spurious += Signalled(own);
                Touch(folder + "/" + std::to_string(round));
                missed += !Signalled(own);
                FindNextChangeNotification(own);
                Touch("Watched/" + folder + "_" + std::to_string(round));
                missed += !Signalled(shared);
                FindNextChangeNotification(shared);
            }
            FindCloseChangeNotification(shared);
            FindCloseChangeNotification(own);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(spurious.load(), 0);
}

}  // namespace
