// The look across a movie file.
#include "platform/dshow/media/media_file_look.h"

#include <algorithm>
#include <string>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_avi_index.h"
#include "platform/dshow/media/media_cut_short.h"
#include "platform/dshow/media/media_ogg_pages.h"
#include "platform/dshow/media/media_start_codes.h"

namespace {

// A length a header states stands no further than this beyond where the file's tracks end: further, the
// header is damaged (an Ogg page's granule position thousands of years out).
constexpr REFERENCE_TIME kLongestStatedExcess = 10000000;
// A seek in a file looked across reads this far beyond the position for the sound that follows the
// landings before it, where sound is wanted.
constexpr REFERENCE_TIME kLandingReach = 10000000;
// What is read at each place a file is looked across from, at most: a picture's packets and more.
constexpr int64_t kProbeBytes = int64_t(1) << 20;
// A file looked across whose places disagree in more stretches than this is read whole: halving each
// costs more than reading it.
constexpr int kMostPassedStretches = 8;
// A file's tail is read further back until each track has at least this many packets in it.
constexpr int64_t kTailPackets = 8;
// A second demuxer of the file reads at most this many packets from its start before it goes elsewhere.
constexpr int kMostFirstPackets = 1024;

// How many times longer the next tail is read, the track with fewest packets having had `fewest`: so many
// that it would have them all at the same rate, at least twice and at most four times (a track with none).
int64_t TailGrowth(int64_t fewest) {
    return fewest <= 0 ? 4 : std::clamp<int64_t>((kTailPackets + fewest - 1) / fewest, 2, 4);
}

// The last of a stream's index entries whose packet the file holds whole (-1: none); `cut`: the index
// places some beyond the file's end.
int LastStoredEntry(AVStream* stream, int64_t size, bool* cut) {
    for (int i = ffmpeg::avformat_index_get_entries_count(stream) - 1; i >= 0; --i) {
        const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(stream, i);
        if (size < 0 || entry->pos + entry->size <= size) return i;
        *cut = true;
    }
    return -1;
}

}  // namespace

int64_t FileSegment::BytesAt(REFERENCE_TIME time) const {
    const long double rate =
        lastTime > firstTime ? static_cast<long double>(lastBytes - firstBytes) / (lastTime - firstTime) : 0;
    return firstBytes + int64_t(rate * (time - firstTime));
}

MediaFileLook::MediaFileLook(MediaByteSource* source, const MediaFileTracks& tracks, const FileStart& start,
                             const MediaOpenBounds& bounds)
    : source_(source), tracks_(tracks), start_(start), bounds_(bounds) {}

REFERENCE_TIME MediaFileLook::MediaTime(int64_t timestamp, int stream) const {
    return start_.MediaTime(tracks_.Format()->streams[stream], timestamp);
}

