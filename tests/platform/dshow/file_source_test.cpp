// RenderFile and the movie-file source: the graph it builds or refuses, the frames and sound the source
// delivers against ffmpeg's own decode, their timing on the graph's clock (the virtual clock, moved by
// the test), seeking, the stop position, and a stop or release while the source streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/com/ole32.h"
#include "platform/dshow/video_types.h"
#include "platform/dsound/audio_output_override.h"
#include "platform/kernel/clock.h"
#include "tests/platform/dshow/capture_renderer.h"
#include "tests/platform/dshow/media/seek_replay.h"
#include "tests/platform/dshow/movie_file_fixtures.h"
#include "tests/platform/dshow/push_source.h"
#include "tests/wait_until.h"

namespace {

constexpr REFERENCE_TIME kMillisecond = 10000;

// A graph and the interfaces the tests call.
struct Graph {
    Graph() {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&builder));
        builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        builder->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    }
    ~Graph() {
        for (IUnknown* held : std::initializer_list<IUnknown*>{filter, events, seeking, control, builder})
            held->Release();
    }
    HRESULT Render(const std::string& name) {
        return builder->RenderFile(WideWindowsPath(MovieFilePath(name)).c_str(), nullptr);
    }
    void Add(CaptureRenderer* renderer, const char16_t* name) {
        builder->AddFilter(HoldFilter(renderer), name);
        renderer->Release();
    }
    // The class ids of the graph's filters, in the order they were added.
    std::vector<CLSID> Classes() {
        std::vector<CLSID> classes;
        IEnumFilters* list = nullptr;
        builder->EnumFilters(&list);
        IBaseFilter* each = nullptr;
        while (list->Next(1, &each, nullptr) == S_OK) {
            CLSID clsid{};
            each->GetClassID(&clsid);
            classes.push_back(clsid);
            each->Release();
        }
        list->Release();
        return classes;
    }
    LONGLONG Position() {
        LONGLONG position = -1;
        seeking->GetCurrentPosition(&position);
        return position;
    }
    bool Completed() { return AwaitCompletion(events); }
    // Runs without a clock, the source delivering as fast as it decodes, until the renderer has the end.
    bool RunFreeUntilEnded(CaptureRenderer* capture) {
        filter->SetSyncSource(nullptr);
        return control->Run() == S_OK && WaitUntil([&] { return capture->Ended(); }, [] { usleep(1000); });
    }

    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEvent* events = nullptr;
    IMediaFilter* filter = nullptr;
};

CaptureRenderer* VideoCapture(std::vector<GUID> subtypes = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24}) {
    return new CaptureRenderer(MEDIATYPE_Video, std::move(subtypes));
}

CaptureRenderer* SoundCapture() {
    return new CaptureRenderer(MEDIATYPE_Audio, {MEDIASUBTYPE_PCM});
}

class FileSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { SetAudioOutputOverride("manual"); }
    void TearDown() override {
        for (const CLSID& clsid : {CLSID_DSoundRender, CLSID_NullRenderer}) SetComClassFailing(clsid, false);
        SetAudioOutputOverride(nullptr);
        SetClockMode(ClockMode::kReal);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // The test thread owns the virtual clock: the source's waits end only when the test moves it.
    void OwnTheClock() {
        SetClockMode(ClockMode::kVirtual);
        ClaimVirtualClock();
    }
    // clip.mpg rendered into a 32-bit capture renderer, running on the test's clock.
    CaptureRenderer* RunClip(Graph& graph) {
        OwnTheClock();
        CaptureRenderer* capture = VideoCapture({MEDIASUBTYPE_RGB32});
        graph.Add(capture, u"Capture");
        EXPECT_EQ(graph.Render("clip.mpg"), S_OK);
        EXPECT_EQ(graph.control->Run(), S_OK);
        return capture;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        if (folder_.empty()) {
            char pattern[] = "/tmp/file_source_XXXXXX";
            folder_ = mkdtemp(pattern);
        }
        std::ofstream(folder_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return folder_ + "/" + name;
    }
    std::string folder_;
};

// Waits until the renderer holds `count` samples and the source waits on the clock for its next one.
void WaitForStreaming(CaptureRenderer* renderer, size_t count) {
    ASSERT_TRUE(WaitUntil([&] { return renderer->Count() == count && VirtualDeadlineCount() == 1; },
                          [] { usleep(200); }))
        << renderer->Count() << " samples";
}

TEST_F(FileSourceTest, RenderFileConnectsEachTrackToARendererThatTakesIt) {
    struct Case {
        const char* file;
        bool videoTaken;
        bool noDirectSound;
        bool noNullRenderer;
        HRESULT result;
        std::vector<CLSID> classes;  // after the capture renderer (the source has none)
    };
    const Case cases[] = {
        {"clip.mpg", true, false, false, S_OK, {GUID_NULL}},
        {"clip.mp4", true, false, false, S_OK, {GUID_NULL}},
        {"clip_sound.mp4", true, false, false, S_OK, {GUID_NULL, CLSID_DSoundRender}},
        {"clip_sound.mpg", true, true, false, S_OK, {GUID_NULL, CLSID_NullRenderer}},
        {"clip_sound.mpg", true, true, true, VFW_S_AUDIO_NOT_RENDERED, {GUID_NULL}},
        {"clip_sound.mpg", false, false, false, S_OK, {GUID_NULL, CLSID_NullRenderer, CLSID_DSoundRender}},
        {"clip_sound.mpg", false, false, true, VFW_S_VIDEO_NOT_RENDERED, {GUID_NULL, CLSID_DSoundRender}},
        {"clip.mpg", false, false, true, VFW_E_CANNOT_RENDER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.videoTaken ? "" : " video refused") +
                     (c.noDirectSound ? " no DirectSound" : "") +
                     (c.noNullRenderer ? " no null renderer" : ""));
        SetComClassFailing(CLSID_DSoundRender, c.noDirectSound);
        SetComClassFailing(CLSID_NullRenderer, c.noNullRenderer);
        Graph graph;
        CaptureRenderer* capture =
            VideoCapture(c.videoTaken ? std::vector<GUID>{MEDIASUBTYPE_RGB32} : std::vector<GUID>{});
        graph.Add(capture, u"Capture");
        EXPECT_EQ(graph.Render(c.file), c.result);
        std::vector<CLSID> classes = graph.Classes();
        classes.erase(classes.begin());
        EXPECT_TRUE(classes == c.classes) << classes.size() << " filters";
        EXPECT_EQ(capture->InputPin()->IsConnected(), c.videoTaken);
        if (c.videoTaken) {
            const T_CMediaType type = capture->Connected();
            EXPECT_EQ(type.subtype, MEDIASUBTYPE_RGB32);
            VIDEOINFOHEADER info{};
            std::memcpy(&info, type.pbFormat, sizeof info);
            EXPECT_EQ(info.bmiHeader.biWidth, kClipWidth);
            EXPECT_EQ(info.bmiHeader.biHeight, kClipHeight) << "bottom-up rows";
        }
    }
}

// A file that cannot be read fails with one HRESULT and leaves the graph as it was.
TEST_F(FileSourceTest, FilesThatCannotBeReadFailAndLeaveNothingInTheGraph) {
    const std::vector<uint8_t> mp4 = ReadMovieFile("clip.mp4");
    const std::vector<uint8_t> subtitles = {'1', '\n', '0', '0', ':', '0', '0', ':',  '0', '0', ',',  '0',
                                            '0', '0',  ' ', '-', '-', '>', ' ', '0',  '0', ':', '0',  '0',
                                            ':', '0',  '1', ',', '0', '0', '0', '\n', 'h', 'i', '\n', '\n'};
    struct Case {
        std::string path;
        HRESULT result;
    };
    const Case cases[] = {
        {Write("empty.mpg", {}), VFW_E_UNKNOWN_FILE_TYPE},
        {Write("text.avi", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}), VFW_E_UNKNOWN_FILE_TYPE},
        {Write("cut.mp4", std::vector<uint8_t>(mp4.begin(), mp4.begin() + 600)), VFW_E_UNSUPPORTED_STREAM},
        {Write("subtitles.srt", subtitles), VFW_E_UNSUPPORTED_STREAM},
        {folder_ + "/missing.mpg", VFW_E_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Graph graph;
        CaptureRenderer* capture = VideoCapture();
        graph.Add(capture, u"Capture");
        EXPECT_EQ(graph.builder->RenderFile(WideWindowsPath(c.path).c_str(), nullptr), c.result);
        EXPECT_EQ(graph.Classes().size(), 1u);
        EXPECT_FALSE(capture->InputPin()->IsConnected());
    }
    Graph graph;
    EXPECT_EQ(graph.builder->RenderFile(nullptr, nullptr), E_POINTER);
}

