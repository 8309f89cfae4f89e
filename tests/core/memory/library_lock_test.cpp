/*
 * Exercises the process-wide library lock: re-entry on one thread, a first-come first-served line
 * of waiters that is handed the lock on release, a fixed-size line beyond which a thread polls,
 * and deletion followed by re-creation on next use. Tests take the lock on the main thread, start
 * waiters, and use the waiter and polling counts to know a thread is in line before releasing. The
 * file also covers worker threads that suspend themselves and run their function once resumed,
 * their priority levels, and the log and return values of COM start and end.
 */
#include "engine/core/memory/library_lock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/frame/com_start.h"
#include "engine/core/memory/threads.h"
#include "tests/core/log_capture.h"
#include "tests/wait_until.h"

namespace {

// Polls until the lock reports count threads in line; the assert fails the test if WaitUntil gave
// up first.
void WaitForWaiters(int count) {
    WaitUntil([&] { return GetLibraryLockWaiterCount() == count; }, [] { Sleep(1); });
    ASSERT_EQ(GetLibraryLockWaiterCount(), count);
}

// Takes the lock depth times on this thread: a waiter on another thread gets it only on the last release.
void ExpectWaiterServedOnlyOnLastRelease(int depth) {
    for (int i = 0; i < depth; ++i) TakeLibraryLock();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        TakeLibraryLock();
        got = true;
        ReleaseLibraryLock();
    });
    WaitForWaiters(1);
    for (int i = 1; i < depth; ++i) ReleaseLibraryLock();
    // Gives the waiter time to take the lock wrongly after a release that was not the last.
    Sleep(20);
    EXPECT_FALSE(got);
    ReleaseLibraryLock();
    waiter.join();
    EXPECT_TRUE(got);
    // A served waiter leaves the line.
    EXPECT_EQ(GetLibraryLockWaiterCount(), 0);
}

TEST(LibraryLock, ReentryThreeDeepWakesWaiterOnlyOnLastRelease) {
    ExpectWaiterServedOnlyOnLastRelease(3);
}

TEST(LibraryLock, WaitersAreServedInArrivalOrder) {
    TakeLibraryLock();
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
        // WaitForWaiters below has each thread in line before the next starts, so arrival order is
        // index order.
        threads.emplace_back([&, i] {
            TakeLibraryLock();
            {
                std::lock_guard<std::mutex> guard(orderLock);
                order.push_back(i);
            }
            Sleep(2);
            ReleaseLibraryLock();
        });
        WaitForWaiters(i + 1);
    }
    // One release hands the lock down the whole line, each thread releasing in turn.
    ReleaseLibraryLock();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(LibraryLock, NewcomerQueuesBehindWaitersWhileTheLockIsFree) {
    TakeLibraryLock();
    std::vector<int> order;
    std::mutex orderLock;
    auto record = [&](int who) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(who);
    };
    std::thread first([&] {
        TakeLibraryLock();
        record(1);
        ReleaseLibraryLock();
    });
    WaitForWaiters(1);
    ReleaseLibraryLock();
    TakeLibraryLock();  // the waiter goes first even if this thread asks right away
    record(2);
    ReleaseLibraryLock();
    first.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A thread that finds 4096 threads in line polls until a place frees, then queues behind them: it is served
// last, and one thread at a time holds the lock.
struct CrowdedLock {
    // holders counts threads inside the lock at once, and a nonzero count on entry is an overlap;
    // served numbers the threads in the order they got the lock.
    std::atomic<int> holders{0}, served{0}, overlaps{0};
};
struct Arrival {
    CrowdedLock* lock;
    int position = -1;  // in the order the lock was served
};

void* TakeTheCrowdedLock(void* parameter) {
    auto* arrival = static_cast<Arrival*>(parameter);
    TakeLibraryLock();
    // fetch_add returns the previous holder count, nonzero only if another thread is inside too.
    if (arrival->lock->holders.fetch_add(1) != 0) arrival->lock->overlaps.fetch_add(1);
    arrival->position = arrival->lock->served.fetch_add(1);
    arrival->lock->holders.fetch_sub(1);
    ReleaseLibraryLock();
    return nullptr;
}

