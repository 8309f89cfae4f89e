// Movie handles: the life cycle, play and pause, the frame due at a time or sound position, the sound
// track, the frame callback, and the files that fail with the library's messages.
#include "engine/text_movie/movie_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/frame/library_init.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/system_functions.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/memory/handle_manager.h"
#include "engine/core/memory/log.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_output_state.h"
#include "engine/text_movie/theora_movie.h"
#include "platform/com/class_registry.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/audio_output_override.h"
#include "platform/dsound/manual_audio.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_mapping.h"
#include "tests/text_movie/movie_fixtures.h"
#include "tests/text_movie/movie_handles_fixture.h"

namespace {

// A second registration is refused while the movie type is already registered, and the init check
// reports the type as ready (0); the opened movie then starts stopped, with no sound handle,
// showing the decoder's image.
TEST_F(MovieHandlesTest, OpenMakesAStoppedTheoraMovieOfHandleTypeSix) {
    EXPECT_EQ(RegisterMovieHandleType(), -1);
    EXPECT_EQ(CheckMovieTypeInit(), 0);
    int width = 0, height = 0;
    const int handle = Open(Fixture("tiny.ogv"), &width, &height);
    ASSERT_NE(handle, -1) << Log();
    EXPECT_EQ(HandleTypeOf(handle), 6);
    EXPECT_EQ(width, kFixtureWidth);
    EXPECT_EQ(height, kFixtureHeight);
    MovieRecord* m = GetMovieData(handle);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->theora, 1);
    EXPECT_EQ(m->stopped, 1);
    EXPECT_EQ(m->playType, 1);
    EXPECT_EQ(m->wasPlaying, 0);
    EXPECT_EQ(m->halfWidth, 1);
    EXPECT_EQ(m->soundHandle, -1);
    EXPECT_EQ(m->currentImage, GetTheoraImage(m->decoder));
    EXPECT_EQ(m->width, kFixtureWidth);

    // Deleting the handle removes its record, so later calls on the same value find nothing and
    // are refused with -1.
    ASSERT_EQ(DeleteHandle(handle), 0);
    EXPECT_EQ(GetMovieData(handle), nullptr);
    EXPECT_EQ(PlayMovie(handle, 1, 0), -1);
}

// Ending the type deletes every open movie, and from then on the type-wide calls and Open fail
// until the type is registered again.
TEST_F(MovieHandlesTest, EndDeletesEveryMovieAndTypeWideCallsThenRefuse) {
    const int first = Open(Fixture("tiny.ogv"));
    const int second = Open(Fixture("tiny.ogv"));
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(EndMovieHandleType(), 0);
    EXPECT_EQ(CheckMovieTypeInit(), -1);
    EXPECT_EQ(EndMovieHandleType(), -1);
    EXPECT_EQ(PauseAllMovies(), -1);
    EXPECT_EQ(ResumeAllMovies(), -1);
    EXPECT_EQ(GetMovieData(first), nullptr);
    EXPECT_EQ(Open(Fixture("tiny.ogv")), -1);
    // Registering again returns 0 here because the end above took the type down, leaving it usable
    // for the remaining tests.
    ASSERT_EQ(RegisterMovieHandleType(), 0);
}

TEST_F(MovieHandlesTest, CallsOnInvalidHandlesAreRefused) {
    const int handle = Open(Fixture("tiny.ogv"));
    ASSERT_NE(handle, -1);
    // The bad values are -1, 0, the next unused handle, and the live handle with only bit 26
    // flipped, which each call must refuse although its other bits match.
    for (int bad : {-1, 0, handle + 1, handle ^ (1 << 26)}) {
        EXPECT_EQ(GetMovieData(bad), nullptr) << bad;
        EXPECT_EQ(PlayMovie(bad, 1, 0), -1);
        EXPECT_EQ(PauseMovie(bad, 0), -1);
        EXPECT_EQ(UpdateMovieFrame(bad), -1);
        EXPECT_EQ(InvalidateMovieImage(bad), -1);
        EXPECT_EQ(SetMovieFrameCallback(bad, nullptr, nullptr), -1);
    }
}

