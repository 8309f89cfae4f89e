// Opening and closing one archive: header check under the built or the fallback key, the table block,
// the three modes (streamed, whole file read in the background, the caller's image), and the
// descrambling of the stored bytes of every file for version 5 images.
#include <cstring>
#include <vector>

#include "engine/core/files/archive_key.h"
#include "engine/core/files/archive_reader.h"
#include "engine/core/files/archive_tables.h"
#include "engine/core/memory/tracked_allocator.h"
#include "platform/kernel/kernel32.h"

namespace {

// Reads size bytes at an archive position without descrambling; the memory image or the file.
struct RawSource {
    const uint8_t* image;
    CachedFile* file;
    bool Read(uint32_t position, uint32_t size, void* out) const {
        if (image != nullptr) {
            std::memcpy(out, image + position, size);
            return true;
        }
        if (SeekCachedFile(file, position, SEEK_ORIGIN_START) != 0) return false;
        return ReadCachedFile(out, 1, size, file) == size;
    }
};

// Checks the header under the built key, then under the fallback key; fills header and key.
int CheckArchiveHeader(OpenArchive* archive, const RawSource& source, const char* keyString) {
    uint8_t raw[28];
    if (archive->archiveSize < 8 || !source.Read(0, 8, raw)) return -1;
    uint8_t bytes[28];
    std::memcpy(bytes, raw, 8);
    MakeArchiveKey(keyString, archive->key);
    XorWithArchiveKey(8, bytes, 0, archive->key);
    if (LoadU16(bytes) != kArchiveMagic) {
        std::memcpy(bytes, raw, 8);
        MakeFallbackArchiveKey(archive->key);
        XorWithArchiveKey(8, bytes, 0, archive->key);
        if (LoadU16(bytes) != kArchiveMagic) return -1;
    }
    int version = LoadU16(bytes + 2);
    if (version > kArchiveMaxVersion) return -1;
    uint32_t headerSize = ArchiveHeaderSize(version);
    if (archive->archiveSize < headerSize || !source.Read(8, headerSize - 8, bytes + 8)) return -1;
    XorWithArchiveKey(headerSize - 8, bytes + 8, 8, archive->key);
    DecodeArchiveHeader(bytes, &archive->header);
    const ArchiveHeader& h = archive->header;
    if (uint64_t(h.tablePosition) + h.tableSize > archive->archiveSize) return -1;
    if (h.dataPosition > archive->archiveSize || h.fileTableOffset > h.tableSize) return -1;
    if (uint64_t(h.dirTableOffset) + kArchiveDirEntrySize > h.tableSize) return -1;
    archive->charsetCode = ArchiveCharsetForCodePage(h.codePage);
    archive->currentDir = 0;
    return 0;
}

// For version 5 and later the table is keyed from position 0, as if it were a stream of its own;
// before that it is keyed from its position in the archive, so its bytes continue the
// whole-archive key stream.
uint64_t TableKeyPosition(const OpenArchive* archive) {
    return archive->header.version >= 5 ? 0 : archive->header.tablePosition;
}

// Reads and descrambles the table block into a block of its own.
int ReadTableBlock(OpenArchive* archive, const RawSource& source) {
    // A zero-sized table still requests one byte. On any failure the block stays in tableBlock for
    // FreeArchiveParts to release.
    uint32_t size = archive->header.tableSize;
    archive->tableBlock = static_cast<uint8_t*>(TrackedAlloc(size ? size : 1, __FILE__, __LINE__));
    if (archive->tableBlock == nullptr) return -1;
    if (!source.Read(archive->header.tablePosition, size, archive->tableBlock)) return -1;
    XorWithArchiveKey(size, archive->tableBlock, TableKeyPosition(archive), archive->key);
    return 0;
}

// Half-open ranges: a=10 with length 5 covers 10..14, so b=15 does not overlap (15 < 15 fails). A
// zero-length range lying strictly inside the other still counts as overlapping.
bool Overlaps(uint64_t a, uint64_t aLength, uint64_t b, uint64_t bLength) {
    return a < b + bLength && b < a + aLength;
}

// Visits every file under the root (directories are walked from the table). Fails on a broken entry, a
// stored range outside the archive or over its header or table block, or a walk longer than the table
// can hold (a directory that lists itself or an ancestor). The directories being walked are kept on a
// stack of their own, not the call stack: a crafted table nests as deep as it is long. With xorBytes,
// descrambles (or scrambles back) the stored bytes.
class DirectoryFileWalk {
  public:
    // Every child entry visited, file or directory, uses one unit of budget. For example, a
    // 1000-byte table with 40-byte entries allows 26 visits before the walk fails.
    DirectoryFileWalk(const OpenArchive* archive, uint8_t* image, bool xorBytes)
        : archive_(archive), image_(image), xor_(xorBytes) {
        budget_ = archive->header.tableSize / ArchiveFileEntrySize(archive->header.version) + 1;
    }
    bool Walk() {
        // The root directory's entry is read at table offset 0 and starts the stack.
        std::vector<Level> path(1);
        if (!GetArchiveDirEntry(archive_, 0, &path[0].dir)) return false;
        while (!path.empty()) {
            Level& level = path.back();
            // A directory whose children are all visited is popped, which resumes its parent at
            // the parent's saved next index.
            if (level.next == level.dir.entryCount) {
                path.pop_back();
                continue;
            }
            ArchiveFileEntry entry;
            // The index is advanced before any push_back, because push_back may move the vector
            // and leave `level` dangling.
            if (budget_-- == 0 || !GetArchiveDirChild(archive_, level.dir, level.next++, &entry))
                return false;
            if (entry.attributes & kArchiveDirectoryAttribute) {
                Level inner;
                if (!GetArchiveDirEntry(archive_, entry.dataOffset, &inner.dir)) return false;
                path.push_back(inner);
            } else if (!Visit(entry)) {
                return false;
            }
        }
        return true;
    }

