// Any bytes given to DirectShow's file source as a movie file: the demuxing and decoding reader refuses
// them or opens them, read whole or looked across as a large file is, and then hands out units in either
// frame layout, seeks, and goes on; every unit has the size its track promises. Seeds
// (make_movie_file_corpus.sh): the MPEG-1 and MPEG-4 clips with and without sound, a picture, files whose
// time stamps jump (program streams of two clips joined, one stamp or every stamp moved hours ahead, forty
// one-frame clips joined; two transport streams with sound joined; two Ogg links chained, an Ogg granule
// position thousands of years out), the numbered clips of every container and the damaged ones (an Ogg
// granule position 2^63-1 or lost, picture stamps stepping back and forth), the sound clip in Matroska and in
// an MP4 indexed at its front, that MP4 and the program stream cut short, the program stream with a byte of
// every packet changed, and a program stream whose header promises a picture of 4089 x 4079.
#include <cstdint>
#include <cstdlib>

#include "platform/dshow/media/media_file_reader.h"

namespace {

constexpr int kMostUnits = 200;
// The pixels of the frames one input may have decoded. A damaged header can promise frames of 16 million
// pixels, which the reader takes (up to 4096 x 4096), and one such frame costs half a second to decode and
// convert, seconds under the sanitizers: a fuzz run that spends its time on a few giant frames finds
// nothing else. Besides the frames it hands out, the reader may hold up to kFramesAhead decoded while it
// waits for sound, and drops them at a seek: each read counts them too. A track whose frames do not fit
// is not decoded; its file is still opened (headers parsed, the track accepted or refused) and sought,
// and its sound read.
constexpr int64_t kMostPixels = int64_t{1} << 21;
constexpr int64_t kFramesAhead = 64;

void Check(bool holds) {
    if (!holds) std::abort();
}

// Reads up to `count` units; each frame is one whole DIB of the track's size, each piece of sound whole
// sample frames of at most a piece. The frames come out of `pixels`, the input's budget; past it, the
// sound alone is read.
void Read(MediaFileReader& reader, int count, int64_t* pixels) {
    const MediaFileInfo& info = reader.Info();
    const int64_t framePixels = int64_t(info.width) * info.height;
    MediaUnit unit;
    for (int i = 0; i < count; ++i) {
        if (framePixels * kFramesAhead > *pixels) reader.SetWantedTracks(false, true);
        if (!reader.Next(&unit)) break;
        if (unit.video) {
            *pixels -= framePixels;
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
    *pixels -= framePixels * kFramesAhead;
}

// Bounds that look the input across on open where its stamps may jump (a tail of a thirty-second of it,
// growing up to a quarter, 16 places between, a stretch where they disagree halved down to a 128th of it),
// and find a seek's landings in the tenth of a second before it first.
MediaOpenBounds LookedAcross(size_t size) {
    MediaOpenBounds bounds;
    bounds.firstTailBytes = int64_t(size / 32) + 1;
    bounds.tailBytes = int64_t(size / 4) + 1;
    bounds.wholeBytes = 0;
    bounds.landingWindow = 1000000;
    bounds.stretchBytes = int64_t(size / 128) + 1;
    return bounds;
}

void Play(const uint8_t* data, size_t size, FrameLayout layout, const MediaOpenBounds& bounds,
          int64_t* pixels) {
    std::unique_ptr<MediaFileReader> reader;
    if (FAILED(MediaFileReader::Open(MemoryBytes(data, size), &reader, bounds))) return;
    Check(reader->Info().hasVideo || reader->Info().hasSound);
    reader->SetFrameLayout(layout);
    reader->SetSoundLead(2000000);
    Read(*reader, kMostUnits, pixels);
    reader->Seek(REFERENCE_TIME(size % 5) * 1000000);
    Read(*reader, kMostUnits / 4, pixels);
    reader->SetWantedTracks(false, true);
    reader->Seek(0);
    Read(*reader, kMostUnits / 4, pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    int64_t pixels = kMostPixels;
    Play(data, size, FrameLayout::kRgb32, MediaOpenBounds(), &pixels);
    Play(data, size, FrameLayout::kRgb24, LookedAcross(size), &pixels);
    return 0;
}
