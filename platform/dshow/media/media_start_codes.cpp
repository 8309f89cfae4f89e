// A scan of a video elementary stream's start codes.
#include "platform/dshow/media/media_start_codes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/dshow/media/media_nal_bits.h"
#include "platform/dshow/media/media_recovery_point.h"

namespace {

constexpr int64_t kBlockBytes = int64_t(1) << 20;
// The bytes after a start code a unit's kind is told by (an H.264 sequence parameter set's fields the
// furthest): a start code is taken once this many bytes after it are read, or the stream ends.
constexpr int64_t kLookAhead = 256;
constexpr unsigned kMostScanThreads = 8;

// Reads `count` bits (at most 31) into `value`; false past the unit's end.
bool Bits(NalBits& bits, int count, int* value = nullptr) {
    int read = 0;
    for (int i = 0, bit = 0; i < count; ++i) {
        if (!bits.Bit(&bit)) return false;
        read = read << 1 | bit;
    }
    if (value) *value = read;
    return true;
}

bool Golombs(NalBits& bits, int count) {
    for (int i = 0, value = 0; i < count; ++i)
        if (!bits.Golomb(&value)) return false;
    return true;
}

// Whether an H.264 sequence parameter set (`unit`, its header byte first) codes frames only and scales no
// quantisers: then each picture's first slice starts at macroblock 0, and no other slice does.
bool FramesOnly(const uint8_t* unit, size_t size) {
    NalBits bits(unit + 1, size - 1);
    const int high[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    int profile = 0, chroma = 0, scaled = 0, order = 0, cycle = 0, framesOnly = 0;
    if (!Bits(bits, 8, &profile) || !Bits(bits, 16) || !Golombs(bits, 1)) return false;
    if (std::find(std::begin(high), std::end(high), profile) != std::end(high)) {
        if (!bits.Golomb(&chroma) || (chroma == 3 && !Bits(bits, 1)) || !Golombs(bits, 2) || !Bits(bits, 1) ||
            !Bits(bits, 1, &scaled) || scaled)
            return false;
    }
    if (!Golombs(bits, 1) || !bits.Golomb(&order)) return false;
    if (order == 0 && !Golombs(bits, 1)) return false;
    if (order == 1 &&
        (!Bits(bits, 1) || !Golombs(bits, 2) || !bits.Golomb(&cycle) || cycle > 255 || !Golombs(bits, cycle)))
        return false;
    return Golombs(bits, 1) && Bits(bits, 1) && Golombs(bits, 2) && Bits(bits, 1, &framesOnly) && framesOnly;
}

// What a unit does to the split into access units, told by its own bytes alone.
enum UnitMark : uint8_t {
    kOpens = 1,           // starts an access unit after a picture's slices, or as the stream's first
    kStarts = 2,          // starts the stream's first access unit
    kPicture = 4,         // counts a picture
    kKey = 8,             // ... a key picture
    kRecovery = 16,       // makes the access unit's picture a key picture
    kSlice = 32,          // a slice of a picture
    kAfterPictures = 64,  // ... which counts only after the first picture
};

struct MarkedUnit {
    int64_t position = 0;  // where its start code starts
    uint8_t marks = 0;
};

// The marks of a unit (`unit` its bytes after the start code, at least the look-ahead unless the stream
// ends first); false: the stream is refused.
bool MarkMpeg(const uint8_t* unit, size_t size, uint8_t* marks) {
    constexpr uint8_t kPictureCode = 0x00, kSequence = 0xB3, kGroup = 0xB8, kExtension = 0xB5;
    if (size < 1) return true;
    const uint8_t code = unit[0];
    if (code == kPictureCode || code == kSequence || code == kGroup) *marks |= kOpens;
    if (code == kPictureCode && size >= 3) *marks |= kPicture | ((unit[2] >> 3 & 7) == 1 ? kKey : 0);
    if (code >= 0x01 && code <= 0xAF) *marks |= kSlice | kAfterPictures;
    // A picture coding extension of a field picture.
    return !(code == kExtension && size >= 4 && unit[1] >> 4 == 8 && (unit[3] & 3) != 3);
}

bool MarkH264(const uint8_t* unit, size_t size, uint8_t* marks) {
    constexpr int kSliceUnit = 1, kIdr = 5, kSei = 6, kSequenceSet = 7, kDelimiter = 9;
    if (size < 2) return true;
    const int type = unit[0] & 0x1F;
    if (type == kSliceUnit || type == kIdr)
        *marks |= unit[1] & 0x80 ? kOpens | kPicture | kSlice | (type == kIdr ? kKey : 0) : kStarts | kSlice;
    if (type == kSei || type == kSequenceSet || type == 8 || type == kDelimiter || (type >= 14 && type <= 18))
        *marks |= kOpens;
    if (type == kSei && SeiRecoveryFrames(unit, size) >= 0) *marks |= kRecovery;
    return type != kSequenceSet || FramesOnly(unit, size);
}

bool MarkHevc(const uint8_t* unit, size_t size, uint8_t* marks) {
    if (size < 3) return true;
    const int type = unit[0] >> 1 & 0x3F;
    if (type <= 31) {
        const bool randomAccess = type >= 16 && type <= 23;
        *marks |= unit[2] & 0x80 ? kOpens | kPicture | kSlice | (randomAccess ? kKey : 0) : kStarts | kSlice;
    }
    if ((type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) || (type >= 48 && type <= 55))
        *marks |= kOpens;
    return true;
}

bool MarkUnit(ScannedCodec codec, const uint8_t* unit, size_t size, uint8_t* marks) {
    switch (codec) {
        case ScannedCodec::kMpegVideo:
            return MarkMpeg(unit, size, marks);
        case ScannedCodec::kH264:
            return MarkH264(unit, size, marks);
        case ScannedCodec::kHevc:
            return MarkHevc(unit, size, marks);
    }
    return false;
}

// The access units of a stream, from its marked units in order. A unit opens one at a header, parameter
// set or SEI after the picture before's slices (an MPEG picture start code among them), or at a slice
// that starts a picture after another's.
class UnitSplitter {
  public:
    void Take(const MarkedUnit& unit) {
        const uint8_t marks = unit.marks;
        if (((marks & kOpens) && (!started_ || afterPicture_)) || ((marks & kStarts) && !started_)) {
            unitStart_ = unit.position;
            started_ = true;
            afterPicture_ = false;
            unitKey_ = false;
        }
        if (marks & kRecovery) unitKey_ = true;
        if (marks & kPicture) {
            if ((marks & kKey) || unitKey_) scan_.keys.push_back({unitStart_, scan_.pictures});
            ++scan_.pictures;
        }
        if ((marks & kSlice) && (!(marks & kAfterPictures) || scan_.pictures > 0)) afterPicture_ = true;
    }
    const StartCodeScan& Scan() const { return scan_; }

  private:
    StartCodeScan scan_;
    bool started_ = false;
    bool afterPicture_ = false;  // a slice of the unit's picture came
    bool unitKey_ = false;
    int64_t unitStart_ = 0;
};

// Where the next start code (00 00 01) from `at` starts, its 01 before `limit`; `limit` where none does.
// Sixteen places are tried at once: where none starts one, the search goes on sixteen bytes on.
size_t NextStartCode(const uint8_t* bytes, size_t at, size_t limit) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    while (at + sizeof(Bytes) + 2 <= limit) {
        Bytes first, second, third;
        std::memcpy(&first, bytes + at, sizeof first);
        std::memcpy(&second, bytes + at + 1, sizeof second);
        std::memcpy(&third, bytes + at + 2, sizeof third);
        const auto starts = (first == 0) & (second == 0) & (third == 1);
        uint64_t halves[2];
        std::memcpy(halves, &starts, sizeof halves);
        if ((halves[0] | halves[1]) == 0) {
            at += sizeof(Bytes);
            continue;
        }
        break;
    }
    for (; at + 3 <= limit; ++at)
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1) return at;
    return limit;
}

