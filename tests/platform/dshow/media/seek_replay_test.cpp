// A seek replays straight play, in every movie fixture the tests have (tests/text_movie/fixtures: every
// container, files whose stamps jump, wrap, lie or tell nothing, headers that lie, files cut short, files
// that tell no times, pictures held for seconds, pictures a decoder gives out only from an earlier key
// picture or whole only some pictures after a recovery point, sound decoded in second-long frames): after
// straight play, a seek to every 10 ms and to every picture's start and a millisecond before it shows the
// picture straight play shows at that time, then straight play's pictures at the same times, with its sound
// from that time. After a seek to a picture's start the file is read to its end. A file longer than the
// grid's bound (a held still, a long clip) is sought at its pictures' starts and at times of the grid drawn
// at random (SeekTimes). Each case is a test of its own for ctest (tests/CMakeLists.txt). Files whose stamps
// may jump are also opened looked across, as a large one is, each seek's landings found by a pass over a
// stretch before its position, and so read for their pictures alone; so is a joined file joined to itself,
// whose joins the open passes over alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/dshow/media/seek_replay.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

constexpr REFERENCE_TIME kGridStep = 100000;  // 10 ms
// The grid of a file of up to 1.26 s is sought whole. Looked across, where each seek is a pass over a
// stretch of the file (and from the file's start, an open), a file is sought at fewer times of its grid:
// its whole grid is sought read whole.
constexpr size_t kMostGridSeeks = 128;
constexpr size_t kMostGridSeeksLookedAcross = 32;
constexpr size_t kPicturesAfterAGridSeek = 4;
constexpr REFERENCE_TIME kLongestFixture = 600000000;

struct Fixture {
    std::string name;
    bool lookedAcross = false;
    bool picturesOnly = false;
    bool twice = false;  // the file's bytes twice over
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name << (fixture.lookedAcross ? ", looked across" : "")
         << (fixture.picturesOnly ? ", pictures only" : "") << (fixture.twice ? ", twice over" : "");
}

std::vector<Fixture> MovieFixtures() {
    const std::set<std::string> movies = {".avi", ".flv", ".h264", ".hevc", ".m1v", ".m2v", ".mkv",  ".mov",
                                          ".mp3", ".mp4", ".mpg",  ".ogv",  ".png", ".ts",  ".webm", ".wmv"};
    const std::set<std::string> jumping = {".mpg", ".ogv", ".ts"};
    std::vector<Fixture> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(MovieFilePath(""))) {
        const std::string extension = entry.path().extension().string();
        if (!movies.count(extension)) continue;
        const std::string name = entry.path().filename().string();
        fixtures.push_back({name});
        if (!jumping.count(extension)) continue;
        fixtures.push_back({name, true});
        fixtures.push_back({name, true, true});
    }
    fixtures.push_back({"joined_sound.ts", true, false, true});
    fixtures.push_back({"joined_sound.ts", true, true, true});
    std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) {
        return std::tie(a.name, a.lookedAcross, a.picturesOnly, a.twice) <
               std::tie(b.name, b.lookedAcross, b.picturesOnly, b.twice);
    });
    return fixtures;
}

class SeekReplayTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(SeekReplayTest, ASeekReplaysStraightPlay) {
    const std::vector<uint8_t> once = ReadMovieFile(GetParam().name);
    std::vector<uint8_t> data = once;
    if (GetParam().twice) data.insert(data.end(), once.begin(), once.end());
    const MediaOpenBounds bounds = GetParam().lookedAcross ? LookedAcross(data.size()) : MediaOpenBounds();
    std::unique_ptr<MediaFileReader> reader;
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader, bounds), S_OK);
    if (GetParam().picturesOnly) reader->SetWantedTracks(true, false);
    const StraightPlay straight = PlayStraight(*reader);
    ASSERT_FALSE(straight.pictures.empty() && straight.sound.empty());
    // Every fixture plays well within a minute; a time far beyond is a damaged stamp believed.
    ASSERT_LT(straight.end, kLongestFixture);
    std::set<REFERENCE_TIME> starts;
    for (const PlayedUnit& picture : straight.pictures)
        starts.insert(std::max<REFERENCE_TIME>(picture.start, 0));
    const size_t gridSeeks = GetParam().lookedAcross ? kMostGridSeeksLookedAcross : kMostGridSeeks;
    int bad = 0;
    for (REFERENCE_TIME at : SeekTimes(straight, kGridStep, gridSeeks)) {
        const size_t pictures = starts.count(at) ? SIZE_MAX : kPicturesAfterAGridSeek;
        const std::string mismatch = SeekMismatch(*reader, straight, at, pictures);
        if (mismatch.empty()) continue;
        if (++bad <= 5) ADD_FAILURE() << "a seek to " << at << ": " << mismatch;
    }
    EXPECT_EQ(bad, 0) << "seeks that do not replay straight play";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeekReplayTest, ::testing::ValuesIn(MovieFixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.name +
                                                (info.param.lookedAcross ? "_looked_across" : "") +
                                                (info.param.picturesOnly ? "_pictures_only" : "") +
                                                (info.param.twice ? "_twice" : "");
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
