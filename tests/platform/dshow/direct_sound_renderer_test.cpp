// The DirectSound renderer behind RenderFile's sound track and the graph's IBasicAudio: the movie's
// sound plays on the manual output from the graph's start, at the volume and balance set, stops while
// paused, and after its end the output stays silent (nothing old comes round again).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/ole32.h"
#include "platform/dshow/video_types.h"
#include "platform/dsound/audio_output_override.h"
#include "platform/dsound/manual_audio.h"
#include "platform/kernel/clock.h"
#include "tests/platform/dshow/capture_renderer.h"
#include "tests/platform/dshow/movie_file_fixtures.h"
#include "tests/platform/dshow/push_source.h"
#include "tests/wait_until.h"

namespace {

constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kStepFrames = kOutputRate / 100;  // 10 ms
constexpr int kSilent = 64;

class DirectSoundRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetAudioOutputOverride("manual");
        SetClockMode(ClockMode::kVirtual);
        ClaimVirtualClock();
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph_));
        graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
        graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_));
        graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_));
        frames_ = new CaptureRenderer(MEDIATYPE_Video, {MEDIASUBTYPE_RGB32});
        graph_->AddFilter(HoldFilter(frames_), u"Frames");
        frames_->Release();
        streamMs_ = 0;
        running_ = false;
        completed_ = false;
        stalled_ = false;
    }
    void TearDown() override {
        events_->Release();
        audio_->Release();
        control_->Release();
        graph_->Release();
        SetAudioOutputOverride(nullptr);
        SetClockMode(ClockMode::kReal);
    }
    HRESULT Render(const char* name) {
        times_ = ClipFrameTimes(std::string(name).replace(10, 1, "_"));
        return graph_->RenderFile(WideWindowsPath(MovieFilePath(name)).c_str(), nullptr);
    }
    void Run() {
        ASSERT_EQ(control_->Run(), S_OK);
        running_ = true;
    }
    void Pause() {
        ASSERT_EQ(control_->Pause(), S_OK);
        running_ = false;
    }
    // Moves the clock and the output on together, 10 ms at a time; the stereo samples mixed. Each time a
    // frame falls due the test waits for it, and after the last frame for the graph's completion: the
    // source delivers in the order things fall due, sound a lead ahead, and its end last, so all sound up
    // to then has been written (an output running ahead of the source would play what is not there yet).
    std::vector<int16_t> Play(int milliseconds) {
        for (int done = 0; done < milliseconds && !stalled_; done += 10) {
            AdvanceVirtualClock(10 * 1000000);
            if (running_) streamMs_ += 10;
            size_t due = 1;
            while (due < times_.size() && times_[due] <= streamMs_ * 10000) due++;
            stalled_ = !WaitUntil([&] { return frames_->Count() == due; }, [] { usleep(200); });
            if (!stalled_ && due == times_.size() && !completed_) {
                completed_ = AwaitCompletion(events_);
                stalled_ = !completed_;
            }
            EXPECT_FALSE(stalled_) << "the source stalled at " << streamMs_ << " ms";
            AdvanceManualAudioOutputs(kStepFrames);
        }
        return TakeManualAudioFrames();
    }

    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IBasicAudio* audio_ = nullptr;
    IMediaEvent* events_ = nullptr;
    CaptureRenderer* frames_ = nullptr;
    std::vector<int64_t> times_;
    int64_t streamMs_ = 0;
    bool running_ = false;
    bool completed_ = false;
    bool stalled_ = false;  // a wait for the source failed: the test plays no further
};

// The first frame whose channel is louder than `threshold`, or -1.
int FirstSound(const std::vector<int16_t>& stereo, int channel, double threshold) {
    for (size_t i = channel; i < stereo.size(); i += 2)
        if (std::abs(stereo[i]) > threshold) return int(i / 2);
    return -1;
}

int Loudest(const std::vector<int16_t>& stereo, int channel, size_t from = 0) {
    int loudest = 0;
    for (size_t i = 2 * from + channel; i < stereo.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(stereo[i])));
    return loudest;
}

// Sign changes of one channel over frames [from, to): twice the tone's frequency times the time.
int Crossings(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((stereo[2 * i + channel] >= 0) != (stereo[2 * (i - 1) + channel] >= 0)) count++;
    return count;
}

TEST_F(DirectSoundRendererTest, BasicAudioNeedsAnAudioRendererAndKeepsItsRanges) {
    long value = 1;
    EXPECT_EQ(audio_->put_Volume(0), E_NOTIMPL) << "no audio renderer yet";
    EXPECT_EQ(audio_->get_Balance(&value), E_NOTIMPL);
    ASSERT_EQ(Render("clip_sound.mpg"), S_OK);
    struct Case {
        bool volume;
        long value;
        HRESULT result;
    };
    const Case cases[] = {
        {true, -10001, E_INVALIDARG}, {true, 1, E_INVALIDARG},       {true, -10000, S_OK},
        {true, -2500, S_OK},          {false, -10001, E_INVALIDARG}, {false, 10001, E_INVALIDARG},
        {false, 10000, S_OK},         {false, -300, S_OK},
    };
    long volume = 0, balance = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " " + std::to_string(c.value));
        EXPECT_EQ(c.volume ? audio_->put_Volume(c.value) : audio_->put_Balance(c.value), c.result);
        if (c.result == S_OK) (c.volume ? volume : balance) = c.value;
        ASSERT_EQ(audio_->get_Volume(&value), S_OK);
        EXPECT_EQ(value, volume);
        ASSERT_EQ(audio_->get_Balance(&value), S_OK);
        EXPECT_EQ(value, balance);
    }
    EXPECT_EQ(audio_->get_Volume(nullptr), E_POINTER);
}

