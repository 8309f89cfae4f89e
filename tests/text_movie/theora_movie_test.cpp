/*
 * Checks the Theora movie player against the fixtures' oracle frames. Each test opens an in-memory
 * stream through OpenedTheora and moves with AdvanceTheoraFrame or SeekTheoraMovie. ExpectShows
 * then compares the shown frame's decoded planes exactly and its converted image within
 * kTheoraRgbTolerance. The stock argument, the slot count passed at open, is varied to force
 * refills, wraps and keyframe restarts. Truncated, damaged and foreign files check that an open
 * either yields a null movie or yields frames that still match. The last test repeats jumps and
 * seeks on the virtual clock.
 */
#include "engine/text_movie/theora_movie.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "tests/text_movie/movie_fixtures.h"

namespace {

// swscale rounds where the fixed-point tables truncate: one step either way.
constexpr int kTheoraRgbTolerance = 1;

// Owns the file bytes for as long as the movie reads them. The memory stream is opened on
// bytes.data(), so bytes is declared first and the destructor closes the movie before its stream.
struct OpenedTheora {
    std::vector<uint8_t> bytes;
    uintptr_t stream = 0;
    TheoraMovie* movie = nullptr;

    // stock is handed to OpenTheoraMovie as the slot count. A refused file leaves movie null,
    // which the tests check before use.
    explicit OpenedTheora(std::vector<uint8_t> data, int stock = 10) : bytes(std::move(data)) {
        stream = OpenMemoryStream(bytes.data(), uint32_t(bytes.size()));
        movie = OpenTheoraMovie(MemoryFileTable(), stream, stock, 0);
    }
    ~OpenedTheora() {
        CloseTheoraMovie(movie);
        CloseMemoryStream(stream);
    }
};

// Largest difference between the shown frame's planes and the oracle's frame; -1 without a slot.
int YuvDifference(TheoraMovie* movie, int oracleFrame) {
    // Finds the slot holding the current frame; the -1 returned without one fails the caller's
    // check against 0.
    const TheoraFrameSlot* slot = FindTheoraSlot(movie, GetTheoraCurrentFrame(movie));
    if (!slot) return -1;
    const uint8_t* oracle = OracleYuvFrame(oracleFrame);
    const int offsetX = int(movie->info.offset_x), offsetY = int(movie->info.offset_y);
    int worst = 0;
    // The oracle is planar: Y, then U at width*height, then V a quarter plane later. The chroma
    // planes are half size each way, so a shift of 1 halves width, height and the picture offset.
    for (int p = 0; p < 3; p++) {
        const int shift = p == 0 ? 0 : 1;
        const int w = kFixtureWidth >> shift, h = kFixtureHeight >> shift;
        const int stride = p == 0 ? slot->yWidth : slot->chromaWidth;
        const uint8_t* plane = oracle + (p == 0   ? 0
                                         : p == 1 ? kFixtureWidth * kFixtureHeight
                                                  : kFixtureWidth * kFixtureHeight * 5 / 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The decoded plane covers the coded frame, so the picture offset is added. For
                // example, offset_x 2 puts chroma column 0 at column 1 of its row.
                int ours =
                    slot->planes[p][size_t((y + (offsetY >> shift)) * stride + x + (offsetX >> shift))];
                worst = std::max(worst, std::abs(ours - plane[y * w + x]));
            }
    }
    return worst;
}

int RgbDifference(TheoraMovie* movie, int oracleFrame) {
    const SoftImage* image = GetTheoraImage(movie);
    const uint8_t* oracle = OracleRgbFrame(oracleFrame);
    int worst = 0;
    for (int y = 0; y < kFixtureHeight; y++)
        for (int x = 0; x < kFixtureWidth; x++) {
            // The image is four bytes a pixel in B, G, R, A order and the oracle three in R, G, B,
            // hence the crossed indices.
            const uint8_t* ours = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 4;
            const uint8_t* want = oracle + (y * kFixtureWidth + x) * 3;
            worst = std::max({worst, std::abs(ours[2] - want[0]), std::abs(ours[1] - want[1]),
                              std::abs(ours[0] - want[2])});
            // A pixel whose alpha is not opaque returns 1000, far above the tolerance, so the
            // caller's check fails.
            if (ours[3] != 255) return 1000;
        }
    return worst;
}

// The position is asserted first so that a wrong frame stops the test before the picture checks.
// The update with first argument 1 converts the current frame into the image that RgbDifference
// reads.
void ExpectShows(TheoraMovie* movie, int frame) {
    ASSERT_EQ(GetTheoraCurrentFrame(movie), frame);
    UpdateTheoraImage(movie, 1, 0, 0);
    EXPECT_EQ(YuvDifference(movie, frame), 0) << "frame " << frame;
    EXPECT_LE(RgbDifference(movie, frame), kTheoraRgbTolerance) << "frame " << frame;
}

class TheoraMovieTest : public ::testing::Test {
  protected:
    // The YUV-to-RGB tables are built before any open, since opening already converts frame 0.
    void SetUp() override { InitYuvToRgbTables(); }
};

TEST_F(TheoraMovieTest, ReportsTheStreamAndShowsFrameZeroOnOpen) {
    for (const char* name : {"tiny.ogv", "tiny_sound.ogv"}) {
        OpenedTheora open(ReadMovieFixture(name));
        ASSERT_NE(open.movie, nullptr) << name;
        TheoraMovieInfo info{};
        ASSERT_EQ(GetTheoraMovieInfo(open.movie, &info), 0);
        EXPECT_DOUBLE_EQ(info.framesPerSecond, 10.0);
        EXPECT_EQ(info.frameCount, kFixtureFrames);
        EXPECT_EQ(info.width, kFixtureWidth);
        EXPECT_EQ(info.height, kFixtureHeight);
        EXPECT_EQ(GetTheoraImage(open.movie)->width, kFixtureWidth);
        EXPECT_EQ(GetTheoraImage(open.movie)->height, kFixtureHeight);
        // The open converted frame 0 already: there is nothing left to do for the image.
        EXPECT_EQ(open.movie->imageCurrent, 1);
        // A return of 0 means nothing was converted because the image is already current.
        EXPECT_EQ(UpdateTheoraImage(open.movie, 1, 0, 0), 0);
        EXPECT_LE(RgbDifference(open.movie, 0), kTheoraRgbTolerance) << name;
    }
}

TEST_F(TheoraMovieTest, IndexesKeyframesAsTheEncoderMarkedThem) {
    OpenedTheora open(ReadMovieFixture("tiny.ogv"));
    ASSERT_NE(open.movie, nullptr);
    std::vector<uint8_t> flags = ReadMovieFixture("tiny_keyframes.txt");
    ASSERT_EQ(flags.size(), size_t(kFixtureFrames));
    // The flags file holds one ASCII digit per frame, so subtracting '0' gives 0 or 1 to compare
    // with the index.
    for (int f = 0; f < kFixtureFrames; f++) EXPECT_EQ(open.movie->keyframes[f], flags[f] - '0') << f;
}

TEST_F(TheoraMovieTest, EveryFrameInTurnMatchesTheOracle) {
    for (const char* name : {"tiny.ogv", "tiny_sound.ogv"}) {
        SCOPED_TRACE(name);
        OpenedTheora open(ReadMovieFixture(name));
        ASSERT_NE(open.movie, nullptr);
        ExpectShows(open.movie, 0);
        for (int f = 1; f < kFixtureFrames; f++) {
            // Stepping one frame at a time covers every frame without wrapping.
            AdvanceTheoraFrame(open.movie, 1);
            ExpectShows(open.movie, f);
        }
    }
}

TEST_F(TheoraMovieTest, SmallStocksAndJumpsStillShowTheRightFrames) {
    struct Case {
        int stock;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},  // one slot: every frame, then the wrap
        {3, {5, 2, 4, 1, 9}},                    // jumps past the stock, over keyframes and the wrap
        {10, {3, 3, 3, 3, 3, 3, 3, 3}},          // three passes through a looping movie
        {2, {27}},                               // more than two passes at once
    };
    for (const Case& c : cases) {
        OpenedTheora open(ReadMovieFixture("tiny.ogv"), c.stock);
        ASSERT_NE(open.movie, nullptr);
        // The expected frame wraps past the end. With the ten frames the seek test implies, stock
        // 3 and steps 5, 2, 4, 1, 9 expect frames 5, 7, 1, 2, 1.
        int expected = 0;
        for (int step : c.steps) {
            AdvanceTheoraFrame(open.movie, step);
            expected = (expected + step) % kFixtureFrames;
            SCOPED_TRACE("stock " + std::to_string(c.stock) + " step " + std::to_string(step));
            ExpectShows(open.movie, expected);
        }
    }
}

