/*
 * Runs queued load jobs on worker threads and passes calls from those jobs to the main thread.
 * AddAsyncLoadRequest queues a request, and the workers started by StartAsyncLoadThreads run its
 * job. A job can post a call that only ProcessMainThreadRequests, running on the thread given to
 * InitAsyncLoad, executes. Test jobs receive a JobBoard pointer, a number and a handle packed into
 * the request, and they record starts, concurrency and finishes on it; a gate flag can hold them
 * while running. Requests tied to handles let DeleteHandle cancel a queued job or wait for a
 * running one. At tear-down the fixture opens the gate, stops the workers and ends the loader, in
 * that order.
 */
#include "engine/core/memory/async_load.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/memory/handle_manager.h"
#include "engine/core/memory/tracked_allocator.h"
#include "platform/kernel/clock.h"
#include "tests/core/log_capture.h"
#include "tests/wait_until.h"

namespace {

using ::testing::HasSubstr;

// What a test job sees: its number, and the shared record of the test.
struct JobBoard {
    // Guards started, which several workers can push to at once.
    std::mutex lock;
    std::vector<int> started;
    std::atomic<int> running{0};
    // The highest count of jobs inside the gate at one time, raised by the compare-exchange loop
    // in GatedJob.
    std::atomic<int> mostRunning{0};
    // While this is false, GatedJob counts itself as running and then waits in Sleep(1) steps.
    std::atomic<bool> gateOpen{true};
    std::atomic<int> finished{0};
    // The numbers of main-thread calls in the order they ran. Only RunOnMain writes here, on the
    // main thread.
    std::vector<int> callsRun;
    // PostingJob takes tickets from here so that the posts happen in a fixed order.
    std::atomic<int> nextTicket{0};
    // Set from the thread given to InitAsyncLoad, and checked by RunOnMain and PostingJob.
    DWORD mainThread = 0;
};

// The three values MakeRequest packs, in the order Unpack reads them back.
struct JobArguments {
    JobBoard* board;
    int number;
    ResourceHandle handle;
};

// Packs the values twice. A pass with a null buffer only advances size, which measures the
// request. The request is then allocated with that size, and the same three values are written
// into it. A handle of -1 means the job has no handle.
AsyncLoadRequest* MakeRequest(AsyncLoadJob job, JobBoard* board, int number, ResourceHandle handle = -1) {
    int size = 0;
    PackAsyncArgPointer(nullptr, &size, reinterpret_cast<uintptr_t>(board));
    PackAsyncArgInt(nullptr, &size, uint32_t(number));
    PackAsyncArgInt(nullptr, &size, uint32_t(handle));
    AsyncLoadRequest* request = AllocAsyncLoadRequest(size);
    int offset = 0;
    request->job = job;
    PackAsyncArgPointer(AsyncLoadArguments(request), &offset, reinterpret_cast<uintptr_t>(board));
    PackAsyncArgInt(AsyncLoadArguments(request), &offset, uint32_t(number));
    PackAsyncArgInt(AsyncLoadArguments(request), &offset, uint32_t(handle));
    return request;
}

// Reads pointer, int, int, matching the packing order. Any other order would misread the bytes.
JobArguments Unpack(AsyncLoadRequest* request) {
    int offset = 0;
    JobArguments arguments;
    arguments.board =
        reinterpret_cast<JobBoard*>(UnpackAsyncArgPointer(AsyncLoadArguments(request), &offset));
    arguments.number = int(UnpackAsyncArgInt(AsyncLoadArguments(request), &offset));
    arguments.handle = ResourceHandle(UnpackAsyncArgInt(AsyncLoadArguments(request), &offset));
    return arguments;
}

void GatedJob(AsyncLoadRequest* request) {
    JobArguments arguments = Unpack(request);
    JobBoard& board = *arguments.board;
    {
        std::lock_guard<std::mutex> guard(board.lock);
        board.started.push_back(arguments.number);
    }
    int now = ++board.running;
    int most = board.mostRunning;
    // Raises mostRunning to now unless another job has already stored more. A failed exchange
    // reloads most, and the loop tries again.
    while (now > most && !board.mostRunning.compare_exchange_weak(most, now)) {
    }
    while (!board.gateOpen) Sleep(1);
    --board.running;
    ++board.finished;
    // Last, as the library's jobs end: the owner waiting in DeleteHandle may go on from here.
    if (arguments.handle >= 0) DropHandleLoadJob(arguments.handle);
}

// call must stay first because RunOnMain casts the MainThreadCall pointer back to the enclosing
// ReportCall.
struct ReportCall {
    MainThreadCall call;
    JobBoard* board;
    int number;
};

// Runs inside ProcessMainThreadRequests. Its return value is what PostRequestToMainThread hands
// back to the posting job.
int RunOnMain(MainThreadCall* call) {
    auto* report = reinterpret_cast<ReportCall*>(call);
    EXPECT_EQ(GetCurrentThreadId(), report->board->mainThread);
    report->board->callsRun.push_back(report->number);
    Sleep(1);  // with the virtual clock each call takes exactly 1 ms
    return 1000 + report->number;
}

// Posts its main-thread calls in ticket order, one after the other, and checks what comes back.
void PostingJob(AsyncLoadRequest* request) {
    JobArguments arguments = Unpack(request);
    JobBoard& board = *arguments.board;
    EXPECT_NE(GetCurrentThreadId(), board.mainThread);
    // Each job waits until exactly its ticket's number of calls are pending, so calls join the
    // list in ticket order. This holds only while nothing processes calls, as in the test that
    // uses it.
    int ticket = board.nextTicket++;
    while (GetMainThreadCallCount() != ticket) std::this_thread::yield();
    ReportCall report{{RunOnMain, 0, 0}, &board, ticket};
    // report lives in this stack frame. That works because the post returns only with RunOnMain's
    // result.
    EXPECT_EQ(PostRequestToMainThread(&report.call), 1000 + ticket);
    ++board.finished;
}

class AsyncLoad : public LogCapture {
  protected:
    void SetUp() override {
        LogCapture::SetUp();
        board_.mainThread = GetCurrentThreadId();
        // Ties main-thread processing to the test thread.
        ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    }
    void TearDown() override {
        // Opens the gate first so that any job held at it can finish before the workers are
        // stopped.
        board_.gateOpen = true;
        StopAsyncLoadThreads();
        EXPECT_EQ(EndAsyncLoad(), 0);
        LogCapture::TearDown();
    }
    // Pumps as the message pump does until `done` holds.
    template <typename Done>
    bool PumpUntil(Done done) {
        // Returns what WaitUntil returns. Each pass runs the pending main-thread calls, then
        // sleeps 1 ms.
        return WaitUntil(done, [] {
            ProcessMainThreadRequests();
            Sleep(1);
        });
    }
    JobBoard board_;
};

TEST_F(AsyncLoad, RunningWorkersAreProcessorsMinusOneAtLeastOne) {
    struct Case {
        int processors, allowed;
    };
    // Allowed workers are processors minus one, with a floor of 1: 8 gives 7, while 2, 1 and 0
    // give 1. The first case uses the loader SetUp started, and the others restart it.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{8, 7}, Case{0, 1}}) {
        SCOPED_TRACE(c.processors);
        if (c.processors != 1) {
            StopAsyncLoadThreads();
            EndAsyncLoad();
            InitAsyncLoad(GetCurrentThreadId());
        }
        board_.mostRunning = 0;
        board_.finished = 0;
        board_.gateOpen = false;
        ASSERT_EQ(StartAsyncLoadThreads(c.processors), 0);
        EXPECT_EQ(GetAsyncLoadAllowedCount(), c.allowed);
        // More jobs than workers, for example 23 when 7 are allowed, so that a queue remains while
        // the gate holds.
        const int jobs = 3 * c.allowed + 2;
        for (int i = 0; i < jobs; ++i) AddAsyncLoadRequest(MakeRequest(GatedJob, &board_, i));
        ASSERT_TRUE(PumpUntil([&] { return board_.running == c.allowed; }));
        // Extra pumps and a 30 ms wait give any surplus worker time to take a job, which would
        // push running above allowed.
        for (int i = 0; i < 20; ++i) ProcessMainThreadRequests();
        Sleep(30);
        EXPECT_EQ(board_.running, c.allowed);
        board_.gateOpen = true;
        ASSERT_TRUE(PumpUntil([&] { return GetAsyncLoadPendingCount() == 0; }));
        EXPECT_EQ(board_.finished, jobs);
        EXPECT_EQ(board_.mostRunning, c.allowed);
    }
}

