/*
 * Keeps, per registered type, a table of data blocks that each begin with a HandleHeader, and
 * gives out ResourceHandle values packing a check value, the type and the slot index. ValidHeader
 * accepts a handle only when its slot holds a block whose check matches the handle's check bits,
 * so a stale handle to a reused slot is rejected. A per-type critical section guards the slots,
 * count, lowest/highest bounds and header list. Headers track async_load jobs: asyncLoadCount
 * counts outstanding ones and asyncJob the latest request slot; deletion cancels a queued job or
 * waits for a running one.
 */
#include "engine/core/memory/handle_manager.h"

#include <cstring>

#include "engine/core/memory/async_load.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"

HandleTypeRecord handleTypes[kHandleTypeCount];

namespace {

// Check values cycle through 0..1022; NextCheckValue turns 1022 + 1 into 0.
constexpr int kCheckWrap = 1023;

HandleTypeRecord* RegisteredRecord(int type) {
    // Type 0 is never valid.
    if (type <= 0 || type >= kHandleTypeCount || !handleTypes[type].registered) return nullptr;
    return &handleTypes[type];
}

HandleHeader* ValidHeader(ResourceHandle handle) {
    // Takes no lock; callers needing the header to stay put call this with the type's lock held.
    if (handle < 0) return nullptr;
    HandleTypeRecord* record = RegisteredRecord(HandleTypeOf(handle));
    if (!record) return nullptr;
    int index = HandleIndexOf(handle);
    if (index >= record->limit) return nullptr;
    auto* header = static_cast<HandleHeader*>(record->slots[index]);
    if (!header || (header->check << kHandleCheckShift) != (uint32_t(handle) & kHandleCheckBits))
        return nullptr;
    return header;
}

class TypeLock {
  public:
    // held_ records ownership so the destructor doesn't leave a section that Leave already
    // released.
    explicit TypeLock(HandleTypeRecord* record) : record_(record) { EnterCriticalSection(&record_->section); }
    ~TypeLock() {
        if (held_) LeaveCriticalSection(&record_->section);
    }
    void Leave() {
        LeaveCriticalSection(&record_->section);
        held_ = false;
    }
    void Enter() {
        EnterCriticalSection(&record_->section);
        held_ = true;
    }

  private:
    HandleTypeRecord* record_;
    bool held_ = true;
};

int ChooseSlot(const HandleTypeRecord& record, ResourceHandle given) {
    // A given handle's own slot is reused when free; otherwise the ends come first. With limit 8
    // and slots 2..7 used, highest+1 is 8, out of range, so lowest-1 = 1 is chosen; the full scan
    // comes last.
    if (given >= 0 && (uint32_t(given) & kHandleTypeBits) == record.typeBits &&
        HandleIndexOf(given) < record.limit && !record.slots[HandleIndexOf(given)])
        return HandleIndexOf(given);
    if (record.count == 0) return 0;
    if (record.highest + 1 < record.limit) return record.highest + 1;
    if (record.lowest - 1 >= 1) return record.lowest - 1;
    for (int i = 0; i < record.limit; ++i)
        if (!record.slots[i]) return i;
    return -1;
}

int NextCheckValue(HandleTypeRecord* record) {
    int check = record->nextCheck + 1;
    if (check >= kCheckWrap) check = 0;
    record->nextCheck = check;
    return check;
}

void ForgetSlot(HandleTypeRecord* record, int index) {
    record->slots[index] = nullptr;
    --record->count;
    if (record->count == 0) {
        record->lowest = record->highest = 0;
        return;
    }
    if (index == record->highest)
        while (record->highest > 0 && !record->slots[record->highest]) --record->highest;
    if (index == record->lowest)
        while (record->lowest < record->limit - 1 && !record->slots[record->lowest]) ++record->lowest;
}

uint32_t PendingLoads(const HandleHeader* header) {
    // Acquire load, paired with the atomic updates made through ChangeLockedHeader.
    return __atomic_load_n(&header->asyncLoadCount, __ATOMIC_ACQUIRE);
}

// A queued job that has not started is cancelled; true when it was.
bool CancelUnstartedJob(HandleHeader* header) {
    // With onlyIfNotStarted set, 0 comes back only for a request still waiting; the count is then
    // zeroed rather than decremented.
    if (FreeAsyncLoadRequest(int(header->asyncJob), 1) != 0) return false;
    __atomic_store_n(&header->asyncLoadCount, 0u, __ATOMIC_RELEASE);
    return true;
}

}  // namespace

int NoOpHandleCallback(HandleHeader*) {
    return 0;
}

