#include "engine/core/files/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/code_pages.h"
#include "platform/kernel/path_mapping.h"

namespace {

constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr size_t kReadBytes = 64 * (sizeof(inotify_event) + 256);

// A name the kernel reports (UTF-8) in the library's code page; ASCII names are the same in both.
std::string LibraryName(const char* name, size_t length) {
    std::string text(name, strnlen(name, length));
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return Utf8ToCp932(text);
    return text;
}

}  // namespace

FolderWatch::~FolderWatch() {
    if (descriptor_ >= 0) close(descriptor_);
}

int FolderWatch::Watch(const std::string& folder) {
    if (descriptor_ == -2) descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) return -1;
    // The folder as written first (the memory spells its folders as the disk does), then looked up; with
    // a separator after it, so that a drive ("C:") is its root folder.
    constexpr uint32_t kEvents = kNameChanges | kFolderGone | IN_ONLYDIR;
    const std::string path = folder + "\\";
    int watch = inotify_add_watch(descriptor_, WindowsPathAsWritten(path).c_str(), kEvents);
    if (watch < 0 && errno == ENOENT)
        watch = inotify_add_watch(descriptor_, MapWindowsPath(path).c_str(), kEvents);
    return watch >= 0 ? watch : -1;
}

const std::vector<FolderChange>& FolderWatch::TakeChanges() {
    changes_.clear();
    if (descriptor_ < 0) return changes_;
    buffer_.resize(kReadBytes);
    for (;;) {
        const ssize_t got = read(descriptor_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer_.data() + at, sizeof(event));
            const char* name = buffer_.data() + at + sizeof(event);
            at += ssize_t(sizeof(event) + event.len);
            if (event.mask & IN_Q_OVERFLOW)
                changes_.push_back({-1, {}});
            else if (event.mask & kFolderGone)
                changes_.push_back({event.wd, {}});
            else if (event.mask & kNameChanges)
                changes_.push_back({event.wd, LibraryName(name, event.len)});
        }
    }
    return changes_;
}