TEST_F(AsyncLoad, JobsStartOldestFirstTiesByLowestSlot) {
    // Creation times are written after queueing, while no workers exist yet. Oldest runs first,
    // with the lower slot breaking ties: time 10 at slots 1 and 3, then 20 at slot 2, then 30 at
    // slot 0, which gives 1, 3, 2, 0.
    const uint32_t creationTimes[] = {30, 10, 20, 10};
    for (int i = 0; i < 4; ++i) {
        AsyncLoadRequest* request = MakeRequest(GatedJob, &board_, i);
        AddAsyncLoadRequest(request);  // no workers yet: it waits in the queue
        request->creationTime = creationTimes[i];
    }
    EXPECT_EQ(GetAsyncLoadPendingCount(), 4);
    // A single worker runs the jobs strictly one at a time, in the order it picks them.
    ASSERT_EQ(StartAsyncLoadThreads(1), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetAsyncLoadPendingCount() == 0; }));
    EXPECT_EQ(board_.started, (std::vector<int>{1, 3, 2, 0}));
}

TEST_F(AsyncLoad, MainThreadCallsRoundTripAndShareTheTwoMillisecondBudget) {
    ASSERT_EQ(StartAsyncLoadThreads(8), 0);
    for (int i = 0; i < 6; ++i) AddAsyncLoadRequest(MakeRequest(PostingJob, &board_, i));
    // Every worker has handed its call over; nothing has run them yet.
    WaitUntil([] { return GetMainThreadCallCount() >= 6; }, [] { std::this_thread::yield(); });
    ASSERT_EQ(GetMainThreadCallCount(), 6);
    // The virtual clock is switched on only after all six calls are waiting, so each Sleep(1) in
    // RunOnMain advances it exactly 1 ms.
    SetClockMode(ClockMode::kVirtual);
    ProcessMainThreadRequests();  // calls at 0, 1 and 2 ms run; at 3 ms the budget is spent
    EXPECT_EQ(board_.callsRun, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(GetMainThreadCallCount(), 3);
    // The second pump starts a fresh budget and runs the remaining three calls.
    ProcessMainThreadRequests();
    EXPECT_EQ(board_.callsRun, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    SetClockMode(ClockMode::kReal);
    ASSERT_TRUE(PumpUntil([&] { return board_.finished == 6; }));
    ASSERT_TRUE(PumpUntil([&] { return GetAsyncLoadPendingCount() == 0; }));
}

// One worker may run. Each job is queued as soon as the previous one's request is freed, while the
// worker that ran it is on its way from finding the queue empty to sleeping; nothing pumps, so only the
// queueing call itself can wake a worker for the job. The wait is the library's own for queued loads,
// without the pump: look at the pending count, Sleep(0) between looks.
TEST_F(AsyncLoad, JobsQueuedWhileTheWorkerGoesIdleRunWithoutAPump) {
    // Two processors allow one worker.
    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        AddAsyncLoadRequest(MakeRequest(GatedJob, &board_, round));
        ASSERT_TRUE(WaitUntil([] { return GetAsyncLoadPendingCount() == 0; }, [] { Sleep(0); }))
            << "the job of round " << round << " was left queued";
    }
    EXPECT_EQ(board_.finished, kRounds);
    // A mostRunning of 1 confirms that one worker at a time ran all 20000 jobs.
    EXPECT_EQ(board_.mostRunning, 1);
}

TEST_F(AsyncLoad, PumpOnAnotherThreadIsRefused) {
    int result = 0;
    // A pump on a thread other than the one given to InitAsyncLoad returns -1.
    std::thread([&] { result = ProcessMainThreadRequests(); }).join();
    EXPECT_EQ(result, -1);
    // A second InitAsyncLoad while the loader is already started also returns -1.
    EXPECT_EQ(InitAsyncLoad(GetCurrentThreadId()), -1);
}

TEST_F(AsyncLoad, FreeingRequestsMovesTheHighMark) {
    int slots[3];
    for (int& slot : slots) {
        AsyncLoadRequest* request = MakeRequest(GatedJob, &board_, 0);
        AddAsyncLoadRequest(request);
        slot = int(request->slot);
    }
    EXPECT_EQ((std::vector<int>{slots[0], slots[1], slots[2]}), (std::vector<int>{0, 1, 2}));
    // Freeing a slot works once. A second free of the same slot returns -1, as does any slot out
    // of range.
    EXPECT_EQ(FreeAsyncLoadRequest(1, 1), 0);
    EXPECT_EQ(FreeAsyncLoadRequest(1, 1), -1);
    EXPECT_EQ(FreeAsyncLoadRequest(2, 0), 0);
    // The high mark fell past the empty slots 2 and 1: the next request takes slot 1.
    AsyncLoadRequest* next = MakeRequest(GatedJob, &board_, 0);
    AddAsyncLoadRequest(next);
    EXPECT_EQ(next->slot, 1u);
    // Two requests remain queued: the one in slot 0 and the new one in slot 1.
    EXPECT_EQ(GetAsyncLoadPendingCount(), 2);
    EXPECT_EQ(FreeAsyncLoadRequest(0, 0), 0);
    EXPECT_EQ(FreeAsyncLoadRequest(1, 0), 0);
    EXPECT_EQ(GetAsyncLoadPendingCount(), 0);
    // Both -1 and kAsyncLoadRequestLimit fall outside the slot range.
    EXPECT_EQ(FreeAsyncLoadRequest(-1, 0), -1);
    EXPECT_EQ(FreeAsyncLoadRequest(kAsyncLoadRequestLimit, 0), -1);
}

TEST_F(AsyncLoad, StartingAgainForgetsRequestsLeftQueuedAtTheEnd) {
    std::vector<AsyncLoadRequest*> left;
    for (int i = 0; i < 3; ++i) {
        left.push_back(MakeRequest(GatedJob, &board_, i));
        AddAsyncLoadRequest(left.back());
    }
    // Ending with requests still queued, then starting again, leaves no pending requests and no
    // calls. The old slots read as empty, and numbering starts again at 0.
    ASSERT_EQ(EndAsyncLoad(), 0);
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    EXPECT_EQ(GetAsyncLoadPendingCount(), 0);
    EXPECT_EQ(GetMainThreadCallCount(), 0);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(FreeAsyncLoadRequest(slot, 0), -1) << slot;
    AsyncLoadRequest* fresh = MakeRequest(GatedJob, &board_, 9);
    AddAsyncLoadRequest(fresh);
    EXPECT_EQ(fresh->slot, 0u);
    EXPECT_EQ(FreeAsyncLoadRequest(0, 0), 0);
    // The forgotten requests are still allocated, so the test frees them itself.
    for (AsyncLoadRequest* request : left) TrackedFree(request);
}

TEST_F(AsyncLoad, DeletingAHandleCancelsAQueuedJobAndWaitsForARunningOne) {
    struct Record {
        HandleHeader header;
    };
    ASSERT_EQ(RegisterHandleType(kHandleTypeMovie, sizeof(Record), 10, nullptr, nullptr, "m"), 0);
    ResourceHandle queued = AddHandle(kHandleTypeMovie, -1);
    AsyncLoadRequest* request = MakeRequest(GatedJob, &board_, 0, queued);
    AddAsyncLoadRequest(request);
    // Recording the request's slot on the handle is what lets DeleteHandle find the job.
    AddHandleLoadJob(queued, request->slot);
    EXPECT_EQ(IsHandleLoading(queued), 1);
    // No workers exist yet, so the job is still queued. Deleting the handle removes it, and it
    // never runs.
    EXPECT_EQ(DeleteHandle(queued), 0);
    EXPECT_EQ(GetAsyncLoadPendingCount(), 0);
    EXPECT_EQ(board_.finished, 0);

    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    ResourceHandle running = AddHandle(kHandleTypeMovie, -1);
    board_.gateOpen = false;
    request = MakeRequest(GatedJob, &board_, 1, running);
    AddAsyncLoadRequest(request);  // held at its gate, so it cannot end before the job is recorded
    AddHandleLoadJob(running, request->slot);
    ASSERT_TRUE(PumpUntil([&] { return board_.running == 1; }));
    std::thread opener([&] {
        Sleep(30);
        board_.gateOpen = true;
    });
    // The opener opens the gate after 30 ms. DeleteHandle returns only after GatedJob has reached
    // DropHandleLoadJob.
    EXPECT_EQ(DeleteHandle(running), 0);
    EXPECT_EQ(board_.finished, 1);  // deletion returned only after the job ended
    EXPECT_EQ(GetHandleData(running), nullptr);
    opener.join();
    EndHandleType(kHandleTypeMovie);
}

TEST_F(AsyncLoad, The32769thRequestIsFatal) {
    // In the fast style, EXPECT_EXIT runs the flood in a forked child, which must exit with code
    // 255 once it queues kAsyncLoadRequestLimit + 1 requests. The parent's queue is untouched, so
    // its pending count stays 0.
    GTEST_FLAG_SET(death_test_style, "fast");
    auto flood = [&] {
        for (int i = 0; i <= kAsyncLoadRequestLimit; ++i)
            AddAsyncLoadRequest(MakeRequest(GatedJob, &board_, i));
    };
    EXPECT_EXIT(flood(), ::testing::ExitedWithCode(255), "");
    // "非同期読み込みデータの数が許容量を越えました終了します"
    EXPECT_THAT(ReadLog(),
                HasSubstr("\x94\xf1\x93\xaf\x8a\xfa\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x66\x81\x5b\x83\x5e"
                          "\x82\xcc\x90\x94\x82\xaa"));
    EXPECT_EQ(GetAsyncLoadPendingCount(), 0);
}

TEST_F(AsyncLoad, MainThreadCallFromOutsideTheWorkersIsFatal) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ReportCall report{{RunOnMain, 0, 0}, &board_, 0};
    // The test thread is not a worker, so posting from it ends the process with code 255.
    EXPECT_EXIT(PostRequestToMainThread(&report.call), ::testing::ExitedWithCode(255), "");
    EXPECT_THAT(ReadLog(),
                HasSubstr("\x88\xc8\x8a\x4f\x82\xa9\x82\xe7\x83\x81\x83\x43\x83\x93"));  // 以外からメイン
}