  private:
    struct Level {
        ArchiveDirEntry dir{};
        uint32_t next = 0;  // index of the entry to visit next
    };
    // Only the stored range is checked here; image_ is touched only when xor_ is set, so a
    // check-only walk may pass a null image.
    bool Visit(const ArchiveFileEntry& entry) {
        uint32_t position, length;
        if (!GetArchiveStoredRange(archive_, entry, &position, &length)) return false;
        const ArchiveHeader& h = archive_->header;
        if (Overlaps(position, length, 0, ArchiveHeaderSize(h.version)) ||
            Overlaps(position, length, h.tablePosition, h.tableSize))
            return false;
        // The key stream starts at entry.size, not at the stored position, so a file's bytes
        // descramble the same wherever they are stored.
        if (xor_) XorWithArchiveKey(length, image_ + position, entry.size, archive_->key);
        return true;
    }
    const OpenArchive* archive_;
    uint8_t* image_;
    bool xor_;
    uint32_t budget_;
};

// With xorBytes false the walk only validates the table, which needs tableBlock to be descrambled
// already.
bool WalkArchiveFiles(const OpenArchive* archive, uint8_t* image, bool xorBytes) {
    DirectoryFileWalk walk(archive, image, xorBytes);
    return walk.Walk();
}

// Descrambles a loaded image, or scrambles the caller's image back (the table last: the walk reads it).
void XorArchiveImage(OpenArchive* archive) {
    // Before version 5 the whole image, header and table included, is one key stream from position
    // 0. Because XOR is its own inverse, the same call descrambles and scrambles back.
    if (archive->header.version < 5) {
        XorWithArchiveKey(archive->imageSize, archive->image, 0, archive->key);
        return;
    }
    // For a loaded image, tableBlock is a separate block that is already descrambled, so only the
    // file bytes inside the image change here.
    WalkArchiveFiles(archive, archive->image, true);
    if (archive->callerImage)
        XorWithArchiveKey(archive->header.tableSize, archive->tableBlock, 0, archive->key);
}

void FreeArchiveParts(OpenArchive* archive) {
    if (archive->loadFile != nullptr) CloseCachedFile(archive->loadFile);
    if (archive->file != nullptr) CloseCachedFile(archive->file);
    // A caller's image and the tableBlock pointing into it belong to the caller, so they are not
    // freed.
    if (!archive->callerImage) {
        TrackedFree(archive->tableBlock);
        TrackedFree(archive->image);
    }
    ClearArchiveRecord(archive);
}

int OpenHeaderAndTable(OpenArchive* archive, const char* path, const char* keyString) {
    // A path that fills the whole buffer has no terminator within it, so it is refused to keep the
    // strcpy inside archive->path.
    if (strnlen(path, kArchivePathSize) == kArchivePathSize) return -1;
    std::strcpy(archive->path, path);
    // Opened in direct mode: no cache and no background thread, so each read blocks on the
    // caller's thread.
    archive->file = OpenCachedFile(path, 0, 1, 0);
    if (archive->file == nullptr) return -1;
    archive->archiveSize = archive->file->size;
    RawSource source{nullptr, archive->file};
    if (CheckArchiveHeader(archive, source, keyString) != 0 || ReadTableBlock(archive, source) != 0)
        return -1;
    return 0;
}

}  // namespace

void ClearArchiveRecord(OpenArchive* archive) {
    std::memset(archive, 0, sizeof(*archive));
}

// A streamed archive keeps the file open and reads stored bytes on demand through
// ReadArchiveBytes.
int OpenArchiveStreamed(OpenArchive* archive, const char* path, const char* keyString) {
    if (OpenHeaderAndTable(archive, path, keyString) != 0) {
        FreeArchiveParts(archive);
        return -1;
    }
    return 0;
}

