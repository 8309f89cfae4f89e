// Looking a movie file across instead of reading it whole: stamps at places that go on straight agree;
// a place whose stamps step back (clips joined end to end), leap hours ahead, or go on far further than
// the stretch's share of the bytes, tracks far apart, a place with no stamp of the first track and a
// chained file's next link do not. The rate most stretches go on by stands beside a join. Every fixture
// whose stamps may jump, opened looked across as a large file is, has the length and plays the pictures
// and sound it has read whole: where its places disagree, the stretches that hold a jump are read by a
// pass each, or the file is read whole (chained, damaged at its tail). So do joined files joined to
// themselves, whose later passes go on from the shift the earlier left. Where stamps run straight, a tail
// of a quarter of the file gives the length the whole file's tail does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/media_stamp_probes.h"
#include "tests/platform/dshow/media/seek_replay.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
constexpr REFERENCE_TIME kStepBack[kTimelineTracks] = {200000, 1000000};

// A place `at` bytes in whose picture stamp is `picture` seconds, its sound `sound` (negative: none).
StampProbe Place(int64_t at, double picture, double sound = -1) {
    StampProbe probe;
    probe.position = at;
    probe.known[0] = picture >= 0;
    probe.time[0] = REFERENCE_TIME(picture * kSecond);
    probe.known[1] = sound >= 0;
    probe.time[1] = REFERENCE_TIME(sound * kSecond);
    return probe;
}

// Ten places a tenth of a 600-s file apart, stamps going on straight from `from` seconds.
std::vector<StampProbe> Straight(double from = 0) {
    std::vector<StampProbe> probes;
    for (int i = 0; i <= 10; ++i) probes.push_back(Place(i * 1000, from + i * 60.0, from + i * 60.0 + 0.3));
    return probes;
}

TEST(StampProbesTest, PlacesAgreeOnlyWhereOneStraightLineRunsThroughThem) {
    struct Case {
        const char* what;
        std::vector<StampProbe> probes;
        bool straight;
    };
    std::vector<Case> cases = {{"stamps that go on", Straight(), true},
                               {"stamps that go on from an hour in", Straight(3600), true},
                               {"a rate that varies fourfold", {}, true},
                               {"a join whose stamps start again", Straight(), false},
                               {"a picture a frame behind the one before", Straight(), true},
                               {"a jump hours ahead and back", Straight(), false},
                               {"a stretch going on ten times its share", {}, false},
                               {"the tracks a minute apart", Straight(), false},
                               {"a place with no picture stamp", Straight(), false},
                               {"a place with no sound stamp", Straight(), true},
                               {"a chained file's next link", Straight(), false},
                               {"the head alone", {Place(0, 0, 0)}, false}};
    cases[2].probes = {Place(0, 0), Place(1000, 20), Place(2000, 120), Place(3000, 140), Place(4000, 240)};
    cases[3].probes[6].time[0] = cases[3].probes[6].time[1] = 10 * kSecond;
    cases[4].probes[6] = Place(6000, 299.99, 300.29);
    cases[5].probes[4].time[0] = cases[5].probes[4].time[1] = 40000 * kSecond;
    cases[6].probes = {Place(0, 0),      Place(1000, 10),  Place(2000, 20),  Place(3000, 30),
                       Place(4000, 280), Place(5000, 290), Place(6000, 300), Place(7000, 310),
                       Place(8000, 320), Place(9000, 330)};
    cases[7].probes[3].time[1] += 60 * kSecond;
    cases[8].probes[7].known[0] = false;
    cases[9].probes[7].known[1] = false;
    cases[10].probes[8].foreign = true;
    for (const Case& c : cases) EXPECT_EQ(StampsRunStraight(c.probes, kStepBack), c.straight) << c.what;
}

TEST(StampProbesTest, TheTypicalRateIsMostStretchesOnesBesideAJoin) {
    std::vector<StampProbe> joined = Straight();
    for (size_t i = 6; i < joined.size(); ++i) joined[i] = Place(joined[i].position, (i - 6) * 60.0);
    REFERENCE_TIME stepBack[kTimelineTracks] = {0, 0};
    const long double rate = TypicalRate(joined);
    EXPECT_NEAR(double(rate), 60.0 * kSecond / 1000, 1e-6);
    EXPECT_TRUE(ProbesAgree(joined[4], joined[5], rate, stepBack));
    EXPECT_FALSE(ProbesAgree(joined[5], joined[6], rate, stepBack));
    EXPECT_TRUE(ProbesAgree(joined[6], joined[7], rate, stepBack));
    EXPECT_FALSE(ProbesAgree(joined[4], Place(5000, 1000), rate, stepBack));  // hours ahead of its share
    EXPECT_EQ(TypicalRate({Place(0, 0)}), 0);
}

