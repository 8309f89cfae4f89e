// Movies that DirectShow plays (MPEG-1 and MPEG-4 files, a still picture): the open straight from the
// file and through a temporary copy (a movie inside an archive), the duration rule, play, pause and
// resume-all on the graph, looping by SetPositions, the end at the stop position, the frame callback's
// image against ffmpeg's frame, and the temporary file gone with the movie. The test owns the virtual
// clock that the graph follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/files/archive_file_set.h"
#include "engine/core/files/file_access.h"
#include "engine/image/color_format.h"
#include "engine/text_movie/movie_renderer_filter.h"
#include "platform/dshow/video_types.h"
#include "tests/platform/dshow/movie_file_fixtures.h"
#include "tests/platform/dshow/push_source.h"
#include "tests/text_movie/movie_handles_fixture.h"
#include "tests/wait_until.h"

namespace {

constexpr int64_t kMillisecond = 10000;

// The number a numbered clip's picture tells, from the callback's image: its rows are top-down, and
// PictureNumber reads a bottom-up DIB.
int ImagePictureNumber(const SoftImage& image) {
    if (image.width != kNumberedWidth || image.height != kNumberedHeight) return -1;
    const size_t rowBytes = size_t(kNumberedWidth) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * kNumberedHeight);
    for (int row = 0; row < kNumberedHeight; ++row)
        std::memcpy(bottomUp.data() + size_t(kNumberedHeight - 1 - row) * rowBytes,
                    static_cast<const uint8_t*>(image.pixels) + size_t(row) * size_t(image.pitch), rowBytes);
    return PictureNumber(bottomUp);
}

// What the frame callback saw: how often it was called, the image it was given, and the oracle frame
// that image is, or without an oracle the number a numbered clip's picture tells (-1: none).
struct SeenFrames {
    int calls = 0;
    const SoftImage* image = nullptr;
    SoftImage copy{};
    int frame = -1;
    std::vector<uint8_t> oracle;
};

void SeeFrame(MovieRecord* movie, void* parameter) {
    auto* seen = static_cast<SeenFrames*>(parameter);
    seen->calls++;
    seen->image = movie->currentImage;
    seen->copy = *movie->currentImage;
    seen->frame = seen->oracle.empty()
                      ? ImagePictureNumber(*movie->currentImage)
                      : MatchingFrame(static_cast<const uint8_t*>(movie->currentImage->pixels),
                                      movie->currentImage->pitch, 4, false, seen->oracle);
}

