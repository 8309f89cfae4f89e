/*
 * A re-entrant lock that serves waiting threads in arrival order, built on one global record
 * guarded by a critical section. TakeLibraryLock creates the events and the section on first use,
 * then loops under the section: it takes the lock when allowed, else joins the line and blocks on
 * its place's event, or polls with Sleep(1) when the line is full. ReleaseLibraryLock counts the
 * depth down and, at the last release, signals the first waiter, which then removes itself from
 * the line and takes the lock.
 */
#include "engine/core/memory/library_lock.h"

#include <mutex>

#include "platform/kernel/kernel32.h"

namespace {

// A place in line: the waiting thread's id and the manual-reset event it blocks on, copied
// together whenever the line moves.
struct Waiter {
    DWORD thread;
    HANDLE event;
};

struct LibraryLock {
    int depth = 0;
    int locked = 0;
    DWORD owner = DWORD(-1);
    Waiter waiters[kLibraryLockWaiters] = {};
    int eventsCreated = 0;
    int waiterCount = 0;
    int polling = 0;  // threads polling for a place in line
    CRITICAL_SECTION section = {};
};

LibraryLock libraryLock;
std::mutex creation;  // first use may come from two threads at once

void CreateOnFirstUse() {
    std::lock_guard<std::mutex> guard(creation);
    if (libraryLock.eventsCreated) return;
    for (Waiter& waiter : libraryLock.waiters) waiter = {0, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    InitializeCriticalSection(&libraryLock.section);
    libraryLock.eventsCreated = 1;
}

// The first waiter leaves the line; its event moves to the freed last place.
void RemoveFirstWaiter() {
    LibraryLock& lock = libraryLock;
    HANDLE event = lock.waiters[0].event;
    // Entries shift forward with their events, so each waiter's saved event still belongs to its
    // own entry; e.g. with three waiters, the second's thread and event move to place 0 and the
    // first's event goes to place 2, now free.
    for (int i = 1; i < lock.waiterCount; ++i) lock.waiters[i - 1] = lock.waiters[i];
    lock.waiters[lock.waiterCount - 1] = {0, event};
    --lock.waiterCount;
}

}  // namespace

void TakeLibraryLock() {
    CreateOnFirstUse();
    LibraryLock& lock = libraryLock;
    DWORD me = GetCurrentThreadId();
    bool polling = false;
    for (;;) {
        EnterCriticalSection(&lock.section);
        if (polling) --lock.polling;
        polling = false;
        bool take = false;
        // A newcomer takes a free lock only when nobody waits, so a released lock goes to the head
        // of the line rather than to whichever thread arrives first.
        if (!lock.locked && (lock.waiterCount == 0 || lock.owner == me)) {
            take = true;
        } else if (!lock.locked && lock.waiters[0].thread == me) {
            RemoveFirstWaiter();
            take = true;
        } else if (lock.locked && lock.owner == me) {
            take = true;
        }
        if (take) {
            ++lock.depth;
            lock.locked = 1;
            lock.owner = me;
            LeaveCriticalSection(&lock.section);
            return;
        }
        if (lock.waiterCount < kLibraryLockWaiters) {
            Waiter& place = lock.waiters[lock.waiterCount++];
            place.thread = me;
            HANDLE event = place.event;
            LeaveCriticalSection(&lock.section);
            WaitForSingleObject(event, INFINITE);
            // The events are manual-reset, so each is reset before the loop tests again, leaving
            // the place ready for a later waiter.
            ResetEvent(event);
        } else {
            ++lock.polling;
            polling = true;
            LeaveCriticalSection(&lock.section);
            Sleep(1);
        }
    }
}

void ReleaseLibraryLock() {
    LibraryLock& lock = libraryLock;
    if (!lock.eventsCreated) return;
    EnterCriticalSection(&lock.section);
    HANDLE wake = nullptr;
    if (lock.depth == 1) {
        lock.locked = 0;
        lock.owner = DWORD(-1);
        if (lock.waiterCount > 0) wake = lock.waiters[0].event;
    }
    // A release without a matching take leaves the depth at 0.
    if (lock.depth > 0) --lock.depth;
    LeaveCriticalSection(&lock.section);
    if (wake) {
        // The signal is sent after the section is left; Sleep(0) then gives up the rest of this
        // thread's time slice.
        SetEvent(wake);
        Sleep(0);
    }
}

void DeleteLibraryLock() {
    // Holds the creation mutex so teardown cannot interleave with CreateOnFirstUse; clearing
    // eventsCreated makes the next take create everything again.
    std::lock_guard<std::mutex> guard(creation);
    LibraryLock& lock = libraryLock;
    if (!lock.eventsCreated) return;
    for (Waiter& waiter : lock.waiters) {
        CloseHandle(waiter.event);
        waiter = {0, nullptr};
    }
    DeleteCriticalSection(&lock.section);
    lock.depth = 0;
    lock.locked = 0;
    lock.owner = DWORD(-1);
    lock.waiterCount = 0;
    lock.polling = 0;
    lock.eventsCreated = 0;
}

namespace {

// A count of the lock, read inside its critical section; 0 before the lock is made.
int ReadLockCount(int LibraryLock::*count) {
    if (!libraryLock.eventsCreated) return 0;
    EnterCriticalSection(&libraryLock.section);
    int value = libraryLock.*count;
    LeaveCriticalSection(&libraryLock.section);
    return value;
}

}  // namespace

int GetLibraryLockWaiterCount() {
    return ReadLockCount(&LibraryLock::waiterCount);
}

int GetLibraryLockPollingCount() {
    return ReadLockCount(&LibraryLock::polling);
}
