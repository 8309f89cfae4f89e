// Stamps of an Ogg file read from its pages' headers.
#include "platform/dshow/media/media_ogg_pages.h"

#include <algorithm>
#include <cstring>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_first_stamps.h"

namespace {

// The fixed header fields before the lacing table: capture pattern, version, flags, granule
// position (8 bytes), serial (4), sequence, checksum, and the segment count at byte 26.
constexpr int kHeaderBytes = 27;
// The header flag bit that marks a stream's first page.
constexpr uint8_t kFirstPage = 2;
// A granule position of -1 in a header means no packet ends on the page.
constexpr int64_t kNoGranule = -1;
// FindPage reads windows 3 bytes longer than this, so that a capture pattern at a window's last
// start is read whole.
constexpr int kSearchBytes = 4096;
// An identification header is read this far: Theora's tells its key frame shift in bytes 40 and 41.
constexpr int kIdentificationBytes = 42;

struct OggPage {
    int64_t position = 0;
    int64_t body = 0;  // where the body starts
    int64_t next = 0;  // where the next page starts
    uint8_t flags = 0;
    int64_t granule = kNoGranule;
    uint32_t serial = 0;
    int ended = 0;  // packets that end on it
};

// The last byte is the most significant: {0x01, 0x02} with count 2 gives 0x0201.
uint64_t LittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// Reads a file's bytes at places, at most a budget of them in all.
class PageReader {
  public:
    // One budget serves every ReadAt of this reader, so each Page and FindPage call spends from
    // it.
    PageReader(MediaByteSource* source, int64_t budget)
        : source_(source), size_(source->Size()), left_(budget) {}

    int64_t Size() const { return size_; }

    bool ReadAt(int64_t position, uint8_t* to, int bytes) {
        // The budget is charged once the seek succeeds, even where the reads that follow fail.
        if (bytes > left_ || position < 0 || source_->Seek(position, SEEK_SET) != position) return false;
        left_ -= bytes;
        // Read may give fewer bytes than asked, so it is called until all have come.
        for (int read = 0; read < bytes;) {
            const int got = source_->Read(to + read, bytes - read);
            if (got <= 0) return false;
            read += got;
        }
        return true;
    }

    // The page whose header starts at `position`; false where none does.
    bool Page(int64_t position, OggPage* page) {
        uint8_t header[kHeaderBytes];
        uint8_t lacing[255];
        if (!ReadAt(position, header, kHeaderBytes) || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0)
            return false;
        const int segments = header[26];
        if (!ReadAt(position + kHeaderBytes, lacing, segments)) return false;
        int64_t body = 0;
        // A body is the sum of its lacing values, at most 255 * 255 bytes.
        for (int i = 0; i < segments; ++i) body += lacing[i];
        page->position = position;
        page->body = position + kHeaderBytes + segments;
        page->next = page->body + body;
        page->flags = header[5];
        page->granule = int64_t(LittleEndian(header + 6, 8));
        page->serial = uint32_t(LittleEndian(header + 14, 4));
        // A lacing value below 255 ends a packet; 255 carries it on, so 255, 255, 10 is one packet
        // of 520 bytes and ended is 1.
        page->ended =
            int(std::count_if(lacing, lacing + segments, [](uint8_t value) { return value < 255; }));
        // The fields are filled even where the body runs past the file's end.
        return page->next <= size_;
    }

    // The first page from `position` on whose next page follows it (or that ends the file).
    bool FindPage(int64_t position, OggPage* page) {
        uint8_t bytes[kSearchBytes + 3];
        for (int64_t at = position; at < size_;) {
            const int count = int(std::min<int64_t>(kSearchBytes + 3, size_ - at));
            // A tail of fewer than 4 bytes cannot hold a capture pattern.
            if (count < 4 || !ReadAt(at, bytes, count)) return false;
            for (int i = 0; i + 4 <= count; ++i) {
                OggPage next;
                if (std::memcmp(bytes + i, "OggS", 4) != 0 || !Page(at + i, page)) continue;
                // A pattern inside packet data is passed over unless a page header also starts
                // where its body ends.
                if (page->next == size_ || Page(page->next, &next)) return true;
            }
            // Windows of 4099 bytes try starts 0 to 4095 and the next begins at 4096, so each
            // start is tried once.
            at += kSearchBytes;
        }
        return false;
    }

