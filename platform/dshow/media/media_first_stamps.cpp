// The judgement of a movie file's first stamps.
#include "platform/dshow/media/media_first_stamps.h"

#include <algorithm>
#include <cstdlib>

void FirstStamps::Take(int track, bool told, REFERENCE_TIME stamp, REFERENCE_TIME lead,
                       REFERENCE_TIME length) {
    if (track < 0 || track >= kTimelineTracks) return;
    if (told && told_[track].size() < size_t(judged_))
        told_[track].push_back({stamp, lead, HeldSum(stamp, -summed_[track]), toldCount_++});
    summed_[track] = HeldSum(summed_[track], length);
}

bool FirstStamps::Enough(int tracks) const {
    for (int track = 0; track < std::min(tracks, kTimelineTracks); ++track)
        if (told_[track].size() < size_t(judged_)) return false;
    return true;
}

// Stamps tell nothing where most of them do not go on from the one before (equal, or behind it), where
// most go on at less than a quarter of the pace the packets between them last (a time base thousands of
// times too fine), where they all lie within less than a quarter of the time the packets between the first
// and the last last (they step back and forth in place, where stamps should run straight: where they may
// jump, clips joined end to end do), or where fewer than half of them agree on where their track starts
// (each hours from the one before).
bool FirstStamps::TellsNothing(const std::vector<Told>& told) const {
    if (told.size() < 3) return false;
    const int steps = int(told.size()) - 1;
    int onward = 0, slow = 0, agreeing = 0;
    REFERENCE_TIME lowest = told[0].stamp, highest = told[0].stamp;
    for (size_t i = 1; i < told.size(); ++i) {
        const REFERENCE_TIME step = HeldSum(told[i].stamp, -told[i - 1].stamp);
        const REFERENCE_TIME lasting = HeldSum(step, HeldSum(told[i - 1].start, -told[i].start));
        onward += step > 0;
        slow += step > 0 && step < lasting / 4;
        lowest = std::min(lowest, told[i].stamp);
        highest = std::max(highest, told[i].stamp);
    }
    const REFERENCE_TIME lasting =
        HeldSum(HeldSum(told.back().stamp, -told[0].stamp), HeldSum(told[0].start, -told.back().start));
    const bool inPlace = !mayJump_ && HeldSum(highest, -lowest) < lasting / 4;
    for (const Told& one : told) {
        int count = 0;
        for (const Told& other : told)
            count += std::abs(HeldSum(other.start, -one.start)) <= kLongestTimelineStep;
        agreeing = std::max(agreeing, count);
    }
    return 3 * onward < steps || 3 * slow > 2 * steps || inPlace || 2 * agreeing < int(told.size());
}

// How many told stamps of the timed tracks say their track starts within a step of `start`.
int FirstStamps::Agreeing(REFERENCE_TIME start, const bool (&untimed)[kTimelineTracks]) const {
    int count = 0;
    for (int track = 0; track < kTimelineTracks; ++track)
        if (!untimed[track])
            for (const Told& told : told_[track])
                count += std::abs(HeldSum(told.start, -start)) <= kLongestTimelineStep;
    return count;
}

FirstStampsVerdict FirstStamps::Judge() const {
    FirstStampsVerdict verdict;
    for (int track = 0; track < kTimelineTracks; ++track)
        verdict.untimed[track] = untimed_[track] || TellsNothing(told_[track]);
    const Told* best = nullptr;
    int most = 0;
    for (int track = 0; track < kTimelineTracks; ++track) {
        if (verdict.untimed[track]) continue;
        for (const Told& told : told_[track]) {
            const int agreeing = Agreeing(told.start, verdict.untimed);
            if (agreeing > most || (agreeing == most && best && told.order < best->order)) {
                most = agreeing;
                best = &told;
            }
        }
    }
    if (!best) return verdict;
    for (int track = 0; track < kTimelineTracks; ++track) {
        if (verdict.untimed[track]) continue;
        const std::vector<Told>& told = told_[track];
        const auto agrees = std::find_if(told.begin(), told.end(), [&](const Told& t) {
            return std::abs(HeldSum(t.start, -best->start)) <= kLongestTimelineStep;
        });
        if (agrees == told.end()) continue;
        verdict.known[track] = true;
        verdict.damaged[track] = agrees != told.begin();
        verdict.start[track] = agrees->start;
        verdict.shown[track] = HeldSum(agrees->start, agrees->lead);
    }
    return verdict;
}
