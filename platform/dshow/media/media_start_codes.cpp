// A scan of a video elementary stream's start codes.
#include "platform/dshow/media/media_start_codes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/dshow/media/media_nal_bits.h"
#include "platform/dshow/media/media_recovery_point.h"

namespace {

constexpr int64_t kBlockBytes = int64_t(1) << 20;
// The bytes after a start code a unit's kind is told by (an H.264 sequence parameter set's fields the
// furthest): a start code is taken once this many bytes after it are read, or the stream ends.
constexpr int64_t kLookAhead = 256;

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

// The access units of a stream, from its start codes in order.
class UnitSplitter {
  public:
    explicit UnitSplitter(ScannedCodec codec) : codec_(codec) {}

    // A unit whose start code ends at `position`; `unit` its bytes from there (at least the look-ahead,
    // unless the stream ends first). False: the stream is refused.
    bool Take(int64_t position, const uint8_t* unit, size_t size) {
        switch (codec_) {
            case ScannedCodec::kMpegVideo:
                return TakeMpeg(position, unit, size);
            case ScannedCodec::kH264:
                return TakeH264(position, unit, size);
            case ScannedCodec::kHevc:
                return TakeHevc(position, unit, size);
        }
        return false;
    }
    const StartCodeScan& Scan() const { return scan_; }

  private:
    // Each picture is a unit of the parser's from the first header or picture start code after the
    // picture before's slices.
    bool TakeMpeg(int64_t position, const uint8_t* unit, size_t size) {
        constexpr uint8_t kPicture = 0x00, kSequence = 0xB3, kGroup = 0xB8, kExtension = 0xB5;
        if (size < 1) return true;
        const uint8_t code = unit[0];
        const bool slice = code >= 0x01 && code <= 0xAF;
        if ((code == kPicture || code == kSequence || code == kGroup) && (!started_ || afterPicture_)) {
            unitStart_ = position;
            started_ = true;
            afterPicture_ = false;
        }
        if (code == kPicture && size >= 3) {
            if ((unit[2] >> 3 & 7) == 1) scan_.keys.push_back({unitStart_, scan_.pictures});
            ++scan_.pictures;
        }
        if (code == kExtension && size >= 4 && unit[1] >> 4 == 8 && (unit[3] & 3) != 3) return false;
        if (slice && scan_.pictures > 0) afterPicture_ = true;
        return true;
    }

    // An access unit starts at an access unit delimiter, parameter set or SEI after a picture's slices,
    // or at a slice that starts a picture (at macroblock 0) after another's.
    bool TakeH264(int64_t position, const uint8_t* unit, size_t size) {
        constexpr int kSlice = 1, kIdr = 5, kSei = 6, kSequenceSet = 7, kDelimiter = 9;
        if (size < 2) return true;
        const int type = unit[0] & 0x1F;
        const bool slice = type == kSlice || type == kIdr;
        const bool prefix = type == kSei || type == kSequenceSet || type == 8 || type == kDelimiter ||
                            (type >= 14 && type <= 18);
        const bool firstSlice = slice && (unit[1] & 0x80);
        if (type == kSequenceSet && !FramesOnly(unit, size)) return false;
        if ((prefix && (afterPicture_ || !started_)) || (firstSlice && afterPicture_) ||
            (slice && !started_)) {
            OpenUnit(position);
        }
        if (type == kSei && SeiRecoveryFrames(unit, size) >= 0) unitKey_ = true;
        if (firstSlice) {
            unitKey_ = unitKey_ || type == kIdr;
            if (unitKey_) scan_.keys.push_back({unitStart_, scan_.pictures});
            ++scan_.pictures;
        }
        if (slice) afterPicture_ = true;
        return true;
    }

    // HEVC the same, its units' kinds in the first byte's upper bits, a random access point (16-23) key.
    bool TakeHevc(int64_t position, const uint8_t* unit, size_t size) {
        if (size < 3) return true;
        const int type = unit[0] >> 1 & 0x3F;
        const bool slice = type <= 31;
        const bool prefix = (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) ||
                            (type >= 48 && type <= 55);
        const bool firstSlice = slice && (unit[2] & 0x80);
        if ((prefix && (afterPicture_ || !started_)) || (firstSlice && afterPicture_) || (slice && !started_))
            OpenUnit(position);
        if (firstSlice) {
            if (type >= 16 && type <= 23) scan_.keys.push_back({unitStart_, scan_.pictures});
            ++scan_.pictures;
        }
        if (slice) afterPicture_ = true;
        return true;
    }

    void OpenUnit(int64_t position) {
        unitStart_ = position;
        started_ = true;
        afterPicture_ = false;
        unitKey_ = false;
    }

    ScannedCodec codec_;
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

}  // namespace

// The stream is read in blocks, each block's last bytes kept for the next one's start, so that every
// start code is taken with the look-ahead after it.
bool ScanStartCodes(MediaByteSource* source, ScannedCodec codec, StartCodeScan* scan) {
    UnitSplitter splitter(codec);
    std::vector<uint8_t> block(size_t(kBlockBytes + kLookAhead + 2));
    if (source->Seek(0, SEEK_SET) != 0) return false;
    int64_t base = 0;  // the stream position of block[0]
    size_t kept = 0;
    for (bool ended = false; !ended;) {
        const int read = source->Read(block.data() + kept, int(kBlockBytes));
        if (read < 0) return false;
        ended = read == 0;
        const size_t filled = kept + size_t(read);
        // Start codes whose look-ahead lies within the block are taken now; the rest with the next block.
        const size_t limit = ended ? filled : filled > size_t(kLookAhead) ? filled - size_t(kLookAhead) : 0;
        for (size_t code = NextStartCode(block.data(), 0, limit); code < limit;
             code = NextStartCode(block.data(), code + 3, limit)) {
            const size_t unit = code + 3;
            const size_t look = std::min(filled - unit, size_t(kLookAhead));
            if (!splitter.Take(base + int64_t(code), block.data() + unit, look)) return false;
        }
        // The start code whose 01 lies at the limit keeps its zeros.
        const size_t from = ended ? filled : limit >= 2 ? limit - 2 : 0;
        kept = filled - from;
        std::memmove(block.data(), block.data() + from, kept);
        base += int64_t(from);
    }
    *scan = splitter.Scan();
    return true;
}