int RegisterHandleType(int type, int dataSize, int limit, HandleCallback initCallback,
                       HandleCallback deleteCallback, const char* name) {
    if (type <= 0 || type >= kHandleTypeCount || handleTypes[type].registered) return -1;
    // The limit can't exceed the index mask plus one, and a block must hold at least its header.
    if (dataSize < int(sizeof(HandleHeader)) || limit <= 0 || limit > int(kHandleIndexBits) + 1) return -1;
    void** slots =
        static_cast<void**>(TrackedAllocZeroed(sizeof(void*) * size_t(limit), "handle_manager", __LINE__));
    if (!slots) return -1;
    HandleTypeRecord& record = handleTypes[type];
    // nextCheck survives the reset, so a re-registered type continues the cycle instead of
    // restarting it.
    int nextCheck = record.nextCheck;
    std::memset(&record, 0, sizeof(record));
    record.nextCheck = nextCheck;
    record.slots = slots;
    InitHandleList(&record.head, &record.tail);
    record.typeBits = uint32_t(type) << kHandleTypeShift;
    record.dataSize = dataSize;
    record.limit = limit;
    record.initCallback = initCallback;
    record.deleteCallback = deleteCallback;
    record.name = name ? name : "";
    InitializeCriticalSection(&record.section);
    record.registered = 1;
    return 0;
}

ResourceHandle AddHandle(int type, ResourceHandle handle) {
    HandleTypeRecord* record = RegisteredRecord(type);
    if (!record) return -1;
    TypeLock lock(record);
    // Checked under the lock, so ChooseSlot below finds a free slot.
    if (record->count == record->limit) {
        lock.Leave();
        LogPrintf("%sハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません", record->name,
                  record->limit);
        return -1;
    }
    int index = ChooseSlot(*record, handle);
    auto* header =
        static_cast<HandleHeader*>(TrackedAllocZeroed(size_t(record->dataSize), "handle_manager", __LINE__));
    if (!header) {
        lock.Leave();
        LogPrintf("%sハンドルのデータを格納するメモリ領域の確保に失敗しました", record->name);
        return -1;
    }
    // A given handle keeps its check value only where it got its own slot back.
    bool recreated = handle >= 0 && HandleTypeOf(handle) == type && HandleIndexOf(handle) == index;
    int check =
        recreated ? int((uint32_t(handle) & kHandleCheckBits) >> kHandleCheckShift) : NextCheckValue(record);
    header->check = uint32_t(check);
    header->dataSize = uint32_t(record->dataSize);
    // The handle packs the check above the type bits and the slot index below them.
    header->handle = (uint32_t(check) << kHandleCheckShift) | record->typeBits | uint32_t(index);
    record->slots[index] = header;
    if (record->count == 0) {
        record->lowest = record->highest = index;
    } else {
        if (index < record->lowest) record->lowest = index;
        if (index > record->highest) record->highest = index;
    }
    ++record->count;
    // The header is listed and stored before initCallback runs, still under the type's lock.
    InsertHandleListNode(&record->head, &header->node, header->handle, header);
    if (record->initCallback) record->initCallback(header);
    return ResourceHandle(header->handle);
}

namespace {

// The handle's job runs: waits for it with the type unlocked, keeping queued main-thread work moving.
// The job may move the data as it grows it, so each round looks the header up again under the lock. The
// header once no job is pending, with the lock held again; null when the handle went meanwhile.
HandleHeader* AwaitRunningJob(TypeLock& lock, ResourceHandle handle) {
    HandleHeader* header = ValidHeader(handle);
    while (header && PendingLoads(header) != 0) {
        lock.Leave();
        ProcessMainThreadRequests();
        Sleep(0);
        lock.Enter();
        header = ValidHeader(handle);
    }
    return header;
}

// With the type's lock held by `lock`.
int DeleteLockedHandle(HandleTypeRecord* record, TypeLock& lock, ResourceHandle handle) {
    HandleHeader* header = ValidHeader(handle);
    if (!header) return -1;
    // The holder's int is set to -1 before any waiting, so it learns of the loss at once.
    if (header->lostFlag) *header->lostFlag = -1;
    if (PendingLoads(header) != 0 && !CancelUnstartedJob(header)) {
        header = AwaitRunningJob(lock, handle);
        if (!header) return -1;
    }
    // A deleteCallback returning 1 keeps the block, slot and list node; the call still reports 0.
    if (record->deleteCallback && record->deleteCallback(header) == 1) return 0;
    UnlinkHandleListNode(&header->node);
    // The index comes from the handle because the header is freed next.
    int index = HandleIndexOf(handle);
    TrackedFree(header);
    ForgetSlot(record, index);
    return 0;
}

}  // namespace