int OpenArchiveIntoMemory(OpenArchive* archive, const char* path, const char* keyString, int returnAtOnce) {
    // For version 5 and later the table is validated before the whole file is read, so a broken
    // table fails without a full read.
    if (OpenHeaderAndTable(archive, path, keyString) != 0 ||
        (archive->header.version >= 5 && !WalkArchiveFiles(archive, nullptr, false))) {
        FreeArchiveParts(archive);
        return -1;
    }
    CloseCachedFile(archive->file);
    archive->file = nullptr;
    archive->imageSize = archive->archiveSize;
    archive->image =
        static_cast<uint8_t*>(TrackedAlloc(archive->imageSize ? archive->imageSize : 1, __FILE__, __LINE__));
    // The background flag makes ReadCachedFile return as soon as the read is posted. The
    // comparison below therefore checks only the requested count; what was actually delivered is
    // checked in PollArchiveLoad.
    archive->loadFile = OpenCachedFile(archive->path, 0, 1, 1);
    if (archive->image == nullptr || archive->loadFile == nullptr ||
        ReadCachedFile(archive->image, 1, archive->imageSize, archive->loadFile) != archive->imageSize) {
        FreeArchiveParts(archive);
        return -1;
    }
    archive->inMemory = 1;
    archive->loading = 1;
    // With returnAtOnce the caller must poll or wait before using the image, because it stays
    // scrambled until PollArchiveLoad descrambles it.
    if (!returnAtOnce && !WaitArchiveLoad(archive)) {
        FreeArchiveParts(archive);
        return -1;
    }
    return 0;
}

// Returns -1 once a load has failed (loadFailed stays set), 1 when the image is ready or nothing
// is loading, and 0 while the thread is still reading.
int PollArchiveLoad(OpenArchive* archive) {
    if (archive->loadFailed) return -1;
    if (!archive->loading) return 1;
    if (!IsCachedFileIdle(archive->loadFile)) return 0;
    // Once the thread is idle, readBytes holds the bytes it actually delivered, so a short file
    // read shows up here.
    bool complete = archive->loadFile->readBytes == archive->imageSize;
    CloseCachedFile(archive->loadFile);
    archive->loadFile = nullptr;
    archive->loading = 0;
    if (!complete) {
        archive->loadFailed = 1;
        return -1;
    }
    XorArchiveImage(archive);
    return 1;
}

bool WaitArchiveLoad(OpenArchive* archive) {
    int state;
    while ((state = PollArchiveLoad(archive)) == 0) Sleep(0);
    return state == 1;
}

int OpenArchiveFromMemory(OpenArchive* archive, void* image, uint32_t size, const char* keyString) {
    // The caller's bytes are used and changed in place; no copy is made.
    archive->image = static_cast<uint8_t*>(image);
    archive->imageSize = archive->archiveSize = size;
    RawSource source{archive->image, nullptr};
    // A null image fails before any read, because of the short-circuit evaluation.
    if (image == nullptr || CheckArchiveHeader(archive, source, keyString) != 0) {
        ClearArchiveRecord(archive);
        return -1;
    }
    archive->tableBlock = archive->image + archive->header.tablePosition;
    archive->inMemory = 1;
    archive->callerImage = 1;
    if (archive->header.version < 5) {
        XorArchiveImage(archive);
        return 0;
    }
    // For version 5 the table is keyed from 0, so it is descrambled in place before the walk reads
    // it.
    XorWithArchiveKey(archive->header.tableSize, archive->tableBlock, 0, archive->key);
    if (!WalkArchiveFiles(archive, nullptr, false)) {
        // On a failed walk the table is scrambled back before the record is cleared, so the
        // caller's buffer is left as it was given.
        XorWithArchiveKey(archive->header.tableSize, archive->tableBlock, 0, archive->key);
        ClearArchiveRecord(archive);
        return -1;
    }
    WalkArchiveFiles(archive, archive->image, true);
    return 0;
}

int CloseArchive(OpenArchive* archive) {
    // Returns at once when nothing is loading. Otherwise it waits, so the thread is not writing
    // into the image while it is freed.
    WaitArchiveLoad(archive);
    // Scrambles the caller's image back so the caller gets its bytes as they were passed in.
    if (archive->callerImage) XorArchiveImage(archive);
    FreeArchiveParts(archive);
    return 0;
}

int CloseArchiveRecord(OpenArchive* archive) {
    return CloseArchive(archive);
}

// Null for a streamed archive. While a background load runs, the returned image is still
// scrambled.
void* GetArchiveMemoryImage(OpenArchive* archive) {
    return archive->inMemory ? archive->image : nullptr;
}

int ReadArchiveBytes(OpenArchive* archive, CachedFile* file, void* buffer, uint32_t position, uint32_t size,
                     uint64_t keyPosition) {
    // The sum is done in 64 bits, so a position near the 32-bit limit cannot wrap past the check.
    if (uint64_t(position) + size > archive->archiveSize) return -1;
    // The seek is skipped when the file already sits at the position, which keeps sequential reads
    // from resetting a read-ahead cache.
    if (TellCachedFile(file) != position && SeekCachedFile(file, position, SEEK_ORIGIN_START) != 0) return -1;
    size_t got = ReadCachedFile(buffer, 1, size, file);
    // For a background file the read only finishes here, and the bytes must be complete before
    // they are descrambled.
    WaitCachedFileIdle(file);
    if (got != size) return -1;
    // keyPosition comes from the caller, so the key stream can differ from the archive position,
    // as with per-file keying.
    XorWithArchiveKey(size, buffer, keyPosition, archive->key);
    return 0;
}
