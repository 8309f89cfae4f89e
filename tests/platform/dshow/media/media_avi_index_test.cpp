// The tail of an AVI's own index: each stream's last chunk with data and the empty chunks after it, from
// idx1 (its places counted from the movi list, or from the file's start as some writers count them) or an
// OpenDML index; none where the file has no index, is cut short before it, or has an index the chunks it
// names do not bear out. The places are ffprobe's (a packet's data, after the chunk's 8-byte header).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/media_avi_index.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

uint32_t Le32At(const std::vector<uint8_t>& data, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, data.data() + at, 4);
    return value;
}

void PutLe32(std::vector<uint8_t>* data, size_t at, uint32_t value) {
    std::memcpy(data->data() + at, &value, 4);
}

size_t Find(const std::vector<uint8_t>& data, const char* code) {
    return size_t(std::search(data.begin(), data.end(), code, code + 4) - data.begin());
}

// Each idx1 entry (code, flags, place, size) handed to `edit` with the place of the movi list's code.
std::vector<uint8_t> EditIdx1(std::vector<uint8_t> data,
                              const std::function<void(std::vector<uint8_t>*, size_t, size_t, bool)>& edit) {
    const size_t index = Find(data, "idx1");
    const size_t movi = Find(data, "movi");
    const size_t end = index + 8 + Le32At(data, index + 4);
    for (size_t entry = index + 8; entry + 16 <= end; entry += 16)
        edit(&data, entry, movi, entry + 16 + 16 > end);
    return data;
}

// idx1's places counted from the file's start.
std::vector<uint8_t> FromFileStart(std::vector<uint8_t> data) {
    return EditIdx1(std::move(data), [](std::vector<uint8_t>* bytes, size_t entry, size_t movi, bool) {
        PutLe32(bytes, entry + 8, uint32_t(Le32At(*bytes, entry + 8) + movi));
    });
}

// The last entry's size a byte more than its chunk's.
std::vector<uint8_t> LastSizeDamaged(std::vector<uint8_t> data) {
    return EditIdx1(std::move(data), [](std::vector<uint8_t>* bytes, size_t entry, size_t, bool last) {
        if (last) PutLe32(bytes, entry + 12, Le32At(*bytes, entry + 12) + 1);
    });
}

// The super index's place of its standard index chunk moved past the file's end.
std::vector<uint8_t> StandardIndexGone(std::vector<uint8_t> data) {
    const size_t super = Find(data, "indx") + 8;
    PutLe32(&data, super + 24, uint32_t(data.size() + 100));
    return data;
}

TEST(MediaAviIndexTest, TheIndexTellsEachStreamsLastChunkAndTheEmptyChunksAfterIt) {
    struct Case {
        const char* file;
        std::vector<uint8_t> (*edit)(std::vector<uint8_t>);
        std::vector<int> streams;
        bool read;
        std::vector<int64_t> lastData;  // each stream's last packet as ffprobe places it
        std::vector<int64_t> emptyAfter;
    };
    const auto same = [](std::vector<uint8_t> data) { return data; };
    const Case cases[] = {
        // Pictures 0, 1 and 2, then 47 empty chunks.
        {"trailing_empty.avi", same, {0}, true, {6178}, {47}},
        {"trailing_empty.avi", FromFileStart, {0}, true, {6178}, {47}},
        // Pictures 0, 1 and 3, then 46 empty chunks.
        {"trailing_empty_odml.avi", same, {0}, true, {6186}, {46}},
        // The empty chunks lie between pictures 2 and 29.
        {"empty_chunks.avi", same, {0}, true, {6526}, {0}},
        {"drops_before_keys.avi", same, {0, 1}, true, {127004, 129220}, {0, 0}},
        {"drops_before_keys.avi", same, {1}, true, {129220}, {0}},
        {"trailing_empty.avi", LastSizeDamaged, {0}, false, {}, {}},
        {"trailing_empty_odml.avi", StandardIndexGone, {0}, false, {}, {}},
        {"no_index.avi", same, {0, 1}, false, {}, {}},
        {"cut_short.avi", same, {0, 1}, false, {}, {}},
        {"clip.mp4", same, {0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = c.edit(ReadMovieFile(c.file));
        ASSERT_FALSE(data.empty());
        std::vector<AviIndexTail> tails;
        const std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
        ASSERT_EQ(ReadAviIndexTails(source.get(), c.streams, &tails), c.read);
        if (!c.read) continue;
        ASSERT_EQ(tails.size(), c.streams.size());
        for (size_t i = 0; i < tails.size(); ++i) {
            SCOPED_TRACE("stream " + std::to_string(c.streams[i]));
            EXPECT_EQ(tails[i].lastChunk, c.lastData[i] - kAviChunkHeaderBytes);
            EXPECT_EQ(tails[i].emptyAfter, c.emptyAfter[i]);
        }
    }
}

// A file cut anywhere before its index's end has no index; with a byte of its index's last entries
// flipped, what it reads lies in the file (and nothing is read out of bounds: the sanitizer build checks).
TEST(MediaAviIndexTest, CutAndDamagedIndexesReadSafely) {
    for (const char* file : {"drops_before_keys.avi", "trailing_empty.avi", "trailing_empty_odml.avi"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> data = ReadMovieFile(file);
        ASSERT_FALSE(data.empty());
        std::vector<AviIndexTail> tails;
        for (size_t size = 0; size < data.size(); size += 97) {
            const std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), size);
            EXPECT_FALSE(ReadAviIndexTails(source.get(), {0, 1}, &tails)) << size << " bytes";
        }
        for (size_t at = data.size() - 64; at < data.size(); ++at) {
            std::vector<uint8_t> damaged = data;
            damaged[at] ^= 0xFF;
            const std::unique_ptr<MediaByteSource> source = MemoryBytes(damaged.data(), damaged.size());
            if (!ReadAviIndexTails(source.get(), {0, 1}, &tails)) continue;
            for (const AviIndexTail& tail : tails)
                EXPECT_LE(tail.lastChunk + kAviChunkHeaderBytes, int64_t(damaged.size())) << "byte " << at;
        }
    }
}

}  // namespace
