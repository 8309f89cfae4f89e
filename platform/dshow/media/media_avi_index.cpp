// The tail of an AVI file's own index, read from its end.
#include "platform/dshow/media/media_avi_index.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

// Chunks walked in one list of the header at most (a damaged file may hold a great many).
constexpr int kMostChunks = 1024;
// Entries read at a time from an index's end.
constexpr int64_t kEntriesRead = 256;
constexpr int kIdx1EntryBytes = 16;
constexpr int kSuperEntryBytes = 16;
constexpr int kChunkEntryBytes = 8;
// The header of an OpenDML index (super or standard) before its entries.
constexpr int kOdmlHeaderBytes = 24;
constexpr uint32_t kOdmlSizeBits = 0x7FFFFFFF;  // the top bit marks a chunk that is no key frame

uint32_t Le32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

int64_t Le64(const uint8_t* bytes) {
    return int64_t(uint64_t(Le32(bytes)) | uint64_t(Le32(bytes + 4)) << 32);
}

bool Is(const uint8_t* code, const char* name) {
    return std::memcmp(code, name, 4) == 0;
}

// The stream a chunk code names by its first two characters, or -1.
int StreamOf(const uint8_t* code) {
    const auto digit = [](uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    return digit(code[0]) < 0 || digit(code[1]) < 0 ? -1 : digit(code[0]) * 10 + digit(code[1]);
}

class AviBytes {
  public:
    explicit AviBytes(MediaByteSource* source) : source_(source), size_(source->Size()) {}
    int64_t Size() const { return size_; }

    bool Read(int64_t at, uint8_t* to, int64_t count) {
        if (at < 0 || count < 0 || count > size_ - at) return false;
        for (int64_t done = 0; done < count;) {
            const int got = source_->ReadAt(at + done, to + done, int(count - done));
            if (got <= 0) return false;
            done += got;
        }
        return true;
    }

    // The chunk whose header starts at `at`: its code and size.
    bool Chunk(int64_t at, uint8_t (&code)[4], uint32_t* size) {
        uint8_t header[kAviChunkHeaderBytes];
        if (!Read(at, header, kAviChunkHeaderBytes)) return false;
        std::memcpy(code, header, 4);
        *size = Le32(header + 4);
        return true;
    }

    // Calls `take` with each chunk (its code, where its header starts, its size) from `begin` to `end`, at
    // most kMostChunks of them, until it says it is done.
    void EachChunk(int64_t begin, int64_t end,
                   const std::function<bool(const uint8_t*, int64_t, uint32_t)>& take) {
        uint8_t code[4];
        uint32_t size = 0;
        for (int64_t at = begin, count = 0; count < kMostChunks && at + kAviChunkHeaderBytes <= end &&
                                            Chunk(at, code, &size) && !take(code, at, size);
             ++count)
            at += kAviChunkHeaderBytes + size + (size & 1);
    }

    // Calls `take` with each of `count` entries of `bytes` bytes from `first`, the last first, until it says
    // it is done; false where the entries cannot be read.
    bool EachEntryBackward(int64_t first, int64_t count, int bytes,
                           const std::function<bool(const uint8_t*)>& take) {
        std::vector<uint8_t> block;
        for (int64_t end = count; end > 0;) {
            const int64_t from = std::max<int64_t>(end - kEntriesRead, 0);
            block.resize(size_t((end - from) * bytes));
            if (!Read(first + from * bytes, block.data(), int64_t(block.size()))) return false;
            for (int64_t i = end - from - 1; i >= 0; --i)
                if (take(block.data() + i * bytes)) return true;
            end = from;
        }
        return true;
    }

  private:
    MediaByteSource* source_;
    int64_t size_;
};

// Where the header places the indexes, and the movi list that idx1's places are counted from.
struct AviLayout {
    int64_t movi = -1;  // where the movi list's own code lies
    int64_t idx1 = -1;  // where idx1's entries start
    uint32_t idx1Bytes = 0;
    std::vector<int64_t> indx;  // each stream's super index's start, else -1
    std::vector<uint32_t> indxBytes;
};

bool ReadLayout(AviBytes& file, AviLayout* layout) {
    uint8_t head[12];
    if (!file.Read(0, head, sizeof head) || !Is(head, "RIFF") || !Is(head + 8, "AVI ")) return false;
    // A writer that could not go back leaves the size 0.
    const uint32_t riffBytes = Le32(head + 4);
    const int64_t riffEnd =
        riffBytes < 4 ? file.Size() : std::min<int64_t>(kAviChunkHeaderBytes + riffBytes, file.Size());
    const auto listType = [&](int64_t at, uint8_t(&type)[4]) {
        return file.Read(at + kAviChunkHeaderBytes, type, 4);
    };
    const auto streamList = [&](const uint8_t* code, int64_t at, uint32_t size) {
        if (Is(code, "indx")) {
            layout->indx.back() = at + kAviChunkHeaderBytes;
            layout->indxBytes.back() = size;
        }
        return false;
    };
    const auto headerList = [&](const uint8_t* code, int64_t at, uint32_t size) {
        uint8_t type[4];
        if (!Is(code, "LIST") || !listType(at, type) || !Is(type, "strl")) return false;
        layout->indx.push_back(-1);
        layout->indxBytes.push_back(0);
        file.EachChunk(at + 12, at + kAviChunkHeaderBytes + size, streamList);
        return false;
    };
    file.EachChunk(12, riffEnd, [&](const uint8_t* code, int64_t at, uint32_t size) {
        uint8_t type[4];
        if (Is(code, "idx1")) {
            layout->idx1 = at + kAviChunkHeaderBytes;
            layout->idx1Bytes = size;
        } else if (Is(code, "LIST") && listType(at, type)) {
            if (Is(type, "hdrl")) file.EachChunk(at + 12, at + kAviChunkHeaderBytes + size, headerList);
            if (Is(type, "movi")) layout->movi = at + kAviChunkHeaderBytes;
        }
        return false;
    });
    return true;
}

// The tails of the streams asked for, as the entries of an index, taken from its last, tell them.
class TailWalk {
  public:
    TailWalk(AviBytes& file, const std::vector<int>& streams, std::vector<AviIndexTail>* tails)
        : file_(file), streams_(streams), tails_(tails), left_(streams.size()) {
        tails->assign(streams.size(), AviIndexTail{});
        done_.assign(streams.size(), false);
    }

    // A chunk the index lists for `stream` under `code`, its header at `at`, of `size` bytes.
    void Take(int stream, const uint8_t* code, int64_t at, int64_t size) {
        const size_t slot = Slot(stream);
        if (slot >= streams_.size() || done_[slot]) return;
        if (at < 0 || at > file_.Size() - kAviChunkHeaderBytes) return;  // beyond the file's end
        AviIndexTail& tail = (*tails_)[slot];
        if (size == 0) {
            tail.emptyAfter++;
            return;
        }
        if (size > file_.Size() - kAviChunkHeaderBytes - at) return;
        uint8_t stored[4];
        uint32_t storedSize = 0;
        damaged_ = damaged_ || !file_.Chunk(at, stored, &storedSize) || std::memcmp(stored, code, 4) != 0 ||
                   storedSize != size;
        tail.lastChunk = at;
        done_[slot] = true;
        left_--;
    }
    // Every tail is known, or the index is damaged.
    bool Finished() const { return left_ == 0 || damaged_; }
    // The stream's tail is known (or not asked for), or the index is damaged.
    bool Finished(int stream) const {
        const size_t slot = Slot(stream);
        return slot >= streams_.size() || done_[slot] || damaged_;
    }
    bool Damaged() const { return damaged_; }

  private:
    size_t Slot(int stream) const {
        return size_t(std::find(streams_.begin(), streams_.end(), stream) - streams_.begin());
    }

    AviBytes& file_;
    const std::vector<int>& streams_;
    std::vector<AviIndexTail>* tails_;
    std::vector<bool> done_;
    size_t left_;
    bool damaged_ = false;
};

// idx1 places its chunks from the movi list's code, or (some writers) from the file's start: whichever
// puts its first entry's chunk where the file stores it.
bool Idx1Base(AviBytes& file, const AviLayout& layout, int64_t* base) {
    uint8_t entry[kIdx1EntryBytes];
    if (layout.idx1Bytes < kIdx1EntryBytes || !file.Read(layout.idx1, entry, kIdx1EntryBytes)) return false;
    for (const int64_t from : {layout.movi, int64_t(0)}) {
        uint8_t code[4];
        uint32_t size = 0;
        if (from >= 0 && file.Chunk(from + Le32(entry + 8), code, &size) &&
            std::memcmp(code, entry, 4) == 0) {
            *base = from;
            return true;
        }
    }
    return false;
}

bool ReadIdx1(AviBytes& file, const AviLayout& layout, TailWalk* walk) {
    int64_t base = 0;
    if (layout.idx1Bytes > file.Size() - layout.idx1 || !Idx1Base(file, layout, &base)) return false;
    const int64_t entries = layout.idx1Bytes / kIdx1EntryBytes;
    return file.EachEntryBackward(layout.idx1, entries, kIdx1EntryBytes, [&](const uint8_t* entry) {
        walk->Take(StreamOf(entry), entry, base + Le32(entry + 8), Le32(entry + 12));
        return walk->Finished();
    });
}

// The header of an OpenDML index of `bytes` at `at`, stored whole, whose entries are `longs` 32-bit words
// each, of index type `type` (0: of indexes, 1: of chunks); its entries' count.
bool OdmlHeader(AviBytes& file, int64_t at, uint32_t bytes, int longs, int type, int64_t entryBytes,
                uint8_t (&header)[kOdmlHeaderBytes], int64_t* entries) {
    if (bytes < kOdmlHeaderBytes || bytes > file.Size() - at || !file.Read(at, header, kOdmlHeaderBytes) ||
        header[0] != longs || header[1] != 0 || header[2] != 0 || header[3] != type)
        return false;
    *entries = std::min<int64_t>(Le32(header + 4), (bytes - kOdmlHeaderBytes) / entryBytes);
    return true;
}

// A standard index chunk (ix##) of `stream` whose header starts at `at`: its entries place each chunk's
// data from the base it gives, under the code it gives.
bool ReadChunkIndex(AviBytes& file, int stream, int64_t at, TailWalk* walk) {
    uint8_t code[4], header[kOdmlHeaderBytes];
    uint32_t size = 0;
    int64_t entries = 0;
    if (!file.Chunk(at, code, &size) ||
        !OdmlHeader(file, at + kAviChunkHeaderBytes, size, 2, 1, kChunkEntryBytes, header, &entries))
        return false;
    const int64_t base = Le64(header + 12);
    if (base < 0 || base > file.Size()) return false;
    return file.EachEntryBackward(
        at + kAviChunkHeaderBytes + kOdmlHeaderBytes, entries, kChunkEntryBytes, [&](const uint8_t* entry) {
            walk->Take(stream, header + 8, base + Le32(entry) - kAviChunkHeaderBytes,
                       Le32(entry + 4) & kOdmlSizeBits);
            return walk->Finished(stream);
        });
}

// A stream's super index (indx) of the standard index chunks that list its chunks, the last read first.
bool ReadSuperIndex(AviBytes& file, int64_t at, uint32_t bytes, int stream, TailWalk* walk) {
    uint8_t header[kOdmlHeaderBytes];
    int64_t entries = 0;
    if (!OdmlHeader(file, at, bytes, 4, 0, kSuperEntryBytes, header, &entries)) return false;
    bool read = true;
    return file.EachEntryBackward(at + kOdmlHeaderBytes, entries, kSuperEntryBytes,
                                  [&](const uint8_t* entry) {
                                      read = ReadChunkIndex(file, stream, Le64(entry), walk);
                                      return !read || walk->Finished(stream);
                                  }) &&
           read;
}

}  // namespace