int DeleteHandle(ResourceHandle handle) {
    if (handle < 0) return -1;
    HandleTypeRecord* record = RegisteredRecord(HandleTypeOf(handle));
    if (!record) return -1;
    TypeLock lock(record);
    return DeleteLockedHandle(record, lock, handle);
}

int ResizeHandleData(ResourceHandle handle, int newSize) {
    // Validated before locking; the block is then reallocated under the lock.
    HandleHeader* header = ValidHeader(handle);
    if (!header || newSize < int(sizeof(HandleHeader))) return -1;
    if (uint32_t(newSize) == header->dataSize) return 0;
    HandleTypeRecord* record = &handleTypes[HandleTypeOf(handle)];
    TypeLock lock(record);
    auto* moved =
        static_cast<HandleHeader*>(TrackedRealloc(header, size_t(newSize), "handle_manager", __LINE__));
    if (!moved) return -1;
    moved->dataSize = uint32_t(newSize);
    // Neighbours still point at the old node address, and node.data at the old block; both are
    // relinked to the moved block.
    if (moved != header) {
        record->slots[HandleIndexOf(handle)] = moved;
        moved->node.data = moved;
        moved->node.previous->next = &moved->node;
        moved->node.next->previous = &moved->node;
    }
    return 0;
}

namespace {

// The header in the slot unless `keep` keeps it; null for none. With the type's lock held.
HandleHeader* UnkeptHeader(const HandleTypeRecord& record, int index, HandleCallback keep) {
    auto* header = static_cast<HandleHeader*>(record.slots[index]);
    // keep returning nonzero spares the handle.
    return header && !(keep && keep(header)) ? header : nullptr;
}

// The same read under the type's lock, as a handle; -1 for none.
ResourceHandle UnkeptHandle(HandleTypeRecord* record, int index, HandleCallback keep) {
    TypeLock lock(record);
    HandleHeader* header = UnkeptHeader(*record, index, keep);
    return header ? ResourceHandle(header->handle) : -1;
}

}  // namespace

int DeleteAllHandles(int type, HandleCallback keep) {
    HandleTypeRecord* record = RegisteredRecord(type);
    if (!record) return -1;
    int lowest, highest;
    {
        TypeLock lock(record);
        lowest = record->lowest;
        // highest -1 for an empty type skips both loops.
        highest = record->count ? record->highest : -1;
        // One hold cancels every queued job of these handles, so none of them starts one after
        // this.
        for (int i = lowest; i <= highest; ++i) {
            HandleHeader* header = UnkeptHeader(*record, i, keep);
            if (header && PendingLoads(header) != 0) CancelUnstartedJob(header);
        }
    }
    // Jobs that had started still run and may move their handle's data: each slot is read under the lock.
    for (int i = lowest; i <= highest; ++i) {
        // Each slot is re-read under the lock; DeleteHandle then waits for any job still running.
        const ResourceHandle handle = UnkeptHandle(record, i, keep);
        if (handle >= 0) DeleteHandle(handle);
    }
    return 0;
}

int EndHandleType(int type) {
    HandleTypeRecord* record = RegisteredRecord(type);
    if (!record) return -1;
    DeleteAllHandles(type, nullptr);
    TrackedFree(record->slots);
    DeleteCriticalSection(&record->section);
    int nextCheck = record->nextCheck;
    // The record is cleared except nextCheck, as in RegisterHandleType, so the type can be
    // registered again.
    std::memset(record, 0, sizeof(*record));
    record->nextCheck = nextCheck;
    return 0;
}

void* GetHandleData(ResourceHandle handle) {
    return ValidHeader(handle);
}

void* GetTypedHandleData(ResourceHandle handle, int type) {
    // The type is compared first, so a valid handle of another type still gives null.
    return HandleTypeOf(handle) == type ? ValidHeader(handle) : nullptr;
}

namespace {

enum class LoadState { kInvalid, kLoading, kLoaded };

// With the type's lock held by `lock`. `*header` is the handle's header when it is loaded. A handle
// whose job failed is deleted here and is invalid.
LoadState LockedLoadState(HandleTypeRecord* record, TypeLock& lock, ResourceHandle handle,
                          HandleHeader** header) {
    *header = ValidHeader(handle);
    if (!*header) return LoadState::kInvalid;
    if (PendingLoads(*header) != 0) return LoadState::kLoading;
    if ((*header)->asyncFailed == 0) return LoadState::kLoaded;
    // A failed load is deleted here, so a mere query can delete a handle.
    DeleteLockedHandle(record, lock, handle);
    *header = nullptr;
    return LoadState::kInvalid;
}

}  // namespace

