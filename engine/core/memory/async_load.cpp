/*
 * Runs loader jobs on worker threads that suspend themselves when idle, with one critical section
 * guarding the shared `queue`. Requests sit in a fixed slot table and start oldest first by
 * creationTime. A worker frees a request only after its job returns, so `queued` also counts
 * running jobs. `running` counts workers not suspended, and WakeWorkers resumes one worker per
 * call while that stays under `allowedRunning`. A worker needing main-thread work posts a
 * MainThreadCall and suspends until ProcessMainThreadRequests runs it. Calls go InitAsyncLoad,
 * StartAsyncLoadThreads, then StopAsyncLoadThreads before EndAsyncLoad deletes the lock.
 */
#include "engine/core/memory/async_load.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/memory/fatal_exit.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"

namespace {

struct AsyncLoadWorker {
    ThreadRecord thread;
    // Set by the worker itself as it leaves on endFlag; StopAsyncLoadThreads polls it.
    int ended;
    int busy;
    // Set while a posted main-thread call is unanswered; ChooseWorker skips such a worker in both
    // passes.
    int waitingForMain;
    int suspended;
    // Millisecond stamp of the last suspension; among idle workers the smallest is resumed first.
    int suspendTime;
    AsyncLoadRequest* current;
};

// The two large tables come last: a fresh start clears the fields before them and only the request
// slots below the high mark (no slot at or above it holds a request; no call at or above the call count
// is read), so the tables' pages are not touched until they are used.
struct AsyncLoadQueue {
    DWORD mainThread;
    int initialised;
    std::atomic<int> endFlag;  // read by the workers outside the lock
    AsyncLoadWorker workers[kAsyncLoadWorkerCount];
    int allowedRunning;
    int running;
    int queued;
    // Every slot at or above highMark is null, so scans stop there; queued counts non-null slots,
    // callCount the entries in calls.
    int highMark;
    int callCount;
    CRITICAL_SECTION lock;
    AsyncLoadRequest* requests[kAsyncLoadRequestLimit];
    MainThreadCall* calls[kMainThreadCallLimit];
};

AsyncLoadQueue queue;

// A CRITICAL_SECTION can be re-entered by its owning thread, so WakeWorkers and
// FreeAsyncLoadRequest take this lock again inside callers already holding it.
class QueueLock {
  public:
    QueueLock() { EnterCriticalSection(&queue.lock); }
    ~QueueLock() { LeaveCriticalSection(&queue.lock); }
};

uint32_t NowMilliseconds() {
    return uint32_t(GetMillisecondCount());
}

void MarkSuspended(AsyncLoadWorker* worker) {
    worker->suspended = 1;
    worker->suspendTime = int(NowMilliseconds());
    // Done under the lock just before the worker stops, so `running` drops in the same hold that
    // decided to sleep.
    --queue.running;
}

// The worker to wake: first a busy one whose main-thread call is done (oldest request), else, when
// idle workers are wanted, the one suspended longest.
AsyncLoadWorker* ChooseWorker(bool idleToo) {
    AsyncLoadWorker* best = nullptr;
    for (AsyncLoadWorker& worker : queue.workers) {
        if (worker.ended || !worker.suspended || !worker.busy || worker.waitingForMain) continue;
        if (!best || worker.current->creationTime < best->current->creationTime) best = &worker;
    }
    if (best || !idleToo) return best;
    for (AsyncLoadWorker& worker : queue.workers) {
        if (worker.ended || !worker.suspended || worker.waitingForMain || !worker.thread.handle) continue;
        if (!best || worker.suspendTime < best->suspendTime) best = &worker;
    }
    return best;
}

void WakeWorkers(int extra, bool idleToo) {
    QueueLock lock;
    // extra lets a caller about to suspend, and so still counted in running, wake a replacement:
    // with allowedRunning 3, running 3 and extra 1, one worker is still resumed.
    if (queue.running >= queue.allowedRunning + extra) return;
    for (;;) {
        AsyncLoadWorker* worker = ChooseWorker(idleToo);
        if (!worker) return;
        // A worker that has marked itself suspended but not yet stopped: try again until it has.
        if (ResumeThreadRecord(&worker->thread)) {
            worker->suspended = 0;
            ++queue.running;
            return;
        }
        // A failed resume leaves the flags unchanged; yielding gives the worker time to reach its
        // suspension before the next pick.
        Sleep(0);
    }
}

AsyncLoadRequest* OldestUnstarted() {
    AsyncLoadRequest* oldest = nullptr;
    for (int i = 0; i < queue.highMark; ++i) {
        AsyncLoadRequest* request = queue.requests[i];
        if (!request || request->started) continue;
        // Strict < keeps the lowest slot among requests stamped in the same millisecond.
        if (!oldest || request->creationTime < oldest->creationTime) oldest = request;
    }
    return oldest;
}

// Runs queued jobs until none is left unstarted, and returns with the worker marked suspended. The
// marking is done in the same hold of the lock in which the worker found nothing to start: a request
// queued after that hold sees the worker no longer running and wakes one; one queued before it is found.
void RunQueuedJobs(AsyncLoadWorker* worker) {
    for (;;) {
        AsyncLoadRequest* request;
        {
            QueueLock lock;
            request = OldestUnstarted();
            if (!request) {
                // Hand this worker's turn to a busy worker whose main-thread call is done; idle
                // workers would only find nothing either.
                WakeWorkers(1, false);
                MarkSuspended(worker);
                return;
            }
            request->started = 1;
            worker->busy = 1;
            worker->current = request;
        }
        // Runs without the lock so other workers and the main thread proceed. The job must not
        // free its own request, which is freed just below.
        request->job(request);
        QueueLock lock;
        // Freeing after the job rather than at its start keeps the request in queued, so
        // ServePendingAsyncLoads also waits for running jobs.
        FreeAsyncLoadRequest(int(request->slot), 0);
        worker->busy = 0;
        worker->current = nullptr;
    }
}

void WorkerLoop(ThreadRecord*, void* parameter) {
    auto* worker = static_cast<AsyncLoadWorker*>(parameter);
    for (;;) {
        // Tested only between rounds of RunQueuedJobs, so a worker first runs out the unstarted
        // requests.
        if (queue.endFlag) {
            QueueLock lock;
            worker->ended = 1;
            --queue.running;
            return;
        }
        RunQueuedJobs(worker);
        // A wake that comes before the worker has stopped finds it not yet suspended, and the waker
        // tries again until it is (WakeWorkers): no wake is lost here.
        SuspendSelf();
    }
}

int64_t NowMicroseconds() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Split into whole seconds and remainder so counter*1000000 can't overflow: counter 25,000,000
    // at 10 MHz gives 2*1000000 + 5,000,000*1000000/10,000,000 = 2,500,000.
    return counter.QuadPart / frequency.QuadPart * 1000000 +
           counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

void RunMainThreadCalls() {
    int64_t start = NowMicroseconds();
    for (;;) {
        MainThreadCall* call;
        {
            QueueLock lock;
            // The 2000 µs budget is tested before each call, so one long call can overrun it but
            // no further call starts.
            if (queue.callCount == 0 || NowMicroseconds() - start > 2000) return;
            call = queue.calls[0];
            // Shifting keeps calls in posting order; the cost grows with callCount.
            std::memmove(queue.calls, queue.calls + 1, sizeof(queue.calls[0]) * size_t(queue.callCount - 1));
            --queue.callCount;
        }
        // Runs outside the lock; result is written before the worker is woken, and the worker
        // reads it after SuspendSelf returns.
        call->result = uint32_t(call->function(call));
        QueueLock lock;
        queue.workers[call->worker].waitingForMain = 0;
        // ChooseWorker's first pass prefers busy workers no longer waiting, so the worker whose
        // call just ran is the one resumed when any is.
        WakeWorkers(0, true);
    }
}

}  // namespace

