// Landings for seeking on a movie file's continued time line.
#include "platform/dshow/media/media_landings.h"

#include <algorithm>

#include "platform/dshow/media/media_picture_slots.h"

namespace {

// Landings waiting for their sound; past this many the oldest goes out as it stands.
constexpr size_t kMostPending = 64;

}  // namespace

void TimelineLandings::Offer(const TimelineLanding& landing) {
    if (offered_++ % stride_ != 0) return;
    if (landings_.size() >= most_) {
        size_t kept = 0;
        for (size_t i = 0; i < landings_.size(); i += 2) landings_[kept++] = landings_[i];
        landings_.resize(kept);
        stride_ *= 2;
        if ((offered_ - 1) % stride_ != 0) return;
    }
    landings_.push_back(landing);
}

void TimelineLandings::Keep(const std::function<bool(const TimelineLanding&)>& keep) {
    landings_.erase(std::remove_if(landings_.begin(), landings_.end(),
                                   [&](const TimelineLanding& landing) { return !keep(landing); }),
                    landings_.end());
}

const TimelineLanding* TimelineLandings::Before(REFERENCE_TIME time, bool picture, bool sound,
                                                const TimelineLanding* above) const {
    const TimelineLanding* found = nullptr;
    for (const TimelineLanding& landing : landings_) {
        if (&landing == above) break;
        if ((!picture || landing.time <= time) &&
            (!sound || (landing.soundTime <= time && landing.soundBefore <= time)))
            found = &landing;
    }
    return found;
}

void StraightPictures::Take(const LandingPacket& packet) {
    const REFERENCE_TIME ownSlot = packet.decodedKnown ? packet.decoded : nextSlot_;
    const REFERENCE_TIME slot = taken_ ? packetSlot_ : ownSlot;
    taken_ = true;
    packetSlot_ = ownSlot;
    nextSlot_ = HeldSum(packetSlot_, packet.length);
    const bool bidirectional = packet.order == PictureOrder::kBidirectional;
    const Picture picture{packet.shownKnown, packet.shown, packet.length, packet.key,
                          packet.order == PictureOrder::kUnknown || (bidirectional && references_ < 2)};
    if (picture.doubtful) doubts_++;
    gave_ = gaveKey_ = false;
    if (bidirectional) {
        Give(picture, slot);
        return;
    }
    references_++;
    if (holding_) Give(held_, slot);
    held_ = picture;
    holding_ = true;
}

void StraightPictures::Drain() {
    gave_ = gaveKey_ = false;
    if (holding_) Give(held_, packetSlot_);
    holding_ = false;
}

// A doubtful picture is taken as dropped: the pictures after it are judged as if it never came, and none
// is sure till one shows at its own time.
void StraightPictures::Give(const Picture& picture, REFERENCE_TIME slot) {
    rose_ = slot >= farthestSlot_;
    farthestSlot_ = std::max(farthestSlot_, slot);
    gave_ = true;
    gaveKey_ = picture.key;
    if (picture.doubtful) {
        doubts_--;
        rising_ = false;
        return;
    }
    const bool own = picture.shownKnown && !(seen_ && picture.shown < start_);
    PictureStartFacts facts;
    facts.shownKnown = picture.shownKnown;
    facts.shown = picture.shown;
    facts.seen = seen_;
    facts.previousStart = start_;
    facts.slotted = facts.nextKnown = true;
    facts.slot = slot;
    facts.next = next_;
    start_ = StraightPictureStart(facts);
    rising_ = doubts_ == 0 && (own || (rising_ && rose_));
    seen_ = true;
    next_ = HeldSum(start_, picture.length);
}

// The first sound after a key packet starts the landing's sound, unless it is stored before where the
// landing reads from (a packet the demuxer gives out only once the next one of its track starts, and
// the key packet came between): reading from the landing, it is lost, and the landing gives the sound
// only from where it ends.
void LandingFinder::Take(const LandingPacket& packet, const TimelineState& before) {
    if (packet.track == 1 && (packet.shownKnown || packet.decodedKnown)) {
        const REFERENCE_TIME time = packet.shownKnown ? packet.shown : packet.decoded;
        for (Pending& pending : pending_) {
            if (pending.soundKnown) continue;
            if (packet.position >= 0 && packet.position < pending.landing.bytePosition) {
                pending.landing.soundBefore = std::max(pending.landing.soundBefore, time + packet.length);
                continue;
            }
            pending.landing.soundTime = time;
            pending.soundKnown = true;
        }
    }
    if (packet.header && !inHeaders_) {
        linkPosition_ = packet.position;
        landings_.SetChained();
    }
    inHeaders_ = packet.header;
    TakeDamage(packet);
    if (packet.track == 0) TakeFirst(packet, before);
    Commit();
}

// The stretch of a key packet runs from the packet before it to the next key packet, which is named as
// its landing would be (Start). A damaged packet's loss lies after the packet before it of its track, which
// may be in the stretch before.
void LandingFinder::TakeDamage(const LandingPacket& packet) {
    if (packet.track == 0 && packet.key) {
        stretchKey_ = packet.position >= 0 ? packet.position : lastPosition_;
        if (firstKey_ < 0) firstKey_ = stretchKey_;
        if (lastDamaged_) Damage(stretchKey_);
    }
    const size_t track = packet.track == 0 ? 0 : 1;
    if (packet.damaged) {
        Damage(stretchKey_);
        Damage(trackStretch_[track]);
    }
    trackStretch_[track] = stretchKey_;
    damageMet_ = damageMet_ || packet.damaged;
    lastDamaged_ = packet.damaged;
}

