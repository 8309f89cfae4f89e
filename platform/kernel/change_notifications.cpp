// Folder change notifications (FindFirstChangeNotificationA and friends) over Linux inotify. The process
// has one inotify instance (the kernel allows a user 128 of them, shared by all its processes) with one
// watch per folder, shared by the handles on that folder; the reports are read when a wait looks at a
// handle, and a look that finds none costs one read. The kernel queues a report before the change's
// call returns, so a look sees every change completed before it. A wait that sleeps on a handle starts a
// thread that reads the reports as they come and wakes it; the thread ends with the last handle.
//
// A handle is signalled by a name made, removed or renamed in its folder (not in the folders inside it)
// after it was made or re-armed, and stays signalled until FindNextChangeNotification re-arms it; a
// change while it is signalled signals it again at once when re-armed. watchSubtree TRUE and other
// filters are refused (ERROR_INVALID_PARAMETER). When the folder itself is removed its handles are
// signalled for good: re-arming fails (ERROR_ACCESS_DENIED).
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/kernel/kernel32.h"
#include "platform/kernel/kernel_object.h"
#include "platform/kernel/module_registry.h"
#include "platform/kernel/path_mapping.h"

namespace {

constexpr DWORD kChangeFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr uint32_t kNameReports = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The folder removed, or its file system unmounted: the watch ends (IN_IGNORED follows).
constexpr uint32_t kFolderGoneReports = IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr uint32_t kWatchedReports = kNameReports | IN_DELETE_SELF | IN_ONLYDIR;

class ChangeObject;

// The process's inotify instance and the handles on each watch. Everything is read and changed with
// the wait lock held.
class ChangeReports final : public SignalSource {
  public:
    // Reads the reports queued and signals the handles they concern.
    void Update() override;
    void WakeSleepingWaits() override;
    // The instance, made on first use; false (errno set) when it can't be had.
    bool Open();
    // A handle on the folder's watch (the watch made for it, or the one the folder has already); -1
    // (errno set) when the folder can't be watched.
    int Watch(const std::string& folder, ChangeObject* handle);
    void Forget(ChangeObject* handle);

  private:
    void Report(const inotify_event& event);
    void ReadWhileWaitsSleep();

    int descriptor_ = -1;
    std::unordered_map<int, std::vector<ChangeObject*>> watches_;
    size_t handles_ = 0;
    // The thread serving sleeping waits ("change reports"), woken through wake_ when the last handle
    // goes.
    int wake_ = -1;
    bool reading_ = false;
    alignas(inotify_event) char buffer_[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
};

ChangeReports& Reports() {
    static ChangeReports* reports = new ChangeReports;
    return *reports;
}

class ChangeObject final : public WaitableObject {
  public:
    explicit ChangeObject(DWORD filter) : filter_(filter) {}
    ~ChangeObject() override {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (watched_) Reports().Forget(this);
    }
    bool IsSignalled() const override { return signalled_; }
    SignalSource* Source() const override { return &Reports(); }

    // A change that the filter takes (folder: a folder's name changed; else a file's).
    void Changed(bool folder) {
        if (filter_ & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) Signal();
    }
    void Signal() {
        if (signalled_) {
            recorded_ = true;
            return;
        }
        signalled_ = true;
        NotifyWaitKeyLocked(static_cast<const WaitableObject*>(this));
    }
    // The folder is gone: signalled for good.
    void Ended() {
        watch_ = -1;
        Signal();
    }
    bool Rearm() {
        if (watch_ < 0) return false;
        signalled_ = recorded_;
        recorded_ = false;
        return true;
    }
    int watch() const { return watch_; }
    void Watched(int watch) {
        watch_ = watch;
        watched_ = true;
    }