class MovieDirectShowTest : public MovieHandlesTest {
  protected:
    void SetUp() override {
        MovieHandlesTest::SetUp();
        SetClockMode(ClockMode::kVirtual);
        ClaimVirtualClock();
        std::istringstream durations(std::string(ReadMovieFileText("movie_files.durations")));
        std::string name;
        for (int64_t duration = 0; durations >> name >> duration;) durations_[name] = duration;
    }
    static std::string ReadMovieFileText(const std::string& name) {
        const std::vector<uint8_t> bytes = ReadMovieFile(name);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string Movie(const std::string& name) { return ToWindowsPath(MovieFilePath(name)); }
    // Opens a movie with the frame callback watching it.
    int OpenWatched(const std::string& name, SeenFrames* seen, const std::string& oracle) {
        seen->oracle = ReadMovieFile(oracle);
        const int handle = Open(Movie(name));
        if (handle != -1) SetMovieFrameCallback(handle, SeeFrame, seen);
        return handle;
    }
    // Waits until the renderer holds a new frame and the graph's source waits on the clock for the next
    // one (after the last frame: until the graph reports its completion), then updates the movie: the
    // callback sees the frame, which must be oracle frame `frame`. (The wait reads no clock: every
    // reading by the thread that owns the virtual clock would move it on a little.)
    static void UpdateUntilShown(int handle, const SeenFrames& seen, int frame, bool last = false) {
        const MovieRecord* m = GetMovieData(handle);
        ASSERT_TRUE(WaitUntil(
            [&] { return m->renderer->newFrame.load() == 1 && (last || VirtualDeadlineCount() == 1); },
            [] { usleep(200); }));
        if (last) {
            ASSERT_TRUE(Completed(m));
        }
        UpdateMovieFrame(handle);
        EXPECT_EQ(seen.frame, frame);
    }
    static bool Completed(const MovieRecord* m) {
        IMediaEvent* events = nullptr;
        m->graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        const bool completed = AwaitCompletion(events);
        events->Release();
        return completed;
    }
    static LONGLONG Position(const MovieRecord* m) {
        LONGLONG position = -1;
        m->seeking->GetCurrentPosition(&position);
        return position;
    }
    static OAFilterState GraphState(const MovieRecord* m) {
        OAFilterState state = -1;
        m->control->GetState(0, &state);
        return state;
    }
    std::map<std::string, int64_t> durations_;
};

TEST_F(MovieDirectShowTest, OpensAMovieFileStraightThroughTheGraph) {
    for (const char* name : {"clip.mpg", "clip_sound.mpg", "clip.mp4", "clip_sound.mp4"}) {
        SCOPED_TRACE(name);
        log_.clear();
        int width = 0, height = 0;
        const int handle = Open(Movie(name), &width, &height);
        ASSERT_NE(handle, -1) << Log();
        EXPECT_EQ(HandleTypeOf(handle), kHandleTypeMovie);
        MovieRecord* m = GetMovieData(handle);
        EXPECT_EQ(m->theora, 0);
        EXPECT_EQ(m->temporaryFile, 0);
        EXPECT_EQ(std::u16string(m->path), WideWindowsPath(MovieFilePath(name)));
        EXPECT_EQ(width, kClipWidth);
        EXPECT_EQ(height, kClipHeight);
        EXPECT_EQ(m->duration, durations_[name]);
        EXPECT_EQ(m->stopPosition, durations_[name]);
        EXPECT_TRUE(m->graph && m->control && m->seeking && m->basicAudio && m->renderer);
        EXPECT_EQ(m->currentImage, &m->frameImage);
        EXPECT_EQ(m->stopped, 1);
        EXPECT_EQ(m->playType, 1);
        EXPECT_EQ(m->wasPlaying, 0);
        EXPECT_EQ(GraphState(m), State_Stopped);
        EXPECT_TRUE(Log().empty()) << Log();
        ASSERT_EQ(DeleteHandle(handle), 0);
    }
}

// A movie inside an archive cannot be rendered from its path: it is copied through the file table to a
// temporary file, which plays, and which goes when the movie is deleted.
TEST_F(MovieDirectShowTest, AMovieInsideAnArchivePlaysFromATemporaryCopyThatGoesWithIt) {
    EndArchiveLayer();
    ASSERT_EQ(InitArchiveLayer(), 0);
    SetFileFunctionTable(nullptr);
    SeenFrames seen;
    const int handle = OpenWatched("movies/clip.mpg", &seen, "clip_mpg.bgr");
    ASSERT_NE(handle, -1) << Log();
    MovieRecord* m = GetMovieData(handle);
    EXPECT_EQ(m->temporaryFile, 1);
    EXPECT_EQ(m->duration, durations_["clip.mpg"]);
    EXPECT_FALSE(Logged("が開けませんでした")) << "the copy rendered: nothing is logged";
    const std::vector<std::string> copies = Temporaries();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(std::u16string(m->path), WideWindowsPath(copies[0]));
    std::ifstream copy(copies[0], std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(copy), {}), ReadMovieFile("clip.mpg"));
    ASSERT_EQ(PlayMovie(handle, 1, 0), 0);
    UpdateUntilShown(handle, seen, 0);
    AdvanceVirtualClock(40 * 1000000);
    UpdateUntilShown(handle, seen, 1);
    ASSERT_EQ(DeleteHandle(handle), 0);
    EXPECT_TRUE(Temporaries().empty()) << "the temporary copy goes with the movie";
    EndArchiveLayer();
}