// The sound starts with the graph (where ffmpeg's decode has it), sounds the 440 Hz tone at the volume and
// balance set, and the output is silent after its end, for longer than the renderer's buffer.
TEST_F(DirectSoundRendererTest, SoundPlaysFromTheGraphsStartAtItsVolumeAndBalance) {
    struct Case {
        const char* file;
        long volume;
        long balance;
        bool left;
        bool right;
    };
    const Case cases[] = {
        {"clip_sound.mpg", 0, 0, true, true},         {"clip_sound.mp4", 0, 0, true, true},
        {"clip_sound.mpg", -10000, 0, false, false},  {"clip_sound.mp4", 0, -10000, true, false},
        {"clip_sound.mpg", -600, 10000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.volume) + " " + std::to_string(c.balance));
        std::vector<uint8_t> oracleBytes = ReadMovieFile(std::string(c.file).replace(10, 1, "_") + ".pcm");
        std::vector<int16_t> oracle(oracleBytes.size() / 2);
        std::memcpy(oracle.data(), oracleBytes.data(), oracle.size() * 2);
        int oracleStart = 0;
        while (oracleStart < int(oracle.size()) && std::abs(oracle[oracleStart]) <= kSilent) oracleStart++;
        const int expectedStart = int(int64_t(oracleStart) * kOutputRate / kClipSoundRate);
        TearDown();
        SetUp();
        ASSERT_EQ(Render(c.file), S_OK);
        ASSERT_EQ(audio_->put_Volume(c.volume), S_OK);
        ASSERT_EQ(audio_->put_Balance(c.balance), S_OK);
        Run();
        TakeManualAudioFrames();
        const std::vector<int16_t> played = Play(300);
        for (int channel : {0, 1}) {
            const bool sounds = channel == 0 ? c.left : c.right;
            SCOPED_TRACE(channel);
            if (!sounds) {
                EXPECT_EQ(Loudest(played, channel), 0);
                continue;
            }
            EXPECT_NEAR(FirstSound(played, channel, kSilent * std::pow(10.0, c.volume / 2000.0)),
                        expectedStart, 3);
            const size_t from = size_t(expectedStart) + kOutputRate / 20, to = from + kOutputRate / 5;
            EXPECT_NEAR(Crossings(played, channel, from, to), 2 * 440 / 5, 3);
            EXPECT_GT(Loudest(played, channel), 1000);
        }
        Play(200);
        ASSERT_TRUE(completed_) << "the source has delivered its end";
        const std::vector<int16_t> later = Play(2500);
        EXPECT_EQ(Loudest(later, 0), 0) << "silent once the sound has ended";
        EXPECT_EQ(Loudest(later, 1), 0);
    }
}

// A stream that stops delivering for a while (no end of stream) plays silence once what it wrote has
// played, not the sound written round the buffer before.
TEST_F(DirectSoundRendererTest, AGapInTheSoundPlaysSilenceNotOldSound) {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&format));
    auto* source = new TestPushSource(type, 1600);
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&renderer)),
              S_OK);
    graph_->AddFilter(HoldFilter(source), u"Source");
    source->Release();
    graph_->AddFilter(renderer, u"Sound");
    IEnumPins* pins = nullptr;
    IPin* input = nullptr;
    renderer->EnumPins(&pins);
    pins->Next(1, &input, nullptr);
    pins->Release();
    ASSERT_EQ(graph_->ConnectDirect(source->GetPin(0), input, nullptr), S_OK);
    input->Release();
    renderer->Release();
    // 50 ms of a 500 Hz square wave a piece.
    std::vector<BYTE> piece(1600);
    for (size_t i = 0; i < piece.size() / 2; ++i) {
        const int16_t value = (i / 16) % 2 ? 8000 : -8000;
        std::memcpy(&piece[2 * i], &value, 2);
    }
    ASSERT_EQ(control_->Run(), S_OK);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(source->Push(piece), S_OK);  // 200 ms ahead
    TakeManualAudioFrames();
    for (int i = 0; i < 50; ++i) {  // 2.5 s, a piece written as each is played
        AdvanceManualAudioOutputs(kOutputRate / 20);
        ASSERT_EQ(source->Push(piece), S_OK);
    }
    EXPECT_GT(Loudest(TakeManualAudioFrames(), 0), 4000);
    AdvanceManualAudioOutputs(kOutputRate);  // nothing written for 1 s: the 200 ms ahead, then nothing
    const std::vector<int16_t> gap = TakeManualAudioFrames();
    EXPECT_GT(Loudest(gap, 0), 4000);
    EXPECT_EQ(Loudest(gap, 0, kOutputRate / 4), 0) << "old sound came round";
}

TEST_F(DirectSoundRendererTest, PausedSoundIsSilentAndGoesOnWithTheGraph) {
    ASSERT_EQ(Render("clip_sound.mp4"), S_OK);
    Run();
    TakeManualAudioFrames();
    EXPECT_GT(Loudest(Play(100), 0, kOutputRate / 20), 1000);
    Pause();
    EXPECT_EQ(Loudest(Play(200), 0), 0);
    Run();
    EXPECT_GT(Loudest(Play(100), 0), 1000);
}

}  // namespace
