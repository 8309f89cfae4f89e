/*
 * Keeps the process-wide set of live kernel objects and the registry of sleeping waiters, each
 * behind its own mutex. AddKernelHandle enters an object in the set. Lookups take one more
 * reference under the same lock that removal holds, so a handle closed at the same moment is
 * either found with its reference or not found at all. Waiters pair keys with condition variables
 * under the wait lock, and notifying a key wakes only those registered under it. The last error is
 * kept per thread.
 */
#include "platform/kernel/kernel_object.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/kernel/kernel32.h"

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_set<KernelObject*> live;
};

HandleTable& Handles() {
    // Allocated once and never deleted, so the table stays usable during static destruction.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Per thread, so one thread's failure never overwrites another's error; each thread starts at 0.
thread_local DWORD lastError = 0;

}  // namespace

std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {

// Sleeping waiters by key; read and changed with the wait lock held.
std::unordered_multimap<const void*, std::condition_variable*>& Waiters() {
    static auto* waiters = new std::unordered_multimap<const void*, std::condition_variable*>;
    return *waiters;
}

}  // namespace

const void* ClockWaitKey() {
    // Only the address is used: a static's address cannot equal any live object's.
    static const char key = 0;
    return &key;
}

// One entry per key, all pointing at the same condition; a key listed twice gets two entries.
void RegisterWaiter(const void* const* keys, size_t count, std::condition_variable* condition) {
    for (size_t i = 0; i < count; ++i) Waiters().emplace(keys[i], condition);
}

void UnregisterWaiter(const void* const* keys, size_t count, std::condition_variable* condition) {
    for (size_t i = 0; i < count; ++i) {
        auto range = Waiters().equal_range(keys[i]);
        // Removes at most one matching entry per listed key, mirroring RegisterWaiter; the break
        // is needed because erase invalidates the iterator.
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == condition) {
                Waiters().erase(it);
                break;
            }
        }
    }
}

void NotifyWaitKeyLocked(const void* key) {
    auto range = Waiters().equal_range(key);
    // notify_one is enough because each condition belongs to a single waiting thread.
    for (auto it = range.first; it != range.second; ++it) it->second->notify_one();
}

void NotifyWaitKey(const void* key) {
    std::lock_guard<std::mutex> guard(WaitLock());
    NotifyWaitKeyLocked(key);
}

HANDLE AddKernelHandle(KernelObject* object) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    table.live.insert(object);
    return object;
}

// Stops at the first unknown handle: for {a, b, unknown, c} it references a and b, fills
// objects[0] and objects[1] and returns 2; the caller must release those it got.
size_t ReferenceKernelHandles(const HANDLE* handles, size_t count, KernelObject** objects) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    for (size_t i = 0; i < count; ++i) {
        auto found = table.live.find(static_cast<KernelObject*>(handles[i]));
        if (found == table.live.end()) return i;
        (*found)->AddReference();
        objects[i] = *found;
    }
    return count;
}

KernelObject* ReferenceKernelHandle(HANDLE handle) {
    KernelObject* object = nullptr;
    ReferenceKernelHandles(&handle, 1, &object);
    return object;
}

bool RemoveKernelHandle(HANDLE handle) {
    KernelObject* object = nullptr;
    {
        HandleTable& table = Handles();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.live.find(static_cast<KernelObject*>(handle));
        if (found == table.live.end()) return false;
        object = *found;
        table.live.erase(found);
    }
    // Released after the table lock is dropped, since the last release runs the object's
    // destructor.
    object->Release();
    return true;
}

void SetLastErrorInvalidHandle() {
    lastError = ERROR_INVALID_HANDLE;
}

DWORD WINAPI GetLastError() {
    return lastError;
}

void WINAPI SetLastError(DWORD error) {
    lastError = error;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    if (RemoveKernelHandle(object)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
