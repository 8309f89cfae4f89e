/*
 * Turns decoded sound frames into interleaved 16-bit PCM through a libswresample context that is
 * kept between calls and rebuilt only when the input's rate, format or channel count, or the
 * wanted output, changes. Reset frees the context, so the next Convert builds a fresh one.
 */
#include "platform/dshow/media/media_sound_converter.h"

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

// Keeps the frame's own layout where it names channels in a known order; otherwise falls back to
// the default layout for `channels`.
AVChannelLayout LayoutOf(const AVChannelLayout& given, int channels) {
    AVChannelLayout layout{};
    if (given.nb_channels > 0 && given.order != AV_CHANNEL_ORDER_UNSPEC)
        ffmpeg::av_channel_layout_copy(&layout, &given);
    else
        ffmpeg::av_channel_layout_default(&layout, channels);
    return layout;
}

}  // namespace

MediaSoundConverter::~MediaSoundConverter() {
    Reset();
}

void MediaSoundConverter::Reset() {
    ffmpeg::swr_free(&resampler_);
}

// The converter is made again whenever the frames' rate, format or channels change.
int MediaSoundConverter::Convert(const AVFrame* frame, int rate, int channels, std::vector<uint8_t>* pcm) {
    const int given = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || given < 1 || given > kMostSoundChannels)
        return 0;
    if (!resampler_ || rate_ != frame->sample_rate || format_ != frame->format || channels_ != given ||
        outRate_ != rate || outChannels_ != channels) {
        ffmpeg::swr_free(&resampler_);
        AVChannelLayout in = LayoutOf(frame->ch_layout, given), out{};
        ffmpeg::av_channel_layout_default(&out, channels);
        const int made =
            ffmpeg::swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, rate, &in,
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        ffmpeg::av_channel_layout_uninit(&in);
        ffmpeg::av_channel_layout_uninit(&out);
        // On failure the context is freed, so `resampler_` is null and the next call tries to
        // build it again.
        if (made < 0 || ffmpeg::swr_init(resampler_) < 0) {
            ffmpeg::swr_free(&resampler_);
            return 0;
        }
        rate_ = frame->sample_rate;
        format_ = frame->format;
        channels_ = given;
        outRate_ = rate;
        outChannels_ = channels;
    }
    const int room = ffmpeg::swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return 0;
    // S16 takes two bytes per sample per channel: 1024 sample frames in stereo need 4096 bytes.
    pcm->resize(size_t(room) * size_t(2 * channels));
    uint8_t* out = pcm->data();
    const int frames = ffmpeg::swr_convert(
        resampler_, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // A negative error from swr_convert is reported as 0 frames.
    return frames > 0 ? frames : 0;
}
