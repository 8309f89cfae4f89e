// The movie file reader: libavformat demuxes from the byte source, libavcodec decodes the two tracks, and
// the converters (media_picture_converter.h, media_sound_converter.h) make DIB rows and 16-bit PCM of them.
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

// Frames larger than these are not decoded: the movie renderer takes no side above 16384, and the
// pixel limit bounds what one frame costs in memory.
constexpr int kLargestSide = 16384;
constexpr int64_t kLargestPixels = 4096 * 4096;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
// How many units of one track are decoded ahead while waiting for a unit of the other (frames: at least
// one, and no more than fit in the byte limit). Files interleave their tracks in stretches of up to a
// second or two (an MP4 may hold all its picture before its sound): what comes first waits for the other,
// pictures beyond the first as the packets they are decoded from (at most as many, or bytes, again).
constexpr size_t kVideoQueueLimit = 64;
constexpr size_t kVideoQueueBytes = size_t(64) << 20;
constexpr size_t kSoundQueueLimit = 64;
constexpr size_t kWaitingPacketLimit = 4096;
constexpr int64_t kWaitingPacketBytes = int64_t(64) << 20;
// A decoder holds at most the pictures it reorders, and one more it is giving out.
constexpr size_t kMostHeldPictures = kMostReorderedPictures + 1;
// A seek by time steps back at most this many times (from a frame before the key picture it landed on,
// twice as far each time) before it reads from the file's start.
constexpr int kMostSeekLandings = 16;
// Sound that a decoder gives first only after the position (it needs the packet before to start, as
// Vorbis does) comes at most this late: sound that starts later is not in the file before it.
constexpr REFERENCE_TIME kSoundLateness = 5000000;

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
    const bool video = reader->OpenVideo();
    const bool sound = reader->OpenSound();
    if (!video && !sound) return VFW_E_UNSUPPORTED_STREAM;
    reader->tracks_ =
        MediaFileTracks(format, reader->videoStream_, reader->soundStream_, reader->info_.frameTime,
                        reader->reorderDepth_, format->start_time == AV_NOPTS_VALUE);
    reader->start_ = JudgeFileStart(reader->source_.get(), reader->demuxer_.get(), &reader->tracks_);
    reader->info_.frameTime = reader->tracks_.FrameTime();
    reader->timeline_ = reader->start_.timeline;
    reader->slotTimed_ = reader->tracks_.Untimed() || TellsDecodingOnly(format->iformat) ||
                         (video && reader->timeline_.Untimed(0));
    reader->SetWantedTracks(true, true);
    reader->MeasureLength();
    *out = std::move(reader);
    return S_OK;
}

MediaFileReader::~MediaFileReader() {
    DropWaitingPackets();
    ffmpeg::avcodec_free_context(&video_);
    ffmpeg::avcodec_free_context(&sound_);
    ffmpeg::av_frame_free(&held_);
    ffmpeg::av_frame_free(&frame_);
    ffmpeg::av_packet_free(&packet_);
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
            rate.num > 0 && rate.den > 0 ? ffmpeg::av_rescale(kMediaUnitsPerSecond, rate.den, rate.num) : 0;
        if (info_.frameTime <= 0 || info_.frameTime > kMediaUnitsPerSecond)
            info_.frameTime = kMediaUnitsPerSecond / 25;
    }
    return video_ != nullptr;
}