TEST_F(MovieHandlesTest, PlayAndPauseFollowTheirStateRules) {
    const int handle = Open(Fixture("tiny.ogv"));
    ASSERT_NE(handle, -1);
    MovieRecord* m = GetMovieData(handle);
    // A play type of 0 is stored as 1, and starting sets both stopped to 0 and wasPlaying to 1.
    EXPECT_EQ(PlayMovie(handle, 0, 0), 0);
    EXPECT_EQ(m->playType, 1) << "play type 0 plays as 1";
    EXPECT_EQ(m->stopped, 0);
    EXPECT_EQ(m->wasPlaying, 1);
    EXPECT_EQ(PlayMovie(handle, 3, 0), 0);
    EXPECT_EQ(m->playType, 1) << "playing already: nothing changes";
    EXPECT_EQ(PauseMovie(handle, 0), 0);
    EXPECT_EQ(m->stopped, 1);
    EXPECT_EQ(m->wasPlaying, 0);
    // The third argument 1 restarts only a movie whose wasPlaying is still set; the game's pause
    // (second argument 0) cleared it, so this call leaves the movie stopped.
    EXPECT_EQ(PlayMovie(handle, -1, 1), 0);
    EXPECT_EQ(m->stopped, 1) << "resume-only does not start a movie paused by the game";
    EXPECT_EQ(PlayMovie(handle, 3, 0), 0);
    EXPECT_EQ(m->playType, 3);
    // A pause with 1 stops the movie but keeps wasPlaying at 1, so the resume-only play below
    // starts it again with the stored type 3.
    EXPECT_EQ(PauseMovie(handle, 1), 0);
    EXPECT_EQ(m->wasPlaying, 1);
    EXPECT_EQ(PlayMovie(handle, -1, 1), 0);
    EXPECT_EQ(m->stopped, 0);
    EXPECT_EQ(m->playType, 3) << "-1 keeps the stored play type";
}

TEST_F(MovieHandlesTest, ResumeAllRestartsOnlyTheMoviesThatWerePlaying) {
    const int playing = Open(Fixture("tiny.ogv"));
    const int pausedByGame = Open(Fixture("tiny.ogv"));
    const int neverPlayed = Open(Fixture("tiny.ogv"));
    ASSERT_NE(neverPlayed, -1);
    PlayMovie(playing, 1, 0);
    PlayMovie(pausedByGame, 1, 0);
    PauseMovie(pausedByGame, 0);
    // Pausing all stops every movie, whether it was playing or not; resuming all restarts only
    // those whose wasPlaying survived, which excludes the one paused by the game.
    EXPECT_EQ(PauseAllMovies(), 0);
    for (int h : {playing, pausedByGame, neverPlayed}) EXPECT_EQ(GetMovieData(h)->stopped, 1);
    EXPECT_EQ(ResumeAllMovies(), 0);
    EXPECT_EQ(GetMovieData(playing)->stopped, 0);
    EXPECT_EQ(GetMovieData(pausedByGame)->stopped, 1);
    EXPECT_EQ(GetMovieData(neverPlayed)->stopped, 1);
}

// Without a sound track the frame follows the microsecond clock from the play; a movie that does not
// loop stops on its last frame, a looping one goes round.
TEST_F(MovieHandlesTest, FrameFollowsTheClockWithoutASoundTrack) {
    struct Case {
        int playType;
        int64_t elapsedMs;  // just into a frame, so that a test's own run time does not reach the next one
        int frame;
        int stopped;
    };
    // The fixture shows a frame every 100 ms over frames 0 to 9: 205 ms gives frame 2, type 1 at
    // 905 ms holds frame 9 and stops, and looping type 3 at 1205 ms wraps to 205 ms, frame 2.
    const Case cases[] = {
        {1, 5, 0, 0},   {1, 205, 2, 0},  {1, 905, 9, 1},  {1, 5005, 9, 1},
        {3, 905, 9, 0}, {3, 1205, 2, 0}, {3, 2505, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playType) + " at " + std::to_string(c.elapsedMs) + " ms");
        const int handle = Open(Fixture("tiny.ogv"));
        ASSERT_NE(handle, -1);
        MovieRecord* m = GetMovieData(handle);
        ASSERT_EQ(PlayMovie(handle, c.playType, 0), 0);
        // Moving the start back by the elapsed milliseconds, times 1000 for the microsecond clock,
        // makes the next update see that much playing time.
        m->clockStart = GetMicrosecondCount() - c.elapsedMs * 1000;
        UpdateMovieFrame(handle);
        UpdateMovieFrame(handle);  // the second update sees the last frame reached
        EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), c.frame);
        EXPECT_EQ(m->stopped, c.stopped);
        if (c.stopped) {
            EXPECT_EQ(m->wasPlaying, 0);
        }
        DeleteHandle(handle);
    }
}