// A file that does not tell its duration (a picture) gets 166666 (16.6666 ms), and shows its picture.
TEST_F(MovieDirectShowTest, AMovieWithoutADurationGetsTheShortestOne) {
    SeenFrames seen;
    const int handle = OpenWatched("still.png", &seen, "still.bgr");
    ASSERT_NE(handle, -1) << Log();
    MovieRecord* m = GetMovieData(handle);
    EXPECT_EQ(durations_["still.png"], 0);
    EXPECT_EQ(m->duration, 166666);
    EXPECT_EQ(m->stopPosition, 0);
    ASSERT_EQ(PlayMovie(handle, 1, 0), 0);
    UpdateUntilShown(handle, seen, 0, true);
}

// PlayMovie runs the graph, PauseMovie pauses it (the position holds), PauseAllMovies and ResumeAllMovies
// restart exactly the movies that were playing; a playing movie ignores PlayMovie.
TEST_F(MovieDirectShowTest, PlayPauseAndResumeAllRunAndPauseTheGraphs) {
    const int playing = Open(Movie("clip.mpg"));
    const int pausedByGame = Open(Movie("clip_sound.mpg"));
    const int neverPlayed = Open(Movie("clip.mp4"));
    ASSERT_NE(neverPlayed, -1) << Log();
    MovieRecord* p = GetMovieData(playing);
    MovieRecord* g = GetMovieData(pausedByGame);
    MovieRecord* n = GetMovieData(neverPlayed);
    EXPECT_EQ(PlayMovie(playing, 0, 0), 0);
    EXPECT_EQ(p->playType, 1) << "play type 0 plays as 1";
    EXPECT_EQ(GraphState(p), State_Running);
    EXPECT_EQ(PlayMovie(playing, 3, 0), 0);
    EXPECT_EQ(p->playType, 1) << "playing already: nothing changes";
    EXPECT_EQ(PlayMovie(pausedByGame, 1, 0), 0);
    AdvanceVirtualClock(100 * 1000000);
    EXPECT_EQ(Position(p), 100 * kMillisecond);
    EXPECT_EQ(PauseMovie(pausedByGame, 0), 0);
    EXPECT_EQ(GraphState(g), State_Paused);
    EXPECT_EQ(g->wasPlaying, 0);

    EXPECT_EQ(PauseAllMovies(), 0);
    for (MovieRecord* m : {p, g}) EXPECT_EQ(GraphState(m), State_Paused);
    EXPECT_EQ(GraphState(n), State_Stopped);
    AdvanceVirtualClock(500 * 1000000);
    EXPECT_EQ(Position(p), 100 * kMillisecond) << "paused: the position holds";
    EXPECT_EQ(Position(g), 100 * kMillisecond);
    EXPECT_EQ(ResumeAllMovies(), 0);
    EXPECT_EQ(GraphState(p), State_Running);
    EXPECT_EQ(p->stopped, 0);
    EXPECT_EQ(GraphState(g), State_Paused) << "paused by the game: stays paused";
    EXPECT_EQ(g->stopped, 1);
    EXPECT_EQ(GraphState(n), State_Stopped);
    AdvanceVirtualClock(50 * 1000000);
    EXPECT_EQ(Position(p), 150 * kMillisecond);
}