// Without a clock the source delivers as fast as it decodes: every frame, bottom-up, in the layout the
// renderer took, as ffmpeg decodes it, with its time.
TEST_F(FileSourceTest, FramesAreFfmpegsFramesInEitherLayout) {
    struct Case {
        const char* file;
        const char* oracle;
        GUID subtype;
        int pixelBytes;
        int pitch;
    };
    const Case cases[] = {
        {"clip.mpg", "clip_mpg", MEDIASUBTYPE_RGB32, 4, 4 * kClipWidth},
        {"clip.mpg", "clip_mpg", MEDIASUBTYPE_RGB24, 3, 68},
        {"clip.mp4", "clip_mp4", MEDIASUBTYPE_RGB32, 4, 4 * kClipWidth},
        {"clip.mp4", "clip_mp4", MEDIASUBTYPE_RGB24, 3, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.pixelBytes * 8) + " bits");
        const std::vector<uint8_t> oracle = ReadMovieFile(std::string(c.oracle) + ".bgr");
        const std::vector<int64_t> times = ClipFrameTimes(c.oracle);
        Graph graph;
        CaptureRenderer* capture = VideoCapture({c.subtype});
        graph.Add(capture, u"Capture");
        ASSERT_EQ(graph.Render(c.file), S_OK);
        ASSERT_TRUE(graph.RunFreeUntilEnded(capture));
        const std::vector<CapturedSample> frames = capture->Samples();
        ASSERT_EQ(frames.size(), size_t(kClipFrames));
        for (int i = 0; i < kClipFrames; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(frames[i].bytes.size(), size_t(c.pitch) * kClipHeight);
            EXPECT_LE(FrameDifference(frames[i].bytes.data(), c.pitch, c.pixelBytes, true, oracle, i),
                      kFrameTolerance);
            EXPECT_EQ(frames[i].start, times[i]);
            for (int row = 0; c.pixelBytes == 3 && row < kClipHeight; ++row) {
                EXPECT_EQ(frames[i].bytes[size_t(row) * 68 + 66] | frames[i].bytes[size_t(row) * 68 + 67], 0);
            }
        }
        EXPECT_TRUE(graph.Completed());
        graph.control->Stop();
    }
}