TEST_F(MovieHandlesTest, PlayGoesOnFromTheFrameShownAtThePause) {
    const int handle = Open(Fixture("tiny.ogv"));
    ASSERT_NE(handle, -1);
    MovieRecord* m = GetMovieData(handle);
    PlayMovie(handle, 1, 0);
    m->clockStart = GetMicrosecondCount() - 405 * 1000;
    // At 405 ms the due frame is 4; the pause decodes up to it before stopping.
    PauseMovie(handle, 0);  // catches up to frame 4 on the way
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 4);
    // Playing again backdates clockStart by the time of the shown frame, so the elapsed time lands
    // between 400 and 500 ms and the update keeps frame 4 instead of restarting at 0.
    PlayMovie(handle, 1, 0);
    const int64_t sinceStart = GetMicrosecondCount() - m->clockStart;
    EXPECT_GE(sinceStart, 400000);
    EXPECT_LT(sinceStart, 500000);
    UpdateMovieFrame(handle);
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 4);
}

// The graphic side's callback: called on every update, with the frame it converts on demand.
TEST_F(MovieHandlesTest, FrameCallbackSeesEveryUpdateAndGetsTheDueFrame) {
    const int handle = Open(Fixture("tiny.ogv"));
    ASSERT_NE(handle, -1);
    struct Seen {
        int calls = 0;
        MovieRecord* record = nullptr;
        int differences = 0;
    } seen;
    // The callback converts the current frame into currentImage and compares it with the oracle's
    // RGB; the image stores 4 bytes per pixel in blue, green, red order, and each channel may
    // differ by 1.
    auto callback = [](MovieRecord* movie, void* parameter) {
        Seen* s = static_cast<Seen*>(parameter);
        s->calls++;
        s->record = movie;
        UpdateTheoraImage(movie->decoder, 1, 0, 0);
        const int frame = GetTheoraCurrentFrame(movie->decoder);
        const uint8_t* oracle = OracleRgbFrame(frame);
        const SoftImage* image = movie->currentImage;
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) {
                const uint8_t* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 4;
                const uint8_t* o = oracle + (y * image->width + x) * 3;
                if (std::abs(p[2] - o[0]) > 1 || std::abs(p[1] - o[1]) > 1 || std::abs(p[0] - o[2]) > 1)
                    s->differences++;
            }
    };
    ASSERT_EQ(SetMovieFrameCallback(handle, callback, &seen), 0);
    MovieRecord* m = GetMovieData(handle);
    // The callback runs even while the movie is stopped, and it receives the same record that
    // GetMovieData returns.
    UpdateMovieFrame(handle);  // stopped: still called
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record, m);
    PlayMovie(handle, 1, 0);
    // At 605 ms the due frame is 6; the two updates bring the count of calls to 3.
    m->clockStart = GetMicrosecondCount() - 605 * 1000;
    UpdateMovieFrame(handle);
    UpdateMovieFrame(handle);
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 6);
    EXPECT_EQ(seen.differences, 0);
}

TEST_F(MovieHandlesTest, SoundTrackIsASoundHandleThatLeadsTheFrames) {
    StartSound();
    const int handle = Open(Fixture("tiny_sound.ogv"));
    ASSERT_NE(handle, -1) << Log();
    MovieRecord* m = GetMovieData(handle);
    ASSERT_NE(m->soundHandle, -1) << Log();
    EXPECT_EQ(HandleTypeOf(m->soundHandle), kHandleTypeSound);
    EXPECT_EQ(QuerySoundPlaying(m->soundHandle), 0);
    PlayMovie(handle, 1, 0);
    EXPECT_EQ(QuerySoundPlaying(m->soundHandle), 1);
    // Moving the clock back 10 s would put a clock-driven movie past its end, so frame 3 shows
    // that the frame follows the sound: 44100 * 35 / 100 = 15435 samples is 350 ms.
    m->clockStart -= 10 * 1000 * 1000;  // the clock no longer counts: the sound does
    AdvanceManualAudioOutputs(44100 * 35 / 100);
    UpdateMovieFrame(handle);
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 3);
    PauseMovie(handle, 0);
    EXPECT_EQ(QuerySoundPlaying(m->soundHandle), 0);
    const int sound = m->soundHandle;
    DeleteHandle(handle);
    // After the movie's handle is deleted, the sound query on the old value fails with -1.
    EXPECT_EQ(QuerySoundPlaying(sound), -1) << "the sound track goes with the movie";
}