// The callback gets the renderer's frame as a 32-bit XRGB image when a new frame came, and it is the frame
// ffmpeg decodes at that time; without a new frame no call.
TEST_F(MovieDirectShowTest, FrameCallbackGetsTheFrameFfmpegDecodesAtTheTime) {
    for (const char* name : {"clip.mpg", "clip.mp4"}) {
        SCOPED_TRACE(name);
        const std::string oracle = std::string(name).replace(4, 1, "_");
        const std::vector<int64_t> times = ClipFrameTimes(oracle);
        SeenFrames seen;
        const int handle = OpenWatched(name, &seen, oracle + ".bgr");
        ASSERT_NE(handle, -1) << Log();
        MovieRecord* m = GetMovieData(handle);
        UpdateMovieFrame(handle);
        EXPECT_EQ(seen.calls, 0) << "stopped and no frame yet";
        ASSERT_EQ(PlayMovie(handle, 1, 0), 0);
        int64_t now = 0;
        for (int frame = 0; frame < kClipFrames; ++frame) {
            SCOPED_TRACE(frame);
            AdvanceVirtualClock((times[frame] - now) * 100);
            now = times[frame];
            UpdateUntilShown(handle, seen, frame, frame == kClipFrames - 1);
            const int calls = seen.calls;
            UpdateMovieFrame(handle);
            EXPECT_EQ(seen.calls, calls) << "no new frame: no call";
        }
        EXPECT_EQ(seen.image, &m->frameImage);
        EXPECT_EQ(seen.copy.width, kClipWidth);
        EXPECT_EQ(seen.copy.height, kClipHeight);
        EXPECT_EQ(seen.copy.pitch, 4 * kClipWidth);
        EXPECT_EQ(seen.copy.format.pixelBytes, 4);
        EXPECT_EQ(seen.copy.format.redMask, 0x00FF0000u);
        EXPECT_EQ(seen.copy.format.blueMask, 0x000000FFu);
        EXPECT_EQ(m->frameImageBorrowed, 1);
        ASSERT_EQ(DeleteHandle(handle), 0);
    }
}