// A header's length stands, but where stamps may jump (chained Ogg) only when the pass finds none, and
// never far beyond where the tracks end (a damaged header, or a file cut short); an estimate, or none,
// gives way to where the tracks end. Where stamps should run straight, the tracks' end is learned from the
// demuxer's index of every packet, else from the file's tail. Where they may jump, a file too large to
// read whole is looked across (StraightEnd: a join between places is read by a pass over its stretch
// alone); one that is not, or whose places no such pass puts in line, is read whole by a pass over every
// packet, whose landings are kept for seeking where stamps may jump or some tell none (a
// file looked across finds them on its first seek). The estimate is kept only when the pass reads none of
// the tracks. The pass reads the reader's own demuxer. An AVI's stamps count its chunks from where its
// demuxer starts reading: where its index does not hold every chunk, no tail or place of the file tells its
// times, and the file is read whole.
REFERENCE_TIME MediaFileLook::MeasureLength(MediaDemuxer* own) {
    LearnIndex();
    const AVFormatContext* format = tracks_.Format();
    const MediaTimeline& timeline = start_.timeline;
    const REFERENCE_TIME stated =
        format->duration > 0 ? StreamTimeUnits(format->duration, AV_TIME_BASE_Q) : 0;
    const bool statedByStream =
        stated > 0 && format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    const bool untimed = tracks_.Untimed() || (tracks_.HasVideo() && timeline.Untimed(0)) ||
                         (tracks_.HasSound() && timeline.Untimed(tracks_.HasVideo() ? 1 : 0));
    const bool landings = timeline.FollowsJumps() || untimed;
    seeksOnLandings_ = landings;
    const bool cut = StoredShort(format->iformat, source_);
    const auto heldEnd = [&](REFERENCE_TIME end, bool cut) {
        return !cut && stated <= HeldSum(end, kLongestStatedExcess) ? stated
                                                                    : std::max<REFERENCE_TIME>(end, 0);
    };
    const bool countedFromStart = TellsDecodingOnly(format->iformat) && !indexedWhole_;
    if (statedByStream && !landings && !countedFromStart) {
        REFERENCE_TIME end = 0;
        bool indexCut = cut;
        TracksEnd tail;
        reading_ = FileReading::kIndex;
        if (IndexEnd(&end, &indexCut)) return heldEnd(end, indexCut);
        reading_ = FileReading::kTail;
        if (!TailEnd(MediaDemuxing::kHeader, &tail, nullptr)) {
            reading_ = FileReading::kStated;
            return stated;
        }
        return heldEnd(tail.end, cut);
    }
    REFERENCE_TIME scannedEnd = 0;
    if (untimed && ScanPictures(&scannedEnd)) {
        reading_ = FileReading::kScanned;
        return scannedEnd;
    }
    REFERENCE_TIME straightEnd = 0;
    // A stated length stands for the time line a join has moved no more than for the whole file's pass.
    if (!untimed && !countedFromStart && StraightEnd(&straightEnd)) {
        reading_ = FileReading::kLookedAcross;
        return statedByStream && due_ == LandingsDue::kByStretch ? heldEnd(straightEnd, false)
                                                                 : std::max<REFERENCE_TIME>(straightEnd, 0);
    }
    reading_ = FileReading::kWhole;
    TracksEnd end;
    const bool found = FindTracksEnd(own, source_->Size(), tracks_.Measured(timeline), start_.time, timeline,
                                     landings, &end);
    landings_ = std::move(end.landings);
    if (!found) return stated;
    if (statedByStream && end.jumps == 0) return heldEnd(end.end, cut);
    if (end.packets == 1 && !tracks_.HasSound()) return 0;  // a single picture
    return std::max<REFERENCE_TIME>(end.end, 0);
}

// Whether the demuxer's index holds every packet of the file, with its place and size: an MP4's (and its
// kin's) always; an AVI's where the file has an index (media_avi_index.h) that the demuxer read, each
// track's last chunk with data stored whole in the file being the last its index holds. Without one (a
// recording stopped before it wrote its index, a file cut short, an index whose sizes are damaged) the
// demuxer indexes only the packets it has read. Of an AVI, the empty chunks each track's index lists
// after that chunk are learned too.
void MediaFileLook::LearnIndex() {
    const AVFormatContext* format = tracks_.Format();
    indexedWhole_ = AlwaysIndexesEveryPacket(format->iformat);
    if (!TellsDecodingOnly(format->iformat)) return;
    std::vector<int> streams;
    for (const int stream : {tracks_.VideoStream(), tracks_.SoundStream()})
        if (stream >= 0) streams.push_back(stream);
    std::vector<AviIndexTail> tails;
    if (!ReadAviIndexTails(source_, streams, &tails)) return;
    for (size_t i = 0; i < streams.size(); ++i) {
        AVStream* stream = format->streams[streams[i]];
        bool cut = false;
        const int last = LastStoredEntry(stream, source_->Size(), &cut);
        if ((last < 0 ? -1 : ffmpeg::avformat_index_get_entry(stream, last)->pos) != tails[i].lastChunk)
            return;
        emptyAfter_[tracks_.TrackOf(streams[i])] = tails[i].emptyAfter;
    }
    indexedWhole_ = true;
}

