// Any bytes given to DirectShow's file source as a movie file: the demuxing and decoding reader refuses
// them or opens them, and then hands out units in either frame layout, seeks, and goes on; every unit
// has the size its track promises. Seeds (make_movie_file_corpus.sh): the MPEG-1 and MPEG-4 clips with and
// without sound, a picture, the sound clip in Matroska and in an MP4 indexed at its front, that MP4 and
// the program stream cut short, and the program stream with a byte of every packet changed.
#include <cstdint>
#include <cstdlib>

#include "platform/dshow/media_file_reader.h"

namespace {

constexpr int kMostUnits = 200;
// Reading stops after this many bytes of units: a damaged header can promise frames of 16 million pixels.
constexpr size_t kMostBytes = size_t(32) << 20;

void Check(bool holds) {
    if (!holds) std::abort();
}

// Reads up to `count` units; each frame is one whole DIB of the track's size, each piece of sound whole
// sample frames of at most a piece.
void Read(MediaFileReader& reader, int count) {
    const MediaFileInfo& info = reader.Info();
    MediaUnit unit;
    size_t bytes = 0;
    for (int i = 0; i < count && bytes < kMostBytes && reader.Next(&unit); ++i) {
        bytes += unit.bytes.size();
        if (unit.video) {
            Check(info.hasVideo);
            Check(unit.bytes.size() ==
                  size_t(MediaFileReader::RowBytes(reader.Layout(), info.width)) * info.height);
        } else {
            const size_t frame = 2 * size_t(info.channels);
            Check(info.hasSound && unit.bytes.size() % frame == 0);
            Check(unit.bytes.size() <= frame * kMediaSoundPieceFrames);
        }
        Check(unit.stop >= unit.start);
    }
}

void Play(const uint8_t* data, size_t size, FrameLayout layout) {
    std::unique_ptr<MediaFileReader> reader;
    if (FAILED(MediaFileReader::Open(MemoryBytes(data, size), &reader))) return;
    Check(reader->Info().hasVideo || reader->Info().hasSound);
    reader->SetFrameLayout(layout);
    reader->SetSoundLead(2000000);
    Read(*reader, kMostUnits);
    reader->Seek(REFERENCE_TIME(size % 5) * 1000000);
    Read(*reader, kMostUnits / 4);
    reader->SetWantedTracks(false, true);
    reader->Seek(0);
    Read(*reader, kMostUnits / 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Play(data, size, FrameLayout::kRgb32);
    Play(data, size, FrameLayout::kRgb24);
    return 0;
}