AsyncLoadRequest* AllocAsyncLoadRequest(int argumentBytes) {
    // A negative byte count counts as 0; the arguments start right after the struct.
    size_t size = sizeof(AsyncLoadRequest) + size_t(argumentBytes > 0 ? argumentBytes : 0);
    auto* request = static_cast<AsyncLoadRequest*>(TrackedAlloc(size, "async_load", __LINE__));
    if (!request)
        LogPrintf("非同期読み込みデータを格納するメモリ領域 %dByte の確保に失敗しました", int(size));
    return request;
}

unsigned char* AsyncLoadArguments(AsyncLoadRequest* request) {
    return reinterpret_cast<unsigned char*>(request + 1);
}

int InitAsyncLoad(DWORD mainThreadId) {
    if (queue.initialised) return -1;
    // Must precede the memset, which zeroes highMark; slots at or above it are null already.
    std::fill(queue.requests, queue.requests + queue.highMark, nullptr);
    std::memset(static_cast<void*>(&queue), 0, offsetof(AsyncLoadQueue, requests));
    queue.mainThread = mainThreadId;
    InitializeCriticalSection(&queue.lock);
    queue.initialised = 1;
    return 0;
}

int StartAsyncLoadThreads(int processorCount) {
    if (!queue.initialised) return -1;
    {
        QueueLock lock;
        // One processor is left out for the main thread: 4 processors allow 3 running workers, 1
        // or 2 allow 1.
        queue.allowedRunning = processorCount - 1 < 1 ? 1 : processorCount - 1;
        queue.endFlag = 0;
    }
    for (AsyncLoadWorker& worker : queue.workers) {
        // Holding the lock per worker keeps WakeWorkers from looking at a worker between its
        // creation and its being marked suspended, outside running.
        QueueLock lock;
        if (CreateWorkerThread(&worker.thread, WorkerLoop, &worker) != 0) return -1;
        SetThreadPriorityLevel(&worker.thread, 0);
        worker.suspended = 1;
        worker.suspendTime = int(NowMilliseconds());
    }
    Sleep(16);
    return 0;
}

