// Sound effects by index and the one music tune through the music player.
#include <cstring>
#include <iterator>

#include "game/frame/main_loop.h"
#include "game/sound_text/music_player.h"
#include "game/sound_text/sound_effects.h"
#include "tests/game/game_fixture.h"

namespace {

using recording::Count;
using recording::Named;

std::vector<std::string> SoundCallNames() {
    // Collects the names of all recorded calls in order, so a test can check both which library
    // calls happened and their sequence.
    std::vector<std::string> names;
    for (const auto& call : recording::Lib().calls) names.push_back(call.name);
    return names;
}

class SoundEffectsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each test starts with the effects loaded and the load calls cleared, so the recording
        // holds only the test's own calls.
        LoadSoundEffects();
        recording::Lib().calls.clear();
    }
};

TEST_F(SoundEffectsTest, LoadsEveryEffectWithThreeBuffersAtFullVolume) {
    // The recording is reset and every volume set to 3, so the load is seen from the start and is
    // shown to bring each volume back to 255.
    recording::Reset();
    for (int32_t& volume : soundEffectVolume) volume = 3;
    LoadSoundEffects();
    // Every effect's file, by effect id.
    const char* const names[] = {"cursol",  "jump",  "break",   "boost",   "fail",   "land",    "knife",
                                 "recover", "1up",   "element", "bombget", "bomb",   "damage",  "check",
                                 "explode", "slide", "impact",  "invalid", "shot",   "shutter", "switch",
                                 "fire",    "cock",  "fire2",   "charge",  "laser",  "open",    "clash",
                                 "quake",   "funka", "ufo",     "talk",    "funka2", "return"};
    // The static_assert ties the name table to the effect count, so an effect added without its
    // file name fails to compile.
    static_assert(std::size(names) == kSoundEffectCount);
    const auto loads = Named("LoadSoundFile");
    ASSERT_EQ(loads.size(), std::size(names));
    for (size_t id = 0; id < loads.size(); ++id) {
        EXPECT_EQ(loads[id].text, std::string("./data/se/") + names[id] + ".ogg") << id;
        // Each effect's file is loaded with the arguments 3 and -1.
        EXPECT_EQ(loads[id].args, (std::vector<int64_t>{3, -1})) << id;
    }
    // The handle of kSeBoost is the one the recording library returned for its load.
    EXPECT_EQ(soundEffects[kSeBoost], 503);
    for (int32_t volume : soundEffectVolume) EXPECT_EQ(volume, 255);
}

TEST_F(SoundEffectsTest, PlayStopsThenRestartsFromTheBeginning) {
    PlaySoundEffect(kSeBoost);
    // Playing always stops the handle first, so an effect that is already sounding starts again
    // from the beginning instead of overlapping.
    ASSERT_EQ(SoundCallNames(), (std::vector<std::string>{"StopSoundHandle", "PlaySoundHandle"}));
    EXPECT_EQ(Named("StopSoundHandle")[0].args, (std::vector<int64_t>{soundEffects[kSeBoost]}));
    EXPECT_EQ(Named("PlaySoundHandle")[0].args, (std::vector<int64_t>{soundEffects[kSeBoost], 1, 1}));
}

TEST_F(SoundEffectsTest, PlayIsGatedByTheOnFlagAndTheVolume) {
    struct Case {
        uint8_t on;
        int volume;
        bool plays;
    } cases[] = {{1, 255, true}, {1, 1, true},    {1, 0, false},
                 {1, -4, false}, {0, 255, false}, {2, 255, false}};
    // An effect plays only when the on flag is 1 and the volume is positive, so a flag of 2 counts
    // as off just like 0. SoundEffectAudible gives the same answer without playing anything.
    for (const Case& c : cases) {
        recording::Lib().calls.clear();
        soundEffectsOn = c.on;
        soundEffectVolume[kSeJump] = c.volume;
        PlaySoundEffect(kSeJump);
        EXPECT_EQ(Count("PlaySoundHandle"), c.plays ? 1 : 0) << int(c.on) << " " << c.volume;
        EXPECT_EQ(SoundEffectAudible(kSeJump), c.plays);
    }
    recording::Lib().calls.clear();
    soundEffectsOn = 1;
    // Indices below 0, or at kSoundEffectCount or above, are dropped before any library call is
    // made.
    PlaySoundEffect(-1);
    PlaySoundEffect(kSoundEffectCount);
    EXPECT_TRUE(recording::Lib().calls.empty());
}

