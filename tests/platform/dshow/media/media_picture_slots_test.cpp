// The decoding slots of the pictures in a decoder: a picture the decoder gives out while it holds n
// pictures takes the earliest of the last n slots sent; a packet without a stamp of its own takes the slot
// after the one before (from where a landing set it), one that tells its decoding stamp takes that; a
// packet the decoder drops leaves a stale slot that the next picture passes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dshow/media/media_picture_slots.h"

namespace {

struct SlotStep {
    bool send;  // else take
    bool told = false;
    REFERENCE_TIME value = 0;   // a told stamp when sending; the pictures held when taking
    REFERENCE_TIME taken = -1;  // the slot a take gives; -1: none
};

SlotStep SendUntold(REFERENCE_TIME length) {
    return {true, false, length};
}
SlotStep SendTold(REFERENCE_TIME stamp) {
    return {true, true, stamp};
}
SlotStep TakeSlot(int held, REFERENCE_TIME taken) {
    return {false, false, held, taken};
}

TEST(PictureSlotsTest, APictureTakesTheEarliestOfTheSlotsOfThePicturesHeldWithIt) {
    struct Case {
        const char* what;
        bool nextKnown;
        REFERENCE_TIME next;
        std::vector<SlotStep> steps;
    };
    // Packets last 10; a decoder holding one picture back gives out I0 P3 B1 B2 in order 0 1 2 3.
    const Case cases[] = {
        {"each packet takes the slot after the one before, from where reading started",
         true,
         100,
         {SendUntold(10), SendUntold(10), TakeSlot(2, 100), SendUntold(10), TakeSlot(2, 110), SendUntold(10),
          TakeSlot(2, 120), TakeSlot(1, 130)}},
        {"a told decoding stamp is the packet's slot, and the next goes on from it",
         true,
         0,
         {SendTold(50), SendUntold(10), TakeSlot(2, 50), TakeSlot(1, 60)}},
        {"a packet the decoder drops leaves its slot behind: the next picture takes its own",
         true,
         0,
         {SendUntold(10), SendUntold(10), SendUntold(10), SendUntold(10), TakeSlot(2, 20), SendUntold(10),
          TakeSlot(2, 30)}},
        {"at the end the pictures held take the last slots, in order",
         true,
         0,
         {SendUntold(10), SendUntold(10), SendUntold(10), SendUntold(10), TakeSlot(2, 20), TakeSlot(1, 30)}},
        {"no slot is known before a told stamp where reading started without one",
         false,
         0,
         {SendUntold(10), TakeSlot(1, -1), SendTold(70), TakeSlot(1, 70)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureSlots slots;
        slots.Reset(c.nextKnown, c.next);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const SlotStep& step = c.steps[i];
            if (step.send) {
                slots.Send(step.told, step.told ? step.value : 0, step.told ? 10 : step.value);
                continue;
            }
            REFERENCE_TIME slot = -1;
            const bool taken = slots.Take(int(step.value), &slot);
            EXPECT_EQ(taken ? slot : -1, step.taken) << "step " << i;
        }
    }
}

}  // namespace