TEST_F(MovieHandlesTest, WithSoundTheLastFrameWaitsForTheSound) {
    StartSound();
    const int handle = Open(Fixture("tiny_sound.ogv"));
    ASSERT_NE(handle, -1);
    MovieRecord* m = GetMovieData(handle);
    ASSERT_NE(m->soundHandle, -1);
    PlayMovie(handle, 1, 0);
    // 43218 samples is 980 ms, frame 9; the sound has not finished yet, so the movie keeps
    // playing.
    AdvanceManualAudioOutputs(44100 * 98 / 100);
    for (int i = 0; i < 3; i++) UpdateMovieFrame(handle);
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 9);
    EXPECT_EQ(m->stopped, 0);
}

// A pause and a resume go on with the sound heard at the pause, and the picture goes with the sound.
TEST_F(MovieHandlesTest, PauseAndResumeKeepSoundAndPictureTogether) {
    StartSound();
    const int handle = Open(Fixture("tiny_sound.ogv"));
    ASSERT_NE(handle, -1);
    MovieRecord* m = GetMovieData(handle);
    ASSERT_NE(m->soundHandle, -1);
    PlayMovie(handle, 1, 0);
    // The uninterrupted run of 35280 samples (0.8 s) is the reference the paused run must
    // reproduce.
    const std::vector<int16_t> uninterrupted = Run(handle, 44100 * 4 / 5);
    PauseMovie(handle, 0);
    ASSERT_EQ(DeleteHandle(handle), 0);

    const int again = Open(Fixture("tiny_sound.ogv"));
    ASSERT_NE(again, -1);
    m = GetMovieData(again);
    PlayMovie(again, 1, 0);
    std::vector<int16_t> cut;
    uint32_t heard = 0;
    // Each pause point is given in samples: 15436 * 10 / 44100 gives frame 3, and 15436 * 1000 /
    // 44100 gives a play time of 350 ms.
    for (uint32_t pauseAt : {6616u, 15436u, 26460u}) {
        const std::vector<int16_t> part = Run(again, pauseAt - heard);
        cut.insert(cut.end(), part.begin(), part.end());
        heard = pauseAt;
        PauseMovie(again, 0);
        const int64_t shown = GetTheoraCurrentFrame(m->decoder);
        EXPECT_EQ(shown, int64_t(heard) * 10 / 44100) << "at " << heard;
        EXPECT_EQ(GetSoundPlayTime(m->soundHandle), int(int64_t(heard) * 1000 / 44100));
        // 4410 samples (100 ms) of output while paused must leave the shown frame unchanged.
        Run(again, 4410);
        EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), shown) << "paused";
        PlayMovie(again, 1, 0);
    }
    // The rest is 35280 - 26460 = 8820 samples, which ends at 800 ms, frame 8.
    const std::vector<int16_t> rest = Run(again, 44100 * 4 / 5 - heard);
    cut.insert(cut.end(), rest.begin(), rest.end());
    EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), 8);
    ASSERT_EQ(cut.size(), uninterrupted.size());
    // The audio heard in parts, with the paused stretches left out, must match the reference
    // sample for sample.
    EXPECT_EQ(cut, uninterrupted);
}

