/*
 * Routes the file functions of the layer either to a file inside a .TVA archive or to a plain
 * file, choosing per path. An open makes the path absolute, tries the one-entry path cache, then
 * the archives the folder memory names for the path's folders, and otherwise opens a cached plain
 * file. Open file records and searches hold one reference on their archive, which closing drops.
 * Open, close, find-first and find-close take the layer's critical section, which is initialised
 * once under g_startMutex; tell, seek, read, eof and idle run without it.
 */
#include "engine/core/files/archive_file_set.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/files/folder_memory.h"
#include "engine/core/files/full_path.h"
#include "engine/core/helpers/string_helpers.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "platform/kernel/kernel32.h"

namespace {

struct ArchiveLayer {
    // Both tables are sparse: a slot is null when free, and each count tracks the non-null slots.
    ArchiveTableEntry* archives[kArchiveTableSize];
    int archiveCount;
    OpenFileRecord* files[kOpenFileTableSize];
    int fileCount;
    CRITICAL_SECTION lock;
    std::atomic<bool> started;  // set once the lock is initialised
    ArchivePathCache cache;
};

// Static storage is zeroed, so every slot starts null, both counts start at zero and started is
// false before any start.
ArchiveLayer g_layer;
// Serialises starting and ending the layer: the first opens may come from several loader threads at once.
std::mutex g_startMutex;

// Aggregate-initialised by position, so the order must follow the members of FileAccessTable.
constexpr FileAccessTable kArchiveSet = {
    OpenFileThroughArchives,  CloseFileThroughArchives,     TellFileThroughArchives,
    SeekFileThroughArchives,  ReadFileThroughArchives,      EofFileThroughArchives,
    IdleFileThroughArchives,  SetCurrentDirThroughArchives, GetCurrentDirThroughArchives,
    FindFirstThroughArchives, FindNextThroughArchives,      FindCloseThroughArchives,
};

void ReleaseArchive(uint32_t index) {
    ArchiveTableEntry* entry = g_layer.archives[index];
    // The count never goes below zero. An entry at zero stays in the table, still open, until
    // CloseUnusedArchives removes it.
    if (entry != nullptr && entry->referenceCount > 0) --entry->referenceCount;
}

OpenFileRecord* FileRecord(uintptr_t file) {
    // A handle is the slot ORed with kOpenFileTag, so slot 5 is 0xF0000005. A value lacking any
    // tag bit, or an index past the table, gives null, and so does a freed slot.
    uintptr_t index = file & ~kOpenFileTag;
    if ((file & kOpenFileTag) != kOpenFileTag || index >= uintptr_t(kOpenFileTableSize)) return nullptr;
    return g_layer.files[index];
}

// Under g_startMutex.
void StartLayer() {
    InitializeCriticalSection(&g_layer.lock);
    // The release store comes after the lock is initialised, so a thread whose acquire load sees
    // true also sees the initialised lock.
    g_layer.started.store(true, std::memory_order_release);
    CloseUnusedArchives();
}

void EnsureLayerStarted() {
    if (g_layer.started.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(g_startMutex);
    // A relaxed re-check is enough here because the mutex already orders it after any StartLayer
    // run under the same mutex.
    if (!g_layer.started.load(std::memory_order_relaxed)) StartLayer();
}

// The table's entry of an open archive of this path with one more reference, or -1.
int ReferenceArchiveInTable(const char* path) {
    for (int i = 0; i < kArchiveTableSize; ++i) {
        ArchiveTableEntry* entry = g_layer.archives[i];
        // Paths are compared exactly, so callers pass the upper-cased absolute form that the table
        // stores.
        if (entry != nullptr && std::strcmp(entry->path, path) == 0) {
            ++entry->referenceCount;
            return i;
        }
    }
    return -1;
}

// Where the folder part of a path ends: its last separator (0 without one).
int FolderPartLength(const char* path) {
    // Yields the index of the last separator, which is also the folder's length: "C:\GAME\A.PNG"
    // gives 7. Uses IsLeadByte without a charset argument.
    int end = 0;
    for (int i = 0; path[i] != 0; ++i) {
        if (IsLeadByte(uint8_t(path[i])) && path[i + 1] != 0)
            ++i;
        else if (IsPathSeparator(path[i]))
            end = i;
    }
    return end;
}

// A path made absolute: upper-cased (the key of the archive table and of the folder memory) and, when
// wanted, in the caller's spelling, whose first spelledAsOnDisk bytes are the current folder's.
struct AbsolutePath {
    char upper[kFilePathLimit];
    char spelled[kFilePathLimit];
    size_t spelledAsOnDisk = 0;
    bool hasSpelling = false;
};

// Tries the archives named after the leading folders of the path, shortest first; *look is what the folder
// memory knows of the path's folder. An archive not yet open is opened (a full table or a damaged archive
// is tried again next time).
int ScanFoldersForArchive(const AbsolutePath& path, int* outIndex, int* outFolderLength, char* outArchivePath,
                          FolderLook* look) {
    const size_t folder = size_t(FolderPartLength(path.upper));
    const char* spelled = path.hasSpelling ? path.spelled : path.upper;
    // The part after the last separator in the caller's spelling, or an empty string when there is
    // no spelling.
    const char* name = !path.hasSpelling      ? ""
                       : spelled[folder] != 0 ? spelled + folder + 1
                                              : spelled + folder;
    *look = LookAtFolder(std::string_view(path.upper, folder), std::string_view(spelled, folder),
                         path.spelledAsOnDisk, name);
    for (const int folderLength : look->archives) {
        // The check leaves room for ".TVA" and the terminator. For instance, folder length 12 of
        // "C:\GAME\DATA\A.PNG" gives "C:\GAME\DATA.TVA".
        if (folderLength + 4 >= kArchiveTablePathSize) return -1;
        std::memcpy(outArchivePath, path.upper, size_t(folderLength));
        std::strcpy(outArchivePath + folderLength, ".TVA");
        int index = ReferenceArchiveInTable(outArchivePath);
        // An archive already in the table gets one more reference; otherwise it is opened streamed
        // (mode 0). A failure moves on to the next folder.
        if (index < 0) index = AddArchiveToTable(-1, outArchivePath, 0, 0);
        if (index >= 0) {
            *outIndex = index;
            *outFolderLength = folderLength;
            return 0;
        }
    }
    return -1;
}

int CopyRest(const char* rest, char* out) {
    if (out == nullptr) return 0;
    // The rest and its terminator must fit in kFilePathLimit bytes; a null out always succeeds.
    if (strnlen(rest, kFilePathLimit) == size_t(kFilePathLimit)) return -1;
    std::strcpy(out, rest);
    return 0;
}

}  // namespace

const FileAccessTable* GetArchiveFileFunctionTable() {
    return &kArchiveSet;
}
const ArchiveTableEntry* GetArchiveTableEntry(int index) {
    return index >= 0 && index < kArchiveTableSize ? g_layer.archives[index] : nullptr;
}
const ArchivePathCache* GetArchivePathCache() {
    return &g_layer.cache;
}

int InitArchiveLayer() {
    std::lock_guard<std::mutex> guard(g_startMutex);
    // Fails if the layer has already started, including by a lazy start from an open or a find.
    if (g_layer.started.load(std::memory_order_relaxed)) return -1;
    StartLayer();
    return 0;
}

int EndArchiveLayer() {
    std::lock_guard<std::mutex> guard(g_startMutex);
    if (!g_layer.started.load(std::memory_order_relaxed)) return -1;
    // Only unreferenced archives are closed; referenced archives and open file records stay in the
    // tables.
    CloseUnusedArchives();
    DeleteCriticalSection(&g_layer.lock);
    g_layer.started.store(false, std::memory_order_relaxed);
    return 0;
}

void CloseUnusedArchives() {
    // Stops early once no archive is left.
    for (int i = 0; i < kArchiveTableSize && g_layer.archiveCount > 0; ++i) {
        ArchiveTableEntry* entry = g_layer.archives[i];
        if (entry == nullptr || entry->referenceCount != 0) continue;
        CloseArchive(&entry->archive);
        TrackedFree(entry);
        g_layer.archives[i] = nullptr;
        --g_layer.archiveCount;
    }
}

int AddArchiveToTable(int indexHint, const char* path, int mode, int returnAtOnce) {
    if (strnlen(path, kArchiveTablePathSize) == size_t(kArchiveTablePathSize)) return -1;
    // The hint is tried first, then any entry with the same path; either way the caller gets one
    // more reference.
    if (indexHint >= 0 && indexHint < kArchiveTableSize && g_layer.archives[indexHint] != nullptr &&
        std::strcmp(g_layer.archives[indexHint]->path, path) == 0) {
        ++g_layer.archives[indexHint]->referenceCount;
        return indexHint;
    }
    const int open = ReferenceArchiveInTable(path);
    if (open >= 0) return open;
    int lastFree = -1;
    for (int i = 0; i < kArchiveTableSize; ++i)
        if (g_layer.archives[i] == nullptr) lastFree = i;
    // Unreferenced archives are closed only when the table is full, and then the lowest free slot
    // is used.
    if (g_layer.archiveCount >= kArchiveTableSize) {
        CloseUnusedArchives();
        if (g_layer.archiveCount >= kArchiveTableSize) return -1;
        for (lastFree = 0; g_layer.archives[lastFree] != nullptr; ++lastFree) {
        }
    }
    ArchiveTableEntry* entry =
        static_cast<ArchiveTableEntry*>(TrackedAllocZeroed(sizeof(ArchiveTableEntry), __FILE__, __LINE__));
    if (entry == nullptr) return -1;
    // The entry is zeroed, so the archive state starts empty before either open.
    int opened = mode == 1 ? OpenArchiveIntoMemory(&entry->archive, path, nullptr, returnAtOnce)
                           : OpenArchiveStreamed(&entry->archive, path, nullptr);
    if (opened != 0) {
        TrackedFree(entry);
        return -1;
    }
    // The folder memory is cleared each time a new archive enters the table.
    ForgetFolders();
    entry->referenceCount = 1;
    std::strcpy(entry->path, path);
    g_layer.archives[lastFree] = entry;
    ++g_layer.archiveCount;
    return lastFree;
}

namespace {

// Whether the path depends on the current folder: not "X:..." nor "\\...".
bool IsRelative(const char* path) {
    // "C:\x" and "\\host\x" count as absolute; "\x" and "x" are relative.
    return !(path[0] != 0 && path[1] == ':') && !(IsPathSeparator(path[0]) && path[1] == path[0]);
}

// The path made absolute; the current folder is asked only for a relative path. The spelling's drive
// letter is upper-cased. 0, or -1 when too long.
int MakeAbsolutePaths(const char* path, bool withSpelling, AbsolutePath* out) {
    char current[kFilePathLimit] = "";
    // If the call fails, current stays empty.
    if (IsRelative(path) && GetCurrentDirectoryA(sizeof(current), current) == 0) current[0] = 0;
    out->hasSpelling = withSpelling;
    if (!withSpelling) return BuildFullPath(path, current, out->upper, FullPathRules{true, false});
    char* spelled = out->spelled;
    if (BuildFullPath(path, current, spelled, FullPathRules{false, false}) != 0) return out->upper[0] = 0, -1;
    // Built upper-cased, the path is the same with its single-byte letters upper-cased.
    std::strcpy(out->upper, spelled);
    StrUpperAscii(out->upper);
    if (spelled[0] >= 'a' && spelled[0] <= 'z' && spelled[1] == ':')
        spelled[0] = char(spelled[0] - 'a' + 'A');
    // spelledAsOnDisk becomes the current folder's length when the spelling starts with it and is
    // followed by a separator or the end. With current "C:\Game" and path "data\a.png", the
    // spelling "C:\Game\data\a.png" gives 7.
    const size_t currentLength = std::strlen(current);
    if (currentLength > 0 && std::strncmp(spelled, current, currentLength) == 0 &&
        (spelled[currentLength] == 0 || IsPathSeparator(spelled[currentLength])))
        out->spelledAsOnDisk = currentLength;
    return 0;
}

// FindArchiveOnPath for an absolute path; *look is filled whenever the folders were looked at (every time
// no archive is found).
int FindArchiveOnAbsolutePath(const AbsolutePath& path, FolderLook* look, int* outIndex, char* outArchivePath,
                              char* outRest) {
    const char* absolute = path.upper;
    ArchivePathCache& cache = g_layer.cache;
    int n = cache.folderLength;
    int index = -1;
    // A hit needs the path to start with the cached folder part followed by a separator. With
    // "C:\GAME\DATA.TVA" and length 12, "C:\GAME\DATA\A.PNG" hits, but "C:\GAME\DATABASE\X" misses
    // because byte 12 is 'B'. The hint re-references the entry, or reopens it if it was closed.
    if (n > 0 && std::strncmp(absolute, cache.archivePath, size_t(n)) == 0 && IsPathSeparator(absolute[n]))
        index = AddArchiveToTable(cache.index, cache.archivePath, 0, 0);
    if (index < 0) {
        char archivePath[kArchiveTablePathSize];
        // The cache changes only when a scan succeeds, and *look is filled only on this branch.
        if (ScanFoldersForArchive(path, &index, &n, archivePath, look) != 0) return -1;
        std::strcpy(cache.archivePath, archivePath);
        cache.folderLength = n;
        cache.index = index;
    }
    // The rest is what follows the folder and its separator ("A.PNG" above). If it does not fit,
    // the reference just taken is released.
    if (CopyRest(absolute + n + 1, outRest) != 0) {
        ReleaseArchive(uint32_t(index));
        return -1;
    }
    if (outArchivePath != nullptr) std::strcpy(outArchivePath, cache.archivePath);
    if (outIndex != nullptr) *outIndex = index;
    return 0;
}

// The path a plain file is opened by: the caller's where its folders are spelled as on the disk, else
// the disk's spelling of the folders and of the name when the folder holds the name, so that a path in
// another case opens without the kernel's look-up of each of its folders.
std::string PlainFilePath(const char* path, const FolderLook& look) {
    return look.found && !look.spelledAsOnDisk && !look.onDisk.empty() ? look.onDisk : std::string(path);
}

}  // namespace

int MakeAbsolutePath(const char* path, char* out) {
    AbsolutePath absolute;
    // out is emptied on failure.
    if (MakeAbsolutePaths(path, false, &absolute) != 0) return out[0] = 0, -1;
    std::strcpy(out, absolute.upper);
    return 0;
}

int FindArchiveOnPath(const char* path, int* outIndex, char* outArchivePath, char* outRest) {
    AbsolutePath absolute;
    // No spelling is built, so the folder memory gets the upper-cased folder in both roles and an
    // empty name.
    if (MakeAbsolutePaths(path, false, &absolute) != 0) return -1;
    FolderLook look;
    return FindArchiveOnAbsolutePath(absolute, &look, outIndex, outArchivePath, outRest);
}

uintptr_t OpenFileThroughArchives(const char* path, int cacheFlag, int reserved, int backgroundFlag) {
    (void)reserved;
    EnsureLayerStarted();
    EnterCriticalSection(&g_layer.lock);
    // Since fileCount counts the non-null slots, passing this check guarantees the scan below
    // finds a free slot.
    if (g_layer.fileCount >= kOpenFileTableSize) {
        LeaveCriticalSection(&g_layer.lock);
        LogPrintf("同時に開けるファイルの数が限界を超えました\n");
        return 0;
    }
    int slot = 0;
    while (g_layer.files[slot] != nullptr) ++slot;
    OpenFileRecord* record =
        static_cast<OpenFileRecord*>(TrackedAllocZeroed(sizeof(OpenFileRecord), __FILE__, __LINE__));
    if (record == nullptr) {
        LeaveCriticalSection(&g_layer.lock);
        LogPrintf("ファイルの情報を格納するメモリの確保に失敗しました\n");
        return 0;
    }
    int index;
    char rest[kFilePathLimit];
    AbsolutePath absolute;
    FolderLook look;
    // The whole lookup runs under the lock because it reads and changes the archive table and the
    // path cache.
    const bool made = MakeAbsolutePaths(path, true, &absolute) == 0;
    bool opened;
    // A path too long to make absolute, or one with no archive on it, is opened as a plain file.
    if (!made || FindArchiveOnAbsolutePath(absolute, &look, &index, nullptr, rest) != 0) {
        record->kind = OPEN_FILE_PLAIN;
        const std::string plain = PlainFilePath(path, look);
        record->file = OpenCachedFile(plain.c_str(), cacheFlag, 1, backgroundFlag);
        // Removed or renamed behind the library's back since it was remembered: the caller's path.
        if (record->file == nullptr && plain != path)
            record->file = OpenCachedFile(path, cacheFlag, 1, backgroundFlag);
        opened = record->file != nullptr;
    } else {
        record->kind = OPEN_FILE_IN_ARCHIVE;
        record->archiveIndex = uint32_t(index);
        opened =
            OpenArchiveFile(&record->state, &g_layer.archives[index]->archive, rest, backgroundFlag) == 0;
        // The reference taken by the lookup is released on failure, so a failed open keeps the
        // counts balanced.
        if (!opened) ReleaseArchive(uint32_t(index));
    }
    if (!opened) {
        TrackedFree(record);
        LeaveCriticalSection(&g_layer.lock);
        return 0;
    }
    g_layer.files[slot] = record;
    ++g_layer.fileCount;
    LeaveCriticalSection(&g_layer.lock);
    // A successful handle is never 0, since the tag bits are set, so 0 can mean failure.
    return uintptr_t(slot) | kOpenFileTag;
}

int CloseFileThroughArchives(uintptr_t file) {
    // Read without the lock; a close before any start fails.
    if (!g_layer.started) return -1;
    EnterCriticalSection(&g_layer.lock);
    OpenFileRecord* record = FileRecord(file);
    if (record == nullptr) {
        LeaveCriticalSection(&g_layer.lock);
        return -1;
    }
    if (record->kind == OPEN_FILE_PLAIN) {
        CloseCachedFile(record->file);
    } else {
        CloseArchiveFile(&record->state);
        ReleaseArchive(record->archiveIndex);
    }
    TrackedFree(record);
    // The slot index was already checked by FileRecord, so this clears the same slot.
    g_layer.files[file & ~kOpenFileTag] = nullptr;
    --g_layer.fileCount;
    LeaveCriticalSection(&g_layer.lock);
    return 0;
}

int64_t TellFileThroughArchives(uintptr_t file) {
    // Runs without the layer lock, as do seek, read, eof and idle.
    OpenFileRecord* r = FileRecord(file);
    if (r == nullptr) return -1;
    return r->kind == OPEN_FILE_PLAIN ? TellCachedFile(r->file) : TellArchiveFile(&r->state);
}

int SeekFileThroughArchives(uintptr_t file, int64_t offset, int origin) {
    OpenFileRecord* r = FileRecord(file);
    if (r == nullptr) return -1;
    return r->kind == OPEN_FILE_PLAIN ? SeekCachedFile(r->file, offset, origin)
                                      : SeekArchiveFile(&r->state, offset, origin);
}

size_t ReadFileThroughArchives(void* buffer, size_t size, size_t count, uintptr_t file) {
    OpenFileRecord* r = FileRecord(file);
    if (r == nullptr || size == 0) return 0;
    if (r->kind == OPEN_FILE_PLAIN) return ReadCachedFile(buffer, size, count, r->file);
    // Archive reads take a 32-bit byte count, so a larger request is cut to whole items. With size
    // 8 the limit is 536870911 * 8 = 4294967288 bytes.
    uint64_t bytes = count > UINT32_MAX / size ? UINT32_MAX / size * size : size * count;
    int64_t got = ReadArchiveFile(&r->state, buffer, uint32_t(bytes));
    // Only whole items are counted: 13 bytes read with size 4 reports 3. An error gives 0.
    return got > 0 ? size_t(got) / size : 0;
}

int EofFileThroughArchives(uintptr_t file) {
    OpenFileRecord* r = FileRecord(file);
    if (r == nullptr) return -1;
    return r->kind == OPEN_FILE_PLAIN ? EofCachedFile(r->file) : EofArchiveFile(&r->state);
}

int IdleFileThroughArchives(uintptr_t file) {
    OpenFileRecord* r = FileRecord(file);
    if (r == nullptr) return -1;
    return r->kind == OPEN_FILE_PLAIN ? IsCachedFileIdle(r->file) : PollArchiveFileRead(&r->state);
}

int SetCurrentDirThroughArchives(const char* path) {
    SetCurrentDirectoryA(path);
    return 0;
}

int GetCurrentDirThroughArchives(char* buffer) {
    // buffer must hold kArchiveTablePathSize bytes.
    GetCurrentDirectoryA(kArchiveTablePathSize, buffer);
    return 0;
}

intptr_t FindFirstThroughArchives(const char* pattern, FindFileRecord* out) {
    ArchiveFindHandle* handle =
        static_cast<ArchiveFindHandle*>(TrackedAllocZeroed(sizeof(ArchiveFindHandle), __FILE__, __LINE__));
    if (handle == nullptr) return -1;
    EnsureLayerStarted();
    EnterCriticalSection(&g_layer.lock);
    int index;
    char rest[kFilePathLimit];
    bool found;
    // When an archive lies on the pattern's path, the rest becomes the pattern searched inside
    // that archive.
    if (FindArchiveOnPath(pattern, &index, nullptr, rest) == 0) {
        handle->kind = OPEN_FILE_IN_ARCHIVE;
        handle->archiveIndex = uint32_t(index);
        handle->record = ArchiveFindFirstEntry(&g_layer.archives[index]->archive, rest, out);
        found = handle->record != nullptr;
        if (!found) ReleaseArchive(uint32_t(index));
    } else {
        handle->kind = OPEN_FILE_PLAIN;
        handle->plainSearch = FindFirstFileDefault(pattern, out);
        found = handle->plainSearch != -1;
    }
    LeaveCriticalSection(&g_layer.lock);
    if (!found) {
        TrackedFree(handle);
        return -1;
    }
    return reinterpret_cast<intptr_t>(handle);
}

int FindNextThroughArchives(intptr_t search, FindFileRecord* out) {
    ArchiveFindHandle* handle = reinterpret_cast<ArchiveFindHandle*>(search);
    if (handle->kind == OPEN_FILE_PLAIN) return FindNextFileDefault(handle->plainSearch, out);
    FindFileRecord local;
    // out may be null. nextIndex advances only on success.
    if (ArchiveFindNextEntry(handle->record, out != nullptr ? out : &local) != 0) return -1;
    ++handle->record->nextIndex;
    return 0;
}

int FindCloseThroughArchives(intptr_t search) {
    ArchiveFindHandle* handle = reinterpret_cast<ArchiveFindHandle*>(search);
    if (handle->kind == OPEN_FILE_PLAIN) {
        FindCloseDefault(handle->plainSearch);
    } else {
        FreeArchiveSearchRecord(handle->record);
        // Only the reference release needs the lock; the search record is freed outside it.
        EnterCriticalSection(&g_layer.lock);
        ReleaseArchive(handle->archiveIndex);
        LeaveCriticalSection(&g_layer.lock);
    }
    TrackedFree(handle);
    return 0;
}