  private:
    DWORD filter_;
    int watch_ = -1;  // -1 once the folder is gone
    bool watched_ = false;
    bool signalled_ = false;
    bool recorded_ = false;  // a change came while signalled
};

bool ChangeReports::Open() {
    if (descriptor_ < 0) descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return descriptor_ >= 0;
}

int ChangeReports::Watch(const std::string& folder, ChangeObject* handle) {
    const int watch = inotify_add_watch(descriptor_, folder.c_str(), kWatchedReports);
    if (watch < 0) return -1;
    // A watch the folder had already may have reports queued: of changes made before this handle (or
    // while it was being made), for the handles before it.
    if (watches_.count(watch) != 0) Update();
    watches_[watch].push_back(handle);
    handle->Watched(watch);
    ++handles_;
    return watch;
}

void ChangeReports::Forget(ChangeObject* handle) {
    if (handle->watch() >= 0) {
        const auto found = watches_.find(handle->watch());
        std::vector<ChangeObject*>& shared = found->second;
        shared.erase(std::find(shared.begin(), shared.end(), handle));
        if (shared.empty()) {
            inotify_rm_watch(descriptor_, found->first);
            watches_.erase(found);
        }
    }
    if (--handles_ == 0 && reading_) {
        const uint64_t one = 1;
        if (write(wake_, &one, sizeof(one)) < 0) {
            // The counter can't overflow from one write a handle: nothing to do.
        }
    }
}

void ChangeReports::Report(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        // Reports were lost: any folder may have changed.
        for (auto& [watch, shared] : watches_)
            for (ChangeObject* handle : shared) handle->Signal();
        return;
    }
    const auto found = watches_.find(event.wd);
    if (found == watches_.end()) return;
    if (event.mask & kFolderGoneReports) {
        for (ChangeObject* handle : found->second) handle->Ended();
        watches_.erase(found);
    } else if (event.mask & kNameReports) {
        for (ChangeObject* handle : found->second) handle->Changed((event.mask & IN_ISDIR) != 0);
    }
}

void ChangeReports::Update() {
    if (descriptor_ < 0) return;
    for (;;) {
        const ssize_t got = read(descriptor_, buffer_, sizeof(buffer_));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer_ + at, sizeof(event));
            at += ssize_t(sizeof(event) + event.len);
            Report(event);
        }
        // Room left for the longest report: the queue was read to its end.
        if (size_t(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof(buffer_)) return;
    }
}

void ChangeReports::WakeSleepingWaits() {
    if (reading_ || handles_ == 0) return;
    if (wake_ < 0) wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) return;
    reading_ = true;
    // Detached: it ends by itself, and an earlier one has left the lock for good.
    std::thread([this] { ReadWhileWaitsSleep(); }).detach();
}

void ChangeReports::ReadWhileWaitsSleep() {
    pthread_setname_np(pthread_self(), "change reports");
    for (;;) {
        pollfd ready[2] = {{descriptor_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const bool polled = poll(ready, 2, -1) >= 0 || errno == EINTR;
        std::lock_guard<std::mutex> guard(WaitLock());
        uint64_t count = 0;
        if ((ready[1].revents & POLLIN) && read(wake_, &count, sizeof(count)) < 0) count = 0;
        // Ends under the lock: a wait that sleeps from now on starts a thread of its own.
        if (handles_ == 0 || !polled) {
            reading_ = false;
            return;
        }
        Update();
    }
}

DWORD ErrorOfWatch(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        default:
            return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The folder as written first, looked up ignoring case only when that is not on the disk.
int WatchFolder(const char* pathName, ChangeObject* handle, int* error) {
    std::string path = WindowsPathAsWritten(pathName);
    for (bool mapped = false;; mapped = true) {
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            const int watch = Reports().Open() ? Reports().Watch(path, handle) : -1;
            *error = errno;
            if (watch >= 0 || *error != ENOENT || mapped) return watch;
        }
        path = MapWindowsPath(pathName);
    }
}

HANDLE FailedChangeHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
    if (!pathName || !*pathName || watchSubtree || notifyFilter == 0 || (notifyFilter & ~kChangeFilters))
        return FailedChangeHandle(ERROR_INVALID_PARAMETER);
    if (IsPlatformCallFailing("FindFirstChangeNotificationA"))
        return FailedChangeHandle(ERROR_NOT_ENOUGH_MEMORY);
    auto* handle = new ChangeObject(notifyFilter);
    int error = 0;
    if (WatchFolder(pathName, handle, &error) < 0) {
        handle->Release();
        return FailedChangeHandle(ErrorOfWatch(error));
    }
    return AddKernelHandle(handle);
}

BOOL WINAPI FindNextChangeNotification(HANDLE changeHandle) {
    HandleRef<ChangeObject> handle(changeHandle);
    if (!handle) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    if (handle->Rearm()) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE changeHandle) {
    {
        HandleRef<ChangeObject> handle(changeHandle);
        if (!handle) return FALSE;
    }
    return CloseHandle(changeHandle);
}
