// The music player's calls through the DirectSound stand-in: a tune is heard in the WAV capture of the
// mixed output, loops, stops, fades to silence over three seconds, and calls without a tune are safe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dsound/audio_output_override.h"
#include "platform/dsound/dsound_test_hooks.h"
#include "platform/dsound/manual_audio.h"
#include "platform/music/music_test_hooks.h"
#include "platform/music/pxtone.h"

namespace {

// Rate of the mixed output, whatever rate is passed to pxtone_Ready: Play steps the output by it,
// and Rms and RisingCrossings turn seconds into frames with it, e.g. the 11025 run still expects
// 88 crossings in 0.2 s.
constexpr int kTuneOutputRate = 44100;

// 150 beats a minute, 4 ticks a beat: a tick is 0.1 s. Two A4 notes of 0.2 s with 0.1 s rests: 0.6 s.
const char* kTune =
    "pttune 1\ntempo 150\nbeat 4\n"
    "instrument tone square attack=0 decay=0 sustain=1 release=0 volume=0.5\n"
    "track tone\nnotes a4:2 r:1 a4:2 r:1\n";

// SetUp writes kTune into a per-process temporary folder, turns off the refill thread so that only
// Play refills the stream, and routes output to a manual device that writes a WAV capture.
class PxtoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart.
        dir_ = std::filesystem::temp_directory_path() / ("korvalund_pxtone_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        tune_ = (dir_ / "tune.pttune").string();
        std::ofstream(tune_) << kTune;
        capture_ = (dir_ / "capture.wav").string();
        SetMusicRefillThreadEnabled(false);
        // The manual output moves on only when AdvanceManualAudioOutputs is called, and records
        // what was mixed into the capture file.
        SetAudioOutputOverride(("manual:" + capture_).c_str());
    }
    void TearDown() override {
        // Releasing before the override is cleared lets the player close its output, and finish
        // the capture, on the manual device.
        pxtone_Release();
        SetAudioOutputOverride(nullptr);
        SetMusicRefillThreadEnabled(true);
        // Every DirectSound buffer the player made must be gone once it is released.
        EXPECT_EQ(GetLiveDirectSoundBufferCount(), 0);
        std::filesystem::remove_all(dir_);
    }

    void Ready(int rate) {
        // One channel, the given rate, 16 bits and a 0.1 s buffer, as UnplayableFormatsAreRefused
        // varies them.
        ASSERT_TRUE(pxtone_Ready(nullptr, 1, rate, 16, 0.1f, TRUE, nullptr));
        // Full volume, so the levels checked below are at full scale.
        pxtone_Tune_SetVolume(1.0f);
    }
    void LoadAndStart(bool loop) {
        // The loop flag is set before the tune is loaded and started.
        pxtone_Tune_SetLoop(loop ? TRUE : FALSE);
        ASSERT_TRUE(pxtone_Tune_Load(nullptr, nullptr, tune_.c_str()));
        ASSERT_TRUE(pxtone_Tune_Start(0, 0));
    }
    // Plays the output on by the given milliseconds, refilling the stream every 10 ms as the player's
    // thread would; the left channel of what was mixed.
    static std::vector<float> Play(int milliseconds) {
        std::vector<float> left;
        // 441 frames: 10 ms of output.
        const int step = kTuneOutputRate / 100;
        for (int done = 0; done < milliseconds; done += 10) {
            // The output advances first and the stream is then refilled, the order the player's
            // thread would use.
            AdvanceManualAudioOutputs(step);
            RefillMusicNow();
        }
        const std::vector<int16_t> frames = TakeManualAudioFrames();
        // Frames are interleaved stereo; even indexes are the left channel, scaled to [-1, 1).
        for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i] / 32768.0f);
        return left;
    }
    static double Rms(const std::vector<float>& samples, double fromSeconds, double seconds) {
        // Rms(x, 0.01, 0.18) covers frames 441 to 8378; the sum is divided by the full count even
        // when the samples run out, so a short capture reads as a lower level.
        const size_t from = static_cast<size_t>(fromSeconds * kTuneOutputRate);
        const size_t count = static_cast<size_t>(seconds * kTuneOutputRate);
        double sum = 0.0;
        for (size_t i = from; i < from + count && i < samples.size(); ++i) sum += samples[i] * samples[i];
        return std::sqrt(sum / static_cast<double>(count));
    }
    static int RisingCrossings(const std::vector<float>& samples, double fromSeconds, double seconds) {
        const size_t from = static_cast<size_t>(fromSeconds * kTuneOutputRate);
        const size_t to = from + static_cast<size_t>(seconds * kTuneOutputRate);
        int crossings = 0;
        // Counts steps from negative to non-negative: 440 Hz over 0.2 s gives 88.
        for (size_t i = from + 1; i < to && i < samples.size(); ++i) {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ++crossings;
        }
        return crossings;
    }
    // The left channel of the capture file, once the player has closed its output.
    std::vector<float> CaptureLeft() {
        std::ifstream in(capture_, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::vector<float> left;
        // Samples are read from byte 46 on; in each 4-byte stereo frame the first two bytes are
        // the left sample, little-endian.
        for (size_t at = 46; at + 4 <= bytes.size(); at += 4) {
            left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8) / 32768.0f);
        }
        return left;
    }

    std::filesystem::path dir_;
    std::string tune_;
    std::string capture_;
};

