// The movie file reader: libavformat demuxes from the byte source, libavcodec decodes the two tracks,
// libswscale turns frames into DIB rows and libswresample sound into 16-bit PCM.
#include "platform/dshow/media/media_file_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_avi_index.h"
#include "platform/dshow/media/media_cut_short.h"
#include "platform/dshow/media/media_first_stamps.h"
#include "platform/dshow/media/media_ogg_pages.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_start_codes.h"

namespace {

constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
constexpr AVRational kMediaTimeBase = {1, int(kUnitsPerSecond)};
// Frames larger than these are not decoded: the movie renderer takes no side above 16384, and the
// pixel limit bounds what one frame costs in memory.
constexpr int kLargestSide = 16384;
constexpr int64_t kLargestPixels = 4096 * 4096;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
constexpr int kMostChannels = 32;
// How many units of one track are decoded ahead while waiting for a unit of the other (frames: at least
// one, and no more than fit in the byte limit). Files interleave their tracks in stretches of up to a
// second or two (an MP4 may hold all its picture before its sound): what comes first waits for the other,
// pictures beyond the first as the packets they are decoded from (at most as many, or bytes, again).
constexpr size_t kVideoQueueLimit = 64;
constexpr size_t kVideoQueueBytes = size_t(64) << 20;
constexpr size_t kSoundQueueLimit = 64;
constexpr size_t kWaitingPacketLimit = 4096;
constexpr int64_t kWaitingPacketBytes = int64_t(64) << 20;
// Buffers of pictures handed out and given back, kept for the pictures to come.
constexpr size_t kSparePictures = 2;
// A decoder holds at most the pictures it reorders, and one more it is giving out.
constexpr size_t kMostHeldPictures = kMostReorderedPictures + 1;
// A seek by time steps back at most this many times (from a frame before the key picture it landed on,
// twice as far each time) before it reads from the file's start.
constexpr int kMostSeekLandings = 16;
// Sound that a decoder gives first only after the position (it needs the packet before to start, as
// Vorbis does) comes at most this late: sound that starts later is not in the file before it.
constexpr REFERENCE_TIME kSoundLateness = 5000000;
// A length a header states stands no further than this beyond where the file's tracks end: further, the
// header is damaged (an Ogg page's granule position thousands of years out).
constexpr REFERENCE_TIME kLongestStatedExcess = 10000000;
// The file's first packets read ahead to judge its first stamps: at most this many, or bytes.
constexpr int kMostJudgedPackets = 1024;
constexpr int64_t kMostJudgedBytes = int64_t(8) << 20;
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

// How many times longer the next tail is read, the track with fewest packets having had `fewest`: so many
// that it would have them all at the same rate, at least twice and at most four times (a track with none).
int64_t TailGrowth(int64_t fewest) {
    return fewest <= 0 ? 4 : std::clamp<int64_t>((kTailPackets + fewest - 1) / fewest, 2, 4);
}

void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { ffmpeg::av_log_set_level(AV_LOG_QUIET); });
}

AVCodecContext* OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = ffmpeg::avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = ffmpeg::avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    context->thread_count = 1;
    context->max_pixels = kLargestPixels;
    // Pictures the decoder cannot vouch for come out, marked (TakeFrame keeps those after a sound one):
    // an H.264 decoder started at a recovery point marks pictures decoded before it gives that point
    // out, and without the flag drops them at the end of the file.
    context->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    if (ffmpeg::avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        ffmpeg::avcodec_open2(context, codec, nullptr) < 0)
        ffmpeg::avcodec_free_context(&context);
    return context;
}

// An AVI stores one time a chunk, its decoding slot: the presentation stamps FFmpeg gives some of its
// pictures are made up (a B-picture's its decoding slot, a frame late), and its pictures take their
// decoding slots in presentation order, as those of a file that gives no times do.
bool TellsDecodingOnly(const AVInputFormat* format) {
    return format && format->name && std::strcmp(format->name, "avi") == 0;
}

// A Matroska file stores each block's presentation time alone: FFmpeg makes decoding stamps up, otherwise
// after a seek than from the start.
bool TellsPresentationOnly(const AVInputFormat* format) {
    return format && format->name && std::strncmp(format->name, "matroska", 8) == 0;
}

// The demuxers whose index holds every packet of any file, with its place and size (MP4 and its kin).
bool AlwaysIndexesEveryPacket(const AVInputFormat* format) {
    return format && format->name && std::strncmp(format->name, "mov,", 4) == 0;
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

// The index entry of an AVI's chunk whose data is stored at `position` (its header before it), found by
// its place; null where the index holds none.
const AVIndexEntry* ChunkEntry(AVStream* stream, int64_t position) {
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

// A packet of track `track` as a judgement of stamps takes it (media_first_stamps.h): its decoding stamp,
// else its presentation stamp, where the file tells it (MediaTimeline::DropUntold), with the lead of its
// presentation; a header packet is not taken.
void JudgeStamps(FirstStamps* stamps, const MediaTimeline& timeline, int track, const AVStream* stream,
                 AVPacket* packet, REFERENCE_TIME fallback) {
    const REFERENCE_TIME length = PacketLength(stream, packet, fallback);
    if (timeline.DropUntold(track, stream, packet)) return;
    const bool decoding = packet->dts != AV_NOPTS_VALUE;
    const int64_t stamp = decoding ? packet->dts : packet->pts;
    const REFERENCE_TIME told = stamp == AV_NOPTS_VALUE ? 0 : StreamTimeUnits(stamp, stream->time_base);
    const REFERENCE_TIME lead = decoding && packet->pts != AV_NOPTS_VALUE
                                    ? StreamTimeUnits(packet->pts, stream->time_base) - told
                                    : 0;
    stamps->Take(track, stamp != AV_NOPTS_VALUE, told, lead, length);
}

// A packet of sound that says it lasts more than four times as long as its samples do (where its codec
// tells how many its bytes hold): its stream's time base is damaged (an MP4 sound track's time scale of 0
// or 1, which counts its packets in seconds).
bool Overstated(const AVStream* stream, const AVPacket* packet) {
    AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->sample_rate <= 0 || packet->duration <= 0)
        return false;
    const int samples = ffmpeg::av_get_audio_frame_duration2(parameters, packet->size);
    return samples > 0 && StreamTimeUnits(packet->duration, stream->time_base) / 4 >
                              ffmpeg::av_rescale(samples, kUnitsPerSecond, parameters->sample_rate);
}

AVChannelLayout LayoutOf(const AVChannelLayout& given, int channels) {
    AVChannelLayout layout{};
    if (given.nb_channels > 0 && given.order != AV_CHANNEL_ORDER_UNSPEC)
        ffmpeg::av_channel_layout_copy(&layout, &given);
    else
        ffmpeg::av_channel_layout_default(&layout, channels);
    return layout;
}

// The key packets a demuxer found, given to one opened again on the same file that holds none of its own:
// a search by time (an Ogg file's) starts from them instead of from the whole file.
void KeepIndex(AVFormatContext* from, AVFormatContext* to) {
    for (unsigned i = 0; i < from->nb_streams && i < to->nb_streams; ++i) {
        AVStream* stream = to->streams[i];
        AVStream* found = from->streams[i];
        if (stream->codecpar->codec_id != found->codecpar->codec_id ||
            stream->time_base.num != found->time_base.num || stream->time_base.den != found->time_base.den ||
            ffmpeg::avformat_index_get_entries_count(stream) != 0)
            continue;
        const int count = ffmpeg::avformat_index_get_entries_count(found);
        for (int k = 0; k < count; ++k) {
            const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(found, k);
            ffmpeg::av_add_index_entry(stream, entry->pos, entry->timestamp, entry->size, entry->min_distance,
                                       entry->flags);
        }
    }
}

}  // namespace

HRESULT MediaFileReader::Open(std::unique_ptr<MediaByteSource> source, std::unique_ptr<MediaFileReader>* out,
                              const MediaOpenBounds& bounds) {
    out->reset();
    if (!ffmpeg::Load()) return E_FAIL;
    QuietLibraries();
    std::unique_ptr<MediaFileReader> reader(new MediaFileReader());
    reader->source_ = std::move(source);
    reader->bounds_ = bounds;
    const HRESULT opened = MediaDemuxer::Open(reader->source_.get(), nullptr, &reader->demuxer_);
    if (FAILED(opened)) return opened;
    reader->format_ = reader->demuxer_->Format();
    reader->packet_ = ffmpeg::av_packet_alloc();
    reader->frame_ = ffmpeg::av_frame_alloc();
    reader->held_ = ffmpeg::av_frame_alloc();
    if (!reader->packet_ || !reader->frame_ || !reader->held_) return E_OUTOFMEMORY;
    const AVFormatContext* format = reader->format_;
    reader->untimed_ = format->start_time == AV_NOPTS_VALUE;
    if (!reader->untimed_) reader->startTime_ = StreamTimeUnits(format->start_time, AV_TIME_BASE_Q);
    const bool video = reader->OpenVideo();
    const bool sound = reader->OpenSound();
    if (!video && !sound) return VFW_E_UNSUPPORTED_STREAM;
    reader->timeline_ = reader->StartTimeline();
    reader->JudgeFirstStamps();
    if (video && reader->timeline_.Untimed(0)) reader->TimeUntoldPictures();
    reader->slotTimed_ =
        reader->untimed_ || TellsDecodingOnly(format->iformat) || (video && reader->timeline_.Untimed(0));
    reader->SetWantedTracks(true, true);
    reader->LearnIndex();
    reader->info_.duration = reader->MeasureLength();
    *out = std::move(reader);
    return S_OK;
}