// Where each track's last packet stored whole in the file ends, by the demuxer's index of every packet:
// its decoding time, the time to the packet after it (or, for the last, from the one before), and the
// lead of the presentation seen at the file's start. The last chunk of an AVI's picture track lasts a
// frame (its demuxer stamps picture chunks by their count), and a frame more for each empty chunk after
// it: its picture is held to there (pictureEnd_). `cut`: the index holds packets beyond the file's end.
bool MediaFileLook::IndexEnd(REFERENCE_TIME* end, bool* cut) {
    if (!indexedWhole_) return false;
    const AVFormatContext* format = tracks_.Format();
    const int64_t size = source_->Size();
    bool found = false;
    *end = -kFarthestMediaTime;
    for (const int stream : {tracks_.VideoStream(), tracks_.SoundStream()}) {
        if (stream < 0) continue;
        AVStream* st = format->streams[stream];
        const int count = ffmpeg::avformat_index_get_entries_count(st);
        const int i = LastStoredEntry(st, size, cut);
        if (i < 0) continue;
        const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(st, i);
        const AVIndexEntry* next = i + 1 < count ? ffmpeg::avformat_index_get_entry(st, i + 1) : nullptr;
        const AVIndexEntry* before = i > 0 ? ffmpeg::avformat_index_get_entry(st, i - 1) : nullptr;
        const int track = tracks_.TrackOf(stream);
        const bool chunks = tracks_.IsVideo(track) && TellsDecodingOnly(format->iformat) && !next;
        const int64_t gap = chunks   ? 1 + emptyAfter_[track]
                            : next   ? next->timestamp - entry->timestamp
                            : before ? entry->timestamp - before->timestamp
                                     : 0;
        if (chunks && emptyAfter_[track] > 0) pictureEnd_ = MediaTime(entry->timestamp + gap, stream);
        REFERENCE_TIME length =
            std::clamp<REFERENCE_TIME>(StreamTimeUnits(gap, st->time_base), 0, kLongestTimelineStep);
        if (tracks_.IsVideo(track) && length <= 0) length = tracks_.FrameTime();
        const REFERENCE_TIME lead = start_.timeline.State().lead[track];
        *end = std::max(*end, HeldSum(MediaTime(entry->timestamp, stream), HeldSum(length, lead)));
        found = true;
    }
    return found;
}