int StopAsyncLoadThreads() {
    if (!queue.initialised) return 0;
    queue.endFlag = 1;
    for (AsyncLoadWorker& worker : queue.workers) {
        if (!worker.thread.handle) continue;
        for (;;) {
            {
                QueueLock lock;
                if (worker.ended) break;
            }
            // A worker waiting on a main-thread call reaches endFlag only after that call runs;
            // waking when none runs lets suspended workers reach the check.
            ProcessMainThreadRequests();
            if (GetAsyncLoadRunningCount() == 0) WakeWorkers(0, true);
            Sleep(1);
        }
        // Once ended is set the thread only returns, so this wait ends promptly.
        WaitForSingleObject(worker.thread.handle, INFINITE);
        CloseThreadHandle(&worker.thread);
    }
    return 0;
}

int EndAsyncLoad() {
    if (!queue.initialised) return -1;
    // Workers take this lock, so their threads must be stopped before it is deleted.
    DeleteCriticalSection(&queue.lock);
    queue.initialised = 0;
    return 0;
}

int AddAsyncLoadRequest(AsyncLoadRequest* request) {
    QueueLock lock;
    if (queue.queued == kAsyncLoadRequestLimit)
        FatalLibraryExit("非同期読み込みデータの数が許容量を越えました終了します");
    // The high mark while below the limit, else the first null slot from 0, which exists since
    // queued is below the limit: highMark 32768 with slot 5 freed gives 5.
    int slot = queue.highMark;
    if (slot == kAsyncLoadRequestLimit) {
        slot = 0;
        while (queue.requests[slot]) ++slot;
    }
    request->slot = uint32_t(slot);
    request->started = 0;
    request->creationTime = NowMilliseconds();
    queue.requests[slot] = request;
    ++queue.queued;
    if (slot == queue.highMark) ++queue.highMark;
    // Woken while the lock is held, so the resumed worker can take this request only once the lock
    // is released.
    WakeWorkers(0, true);
    return slot;
}

int FreeAsyncLoadRequest(int slot, int onlyIfNotStarted) {
    if (!queue.initialised || slot < 0 || slot >= kAsyncLoadRequestLimit) return -1;
    QueueLock lock;
    AsyncLoadRequest* request = queue.requests[slot];
    if (!request) return -1;
    // -2 tells a canceller the job is already running and must be waited for instead.
    if (onlyIfNotStarted && request->started) return -2;
    --queue.queued;
    queue.requests[slot] = nullptr;
    // The mark only drops when the top slot empties: slots 0..4 used with 3 already empty, freeing
    // 4 lowers highMark from 5 to 3.
    if (slot == queue.highMark - 1) {
        while (queue.highMark > 0 && !queue.requests[queue.highMark - 1]) --queue.highMark;
    }
    TrackedFree(request);
    return 0;
}

int GetAsyncLoadPendingCount() {
    if (!queue.initialised) return 0;
    QueueLock lock;
    return queue.queued;
}

int PostRequestToMainThread(MainThreadCall* call) {
    AsyncLoadWorker* worker = nullptr;
    {
        QueueLock lock;
        if (queue.callCount == kMainThreadCallLimit)
            FatalLibraryExit(
                "非同期読み込みスレッドからメインスレッドへの処理依頼数が許容量を越えました終了します");
        DWORD me = GetCurrentThreadId();
        // The caller is found by thread id among created workers; any other thread ends the
        // process.
        for (AsyncLoadWorker& candidate : queue.workers)
            if (candidate.thread.handle && candidate.thread.id == me) worker = &candidate;
        if (!worker)
            FatalLibraryExit("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました");
        call->result = 0;
        call->worker = uint32_t(worker - queue.workers);
        worker->waitingForMain = 1;
        queue.calls[queue.callCount++] = call;
        // extra 1 because this worker still counts as running until MarkSuspended below, in the
        // same hold.
        WakeWorkers(1, true);
        MarkSuspended(worker);
    }
    // Suspends outside the lock; a wake arriving earlier is retried by WakeWorkers until the
    // thread has stopped.
    SuspendSelf();
    return int(call->result);
}