// The marked units whose start codes start in [from, to), read in blocks from `from` to the look-ahead
// past `to`, each block's last bytes kept for the next one's start so that every start code is taken with
// the look-ahead after it. A unit that changes nothing the one before did not (a picture's further
// slices) is left out. False: the stream is refused, its bytes do not read, or `stop` was set.
bool MarkStretch(MediaByteSource* source, ScannedCodec codec, int64_t from, int64_t to,
                 const std::atomic<bool>& stop, std::vector<uint8_t>& block, std::vector<MarkedUnit>* units) {
    const int64_t readEnd = to > INT64_MAX - kLookAhead - 3 ? INT64_MAX : to + kLookAhead + 3;
    int64_t base = from;  // the stream position of block[0]
    size_t kept = 0;
    for (bool ended = false; !ended;) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const int64_t at = base + int64_t(kept);
        const int want = int(std::min<int64_t>(kBlockBytes, readEnd - at));
        const int read = want > 0 ? source->ReadAt(at, block.data() + kept, want) : 0;
        if (read < 0) return false;
        ended = read == 0 || at + read >= readEnd;
        const size_t filled = kept + size_t(read);
        // Start codes whose look-ahead lies within the block are taken now; the rest with the next block.
        const size_t limit = ended ? filled : filled > size_t(kLookAhead) ? filled - size_t(kLookAhead) : 0;
        for (size_t code = NextStartCode(block.data(), 0, limit); code < limit && base + int64_t(code) < to;
             code = NextStartCode(block.data(), code + 3, limit)) {
            const size_t unit = code + 3;
            MarkedUnit marked{base + int64_t(code), 0};
            if (!MarkUnit(codec, block.data() + unit, std::min(filled - unit, size_t(kLookAhead)),
                          &marked.marks))
                return false;
            const bool repeats =
                !units->empty() && units->back().marks == marked.marks && !(marked.marks & kPicture);
            if (marked.marks != 0 && !repeats) units->push_back(marked);
        }
        // The start code whose 01 lies at the limit keeps its zeros.
        const size_t keepFrom = ended ? filled : limit >= 2 ? limit - 2 : 0;
        kept = filled - keepFrom;
        std::memmove(block.data(), block.data() + keepFrom, kept);
        base += int64_t(keepFrom);
    }
    return true;
}

}  // namespace

