// What the file set knows of the folders on the paths it opens: the archives in each folder (one listing
// of its "*.TVA" names answers for every folder inside it), and the disk's spelling of the names in it,
// looked up one by one and, once a folder has been asked for several, listed whole. So opening a file
// probes no ancestor folder for an archive a second time, and a path written in another case is opened by
// the disk's spelling instead of through the kernel's look-up of each of its folders. Forgotten whenever
// the file layer creates or deletes a name and when an archive opens. A folder gets a change notification
// before it is first listed: once a name is made, removed or renamed in it by anyone (another program
// too), what was listed of it and the folders remembered inside it are forgotten by the next look that
// passes through it, so an archive written in while the game runs is found by the next open. Safe to use
// from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FolderLook {
    // The folders on the path that an archive (the folder's path followed by ".TVA") stands for, as
    // lengths of the path, shortest first.
    std::vector<int> archives;
    // Without an archive on the path: the folder is on the disk...
    bool found = false;
    // ...and the caller spelled it as the disk does; otherwise the file's path as the disk spells it
    // (empty when the folder holds no such name).
    bool spelledAsOnDisk = false;
    std::string onDisk;
};

// folder: the folder part of an absolute path ("X:\..." or "\\..."), upper-cased, without a trailing
// separator; spelled: the same in the caller's spelling, whose first spelledAsOnDisk bytes are known to be
// the disk's (the current folder a relative path was made absolute with); name: the file's name in it
// (any case; empty: no file's spelling is wanted).
FolderLook LookAtFolder(std::string_view folder, std::string_view spelled, size_t spelledAsOnDisk,
                        std::string_view name);
// An archive opened: what was remembered may miss it.
void ForgetFolders();
