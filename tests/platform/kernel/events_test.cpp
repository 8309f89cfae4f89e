/*
 * Tests the kernel layer's events, waits, clock, critical sections, heap and system info, checking
 * Win32 result codes such as WAIT_OBJECT_0 + n, WAIT_TIMEOUT and WAIT_FAILED. Time is read through
 * timeGetTime, QueryPerformanceCounter and ClockNowNanoseconds under a mode chosen by
 * SetClockMode. In the virtual mode the clock moves only by what is waited for. A thread that
 * calls ClaimVirtualClock becomes the owner whose sleeps move it, while other threads' timed waits
 * register deadlines (counted by VirtualDeadlineCount) and end only when the owner's clock reaches
 * them. Each test that turns the virtual mode on sets the real mode again at its end, so the next
 * test starts on the real clock.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel32.h"
#include "tests/wait_until.h"

namespace {

TEST(KernelEvents, ManualResetStaysSignalledAutoResetIsConsumed) {
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // The manual event starts unsignalled, so a zero-time wait returns WAIT_TIMEOUT at once
    // instead of blocking.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // The auto-reset event starts signalled; the first wait consumes the signal, so the second
    // times out.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(KernelEvents, WaitForMultipleAnyReportsLowestSignalledAndAllNeedsEvery) {
    HANDLE events[3];
    for (HANDLE& event : events) event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[2]);
    SetEvent(events[1]);
    // With "any" semantics the lowest signalled index wins: events 1 and 2 are set, so the result
    // is WAIT_OBJECT_0 + 1, whatever order they were set in.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
    // A count of zero is refused with WAIT_FAILED rather than treated as already satisfied.
    EXPECT_EQ(WaitForMultipleObjects(0, events, TRUE, 0), WAIT_FAILED);
    for (HANDLE event : events) CloseHandle(event);
}

TEST(KernelEvents, WaiterWakesWhenAnotherThreadSignals) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([&] {
        // The setter sleeps first so the main thread is most likely blocked; the 5000 ms bound
        // only keeps a missed wakeup from hanging the test.
        Sleep(20);
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

TEST(KernelEvents, RealTimeOutWaitsAboutThatLong) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD start = timeGetTime();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    // The bound is one below the 30 ms timeout, leaving a millisecond of slack for readings that
    // fall on either side of a tick.
    EXPECT_GE(timeGetTime() - start, 29u);
    CloseHandle(event);
}

TEST(KernelClock, VirtualClockAdvancesByWhatWasWaitedFor) {
    SetClockMode(ClockMode::kVirtual);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD start = timeGetTime();
    LARGE_INTEGER before, after, frequency;
    QueryPerformanceCounter(&before);
    // Sleep(1000) adds exactly 1000 ms to the virtual clock, and the timed-out 250 ms wait adds
    // 250 more, hence 1250.
    Sleep(1000);
    EXPECT_EQ(timeGetTime() - start, 1000u);
    EXPECT_EQ(WaitForSingleObject(event, 250), WAIT_TIMEOUT);
    EXPECT_EQ(timeGetTime() - start, 1250u);
    QueryPerformanceCounter(&after);
    QueryPerformanceFrequency(&frequency);
    // The performance counter follows the same clock: the tick difference times 1000 over the
    // frequency gives the same 1250 ms.
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 1250);
    // Time stands still while nothing waits.
    DWORD still = timeGetTime();
    EXPECT_EQ(timeGetTime(), still);
    SetClockMode(ClockMode::kReal);
    EXPECT_GE(timeGetTime(), still);  // never backwards across a switch
    CloseHandle(event);
}

// A virtual clock that nothing moves steps 100 us on the 64th reading in a row, so that a busy-wait ends;
// every setting of the mode starts that count afresh, so readings before it bring no step sooner.
TEST(KernelClock, AStandingVirtualClockStepsOnARunOfReadingsCountedFromTheLastSetting) {
    SetClockMode(ClockMode::kReal);  // no owner: this thread's readings move the clock
    SetClockMode(ClockMode::kVirtual);
    const int64_t start = ClockNowNanoseconds();
    // The reading taken for start was the first after the setting, so the count runs from 2;
    // readings 2 to 63 must not step.
    for (int reading = 2; reading < 64; ++reading) ASSERT_EQ(ClockNowNanoseconds(), start) << reading;
    SetClockMode(ClockMode::kVirtual);
    // Setting the mode again restarts the count: 63 more readings stay at start and the 64th, read
    // next, steps by 100 us, which is 100000 ns.
    for (int reading = 1; reading < 64; ++reading) ASSERT_EQ(ClockNowNanoseconds(), start) << reading;
    EXPECT_EQ(ClockNowNanoseconds(), start + 100000);
    SetClockMode(ClockMode::kReal);
}

// Relative intervals in 100 ns units move the virtual clock by exactly that much, below a millisecond
// too; an absolute (positive) interval or none is refused without sleeping.
TEST(KernelClock, DelayExecutionSleepsInHundredNanosecondUnits) {
    SetClockMode(ClockMode::kVirtual);
    struct DelayCase {
        LONGLONG interval;
        LONG status;
        int64_t nanoseconds;
    };
    // Negative values are relative: -1 is 100 ns, -4321 is 432100 ns and -20000000 is 2 s. Zero
    // succeeds without moving the clock, and the positive 5000 is refused without moving it.
    const DelayCase cases[] = {
        {-1, 0, 100},
        {-4321, 0, 432100},
        {-20000000, 0, 2000000000},
        {0, 0, 0},
        {5000, STATUS_INVALID_PARAMETER, 0},
    };
    for (const DelayCase& c : cases) {
        LARGE_INTEGER interval;
        interval.QuadPart = c.interval;
        const int64_t before = ClockNowNanoseconds();
        EXPECT_EQ(NtDelayExecution(FALSE, &interval), c.status) << c.interval;
        EXPECT_EQ(ClockNowNanoseconds() - before, c.nanoseconds) << c.interval;
    }
    EXPECT_EQ(NtDelayExecution(FALSE, nullptr), STATUS_INVALID_PARAMETER);
    SetClockMode(ClockMode::kReal);
}

// The test thread owns the virtual clock, as a message pump would.
class OwnedVirtualClock : public ::testing::Test {
  protected:
    void SetUp() override {
        SetClockMode(ClockMode::kVirtual);
        // From here only this thread's sleeps move the clock; other threads' timed waits wait for
        // it.
        ClaimVirtualClock();
    }
    void TearDown() override { SetClockMode(ClockMode::kReal); }
};

void LetOthersRun() {
    usleep(30000);
}

// Waits until `count` workers have begun their timed waits on the owner's clock: an owner that moved the
// clock before a worker's wait began would leave that worker waiting for a deadline nobody reaches.
void WaitForWorkersWaiting(int count) {
    ASSERT_TRUE(WaitUntil([&] { return VirtualDeadlineCount() == count; }, [] { usleep(1000); }));
}

TEST_F(OwnedVirtualClock, WorkerSleepWaitsForTheOwnersClockWithoutMovingIt) {
    const DWORD start = timeGetTime();
    std::atomic<DWORD> sleptFrom{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sleptFrom = timeGetTime();
        Sleep(50);
        done = true;
    });
    // While the owner only idles, the worker's Sleep must neither move the clock nor finish.
    LetOthersRun();
    EXPECT_EQ(timeGetTime(), start);
    EXPECT_FALSE(done);
    WaitForWorkersWaiting(1);
    // The owner moves the clock in steps until the worker's deadline has passed, and the clock moves
    // only by the owner's sleeps.
    int steps = 0;
    while (!done && steps < 10) {
        Sleep(30);
        ++steps;
        LetOthersRun();
        // Until 50 ms of virtual time have passed since the worker's reading it must still be
        // asleep; the loop is capped at 10 steps (300 ms) so a worker that never wakes fails
        // instead of looping forever.
        if (timeGetTime() - sleptFrom < 50) {
            EXPECT_FALSE(done);
        }
    }
    worker.join();
    EXPECT_TRUE(done);
    // The clock moved by exactly the owner's Sleep(30) calls; for example, two steps give 60 ms,
    // the first total at least 50 ms past the worker's start.
    EXPECT_EQ(timeGetTime() - start, DWORD(30 * steps));
    EXPECT_GE(timeGetTime() - sleptFrom, 50u);
}

TEST_F(OwnedVirtualClock, WorkerTimedWaitEndsAtOnceWhenSignalledAndAtTheOwnersDeadline) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const DWORD start = timeGetTime();
    DWORD results[2] = {0, 0};
    std::atomic<int> finished{0};
    std::thread worker([&] {
        results[0] = WaitForSingleObject(event, 10000);
        finished = 1;
        results[1] = WaitForSingleObject(event, 40);
        finished = 2;
    });
    LetOthersRun();
    EXPECT_EQ(finished, 0);
    SetEvent(event);
    while (finished == 0) std::this_thread::yield();
    EXPECT_EQ(results[0], WAIT_OBJECT_0);
    EXPECT_EQ(timeGetTime(), start);
    LetOthersRun();
    WaitForWorkersWaiting(1);
    EXPECT_EQ(finished, 1);
    // The owner's 40 ms sleep reaches the worker's 40 ms deadline, so its second wait times out
    // with the clock exactly 40 ms past start.
    Sleep(40);
    worker.join();
    EXPECT_EQ(results[1], WAIT_TIMEOUT);
    EXPECT_EQ(timeGetTime() - start, 40u);
    CloseHandle(event);
}

DWORD WINAPI SleepThenEnd(LPVOID) {
    // Ten 10 ms sleeps on a thread other than the owner, so each one waits on the owner's clock.
    for (int i = 0; i < 10; ++i) Sleep(10);
    return 7;
}

TEST_F(OwnedVirtualClock, OwnerWaitingWithoutTimeOutLetsASleepingWorkerEnd) {
    HANDLE thread = CreateThread(nullptr, 0, SleepThenEnd, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const DWORD start = timeGetTime();
    // The owner's untimed wait must let the worker's sleeps end, or this call never returns.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(timeGetTime(), start);  // time stands still while the owner waits
    // Back from its wait the owner moves the clock alone again.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Sleep(20);
        done = true;
    });
    LetOthersRun();
    EXPECT_FALSE(done);
    WaitForWorkersWaiting(1);
    Sleep(20);
    worker.join();
    CloseHandle(thread);
}

TEST(KernelClock, OwnerThreadEndingFreesWaitersOnItsClock) {
    SetClockMode(ClockMode::kVirtual);
    std::atomic<bool> claimed{false}, release{false};
    std::thread owner([&] {
        ClaimVirtualClock();
        claimed = true;
        while (!release) std::this_thread::yield();
    });
    while (!claimed) std::this_thread::yield();
    const DWORD start = timeGetTime();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Sleep(25);
        done = true;
    });
    LetOthersRun();
    EXPECT_FALSE(done);
    // Once the owner thread ends, the worker's Sleep(25) is freed and the clock has moved by
    // exactly its 25 ms.
    release = true;
    owner.join();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(timeGetTime() - start, 25u);
    SetClockMode(ClockMode::kReal);
}

TEST(KernelCriticalSection, ReentrantForOwnerExclusiveForOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    BOOL otherGot = TRUE;
    // Another thread fails while the owner holds the section twice, fails again after one Leave,
    // and succeeds only after the second Leave.
    std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&section);
    std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&section);
        // Left at once so that DeleteCriticalSection runs on a section nobody holds.
        if (otherGot) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&section);
}

TEST(KernelHeap, ZeroFilledGrowthAndSizes) {
    HANDLE heap = GetProcessHeap();
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 8));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0);
    block[7] = 9;
    // Growing with HEAP_ZERO_MEMORY keeps the old bytes (block[7] stays 9) and zeroes bytes 8 to
    // 63; HeapSize then reports the new 64.
    block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[7], 9);
    for (int i = 8; i < 64; ++i) EXPECT_EQ(block[i], 0);
    EXPECT_EQ(HeapSize(heap, 0, block), 64u);
    EXPECT_TRUE(HeapFree(heap, 0, block));
    // A zero-byte request still returns a non-null block that HeapFree accepts.
    void* empty = HeapAlloc(heap, 0, 0);
    EXPECT_NE(empty, nullptr);
    HeapFree(heap, 0, empty);
}

TEST(KernelSystemInfo, ReportsProcessorsAndPages) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    // The page size must be a whole multiple of 4096, and the allocation granularity is exactly
    // 65536.
    EXPECT_EQ(info.dwPageSize % 4096, 0u);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
}

}  // namespace