// A stream of known size whose bytes read at offsets from several threads is marked in stretches at once,
// a thread for each of up to as many processors as there are; the units are then split in order.
bool ScanStartCodes(MediaByteSource* source, ScannedCodec codec, StartCodeScan* scan, int64_t stretchBytes) {
    const int64_t size = source->Size();
    const bool stretched = size > stretchBytes && stretchBytes > 0 && source->ConcurrentReads();
    const int64_t stretches = stretched ? (size + stretchBytes - 1) / stretchBytes : 1;
    std::vector<std::vector<MarkedUnit>> units(static_cast<size_t>(stretches));
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        std::vector<uint8_t> block(size_t(kBlockBytes + kLookAhead + 2));
        for (int64_t i = next++; i < stretches; i = next++) {
            const int64_t from = stretched ? i * stretchBytes : 0;
            const int64_t to = stretched ? std::min(size, from + stretchBytes) : INT64_MAX;
            if (!MarkStretch(source, codec, from, to, failed, block, &units[size_t(i)])) failed = true;
        }
    };
    const int64_t helpers =
        std::min<int64_t>(std::min<unsigned>(std::thread::hardware_concurrency(), kMostScanThreads),
                          stretches) -
        1;
    std::vector<std::thread> threads;
    for (int64_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    if (failed) return false;
    UnitSplitter splitter;
    for (const std::vector<MarkedUnit>& stretch : units)
        for (const MarkedUnit& unit : stretch) splitter.Take(unit);
    *scan = splitter.Scan();
    return true;
}