TEST(AsyncArguments, PackMeasuresThenWritesAndUnpacksInOrder) {
    const char blob[] = {1, 2, 3, 0, 5};
    // The same lambda runs once with a null buffer to measure and once to write, and both runs
    // must end at the same offset.
    auto pack = [&](unsigned char* buffer) {
        int offset = 0;
        PackAsyncArgInt(buffer, &offset, 0xDEADBEEF);
        EXPECT_EQ(PackAsyncArgBlob(buffer, &offset, blob, 5), 0);
        EXPECT_EQ(PackAsyncArgString(buffer, &offset, "name.png"), 0);
        EXPECT_EQ(PackAsyncArgString(buffer, &offset, nullptr), 0);
        PackAsyncArgPointer(buffer, &offset, reinterpret_cast<uintptr_t>(blob));
        return offset;
    };
    int size = pack(nullptr);
    // An int takes 4 bytes. A blob takes a 2-byte length plus its bytes, and a string the same
    // plus its terminator, so name.png takes 2 + 9. A null string takes only the length, and a
    // pointer its native size.
    EXPECT_EQ(size, 4 + (2 + 5) + (2 + 9) + 2 + int(sizeof(uintptr_t)));
    std::vector<unsigned char> buffer(size_t(size) + 8, 0xEE);
    EXPECT_EQ(pack(buffer.data()), size);
    EXPECT_EQ(buffer[size_t(size)], 0xEE);  // nothing written past the measured size
    int offset = 0;
    EXPECT_EQ(UnpackAsyncArgInt(buffer.data(), &offset), 0xDEADBEEFu);
    int blobSize = 0;
    const void* unpacked = UnpackAsyncArgBlob(buffer.data(), &offset, &blobSize);
    EXPECT_EQ(blobSize, 5);
    EXPECT_EQ(std::memcmp(unpacked, blob, 5), 0);
    EXPECT_STREQ(UnpackAsyncArgString(buffer.data(), &offset), "name.png");
    EXPECT_EQ(UnpackAsyncArgString(buffer.data(), &offset), nullptr);
    EXPECT_EQ(UnpackAsyncArgPointer(buffer.data(), &offset), reinterpret_cast<uintptr_t>(blob));
    EXPECT_EQ(offset, size);

    // A 70000-character string and a 65534-byte blob are both refused with -1, and the measuring
    // offset stays 0.
    std::string tooLong(70000, 'x');
    int unchanged = 0;
    EXPECT_EQ(PackAsyncArgString(nullptr, &unchanged, tooLong.c_str()), -1);
    EXPECT_EQ(PackAsyncArgBlob(nullptr, &unchanged, tooLong.data(), 65534), -1);
    EXPECT_EQ(unchanged, 0);
}

}  // namespace