// The duration is the file's length: its header's where one states it, else where its tracks end (FFmpeg
// only estimates 0.04 s for the program streams packed as ffmpeg packs by default, and nothing for an
// elementary stream), the later of the two (a sound 2 s longer than the picture), on the time line that
// goes on across jumps of the stamps (two clips joined end to end, a stamp 20 hours ahead, every stamp
// hours from the one before). Every frame
// plays, as ffmpeg decodes it, a frame time apart, to the last, whatever the length says: the file's own
// length is no stop.
TEST_F(FileSourceTest, EveryFramePlaysAndTheDurationIsTheFilesLength) {
    struct Case {
        const char* file;
        const char* oracle;
        int frames;
        LONGLONG duration;
    };
    const Case cases[] = {
        {"long_clip.mpg", "long_clip.bgr", kLongClipFrames, kLongClipFrames * kClipFrameTime},
        {"long_clip.m1v", "long_clip.bgr", kLongClipFrames, kLongClipFrames * kClipFrameTime},
        {"long_clip_mpeg2.mpg", "long_clip_mpeg2.bgr", kLongClipFrames, kLongClipFrames * kClipFrameTime},
        {"short_header.mp4", "clip_mp4.bgr", kClipFrames, kClipFrames * kClipFrameTime / 2},
        {"long_sound.mpg", "long_clip.bgr", kLongClipFrames, kLongSoundLength},
        {"joined_clips.mpg", "joined_clips.bgr", 2 * kLongClipFrames, 2 * kLongClipFrames * kClipFrameTime},
        {"damaged_stamp.mpg", "long_clip.bgr", kLongClipFrames, kLongClipFrames * kClipFrameTime},
        {"jumping_stamps.mpg", "clip_mpg.bgr", kClipFrames, kClipFrames * kClipFrameTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> oracle = ReadMovieFile(c.oracle);
        ASSERT_EQ(oracle.size(), size_t(c.frames) * kOracleFrameBytes);
        Graph graph;
        CaptureRenderer* capture = VideoCapture({MEDIASUBTYPE_RGB32});
        graph.Add(capture, u"Capture");
        ASSERT_EQ(graph.Render(c.file), S_OK);
        LONGLONG duration = -1, stop = -1;
        ASSERT_EQ(graph.seeking->GetDuration(&duration), S_OK);
        ASSERT_EQ(graph.seeking->GetStopPosition(&stop), S_OK);
        EXPECT_LT(std::abs(duration - c.duration), kClipFrameTime) << duration << ": within a frame";
        EXPECT_EQ(stop, duration);
        ASSERT_TRUE(graph.RunFreeUntilEnded(capture));
        const std::vector<CapturedSample> frames = capture->Samples();
        ASSERT_EQ(frames.size(), size_t(c.frames));
        for (int i = 0; i < c.frames; ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(FrameDifference(frames[i].bytes.data(), 4 * kClipWidth, 4, true, oracle, i),
                      kFrameTolerance);
            EXPECT_EQ(frames[i].start, i * kClipFrameTime);
        }
        EXPECT_TRUE(graph.Completed());
        graph.control->Stop();
    }
}

// The sound track comes out as 16-bit PCM at the track's rate, as ffmpeg decodes it.
TEST_F(FileSourceTest, SoundIsFfmpegsSound) {
    for (const char* file : {"clip_sound.mpg", "clip_sound.mp4"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> oracleBytes = ReadMovieFile(std::string(file).replace(10, 1, "_") + ".pcm");
        std::vector<int16_t> oracle(oracleBytes.size() / 2);
        std::memcpy(oracle.data(), oracleBytes.data(), oracle.size() * 2);
        Graph graph;
        CaptureRenderer* capture = SoundCapture();
        graph.Add(capture, u"Capture");
        ASSERT_TRUE(SUCCEEDED(graph.Render(file)));
        WAVEFORMATEX format{};
        const T_CMediaType type = capture->Connected();
        std::memcpy(&format, type.pbFormat, sizeof format);
        EXPECT_EQ(format.nSamplesPerSec, DWORD(kClipSoundRate));
        EXPECT_EQ(format.nChannels, 1);
        EXPECT_EQ(format.wBitsPerSample, 16);
        ASSERT_TRUE(graph.RunFreeUntilEnded(capture));
        std::vector<int16_t> sound;
        for (const CapturedSample& sample : capture->Samples()) {
            const size_t at = sound.size();
            sound.resize(at + sample.bytes.size() / 2);
            std::memcpy(sound.data() + at, sample.bytes.data(), sample.bytes.size() / 2 * 2);
        }
        ASSERT_GE(sound.size(), oracle.size());
        int worst = 0;
        for (size_t i = 0; i < oracle.size(); ++i) worst = std::max(worst, std::abs(sound[i] - oracle[i]));
        EXPECT_LE(worst, 1);
        graph.control->Stop();
    }
}

// Frames arrive when the stream time reaches them: the first at once (paused), then by the clock, held
// while paused; the position counts the stream time and stops at the stop position.
TEST_F(FileSourceTest, FramesFallDueOnTheGraphsClock) {
    OwnTheClock();
    const std::vector<int64_t> times = ClipFrameTimes("clip_mpg");
    Graph graph;
    CaptureRenderer* capture = VideoCapture();
    graph.Add(capture, u"Capture");
    ASSERT_EQ(graph.Render("clip.mpg"), S_OK);
    enum Action { kNone, kPause, kRun };
    struct Step {
        Action action;
        int advanceMs;
        size_t frames;
        LONGLONG position;
    };
    const Step steps[] = {
        {kPause, 0, 1, 0},      {kRun, 0, 1, 0},          {kNone, 39, 1, 39 * kMillisecond},
        {kNone, 1, 2, 400000},  {kNone, 100, 4, 1400000}, {kPause, 500, 4, 1400000},
        {kRun, 20, 5, 1600000}, {kNone, 199, 9, 3590000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position);
        if (step.action == kPause) {
            ASSERT_EQ(graph.control->Pause(), S_OK);
        }
        if (step.action == kRun) {
            ASSERT_EQ(graph.control->Run(), S_OK);
        }
        AdvanceVirtualClock(int64_t(step.advanceMs) * 1000000);
        OAFilterState state = 0;
        graph.control->GetState(0, &state);
        if (state == State_Running)
            WaitForStreaming(capture, step.frames);
        else
            ASSERT_TRUE(WaitUntil([&] { return capture->Count() == step.frames; }, [] { usleep(200); }));
        EXPECT_EQ(graph.Position(), step.position);
    }
    const std::vector<CapturedSample> frames = capture->Samples();
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].start, times[i]);
    AdvanceVirtualClock(1000 * 1000000);
    ASSERT_TRUE(WaitUntil([&] { return capture->Ended(); }, [] { usleep(200); }));
    EXPECT_EQ(capture->Count(), size_t(kClipFrames));
    EXPECT_EQ(graph.Position(), 4000000) << "held at the stop position";
    EXPECT_TRUE(graph.Completed());
}