void LandingFinder::Damage(int64_t key) {
    if (damagedKeys_.empty() || damagedKeys_.back() != key) damagedKeys_.push_back(key);
}

void LandingFinder::TakeFirst(const LandingPacket& packet, const TimelineState& before) {
    for (Pending& pending : pending_) {
        if (!pending.landing.timeWorkedOut || pending.landing.checkAfter > 0) continue;
        pending.sinceKey++;
        if (packet.placedStamp == INT64_MIN) continue;
        pending.landing.checkAfter = pending.sinceKey;
        pending.landing.checkStamp = packet.placedStamp;
    }
    pictures_.Take(packet);
    if (pictures_.Gave()) Gave();
    const bool held = !pending_.empty() && !pending_.back().timed;
    if (held && packet.order == PictureOrder::kBidirectional && pending_.back().closedGroup)
        pending_.back().kept = false;
    if (packet.key) Start(packet, before);
    if (packet.position < 0) {
        sinceTold_++;
        return;
    }
    toldBefore_ = lastPosition_;
    lastPosition_ = packet.position;
    sinceTold_ = 0;
}

// A key picture whose time is worked out takes it when it comes out; the picture that comes out after it
// shows whether that time stands.
void LandingFinder::Gave() {
    for (Pending& pending : pending_) {
        if (pending.checked) continue;
        if (pending.timed) {
            pending.checked = true;
            pending.kept = pending.kept && pictures_.Kept();
            continue;
        }
        if (!pictures_.GaveKey()) return;
        pending.timed = true;
        pending.landing.time = pictures_.Start();
        pending.kept = pending.kept && pictures_.Sure();
        return;
    }
}

// A key packet whose place is not told is named by the last packet of the track before it whose place
// is, and reading starts from the one before that.
void LandingFinder::Start(const LandingPacket& packet, const TimelineState& before) {
    const bool told = packet.position >= 0 && (packet.shownKnown || !timed_);
    const int64_t named = packet.position >= 0 ? packet.position : lastPosition_;
    const bool workedOut = !told && named >= 0 && ownTimes_ && !packet.shownKnown;
    if (!told && !workedOut) return;
    const int64_t earlier = packet.position >= 0 ? lastPosition_ : toldBefore_;
    Pending pending;
    pending.landing.bytePosition = earlier >= 0 && earlier < named ? earlier : named;
    pending.landing.keyPosition = named;
    pending.landing.keyAfter = packet.position >= 0 ? 0 : sinceTold_ + 1;
    pending.landing.keyStamp = packet.stamp;
    pending.landing.linkPosition = linkPosition_;
    pending.landing.time = packet.shownKnown ? packet.shown : packet.slot;
    pending.landing.timeTold = packet.shownKnown;
    pending.landing.timeWorkedOut = workedOut;
    pending.landing.slot = workedOut ? pictures_.PacketSlot() : packet.slot;
    pending.landing.soundBefore = packet.soundBefore;
    pending.landing.before = before;
    pending.soundKnown = !sound_;
    pending.timed = pending.checked = !workedOut;
    pending.closedGroup = packet.closedGroup;
    pending_.push_back(pending);
}

// Landings go out in file order once their sound is known, and a time worked out is checked and has a
// packet that checks it read from the landing.
void LandingFinder::Commit() {
    const auto known = [](const Pending& pending) {
        return pending.soundKnown && pending.checked &&
               (!pending.landing.timeWorkedOut || pending.landing.checkAfter > 0);
    };
    while (!pending_.empty() && (known(pending_.front()) || pending_.size() > kMostPending)) {
        if (Stands(pending_.front(), false)) Offer(pending_.front().landing);
        pending_.pop_front();
    }
}

// A time worked out stands only where a packet after the key can check it (TimelineLanding), or where none
// after it tells a stamp the time line could have moved (at the end of what the pass read).
bool LandingFinder::Stands(const Pending& pending, bool end) {
    return pending.kept && pending.timed &&
           (!pending.landing.timeWorkedOut || pending.landing.checkAfter > 0 || end);
}

void LandingFinder::Offer(TimelineLanding landing) {
    if (!sound_) landing.soundTime = landing.time;
    landings_.Offer(landing);
}

TimelineLandings LandingFinder::Finish(bool whole) {
    pictures_.Drain();
    if (pictures_.Gave()) Gave();
    for (const Pending& pending : pending_)
        if (Stands(pending, true)) Offer(pending.landing);
    pending_.clear();
    // Where damage was met, what the pass read before its first key packet (a packet's damage is found from
    // the one before it of its track), and after its last where it stopped short, may hold damage unseen.
    if (damageMet_) {
        Damage(firstKey_);
        if (!whole) Damage(stretchKey_);
    }
    std::sort(damagedKeys_.begin(), damagedKeys_.end());
    const std::vector<int64_t>& damaged = damagedKeys_;
    landings_.Keep([&](const TimelineLanding& landing) {
        return !std::binary_search(damaged.begin(), damaged.end(), landing.keyPosition);
    });
    return std::move(landings_);
}