TEST_F(PxtoneTest, ATuneIsHeardInTheCaptureAtEveryRate) {
    // pxtone_Release at the end of each pass lets the next Ready open at the new rate.
    for (int rate : {11025, 22050, 44100}) {
        Ready(rate);
        LoadAndStart(false);
        const std::vector<float> heard = Play(800);
        // The windows keep 0.01 s or more away from the note edges at 0.2, 0.3 and 0.5 s, and from
        // the tune's end at 0.6 s.
        EXPECT_GT(Rms(heard, 0.01, 0.18), 0.3) << rate;                // first note
        EXPECT_LT(Rms(heard, 0.22, 0.06), 0.01) << rate;               // rest
        EXPECT_GT(Rms(heard, 0.31, 0.18), 0.3) << rate;                // second note
        EXPECT_NEAR(RisingCrossings(heard, 0.0, 0.2), 88, 3) << rate;  // 440 Hz
        EXPECT_LT(Rms(heard, 0.62, 0.15), 0.01) << rate;               // the tune ended
        pxtone_Release();
        const std::vector<float> captured = CaptureLeft();
        // The capture must hold at least what Play collected; 440 Hz over 0.18 s is 79.2
        // crossings.
        ASSERT_GE(captured.size(), heard.size()) << rate;
        EXPECT_GT(Rms(captured, 0.01, 0.18), 0.3) << rate;
        EXPECT_NEAR(RisingCrossings(captured, 0.31, 0.18), 79, 3) << rate;
    }
}

TEST_F(PxtoneTest, LoopingTunePlaysOnAndAnEndedOneStops) {
    Ready(22050);
    LoadAndStart(true);
    const std::vector<float> looped = Play(2000);
    // Each 0.6 s loop begins with a note.
    for (double at : {0.0, 0.6, 1.2, 1.8}) EXPECT_GT(Rms(looped, at + 0.01, 0.18), 0.3) << at;
    EXPECT_TRUE(IsMusicPlaying());
    // Restarted with looping then turned off, the 0.6 s tune ends within the following second.
    ASSERT_TRUE(pxtone_Tune_Start(0, 0));
    pxtone_Tune_SetLoop(FALSE);
    Play(1000);
    EXPECT_FALSE(IsMusicPlaying());
}

TEST_F(PxtoneTest, StopSilencesAtOnceAndStartPlaysAgain) {
    Ready(44100);
    LoadAndStart(true);
    Play(100);
    pxtone_Tune_Stop();
    EXPECT_FALSE(IsMusicPlaying());
    // Exactly zero: stopping leaves no tail in the output.
    EXPECT_EQ(Rms(Play(300), 0.0, 0.3), 0.0);
    ASSERT_TRUE(pxtone_Tune_Start(0, 0));
    EXPECT_GT(Rms(Play(200), 0.01, 0.18), 0.3);
}

TEST_F(PxtoneTest, FadeOutReachesSilenceOverThreeSeconds) {
    Ready(22050);
    LoadAndStart(true);
    Play(600);
    ASSERT_TRUE(pxtone_Tune_Fadeout(3000));
    const std::vector<float> fading = Play(4000);
    // Each window is one full loop of the tune (0.6 s), so the level falls with the fade alone.
    double previous = 1.0;
    for (double at : {0.0, 0.6, 1.2, 1.8, 2.4}) {
        const double level = Rms(fading, at, 0.6);
        EXPECT_LT(level, previous) << at;
        EXPECT_GT(level, 0.0) << at;
        previous = level;
    }
    // Windows 0.6 s apart on a linear 3 s fade: 1 - 0.6 / 3 = 0.8.
    EXPECT_NEAR(Rms(fading, 0.7, 0.1) / Rms(fading, 0.1, 0.1), 0.8, 0.1);  // linear over 3 s: -0.2 per 0.6 s
    // From 3.15 s on, the fade is over and the output is silent.
    EXPECT_EQ(Rms(fading, 3.15, 0.85), 0.0);
    EXPECT_FALSE(IsMusicPlaying());
    ASSERT_TRUE(pxtone_Tune_Start(0, 0));  // still loaded
    EXPECT_GT(Rms(Play(200), 0.01, 0.18), 0.3);
}

TEST_F(PxtoneTest, VolumeScalesTheTune) {
    Ready(44100);
    LoadAndStart(true);
    const double full = Rms(Play(200), 0.01, 0.18);
    pxtone_Tune_Stop();
    // SetVolume returns the previous volume, 1.0 from Ready.
    EXPECT_EQ(pxtone_Tune_SetVolume(0.6f), 1.0f);
    ASSERT_TRUE(pxtone_Tune_Start(0, 0));
    // The level scales in proportion to the volume.
    EXPECT_NEAR(Rms(Play(200), 0.01, 0.18) / full, 0.6, 0.02);
}