// A second demuxer over the file, to read it elsewhere than where the reader stands; null when the file
// has no size, or does not open again. Where the stamps' bits may wrap, it reads the file's first packets
// first, as the reader's own demuxer did: FFmpeg takes the first stamps a demuxer meets as the reference it
// undoes wraps by (a stamp more than a minute below it gains a wrap's worth), and one that started reading
// after a join would take the stamps after it for wrapped where the reader's does not.
std::unique_ptr<MediaDemuxer> MediaFileLook::OpenLook(MediaDemuxing demuxing) const {
    const AVFormatContext* own = tracks_.Format();
    std::unique_ptr<MediaDemuxer> look;
    if (source_->Size() <= 0 || FAILED(MediaDemuxer::Open(source_, own->iformat, &look, demuxing)))
        return nullptr;
    if (own->streams[tracks_.StreamOf(0)]->pts_wrap_bits >= 63) return look;
    const AVFormatContext* format = look->Format();
    AVPacket* packet = ffmpeg::av_packet_alloc();
    if (!packet) return look;
    // A program's streams (a transport stream's) take their reference together, from its first packet.
    bool seen[kTimelineTracks] = {false, tracks_.Count() < 2 || format->nb_programs > 0};
    for (int read = 0; read < kMostFirstPackets && !(seen[0] && seen[1]) && look->Read(packet) >= 0; ++read) {
        const int track = tracks_.LookTrack(format->streams[packet->stream_index]);
        if (track >= 0) seen[track] = true;
        if (track >= 0 && format->nb_programs > 0) seen[0] = true;
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    return look;
}

// A demuxer for a file's tail that reads only the header (`demuxing`), its streams taking what the reader's
// own learned of each track. A stream it meets first in the tail would be probed for its codec, from a
// stretch that may hold no header of it (and, unknown, its packets would come unparsed): it is told the
// codecs.
std::unique_ptr<MediaDemuxer> MediaFileLook::OpenTailLook(MediaDemuxing demuxing) const {
    std::unique_ptr<MediaDemuxer> look = OpenLook(demuxing);
    if (!look) return nullptr;
    AVFormatContext* format = look->Format();
    const AVFormatContext* own = tracks_.Format();
    for (unsigned i = 0; i < format->nb_streams; ++i) tracks_.Adopt(format->streams[i]);
    if (tracks_.HasVideo()) format->video_codec_id = own->streams[tracks_.VideoStream()]->codecpar->codec_id;
    if (tracks_.HasSound()) format->audio_codec_id = own->streams[tracks_.SoundStream()]->codecpar->codec_id;
    return look;
}

// Where the tracks end by the stamps of the file's tail, read by a demuxer of its own that reads only the
// header as `demuxing` says (OpenTailLook): the tail's packets are read ahead and their stamps judged as a
// file's first are, then the pass that finds where tracks end reads them again along a time line that
// starts where they agree. The tail starts small and grows (TailGrowth), up to `tailBytes`
// (MediaOpenBounds), until every track has packets enough in it to tell where it ends, its stamps do not
// jump, and its tracks start together (an Ogg demuxer makes up the stamps of a file's last page read
// alone). `first`: the tail's first stamps.
bool MediaFileLook::TailEnd(MediaDemuxing demuxing, TracksEnd* end, StampProbe* first) const {
    const int64_t size = source_->Size();
    for (int64_t bytes = std::clamp<int64_t>(bounds_.firstTailBytes, 1, bounds_.tailBytes);;
         bytes = std::min(TailGrowth(end->fewest) * bytes, bounds_.tailBytes)) {
        // A demuxer of its own for each tail: one that met a stream first at the file's end does not give
        // its packets after a seek back, nor does one that finds no place by bytes (Matroska's) move.
        const std::unique_ptr<MediaDemuxer> look = OpenTailLook(demuxing);
        if (!look) return false;
        AVFormatContext* format = look->Format();
        int64_t from = std::max<int64_t>(0, size - bytes);
        const TailPlace place = SeekTail(look.get(), bytes, &from);
        if (place == TailPlace::kNone) return false;
        if (place == TailPlace::kEmpty) {  // a longer tail may hold a packet
            if (from == 0 || bytes >= bounds_.tailBytes) return false;
            end->fewest = 0;
            continue;
        }
        MediaTimeline timeline = tracks_.StartTimeline();
        StampProbe tail;
        tail.position = from;
        timeline.Begin(JudgeAhead(look.get(), tracks_, timeline, start_, INT32_MAX, &tail));
        if (first) *first = tail;
        if (!FindTracksEnd(look.get(), size, tracks_.Measured(start_.timeline, format, start_.leads),
                           start_.time, timeline, false, end))
            return false;
        if ((end->fewest >= kTailPackets && end->jumps == 0 && TracksTogether(tail)) ||
            place == TailPlace::kLastKey || from == 0 || bytes >= bounds_.tailBytes)
            return true;
    }
}

// Sends `look` to the file's tail, the last `bytes` on from `from`: by bytes, else to the last key packet
// of its index (moving `from` there) where that lies within a few tails of the end. kEmpty: the tail, found
// by bytes, holds no packet whole; a longer one may. A demuxer that finds no place by bytes (Matroska's)
// reads on from where it stood: a tail that starts far before `from` is no tail.
MediaFileLook::TailPlace MediaFileLook::SeekTail(MediaDemuxer* look, int64_t bytes, int64_t* from) const {
    constexpr int64_t kMostTails = 8;
    const int64_t size = source_->Size();
    AVFormatContext* format = look->Format();
    look->DropAhead();
    AVPacket* packet = ffmpeg::av_packet_alloc();
    if (!packet) return TailPlace::kNone;
    const bool sought = ffmpeg::av_seek_frame(format, -1, *from, AVSEEK_FLAG_BYTE) >= 0;
    const bool read = sought && look->Peek(0, packet) >= 0;
    const bool landed = read && (packet->pos < 0 || packet->pos >= *from - bytes);
    ffmpeg::av_packet_free(&packet);
    if (landed) {
        look->LimitBytes(2 * bytes);
        return TailPlace::kBytes;
    }
    if (sought && !read) return TailPlace::kEmpty;
    look->DropAhead();
    int stream = -1;
    for (unsigned i = 0; i < format->nb_streams && stream < 0; ++i)
        if (tracks_.LookTrack(format->streams[i]) == 0) stream = int(i);
    const int count = stream < 0 ? 0 : ffmpeg::avformat_index_get_entries_count(format->streams[stream]);
    // The entry is copied: a seek may add entries to the index, which moves them.
    const AVIndexEntry* entry =
        count > 0 ? ffmpeg::avformat_index_get_entry(format->streams[stream], count - 1) : nullptr;
    if (!entry) return TailPlace::kNone;
    const AVIndexEntry last = *entry;
    if (last.pos < 0 || size - last.pos > kMostTails * bounds_.tailBytes ||
        ffmpeg::av_seek_frame(format, stream, last.timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return TailPlace::kNone;
    *from = last.pos;
    look->LimitBytes(size - last.pos + bounds_.tailBytes);
    return TailPlace::kLastKey;
}

// Where stamps may jump, a file too large to read whole is looked across: where the stamps of its head,
// of places spread between and of its tail lie on one straight time line (media_stamp_probes.h), and the
// tail's own stamps do not jump, its tracks end where the tail's stamps say. The places between are read
// as the file stores them, unparsed (a parser would read on to the next picture's start), by a demuxer
// that reads no more than the header when it opens; in an Ogg file whose tracks' granules it knows, by
// its pages' headers alone (media_ogg_pages.h). A file whose first stamps are damaged is not looked across:
// its start is not a stamp it tells.
bool MediaFileLook::StraightEnd(REFERENCE_TIME* end) {
    const int64_t size = source_->Size();
    if (size <= bounds_.wholeBytes || size <= 0 || start_.damaged) return false;
    StampProbe last;
    TracksEnd tracksEnd;
    if (!TailEnd(MediaDemuxing::kStreamedHeader, &tracksEnd, &last) || tracksEnd.jumps > 0) return false;
    const MediaTimeline& timeline = start_.timeline;
    const int tracks = tracks_.Count();
    const StreamTrack trackOf = [this](const AVStream* stream) { return tracks_.LookTrack(stream); };
    std::vector<OggPageTrack> pageTracks;
    const bool pages = ReadOggPageTracks(source_, tracks_.Format(), trackOf, &pageTracks);
    const std::unique_ptr<MediaDemuxer> stamps = pages ? nullptr : OpenLook(MediaDemuxing::kStamps);
    if (!pages && !stamps) return false;
    const auto probeAt = [&](int64_t position) {
        return pages ? ProbeOggPages(source_, position, pageTracks, tracks, timeline, kProbeBytes)
                     : ProbeStamps(stamps.get(), position, trackOf, tracks, timeline, kProbeBytes);
    };
    std::vector<StampProbe> probes(1);
    for (int track = 0; track < kTimelineTracks; ++track) {
        probes[0].known[track] = timeline.State().known[track];
        probes[0].time[track] = timeline.State().due[track];
    }
    // The places between lie before the tail as it grew, which the last place starts.
    const int count = std::max(bounds_.probes, 0) + 1;
    for (int i = 1; i < count; ++i) {
        const int64_t position = int64_t(static_cast<long double>(size) * i / count);
        if (position > probes.back().position && position < last.position)
            probes.push_back(probeAt(position));
    }
    if (last.position > probes.back().position) probes.push_back(last);
    REFERENCE_TIME stepBack[kTimelineTracks];
    tracks_.StepBack(stepBack);
    REFERENCE_TIME shift[kTimelineTracks] = {};
    const bool straight = StampsRunStraight(probes, stepBack);
    std::vector<FileSegment> segments;
    if (!straight && !PassJumps(probeAt, probes, shift, &segments)) return false;
    *end = -kFarthestMediaTime;
    for (int track = 0; track < kTimelineTracks; ++track)
        if (tracksEnd.ends[track] > -kFarthestMediaTime)
            *end = std::max(*end, HeldSum(tracksEnd.ends[track], shift[track]));
    due_ = straight ? LandingsDue::kByStretch : LandingsDue::kWhole;
    segments_ = std::move(segments);
    if (!segments_.empty()) {
        segments_.back().lastBytes = size;
        segments_.back().lastTime = std::max(*end, segments_.back().firstTime);
    }
    return true;
}

// Where the places a file is looked across at do not lie on one straight line, each stretch between two
// that disagree (at the rate most stretches go on by) is halved by a place between while one half alone
// disagrees, down to `stretchBytes`, and a pass over it and what its last place read (PassStretch) learns
// the shift its jumps leave. The places within the pass are passed over (one may hold stamps from both
// sides of a jump); those after it go on from that shift. True where every place, shifted so, lies on one
// straight line: `shift` is then the tail's. A file whose places disagree in more stretches is read whole.
bool MediaFileLook::PassJumps(const ProbeAt& probeAt, const std::vector<StampProbe>& probes,
                              REFERENCE_TIME (&shift)[kTimelineTracks],
                              std::vector<FileSegment>* segments) const {
    REFERENCE_TIME stepBack[kTimelineTracks];
    tracks_.StepBack(stepBack);
    const long double rate = TypicalRate(probes);
    const auto agree = [&](const StampProbe& from, const StampProbe& to) {
        return ProbeUsable(from) && ProbeUsable(to) && ProbesAgree(from, to, rate, stepBack);
    };
    const auto shifted = [&](StampProbe probe) {
        for (int track = 0; track < kTimelineTracks; ++track) probe.time[track] += shift[track];
        return probe;
    };
    StampProbe from = probes.front();
    int64_t passedTo = 0;
    bool passed = false;  // the next place after the pass starts the line again
    std::vector<StampProbe> line(1, from);
    segments->assign(1, FileSegment{});
    const auto place = [&](FileSegment* segment, bool first) {
        (first ? segment->firstBytes : segment->lastBytes) = line.back().position;
        (first ? segment->firstTime : segment->lastTime) = line.back().time[0] - start_.time;
    };
    const auto openSegment = [&] {
        segments->emplace_back();
        std::copy(std::begin(shift), std::end(shift), segments->back().shift);
    };
    place(&segments->back(), true);
    std::vector<StampProbe> ahead(probes.rbegin(), probes.rend() - 1);  // the nearest last
    for (int passes = 0; !ahead.empty();) {
        const StampProbe to = ahead.back();
        ahead.pop_back();
        if (to.position < passedTo) continue;
        if (!passed && !agree(from, to)) {
            if (to.position - from.position > std::max<int64_t>(bounds_.stretchBytes, 1)) {
                const StampProbe middle = probeAt(from.position + (to.position - from.position) / 2);
                if (agree(from, middle) != agree(middle, to)) {
                    ahead.push_back(to);
                    ahead.push_back(middle);
                    continue;
                }
            }
            passedTo = std::max(to.position, to.end);
            place(&segments->back(), false);
            if (++passes > kMostPassedStretches || !PassStretch(from, passedTo, shift)) return false;
            passed = true;
            if (to.position < passedTo) continue;
        }
        line.push_back(shifted(from = to));
        if (passed) {
            openSegment();
            place(&segments->back(), true);
        }
        passed = false;
    }
    if (passed) {  // no place after the last pass: the segment it starts holds no time a seek can use
        openSegment();
        segments->back().firstTime = kFarthestMediaTime;
    }
    return StampsRunStraight(line, stepBack);
}

// The shift of each track the jumps in the stretch from the place `from` to `until` leave, the time line
// having had `shift` at `from`: a pass over the stretch alone reads along a time line begun where the
// stamps of the packets `from` read agree (those after may lie past the join), moved by `shift`, as the
// tail's does; from the file's start, along the file's own. False unless the stretch holds a join, whose
// jumps leave a shift other than the one before: stamps that step away and back there (damaged, or
// jumping about, as they may elsewhere unseen by the places) send the file to be read whole, and so does
// a chained link (an Ogg stream's headers again), as its landings must say where each link starts.
bool MediaFileLook::PassStretch(const StampProbe& from, int64_t until,
                                REFERENCE_TIME (&shift)[kTimelineTracks]) const {
    const std::unique_ptr<MediaDemuxer> look = OpenTailLook(MediaDemuxing::kStreamedHeader);
    if (!look || ffmpeg::av_seek_frame(look->Format(), -1, from.position, AVSEEK_FLAG_BYTE) < 0) return false;
    look->LimitBytes(until - from.position);
    MediaTimeline timeline = start_.timeline;
    timeline.Rewind();
    if (from.position > 0) {
        timeline = tracks_.StartTimeline();
        timeline.Begin(JudgeAhead(look.get(), tracks_, timeline, start_, kFirstStampsJudged, nullptr, nullptr,
                                  std::max(from.end, from.position + 1)));
    }
    timeline.ShiftBegun(shift);
    TracksEnd end;
    if (!FindTracksEnd(look.get(), source_->Size(),
                       tracks_.Measured(start_.timeline, look->Format(), start_.leads), start_.time, timeline,
                       true, &end) ||
        end.landings.Chained())
        return false;
    const bool joined = !std::equal(std::begin(shift), std::end(shift), std::begin(end.timeline.shift));
    std::copy(std::begin(end.timeline.shift), std::end(end.timeline.shift), std::begin(shift));
    return joined;
}

// A video elementary stream alone (H.264, HEVC, MPEG-1 or MPEG-2 video) is scanned for its start codes
// rather than read through the demuxer's parser (media_start_codes.h): its pictures, a frame each, are its
// length (a single picture has none), and each key picture lands a seek at its decoding slot, reading from
// where its access unit starts. False for any other file, or a stream the scan refuses.
bool MediaFileLook::ScanPictures(REFERENCE_TIME* end) {
    const AVInputFormat* format = tracks_.Format()->iformat;
    if (tracks_.HasSound() || !tracks_.HasVideo() || !format || !format->name) return false;
    const AVCodecID codec = tracks_.Format()->streams[tracks_.VideoStream()]->codecpar->codec_id;
    const std::string name = format->name;
    ScannedCodec scanned = ScannedCodec::kMpegVideo;
    if (name == "h264" && codec == AV_CODEC_ID_H264)
        scanned = ScannedCodec::kH264;
    else if (name == "hevc" && codec == AV_CODEC_ID_HEVC)
        scanned = ScannedCodec::kHevc;
    else if (name != "mpegvideo" || (codec != AV_CODEC_ID_MPEG1VIDEO && codec != AV_CODEC_ID_MPEG2VIDEO))
        return false;
    StartCodeScan scan;
    if (!ScanStartCodes(source_, scanned, &scan) || scan.pictures == 0) return false;
    const REFERENCE_TIME frameTime = tracks_.FrameTime();
    for (const ScannedKey& key : scan.keys) {
        TimelineLanding landing;
        landing.bytePosition = landing.keyPosition = key.position;
        landing.time = landing.slot = landing.soundTime = key.picture * frameTime;
        landing.timeTold = false;
        landing.before = start_.timeline.State();
        landings_.Offer(landing);
    }
    *end = scan.pictures == 1 ? 0 : scan.pictures * frameTime;
    return true;
}

TimelineLandings MediaFileLook::PassLandings(MediaDemuxer* own) const {
    TracksEnd end;
    FindTracksEnd(own, source_->Size(), tracks_.Measured(start_.timeline), start_.time, start_.timeline, true,
                  &end);
    return std::move(end.landings);
}

bool MediaFileLook::LandingsFrom(MediaDemuxer* own, REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until,
                                 bool sound, StretchStart* read,
                                 const REFERENCE_TIME (*shift)[kTimelineTracks],
                                 TimelineLandings* landings) const {
    MediaTimeline timeline = start_.timeline;
    bool atStart = true;
    int64_t firstPosition = -1;
    StampProbe first;
    if (from > 0) {
        AVFormatContext* format = own->Format();
        const int64_t time = start_.Stamp(from, AV_TIME_BASE_Q);
        own->DropAhead();
        const bool sought = bytes >= 0
                                ? ffmpeg::av_seek_frame(format, -1, bytes, AVSEEK_FLAG_BYTE) >= 0
                                : ffmpeg::avformat_seek_file(format, -1, INT64_MIN, time, time, 0) >= 0 ||
                                      ffmpeg::av_seek_frame(format, -1, time, AVSEEK_FLAG_BACKWARD) >= 0;
        if (!sought) return false;
        timeline = tracks_.StartTimeline();
        timeline.Begin(
            JudgeAhead(own, tracks_, timeline, start_, kFirstStampsJudged, &first, &firstPosition));
        if (shift) timeline.ShiftBegun(*shift);
        atStart = firstPosition >= 0 && firstPosition == start_.firstPacketPosition;
    }
    const REFERENCE_TIME moved = shift ? (*shift)[0] : 0;
    read->time = first.known[0] ? std::min(first.time[0] + moved - start_.time, from) : from;
    read->position = firstPosition;
    TracksEnd end;
    if (!FindTracksEnd(own, source_->Size(), tracks_.Measured(start_.timeline), start_.time, timeline, true,
                       &end, HeldSum(until, sound ? kLandingReach : 0)))
        return false;
    *landings = std::move(end.landings);
    const bool both = tracks_.HasVideo() && sound;
    if (!atStart)
        landings->Keep([both, firstPosition](const TimelineLanding& landing) {
            return landing.keyPosition > firstPosition && landing.before.known[0] &&
                   (!both || landing.before.known[1]);
        });
    return (end.jumps == 0 || shift) && !landings->Chained();
}
