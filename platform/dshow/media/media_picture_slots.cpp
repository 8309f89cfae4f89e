// Decoding slots of the pictures in a decoder.
#include "platform/dshow/media/media_picture_slots.h"

#include <algorithm>

#include "platform/dshow/media/media_demuxer.h"

namespace {

// A decoder holds at most 16 pictures for reordering (H.264's limit); slots beyond are stale.
constexpr size_t kMostSlots = 17;

}  // namespace

// Reset drops every pending slot.
void PictureSlots::Reset(bool nextKnown, REFERENCE_TIME next) {
    pending_.clear();
    nextKnown_ = nextKnown;
    next_ = next;
}

void PictureSlots::Send(bool told, REFERENCE_TIME decoded, REFERENCE_TIME length) {
    // An untold picture gets a slot only once the next slot is known.
    if (!told && !nextKnown_) return;
    const REFERENCE_TIME slot = told ? decoded : next_;
    // Slots stay sorted, each after its equals: slots sent as 40, 0, 20 are pending as 0, 20, 40.
    pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), slot), slot);
    // Past 17 pending, the earliest goes.
    if (pending_.size() > kMostSlots) pending_.erase(pending_.begin());
    next_ = HeldSum(slot, length);
    nextKnown_ = true;
}

bool PictureSlots::Take(int held, REFERENCE_TIME* slot) {
    // Only the latest `held` slots (held clamped to 1..17) are kept, and the earliest of those is
    // taken: from 0, 20, 40 with held 2, 0 is dropped, 20 taken and 40 left.
    const size_t kept = size_t(std::clamp(held, 1, int(kMostSlots)));
    if (pending_.size() > kept) pending_.erase(pending_.begin(), pending_.end() - ptrdiff_t(kept));
    if (pending_.empty()) return false;
    *slot = pending_.front();
    pending_.erase(pending_.begin());
    return true;
}

REFERENCE_TIME StraightPictureStart(const PictureStartFacts& facts) {
    constexpr REFERENCE_TIME kSlotRounding = 1;
    // A known shown time serves unless, once seen, it falls before the previous start; then next
    // serves.
    if (facts.shownKnown) return facts.seen && facts.shown < facts.previousStart ? facts.next : facts.shown;
    if (facts.slotted)
        return facts.nextKnown && facts.next > HeldSum(facts.slot, kSlotRounding) ? facts.next : facts.slot;
    return facts.next;
}