MediaFileReader::~MediaFileReader() {
    DropWaitingPackets();
    ffmpeg::sws_freeContext(scaler_);
    ffmpeg::swr_free(&resampler_);
    ffmpeg::avcodec_free_context(&video_);
    ffmpeg::avcodec_free_context(&sound_);
    ffmpeg::av_frame_free(&held_);
    ffmpeg::av_frame_free(&frame_);
    ffmpeg::av_packet_free(&packet_);
}

int MediaFileReader::RowBytes(FrameLayout layout, int width) {
    return layout == FrameLayout::kRgb32 ? 4 * width : (3 * width + 3) / 4 * 4;
}

bool MediaFileReader::OpenVideo() {
    for (unsigned i = 0; i < format_->nb_streams && !video_; ++i) {
        const AVStream* stream = format_->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const int width = stream->codecpar->width, height = stream->codecpar->height;
        if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
            int64_t(width) * height > kLargestPixels)
            continue;
        video_ = OpenDecoder(stream);
        if (!video_) continue;
        videoStream_ = int(i);
        // The pictures the decoder holds for reordering, as the stream's probe found them (the decoder
        // may hold more once it has met a deeper reordering, but every time line takes the same).
        reorderDepth_ = video_->has_b_frames;
        info_.hasVideo = true;
        info_.width = width;
        info_.height = height;
        const AVRational rate = ffmpeg::av_guess_frame_rate(format_, const_cast<AVStream*>(stream), nullptr);
        info_.frameTime =
            rate.num > 0 && rate.den > 0 ? ffmpeg::av_rescale(kUnitsPerSecond, rate.den, rate.num) : 0;
        if (info_.frameTime <= 0 || info_.frameTime > kUnitsPerSecond) info_.frameTime = kUnitsPerSecond / 25;
    }
    return video_ != nullptr;
}

bool MediaFileReader::OpenSound() {
    for (unsigned i = 0; i < format_->nb_streams && !sound_; ++i) {
        const AVStream* stream = format_->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->sample_rate < kLowestRate ||
            parameters->sample_rate > kHighestRate || parameters->ch_layout.nb_channels < 1 ||
            parameters->ch_layout.nb_channels > kMostChannels)
            continue;
        sound_ = OpenDecoder(stream);
        if (!sound_) continue;
        soundStream_ = int(i);
        info_.hasSound = true;
        info_.sampleRate = parameters->sample_rate;
        info_.channels = parameters->ch_layout.nb_channels == 1 ? 1 : 2;
    }
    return sound_ != nullptr;
}

// The time line's tracks are the picture and the sound, the sound first where there is no picture.
MediaTimeline MediaFileReader::StartTimeline() const {
    REFERENCE_TIME stepBack[kTimelineTracks];
    StepBack(stepBack);
    return MediaTimeline(format_, untimed_, stepBack, video_ == nullptr, reorderDepth_);
}

void MediaFileReader::StepBack(REFERENCE_TIME (&stepBack)[kTimelineTracks]) const {
    stepBack[0] = AllowedStepBack(video_ != nullptr, info_.frameTime);
    stepBack[1] = AllowedStepBack(false, 0);
}

// A header's length stands, but where stamps may jump (chained Ogg) only when the pass finds none, and
// never far beyond where the tracks end (a damaged header, or a file cut short); an estimate, or none,
// gives way to where the tracks end. Where stamps should run straight, the tracks' end is learned from the
// demuxer's index of every packet, else from the file's tail. Where they may jump, a file too large to
// read whole is looked across (StraightEnd: a join between places is read by a pass over its stretch
// alone); one that is not, or whose places no such pass puts in line, is read whole by a pass over every
// packet, whose landings are kept for seeking where stamps may jump or some tell none (a
// file looked across finds them on its first seek). The estimate is kept only when the pass reads none of
// the tracks. The pass reads the reader's own demuxer, and the file is then opened afresh.
// An AVI whose index does not hold every chunk is read whole: its stamps count chunks from where reading
// starts.
REFERENCE_TIME MediaFileReader::MeasureLength() {
    const REFERENCE_TIME stated =
        format_->duration > 0 ? StreamTimeUnits(format_->duration, AV_TIME_BASE_Q) : 0;
    const bool statedByStream =
        stated > 0 && format_->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    const bool untimed =
        untimed_ || (video_ && timeline_.Untimed(0)) || (sound_ && timeline_.Untimed(video_ ? 1 : 0));
    const bool landings = timeline_.FollowsJumps() || untimed;
    seekOnLandings_ = landings;
    const bool cut = StoredShort(format_->iformat, source_.get());
    const auto heldEnd = [&](REFERENCE_TIME end, bool cut) {
        return !cut && stated <= HeldSum(end, kLongestStatedExcess) ? stated
                                                                    : std::max<REFERENCE_TIME>(end, 0);
    };
    // An AVI's stamps count its chunks from where its demuxer starts reading: where its index does not
    // hold every chunk, no tail or place of the file tells its times, and the file is read whole.
    const bool countedFromStart = TellsDecodingOnly(format_->iformat) && !indexedWhole_;
    if (statedByStream && !landings && !countedFromStart) {
        REFERENCE_TIME end = 0;
        bool indexCut = cut;
        TracksEnd tail;
        if (IndexEnd(&end, &indexCut)) return heldEnd(end, indexCut);
        if (!TailEnd(MediaDemuxing::kHeader, &tail, nullptr)) return stated;
        return heldEnd(tail.end, cut);
    }
    REFERENCE_TIME scannedEnd = 0;
    if (untimed && ScanPictures(&scannedEnd)) return scannedEnd;
    REFERENCE_TIME straightEnd = 0;
    // A stated length stands for the time line a join has moved no more than for the whole file's pass.
    if (!untimed && !countedFromStart && StraightEnd(&straightEnd))
        return statedByStream && landingsDue_ == LandingsDue::kByStretch
                   ? heldEnd(straightEnd, false)
                   : std::max<REFERENCE_TIME>(straightEnd, 0);
    readWhole_ = true;
    TracksEnd end;
    const bool found = FindTracksEnd(demuxer_.get(), source_->Size(), MeasuredTracks(), startTime_, timeline_,
                                     landings, &end);
    landings_ = std::move(end.landings);
    Land(nullptr);
    if (!found) return stated;
    if (statedByStream && end.jumps == 0) return heldEnd(end.end, cut);
    if (end.packets == 1 && !sound_) return 0;  // a single picture
    return std::max<REFERENCE_TIME>(end.end, 0);
}

// Packets of `demuxer` read ahead (reading gives them again), from the next one reading gives (any already
// read ahead first), their stamps judged on `timeline` as a file's first are: until each track has told
// `judged` stamps, or the limits of a judgement (all the demuxer gives, where `judged` is unbounded), or a
// packet stored at `before` or beyond.
// `first`: each track's first told stamp; `firstPosition`: where the first track's first packet is stored.
FirstStampsVerdict MediaFileReader::JudgeAhead(MediaDemuxer* demuxer, const MediaTimeline& timeline,
                                               int judged, StampProbe* first, int64_t* firstPosition,
                                               int64_t before) {
    const bool bounded = judged < INT32_MAX;
    FirstStamps stamps(judged, timeline.FollowsJumps());
    for (int track = 0; track < kTimelineTracks; ++track)
        if (recordsUntimed_[track]) stamps.SetUntimed(track);
    AVFormatContext* format = demuxer->Format();
    const int tracks = video_ && sound_ ? 2 : 1;
    int64_t bytes = 0;
    int taken[kTimelineTracks] = {}, overstated[kTimelineTracks] = {};
    for (int read = 0;
         (!bounded || (read < kMostJudgedPackets && bytes < kMostJudgedBytes && !stamps.Enough(tracks))) &&
         demuxer->Peek(size_t(read), packet_) >= 0;
         ++read) {
        if (packet_->pos >= before) {
            ffmpeg::av_packet_unref(packet_);
            break;
        }
        bytes += packet_->size;
        AVStream* stream = format->streams[packet_->stream_index];
        const int track = LookTrack(stream);
        if (track >= 0 && demuxer != demuxer_.get()) Adopt(stream);
        if (track == 0 && firstPosition && *firstPosition < 0) *firstPosition = packet_->pos;
        if (track >= 0) {
            taken[track]++;
            overstated[track] += Overstated(stream, packet_);
            JudgeStamps(&stamps, timeline, track, stream, packet_, IsVideo(track) ? info_.frameTime : 0);
            if (first) TakeFirstStamp(first, track, stream, packet_);
        }
        ffmpeg::av_packet_unref(packet_);
    }
    // Most of a track's packets of sound overstating their length: its time base tells nothing.
    for (int track = 0; track < kTimelineTracks; ++track)
        if (2 * overstated[track] > taken[track]) stamps.SetUntimed(track);
    return stamps.Judge();
}

// The file's first packets are read ahead (reading starts with them) and their stamps judged: where the
// first are damaged, the file's first time is where those after them say it starts.
void MediaFileReader::JudgeFirstStamps() {
    JudgeRecords();
    const FirstStampsVerdict verdict =
        JudgeAhead(demuxer_.get(), timeline_, kFirstStampsJudged, nullptr, &firstPacketPosition_);
    LearnLeads();
    // The file's first time is FFmpeg's, unless it lies far from where the tracks' first stamps that
    // agree show (it is the damaged first stamp's, or the stamps after it were taken as wrapped): then the
    // earliest of the tracks' starts, each its stream's own where that agrees, else the judged one.
    REFERENCE_TIME origin = kFarthestMediaTime;
    for (int track = 0; track < kTimelineTracks; ++track) {
        if (!verdict.known[track]) continue;
        const AVStream* stream = format_->streams[IsVideo(track) ? videoStream_ : soundStream_];
        const REFERENCE_TIME own = stream->start_time == AV_NOPTS_VALUE
                                       ? kFarthestMediaTime
                                       : StreamTimeUnits(stream->start_time, stream->time_base);
        const bool agrees =
            !verdict.damaged[track] && std::abs(own - verdict.shown[track]) <= kLongestTimelineStep;
        origin = std::min(origin, agrees ? own : verdict.shown[track]);
    }
    headDamaged_ = verdict.damaged[0] || verdict.damaged[1];
    if (!untimed_ && origin < kFarthestMediaTime &&
        (verdict.damaged[0] || verdict.damaged[1] || std::abs(origin - startTime_) > kLongestTimelineStep))
        startTime_ = origin;
    timeline_.Begin(verdict);
}

