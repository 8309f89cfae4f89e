// Decoded sound into 16-bit PCM of the movie's rate and channels: samples of any format as they sound,
// one channel given to both of two (at the centre's level, -3 dB), a change of format mid-stream followed,
// and frames that hold nothing to convert (no samples, too many channels) give nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_sound_converter.h"

namespace {

// A frame of `samples` mono samples at 16 kHz, in `format` (AV_SAMPLE_FMT_S16 or AV_SAMPLE_FMT_FLT), each
// the value `value` (of full scale 1) or, where `channels` says more, that many channels of it.
struct SoundFrame {
    SoundFrame(AVSampleFormat format, int samples, float value, int channels = 1) {
        const size_t count = size_t(samples) * size_t(channels);
        bytes.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            if (format == AV_SAMPLE_FMT_FLT) {
                std::memcpy(&bytes[i * 4], &value, 4);
            } else {
                const int16_t sample = int16_t(value * 32767);
                std::memcpy(&bytes[i * 2], &sample, 2);
            }
        }
        frame = ffmpeg::av_frame_alloc();
        if (!frame) return;
        frame->format = format;
        frame->sample_rate = 16000;
        frame->nb_samples = samples;
        ffmpeg::av_channel_layout_default(&frame->ch_layout, channels);
        frame->data[0] = bytes.data();
        frame->extended_data = frame->data;
    }
    ~SoundFrame() { ffmpeg::av_frame_free(&frame); }
    std::vector<uint8_t> bytes;
    AVFrame* frame = nullptr;
};

std::vector<int16_t> Samples(const std::vector<uint8_t>& pcm, int frames, int channels) {
    std::vector<int16_t> samples(size_t(frames) * size_t(channels));
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

TEST(MediaSoundConverterTest, MakesPcmOfTheMoviesRateAndChannels) {
    ASSERT_TRUE(ffmpeg::Load());
    struct Case {
        AVSampleFormat format;
        float value;
        int channels;  // made
    };
    const Case cases[] = {
        {AV_SAMPLE_FMT_S16, 0.5f, 1},
        {AV_SAMPLE_FMT_FLT, -0.25f, 1},  // a change of format: a new converter
        {AV_SAMPLE_FMT_FLT, 0.25f, 2},   // one channel to both
        {AV_SAMPLE_FMT_S16, 0.5f, 2},
    };
    MediaSoundConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.channels);
        const SoundFrame sound(c.format, 256, c.value);
        ASSERT_TRUE(sound.frame);
        std::vector<uint8_t> pcm;
        const int frames = converter.Convert(sound.frame, 16000, c.channels, &pcm);
        ASSERT_EQ(frames, 256);
        ASSERT_GE(pcm.size(), size_t(frames) * size_t(2 * c.channels));
        const std::vector<int16_t> samples = Samples(pcm, frames, c.channels);
        for (size_t i = 0; i < samples.size(); i += c.channels) {
            const double level = c.channels == 2 ? std::sqrt(0.5) : 1;
            EXPECT_NEAR(samples[i], c.value * 32767 * level, 2) << "sample " << i;
            if (c.channels == 2) {
                EXPECT_EQ(samples[i + 1], samples[i]);
            }
        }
    }
}

TEST(MediaSoundConverterTest, AFrameWithNothingToConvertGivesNothing) {
    ASSERT_TRUE(ffmpeg::Load());
    MediaSoundConverter converter;
    std::vector<uint8_t> pcm;
    const SoundFrame empty(AV_SAMPLE_FMT_S16, 0, 0.5f);
    const SoundFrame crowded(AV_SAMPLE_FMT_S16, 16, 0.5f, kMostSoundChannels + 1);
    ASSERT_TRUE(empty.frame && crowded.frame);
    EXPECT_EQ(converter.Convert(empty.frame, 16000, 2, &pcm), 0);
    EXPECT_EQ(converter.Convert(crowded.frame, 16000, 2, &pcm), 0);
    // A rate it is not given makes none either.
    const SoundFrame unrated(AV_SAMPLE_FMT_S16, 16, 0.5f);
    unrated.frame->sample_rate = 0;
    EXPECT_EQ(converter.Convert(unrated.frame, 16000, 2, &pcm), 0);
    // After a reset it converts again.
    converter.Reset();
    const SoundFrame sound(AV_SAMPLE_FMT_S16, 16, 0.5f);
    EXPECT_EQ(converter.Convert(sound.frame, 16000, 1, &pcm), 16);
}

}  // namespace
