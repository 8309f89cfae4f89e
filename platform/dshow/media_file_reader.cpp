// The movie file reader: libavformat demuxes from the byte source, libavcodec decodes the two tracks,
// libswscale turns frames into DIB rows and libswresample sound into 16-bit PCM.
#include "platform/dshow/media_file_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/dshow/ffmpeg_library.h"
#include "platform/dshow/media_track_end.h"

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
// second or two (an MP4 may hold all its picture before its sound): what comes first waits for the other.
constexpr size_t kVideoQueueLimit = 64;
constexpr size_t kVideoQueueBytes = size_t(64) << 20;
constexpr size_t kSoundQueueLimit = 64;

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
    if (ffmpeg::avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        ffmpeg::avcodec_open2(context, codec, nullptr) < 0)
        ffmpeg::avcodec_free_context(&context);
    return context;
}

AVChannelLayout LayoutOf(const AVChannelLayout& given, int channels) {
    AVChannelLayout layout{};
    if (given.nb_channels > 0 && given.order != AV_CHANNEL_ORDER_UNSPEC)
        ffmpeg::av_channel_layout_copy(&layout, &given);
    else
        ffmpeg::av_channel_layout_default(&layout, channels);
    return layout;
}

}  // namespace

HRESULT MediaFileReader::Open(std::unique_ptr<MediaByteSource> source,
                              std::unique_ptr<MediaFileReader>* out) {
    out->reset();
    if (!ffmpeg::Load()) return E_FAIL;
    QuietLibraries();
    std::unique_ptr<MediaFileReader> reader(new MediaFileReader());
    reader->source_ = std::move(source);
    const HRESULT opened = MediaDemuxer::Open(reader->source_.get(), nullptr, &reader->demuxer_);
    if (FAILED(opened)) return opened;
    reader->format_ = reader->demuxer_->Format();
    reader->packet_ = ffmpeg::av_packet_alloc();
    reader->frame_ = ffmpeg::av_frame_alloc();
    if (!reader->packet_ || !reader->frame_) return E_OUTOFMEMORY;
    const AVFormatContext* format = reader->format_;
    reader->untimed_ = format->start_time == AV_NOPTS_VALUE;
    if (!reader->untimed_) reader->startTime_ = StreamTimeUnits(format->start_time, AV_TIME_BASE_Q);
    const bool video = reader->OpenVideo();
    const bool sound = reader->OpenSound();
    if (!video && !sound) return VFW_E_UNSUPPORTED_STREAM;
    reader->timeline_ = reader->StartTimeline();
    reader->SetWantedTracks(true, true);
    reader->info_.duration = reader->MeasureLength();
    *out = std::move(reader);
    return S_OK;
}

MediaFileReader::~MediaFileReader() {
    ffmpeg::sws_freeContext(scaler_);
    ffmpeg::swr_free(&resampler_);
    ffmpeg::avcodec_free_context(&video_);
    ffmpeg::avcodec_free_context(&sound_);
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
    const REFERENCE_TIME stepBack[kTimelineTracks] = {AllowedStepBack(video_ != nullptr, info_.frameTime),
                                                      AllowedStepBack(false, 0)};
    return MediaTimeline(format_, untimed_, stepBack);
}

// A header's length stands, but where stamps may jump (chained Ogg) only when the pass finds none; an
// estimate, or none, gives way to where the tracks end. The estimate is kept only when the pass reads
// none of the tracks. Where stamps may jump, the pass's landings are kept for seeking. The pass reads
// the reader's own demuxer, which then goes back to the file's start.
REFERENCE_TIME MediaFileReader::MeasureLength() {
    const REFERENCE_TIME stated =
        format_->duration > 0 ? StreamTimeUnits(format_->duration, AV_TIME_BASE_Q) : 0;
    const bool statedByStream =
        stated > 0 && format_->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    if (statedByStream && !timeline_.FollowsJumps()) return stated;
    std::vector<MeasuredTrack> tracks;
    if (video_) tracks.push_back({videoStream_, info_.frameTime, untimed_});
    if (sound_) tracks.push_back({soundStream_, 0, untimed_});
    TracksEnd end;
    const bool found = FindTracksEnd(demuxer_.get(), source_->Size(), tracks, startTime_, timeline_, &end);
    landings_ = std::move(end.landings);
    Seek(0);  // the pass read the demuxer: back to the start
    if (!found) return stated;
    if (statedByStream && end.jumps == 0) return stated;
    if (end.packets == 1 && !sound_) return 0;  // a single picture
    return std::max<REFERENCE_TIME>(end.end, 0);
}

