// Straight play of a movie file through the reader, and a seek checked against it: a seek replays straight
// play from the picture shown at the asked time. That picture is the last one that starts at or before
// the time (the first picture for a time before it), and nothing is shown at or past where the pictures
// and the sound end. From it on every picture is straight play's (the same bytes) with the same start
// and stop, and the sound comes in straight play's pieces from the one that plays at the asked time,
// that one cut to start with the sample that plays at the time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dshow/media/media_file_reader.h"

struct PlayedUnit {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    uint64_t hash = 0;  // of a picture's bytes
};

struct StraightPlay {
    std::vector<PlayedUnit> pictures;
    std::vector<PlayedUnit> sound;
    REFERENCE_TIME end = 0;  // where the pictures and the sound end
};

inline uint64_t UnitHash(const std::vector<uint8_t>& bytes) {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Bounds that look a small movie file across on open as a large one is (a tail of a thirty-second of the
// file, growing up to the whole of it, sixteen places between, a stretch where they disagree halved down
// to a hundred-and-twenty-eighth of the file), where its stamps may jump; a seek looks for landings in the
// tenth of a second before its position first.
inline MediaOpenBounds LookedAcross(size_t size) {
    MediaOpenBounds bounds;
    bounds.landingWindow = 1000000;
    bounds.firstTailBytes = std::max<int64_t>(int64_t(size) / 32, 1);
    bounds.tailBytes = std::max<int64_t>(int64_t(size), 1);
    bounds.wholeBytes = 0;
    bounds.probes = 16;
    bounds.stretchBytes = std::max<int64_t>(int64_t(size) / 128, 1);
    return bounds;
}

// Reads every unit from where the reader stands.
inline StraightPlay PlayStraight(MediaFileReader& reader) {
    StraightPlay play;
    for (MediaUnit unit; reader.Next(&unit);) {
        std::vector<PlayedUnit>& units = unit.video ? play.pictures : play.sound;
        units.push_back({unit.start, unit.stop, unit.video ? UnitHash(unit.bytes) : 0});
        play.end = std::max(play.end, unit.stop);
    }
    return play;
}

// The times the seeks are checked at, each once: a grid of every `step` from 0 to past the end, then every
// picture's start and a millisecond before it (the last moment of the picture before, a still's too). A
// grid of more than `most` times, a long file's, is bounded by what it must catch rather than by the
// file's length: `most` of its times drawn at random (with a fixed seed, so that a failing seek comes
// again), in order.
inline std::vector<REFERENCE_TIME> SeekTimes(const StraightPlay& play, REFERENCE_TIME step, size_t most) {
    std::vector<REFERENCE_TIME> times;
    for (REFERENCE_TIME at = 0; at <= play.end + step; at += step) times.push_back(at);
    if (times.size() > most) {
        std::mt19937 random(20261215);
        std::shuffle(times.begin(), times.end(), random);
        times.resize(most);
        std::sort(times.begin(), times.end());
    }
    std::set<REFERENCE_TIME> taken(times.begin(), times.end());
    for (const PlayedUnit& picture : play.pictures)
        for (const REFERENCE_TIME at : {picture.start, picture.start - 10000})
            if (taken.insert(std::max<REFERENCE_TIME>(at, 0)).second)
                times.push_back(std::max<REFERENCE_TIME>(at, 0));
    return times;
}

// Seeks to `at` and reads on until `pictures` pictures have come (or, without pictures, as many pieces of
// sound; SIZE_MAX: to the end); empty when that replays straight play, else what differs.
inline std::string SeekMismatch(MediaFileReader& reader, const StraightPlay& straight, REFERENCE_TIME at,
                                size_t pictures) {
    const auto& shown = straight.pictures;
    const auto& sound = straight.sound;
    const size_t due = size_t(std::max<ptrdiff_t>(
        std::upper_bound(shown.begin(), shown.end(), at,
                         [](REFERENCE_TIME time, const PlayedUnit& unit) { return time < unit.start; }) -
            shown.begin() - 1,
        0));
    const size_t heard = size_t(
        std::find_if(sound.begin(), sound.end(), [&](const PlayedUnit& unit) { return unit.stop > at; }) -
        sound.begin());
    const bool past = at >= straight.end;
    reader.Seek(at);
    size_t picture = 0, piece = 0;
    REFERENCE_TIME lastPicture = INT64_MIN;
    for (MediaUnit unit; (shown.empty() ? piece : picture) < pictures && reader.Next(&unit);) {
        if (past) return "a unit past the end, at " + std::to_string(unit.start);
        const std::string when = " at " + std::to_string(unit.start) + "-" + std::to_string(unit.stop);
        if (unit.video) {
            lastPicture = unit.start;
            const size_t index = due + picture++;
            if (index >= shown.size()) return "a picture after the last" + when;
            const PlayedUnit& expected = shown[index];
            if (UnitHash(unit.bytes) != expected.hash) return "not picture " + std::to_string(index) + when;
            if (unit.start != expected.start || unit.stop != expected.stop)
                return "picture " + std::to_string(index) + when + ", not at " +
                       std::to_string(expected.start) + "-" + std::to_string(expected.stop);
        } else {
            const size_t index = heard + piece++;
            if (index >= sound.size()) return "sound after the last piece" + when;
            const PlayedUnit& expected = sound[index];
            const bool cut = at > 0 && expected.start < at;
            const REFERENCE_TIME sample = 10000000 / std::max(reader.Info().sampleRate, 1) + 1;
            if (cut && (unit.start > at || unit.start <= at - sample || unit.stop != expected.stop))
                return "sound piece " + std::to_string(index) + when + ", not cut at " + std::to_string(at) +
                       " to end at " + std::to_string(expected.stop);
            if (!cut && (unit.start != sound[index].start || unit.stop != sound[index].stop))
                return "sound piece " + std::to_string(index) + when + ", not at " +
                       std::to_string(sound[index].start) + "-" + std::to_string(sound[index].stop);
        }
    }
    if (past) return "";
    if (picture == 0 && !shown.empty()) return "no picture";
    if (pictures == SIZE_MAX && due + picture < shown.size())
        return "the pictures end at " + std::to_string(due + picture) + " of " + std::to_string(shown.size());
    if (pictures == SIZE_MAX && heard + piece < sound.size())
        return "the sound ends at piece " + std::to_string(heard + piece) + " of " +
               std::to_string(sound.size());
    if (piece == 0 && heard < sound.size() && (shown.empty() || lastPicture > sound[heard].start))
        return "no sound";
    return "";
}