// The tracks whose own record of their packets' times in the file tells nothing, whatever stamps the demuxer
// makes up for them: where the demuxer's index holds every packet of any file (an MP4's), its first entries'
// stamps, each lasting until the next (FirstStamps: the packets of a track whose recorded durations are all 0
// are given times a made-up duration apart); in an Ogg file, its first pages' granule positions
// (JudgeOggGranules).
void MediaFileReader::JudgeRecords() {
    if (AlwaysIndexesEveryPacket(format_->iformat)) {
        FirstStamps records;
        for (const int stream : {videoStream_, soundStream_}) {
            if (stream < 0) continue;
            AVStream* st = format_->streams[stream];
            const int count = ffmpeg::avformat_index_get_entries_count(st);
            for (int i = 0; i < std::min(count, kFirstStampsJudged); ++i) {
                const int64_t stamp = ffmpeg::avformat_index_get_entry(st, i)->timestamp;
                const int64_t next =
                    i + 1 < count ? ffmpeg::avformat_index_get_entry(st, i + 1)->timestamp : stamp;
                const REFERENCE_TIME length = std::clamp<REFERENCE_TIME>(
                    StreamTimeUnits(next - stamp, st->time_base), 0, kLongestTimelineStep);
                records.Take(TrackOf(stream), true, StreamTimeUnits(stamp, st->time_base), 0, length);
            }
        }
        const FirstStampsVerdict verdict = records.Judge();
        std::copy(std::begin(verdict.untimed), std::end(verdict.untimed), recordsUntimed_);
        return;
    }
    std::vector<OggPageTrack> pageTracks;
    const StreamTrack trackOf = [this](const AVStream* stream) { return LookTrack(stream); };
    if (ReadOggPageTracks(source_.get(), format_, trackOf, &pageTracks))
        JudgeOggGranules(source_.get(), pageTracks, recordsUntimed_);
}

// Each track's decoding lead as the pass from the file's start takes it (DecodingLead), from the first
// packets (those the judgement read ahead).
void MediaFileReader::LearnLeads() {
    DecodingLead leads[kTimelineTracks];
    for (size_t read = 0; read < demuxer_->Ahead() && demuxer_->Peek(read, packet_) >= 0; ++read) {
        const int track = TrackOf(packet_->stream_index);
        if (track >= 0 && packet_->pts != AV_NOPTS_VALUE && packet_->dts != AV_NOPTS_VALUE) {
            const AVRational base = format_->streams[packet_->stream_index]->time_base;
            leads[track].Take(StreamTimeUnits(packet_->pts, base), StreamTimeUnits(packet_->dts, base),
                              packet_->flags & AV_PKT_FLAG_KEY);
        }
        ffmpeg::av_packet_unref(packet_);
    }
    for (int track = 0; track < kTimelineTracks; ++track)
        leads_[track] = leads[track].Known() ? leads[track].Lead() : -1;
}

// A picture track whose stamps tell nothing shows a picture every frame time its header tells, its stated
// length over its count of pictures, where it tells both and that is a frame's time (from a millisecond to
// a second: the time base they are counted in may be what is damaged); else every frame time guessed (the
// rate FFmpeg guessed from stamps it made up is theirs).
void MediaFileReader::TimeUntoldPictures() {
    constexpr REFERENCE_TIME kShortestFrame = 10000;
    const AVStream* stream = format_->streams[videoStream_];
    if (stream->duration <= 0 || stream->nb_frames <= 1) return;
    const REFERENCE_TIME frame = StreamTimeUnits(stream->duration, stream->time_base) / stream->nb_frames;
    if (frame >= kShortestFrame && frame <= kUnitsPerSecond) info_.frameTime = frame;
}

// The time line's track of a stream: the picture first, else the sound; -1 for any other.
int MediaFileReader::TrackOf(int stream) const {
    if (stream == videoStream_) return 0;
    if (stream == soundStream_) return video_ ? 1 : 0;
    return -1;
}

bool MediaFileReader::IsVideo(int track) const {
    return track == 0 && video_;
}

// Whether the demuxer's index holds every packet of the file, with its place and size: an MP4's (and its
// kin's) always; an AVI's where the file has an index (media_avi_index.h) that the demuxer read, each
// track's last chunk with data stored whole in the file being the last its index holds. Without one (a
// recording stopped before it wrote its index, a file cut short, an index whose sizes are damaged) the
// demuxer indexes only the packets it has read. Of an AVI, the empty chunks each track's index lists
// after that chunk are learned too.
void MediaFileReader::LearnIndex() {
    indexedWhole_ = AlwaysIndexesEveryPacket(format_->iformat);
    if (!TellsDecodingOnly(format_->iformat)) return;
    std::vector<int> streams;
    for (const int stream : {videoStream_, soundStream_})
        if (stream >= 0) streams.push_back(stream);
    std::vector<AviIndexTail> tails;
    if (!ReadAviIndexTails(source_.get(), streams, &tails)) return;
    for (size_t i = 0; i < streams.size(); ++i) {
        AVStream* stream = format_->streams[streams[i]];
        bool cut = false;
        const int last = LastStoredEntry(stream, source_->Size(), &cut);
        if ((last < 0 ? -1 : ffmpeg::avformat_index_get_entry(stream, last)->pos) != tails[i].lastChunk)
            return;
        emptyAfter_[TrackOf(streams[i])] = tails[i].emptyAfter;
    }
    indexedWhole_ = true;
}