int IsHandleLoading(ResourceHandle handle) {
    HandleTypeRecord* record = handle < 0 ? nullptr : RegisteredRecord(HandleTypeOf(handle));
    if (!record) return -1;
    TypeLock lock(record);
    HandleHeader* header;
    const LoadState state = LockedLoadState(record, lock, handle, &header);
    // 1 loading, 0 loaded, -1 invalid or failed and now deleted.
    return state == LoadState::kLoading ? 1 : state == LoadState::kLoaded ? 0 : -1;
}

void* GetLoadedHandleData(ResourceHandle handle, int type) {
    if (handle < 0 || HandleTypeOf(handle) != type) return nullptr;
    HandleTypeRecord* record = RegisteredRecord(type);
    if (!record) return nullptr;
    TypeLock lock(record);
    HandleHeader* header;
    return LockedLoadState(record, lock, handle, &header) == LoadState::kLoaded ? header : nullptr;
}

namespace {

// Runs `change` on the handle's header under its type's lock. 0, or -1 for an invalid handle.
template <typename Change>
int ChangeLockedHeader(ResourceHandle handle, Change change) {
    HandleTypeRecord* record = handle < 0 ? nullptr : RegisteredRecord(HandleTypeOf(handle));
    if (!record) return -1;
    TypeLock lock(record);
    HandleHeader* header = ValidHeader(handle);
    if (!header) return -1;
    return change(header);
}

int DropLoad(HandleHeader* header) {
    // Decrements only above zero, so a Drop or Finish after CancelUnstartedJob zeroed the count
    // can't wrap it.
    if (PendingLoads(header) > 0) __atomic_sub_fetch(&header->asyncLoadCount, 1u, __ATOMIC_ACQ_REL);
    return 0;
}

}  // namespace

int AddHandleLoadJob(ResourceHandle handle, uint32_t job) {
    return ChangeLockedHeader(handle, [job](HandleHeader* header) {
        __atomic_add_fetch(&header->asyncLoadCount, 1u, __ATOMIC_ACQ_REL);
        header->asyncJob = job;
        return 0;
    });
}

int DropHandleLoadJob(ResourceHandle handle) {
    return ChangeLockedHeader(handle, DropLoad);
}

int FinishHandleLoadJob(ResourceHandle handle, int result) {
    return ChangeLockedHeader(handle, [result](HandleHeader* header) {
        // The failure sticks; the next IsHandleLoading or GetLoadedHandleData deletes the handle.
        if (result != 0) header->asyncFailed = 1;
        return DropLoad(header);
    });
}

int QueueHandleLoadJob(ResourceHandle handle, AsyncLoadRequest* request, AsyncLoadJob job) {
    if (!request) return -1;
    int result = ChangeLockedHeader(handle, [request, job](HandleHeader* header) {
        // The count is raised before queuing because the job may start at once; the type lock,
        // held through AddAsyncLoadRequest, makes the job's FinishHandleLoadJob wait until
        // asyncJob holds the slot.
        __atomic_add_fetch(&header->asyncLoadCount, 1u, __ATOMIC_ACQ_REL);
        request->job = job;
        header->asyncJob = uint32_t(AddAsyncLoadRequest(request));
        return 0;
    });
    // Freed here only when the handle was invalid; on success the queue owns the request and frees
    // it after its job.
    if (result != 0) TrackedFree(request);
    return result;
}

int SetHandleLostFlag(ResourceHandle handle, int* flag) {
    // Set without the type's lock.
    HandleHeader* header = ValidHeader(handle);
    if (!header) return -1;
    header->lostFlag = flag;
    return 0;
}

void InitHandleList(HandleListNode* head, HandleListNode* tail) {
    // Head and tail are sentinels with all-ones handle and null data, so insert and unlink never
    // test for list ends.
    head->handle = tail->handle = uint32_t(-1);
    head->data = tail->data = nullptr;
    head->previous = nullptr;
    head->next = tail;
    tail->previous = head;
    tail->next = nullptr;
}

void InsertHandleListNode(HandleListNode* head, HandleListNode* node, uint32_t handle, void* data) {
    node->handle = handle;
    node->data = data;
    node->previous = head;
    // Each node goes right after head, so the list runs newest first.
    node->next = head->next;
    head->next->previous = node;
    head->next = node;
}

void UnlinkHandleListNode(HandleListNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->previous = node->next = nullptr;
}