// Opened within `bounds`, the movie file's bytes have the length, and play the pictures and sound, they
// have opened as they are by default; the open reads them whole (a pass over every packet) or not, as
// `readWhole` says.
void ExpectBytesPlayAsByDefault(const std::vector<uint8_t>& data, MediaOpenBounds (*bounds)(size_t size),
                                bool readWhole) {
    ASSERT_FALSE(data.empty());
    std::unique_ptr<MediaFileReader> whole, bounded;
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &whole), S_OK);
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &bounded, bounds(data.size())),
              S_OK);
    EXPECT_EQ(bounded->Info().duration, whole->Info().duration);
    EXPECT_EQ(bounded->ReadWhole(), readWhole);
    const StraightPlay expected = PlayStraight(*whole);
    const StraightPlay played = PlayStraight(*bounded);
    ASSERT_EQ(played.pictures.size(), expected.pictures.size());
    for (size_t i = 0; i < expected.pictures.size(); ++i) {
        EXPECT_EQ(played.pictures[i].start, expected.pictures[i].start) << "picture " << i;
        EXPECT_EQ(played.pictures[i].hash, expected.pictures[i].hash) << "picture " << i;
    }
    ASSERT_EQ(played.sound.size(), expected.sound.size());
    for (size_t i = 0; i < expected.sound.size(); ++i)
        EXPECT_EQ(played.sound[i].start, expected.sound[i].start) << "sound " << i;
}

void ExpectPlaysAsByDefault(const std::string& name, MediaOpenBounds (*bounds)(size_t size), bool readWhole) {
    ExpectBytesPlayAsByDefault(ReadMovieFile(name), bounds, readWhole);
}

// A tail of a sixty-fourth of the file, growing up to an eighth.
MediaOpenBounds ShortTail(size_t size) {
    MediaOpenBounds bounds;
    bounds.firstTailBytes = std::max<int64_t>(int64_t(size) / 64, 1);
    bounds.tailBytes = std::max<int64_t>(int64_t(size) / 8, 1);
    return bounds;
}

std::string Identifier(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    return Identifier(info.param);
}

struct LookedAcrossCase {
    std::string name;
    bool readWhole;  // a jump in its tail, too few packets there, or places no pass puts in line
};

class LookedAcrossTest : public ::testing::TestWithParam<LookedAcrossCase> {};

TEST_P(LookedAcrossTest, PlaysAsTheFileReadWhole) {
    ExpectPlaysAsByDefault(GetParam().name, LookedAcross, GetParam().readWhole);
}

// joined_clips.mpg is left out: its two clips are a pack each, and both start at the same stamp, so every
// place and the tail read the second clip, whose stamps run straight; a file too small to hold a place in
// its first clip is read whole by default bounds.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, LookedAcrossTest,
    ::testing::Values(
        LookedAcrossCase{"back_and_forth.mpg", true}, LookedAcrossCase{"back_and_forth_3s.mpg", true},
        LookedAcrossCase{"chained.ogv", true}, LookedAcrossCase{"clip_sound.mpg", true},
        LookedAcrossCase{"damaged_stamp.mpg", true}, LookedAcrossCase{"drifting_stamps.mpg", true},
        LookedAcrossCase{"first_granule.ogv", true}, LookedAcrossCase{"first_stamp_ahead.mpg", true},
        LookedAcrossCase{"flat_sound.mpg", false}, LookedAcrossCase{"huge_granule.ogv", false},
        LookedAcrossCase{"intra_refresh.ts", false}, LookedAcrossCase{"joined_far_back.ts", false},
        LookedAcrossCase{"joined_sound.mpg", false}, LookedAcrossCase{"joined_sound.ts", false},
        LookedAcrossCase{"jumping_stamps.mpg", true}, LookedAcrossCase{"last_granule.ogv", true},
        LookedAcrossCase{"long_clip_mpeg2.mpg", true}, LookedAcrossCase{"long_sound.mpg", true},
        LookedAcrossCase{"lost_granules.ogv", true}, LookedAcrossCase{"one_frame_clips.mpg", true},
        LookedAcrossCase{"open_gop.ts", false}, LookedAcrossCase{"shared_packets.mpg", true},
        LookedAcrossCase{"still_scenes.ogv", false}, LookedAcrossCase{"theora_vorbis.ogv", true},
        LookedAcrossCase{"wrapped_stamps.ts", false}),
    [](const ::testing::TestParamInfo<LookedAcrossCase>& info) { return Identifier(info.param.name); });

// Four clips, each starting at the stamps the first did: three joins, each passed over a shift further. An
// Ogg file twice over is chained: its second link is read whole.
TEST(LookedAcrossJoinsTest, AJoinedFileJoinedToItselfPlaysAsReadWhole) {
    for (const LookedAcrossCase& twice :
         {LookedAcrossCase{"joined_sound.ts", false}, LookedAcrossCase{"joined_sound.mpg", false},
          LookedAcrossCase{"theora_vorbis.ogv", true}, LookedAcrossCase{"still_scenes.ogv", true}}) {
        SCOPED_TRACE(twice.name);
        const std::vector<uint8_t> once = ReadMovieFile(twice.name);
        std::vector<uint8_t> data = once;
        data.insert(data.end(), once.begin(), once.end());
        ExpectBytesPlayAsByDefault(data, LookedAcross, twice.readWhole);
    }
}

// Where stamps run straight and no index holds every packet, the length is where the tail's stamps end:
// a tail found by bytes, or, where the demuxer finds no place by bytes (Matroska's reads on from where it
// stood), from the index's last key picture.
class ShortTailTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShortTailTest, GivesTheLengthOfTheWholeTail) {
    ExpectPlaysAsByDefault(GetParam(), ShortTail, false);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ShortTailTest,
                         ::testing::Values("alternating.webm", "back_2s.mkv", "cut_short.mkv",
                                           "long_duration.mkv", "picture_pause.mkv", "variable_rate.mkv",
                                           "h264_aac.flv", "long_clusters.mkv"),
                         TestName);

}  // namespace