// When the sound track has played out, a movie that does not loop shows its last frame and stops; a
// looping one goes round with its sound.
TEST_F(MovieHandlesTest, MovieWithSoundEndsWithItsSound) {
    StartSound();
    for (int playType : {1, 3}) {
        SCOPED_TRACE(playType);
        const int handle = Open(Fixture("tiny_sound.ogv"));
        ASSERT_NE(handle, -1);
        MovieRecord* m = GetMovieData(handle);
        ASSERT_NE(m->soundHandle, -1);
        PlayMovie(handle, playType, 0);
        // 110250 samples is 2.5 s, longer than the sound track, so a type 1 movie has ended by now
        // and a looping one has gone round.
        Run(handle, 44100 * 5 / 2);
        const int playTime = GetSoundPlayTime(m->soundHandle);
        if (playType == 1) {
            EXPECT_EQ(m->stopped, 1);
            EXPECT_EQ(m->wasPlaying, 0);
            EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), kFixtureFrames - 1);
            EXPECT_EQ(QuerySoundPlaying(m->soundHandle), 0);
            Run(handle, 4410);
            EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), kFixtureFrames - 1);
        } else {
            EXPECT_EQ(m->stopped, 0);
            EXPECT_EQ(QuerySoundPlaying(m->soundHandle), 1);
            EXPECT_GT(playTime, 0);
            EXPECT_LT(playTime, 1000);
            // A looping movie shows the frame due at its sound's play time, 100 ms a frame and
            // capped at the last frame; 350 ms, for example, gives frame 3.
            EXPECT_EQ(GetTheoraCurrentFrame(m->decoder), std::min(playTime / 100, kFixtureFrames - 1));
        }
        DeleteHandle(handle);
    }
}

// Files that neither the Theora decoder nor DirectShow's file source reads fail with the library's
// messages (DirectShow's after the temporary copy failed as well), leave no handle and no temporary file
// behind, and the program goes on.
TEST_F(MovieHandlesTest, UnreadableFilesFailWithTheLibrarysMessages) {
    const std::vector<uint8_t> movie = ReadMovieFixture("tiny.ogv");
    const std::vector<uint8_t> mp4 = ReadMovieFixture("clip.mp4");
    std::vector<uint8_t> scrambled = ReadMovieFixture("clip.mpg");
    // XOR-ing every third byte with 0x5A damages the MPEG file throughout while keeping its
    // length.
    for (size_t i = 0; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5A;
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // The cases are a RIFF AVI header of only 12 bytes, an Ogg file cut at 200 bytes, an MP4 file
    // cut at 600 bytes, the damaged MPEG file and an empty file.
    const std::vector<Case> cases = {
        {"clip.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"cut.ogv", std::vector<uint8_t>(movie.begin(), movie.begin() + 200)},
        {"cut.mp4", std::vector<uint8_t>(mp4.begin(), mp4.begin() + 600)},
        {"scrambled.mpg", scrambled},
        {"empty.mpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        const std::string path = Write(c.name, c.bytes);
        EXPECT_EQ(Open(path), -1);
        // The first message names the file's path and ends in CR LF; the second is the general
        // open error.
        EXPECT_TRUE(Logged(("ファイル:" + path + " が開けませんでした\r\n").c_str())) << Log();
        EXPECT_TRUE(Logged("ムービーファイルオープン処理時にエラーが発生しました")) << Log();
        // A failed open must leave no movie handle counted and no temporary copy on disk.
        EXPECT_EQ(handleTypes[kHandleTypeMovie].count, 0);
        EXPECT_TRUE(Temporaries().empty()) << "the temporary copy is deleted";
    }
    log_.clear();
    // A path that does not exist still logs the general open error.
    EXPECT_EQ(Open(folder_ + "/missing.avi"), -1);
    EXPECT_TRUE(Logged("ムービーファイルオープン処理時にエラーが発生しました"));

    // When creation of the filter graph class fails, Open logs that class's own message, and again
    // no handle remains.
    SetComClassFailing(CLSID_FilterGraph, true);
    log_.clear();
    EXPECT_EQ(Open(Write("clip.avi", cases[0].bytes)), -1);
    EXPECT_TRUE(Logged("CLSID_FilterGraph の作成に失敗しました")) << Log();
    EXPECT_EQ(handleTypes[kHandleTypeMovie].count, 0);
}

TEST_F(MovieHandlesTest, InvalidateFlagsTheDecodersSurface) {
    const int handle = Open(Fixture("tiny.ogv"));
    ASSERT_NE(handle, -1);
    MovieRecord* m = GetMovieData(handle);
    // Invalidation only raises the decoder's surfaceInvalid flag from 0 to 1.
    EXPECT_EQ(m->decoder->surfaceInvalid.load(), 0);
    EXPECT_EQ(InvalidateMovieImage(handle), 0);
    EXPECT_EQ(m->decoder->surfaceInvalid.load(), 1);
}

}  // namespace