TEST_F(PxtoneTest, CallsWithoutATuneDoNoHarm) {
    EXPECT_EQ(pxtone_Tune_Stop(), 0);  // nothing readied yet
    EXPECT_TRUE(pxtone_Tune_Release());
    EXPECT_FALSE(pxtone_Tune_Start(0, 0));
    EXPECT_FALSE(pxtone_Tune_Fadeout(3000));
    Ready(44100);
    EXPECT_FALSE(pxtone_Tune_Start(0, 0));
    EXPECT_FALSE(pxtone_Tune_Fadeout(3000));
    EXPECT_EQ(pxtone_Tune_Stop(), 0);
    EXPECT_TRUE(pxtone_Tune_Release());
    EXPECT_FALSE(pxtone_Tune_Load(nullptr, nullptr, (dir_ / "missing.pttune").c_str()));
    std::ofstream(dir_ / "broken.pttune") << "pttune 1\ntempo fast\n";
    EXPECT_FALSE(pxtone_Tune_Load(nullptr, nullptr, (dir_ / "broken.pttune").c_str()));
    // A load from a module resource, here with handle 1, is refused.
    EXPECT_FALSE(pxtone_Tune_Load(reinterpret_cast<HMODULE>(1), "PTTUNE", "x"));
    EXPECT_FALSE(pxtone_Tune_Start(0, 0));
    // With no tune loaded, nothing but zeros is mixed.
    EXPECT_EQ(Rms(Play(100), 0.0, 0.1), 0.0);
}

TEST_F(PxtoneTest, ReleaseAfterStopFreesTheTune) {
    Ready(44100);
    LoadAndStart(true);
    Play(50);
    pxtone_Tune_Stop();
    // Tune_Release frees only the tune, so Start fails; pxtone_Release then frees the player's
    // buffers.
    EXPECT_TRUE(pxtone_Tune_Release());
    EXPECT_FALSE(pxtone_Tune_Start(0, 0));
    EXPECT_TRUE(pxtone_Release());
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), 0);
    EXPECT_FALSE(pxtone_Tune_Start(0, 0));
}

TEST_F(PxtoneTest, ResetOpensAtTheNewRateAndKeepsTheTune) {
    Ready(11025);
    LoadAndStart(true);
    Play(100);
    // Reset reopens the output at 44100 and stops playback but keeps the tune; 88 crossings
    // confirm the pitch at the new rate.
    ASSERT_TRUE(pxtone_Reset(nullptr, 1, 44100, 16, 0.1f, TRUE, nullptr));
    EXPECT_FALSE(IsMusicPlaying());
    ASSERT_TRUE(pxtone_Tune_Start(0, 0));
    const std::vector<float> heard = Play(200);
    EXPECT_NEAR(RisingCrossings(heard, 0.0, 0.2), 88, 3);
}

TEST_F(PxtoneTest, UnplayableFormatsAreRefused) {
    // Three channels, 24 bits, rate 1000 and a NaN buffer length are each refused.
    EXPECT_FALSE(pxtone_Ready(nullptr, 3, 44100, 16, 0.1f, TRUE, nullptr));
    EXPECT_FALSE(pxtone_Ready(nullptr, 1, 44100, 24, 0.1f, TRUE, nullptr));
    EXPECT_FALSE(pxtone_Ready(nullptr, 1, 1000, 16, 0.1f, TRUE, nullptr));
    EXPECT_FALSE(pxtone_Ready(nullptr, 1, 44100, 16, NAN, TRUE, nullptr));
    EXPECT_TRUE(pxtone_Ready(nullptr, 2, 22050, 8, 0.0f, TRUE, nullptr));  // the buffer grows to 20 ms
    pxtone_Tune_SetVolume(1.0f);
    LoadAndStart(true);
    EXPECT_GT(Rms(Play(200), 0.01, 0.18), 0.3);
}

// The player's own thread keeps the stream filled: without it the 0.1 s buffer would repeat the first
// note for ever instead of reaching the rest after the tune's end.
TEST_F(PxtoneTest, TheRefillThreadKeepsTheStreamGoing) {
    // The thread refills the stream on its own; each pass advances 882 frames (20 ms), so 40
    // passes cover 0.8 s.
    SetMusicRefillThreadEnabled(true);
    Ready(44100);
    LoadAndStart(false);
    for (int i = 0; i < 40; ++i) {
        AdvanceManualAudioOutputs(kTuneOutputRate / 50);
        ::usleep(30000);
    }
    std::vector<float> heard;
    const std::vector<int16_t> frames = TakeManualAudioFrames();
    for (size_t i = 0; i < frames.size(); i += 2) heard.push_back(frames[i] / 32768.0f);
    // Hearing the second note and then silence shows the refills went on past the 0.1 s buffer.
    EXPECT_GT(Rms(heard, 0.31, 0.18), 0.3);
    EXPECT_LT(Rms(heard, 0.62, 0.15), 0.01);
}

}  // namespace