void MediaFileReader::SetWantedTracks(bool video, bool sound) {
    wantVideo_ = video && video_;
    wantSound_ = sound && sound_;
    videoEnded_ = !wantVideo_ || (demuxEnded_ && videoQueue_.empty());
    soundEnded_ = !wantSound_ || (demuxEnded_ && soundQueue_.empty());
    if (!wantVideo_) videoQueue_.clear();
    if (!wantSound_) soundQueue_.clear();
}

REFERENCE_TIME MediaFileReader::MediaTime(int64_t timestamp, int stream) const {
    return StreamTimeUnits(timestamp, format_->streams[stream]->time_base) - startTime_;
}

bool MediaFileReader::NeedsMore() const {
    if (demuxEnded_) return false;
    const size_t frameBytes = size_t(RowBytes(layout_, info_.width)) * size_t(info_.height);
    const size_t videoQueued = videoQueue_.size();
    if (videoQueued >= kVideoQueueLimit ||
        (videoQueued > 0 && videoQueued * frameBytes >= kVideoQueueBytes) ||
        soundQueue_.size() >= kSoundQueueLimit)
        return false;
    return (!videoEnded_ && videoQueue_.empty()) || (!soundEnded_ && soundQueue_.empty());
}

bool MediaFileReader::Next(MediaUnit* unit) {
    while (NeedsMore()) ReadPacket();
    const bool video = !videoQueue_.empty(), sound = !soundQueue_.empty();
    if (!video && !sound) return false;
    // The first frame falls due at the position reading starts from, whatever its own time.
    const REFERENCE_TIME frameDue =
        video ? (firstFrameFirst_ ? std::min(videoQueue_.front().start, floor_) : videoQueue_.front().start)
              : 0;
    const bool takeVideo = video && (!sound || frameDue <= soundQueue_.front().start - soundLead_);
    std::deque<MediaUnit>& queue = takeVideo ? videoQueue_ : soundQueue_;
    *unit = std::move(queue.front());
    queue.pop_front();
    firstFrameFirst_ = firstFrameFirst_ && !takeVideo;
    return true;
}

void MediaFileReader::EndTracks() {
    demuxEnded_ = true;
    if (wantVideo_) Decode(video_, nullptr, true);
    if (wantSound_) Decode(sound_, nullptr, false);
    videoEnded_ = soundEnded_ = true;
}

void MediaFileReader::ReadPacket() {
    if (ffmpeg::av_read_frame(format_, packet_) < 0) {
        EndTracks();
        return;
    }
    const bool video = packet_->stream_index == videoStream_;
    if (AheadOfKey()) {
        ffmpeg::av_packet_unref(packet_);
        return;
    }
    if (video || packet_->stream_index == soundStream_) {
        // The tracks as the length pass numbers them: the picture first.
        const AVStream* stream = format_->streams[packet_->stream_index];
        timeline_.Take(video || !video_ ? 0 : 1, stream, packet_,
                       PacketLength(stream, packet_, video ? info_.frameTime : 0));
    }
    if (wantVideo_ && packet_->stream_index == videoStream_)
        Decode(video_, packet_, true);
    else if (wantSound_ && packet_->stream_index == soundStream_)
        Decode(sound_, packet_, false);
    ffmpeg::av_packet_unref(packet_);
}