  private:
    MediaByteSource* source_;
    int64_t size_;
    int64_t left_;
};

// The track's granule position as a stamp of its stream: Theora's frame, or a sample count.
int64_t GranuleStamp(const OggPageTrack& track, int64_t granule) {
    // Vorbis and Opus granules are already sample counts.
    if (!track.frames) return granule;
    const uint64_t position = uint64_t(granule);
    // With keyShift 6, granule 453 splits into key 7 and since 5: stamp 12, or 13 where
    // keyFromZero.
    const uint64_t key = position >> track.keyShift;
    const uint64_t since = position & ((uint64_t(1) << track.keyShift) - 1);
    return int64_t(std::min<uint64_t>(key + since + (track.keyFromZero ? 1 : 0), INT64_MAX / 2));
}

// What the identification header at the start of a stream's first packet tells of its granules.
bool LearnGranules(const uint8_t* header, OggPageTrack* track) {
    constexpr int kVorbisHeaders = 3, kOpusHeaders = 2, kTheoraHeaders = 3;
    if (std::memcmp(header, "\x01vorbis", 7) == 0 || std::memcmp(header, "OpusHead", 8) == 0) {
        // Only "\x01vorbis" starts with byte 1; "OpusHead" starts with 'O'.
        track->headers = header[0] == 1 ? kVorbisHeaders : kOpusHeaders;
        return true;
    }
    if (std::memcmp(header, "\x80theora", 7) != 0) return false;
    track->headers = kTheoraHeaders;
    const uint32_t version = uint32_t(header[7]) << 16 | uint32_t(header[8]) << 8 | header[9];
    track->frames = true;
    track->keyFromZero = version < 0x030201;
    // The shift is 5 bits: the low 2 of byte 40, then the top 3 of byte 41; bytes 0x01 and 0x80
    // give 12.
    track->keyShift = (header[40] & 3) << 3 | header[41] >> 5;
    return true;
}

// The demuxer numbers an Ogg file's streams in the order their first pages come.
const AVStream* StreamOf(const AVFormatContext* format, int order) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->id == order) return format->streams[i];
    return nullptr;
}

}  // namespace

bool ReadOggPageTracks(MediaByteSource* source, const AVFormatContext* format, const StreamTrack& trackOf,
                       std::vector<OggPageTrack>* tracks) {
    constexpr int64_t kFirstPagesBytes = int64_t(1) << 20;
    tracks->clear();
    if (!format->iformat || !format->iformat->name || std::strcmp(format->iformat->name, "ogg") != 0)
        return false;
    PageReader reader(source, kFirstPagesBytes);
    OggPage page;
    int order = 0;
    // Pages are walked back to back from offset 0 while each is a stream's first page; order
    // counts every one, including streams skipped below, so it stays in step with the demuxer's
    // numbering.
    for (int64_t at = 0; reader.Page(at, &page) && (page.flags & kFirstPage); at = page.next, ++order) {
        const AVStream* stream = StreamOf(format, order);
        const int track = stream ? trackOf(stream) : -1;
        if (track < 0) continue;
        OggPageTrack pageTrack;
        pageTrack.serial = page.serial;
        pageTrack.track = track;
        pageTrack.stream = stream;
        uint8_t header[kIdentificationBytes] = {};
        // The read stops at the page body's end; fewer than 8 bytes cannot hold a codec tag.
        const int bytes = int(std::min<int64_t>(kIdentificationBytes, page.next - page.body));
        // One unknown codec, or a Theora header shorter than 42 bytes, fails the whole call.
        if (bytes < 8 || !reader.ReadAt(page.body, header, bytes) || !LearnGranules(header, &pageTrack) ||
            (pageTrack.frames && bytes < kIdentificationBytes))
            return false;
        tracks->push_back(pageTrack);
    }
    int told = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (trackOf(format->streams[i]) >= 0) ++told;
    // With two streams given tracks but only one first page found, the sizes differ and this is
    // false.
    return told > 0 && int(tracks->size()) == told;
}