bool ReadAviIndexTails(MediaByteSource* source, const std::vector<int>& streams,
                       std::vector<AviIndexTail>* tails) {
    AviBytes file(source);
    TailWalk walk(file, streams, tails);
    AviLayout layout;
    if (file.Size() <= 0 || !ReadLayout(file, &layout)) return false;
    const bool odml = std::any_of(layout.indx.begin(), layout.indx.end(), [](int64_t at) { return at >= 0; });
    if (!odml) return layout.idx1 >= 0 && ReadIdx1(file, layout, &walk) && !walk.Damaged();
    for (const int stream : streams) {
        const bool listed =
            stream >= 0 && size_t(stream) < layout.indx.size() && layout.indx[size_t(stream)] >= 0;
        if (listed && !ReadSuperIndex(file, layout.indx[size_t(stream)], layout.indxBytes[size_t(stream)],
                                      stream, &walk))
            return false;
    }
    return !walk.Damaged();
}

const AVIndexEntry* AviChunkEntry(AVStream* stream, int64_t position) {
    const int64_t header = position - kAviChunkHeaderBytes;
    int low = 0, high = ffmpeg::avformat_index_get_entries_count(stream);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ffmpeg::avformat_index_get_entry(stream, middle)->pos < header)
            low = middle + 1;
        else
            high = middle;
    }
    const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(stream, low);
    return entry && entry->pos == header ? entry : nullptr;
}
