// Files: CreateFileA with Windows open dispositions and sharing, reads, writes, pointers, sizes,
// times, deletion and folders, over POSIX file descriptors and the path mapping.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/file_times.h"
#include "platform/kernel/kernel32.h"
#include "platform/kernel/kernel_object.h"
#include "platform/kernel/path_mapping.h"

namespace {

using FileKey = std::pair<dev_t, ino_t>;

// The access and sharing flags as passed to CreateFileA for one open.
struct OpenRecord {
    DWORD access;
    DWORD share;
};

// Every open file with the access it has and the sharing it allows, so that opens conflict as on Windows.
struct SharingTable {
    // This is held from the check through the open and the record's insertion, so two opens cannot
    // both pass the check before either is recorded.
    std::mutex lock;
    std::multimap<FileKey, OpenRecord> open;
};

SharingTable& Sharing() {
    // The table is never destroyed, so a FileObject released late in the process still finds it.
    static SharingTable* table = new SharingTable;
    return *table;
}

bool Reads(DWORD access) {
    return (access & GENERIC_READ) != 0;
}
bool Writes(DWORD access) {
    return (access & GENERIC_WRITE) != 0;
}

// Called with the sharing lock held.
bool SharingAllows(const FileKey& key, DWORD access, DWORD share) {
    auto range = Sharing().open.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const OpenRecord& other = it->second;
        if (Reads(access) && !(other.share & FILE_SHARE_READ)) return false;
        if (Writes(access) && !(other.share & FILE_SHARE_WRITE)) return false;
        if (Reads(other.access) && !(share & FILE_SHARE_READ)) return false;
        if (Writes(other.access) && !(share & FILE_SHARE_WRITE)) return false;
    }
    return true;
}

class FileObject : public KernelObject {
  public:
    // Called with the sharing lock held.
    FileObject(int descriptor, FileKey key, DWORD access, DWORD share)
        : descriptor_(descriptor),
          access_(access),
          record_(Sharing().open.emplace(key, OpenRecord{access, share})) {}
    ~FileObject() override {
        {
            std::lock_guard<std::mutex> guard(Sharing().lock);
            Sharing().open.erase(record_);
        }
        // The record is dropped before the descriptor closes.
        close(descriptor_);
    }
    int descriptor() const { return descriptor_; }
    DWORD access() const { return access_; }

  private:
    int descriptor_;
    DWORD access_;
    std::multimap<FileKey, OpenRecord>::iterator record_;
};