// Sound is delivered a lead (200 ms) ahead of its time, in step with the picture: whenever the source waits
// on the clock, it has delivered every piece of sound whose time less the lead has come, and no other;
// the first frame comes at once, before the sound, even when sound is due before it.
TEST_F(FileSourceTest, SoundIsDeliveredALeadAheadOfThePicture) {
    constexpr REFERENCE_TIME kLead = 200 * kMillisecond;
    for (const char* file : {"clip_sound.mpg", "clip_sound.mp4"}) {
        SCOPED_TRACE(file);
        OwnTheClock();
        const std::vector<int64_t> times = ClipFrameTimes(std::string(file).replace(10, 1, "_"));
        Graph graph;
        CaptureRenderer* video = VideoCapture();
        CaptureRenderer* sound = SoundCapture();
        graph.Add(video, u"Video");
        graph.Add(sound, u"Sound");
        ASSERT_EQ(graph.Render(file), S_OK);
        ASSERT_EQ(graph.control->Run(), S_OK);
        // The sound held at each step, and the stream time of the step.
        std::vector<std::pair<size_t, REFERENCE_TIME>> steps;
        REFERENCE_TIME now = 0;
        for (int frame = 1; frame < kClipFrames - 1; ++frame) {  // after the last, nothing is waited for
            const REFERENCE_TIME due = (times[frame] + kMillisecond - 1) / kMillisecond * kMillisecond;
            AdvanceVirtualClock((due - now) * 100);
            now = due;
            WaitForStreaming(video, size_t(frame) + 1);
            steps.emplace_back(sound->Count(), now);
        }
        AdvanceVirtualClock(1000 * 1000000);
        ASSERT_TRUE(WaitUntil([&] { return sound->Ended(); }, [] { usleep(200); }));
        const std::vector<CapturedSample> pieces = sound->Samples();
        ASSERT_GE(pieces.size(), 4u);
        for (const auto& [held, at] : steps) {
            size_t due = 0;
            while (due < pieces.size() && pieces[due].start - kLead <= at) due++;
            EXPECT_EQ(held, due) << "at " << at;
        }
        graph.control->Stop();
    }
}

