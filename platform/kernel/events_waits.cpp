// Events and WaitForSingleObject / WaitForMultipleObjects over the shared wait lock.
#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel32.h"
#include "platform/kernel/kernel_object.h"

namespace {

class EventObject : public WaitableObject {
  public:
    // A manual-reset event stays signalled through any number of satisfied waits. An auto-reset
    // event is cleared by Consume.
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    bool IsSignalled() const override { return signalled_; }
    // ReadyIndex calls this under the wait lock at the moment it ends a wait. Checking and
    // clearing are one step, so one Set of an auto-reset event ends one wait.
    void Consume() override {
        if (!manualReset_) signalled_ = false;
    }
    void Set(bool signalled) { signalled_ = signalled; }

  private:
    bool manualReset_;
    bool signalled_;
};

BOOL ChangeEvent(HANDLE event, bool signalled) {
    HandleRef<EventObject> object(event);
    // A handle that does not give an EventObject reference fails with FALSE.
    if (!object) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    object->Set(signalled);
    // Only setting wakes waiters keyed on the object, since a reset never lets a wait end.
    if (signalled) NotifyWaitKeyLocked(static_cast<WaitableObject*>(object.get()));
    return TRUE;
}

using WaitedObjects = std::span<WaitableObject* const>;

// Index of the object that ends the wait (or all of them: 0), -1 when the wait goes on.
int ReadyIndex(WaitedObjects objects, bool waitAll) {
    // Nothing is consumed unless every object is signalled, so a wait-all that goes on never
    // clears an auto-reset event. A successful wait-all reports index 0.
    if (waitAll) {
        for (WaitableObject* object : objects)
            if (!object->IsSignalled()) return -1;
        for (WaitableObject* object : objects) object->Consume();
        return 0;
    }
    // The lowest signalled index wins, and only that object is consumed.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalled()) {
            objects[i]->Consume();
            return int(i);
        }
    }
    return -1;
}

// The sources of the objects signalled from outside the process, each once; how many.
size_t SourcesOf(WaitedObjects objects, SignalSource** sources) {
    size_t count = 0;
    for (WaitableObject* object : objects) {
        SignalSource* source = object->Source();
        if (source && std::find(sources, sources + count, source) == sources + count)
            sources[count++] = source;
    }
    return count;
}

DWORD WaitForObjects(WaitedObjects objects, bool waitAll, DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(WaitLock());
    SignalSource* sources[MAXIMUM_WAIT_OBJECTS];
    const size_t sourceCount = SourcesOf(objects, sources);
    // Sources are updated before the first check, so outside signals that are already there end
    // the wait without blocking.
    for (size_t i = 0; i < sourceCount; ++i) sources[i]->Update();
    int ready = ReadyIndex(objects, waitAll);
    if (ready >= 0) return WAIT_OBJECT_0 + DWORD(ready);
    // A time-out of zero only polls: it checks once and never blocks.
    if (milliseconds == 0) return WAIT_TIMEOUT;
    for (size_t i = 0; i < sourceCount; ++i) sources[i]->WakeSleepingWaits();
    // The objects' keys, then the clock's for the waits that end by the virtual clock.
    std::vector<const void*> keys(objects.begin(), objects.end());
    auto isReady = [&] { return (ready = ReadyIndex(objects, waitAll)) >= 0; };
    if (milliseconds == INFINITE) {
        // While marked, workers' timed waits on the virtual clock end at once instead of waiting
        // for this thread to move the clock.
        MarkClockOwnerBlocked(true);
        WaitOnKeys(lock, keys.data(), keys.size(), isReady);
        MarkClockOwnerBlocked(false);
        return WAIT_OBJECT_0 + DWORD(ready);
    }
    if (GetClockMode() == ClockMode::kVirtual) {
        // A thread whose waits move the clock never blocks here. The clock jumps by the whole
        // time-out, for example 50 ms to 50,000,000 ns, and the wait times out without checking
        // the objects again. The wait lock is released before the clock moves.
        if (WaitsMoveVirtualClock()) {
            lock.unlock();
            AdvanceVirtualClock(int64_t(milliseconds) * 1000000);
            return WAIT_TIMEOUT;
        }
        // The registered deadline and the clock's key make a move of the clock re-run the
        // predicate, so the wait ends when its deadline or the owner's state allows.
        VirtualDeadline deadline(int64_t(milliseconds) * 1000000);
        keys.push_back(ClockWaitKey());
        WaitOnKeys(lock, keys.data(), keys.size(),
                   [&] { return isReady() || VirtualDeadlineReached(deadline.at); });
        return ready >= 0 ? WAIT_OBJECT_0 + DWORD(ready) : WAIT_TIMEOUT;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // This returns true only when the predicate held, which has already set ready.
    if (WaitOnKeysUntil(lock, keys.data(), keys.size(), deadline, isReady))
        return WAIT_OBJECT_0 + DWORD(ready);
    return WAIT_TIMEOUT;
}

}  // namespace

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    return AddKernelHandle(new EventObject(manualReset != FALSE, initialState != FALSE));
}

BOOL WINAPI SetEvent(HANDLE event) {
    return ChangeEvent(event, true);
}

BOOL WINAPI ResetEvent(HANDLE event) {
    return ChangeEvent(event, false);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    KernelObject* held[MAXIMUM_WAIT_OBJECTS];
    WaitableObject* objects[MAXIMUM_WAIT_OBJECTS];
    // Only the first found handles are referenced. Every one of them is released at the end,
    // whether or not the wait ran.
    const size_t found = ReferenceKernelHandles(handles, count, held);
    size_t waitable = 0;
    // Counting stops at the first object that cannot be waited on. So the wait runs only when all
    // count handles were found and all are waitable.
    while (waitable < found && (objects[waitable] = dynamic_cast<WaitableObject*>(held[waitable])))
        ++waitable;
    DWORD result = WAIT_FAILED;
    if (waitable == count)
        result = WaitForObjects(WaitedObjects(objects, count), waitAll != FALSE, milliseconds);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    for (size_t i = 0; i < found; ++i) held[i]->Release();
    return result;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    // A single-object wait is an any-wait over one handle.
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}