int ProcessMainThreadRequests() {
    if (!queue.initialised || GetCurrentThreadId() != queue.mainThread) return -1;
    RunMainThreadCalls();
    QueueLock lock;
    if (queue.queued > 0) {
        // max(1, allowedRunning - 1), capped at queued: allowedRunning 3 and queued 5 give 2. With
        // running 0 the loop calls WakeWorkers twice, each resuming at most one worker.
        int target = queue.allowedRunning - 1 > 0 ? queue.allowedRunning - 1 : 1;
        if (queue.queued < target) target = queue.queued;
        for (int i = queue.running; i < target; ++i) WakeWorkers(0, true);
    }
    return 0;
}

void ServePendingAsyncLoads() {
    const DWORD pause = GetSystemInformation().processorCount > 1 ? 0 : 2;
    while (GetAsyncLoadPendingCount() > 0) {
        ProcessMainThreadRequests();
        Sleep(pause);
    }
}

void WakeAsyncLoadWorkers(int extra) {
    if (queue.initialised) WakeWorkers(extra, true);
}

int GetAsyncLoadAllowedCount() {
    return queue.allowedRunning;
}

int GetAsyncLoadRunningCount() {
    if (!queue.initialised) return 0;
    QueueLock lock;
    return queue.running;
}

int GetMainThreadCallCount() {
    if (!queue.initialised) return 0;
    QueueLock lock;
    return queue.callCount;
}

void PackAsyncArgInt(unsigned char* buffer, int* offset, uint32_t value) {
    // A null buffer only measures; the same sequence run again with a buffer writes the same
    // offsets.
    if (buffer) std::memcpy(buffer + *offset, &value, sizeof(value));
    *offset += int(sizeof(value));
}

void PackAsyncArgPointer(unsigned char* buffer, int* offset, uintptr_t value) {
    if (buffer) std::memcpy(buffer + *offset, &value, sizeof(value));
    *offset += int(sizeof(value));
}

int PackAsyncArgBlob(unsigned char* buffer, int* offset, const void* data, int size) {
    if (size < 0 || size > 0xFFFF - 2) return -1;
    // The prefix counts its own two bytes: a 10-byte blob stores 12 and advances the offset 12.
    uint16_t length = uint16_t(size + 2);
    if (buffer) {
        std::memcpy(buffer + *offset, &length, sizeof(length));
        if (size) std::memcpy(buffer + *offset + 2, data, size_t(size));
    }
    *offset += length;
    return 0;
}

int PackAsyncArgString(unsigned char* buffer, int* offset, const char* text) {
    // A null string packs size 0 while "" packs its NUL as size 1, so UnpackAsyncArgString tells
    // them apart.
    if (!text) return PackAsyncArgBlob(buffer, offset, nullptr, 0);
    size_t length = std::strlen(text);
    if (length + 1 > size_t(0xFFFF - 2)) return -1;
    return PackAsyncArgBlob(buffer, offset, text, int(length + 1));
}

uint32_t UnpackAsyncArgInt(const unsigned char* buffer, int* offset) {
    uint32_t value;
    // memcpy because packed offsets need not be aligned.
    std::memcpy(&value, buffer + *offset, sizeof(value));
    *offset += int(sizeof(value));
    return value;
}

uintptr_t UnpackAsyncArgPointer(const unsigned char* buffer, int* offset) {
    uintptr_t value;
    std::memcpy(&value, buffer + *offset, sizeof(value));
    *offset += int(sizeof(value));
    return value;
}

const void* UnpackAsyncArgBlob(const unsigned char* buffer, int* offset, int* size) {
    uint16_t length;
    std::memcpy(&length, buffer + *offset, sizeof(length));
    const void* data = buffer + *offset + 2;
    *size = int(length) - 2;
    *offset += length;
    return data;
}

const char* UnpackAsyncArgString(const unsigned char* buffer, int* offset) {
    int size = 0;
    const void* data = UnpackAsyncArgBlob(buffer, offset, &size);
    return size == 0 ? nullptr : static_cast<const char*>(data);
}