// SetPositions moves the picture: the frame at the new position comes at once and the stream time starts
// again from it; a stop position ends the stream there.
TEST_F(FileSourceTest, SeekingMovesThePictureAndTheStopEndsTheStream) {
    const std::vector<uint8_t> oracle = ReadMovieFile("clip_mpg.bgr");
    Graph graph;
    CaptureRenderer* capture = RunClip(graph);
    AdvanceVirtualClock(200 * 1000000);
    WaitForStreaming(capture, 6);
    auto lastFrame = [&] {
        const std::vector<CapturedSample> frames = capture->Samples();
        return MatchingFrame(frames.back().bytes.data(), 4 * kClipWidth, 4, true, oracle);
    };
    EXPECT_EQ(lastFrame(), 5);

    LONGLONG to = 0;
    ASSERT_EQ(
        graph.seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
        S_OK);
    WaitForStreaming(capture, 7);
    EXPECT_EQ(lastFrame(), 0) << "the looped movie shows its first frame";
    EXPECT_EQ(graph.Position(), 0);
    EXPECT_GE(capture->Flushes(), 1);
    AdvanceVirtualClock(40 * 1000000);
    WaitForStreaming(capture, 8);
    EXPECT_EQ(lastFrame(), 1);

    to = 80 * kMillisecond;  // on from the current position (40 ms) to 120 ms, stopping 80 ms later
    LONGLONG stop = 80 * kMillisecond;
    ASSERT_EQ(graph.seeking->SetPositions(&to, AM_SEEKING_RelativePositioning, &stop,
                                          AM_SEEKING_IncrementalPositioning),
              S_OK);
    WaitForStreaming(capture, 9);
    EXPECT_EQ(lastFrame(), 3);
    EXPECT_EQ(graph.Position(), 1200000);
    LONGLONG stopPosition = 0;
    graph.seeking->GetStopPosition(&stopPosition);
    EXPECT_EQ(stopPosition, 2000000);
    AdvanceVirtualClock(500 * 1000000);
    ASSERT_TRUE(WaitUntil([&] { return capture->Ended(); }, [] { usleep(200); }));
    EXPECT_EQ(capture->Count(), 10u) << "frames at 160 ms, not at the stop (200 ms)";
    EXPECT_EQ(lastFrame(), 4);
    EXPECT_EQ(graph.Position(), 2000000);
}

// What a graph with a picture and a sound capture delivers running free from where it stands to the end,
// on the file's time line (a sample's time is from the start of its segment): each picture's number, times
// and a hash of its bytes, each piece of sound's times.
struct GraphPlay {
    std::vector<std::tuple<int, REFERENCE_TIME, REFERENCE_TIME, uint64_t>> pictures;
    std::vector<std::pair<REFERENCE_TIME, REFERENCE_TIME>> sound;
};

GraphPlay PlayThroughGraph(Graph& graph, CaptureRenderer* video, CaptureRenderer* sound,
                           REFERENCE_TIME segmentStart) {
    GraphPlay play;
    video->Clear();
    sound->Clear();
    const bool withSound = sound->InputPin()->IsConnected();
    graph.filter->SetSyncSource(nullptr);
    EXPECT_EQ(graph.control->Run(), S_OK);
    EXPECT_TRUE(
        WaitUntil([&] { return video->Ended() && (!withSound || sound->Ended()); }, [] { usleep(1000); }));
    for (const CapturedSample& picture : video->Samples())
        play.pictures.emplace_back(PictureNumber(picture.bytes), picture.start + segmentStart,
                                   picture.stop + segmentStart, UnitHash(picture.bytes));
    for (const CapturedSample& piece : sound->Samples())
        play.sound.emplace_back(piece.start + segmentStart, piece.stop + segmentStart);
    EXPECT_EQ(graph.control->Stop(), S_OK);
    return play;
}