void JudgeOggGranules(MediaByteSource* source, const std::vector<OggPageTrack>& pageTracks,
                      bool (&untimed)[kTimelineTracks]) {
    constexpr int64_t kJudgedBytes = int64_t(1) << 20;
    struct Granules {
        int packets = 0;  // of the stream, ended so far
        int pages = 0;    // judged: data pages whose granule is told
        int onward = 0;   // of them, those whose granule goes on from the page before
        int64_t last = 0;
    };
    std::vector<Granules> granules(pageTracks.size());
    // With no tracks, all_of is true at once and no page is read.
    const auto enough = [&] {
        return std::all_of(granules.begin(), granules.end(),
                           [](const Granules& track) { return track.pages >= kFirstStampsJudged; });
    };
    PageReader reader(source, kJudgedBytes);
    OggPage page;
    for (int64_t at = 0; !enough() && at < reader.Size() && reader.Page(at, &page); at = page.next) {
        const auto own = std::find_if(pageTracks.begin(), pageTracks.end(),
                                      [&](const OggPageTrack& track) { return track.serial == page.serial; });
        if (own == pageTracks.end()) continue;
        Granules& track = granules[size_t(own - pageTracks.begin())];
        // Header packets are counted as well, so that headers can be compared with the count.
        track.packets += page.ended;
        // For Vorbis, with 3 headers, a page ending packets 2 and 3 brings packets to 3 and is
        // skipped; a page ending a fourth packet is judged.
        if (page.granule == kNoGranule || page.ended == 0 || track.packets <= own->headers) continue;
        const int64_t stamp = GranuleStamp(*own, page.granule);
        track.onward += track.pages > 0 && stamp > track.last;
        track.pages++;
        track.last = stamp;
    }
    for (size_t i = 0; i < pageTracks.size(); ++i) {
        // Ten judged pages give 9 steps; onward 2 (6 < 9) marks the track untimed, onward 3 (9,
        // not < 9) does not.
        const int steps = granules[i].pages - 1;
        const int track = pageTracks[i].track;
        if (steps > 0 && 3 * granules[i].onward < steps && track >= 0 && track < kTimelineTracks)
            untimed[track] = true;
    }
}

StampProbe ProbeOggPages(MediaByteSource* source, int64_t position,
                         const std::vector<OggPageTrack>& pageTracks, int tracks,
                         const MediaTimeline& timeline, int64_t bytes) {
    StampProbe probe;
    probe.position = probe.end = position;
    PageReader reader(source, bytes);
    AVPacket* packet = ffmpeg::av_packet_alloc();
    OggPage page;
    // Where allocation fails or no page is found, the probe comes back with end at position.
    bool found = packet && reader.FindPage(position, &page);
    for (; found && !probe.foreign; found = page.next < reader.Size() && reader.Page(page.next, &page)) {
        if (page.flags & kFirstPage) {
            probe.foreign = true;
            break;
        }
        const auto own = std::find_if(pageTracks.begin(), pageTracks.end(),
                                      [&](const OggPageTrack& track) { return track.serial == page.serial; });
        // Pages skipped here are still followed, so the walk goes on to the next page.
        if (own == pageTracks.end() || own->track >= tracks || page.granule == kNoGranule) continue;
        packet->pts = packet->dts = GranuleStamp(*own, page.granule);
        packet->pos = page.position;
        probe.end = std::max(probe.end, page.next);
        // This result ends the loop once this page's stamp has been taken.
        probe.foreign = timeline.DropUntold(own->track, own->stream, packet);
        TakeFirstStamp(&probe, own->track, own->stream, packet);
        if (EveryTrackTold(probe, tracks)) break;
    }
    ffmpeg::av_packet_free(&packet);
    return probe;
}