// Any errno not listed becomes ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// A missing folder on the way is "path not found", a missing last component "file not found".
DWORD ErrorForMissing(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
    struct stat info {};
    if (stat(path.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// Access with neither read nor write opens read-only. TRUNCATE_EXISTING needs write access, and an
// unknown disposition sets ok to false.
int OpenFlags(DWORD access, DWORD disposition, bool* ok) {
    int flags = O_CLOEXEC;
    if (Reads(access) && Writes(access)) {
        flags |= O_RDWR;
    } else if (Writes(access)) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    *ok = true;
    switch (disposition) {
        case CREATE_NEW:
            return flags | O_CREAT | O_EXCL;
        case CREATE_ALWAYS:
            return flags | O_CREAT | O_TRUNC;
        case OPEN_EXISTING:
            return flags;
        case OPEN_ALWAYS:
            return flags | O_CREAT;
        case TRUNCATE_EXISTING:
            *ok = Writes(access);
            return flags | O_TRUNC;
        default:
            *ok = false;
            return flags;
    }
}

// OPEN_EXISTING creates and truncates nothing, so the file is opened first and checked after: the
// path is walked once, and the look-up ignoring case runs only when the name as written is missing.
HANDLE OpenExistingFile(LPCSTR fileName, int flags, DWORD access, DWORD share) {
    // The sharing lock is taken before the open, so the check and the record below cannot race
    // another open.
    std::string path = WindowsPathAsWritten(fileName);
    std::lock_guard<std::mutex> guard(Sharing().lock);
    int descriptor = open(path.c_str(), flags);
    if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        path = MapWindowsPath(fileName);
        descriptor = open(path.c_str(), flags);
    }
    if (descriptor < 0) {
        // EISDIR comes from opening a folder for writing and is reported as access denied.
        SetLastError(errno == ENOENT   ? ErrorForMissing(path)
                     : errno == EISDIR ? ERROR_ACCESS_DENIED
                                       : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    fstat(descriptor, &info);
    // A folder opens read-only without error, so it is refused only after fstat shows what was
    // opened.
    const DWORD refusal = S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED
                          : !SharingAllows({info.st_dev, info.st_ino}, access, share)
                              ? ERROR_SHARING_VIOLATION
                              : ERROR_SUCCESS;
    if (refusal != ERROR_SUCCESS) {
        close(descriptor);
        SetLastError(refusal);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = AddKernelHandle(new FileObject(descriptor, {info.st_dev, info.st_ino}, access, share));
    // Success is set explicitly, so a stale error from the first failed open is not left behind.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD, HANDLE) {
    // A null or empty name is path not found.
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool flagsOk = false;
    int flags = OpenFlags(access, disposition, &flagsOk);
    if (!flagsOk) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (disposition == OPEN_EXISTING) return OpenExistingFile(fileName, flags, access, share);
    std::string path = MapWindowsPath(fileName);

    std::lock_guard<std::mutex> guard(Sharing().lock);
    struct stat before {};
    // The file is looked at before open, still under the lock. That decides CREATE_NEW, the
    // sharing check and whether "already exists" is reported.
    bool existed = stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (existed && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (existed && !SharingAllows({before.st_dev, before.st_ino}, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits until sharing has been checked against the file as it stood.
    int descriptor = open(path.c_str(), flags, 0644);
    if (descriptor < 0) {
        SetLastError(errno == ENOENT ? ErrorForMissing(path) : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Only a create, and not an open of an existing file, calls ForgetFolderListings.
    if (!existed) ForgetFolderListings();
    struct stat info {};
    fstat(descriptor, &info);
    HANDLE handle = AddKernelHandle(new FileObject(descriptor, {info.st_dev, info.st_ino}, access, share));
    // OPEN_ALWAYS and CREATE_ALWAYS succeed on an existing file but set ERROR_ALREADY_EXISTS.
    // TRUNCATE_EXISTING and a fresh create set success.
    bool reportsExisting = existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// With an OVERLAPPED on a handle opened for synchronous use, the read starts at its offset and leaves the
// file pointer after the bytes read; several threads may read at their own offsets at once. Reaching the
// end then fails with ERROR_HANDLE_EOF, where a read at the file pointer succeeds with nothing read.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped) {
    // The count is zeroed first, so an early failure reports no bytes read.
    if (bytesRead) *bytesRead = 0;
    HandleRef<FileObject> object(file);
    if (!object) return FALSE;
    if (!Reads(object->access())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The offset joins the two 32-bit halves. For example, OffsetHigh 1 and Offset 0 give 4 GiB.
    const off_t offset = overlapped ? off_t(uint64_t(overlapped->OffsetHigh) << 32 | overlapped->Offset) : 0;
    DWORD total = 0;
    while (total < bytesToRead) {
        char* to = static_cast<char*>(buffer) + total;
        // pread leaves the file pointer alone, so the lseek below places it after the bytes read.
        ssize_t got = overlapped ? pread(object->descriptor(), to, bytesToRead - total, offset + off_t(total))
                                 : read(object->descriptor(), to, bytesToRead - total);
        // An interrupted call is retried without losing the bytes counted so far.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetLastError(ErrorFromErrno(errno));
            if (bytesRead) *bytesRead = total;
            return FALSE;
        }
        // A return of 0 is end of file. Short reads are joined until the request is full or the
        // end is reached.
        if (got == 0) break;
        total += DWORD(got);
    }
    if (bytesRead) *bytesRead = total;
    if (!overlapped) return TRUE;
    lseek(object->descriptor(), offset + off_t(total), SEEK_SET);
    // A zero-byte request still succeeds at end of file.
    if (total == 0 && bytesToRead > 0) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
    if (bytesWritten) *bytesWritten = 0;
    HandleRef<FileObject> object(file);
    if (!object) return FALSE;
    if (!Writes(object->access())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t put =
            write(object->descriptor(), static_cast<const char*>(buffer) + total, bytesToWrite - total);
        // As in ReadFile, an interrupted write is retried and the loop goes on until every byte is
        // written.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            SetLastError(ErrorFromErrno(errno));
            if (bytesWritten) *bytesWritten = total;
            return FALSE;
        }
        total += DWORD(put);
    }
    if (bytesWritten) *bytesWritten = total;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    HandleRef<FileObject> object(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    // With a high half, the offset is a signed 64-bit value. For example, high -1 and low
    // 0xFFFFFF00 give -256. Without one, the 32-bit distance is sign-extended.
    int64_t offset = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                                  : int64_t(distance);
    int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = lseek(object->descriptor(), 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
        struct stat info {};
        fstat(object->descriptor(), &info);
        base = info.st_size;
    } else if (moveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = base + offset;
    // A negative target fails and leaves the pointer where it was.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    lseek(object->descriptor(), off_t(target), SEEK_SET);
    // Only the low 32 bits are returned, and the high half goes out through distanceHigh. A target
    // whose low half is 0xFFFFFFFF returns INVALID_SET_FILE_POINTER's value, and only the
    // ERROR_SUCCESS set here tells it apart from failure.
    if (distanceHigh) *distanceHigh = LONG(uint64_t(target) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(target);
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    HandleRef<FileObject> object(file);
    if (!object) return INVALID_FILE_SIZE;
    struct stat info {};
    fstat(object->descriptor(), &info);
    if (fileSizeHigh) *fileSizeHigh = DWORD(uint64_t(info.st_size) >> 32);
    // As with SetFilePointer, a low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the last error
    // is cleared to tell success apart.
    SetLastError(ERROR_SUCCESS);
    return DWORD(info.st_size);
}

BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    HandleRef<FileObject> object(file);
    if (!object) return FALSE;
    struct stat info {};
    fstat(object->descriptor(), &info);
    FileTimesFromStat(info, creation, lastAccess, lastWrite);
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
    HandleRef<FileObject> object(file);
    if (!object) return FALSE;
    off_t position = lseek(object->descriptor(), 0, SEEK_CUR);
    // The file is cut or extended to the current file pointer.
    if (ftruncate(object->descriptor(), position) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    HandleRef<FileObject> object(file);
    if (!object) return FALSE;
    fsync(object->descriptor());
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = MapWindowsPath(fileName);
    // The lock keeps any open from being recorded between the sharing check and the unlink.
    std::lock_guard<std::mutex> guard(Sharing().lock);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        SetLastError(ErrorForMissing(path));
        return FALSE;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file open without delete sharing cannot be deleted.
    auto range = Sharing().open.equal_range({info.st_dev, info.st_ino});
    for (auto it = range.first; it != range.second; ++it) {
        if (!(it->second.share & FILE_SHARE_DELETE)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // A successful delete calls ForgetFolderListings, as a create does.
    ForgetFolderListings();
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
    if (!fileName) return INVALID_FILE_ATTRIBUTES;
    std::string path = MapWindowsPath(fileName);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // A missing file gets the same path-versus-file distinction as CreateFileA.
        SetLastError(ErrorForMissing(path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return FileAttributesFromStat(info);
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (!pathName) return FALSE;
    if (mkdir(MapWindowsPath(pathName).c_str(), 0755) != 0) {
        // EEXIST is reported as already exists whatever kind of entry has the name. ENOENT means a
        // parent folder is missing.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                     : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno)));
        return FALSE;
    }
    ForgetFolderListings();
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR pathName) {
    if (!pathName) return FALSE;
    if (rmdir(MapWindowsPath(pathName).c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // Removing a folder calls ForgetFolderListings, as creating one does.
    ForgetFolderListings();
    return TRUE;
}
