// The changes made to folders by anyone, this program or another (an updater writing an archive, a user
// copying files in): a name made, removed or renamed in a watched folder, or the watched folder itself
// removed or moved. What the folder memory remembers of a folder holds only while no change to it was
// reported. Built on the kernel's folder notifications (Linux inotify), which the platform's kernel
// stand-in does not offer; reading them costs one system call when nothing changed. Not thread-safe:
// its owner serialises the calls.
#pragma once

#include <string>
#include <vector>

struct FolderChange {
    int watch;         // the watch it was reported on; -1: reports were lost, anything may have changed
    std::string name;  // the name made, removed or renamed (CP932); empty: the folder itself
};

class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();
    // Watches a folder (a Windows path) from now on: every change after the call is reported, so a
    // listing made after it stays true until a change to the folder is reported. The watch's number
    // (one per folder, however often it is asked for), or -1 when the folder can't be watched.
    int Watch(const std::string& folder);
    // The changes reported since the last call, oldest first (an empty list when there are none).
    const std::vector<FolderChange>& TakeChanges();

  private:
    int descriptor_ = -2;  // -2 before the first watch, -1 when notifications can't be had
    std::vector<FolderChange> changes_;
    std::vector<char> buffer_;
};
