// Decoded sound as 16-bit PCM of the movie's rate and channels, through libswresample.
#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwrContext;

// The most channels a sound track may have to be played (mixed down to one or two).
constexpr int kMostSoundChannels = 32;

class MediaSoundConverter {
  public:
    MediaSoundConverter() = default;
    ~MediaSoundConverter();
    MediaSoundConverter(const MediaSoundConverter&) = delete;
    MediaSoundConverter& operator=(const MediaSoundConverter&) = delete;

    // The frame's samples as PCM at `rate` in `channels` (1 or 2) into `pcm`: the sample frames made, 0
    // where it makes none (a frame of no samples or too many channels, or the converter fails).
    int Convert(const AVFrame* frame, int rate, int channels, std::vector<uint8_t>* pcm);
    // Sound from elsewhere comes next: nothing the converter holds from before follows on.
    void Reset();

  private:
    SwrContext* resampler_ = nullptr;
    int rate_ = 0;
    int format_ = -1;
    int channels_ = 0;
    int outRate_ = 0;
    int outChannels_ = 0;
};
