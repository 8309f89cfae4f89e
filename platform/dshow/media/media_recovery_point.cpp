// Recovery points of H.264 packets.
#include "platform/dshow/media/media_recovery_point.h"

#include <algorithm>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_nal_bits.h"

namespace {

constexpr int kIdrSlice = 5;
constexpr int kSupplementalInfo = 6;
constexpr int kRecoveryPointMessage = 6;

// A message's type or size: bytes of 0xFF summed, then the last; false past the unit's end.
bool MessageNumber(NalBits& reader, size_t* value) {
    *value = 0;
    for (int byte = 0xFF; byte == 0xFF;) {
        if (!reader.Byte(&byte) || *value > reader.Left() * 0xFF) return false;
        *value += size_t(byte);
    }
    return true;
}

}  // namespace

int SeiRecoveryFrames(const uint8_t* nal, size_t size) {
    if (size == 0) return -1;
    NalBits reader(nal + 1, size - 1);
    size_t type = 0, length = 0;
    while (reader.Left() > 1 && MessageNumber(reader, &type) && MessageNumber(reader, &length)) {
        int frames = 0;
        if (type == kRecoveryPointMessage) return reader.Golomb(&frames) ? frames : -1;
        if (length > reader.Left()) return -1;
        reader.Skip(length);
    }
    return -1;
}

namespace {

// The verdict of one NAL unit; -1 for one that tells nothing.
int NalVerdict(const uint8_t* nal, size_t size) {
    if (size == 0) return -1;
    const int type = nal[0] & 0x1F;
    if (type == kIdrSlice) return 0;
    return type == kSupplementalInfo ? SeiRecoveryFrames(nal, size) : -1;
}

// Calls `take` on each NAL unit of a packet stored with length prefixes of `prefix` bytes, or (0) with
// start codes; stops where `take` returns true.
template <typename Take>
void EachNal(const uint8_t* data, size_t size, int prefix, Take take) {
    if (prefix > 0) {
        for (size_t at = 0; at + size_t(prefix) <= size;) {
            size_t length = 0;
            for (int i = 0; i < prefix; ++i) length = length << 8 | data[at + i];
            at += size_t(prefix);
            if (length > size - at || take(data + at, length)) return;
            at += length;
        }
        return;
    }
    size_t start = SIZE_MAX;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        if (start != SIZE_MAX) {
            size_t end = i;
            while (end > start && data[end - 1] == 0) --end;
            if (take(data + start, end - start)) return;
        }
        start = i + 3;
        i += 2;
    }
    if (start != SIZE_MAX && start < size) take(data + start, size - start);
}

}  // namespace

int RecoveryFrames(const AVCodecParameters* stream, const AVPacket* packet) {
    if (stream->codec_id != AV_CODEC_ID_H264 || !packet->data || packet->size <= 0) return 0;
    // An avcC record (first byte 1) names the length prefixes' size; without one the units have start codes.
    const bool lengthPrefixed = stream->extradata_size >= 5 && stream->extradata[0] == 1;
    const int prefix = lengthPrefixed ? (stream->extradata[4] & 3) + 1 : 0;
    int verdict = -1;
    EachNal(packet->data, size_t(packet->size), prefix, [&](const uint8_t* nal, size_t size) {
        verdict = NalVerdict(nal, size);
        return verdict >= 0;
    });
    return verdict;
}

void LandingRefresh::Land(const AVCodecParameters* stream, const AVPacket* packet) {
    sent_ = 1;
    given_ = 0;
    whole_ = RecoveryFrames(stream, packet) > 0 ? kUntold : 0;
}

// The first key packet after a gradual refresh's landing tells where the pictures are whole: where its own
// refresh ends, or where it is (a key packet that tells no refresh, as a landing on it would take it).
void LandingRefresh::Sent(const AVCodecParameters* stream, const AVPacket* packet) {
    if (whole_ == kUntold) {
        const int frames = RecoveryFrames(stream, packet);
        if (frames >= 0 || (packet->flags & AV_PKT_FLAG_KEY)) whole_ = sent_ + std::max(frames, 0);
    }
    ++sent_;
}