// After a seek to a landing, the packets the demuxer gives out before the key packet are read for its
// parser to be in step by the key packet, or were read before the key packet from the start too (sound
// stored after it while the picture was held): they are neither decoded nor put on the time line, whose
// state the landing holds as it was before the key packet.
bool MediaFileReader::AheadOfKey() {
    if (keyPosition_ < 0) return false;
    const bool first = packet_->stream_index == (video_ ? videoStream_ : soundStream_);
    if (!first || packet_->pos < keyPosition_) return true;
    keyPosition_ = -1;
    return false;
}

void MediaFileReader::Decode(AVCodecContext* codec, const AVPacket* packet, bool video) {
    // A packet the decoder refuses (damaged data) is skipped; what it decodes goes on.
    if (ffmpeg::avcodec_send_packet(codec, packet) < 0 && packet) return;
    while (ffmpeg::avcodec_receive_frame(codec, frame_) >= 0) {
        if (video)
            TakeFrame(frame_);
        else
            TakeSound(frame_);
        ffmpeg::av_frame_unref(frame_);
    }
}

// A frame's own time, else that of the packet that pushed it out of the decoder, else the end of the
// frame before. In a file that gives no times the parser makes up each packet's time as its own frame's,
// and the packet that pushes a frame out comes the decoder's delay (in frames) after it.
REFERENCE_TIME MediaFileReader::FrameTime(const AVFrame* frame) const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return nextVideo_;
    const REFERENCE_TIME time = MediaTime(frame->best_effort_timestamp, videoStream_);
    if (!untimed_ || frame->pts != AV_NOPTS_VALUE) return time;
    return time - std::clamp(video_->has_b_frames, 0, 16) * info_.frameTime;
}

void MediaFileReader::TakeFrame(const AVFrame* frame) {
    const REFERENCE_TIME start = FrameTime(frame);
    const REFERENCE_TIME stop = start + info_.frameTime;
    nextVideo_ = stop;
    if (LandedLate(start)) return;
    if (stop <= floor_ || frame->width <= 0 || frame->height <= 0) return;
    const int width = info_.width, height = info_.height;
    const AVPixelFormat target = layout_ == FrameLayout::kRgb32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    scaler_ = ffmpeg::sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format),
                                           width, height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    const int rowBytes = RowBytes(layout_, width);
    const int scratchPitch = (rowBytes + 63) / 64 * 64;
    scratch_.resize(size_t(scratchPitch) * size_t(height) + 64);
    uint8_t* rows[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {scratchPitch, 0, 0, 0};
    if (ffmpeg::sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, rows, pitches) != height)
        return;
    MediaUnit unit;
    unit.video = true;
    unit.start = start;
    unit.stop = stop;
    unit.bytes.assign(size_t(rowBytes) * size_t(height), 0);
    const size_t pixelBytes = size_t(width) * (layout_ == FrameLayout::kRgb32 ? 4 : 3);
    for (int row = 0; row < height; ++row)
        std::memcpy(unit.bytes.data() + size_t(height - 1 - row) * size_t(rowBytes),
                    scratch_.data() + size_t(row) * size_t(scratchPitch), pixelBytes);
    videoQueue_.push_back(std::move(unit));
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
    REFERENCE_TIME start = frame->best_effort_timestamp != AV_NOPTS_VALUE
                               ? MediaTime(frame->best_effort_timestamp, soundStream_)
                               : nextSound_;
    if (!wantVideo_ && LandedLate(start)) return;
    for (int done = 0; done < frames; done += kMediaSoundPieceFrames) {
        const int count = std::min(kMediaSoundPieceFrames, frames - done);
        MediaUnit unit;
        unit.start = start + ffmpeg::av_rescale(done, kUnitsPerSecond, info_.sampleRate);
        unit.stop = start + ffmpeg::av_rescale(done + count, kUnitsPerSecond, info_.sampleRate);
        if (unit.stop <= floor_) continue;
        unit.bytes.assign(pcm.data() + size_t(done) * blockAlign,
                          pcm.data() + size_t(done + count) * blockAlign);
        soundQueue_.push_back(std::move(unit));
    }
    nextSound_ = start + ffmpeg::av_rescale(frames, kUnitsPerSecond, info_.sampleRate);
}