// Where each track's last packet stored whole in the file ends, by the demuxer's index of every packet:
// its decoding time, the time to the packet after it (or, for the last, from the one before), and the
// lead of the presentation seen at the file's start. The last chunk of an AVI's picture track lasts a
// frame (its demuxer stamps picture chunks by their count), and a frame more for each empty chunk after
// it: its picture is held to there (pictureEnd_). `cut`: the index holds packets beyond the file's end.
bool MediaFileReader::IndexEnd(REFERENCE_TIME* end, bool* cut) {
    if (!indexedWhole_) return false;
    const int64_t size = source_->Size();
    bool found = false;
    *end = -kFarthestMediaTime;
    for (const int stream : {videoStream_, soundStream_}) {
        if (stream < 0) continue;
        AVStream* st = format_->streams[stream];
        const int count = ffmpeg::avformat_index_get_entries_count(st);
        const int i = LastStoredEntry(st, size, cut);
        if (i < 0) continue;
        const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(st, i);
        const AVIndexEntry* next = i + 1 < count ? ffmpeg::avformat_index_get_entry(st, i + 1) : nullptr;
        const AVIndexEntry* before = i > 0 ? ffmpeg::avformat_index_get_entry(st, i - 1) : nullptr;
        const int track = TrackOf(stream);
        const bool chunks = IsVideo(track) && TellsDecodingOnly(format_->iformat) && !next;
        const int64_t gap = chunks   ? 1 + emptyAfter_[track]
                            : next   ? next->timestamp - entry->timestamp
                            : before ? entry->timestamp - before->timestamp
                                     : 0;
        if (chunks && emptyAfter_[track] > 0) pictureEnd_ = MediaTime(entry->timestamp + gap, stream);
        REFERENCE_TIME length =
            std::clamp<REFERENCE_TIME>(StreamTimeUnits(gap, st->time_base), 0, kLongestTimelineStep);
        if (IsVideo(track) && length <= 0) length = info_.frameTime;
        const REFERENCE_TIME lead = timeline_.State().lead[track];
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
std::unique_ptr<MediaDemuxer> MediaFileReader::OpenLook(MediaDemuxing demuxing) {
    std::unique_ptr<MediaDemuxer> look;
    if (source_->Size() <= 0 || FAILED(MediaDemuxer::Open(source_.get(), format_->iformat, &look, demuxing)))
        return nullptr;
    const AVStream* first = format_->streams[video_ ? videoStream_ : soundStream_];
    if (first->pts_wrap_bits >= 63) return look;
    const AVFormatContext* format = look->Format();
    // A program's streams (a transport stream's) take their reference together, from its first packet.
    bool seen[kTimelineTracks] = {false, !(video_ && sound_) || format->nb_programs > 0};
    for (int read = 0; read < kMostJudgedPackets && !(seen[0] && seen[1]) && look->Read(packet_) >= 0;
         ++read) {
        const int track = LookTrack(format->streams[packet_->stream_index]);
        if (track >= 0) seen[track] = true;
        if (track >= 0 && format->nb_programs > 0) seen[0] = true;
        ffmpeg::av_packet_unref(packet_);
    }
    return look;
}

// The time line's track of a stream of another demuxer of the file: the stream of the same number (its
// track, program stream or serial number) and kind.
int MediaFileReader::LookTrack(const AVStream* stream) const {
    if (stream->index >= 0 && unsigned(stream->index) < format_->nb_streams &&
        format_->streams[stream->index] == stream)
        return TrackOf(stream->index);
    for (const int own : {videoStream_, soundStream_}) {
        if (own < 0) continue;
        const AVStream* ours = format_->streams[own];
        if (stream->id == ours->id && stream->codecpar->codec_type == ours->codecpar->codec_type)
            return TrackOf(own);
    }
    return -1;
}

// A stream of another demuxer of the file that read only its header takes what this one's probe learned of
// its track (a sound's rate, which the lengths of its packets to come are reckoned from).
void MediaFileReader::Adopt(AVStream* stream) const {
    const int track = LookTrack(stream);
    if (track < 0 || stream->codecpar->sample_rate > 0 || stream->codecpar->width > 0) return;
    ffmpeg::avcodec_parameters_copy(stream->codecpar,
                                    format_->streams[IsVideo(track) ? videoStream_ : soundStream_]->codecpar);
}

// Where the tracks end by the stamps of the file's tail, read by a demuxer of its own that reads only the
// header as `demuxing` says (OpenTailLook): the tail's packets are read ahead and their stamps judged as a
// file's first are, then the pass that finds where tracks end reads them again along a time line that
// starts where they agree. The tail starts small and grows (TailGrowth), up to `tailBytes`
// (MediaOpenBounds), until every track has packets enough in it to tell where it ends, its stamps do not
// jump, and its tracks start together (an Ogg demuxer makes up the stamps of a file's last page read
// alone). `first`: the tail's first stamps.
bool MediaFileReader::TailEnd(MediaDemuxing demuxing, TracksEnd* end, StampProbe* first) {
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
        MediaTimeline timeline = StartTimeline();
        StampProbe tail;
        tail.position = from;
        timeline.Begin(JudgeAhead(look.get(), timeline, INT32_MAX, &tail));
        if (first) *first = tail;
        if (!FindTracksEnd(look.get(), size, LookTracks(format), startTime_, timeline, false, end))
            return false;
        if ((end->fewest >= kTailPackets && end->jumps == 0 && TracksTogether(tail)) ||
            place == TailPlace::kLastKey || from == 0 || bytes >= bounds_.tailBytes)
            return true;
    }
}

// A demuxer for a file's tail that reads only the header (`demuxing`), its streams taking what the reader's
// own learned of each track. A stream it meets first in the tail would be probed for its codec, from a
// stretch that may hold no header of it (and, unknown, its packets would come unparsed): it is told the
// codecs.
std::unique_ptr<MediaDemuxer> MediaFileReader::OpenTailLook(MediaDemuxing demuxing) {
    std::unique_ptr<MediaDemuxer> look = OpenLook(demuxing);
    if (!look) return nullptr;
    AVFormatContext* format = look->Format();
    for (unsigned i = 0; i < format->nb_streams; ++i) Adopt(format->streams[i]);
    if (video_) format->video_codec_id = format_->streams[videoStream_]->codecpar->codec_id;
    if (sound_) format->audio_codec_id = format_->streams[soundStream_]->codecpar->codec_id;
    return look;
}

// The tracks measured, as streams of another demuxer of the file (one that creates its streams as it
// reads them has them once read), with the decoding leads the file's start told.
std::vector<MeasuredTrack> MediaFileReader::LookTracks(const AVFormatContext* format) const {
    std::vector<MeasuredTrack> tracks = MeasuredTracks();
    for (MeasuredTrack& track : tracks) {
        const int own = track.stream;
        track.lead = leads_[TrackOf(own)];
        track.stream = -1;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (LookTrack(format->streams[i]) == TrackOf(own)) track.stream = int(i);
    }
    return tracks;
}

// Sends `look` to the file's tail, the last `bytes` on from `from`: by bytes, else to the last key packet
// of its index (moving `from` there) where that lies within a few tails of the end. kEmpty: the tail, found
// by bytes, holds no packet whole; a longer one may. A demuxer that finds no place by bytes (Matroska's)
// reads on from where it stood: a tail that starts far before `from` is no tail.
MediaFileReader::TailPlace MediaFileReader::SeekTail(MediaDemuxer* look, int64_t bytes, int64_t* from) {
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
        if (LookTrack(format->streams[i]) == 0) stream = int(i);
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
bool MediaFileReader::StraightEnd(REFERENCE_TIME* end) {
    const int64_t size = source_->Size();
    if (size <= bounds_.wholeBytes || size <= 0 || headDamaged_) return false;
    StampProbe last;
    TracksEnd tracksEnd;
    if (!TailEnd(MediaDemuxing::kStreamedHeader, &tracksEnd, &last) || tracksEnd.jumps > 0) return false;
    const int tracks = video_ && sound_ ? 2 : 1;
    const StreamTrack trackOf = [this](const AVStream* stream) { return LookTrack(stream); };
    std::vector<OggPageTrack> pageTracks;
    const bool pages = ReadOggPageTracks(source_.get(), format_, trackOf, &pageTracks);
    const std::unique_ptr<MediaDemuxer> stamps = pages ? nullptr : OpenLook(MediaDemuxing::kStamps);
    if (!pages && !stamps) return false;
    const auto probeAt = [&](int64_t position) {
        return pages ? ProbeOggPages(source_.get(), position, pageTracks, tracks, timeline_, kProbeBytes)
                     : ProbeStamps(stamps.get(), position, trackOf, tracks, timeline_, kProbeBytes);
    };
    std::vector<StampProbe> probes(1);
    for (int track = 0; track < kTimelineTracks; ++track) {
        probes[0].known[track] = timeline_.State().known[track];
        probes[0].time[track] = timeline_.State().due[track];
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
    StepBack(stepBack);
    REFERENCE_TIME shift[kTimelineTracks] = {};
    const bool straight = StampsRunStraight(probes, stepBack);
    std::vector<Segment> segments;
    if (!straight && !PassJumps(probeAt, probes, shift, &segments)) return false;
    *end = -kFarthestMediaTime;
    for (int track = 0; track < kTimelineTracks; ++track)
        if (tracksEnd.ends[track] > -kFarthestMediaTime)
            *end = std::max(*end, HeldSum(tracksEnd.ends[track], shift[track]));
    landingsDue_ = straight ? LandingsDue::kByStretch : LandingsDue::kWhole;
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
bool MediaFileReader::PassJumps(const ProbeAt& probeAt, const std::vector<StampProbe>& probes,
                                REFERENCE_TIME (&shift)[kTimelineTracks], std::vector<Segment>* segments) {
    REFERENCE_TIME stepBack[kTimelineTracks];
    StepBack(stepBack);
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
    segments->assign(1, Segment{});
    const auto place = [&](Segment* segment, bool first) {
        (first ? segment->firstBytes : segment->lastBytes) = line.back().position;
        (first ? segment->firstTime : segment->lastTime) = line.back().time[0] - startTime_;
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
bool MediaFileReader::PassStretch(const StampProbe& from, int64_t until,
                                  REFERENCE_TIME (&shift)[kTimelineTracks]) {
    const std::unique_ptr<MediaDemuxer> look = OpenTailLook(MediaDemuxing::kStreamedHeader);
    if (!look || ffmpeg::av_seek_frame(look->Format(), -1, from.position, AVSEEK_FLAG_BYTE) < 0) return false;
    look->LimitBytes(until - from.position);
    MediaTimeline timeline = timeline_;
    timeline.Rewind();
    if (from.position > 0) {
        timeline = StartTimeline();
        timeline.Begin(JudgeAhead(look.get(), timeline, kFirstStampsJudged, nullptr, nullptr,
                                  std::max(from.end, from.position + 1)));
    }
    timeline.ShiftBegun(shift);
    TracksEnd end;
    if (!FindTracksEnd(look.get(), source_->Size(), LookTracks(look->Format()), startTime_, timeline, true,
                       &end) ||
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
bool MediaFileReader::ScanPictures(REFERENCE_TIME* end) {
    const AVInputFormat* format = format_->iformat;
    if (sound_ || !video_ || !format || !format->name) return false;
    const AVCodecID codec = format_->streams[videoStream_]->codecpar->codec_id;
    const std::string name = format->name;
    ScannedCodec scanned = ScannedCodec::kMpegVideo;
    if (name == "h264" && codec == AV_CODEC_ID_H264)
        scanned = ScannedCodec::kH264;
    else if (name == "hevc" && codec == AV_CODEC_ID_HEVC)
        scanned = ScannedCodec::kHevc;
    else if (name != "mpegvideo" || (codec != AV_CODEC_ID_MPEG1VIDEO && codec != AV_CODEC_ID_MPEG2VIDEO))
        return false;
    StartCodeScan scan;
    if (!ScanStartCodes(source_.get(), scanned, &scan) || scan.pictures == 0) return false;
    for (const ScannedKey& key : scan.keys) {
        TimelineLanding landing;
        landing.bytePosition = landing.keyPosition = key.position;
        landing.time = landing.slot = landing.soundTime = key.picture * info_.frameTime;
        landing.timeTold = false;
        landing.before = timeline_.State();
        landings_.Offer(landing);
    }
    *end = scan.pictures == 1 ? 0 : scan.pictures * info_.frameTime;
    return true;
}

// The landings of a file looked across on open, found by the pass over every packet from the file's
// start.
void MediaFileReader::FindLandings() {
    landingsDue_ = LandingsDue::kNone;
    if (!Rewind()) return;
    TracksEnd end;
    FindTracksEnd(demuxer_.get(), source_->Size(), MeasuredTracks(), startTime_, timeline_, true, &end);
    landings_ = std::move(end.landings);
}

// The landings of the stretch of a file looked across from `from` to a little beyond `until`. From the
// file's start, they are those of the whole file's pass. Elsewhere the reader's demuxer searches by time
// for `from`, the stamps it reads there are judged as a file's first are, and the pass that finds
// landings reads on along a time line begun where they agree: in a file whose stamps run straight, the
// time line reading from the start has there, but for what the packets before told it, so a landing
// before both tracks have told a stamp in the stretch is dropped, and so is one on the first picture read
// there (whose stamp a demuxer may make up otherwise after a search: an Ogg page's first packet, from
// the page's end). A search that lands on the file's first packet reads on as from the start, without
// opening the file again. A stretch whose time line jumps fails, unless the file's joins are known: then
// `shift` moves the time line begun there as the joins before it did. Where `bytes` is not -1, the stretch
// is read from that place in the file instead. `read`: the time of the first picture read there (or `from`
// where that is earlier), and its place.
bool MediaFileReader::LandingsFrom(REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until,
                                   StretchStart* read, const REFERENCE_TIME (*shift)[kTimelineTracks]) {
    MediaTimeline timeline = timeline_;
    bool atStart = true;
    int64_t firstPosition = -1;
    StampProbe first;
    if (from <= 0) {
        if (!Rewind()) return false;
        timeline = timeline_;
    } else {
        const int64_t time = ffmpeg::av_rescale_q(from + startTime_, kMediaTimeBase, AV_TIME_BASE_Q);
        Restart();
        const bool sought = bytes >= 0
                                ? ffmpeg::av_seek_frame(format_, -1, bytes, AVSEEK_FLAG_BYTE) >= 0
                                : ffmpeg::avformat_seek_file(format_, -1, INT64_MIN, time, time, 0) >= 0 ||
                                      ffmpeg::av_seek_frame(format_, -1, time, AVSEEK_FLAG_BACKWARD) >= 0;
        if (!sought) return false;
        timeline = StartTimeline();
        timeline.Begin(JudgeAhead(demuxer_.get(), timeline, kFirstStampsJudged, &first, &firstPosition));
        if (shift) timeline.ShiftBegun(*shift);
        atStart = firstPosition >= 0 && firstPosition == firstPacketPosition_;
    }
    const REFERENCE_TIME moved = shift ? (*shift)[0] : 0;
    read->time = first.known[0] ? std::min(first.time[0] + moved - startTime_, from) : from;
    read->position = firstPosition;
    TracksEnd end;
    if (!FindTracksEnd(demuxer_.get(), source_->Size(), MeasuredTracks(), startTime_, timeline, true, &end,
                       HeldSum(until, sound_ && wantSound_ ? kLandingReach : 0)))
        return false;
    const bool sound = video_ && sound_ && wantSound_;
    landings_ = std::move(end.landings);
    if (!atStart)
        landings_.Keep([sound, firstPosition](const TimelineLanding& landing) {
            return landing.keyPosition > firstPosition && landing.before.known[0] &&
                   (!sound || landing.before.known[1]);
        });
    return (end.jumps == 0 || shift) && !landings_.Chained();
}

// A seek in a file looked across reads from a landing in the stretch before the position, found by a pass
// over that stretch alone (LandingsFrom). The demuxer's search lands on a key picture at or before where it
// is sent, on which the stretch does not land: where none in the stretch gives the position in time, the
// next is read from a little before that picture's place, once, and then starts twice as far back, before
// the first picture read. A stretch that reaches the file's start is read from it. Should the stretch show
// the file chained, the landings of the whole file are found.
void MediaFileReader::SeekNear(REFERENCE_TIME position) {
    constexpr int64_t kBytesBefore = int64_t(64) << 10;  // more than an Ogg page
    const bool secondWanted = video_ && wantSound_;
    StretchStart read{position, -1};
    int64_t bytes = -1;
    // Pictures alone need no sound told before their landing: the first stretch starts at the position.
    const REFERENCE_TIME wider = std::max<REFERENCE_TIME>(bounds_.landingWindow, 1);
    for (REFERENCE_TIME window = secondWanted ? wider : 0;; window = window > 0 ? 2 * window : wider) {
        const REFERENCE_TIME from = std::max<REFERENCE_TIME>(
            window == 0 ? position : std::min(read.time - info_.frameTime, position - window), 0);
        if (from == 0 || bytes == 0) {
            if (!LandingsFrom(0, -1, position, &read)) break;
            return SeekOnLandings(position);
        }
        const bool byBytes = bytes > 0;
        if (!LandingsFrom(from, bytes, position, &read)) break;
        bytes = !byBytes && read.position >= 0 ? std::max<int64_t>(read.position - kBytesBefore, 0) : -1;
        if (byBytes) window /= 2;
        if (LandBefore(position, [] { return false; })) return;
    }
    FindLandings();
    SeekOnLandings(position);
}

// A seek in a file whose joins a pass read on open (PassJumps) reads from a landing in the stretch before
// the position, found by a pass from a place in the segment between joins that holds the stretch's start:
// a search by time could land in another clip whose stamps are the same, so the place is the one its time
// gives at the segment's rate (no later than the segment's last place), read along the segment's shifted
// time line (a pass from there follows a join on as the whole file's does). Where no landing there
// serves, the stretch starts twice as far back, down to the file's start. False where a pass fails.
bool MediaFileReader::SeekInSegment(REFERENCE_TIME position) {
    // The clip before a segment holds sound: sound that first comes after the position is late.
    const auto soundLate = [&] { return wantSound_ && sound_ && (!soundSeen_ || firstSound_ > floor_); };
    StretchStart read{position, -1};
    for (REFERENCE_TIME window = std::max<REFERENCE_TIME>(bounds_.landingWindow, 1);; window *= 2) {
        const REFERENCE_TIME wanted = position - window;
        auto segment = segments_.end();
        for (auto it = segments_.begin(); it != segments_.end(); ++it)
            if (it->firstTime <= wanted && wanted > 0) segment = it;
        if (segment == segments_.end()) {
            if (!LandingsFrom(0, -1, position, &read, &segments_.front().shift)) return false;
            SeekOnLandings(position);
            return true;
        }
        const REFERENCE_TIME from = std::min(wanted, segment->lastTime);
        const long double rate = segment->lastTime > segment->firstTime
                                     ? static_cast<long double>(segment->lastBytes - segment->firstBytes) /
                                           (segment->lastTime - segment->firstTime)
                                     : 0;
        const int64_t bytes = segment->firstBytes + int64_t(rate * (from - segment->firstTime));
        if (!LandingsFrom(from, bytes, position, &read, &segment->shift)) return false;
        if (LandBefore(position, soundLate)) return true;
    }
}

// Lands on the last landing before the position that gives the tracks wanted there, or an earlier one
// where that comes late (or `late` says so); false where none serves.
bool MediaFileReader::LandBefore(REFERENCE_TIME position, const std::function<bool()>& late) {
    const bool firstWanted = video_ ? wantVideo_ : wantSound_;
    const bool secondWanted = video_ && wantSound_;
    const TimelineLanding* landing = nullptr;
    do landing = landings_.Before(position, firstWanted || !secondWanted, secondWanted, landing);
    while (landing && (!Land(landing) || CameLate() || late()));
    return landing != nullptr;
}

// The tracks as the pass that finds where they end reads them: the picture first.
std::vector<MeasuredTrack> MediaFileReader::MeasuredTracks() const {
    std::vector<MeasuredTrack> tracks;
    if (video_) tracks.push_back({videoStream_, info_.frameTime, timeline_.Untimed(0)});
    if (sound_) tracks.push_back({soundStream_, 0, timeline_.Untimed(video_ ? 1 : 0)});
    return tracks;
}

// The file opened again, reading from its start as it did when it was opened: a demuxer that has read
// on, or sought, keeps state of its own (a parser's, a search's) that a seek to the first byte does not
// put back, and a flushed decoder keeps some too (the samples to skip at the start of a track).
bool MediaFileReader::Rewind() {
    std::unique_ptr<MediaDemuxer> demuxer;
    if (FAILED(MediaDemuxer::Open(source_.get(), format_->iformat, &demuxer))) return false;
    const AVFormatContext* format = demuxer->Format();
    const auto reopen = [&](int stream, const AVCodecContext* opened) -> AVCodecContext* {
        if (stream < 0 || stream >= int(format->nb_streams) ||
            format->streams[stream]->codecpar->codec_id != opened->codec_id)
            return nullptr;
        return OpenDecoder(format->streams[stream]);
    };
    AVCodecContext* video = video_ ? reopen(videoStream_, video_) : nullptr;
    AVCodecContext* sound = sound_ ? reopen(soundStream_, sound_) : nullptr;
    if ((video_ && !video) || (sound_ && !sound)) {
        ffmpeg::avcodec_free_context(&video);
        ffmpeg::avcodec_free_context(&sound);
        return false;
    }
    ffmpeg::avcodec_free_context(&video_);
    ffmpeg::avcodec_free_context(&sound_);
    video_ = video;
    sound_ = sound;
    KeepIndex(format_, demuxer->Format());
    demuxer_ = std::move(demuxer);
    format_ = demuxer_->Format();
    timeline_.Rewind();
    Restart();
    nextVideo_ = 0;
    nextVideoKnown_ = true;
    SoundFrom(0);
    fromStart_ = true;
    slots_.Reset(true, 0);
    return true;
}

// A chained file's demuxer reads only the pages of the link whose headers it met last, and takes a new
// link's headers as the same stream only where it has read the link before in the same run: the file is
// opened again and read, without decoding, up to the link.
bool MediaFileReader::ReadLink(int64_t linkPosition) {
    if (!Rewind()) return false;
    for (bool reached = linkPosition <= 0; !reached;) {
        if (demuxer_->Read(packet_) < 0) return false;
        reached = packet_->pos >= linkPosition;
        ffmpeg::av_packet_unref(packet_);
    }
    return true;
}

void MediaFileReader::SetWantedTracks(bool video, bool sound) {
    wantVideo_ = video && video_;
    wantSound_ = sound && sound_;
    videoEnded_ = !wantVideo_ || (demuxEnded_ && videoQueue_.empty());
    soundEnded_ = !wantSound_ || (demuxEnded_ && soundQueue_.empty());
    if (!wantVideo_) {
        videoQueue_.clear();
        DropWaitingPackets();
    }
    if (!wantSound_) soundQueue_.clear();
}

REFERENCE_TIME MediaFileReader::MediaTime(int64_t timestamp, int stream) const {
    return StreamTimeUnits(timestamp, format_->streams[stream]->time_base) - startTime_;
}

bool MediaFileReader::QueuesFull() const {
    const size_t frameBytes = size_t(RowBytes(layout_, info_.width)) * size_t(info_.height);
    const size_t videoQueued = videoQueue_.size();
    return videoQueued >= kVideoQueueLimit ||
           (videoQueued > 0 && videoQueued * frameBytes >= kVideoQueueBytes) ||
           soundQueue_.size() >= kSoundQueueLimit || waiting_.size() >= kWaitingPacketLimit ||
           waitingBytes_ >= kWaitingPacketBytes;
}

bool MediaFileReader::NeedsMore() const {
    if (demuxEnded_) return false;
    if (!videoEnded_ && videoQueue_.empty() && !waiting_.empty()) return true;
    if (QueuesFull()) return false;
    return (!videoEnded_ && videoQueue_.empty()) || (!soundEnded_ && soundQueue_.empty());
}

bool MediaFileReader::Next(MediaUnit* unit) {
    while (NeedsMore()) {
        if (videoQueue_.empty() && !waiting_.empty())
            TakeWaitingPacket();
        else
            ReadPacket();
    }
    const bool video = !videoQueue_.empty(), sound = !soundQueue_.empty();
    if (!video && !sound) return false;
    // The first frame falls due at the position reading starts from, whatever its own time.
    const REFERENCE_TIME frameDue =
        video ? (firstFrameFirst_ ? std::min(videoQueue_.front().start, floor_) : videoQueue_.front().start)
              : 0;
    const bool takeVideo = video && (!sound || frameDue <= soundQueue_.front().start - soundLead_);
    std::deque<MediaUnit>& queue = takeVideo ? videoQueue_ : soundQueue_;
    // The picture the caller had comes back, its buffer for a picture to come.
    if (unit->video && unit->bytes.capacity() > 0 && spare_.size() < kSparePictures)
        spare_.push_back(std::move(unit->bytes));
    *unit = std::move(queue.front());
    queue.pop_front();
    firstFrameFirst_ = firstFrameFirst_ && !takeVideo;
    return true;
}

// At the end of the file the decoders give out what they hold, and the last picture lasts its own length;
// it is shown unless the position lies past where it and the sound end.
void MediaFileReader::EndTracks() {
    demuxEnded_ = true;
    while (!waiting_.empty()) TakeWaitingPacket();
    if (wantSound_) Decode(sound_, nullptr, false);
    if (wantVideo_) DrainVideo();
    if (holding_) {
        const REFERENCE_TIME stop = std::max(HeldSum(heldStart_, heldLength_), pictureEnd_);
        if (floor_ < std::max(stop, heardEnd_)) PassHeldFrame(stop);
        ffmpeg::av_frame_unref(held_);
        holding_ = false;
    }
    videoEnded_ = soundEnded_ = true;
}

void MediaFileReader::ReadPacket() {
    if (demuxer_->Read(packet_) < 0) {
        EndTracks();
        return;
    }
    const bool video = packet_->stream_index == videoStream_;
    const bool sound = packet_->stream_index == soundStream_;
    if (video) MendChunkCount();
    if (AheadOfKey()) {
        ffmpeg::av_packet_unref(packet_);
        return;
    }
    const REFERENCE_TIME length = video || sound ? PlaceOnTimeline(video) : 0;
    CheckStamp();
    if ((video || sound) && Repeated(video)) {
        ffmpeg::av_packet_unref(packet_);
        return;
    }
    if (wantVideo_ && video && !videoQueue_.empty())
        Wait(length);
    else if (wantVideo_ && video)
        TakeVideoPacket(packet_, length);
    else if (wantSound_ && sound)
        Decode(sound_, packet_, false);
    ffmpeg::av_packet_unref(packet_);
}

// After a search, an AVI's demuxer counts each track's chunks on from the first chunk its index holds at
// or after where reading starts (the sound's place, which may lie before the picture's key chunk): an
// empty chunk it then meets before the picture's (a frame dropped just before a key picture, which its
// index does not hold) is counted once more, and every picture after it comes a frame late. The first
// picture packet read tells how far the count is off: its chunk's stamp in the index, which counts the
// empty chunks before it, against the one it came with.
void MediaFileReader::MendChunkCount() {
    if (countDue_) {
        countDue_ = false;
        const AVIndexEntry* entry = ChunkEntry(format_->streams[videoStream_], packet_->pos);
        countMend_ = entry && packet_->dts != AV_NOPTS_VALUE ? entry->timestamp - packet_->dts : 0;
    }
    if (countMend_ == 0) return;
    if (packet_->dts != AV_NOPTS_VALUE) packet_->dts += countMend_;
    if (packet_->pts != AV_NOPTS_VALUE) packet_->pts += countMend_;
}

// Puts the packet on the time line, in its track (TrackOf). Returns how long the packet lasts.
REFERENCE_TIME MediaFileReader::PlaceOnTimeline(bool video) {
    const AVStream* stream = format_->streams[packet_->stream_index];
    const int track = TrackOf(packet_->stream_index);
    const REFERENCE_TIME length = timeline_.Length(track, stream, packet_, video ? info_.frameTime : 0);
    timeline_.Take(track, stream, packet_, length);
    if (!video && !soundPacketSeen_) soundUnplaced_ = !timeline_.Told() && packet_->pos >= 0 && !untimed_;
    soundPacketSeen_ = soundPacketSeen_ || !video;
    return length;
}

// While a picture is ready to be handed out, the picture's packets after it wait undecoded (the unit
// handed out next may be sound stored after them).
void MediaFileReader::Wait(REFERENCE_TIME length) {
    AVPacket* packet = ffmpeg::av_packet_clone(packet_);
    if (!packet) return;
    waitingBytes_ += packet->size;
    waiting_.push_back({packet, length});
}

void MediaFileReader::TakeWaitingPacket() {
    WaitingPacket waiting = waiting_.front();
    waiting_.pop_front();
    waitingBytes_ -= waiting.packet->size;
    TakeVideoPacket(waiting.packet, waiting.length);
    ffmpeg::av_packet_free(&waiting.packet);
}

void MediaFileReader::DropWaitingPackets() {
    for (WaitingPacket& waiting : waiting_) ffmpeg::av_packet_free(&waiting.packet);
    waiting_.clear();
    waitingBytes_ = 0;
}

// A packet whose bytes the demuxer gives again (an edit list of an MP4 that plays its media again) at a
// stamp that leaves the line is damaged through and through: it is not played.
bool MediaFileReader::Repeated(bool video) {
    int64_t& reached = reachedPosition_[video ? 0 : 1];
    const bool again = packet_->pos >= 0 && packet_->pos <= reached;
    reached = std::max(reached, packet_->pos);
    return again && timeline_.LeftLine() && indexedWhole_;
}

// After a seek to a landing, the packets the demuxer gives out before the key packet are read for its
// parser to be in step by the key packet, or were read before the key packet from the start too (sound
// stored after it while the picture was held): they are neither decoded nor put on the time line, whose
// state the landing holds as it was before the key packet. The key packet is the first track's packet
// the landing names, or the one that many after it, none of them telling a place of its own; where the
// parser is not in step (the packet named does not come, or one between tells a place), the landing is
// missed, and reading from it ends.
bool MediaFileReader::AheadOfKey() {
    if (keyPosition_ < 0 && keyAfter_ == 0) return false;
    const bool first = packet_->stream_index == (video_ ? videoStream_ : soundStream_);
    if (!first || (keyPosition_ >= 0 && packet_->pos < keyPosition_)) return true;
    const bool named = keyPosition_ >= 0;
    if (packet_->pos != (named ? keyPosition_ : -1) && (keyAfter_ > 0 || named)) {
        landingMissed_ = true;
        keyPosition_ = -1;
        keyAfter_ = 0;
        demuxEnded_ = videoEnded_ = soundEnded_ = true;
        return true;
    }
    keyPosition_ = -1;
    if (named) return keyAfter_ > 0;
    return --keyAfter_ > 0;
}

// A landing whose time is worked out stands once its checked packet comes with the stamp the pass read,
// placed on the time line (a key packet that tells no stamp of its own is given one by the demuxer, which
// may differ reading from the landing, and move the time line).
void MediaFileReader::CheckStamp() {
    if (checkAfter_ == 0 || packet_->stream_index != videoStream_ || --checkAfter_ > 0) return;
    landingMissed_ = landingMissed_ || CheckedStamp(packet_) != checkStamp_;
}

// After a seek by time, pictures are decoded from the first key packet on, whose time tells where the
// landing was.
void MediaFileReader::TakeVideoPacket(AVPacket* packet, REFERENCE_TIME length) {
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    if (key && fromStart_ && firstKeyPosition_ < 0) firstKeyPosition_ = packet->pos;
    if (awaitKey_ && !key) return;
    // The pictures a recovery point's refresh takes are not shown.
    const AVCodecParameters* stream = format_->streams[videoStream_]->codecpar;
    if (key && (landingKey_ || awaitKey_)) {
        landingKey_ = false;
        refresh_.Land(stream, packet);
    } else {
        refresh_.Sent(stream, packet);
    }
    if (awaitKey_) {
        awaitKey_ = false;
        keyPacketPosition_ = packet->pos;
        const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        keyTimeKnown_ = stamp != AV_NOPTS_VALUE;
        if (keyTimeKnown_) keyTime_ = MediaTime(stamp, videoStream_);
    }
    const bool told = packet->dts != AV_NOPTS_VALUE;
    slots_.Send(told, told ? MediaTime(packet->dts, videoStream_) : 0, length);
    if (watchLeading_ && packet->pts != AV_NOPTS_VALUE)
        pendingLeading_.push_back(MediaTime(packet->pts, videoStream_));
    Decode(video_, packet, true);
}

void MediaFileReader::Decode(AVCodecContext* codec, const AVPacket* packet, bool video) {
    // A packet the decoder refuses (damaged data) is skipped; what it decodes goes on.
    if (ffmpeg::avcodec_send_packet(codec, packet) < 0) return;
    while (ffmpeg::avcodec_receive_frame(codec, frame_) >= 0) {
        if (video)
            TakeFrame(frame_, video_->has_b_frames + 1);
        else
            TakeSound(frame_);
        ffmpeg::av_frame_unref(frame_);
    }
}

// The pictures the decoder still holds at the end take the last of the slots sent, in order: with no
// packet after them, the decoder gives them out without holding any back.
void MediaFileReader::DrainVideo() {
    std::vector<AVFrame*> held;
    if (ffmpeg::avcodec_send_packet(video_, nullptr) >= 0)
        while (held.size() < kMostHeldPictures && ffmpeg::avcodec_receive_frame(video_, frame_) >= 0) {
            AVFrame* picture = ffmpeg::av_frame_alloc();
            if (!picture) break;
            ffmpeg::av_frame_move_ref(picture, frame_);
            held.push_back(picture);
        }
    for (size_t i = 0; i < held.size(); ++i) {
        TakeFrame(held[i], int(held.size() - i));
        ffmpeg::av_frame_free(&held[i]);
    }
}

// A picture's own presentation stamp, unless it steps back behind the picture before (damaged: the
// picture goes after that one); else (and in a stream whose stamps are made up) it starts in its
// decoding slot, or where the picture before it ended where that is later than the slot by more than
// the slots' rounding. A Matroska file's decoding slots are made up: there it starts where the picture
// before ended.
REFERENCE_TIME MediaFileReader::FrameTime(const AVFrame* frame, int held) {
    PictureStartFacts facts;
    facts.slotted =
        slots_.Take(held, &facts.slot) && (slotTimed_ || !TellsPresentationOnly(format_->iformat));
    facts.shownKnown = !slotTimed_ && frame->pts != AV_NOPTS_VALUE;
    if (facts.shownKnown) facts.shown = MediaTime(frame->pts, videoStream_);
    facts.seen = pictureSeen_;
    facts.previousStart = heldStart_;
    facts.nextKnown = nextVideoKnown_;
    facts.next = nextVideo_;
    return StraightPictureStart(facts);
}

REFERENCE_TIME MediaFileReader::FrameLength(const AVFrame* frame) const {
    if (frame->pkt_duration <= 0 || timeline_.Untimed(0)) return info_.frameTime;
    return std::clamp<REFERENCE_TIME>(
        StreamTimeUnits(frame->pkt_duration, format_->streams[videoStream_]->time_base), 1,
        kLongestTimelineStep);
}

// A picture is held until the next one shows when it ends. Of the pictures that start by the position,
// only the last is shown. Pictures marked corrupt before the first sound one refer to pictures before
// where reading started (an open group of pictures' leading ones), and so do those still being refreshed
// after a landing on a recovery point (media_recovery_point.h): they take their slots, but are not
// shown.
void MediaFileReader::TakeFrame(AVFrame* frame, int held) {
    if (frame->width <= 0 || frame->height <= 0) return;
    const REFERENCE_TIME start = FrameTime(frame, held);
    const bool unshown = !cleanPictureSeen_ && (frame->flags & AV_FRAME_FLAG_CORRUPT);
    if (watchLeading_) CameOut(frame, unshown);
    if (unshown) return;
    cleanPictureSeen_ = true;
    if (refresh_.Refreshing()) {
        refreshedPast_ = refreshedPast_ || start > floor_;
        return;
    }
    const REFERENCE_TIME length = FrameLength(frame);
    nextVideo_ = HeldSum(start, length);
    nextVideoKnown_ = true;
    if (!pictureSeen_) {
        firstPicture_ = start;
        leadingLate_ = watchLeading_ && LeadingAfter(start);
        watchLeading_ = false;
    }
    pictureSeen_ = true;
    if (holding_ && start > floor_) PassHeldFrame(start);
    ffmpeg::av_frame_unref(held_);
    ffmpeg::av_frame_move_ref(held_, frame);
    holding_ = true;
    heldStart_ = start;
    heldLength_ = length;
}

// A picture the decoder gives out before the first one shown after a seek by time: no longer waited for.
// One it gives out unshown (it refers to a picture before the key) straight play shows.
void MediaFileReader::CameOut(const AVFrame* frame, bool unshown) {
    if (frame->pts == AV_NOPTS_VALUE) return;
    const REFERENCE_TIME stamp = MediaTime(frame->pts, videoStream_);
    const auto sent = std::find(pendingLeading_.begin(), pendingLeading_.end(), stamp);
    if (sent == pendingLeading_.end()) return;
    pendingLeading_.erase(sent);
    if (unshown) unshownLeading_.push_back(stamp);
}

// Whether straight play shows, before the first picture after a seek by time (which starts at `start`),
// a picture that says it shows later, and so pushes it on: a picture decoded after the key that the
// decoder drops or gives out unshown (it refers to a picture before the key). Those whose packets were
// sent and that have not come out are dropped, but for the latest ones the decoder holds back to reorder.
bool MediaFileReader::LeadingAfter(REFERENCE_TIME start) const {
    std::vector<REFERENCE_TIME> lost = pendingLeading_;
    std::sort(lost.begin(), lost.end());
    lost.resize(lost.size() - std::min(lost.size(), size_t(std::max(video_->has_b_frames, 0))));
    lost.insert(lost.end(), unshownLeading_.begin(), unshownLeading_.end());
    return std::any_of(lost.begin(), lost.end(), [start](REFERENCE_TIME stamp) { return stamp > start; });
}

void MediaFileReader::PassHeldFrame(REFERENCE_TIME stop) {
    QueueFrame(held_, heldStart_, std::max(stop, heldStart_));
    ffmpeg::av_frame_unref(held_);
    holding_ = false;
}

// A picture is converted straight into its unit's rows, bottom-up through a negative stride, into a
// buffer a unit handed out before gave back (Next); or, converted later, it is handed out as decoded.
void MediaFileReader::QueueFrame(const AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME stop) {
    MediaUnit unit;
    unit.video = true;
    unit.start = start;
    unit.stop = stop;
    if (convertLater_) {
        AVFrame* held = ffmpeg::av_frame_clone(frame);
        if (!held) return;
        unit.picture.reset(held, [](const AVFrame* picture) {
            AVFrame* freed = const_cast<AVFrame*>(picture);
            ffmpeg::av_frame_free(&freed);
        });
        videoQueue_.push_back(std::move(unit));
        return;
    }
    if (!spare_.empty()) {
        unit.bytes = std::move(spare_.back());
        spare_.pop_back();
    }
    unit.bytes.resize(PictureBytes());
    if (Convert(frame, unit.bytes.data())) videoQueue_.push_back(std::move(unit));
}

bool MediaFileReader::ConvertPicture(const MediaUnit& unit, uint8_t* to) {
    return unit.picture && Convert(unit.picture.get(), to);
}

// Rows that are not whole multiples of the converter's block (a picture a few pixels wide) go through a
// scratch picture with room to spare, as the converter may write a block past a row's end.
bool MediaFileReader::Convert(const AVFrame* frame, uint8_t* to) {
    constexpr int kConverterBlock = 64;
    const int width = info_.width, height = info_.height;
    const AVPixelFormat target = layout_ == FrameLayout::kRgb32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    scaler_ = ffmpeg::sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format),
                                           width, height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    const int rowBytes = RowBytes(layout_, width);
    const bool direct = rowBytes % kConverterBlock == 0;
    const int pitch =
        direct ? rowBytes : (rowBytes + kConverterBlock - 1) / kConverterBlock * kConverterBlock;
    if (!direct) scratch_.resize(size_t(pitch) * size_t(height) + kConverterBlock);
    uint8_t* rows[4] = {direct ? to + size_t(height - 1) * size_t(rowBytes) : scratch_.data(), nullptr,
                        nullptr, nullptr};
    int pitches[4] = {direct ? -rowBytes : pitch, 0, 0, 0};
    if (ffmpeg::sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, rows, pitches) != height)
        return false;
    if (!direct) {
        const size_t pixelBytes = size_t(width) * (layout_ == FrameLayout::kRgb32 ? 4 : 3);
        for (int row = 0; row < height; ++row) {
            uint8_t* line = to + size_t(height - 1 - row) * size_t(rowBytes);
            std::memcpy(line, scratch_.data() + size_t(row) * size_t(pitch), pixelBytes);
            std::memset(line + pixelBytes, 0, size_t(rowBytes) - pixelBytes);
        }
    }
    return true;
}

void MediaFileReader::TakeSound(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || channels < 1 || channels > kMostChannels) return;
    if (!resampler_ || resamplerRate_ != frame->sample_rate || resamplerFormat_ != frame->format ||
        resamplerChannels_ != channels) {
        ffmpeg::swr_free(&resampler_);
        AVChannelLayout in = LayoutOf(frame->ch_layout, channels), out{};
        ffmpeg::av_channel_layout_default(&out, info_.channels);
        const int made =
            ffmpeg::swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, info_.sampleRate, &in,
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        ffmpeg::av_channel_layout_uninit(&in);
        ffmpeg::av_channel_layout_uninit(&out);
        if (made < 0 || ffmpeg::swr_init(resampler_) < 0) {
            ffmpeg::swr_free(&resampler_);
            return;
        }
        resamplerRate_ = frame->sample_rate;
        resamplerFormat_ = frame->format;
        resamplerChannels_ = channels;
    }
    const int room = ffmpeg::swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return;
    const int blockAlign = 2 * info_.channels;
    std::vector<uint8_t> pcm(size_t(room) * size_t(blockAlign));
    uint8_t* out = pcm.data();
    const int frames = ffmpeg::swr_convert(
        resampler_, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (frames <= 0) return;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        soundBase_ = frame->best_effort_timestamp;
        soundSince_ = 0;
    }
    const AVRational timeBase = format_->streams[soundStream_]->time_base;
    const auto time = [&](int64_t sample) {
        return StampTimeAfter(soundBase_, timeBase, soundSince_ + sample, info_.sampleRate) - startTime_;
    };
    if (!soundSeen_) firstSound_ = time(0);
    soundSeen_ = true;
    heardEnd_ = std::max(heardEnd_, time(frames));
    for (int done = 0; done < frames; done += kMediaSoundPieceFrames) {
        const int end = std::min(done + kMediaSoundPieceFrames, frames);
        MediaUnit unit;
        unit.stop = time(end);
        if (unit.stop <= floor_) continue;
        // After a seek, the piece that plays at the position starts with the sample that plays there.
        int first = done;
        for (int last = end - 1; floor_ > 0 && first < last;) {
            const int middle = first + (last - first) / 2;
            if (time(middle + 1) <= floor_)
                first = middle + 1;
            else
                last = middle;
        }
        unit.start = time(first);
        unit.bytes.assign(pcm.data() + size_t(first) * blockAlign, pcm.data() + size_t(end) * blockAlign);
        soundQueue_.push_back(std::move(unit));
    }
    soundSince_ += frames;
}

// Sound without a stamp of its own goes on from the last stamp by the samples since, so that it falls
// at the same times whichever stamp reading started from.
void MediaFileReader::SoundFrom(REFERENCE_TIME time) {
    if (!sound_) return;
    soundBase_ = ffmpeg::av_rescale_q(HeldSum(time, startTime_), kMediaTimeBase,
                                      format_->streams[soundStream_]->time_base);
    soundSince_ = 0;
}

// A seek replays straight play from the position: reading lands where the first picture the decoder
// gives and the first sound come by the position, and what starts before it (but the picture shown at
// it) is dropped. From the start, the file is opened afresh.
void MediaFileReader::Seek(REFERENCE_TIME position) {
    position = std::clamp<REFERENCE_TIME>(position, 0, kFarthestMediaTime);
    floor_ = position;
    firstFrameFirst_ = true;
    if (position == 0)
        Land(nullptr);
    else if (landingsDue_ == LandingsDue::kByStretch)
        SeekNear(position);
    else if (landingsDue_ == LandingsDue::kWhole) {
        if (SeekInSegment(position)) return;
        FindLandings();
        SeekOnLandings(position);
    } else if (seekOnLandings_)
        SeekOnLandings(position);
    else
        SeekByTime(position);
}

// Where the stamps may jump, one stamp may stand for several places of the file, and a search by stamps
// finds any of them (or none, past a wrap of the stamps); where the file (or a track of it) tells no
// times, a search has none to find: reading starts again at the last landing the pass found that gives the
// tracks wanted at the position, with the time line as the pass had it there, or an earlier one where that
// comes late. The file's first landing is its start, read afresh where it has sound (a decoder skips the
// first samples of some sound, Opus's, only there); a file of pictures alone reads from it as from any
// other, without the cost of opening the file again (a raw stream's probe decodes pictures).
void MediaFileReader::SeekOnLandings(REFERENCE_TIME position) {
    const bool firstWanted = video_ ? wantVideo_ : wantSound_;
    const bool secondWanted = video_ && wantSound_;
    const TimelineLanding* landing = nullptr;
    const auto afresh = [&] { return landings_.First(landing) && sound_; };
    do landing = landings_.Before(position, firstWanted || !secondWanted, secondWanted, landing);
    while (landing && !afresh() && (!Land(landing) || CameLate()));
    if (!landing || afresh()) Land(nullptr);
}

// Elsewhere the demuxer searches its index (or stamps) for the last key picture at or before a time: one
// shown after the position (decoded before pictures shown before it), or one whose sound comes late,
// sends the search to a frame before the key picture it found, twice as far each time. A landing on the
// file's first key picture is its start, read afresh (a decoder skips the first samples of some sound,
// Opus's, only there).
void MediaFileReader::SeekByTime(REFERENCE_TIME position) {
    REFERENCE_TIME target = position, step = info_.frameTime > 0 ? info_.frameTime : kUnitsPerSecond / 25;
    for (int attempt = 0; attempt < kMostSeekLandings && target > 0; ++attempt, step *= 2) {
        const bool late = !LandByTime(target) || CameLate();
        if (keyPacketPosition_ >= 0 && keyPacketPosition_ == firstKeyPosition_) break;  // the start
        if (!late) return;
        target = (keyTimeKnown_ ? std::min(target, keyTime_) : target) - step;
    }
    Land(nullptr);
}

bool MediaFileReader::LandByTime(REFERENCE_TIME target) {
    const int64_t time = ffmpeg::av_rescale_q(target + startTime_, kMediaTimeBase, AV_TIME_BASE_Q);
    keyTimeKnown_ = false;
    keyPacketPosition_ = -1;
    if (ffmpeg::avformat_seek_file(format_, -1, INT64_MIN, time, time, 0) < 0 &&
        ffmpeg::av_seek_frame(format_, -1, time, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // The first stamp read stands unless it lies beyond the time sought (where stamps should run straight).
    TimelineState sought;
    sought.last = HeldSum(target, startTime_);
    sought.lastKnown = true;
    timeline_.Restore(sought);
    Restart();
    fromStart_ = false;
    nextVideoKnown_ = false;
    SoundFrom(target);
    slots_.Reset(false, 0);
    awaitKey_ = watchLeading_ = wantVideo_;
    countDue_ = TellsDecodingOnly(format_->iformat);
    return true;
}

// Reads from a landing the pass found, or (null) from the file's start.
bool MediaFileReader::Land(const TimelineLanding* landing) {
    keyAfter_ = 0;
    landingMissed_ = false;
    const bool landed = landings_.Chained() ? ReadLink(landing ? landing->linkPosition : 0)
                        : landing           ? true
                                            : Rewind();
    if (!landed || (landing && !SeekToLanding(*landing))) {
        Restart();
        demuxEnded_ = videoEnded_ = soundEnded_ = true;
        return false;
    }
    if (!landing) return true;
    timeline_.Restore(landing->before);
    Restart();
    fromStart_ = false;
    keyPosition_ = landing->keyPosition;
    keyAfter_ = landing->keyAfter;
    checkAfter_ = landing->timeWorkedOut ? landing->checkAfter + 1 : 0;  // the key packet first
    checkStamp_ = landing->checkStamp;
    landingKey_ = true;
    countDue_ = TellsDecodingOnly(format_->iformat);
    nextVideo_ = landing->time;
    nextVideoKnown_ = landing->timeTold || landing->timeWorkedOut;
    slots_.Reset(!landing->timeTold, landing->slot);
    SoundFrom(landing->soundTime < kFarthestMediaTime ? landing->soundTime : landing->time);
    return true;
}

// A demuxer whose index holds every packet (an AVI, an MP4) is sent to the landing's key packet by its
// own stamp, the index placing every track; a search by bytes leaves such a demuxer's counts of its
// tracks' packets, which are its stamps, where they were. Any other goes to the landing's bytes.
bool MediaFileReader::SeekToLanding(const TimelineLanding& landing) {
    const int first = video_ ? videoStream_ : soundStream_;
    if (indexedWhole_ && landing.keyStamp != INT64_MIN)
        return ffmpeg::av_seek_frame(format_, first, landing.keyStamp, AVSEEK_FLAG_BACKWARD) >= 0;
    return ffmpeg::av_seek_frame(format_, -1, landing.bytePosition, AVSEEK_FLAG_BYTE) >= 0;
}

void MediaFileReader::Restart() {
    demuxer_->DropAhead();
    DropWaitingPackets();
    videoQueue_.clear();
    soundQueue_.clear();
    if (video_) ffmpeg::avcodec_flush_buffers(video_);
    if (sound_) ffmpeg::avcodec_flush_buffers(sound_);
    ffmpeg::swr_free(&resampler_);
    ffmpeg::av_frame_unref(held_);
    holding_ = false;
    pictureSeen_ = soundSeen_ = cleanPictureSeen_ = soundPacketSeen_ = soundUnplaced_ = false;
    heardEnd_ = -kFarthestMediaTime;
    demuxEnded_ = false;
    videoEnded_ = !wantVideo_;
    soundEnded_ = !wantSound_;
    keyPosition_ = -1;
    checkAfter_ = 0;
    awaitKey_ = landingKey_ = watchLeading_ = leadingLate_ = false;
    pendingLeading_.clear();
    unshownLeading_.clear();
    countDue_ = false;
    countMend_ = 0;
    refresh_ = LandingRefresh();
    refreshedPast_ = false;
    reachedPosition_[0] = reachedPosition_[1] = -1;
}

// Reads on from a landing until its first picture and its first sound are decoded, and the packet whose
// stamp it checks has come (or the file ends, or enough waits to be taken): true when either comes after
// the position, or the landing is missed; the picture comes late as soon as one still being refreshed
// starts after the position. Sound that starts far after it is not late: the file has none before. A landing
// whose first sound packet, stored in its place, tells no stamp came too late for the demuxer to know where
// its sound lies (the final page of an Ogg stream, whose last packet the demuxer then trims otherwise).
bool MediaFileReader::CameLate() {
    while (
        !demuxEnded_ && !QueuesFull() &&
        ((wantVideo_ && !pictureSeen_ && !refreshedPast_) || (wantSound_ && !soundSeen_) || checkAfter_ > 0))
        ReadPacket();
    if (landingMissed_ || checkAfter_ > 0) return true;
    if (wantVideo_ && (!pictureSeen_ || leadingLate_ || firstPicture_ > floor_)) return true;
    if (wantSound_ && soundUnplaced_) return true;
    return wantSound_ && soundSeen_ && firstSound_ > floor_ && firstSound_ <= floor_ + kSoundLateness;
}