bool MediaFileReader::OpenSound() {
    for (unsigned i = 0; i < format_->nb_streams && !sound_; ++i) {
        const AVStream* stream = format_->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->sample_rate < kLowestRate ||
            parameters->sample_rate > kHighestRate || parameters->ch_layout.nb_channels < 1 ||
            parameters->ch_layout.nb_channels > kMostSoundChannels)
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

// How the file is read for its length, and where a seek finds its landings, are the look's
// (media_file_look.h); a file read whole for its length is read again from its start.
void MediaFileReader::MeasureLength() {
    look_ = std::make_unique<MediaFileLook>(source_.get(), tracks_, start_, bounds_);
    info_.duration = look_->MeasureLength(demuxer_.get());
    seekOnLandings_ = look_->SeeksOnLandings();
    landingsDue_ = look_->Due();
    const FileReading reading = look_->Reading();
    if (reading == FileReading::kScanned || reading == FileReading::kWhole) landings_ = look_->TakeLandings();
    if (reading == FileReading::kWhole) Land(nullptr);
}

// The landings of a stretch of the file (MediaFileLook::LandingsFrom), read by the reader's demuxer: from
// the file's start, opened afresh.
bool MediaFileReader::LandingsFrom(REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until,
                                   StretchStart* read, const REFERENCE_TIME (*shift)[kTimelineTracks]) {
    if (from <= 0 && !Rewind()) return false;
    if (from > 0) Restart();
    return look_->LandingsFrom(demuxer_.get(), from, bytes, until, wantSound_, read, shift, &landings_);
}

// The landings of the whole file, found at a seek in a file looked across whose time line jumps.
void MediaFileReader::FindLandings() {
    landingsDue_ = LandingsDue::kNone;
    if (Rewind()) landings_ = look_->PassLandings(demuxer_.get());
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
        const std::vector<FileSegment>& segments = look_->Segments();
        auto segment = segments.end();
        for (auto it = segments.begin(); it != segments.end(); ++it)
            if (it->firstTime <= wanted && wanted > 0) segment = it;
        if (segment == segments.end()) {
            if (!LandingsFrom(0, -1, position, &read, &segments.front().shift)) return false;
            SeekOnLandings(position);
            return true;
        }
        const REFERENCE_TIME from = std::min(wanted, segment->lastTime);
        if (!LandingsFrom(from, segment->BytesAt(from), position, &read, &segment->shift)) return false;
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
    demuxer->KeepIndexOf(*demuxer_);
    demuxer_ = std::move(demuxer);
    format_ = demuxer_->Format();
    tracks_.Reopened(format_);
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
    return start_.MediaTime(format_->streams[stream], timestamp);
}

bool MediaFileReader::QueuesFull() const {
    const size_t frameBytes = PictureBytes();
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
    if (unit->video) pictures_.GiveBack(&unit->bytes);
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
        const REFERENCE_TIME stop = std::max(HeldSum(heldStart_, heldLength_), look_->PictureEnd());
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
        const AVIndexEntry* entry = AviChunkEntry(format_->streams[videoStream_], packet_->pos);
        countMend_ = entry && packet_->dts != AV_NOPTS_VALUE ? entry->timestamp - packet_->dts : 0;
    }
    if (countMend_ == 0) return;
    if (packet_->dts != AV_NOPTS_VALUE) packet_->dts += countMend_;
    if (packet_->pts != AV_NOPTS_VALUE) packet_->pts += countMend_;
}

// Puts the packet on the time line, in its track (TrackOf). Returns how long the packet lasts.
REFERENCE_TIME MediaFileReader::PlaceOnTimeline(bool video) {
    const AVStream* stream = format_->streams[packet_->stream_index];
    const int track = tracks_.TrackOf(packet_->stream_index);
    const REFERENCE_TIME length = timeline_.Length(track, stream, packet_, video ? info_.frameTime : 0);
    timeline_.Take(track, stream, packet_, length);
    if (!video && !soundPacketSeen_)
        soundUnplaced_ = !timeline_.Told() && packet_->pos >= 0 && !tracks_.Untimed();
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
    return again && timeline_.LeftLine() && look_->IndexedWhole();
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
    unit.bytes = pictures_.Buffer(PictureBytes());
    if (Convert(frame, unit.bytes.data())) videoQueue_.push_back(std::move(unit));
}

bool MediaFileReader::ConvertPicture(const MediaUnit& unit, uint8_t* to) {
    return unit.picture && Convert(unit.picture.get(), to);
}

bool MediaFileReader::Convert(const AVFrame* frame, uint8_t* to) {
    return pictures_.Convert(frame, layout_, info_.width, info_.height, to);
}

void MediaFileReader::TakeSound(const AVFrame* frame) {
    std::vector<uint8_t> pcm;
    const int frames = sounds_.Convert(frame, info_.sampleRate, info_.channels, &pcm);
    if (frames <= 0) return;
    const int blockAlign = 2 * info_.channels;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        soundBase_ = frame->best_effort_timestamp;
        soundSince_ = 0;
    }
    const AVRational timeBase = format_->streams[soundStream_]->time_base;
    const auto time = [&](int64_t sample) {
        return StampTimeAfter(soundBase_, timeBase, soundSince_ + sample, info_.sampleRate) - start_.time;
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
    soundBase_ = start_.Stamp(time, format_->streams[soundStream_]->time_base);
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
    REFERENCE_TIME target = position,
                   step = info_.frameTime > 0 ? info_.frameTime : kMediaUnitsPerSecond / 25;
    for (int attempt = 0; attempt < kMostSeekLandings && target > 0; ++attempt, step *= 2) {
        const bool late = !LandByTime(target) || CameLate();
        if (keyPacketPosition_ >= 0 && keyPacketPosition_ == firstKeyPosition_) break;  // the start
        if (!late) return;
        target = (keyTimeKnown_ ? std::min(target, keyTime_) : target) - step;
    }
    Land(nullptr);
}

bool MediaFileReader::LandByTime(REFERENCE_TIME target) {
    const int64_t time = start_.Stamp(target, AV_TIME_BASE_Q);
    keyTimeKnown_ = false;
    keyPacketPosition_ = -1;
    if (ffmpeg::avformat_seek_file(format_, -1, INT64_MIN, time, time, 0) < 0 &&
        ffmpeg::av_seek_frame(format_, -1, time, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // The first stamp read stands unless it lies beyond the time sought (where stamps should run straight).
    TimelineState sought;
    sought.last = HeldSum(target, start_.time);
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
    if (look_->IndexedWhole() && landing.keyStamp != INT64_MIN)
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
    sounds_.Reset();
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