// A movie whose length FFmpeg estimates short (a program stream packed as ffmpeg packs by default) or does
// not know (an elementary stream) has its true length as duration and stop position: where its tracks end
// (the sound 2 s after the picture), on the time line that goes on across jumps of its stamps (two clips
// joined end to end, a stamp 20 hours ahead). It shows every frame at its time, and ends only when its
// length is over: after the last frame's time, after the sound that outlasts the picture.
TEST_F(MovieDirectShowTest, AMovieOfAnEstimatedLengthShowsEveryFrameBeforeItEnds) {
    struct Case {
        const char* file;
        const char* oracle;
        int frames;
        int64_t length;
    };
    constexpr int64_t kClipLength = kLongClipFrames * kClipFrameTime;
    const Case cases[] = {
        {"long_clip.mpg", "long_clip.bgr", kLongClipFrames, kClipLength},
        {"long_clip.m1v", "long_clip.bgr", kLongClipFrames, kClipLength},
        {"long_clip_mpeg2.mpg", "long_clip_mpeg2.bgr", kLongClipFrames, kClipLength},
        {"long_sound.mpg", "long_clip.bgr", kLongClipFrames, kLongSoundLength},
        {"joined_clips.mpg", "joined_clips.bgr", 2 * kLongClipFrames, 2 * kClipLength},
        {"damaged_stamp.mpg", "long_clip.bgr", kLongClipFrames, kClipLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SeenFrames seen;
        const int handle = OpenWatched(c.file, &seen, c.oracle);
        ASSERT_NE(handle, -1) << Log();
        MovieRecord* m = GetMovieData(handle);
        EXPECT_LT(std::abs(m->duration - c.length), kClipFrameTime) << m->duration << ": within a frame";
        EXPECT_EQ(m->stopPosition, m->duration);
        ASSERT_EQ(PlayMovie(handle, 1, 0), 0);
        // The graph completes after the last frame unless the sound goes on.
        const bool soundOutlasts = c.length > c.frames * kClipFrameTime;
        for (int frame = 0; frame < c.frames; ++frame) {
            SCOPED_TRACE(frame);
            if (frame > 0) AdvanceVirtualClock(kClipFrameTime * 100);
            ASSERT_NO_FATAL_FAILURE(
                UpdateUntilShown(handle, seen, frame, frame == c.frames - 1 && !soundOutlasts));
            ASSERT_EQ(m->stopped, 0) << "ended at " << Position(m);
        }
        while (Position(m) + kClipFrameTime < m->stopPosition) {
            AdvanceVirtualClock(kClipFrameTime * 100);
            UpdateMovieFrame(handle);
            ASSERT_EQ(m->stopped, 0) << "ended at " << Position(m);
        }
        AdvanceVirtualClock(kClipFrameTime * 100);
        UpdateMovieFrame(handle);
        EXPECT_EQ(m->stopped, 1);
        EXPECT_EQ(Position(m), m->stopPosition);
        ASSERT_EQ(DeleteHandle(handle), 0);
    }
}

// At its stop position a looping movie is set back to its start and plays on; another has ended.
TEST_F(MovieDirectShowTest, AtTheStopPositionALoopingMovieStartsAgainAndAnotherEnds) {
    for (int playType : {3, 1}) {
        SCOPED_TRACE(playType);
        SeenFrames seen;
        const int handle = OpenWatched("clip.mpg", &seen, "clip_mpg.bgr");
        ASSERT_NE(handle, -1) << Log();
        MovieRecord* m = GetMovieData(handle);
        ASSERT_EQ(PlayMovie(handle, playType, 0), 0);
        AdvanceVirtualClock(399 * 1000000);
        UpdateUntilShown(handle, seen, 9, true);
        EXPECT_EQ(m->stopped, 0) << "a frame before the stop";
        EXPECT_EQ(Position(m), 399 * kMillisecond);
        AdvanceVirtualClock(1 * 1000000);
        UpdateMovieFrame(handle);
        if (playType == 3) {
            EXPECT_EQ(m->stopped, 0);
            EXPECT_EQ(m->wasPlaying, 1);
            EXPECT_EQ(Position(m), 0) << "set back to the start";
            EXPECT_EQ(GraphState(m), State_Running);
            UpdateUntilShown(handle, seen, 0);
            AdvanceVirtualClock(40 * 1000000);
            UpdateUntilShown(handle, seen, 1);
        } else {
            EXPECT_EQ(m->stopped, 1);
            EXPECT_EQ(m->wasPlaying, 0);
            EXPECT_EQ(Position(m), m->stopPosition);
            EXPECT_EQ(PlayMovie(handle, -1, 1), 0);
            EXPECT_EQ(m->stopped, 1) << "resume-only does not restart an ended movie";
        }
        ASSERT_EQ(DeleteHandle(handle), 0);
    }
}

// A looping WebM with Vorbis sound shows its first picture again at every loop: the set-back to 0 lands
// before the first picture starts (12 ms in), where the first picture is the one shown.
TEST_F(MovieDirectShowTest, ALoopingWebmShowsItsFirstPictureAtEveryLoop) {
    SeenFrames seen;
    const int handle = Open(Movie("sound_first.webm"));
    ASSERT_NE(handle, -1) << Log();
    SetMovieFrameCallback(handle, SeeFrame, &seen);
    MovieRecord* m = GetMovieData(handle);
    ASSERT_GT(m->stopPosition, 2 * kMillisecond);
    ASSERT_EQ(PlayMovie(handle, 3, 0), 0);
    for (int loop = 0; loop < 3; ++loop) {
        SCOPED_TRACE("loop " + std::to_string(loop));
        ASSERT_NO_FATAL_FAILURE(UpdateUntilShown(handle, seen, 0));
        EXPECT_EQ(Position(m), 0);
        AdvanceVirtualClock((m->stopPosition - kMillisecond) * 100);
        ASSERT_NO_FATAL_FAILURE(UpdateUntilShown(handle, seen, kNumberedPictures - 1, true));
        EXPECT_EQ(m->stopped, 0) << "a millisecond before the stop";
        AdvanceVirtualClock(1 * 1000000);
        UpdateMovieFrame(handle);
        EXPECT_EQ(m->stopped, 0);
        EXPECT_EQ(Position(m), 0) << "set back to the start";
    }
    ASSERT_EQ(DeleteHandle(handle), 0);
}

}  // namespace