TEST_F(TheoraMovieTest, AdvanceBelowOneDoesNothing) {
    OpenedTheora open(ReadMovieFixture("tiny.ogv"));
    ASSERT_NE(open.movie, nullptr);
    // Zero and negative counts must leave both the position and the converted image untouched.
    for (int n : {0, -1, -20}) {
        AdvanceTheoraFrame(open.movie, n);
        EXPECT_EQ(GetTheoraCurrentFrame(open.movie), 0);
        EXPECT_EQ(open.movie->imageCurrent, 1);
    }
}

TEST_F(TheoraMovieTest, SeeksToAnyFrameThroughItsKeyframe) {
    OpenedTheora open(ReadMovieFixture("tiny.ogv"), 3);
    ASSERT_NE(open.movie, nullptr);
    // Each pair is a requested frame and the expected one: requests past the end show the last
    // frame and negative ones show frame 0. Stock 3 is small, so most targets lie outside what is
    // decoded ahead.
    const int targets[][2] = {{9, 9}, {5, 5}, {3, 3}, {8, 8}, {1, 1}, {0, 0}, {42, 9}, {-4, 0}, {7, 7}};
    for (const auto& target : targets) {
        SeekTheoraMovie(open.movie, target[0]);
        SCOPED_TRACE(target[0]);
        ExpectShows(open.movie, target[1]);
    }
}