TEST_F(SoundEffectsTest, VolumesAndStopReachEveryEffect) {
    SetAllSoundEffectVolumes(90);
    const auto volumes = Named("SetSoundVolume");
    ASSERT_EQ(volumes.size(), 34u);
    // There are 34 effects with one volume call each; the last call carries the volume, 90, and
    // then the handle of effect 33, the highest index.
    EXPECT_EQ(volumes[33].args, (std::vector<int64_t>{90, soundEffects[33]}));
    for (int32_t volume : soundEffectVolume) EXPECT_EQ(volume, 90);
    StopAllSoundEffects();
    EXPECT_EQ(Count("StopSoundHandle"), 34);
}

class BgmTest : public GameTest {};

TEST_F(BgmTest, ChangeBgmStopsReleasesThenLoadsAndStarts) {
    ChangeBgm("./bgm/stage1.pttune", 1);
    // A change first stops and releases the current tune, then sets the loop flag from the second
    // argument before loading and starting the new one.
    ASSERT_EQ(SoundCallNames(),
              (std::vector<std::string>{"pxtone_Tune_Stop", "pxtone_Tune_Release", "pxtone_Tune_SetLoop",
                                        "pxtone_Tune_Load", "pxtone_Tune_Start"}));
    EXPECT_EQ(Named("pxtone_Tune_SetLoop")[0].args, (std::vector<int64_t>{1}));
    const auto load = Named("pxtone_Tune_Load")[0];
    EXPECT_EQ(load.text, "./bgm/stage1.pttune");
    EXPECT_EQ(load.args, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(Named("pxtone_Tune_Start")[0].args, (std::vector<int64_t>{0, 0}));
    EXPECT_STREQ(currentTune, "./bgm/stage1.pttune");

    recording::Lib().calls.clear();
    ChangeBgm("./bgm/stage1.pttune", 0);
    // Asking for the tune already held in currentTune makes no calls, even with a different loop
    // flag.
    EXPECT_TRUE(recording::Lib().calls.empty());

    // A new path goes through the whole sequence again, this time with loop flag 0.
    ChangeBgm("./bgm/clear.pttune", 0);
    ASSERT_EQ(Count("pxtone_Tune_SetLoop"), 1);
    EXPECT_EQ(Named("pxtone_Tune_SetLoop")[0].args, (std::vector<int64_t>{0}));
    EXPECT_STREQ(currentTune, "./bgm/clear.pttune");
}

TEST_F(BgmTest, MusicOffLoadsNothingAndKeepsTheTuneEmpty) {
    bgmQuality = 0;
    // Quality 0 turns music off: the old tune is still stopped and released, but nothing is loaded
    // and currentTune stays empty, so a later request at quality 2 loads the tune.
    ChangeBgm("./bgm/stage1.pttune", 1);
    EXPECT_EQ(SoundCallNames(), (std::vector<std::string>{"pxtone_Tune_Stop", "pxtone_Tune_Release"}));
    EXPECT_STREQ(currentTune, "");
    bgmQuality = 2;
    ChangeBgm("./bgm/stage1.pttune", 1);
    EXPECT_EQ(Count("pxtone_Tune_Load"), 1);
}

TEST_F(BgmTest, FadeOutKeepsTheTuneLoadedButForgetsItsPath) {
    ChangeBgm("./bgm/stage1.pttune", 1);
    recording::Lib().calls.clear();
    // The fade-out takes 3000 and clears currentTune without a release, so asking for the same
    // path again counts as new and starts it once more.
    FadeOutBgm();
    ASSERT_EQ(SoundCallNames(), (std::vector<std::string>{"pxtone_Tune_Fadeout"}));
    EXPECT_EQ(Named("pxtone_Tune_Fadeout")[0].args, (std::vector<int64_t>{3000}));
    EXPECT_STREQ(currentTune, "");
    ChangeBgm("./bgm/stage1.pttune", 1);
    EXPECT_EQ(Count("pxtone_Tune_Start"), 1);
}

TEST_F(BgmTest, StopBgmStopsReleasesAndForgets) {
    std::strcpy(currentTune, "./bgm/x.pttune");
    // StopBgm clears currentTune whatever path it held.
    StopBgm();
    EXPECT_EQ(SoundCallNames(), (std::vector<std::string>{"pxtone_Tune_Stop", "pxtone_Tune_Release"}));
    EXPECT_STREQ(currentTune, "");
}

TEST_F(BgmTest, QualityChangeResetsAtItsRate) {
    struct Case {
        uint8_t quality;
        int rate;  // 0: no reset
    } cases[] = {{0, 0}, {1, 11025}, {2, 22050}, {3, 44100}};
    for (const Case& c : cases) {
        recording::Lib().calls.clear();
        bgmQuality = c.quality;
        // Qualities 1, 2 and 3 each reset the player once, at 11025, 22050 and 44100; quality 0
        // resets nothing. Every case then ends by setting the tune volume.
        ResetBgmQuality();
        const auto resets = Named("pxtone_Reset");
        ASSERT_EQ(resets.size(), c.rate != 0 ? 1u : 0u) << int(c.quality);
        if (c.rate != 0) {
            EXPECT_EQ(resets[0].args, (std::vector<int64_t>{0x1234, 1, c.rate, 16,
                                                            [] {
                                                                // The float 0.1f is widened to double and sent as
                                                                // its raw bits, the way the recording stores doubles
                                                                // in its integer arguments.
                                                                double d = 0.1f;
                                                                int64_t bits;
                                                                std::memcpy(&bits, &d, sizeof(bits));
                                                                return bits;
                                                            }(),
                                                            1, 0}));
        }
        ASSERT_EQ(Count("pxtone_Tune_SetVolume"), 1);
        EXPECT_EQ(SoundCallNames().back(), "pxtone_Tune_SetVolume");
    }
}

// The player's reset stops the tune it was playing: asking for that tune again starts it anew. Without a
// reset (music off) the tune plays on and asking for it again changes nothing.
TEST_F(BgmTest, AfterAQualityResetTheSameTuneStartsAgain) {
    struct Case {
        uint8_t quality;
        int loads;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.quality));
        // Each case resets the game so that its load and start counts begin at zero.
        ResetGame();
        ChangeBgm("./bgm/title.pttune", 1);
        bgmQuality = c.quality;
        ResetBgmQuality();
        ChangeBgm("./bgm/title.pttune", 1);
        // At quality 0 the tune is loaded once; any other quality resets the player, so the same
        // path is loaded and started a second time.
        EXPECT_EQ(Count("pxtone_Tune_Load"), c.loads);
        EXPECT_EQ(Count("pxtone_Tune_Start"), c.loads);
        EXPECT_STREQ(currentTune, "./bgm/title.pttune");
        if (c.loads == 2) {
            EXPECT_EQ(SoundCallNames().back(), "pxtone_Tune_Start");
        }
    }
}

// Start-up readies the player at the rate of the saved music quality.
TEST_F(BgmTest, StartUpReadiesThePlayerAtTheQualityRate) {
    struct Case {
        uint8_t quality;
        int rate;
    } cases[] = {{0, 44100}, {1, 11025}, {2, 22050}, {3, 44100}};
    for (const Case& c : cases) {
        ResetGame();
        // The first byte of setting.dat is the music quality; quality 0 still readies the player
        // at 44100.
        WriteBytes("setting.dat", {c.quality, 1, 1, 0, 0, 0});
        recording::Lib().keys[1] = 1;  // Esc: end at once
        std::string line;
        // WinMain runs start-up and ends at once because Esc is held, readying and releasing the
        // player once and loading all 34 effects.
        ASSERT_EQ(WinMain(nullptr, nullptr, line.data(), 1), 0);
        const auto ready = Named("pxtone_Ready");
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ready[0].args[2], c.rate) << int(c.quality);
        EXPECT_EQ(Count("pxtone_Release"), 1);
        EXPECT_EQ(Count("LoadSoundFile"), 34);
    }
}

}  // namespace
