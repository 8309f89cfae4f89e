#include "engine/core/files/folder_memory.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/helpers/string_helpers.h"
#include "platform/kernel/kernel32.h"
#include "platform/kernel/path_mapping.h"

namespace {

// Names asked of a folder one by one before it is listed whole: a listing costs the kernel a look at
// every entry, worth it for a folder many files are opened from, not for each folder above them.
constexpr int kLookUpsBeforeListing = 2;

// Looks a path up by a view of it, without making a string of it.
struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

template <class Value>
using PathMap = std::unordered_map<std::string, Value, PathHash, std::equal_to<>>;

// A folder's change notification: made before the folder is first listed, signalled by a name made,
// removed or renamed in it since (by anyone, another program too).
class ChangeHandle {
  public:
    ChangeHandle() = default;
    ChangeHandle(const ChangeHandle&) = delete;
    ChangeHandle& operator=(const ChangeHandle&) = delete;
    ~ChangeHandle() { Close(); }
    bool Make(const std::string& folder) {
        handle_ = FindFirstChangeNotificationA((folder + "\\").c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
        return handle_ != INVALID_HANDLE_VALUE;
    }
    void Close() {
        if (handle_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct Folder {
    Folder* parent = nullptr;  // null for a root
    // The path as the disk spells it; unverified: as a caller spelled its last name, which was not looked
    // up (the caller spelled every folder above it as the disk does).
    std::string exact;
    bool verified = true;
    // A folder on the path has names that differ only in case: which one a caller means hangs on its own
    // spelling, so a path spelled otherwise than `exact` is left to the kernel's look-up.
    bool ambiguous = false;
    std::vector<int> archives;  // of the path up to and with this folder
    bool archivesListed = false;
    std::unordered_set<std::string, PathHash, std::equal_to<>> archiveNames;  // upper-cased "NAME.TVA"
    bool listed = false;
    int lookUps = 0;
    // Upper-cased name -> the disk's spellings of it, in byte order (none: no such name).
    PathMap<std::vector<std::string>> names;
    // What was listed holds while the handle is not signalled; listed without a handle (none could be
    // made), it holds for the look that listed it only.
    ChangeHandle change;
    bool unwatched = false;
};

struct Memory {
    std::mutex lock;
    uint64_t changeCount = 0;
    PathMap<Folder> folders;
    // Whether this look has found what the memory holds of its path still standing: a look works on what
    // stood when it began, and changes after that are the next look's.
    bool looked = false;
    std::vector<Folder*> path;  // scratch of those checks
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

// A to z upper-cased; the second bytes of double-byte characters kept.
std::string Upper(std::string_view name) {
    std::string upper(name);
    for (size_t i = 0; i < upper.size(); ++i) {
        if (IsLeadByte(uint8_t(upper[i])) && i + 1 < upper.size())
            ++i;
        else if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    }
    return upper;
}

// With the lock held: forgets everything once the library created or deleted a name since the last call.
void DropIfFoldersChanged(Memory& memory) {
    const uint64_t count = FolderChangeCount();
    if (count == memory.changeCount) return;
    memory.folders.clear();
    memory.changeCount = count;
}

bool IsInside(const Folder* folder, const Folder& outer) {
    for (; folder != nullptr; folder = folder->parent)
        if (folder->parent == &outer) return true;
    return false;
}

// With the lock held: a folder changed, or was listed without a handle: what was listed of it goes, and
// with it every folder remembered inside it (made from its listing); its handle is re-armed first, so
// that its next listing is watched.
void Relist(Memory& memory, Folder& folder) {
    if (folder.change && !FindNextChangeNotification(folder.change.get())) folder.change.Close();
    folder.unwatched = false;
    folder.listed = folder.archivesListed = false;
    folder.lookUps = 0;
    folder.names.clear();
    folder.archiveNames.clear();
    // Found first, erased after: whether a folder is inside is read through the folders above it.
    std::vector<PathMap<Folder>::iterator> inside;
    for (auto at = memory.folders.begin(); at != memory.folders.end(); ++at)
        if (IsInside(&at->second, folder)) inside.push_back(at);
    for (const auto& at : inside) memory.folders.erase(at);
}

// With the lock held: whether what the memory holds of a folder still stands, once a look: each folder on
// its path, from the root down, that has changed since it was listed is listed anew (Relist). False when
// that took the folder itself.
bool StillStands(Memory& memory, Folder& folder) {
    if (memory.looked) return true;
    memory.looked = true;
    std::vector<Folder*>& path = memory.path;
    path.clear();
    for (Folder* at = &folder; at != nullptr; at = at->parent) path.push_back(at);
    std::reverse(path.begin(), path.end());
    // Up to MAXIMUM_WAIT_OBJECTS handles a wait, which with nothing changed costs one system call.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    Folder* owners[MAXIMUM_WAIT_OBJECTS];
    for (size_t next = 0; next < path.size();) {
        DWORD count = 0;
        Folder* changed = nullptr;
        for (; next < path.size() && count < MAXIMUM_WAIT_OBJECTS && !changed; ++next) {
            if (path[next]->change) {
                owners[count] = path[next];
                handles[count++] = path[next]->change.get();
            } else if (path[next]->unwatched) {
                changed = path[next];
            }
        }
        const DWORD ready = count == 0 ? WAIT_TIMEOUT : WaitForMultipleObjects(count, handles, FALSE, 0);
        if (ready < WAIT_OBJECT_0 + count) changed = owners[ready - WAIT_OBJECT_0];
        if (ready == WAIT_FAILED) changed = owners[0];
        if (changed) {
            Relist(memory, *changed);
            return changed == &folder;
        }
    }
    return true;
}

// Where the last component of a folder path starts (after its separator); 0 for a root ("X:", "\\").
size_t LastComponent(std::string_view folder) {
    size_t start = 0;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (IsLeadByte(uint8_t(folder[i])) && i + 1 < folder.size())
            ++i;
        else if (IsPathSeparator(folder[i]))
            start = i + 1;
    }
    return start == 1 && folder.size() > 1 && IsPathSeparator(folder[1]) ? 0 : start;
}

bool IsRoot(std::string_view folder) {
    return folder.size() == 2 &&
           (folder[1] == ':' || (IsPathSeparator(folder[0]) && IsPathSeparator(folder[1])));
}

// Calls found(name) for every name the pattern (a wildcard, or one name) matches in the folder.
template <class Found>
void Find(Folder& folder, std::string_view pattern, Found found) {
    if (!folder.change && !folder.unwatched) folder.unwatched = !folder.change.Make(folder.exact);
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA((folder.exact + "\\" + std::string(pattern)).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string_view name = data.cFileName;
        if (name != "." && name != "..") found(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

void Note(Folder& folder, std::string_view name) {
    std::vector<std::string>& spellings = folder.names[Upper(name)];
    const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
    if (at == spellings.end() || *at != name) spellings.insert(at, std::string(name));
}

// The disk's spelling of a name in the folder, as the kernel's own look-up takes it: the caller's where
// the folder holds it, else the first in byte order of those that differ only in case; "" when there is
// none.
std::string SpellingIn(Folder& folder, std::string_view spelled) {
    const std::string upper = Upper(spelled);
    auto known = folder.names.find(upper);
    if (known == folder.names.end() && !folder.listed &&
        spelled.find_first_of("*?") == std::string_view::npos) {
        if (++folder.lookUps > kLookUpsBeforeListing) {
            folder.listed = true;
            Find(folder, "*", [&](std::string_view found) { Note(folder, found); });
        } else {
            Find(folder, spelled, [&](std::string_view found) { Note(folder, found); });
        }
        known = folder.names.emplace(upper, std::vector<std::string>()).first;
    }
    if (known == folder.names.end() || known->second.empty()) return {};
    const std::vector<std::string>& spellings = known->second;
    return std::binary_search(spellings.begin(), spellings.end(), spelled) ? std::string(spelled)
                                                                           : spellings.front();
}

bool HoldsArchive(Folder& folder, std::string_view name) {
    if (!folder.archivesListed) {
        folder.archivesListed = true;
        Find(folder, "*.TVA", [&](std::string_view found) { folder.archiveNames.insert(Upper(found)); });
    }
    return !folder.archiveNames.empty() && folder.archiveNames.count(std::string(name) + ".TVA") != 0;
}

// What a look is given: the folder part, upper-cased and as the caller spelled it, and how much of the
// spelling is the disk's already (the current folder the path was made absolute with).
struct Asked {
    std::string_view path;
    std::string_view spelled;
    size_t spelledAsOnDisk;
};

// With the lock held: the disk's spelling of a folder's path, or "" when its parent holds no such folder.
std::string Spell(Folder& parent, std::string_view spelled) {
    const std::string spelling = SpellingIn(parent, spelled);
    return spelling.empty() ? std::string() : parent.exact + "\\" + spelling;
}

bool HasVariants(const Folder& parent, std::string_view name) {
    const auto known = parent.names.find(Upper(name));
    return known != parent.names.end() && known->second.size() > 1;
}

// With the lock held: the record of the first `length` bytes of the asked folder, made from its parent's;
// null when that folder is not on the disk. The asked folder itself is not looked up where the caller
// spelled the folders above it as the disk does. *archives collects the archives on the path, also where
// the folder itself is missing.
Folder* FindFolder(Memory& memory, const Asked& asked, size_t length, std::vector<int>* archives) {
    const std::string_view path = asked.path.substr(0, length);
    if (auto known = memory.folders.find(path);
        known != memory.folders.end() && StillStands(memory, known->second)) {
        *archives = known->second.archives;
        return &known->second;
    }
    if (IsRoot(path)) {
        Folder& root = memory.folders[std::string(path)];
        root.exact = std::string(path);
        archives->clear();
        return &root;
    }
    const size_t start = LastComponent(path);
    if (start == 0) return nullptr;
    Folder* parent = FindFolder(memory, asked, start - 1, archives);
    if (parent == nullptr) return nullptr;
    const std::string_view name = path.substr(start);
    if (HoldsArchive(*parent, name)) archives->push_back(int(length));
    const bool known = length <= asked.spelledAsOnDisk;
    const bool trusted =
        known || (length == asked.path.size() && parent->exact == asked.spelled.substr(0, start - 1));
    std::string exact = trusted ? std::string(asked.spelled.substr(0, length))
                                : Spell(*parent, asked.spelled.substr(start, length - start));
    if (exact.empty()) return nullptr;
    Folder& folder = memory.folders[std::string(path)];
    folder.parent = parent;
    folder.exact = std::move(exact);
    folder.verified = known || !trusted;
    folder.ambiguous = parent->ambiguous || (!trusted && HasVariants(*parent, name));
    folder.archives = *archives;
    return &folder;
}

// With the lock held: a record made as a caller spelled it, looked up now.
void Verify(Memory& memory, const Asked& asked, Folder& folder) {
    folder.verified = true;
    std::vector<int> archives;
    const size_t start = LastComponent(asked.path);
    Folder* parent = FindFolder(memory, asked, start - 1, &archives);
    const std::string exact = parent ? Spell(*parent, asked.spelled.substr(start)) : std::string();
    if (!exact.empty()) folder.exact = exact;
    if (parent && HasVariants(*parent, asked.path.substr(start))) folder.ambiguous = true;
}

}  // namespace

FolderLook LookAtFolder(std::string_view folder, std::string_view spelled, size_t spelledAsOnDisk,
                        std::string_view name) {
    Memory& memory = TheMemory();
    std::lock_guard<std::mutex> guard(memory.lock);
    DropIfFoldersChanged(memory);
    memory.looked = false;
    FolderLook look;
    const Asked asked{folder, spelled, spelledAsOnDisk};
    Folder* found = FindFolder(memory, asked, folder.size(), &look.archives);
    if (found == nullptr || !look.archives.empty()) return look;
    look.found = true;
    if (found->exact != spelled && !found->verified) Verify(memory, asked, *found);
    look.spelledAsOnDisk = found->exact == spelled;
    if (look.spelledAsOnDisk || name.empty()) return look;
    if (found->ambiguous) {
        look.found = false;
        return look;
    }
    const std::string spelling = SpellingIn(*found, name);
    if (!spelling.empty()) look.onDisk = found->exact + "\\" + spelling;
    return look;
}

void ForgetFolders() {
    Memory& memory = TheMemory();
    std::lock_guard<std::mutex> guard(memory.lock);
    memory.folders.clear();
}
