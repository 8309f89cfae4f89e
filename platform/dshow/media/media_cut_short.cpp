// The sizes containers state, against the file's.
#include "platform/dshow/media/media_cut_short.h"

#include <cstring>

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

constexpr uint32_t kEbmlHeaderId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
// An OpenDML file holds a RIFF chunk for each gigabyte or so: this many is a file far larger than any
// movie.
constexpr int kMostRiffChunks = 4096;

// Reads bytes from `at` of the source (at most `count`); the number read.
int ReadAt(MediaByteSource* source, int64_t at, uint8_t* to, int count) {
    if (source->Seek(at, SEEK_SET) != at) return 0;
    int done = 0;
    while (done < count) {
        const int read = source->Read(to + done, count - done);
        if (read <= 0) break;
        done += read;
    }
    return done;
}

// An EBML variable-length number from `bytes` (its length marked by its first set bit); false where it
// runs past `end` or is the "unknown size" of all ones.
bool ReadNumber(const uint8_t*& bytes, const uint8_t* end, bool keepMarker, uint64_t* value) {
    if (bytes >= end || *bytes == 0) return false;
    int length = 1;
    while (!(*bytes & (0x80 >> (length - 1)))) ++length;
    if (bytes + length > end) return false;
    uint64_t number = keepMarker ? *bytes : *bytes & (0xFF >> length);
    bool allOnes = (*bytes & (0xFF >> length)) == (0xFF >> length);
    for (int i = 1; i < length; ++i) {
        number = number << 8 | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    bytes += length;
    *value = number;
    return keepMarker || !allOnes;
}

bool MatroskaStoredShort(MediaByteSource* source, int64_t size) {
    uint8_t head[64];
    const int read = ReadAt(source, 0, head, sizeof head);
    const uint8_t* at = head;
    const uint8_t* end = head + read;
    uint64_t id = 0, length = 0;
    if (!ReadNumber(at, end, true, &id) || id != kEbmlHeaderId || !ReadNumber(at, end, false, &length) ||
        length > uint64_t(end - at))
        return false;
    at += length;
    if (!ReadNumber(at, end, true, &id) || id != kSegmentId || !ReadNumber(at, end, false, &length))
        return false;
    return uint64_t(at - head) + length > uint64_t(size);
}

bool AviStoredShort(MediaByteSource* source, int64_t size) {
    for (int64_t at = 0, count = 0; count < kMostRiffChunks && at < size; ++count) {
        uint8_t header[8];
        if (ReadAt(source, at, header, sizeof header) != sizeof header || std::memcmp(header, "RIFF", 4) != 0)
            return false;
        const uint32_t bytes = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                               uint32_t(header[7]) << 24;
        if (bytes == 0) return false;
        const int64_t end = at + 8 + bytes;
        if (end > size) return true;
        at = end + (end & 1);
    }
    return false;
}

}  // namespace

bool StoredShort(const AVInputFormat* format, MediaByteSource* source) {
    const int64_t size = source->Size();
    if (!format || !format->name || size <= 0) return false;
    if (std::strncmp(format->name, "matroska", 8) == 0) return MatroskaStoredShort(source, size);
    if (std::strcmp(format->name, "avi") == 0) return AviStoredShort(source, size);
    return false;
}