// A seek through the graph replays straight play: after SetPositions the first picture is the one straight
// play shows at the position (the last that starts at or before it, the first for a time before it), then
// come straight play's pictures at its times, and the sound from the piece that plays at the position on,
// that piece cut to start with the sample that plays at the position; past the end nothing comes. The
// positions fall inside the first group of pictures, a millisecond before and at a key picture (in an AVI,
// one that an empty chunk comes before), in a B-picture that shows before the key picture it follows in
// decoding order, inside a picture held long (in an AVI, by empty chunks to its end), at a B-picture decoded
// after a reference seconds on, before the first picture, in the last picture, past the end, and where a
// refresh over several pictures that started at a recovery point is told done but is not. The graph's
// duration and stop position are where straight play ends (in an AVI without an index too).
TEST_F(FileSourceTest, ASeekThroughTheGraphReplaysStraightPlay) {
    struct Case {
        const char* file;
        std::vector<REFERENCE_TIME> positionsMs;
        int soundRate;
        int pictures = kNumberedPictures;
        int (*number)(int) = [](int i) { return i; };  // picture i's number
    };
    const auto stills = [](int i) { return i < 5 ? i : 125 * (i - 4); };
    // Frames 6, 13, 15-20 and 27 dropped.
    const auto dropsBeforeKeys = [](int i) {
        int n = -1;
        for (int kept = -1; kept < i;)
            if (++n % 7 != 6 && (n < 15 || n > 19)) ++kept;
        return n;
    };
    const Case cases[] = {
        {"bframes.avi", {100, 479, 480, 1190, 1500}, 44100},
        {"open_gop.mp4", {20, 440, 479, 480, 1170}, 22050},
        {"variable_rate.mkv", {150, 799, 800, 1500, 2380, 2600}, 0},
        {"sound_first.webm", {0, 100, 491, 492, 1190}, 22050},
        // Pictures 0-4 a frame apart, then 125 at 5 s and 250 at 10 s.
        {"bframe_stills.mp4", {100, 2000, 4999, 5000, 9999, 10000, 11000, 12100}, 48000, 7, stills},
        {"bframe_stills.mkv", {100, 2000, 4999, 5000, 9999, 10000, 11000, 12100}, 48000, 7, stills},
        // Recovery points at 0.96, 1.92 and 2.88 s, each stating a refresh of two pictures.
        {"intra_refresh_64x48.mp4", {1000, 1040, 2080, 2190, 2900, 2990, 3100}, 48000, 75},
        {"intra_refresh_64x48.ts", {1000, 1050, 2090, 2190, 2900, 3000, 3100}, 48000, 75},
        {"no_index.avi", {500, 1000, 1990, 2100}, 22050, 50},
        {"trailing_empty.avi", {60, 100, 1000, 1990, 2000}, 0, 3},
        // Key pictures at frames 7, 14 and 26.
        {"drops_before_keys.avi", {100, 279, 280, 320, 600, 1050, 1190}, 48000, 21, dropsBeforeKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Graph graph;
        CaptureRenderer* video = VideoCapture({MEDIASUBTYPE_RGB32});
        CaptureRenderer* sound = SoundCapture();
        graph.Add(video, u"Video");
        graph.Add(sound, u"Sound");
        ASSERT_EQ(graph.Render(c.file), S_OK);
        const GraphPlay straight = PlayThroughGraph(graph, video, sound, 0);
        ASSERT_EQ(straight.pictures.size(), size_t(c.pictures));
        for (int i = 0; i < c.pictures; ++i) ASSERT_EQ(std::get<0>(straight.pictures[i]), c.number(i));
        REFERENCE_TIME end = 0;
        for (const auto& picture : straight.pictures) end = std::max(end, std::get<2>(picture));
        for (const auto& piece : straight.sound) end = std::max(end, piece.second);
        LONGLONG duration = -1, stop = -1;
        ASSERT_EQ(graph.seeking->GetDuration(&duration), S_OK);
        ASSERT_EQ(graph.seeking->GetStopPosition(&stop), S_OK);
        EXPECT_LE(std::abs(duration - end), kClipFrameTime) << duration << " against " << end;
        EXPECT_EQ(stop, duration);
        for (REFERENCE_TIME positionMs : c.positionsMs) {
            LONGLONG position = positionMs * kMillisecond;
            SCOPED_TRACE("a seek to " + std::to_string(positionMs) + " ms");
            size_t due = 0;
            while (due + 1 < straight.pictures.size() && std::get<1>(straight.pictures[due + 1]) <= position)
                due++;
            size_t heard = 0;
            while (heard < straight.sound.size() && straight.sound[heard].second <= position) heard++;
            GraphPlay expected;
            if (position < end) {
                expected.pictures.assign(straight.pictures.begin() + ptrdiff_t(due), straight.pictures.end());
                expected.sound.assign(straight.sound.begin() + ptrdiff_t(heard), straight.sound.end());
            }
            ASSERT_EQ(graph.seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                                  AM_SEEKING_NoPositioning),
                      S_OK);
            GraphPlay seek = PlayThroughGraph(graph, video, sound, position);
            EXPECT_EQ(seek.pictures, expected.pictures);
            if (!expected.sound.empty() && !seek.sound.empty() && expected.sound.front().first < position) {
                const REFERENCE_TIME sample = 10000000 / c.soundRate + 1;
                EXPECT_LE(seek.sound.front().first, position);
                EXPECT_GT(seek.sound.front().first, position - sample)
                    << "cut at the sample that plays there";
                expected.sound.front().first = seek.sound.front().first;
            }
            EXPECT_EQ(seek.sound, expected.sound);
            if (!straight.sound.empty() && straight.sound.front().first <= position &&
                position < straight.sound.back().second) {
                ASSERT_FALSE(seek.sound.empty());
                EXPECT_LE(seek.sound.front().first, position)
                    << "the first piece of sound covers the position";
                EXPECT_GT(seek.sound.front().second, position);
            }
        }
    }
}