void MediaFileReader::Seek(REFERENCE_TIME position) {
    position = std::clamp<REFERENCE_TIME>(position, 0, kFarthestMediaTime);
    floor_ = position;
    const bool onTimeline = timeline_.FollowsJumps();
    const int sought = onTimeline ? SeekOnTimeline(position) : SeekByTime(position);
    firstFrameFirst_ = true;
    demuxEnded_ = sought < 0;
    videoEnded_ = !wantVideo_ || demuxEnded_;
    soundEnded_ = !wantSound_ || demuxEnded_;
    checkLanding_ = !demuxEnded_ && !onTimeline;
}

int MediaFileReader::SeekByTime(REFERENCE_TIME position) {
    const int64_t target = ffmpeg::av_rescale_q(position + startTime_, kMediaTimeBase, AV_TIME_BASE_Q);
    int sought = ffmpeg::avformat_seek_file(format_, -1, INT64_MIN, target, target, 0);
    if (sought < 0) sought = ffmpeg::av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD);
    if (sought < 0) sought = ffmpeg::av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE);
    timeline_.Restore({});
    keyPosition_ = -1;
    Restart(position);
    return sought;
}

// Where the stamps may jump, one stamp may stand for several places of the file, and a search by stamps
// finds any of them (or none, past a wrap of the stamps): reading starts again at the last landing the
// pass found that gives the tracks wanted at the position, with the time line as the pass had it there,
// and what comes before the position is dropped.
int MediaFileReader::SeekOnTimeline(REFERENCE_TIME position) {
    const bool firstWanted = video_ ? wantVideo_ : wantSound_;
    const bool secondWanted = video_ && wantSound_;
    const TimelineLanding* landing = landings_.Before(position, firstWanted || !secondWanted, secondWanted);
    if (landings_.Chained() && !ReadLink(landing ? landing->linkPosition : 0)) return -1;
    const int sought =
        ffmpeg::av_seek_frame(format_, -1, landing ? landing->bytePosition : 0, AVSEEK_FLAG_BYTE);
    timeline_.Restore(landing ? landing->before : TimelineState{});
    keyPosition_ = landing ? landing->keyPosition : -1;
    Restart(landing ? landing->time : 0);
    if (landing && landing->soundTime < kFarthestMediaTime) nextSound_ = landing->soundTime;
    return sought;
}

// A chained file's demuxer reads only the pages of the link whose headers it met last, and takes a new
// link's headers as the same stream only where it has read the link before in the same run: the file is
// opened again and read, without decoding, up to the link.
bool MediaFileReader::ReadLink(int64_t linkPosition) {
    std::unique_ptr<MediaDemuxer> demuxer;
    if (FAILED(MediaDemuxer::Open(source_.get(), format_->iformat, &demuxer)) ||
        int(demuxer->Format()->nb_streams) <= std::max(videoStream_, soundStream_))
        return false;
    demuxer_ = std::move(demuxer);
    format_ = demuxer_->Format();
    for (bool reached = linkPosition <= 0; !reached;) {
        if (ffmpeg::av_read_frame(format_, packet_) < 0) return false;
        reached = packet_->pos >= linkPosition;
        ffmpeg::av_packet_unref(packet_);
    }
    return true;
}

void MediaFileReader::Restart(REFERENCE_TIME next) {
    videoQueue_.clear();
    soundQueue_.clear();
    nextVideo_ = nextSound_ = next;
    if (video_) ffmpeg::avcodec_flush_buffers(video_);
    if (sound_) ffmpeg::avcodec_flush_buffers(sound_);
    ffmpeg::swr_free(&resampler_);
}

// A seek by time may land after its target (a demuxer that searches timestamps in a small or oddly
// packed file); then the file is read again from its first byte and what comes before the target is
// dropped. Checked on the first decoded unit of the picture (else of the sound) after a seek.
bool MediaFileReader::LandedLate(REFERENCE_TIME start) {
    if (!checkLanding_) return false;
    checkLanding_ = false;
    if (start <= floor_ || ffmpeg::av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) < 0) return false;
    timeline_.Restore({});
    Restart(0);
    return true;
}