TEST(LibraryLock, AThreadBeyondAFullLinePollsAndIsServedLast) {
    CrowdedLock crowded;
    // kLibraryLockWaiters threads fill the line and one more arrives after them.
    std::vector<Arrival> arrivals(kLibraryLockWaiters + 1, Arrival{&crowded});
    std::vector<pthread_t> threads;
    pthread_attr_t small;  // 4097 threads: small stacks
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    const auto start = [&](Arrival& arrival) {
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &small, TakeTheCrowdedLock, &arrival), 0);
        threads.push_back(thread);
    };
    TakeLibraryLock();
    for (int i = 0; i < kLibraryLockWaiters; ++i) start(arrivals[i]);
    WaitForWaiters(kLibraryLockWaiters);
    // With the line exactly full nobody polls yet.
    EXPECT_EQ(GetLibraryLockPollingCount(), 0);
    start(arrivals.back());
    // The extra thread finds no place and polls, so the waiter count stays at the maximum.
    EXPECT_TRUE(WaitUntil([] { return GetLibraryLockPollingCount() == 1; }, [] { Sleep(1); }));
    EXPECT_EQ(GetLibraryLockWaiterCount(), kLibraryLockWaiters);
    ReleaseLibraryLock();
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    pthread_attr_destroy(&small);
    // Positions run from 0 to kLibraryLockWaiters; the polling thread gets the last one.
    EXPECT_EQ(arrivals.back().position, kLibraryLockWaiters);
    EXPECT_EQ(crowded.served, kLibraryLockWaiters + 1);
    EXPECT_EQ(crowded.overlaps, 0);
    EXPECT_EQ(GetLibraryLockWaiterCount(), 0);
    EXPECT_EQ(GetLibraryLockPollingCount(), 0);
}

TEST(LibraryLock, DeletedLockIsCreatedAgainOnNextUse) {
    TakeLibraryLock();
    ReleaseLibraryLock();
    DeleteLibraryLock();
    // A second delete of a deleted lock changes nothing the counts can show.
    DeleteLibraryLock();
    EXPECT_EQ(GetLibraryLockWaiterCount(), 0);
    // The lock made again on the next take is owned, counts re-entry and queues a waiter as before.
    ExpectWaiterServedOnlyOnLastRelease(2);
}

std::atomic<int> workerRuns{0};

// Worker body: checks it runs on the thread its record names, with the parameter given at
// creation.
void CountWorkerRun(ThreadRecord* record, void* parameter) {
    EXPECT_EQ(record->parameter, parameter);
    EXPECT_EQ(GetCurrentThreadId(), record->id);
    workerRuns.fetch_add(1);
}

TEST(WorkerThreads, RunOnlyAfterFirstResume) {
    workerRuns = 0;
    ThreadRecord record{};
    int parameter = 0;
    ASSERT_EQ(CreateWorkerThread(&record, CountWorkerRun, &parameter), 0);
    EXPECT_EQ(ThreadExists(&record), 1);
    EXPECT_NE(GetThreadRecordId(&record), 0u);
    // The thread suspends itself; resume succeeds (1) once it has.
    int resumed = 0;
    // Resume is retried until the thread has suspended itself; until then the body must not have
    // run.
    WaitUntil([&] { return resumed != 0; },
              [&] {
                  EXPECT_EQ(workerRuns.load(), 0);
                  Sleep(1);
                  resumed = ResumeThreadRecord(&record);
              });
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(WaitForSingleObject(record.handle, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(workerRuns.load(), 1);
    // The thread has finished, so there is nothing to resume and the result is 0.
    EXPECT_EQ(ResumeThreadRecord(&record), 0);
    CloseThreadHandle(&record);
    // Once its handle is closed the record reports no thread.
    EXPECT_EQ(ThreadExists(&record), 0);
}

TEST(WorkerThreads, PriorityLevels) {
    ThreadRecord record{};
    ASSERT_EQ(CreateWorkerThread(&record, CountWorkerRun, nullptr), 0);
    // Levels 3 and 4 both map to the highest priority and 0 to the lowest.
    SetThreadPriorityLevel(&record, 3);
    EXPECT_EQ(GetThreadPriority(record.handle), THREAD_PRIORITY_HIGHEST);
    SetThreadPriorityLevel(&record, 4);
    EXPECT_EQ(GetThreadPriority(record.handle), THREAD_PRIORITY_HIGHEST);
    SetThreadPriorityLevel(&record, 0);
    EXPECT_EQ(GetThreadPriority(record.handle), THREAD_PRIORITY_LOWEST);
    while (!ResumeThreadRecord(&record)) Sleep(1);
    WaitForSingleObject(record.handle, INFINITE);
    CloseThreadHandle(&record);
}

class ComStart : public LogCapture {};

TEST_F(ComStart, SecondInitFailsSilently) {
    ASSERT_EQ(InitCom(), 0);
    std::string afterFirst = ReadLog();
    // The log line is compared after its first colon, skipping the prefix before it.
    EXPECT_EQ(afterFirst.substr(afterFirst.find(':') + 1),
              "\x82\x62\x82\x6e\x82\x6c\x82\xcc\x8f\x89\x8a\xfa\x89\xbb... "
              "\x90\xac\x8c\xf7\x82\xb5\x82\xdc\x82\xb5\x82"
              "\xbd\r\n");
    // A second start fails and writes nothing; a second end fails too.
    EXPECT_EQ(InitCom(), -1);
    EXPECT_EQ(ReadLog(), afterFirst);
    EXPECT_EQ(EndCom(), 0);
    EXPECT_EQ(EndCom(), -1);
}

}  // namespace