TEST_F(FileSourceTest, SetPositionsFollowsItsArgumentRules) {
    Graph graph;
    LONGLONG value = 0;
    EXPECT_EQ(graph.seeking->SetPositions(&value, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_NOTIMPL)
        << "no filter seeks";
    LONGLONG duration = -1;
    EXPECT_EQ(graph.seeking->GetDuration(&duration), E_NOTIMPL);
    CaptureRenderer* capture = VideoCapture();
    graph.Add(capture, u"Capture");
    ASSERT_EQ(graph.Render("clip.mpg"), S_OK);
    EXPECT_EQ(graph.seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 4000000);
    struct Case {
        LONGLONG* current;
        DWORD currentFlags;
        LONGLONG* stop;
        DWORD stopFlags;
        HRESULT result;
    };
    const Case cases[] = {
        {nullptr, AM_SEEKING_NoPositioning, nullptr, AM_SEEKING_NoPositioning, S_FALSE},
        {nullptr, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning, E_POINTER},
        {nullptr, AM_SEEKING_NoPositioning, nullptr, AM_SEEKING_RelativePositioning, E_POINTER},
        {&value, AM_SEEKING_IncrementalPositioning, nullptr, AM_SEEKING_NoPositioning, E_INVALIDARG},
        {&value, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning, S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph.seeking->SetPositions(c.current, c.currentFlags, c.stop, c.stopFlags), c.result)
            << c.currentFlags << " " << c.stopFlags;
    EXPECT_EQ(graph.seeking->GetCurrentPosition(nullptr), E_POINTER);
    EXPECT_EQ(graph.seeking->GetStopPosition(nullptr), E_POINTER);
}

// Stop keeps the position: the next run goes on from the frame shown at the stop.
TEST_F(FileSourceTest, StopKeepsThePositionForTheNextRun) {
    const std::vector<uint8_t> oracle = ReadMovieFile("clip_mpg.bgr");
    Graph graph;
    CaptureRenderer* capture = RunClip(graph);
    AdvanceVirtualClock(130 * 1000000);
    WaitForStreaming(capture, 4);
    ASSERT_EQ(graph.control->Stop(), S_OK);
    EXPECT_EQ(graph.Position(), 1300000);
    capture->Clear();
    ASSERT_EQ(graph.control->Run(), S_OK);
    WaitForStreaming(capture, 1);
    const std::vector<CapturedSample> frames = capture->Samples();
    EXPECT_EQ(MatchingFrame(frames[0].bytes.data(), 4 * kClipWidth, 4, true, oracle), 3);
    EXPECT_EQ(graph.Position(), 1300000);
}

// Stopping or releasing a graph while its source streams joins the streaming thread, at any moment.
TEST_F(FileSourceTest, StopAndReleaseWhileStreaming) {
    for (int i = 0; i < 12; ++i) {
        Graph graph;
        CaptureRenderer* capture = VideoCapture();
        graph.Add(capture, u"Capture");
        ASSERT_TRUE(SUCCEEDED(graph.Render(i % 2 ? "clip_sound.mp4" : "clip_sound.mpg")));
        if (i % 3 == 0) graph.filter->SetSyncSource(nullptr);
        ASSERT_EQ(graph.control->Run(), S_OK);
        if (i % 4 == 1) {
            LONGLONG to = 100 * kMillisecond;
            graph.seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning);
        }
        if (i % 2) graph.control->Stop();
    }
}

}  // namespace