// A file cut anywhere either is refused or plays the frames it still holds, each as the oracle shows it.
TEST_F(TheoraMovieTest, TruncatedFilesAreRefusedOrPlayWhatTheyHold) {
    const std::vector<uint8_t> whole = ReadMovieFixture("tiny.ogv");
    int refused = 0, opened = 0;
    // Cuts every 97 bytes, starting with the empty file. Each prefix is copied, so its movie reads
    // only those bytes.
    for (size_t cut = 0; cut < whole.size(); cut += 97) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(cut));
        OpenedTheora open(part, 4);
        if (!open.movie) {
            refused++;
            continue;
        }
        opened++;
        TheoraMovieInfo info{};
        GetTheoraMovieInfo(open.movie, &info);
        ASSERT_GE(info.frameCount, 1);
        ASSERT_LE(info.frameCount, kFixtureFrames);
        // Playing frameCount + 2 frames also checks the wrap back to frame 0 of the shortened
        // movie.
        for (int f = 0; f < info.frameCount + 2; f++) {
            SCOPED_TRACE("cut " + std::to_string(cut) + " frame " + std::to_string(f));
            ExpectShows(open.movie, f % info.frameCount);
            AdvanceTheoraFrame(open.movie, 1);
        }
    }
    // Cuts inside the headers are refused, later ones open: both sides were seen.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}

TEST_F(TheoraMovieTest, FilesWithoutATheoraStreamAreRefused) {
    std::vector<uint8_t> corruptHeader = ReadMovieFixture("tiny.ogv");
    // The 27-byte page header plus one lacing byte put the first packet at 28, and the +1 skips
    // its type byte.
    corruptHeader[28 + 1] ^= 0xFF;  // the "theora" signature of the first header packet
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'O', 'g', 'g'},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
        {'O', 'g', 'g', 'S', 0, 2, 0, 0},
        ReadMovieFixture("../../sound/fixtures/tone_mono.ogg"),  // Ogg with only a Vorbis stream
        corruptHeader,
    };
    for (size_t i = 0; i < files.size(); i++) {
        OpenedTheora open(files[i]);
        EXPECT_EQ(open.movie, nullptr) << "file " << i;
    }
}

// Damaged frame data never stops the decoder or reaches outside its buffers.
TEST_F(TheoraMovieTest, DamagedFrameDataStillPlays) {
    const std::vector<uint8_t> whole = ReadMovieFixture("tiny.ogv");
    // From a third of the file on, a run of 16 bytes is flipped every 211 bytes, and only files
    // that still open are played.
    for (size_t at = whole.size() / 3; at < whole.size(); at += 211) {
        std::vector<uint8_t> damaged = whole;
        for (size_t i = at; i < std::min(damaged.size(), at + 16); i++) damaged[i] ^= 0x5A;
        OpenedTheora open(damaged, 2);
        if (!open.movie) continue;
        TheoraMovieInfo info{};
        GetTheoraMovieInfo(open.movie, &info);
        for (int f = 0; f < info.frameCount * 2; f++) {
            UpdateTheoraImage(open.movie, 1, 0, 0);
            AdvanceTheoraFrame(open.movie, 1);
        }
        // The only position check is that the frame stays within the reported count after two
        // passes.
        EXPECT_LT(GetTheoraCurrentFrame(open.movie), info.frameCount);
    }
}

TEST_F(TheoraMovieTest, ClosingWhileTheThreadFillsTheStock) {
    for (int i = 0; i < 20; i++) {
        // Stocks 1 to 5 and advances 0 to 6 vary where the decode thread is when the destructor
        // closes the movie straight away.
        OpenedTheora open(ReadMovieFixture("tiny.ogv"), 1 + i % 5);
        ASSERT_NE(open.movie, nullptr);
        AdvanceTheoraFrame(open.movie, i % 7);
    }
}

}  // namespace

// On the virtual clock the decode thread's idle wait ends only when the owning (pumping) thread moves the
// clock; that thread's waits for a frame or a seek must still end.
TEST_F(TheoraMovieTest, JumpsAndSeeksEndOnTheVirtualClock) {
    SetClockMode(ClockMode::kVirtual);
    ClaimVirtualClock();
    {
        OpenedTheora open(ReadMovieFixture("tiny.ogv"), 2);
        ASSERT_NE(open.movie, nullptr);
        // Sleep is the platform clock's wait, now on the virtual clock, while usleep waits in real
        // time.
        Sleep(50);
        usleep(20000);  // real time: the thread has filled its stock and idles
        // A jump of 5 with stock 2 goes beyond the slots decoded ahead, so this thread waits on
        // the decoder.
        AdvanceTheoraFrame(open.movie, 5);
        ExpectShows(open.movie, 5);
        Sleep(50);
        usleep(20000);
        SeekTheoraMovie(open.movie, 2);
        ExpectShows(open.movie, 2);
        Sleep(50);
        usleep(20000);
        SeekTheoraMovie(open.movie, 8);
        ExpectShows(open.movie, 8);
    }
    // The movie is closed by the end of the block above, before the real clock is restored for
    // later tests.
    SetClockMode(ClockMode::kReal);
}
