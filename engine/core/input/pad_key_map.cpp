/*
 * Turns keyboard keys into a pad's button bits through inputState.padKeyMap, which
 * SetPadKeyMapDefaults fills and PadKeyMapMask reads against the current keyboard state.
 */
#include "engine/core/input/pad_key_map.h"

#include "engine/core/input/input_state.h"

namespace {

// Pad 1's default keys: {bit, slot 0, slot 1 (0 none)}.
constexpr int kDefaultPadKeys[][3] = {
    {0, 0x50, 0xD0}, {1, 0x4B, 0xCB}, {2, 0x4D, 0xCD}, {3, 0x48, 0xC8}, {4, 0x2C, 0},
    {5, 0x2D, 0},    {6, 0x2E, 0},    {7, 0x1E, 0},    {8, 0x1F, 0},    {9, 0x20, 0},
    {10, 0x10, 0},   {11, 0x11, 0},   {12, 0x01, 0},   {13, 0x39, 0},
};

// Slots of 0 or less, or above 255, are skipped, so cleared slots never match.
bool AnyKeyDown(const int32_t (&slots)[kPadKeyMapSlots]) {
    for (const int32_t key : slots)
        if (key > 0 && key <= 255 && (inputState.keyboardState[key] & 0x80)) return true;
    return false;
}

}  // namespace

void SetPadKeyMapDefaults() {
    for (auto& pad : inputState.padKeyMap)
        for (auto& slots : pad) slots[0] = slots[1] = -1;
    for (const auto& row : kDefaultPadKeys) {
        inputState.padKeyMap[0][row[0]][0] = row[1];
        if (row[2]) inputState.padKeyMap[0][row[0]][1] = row[2];
    }
}

uint32_t PadKeyMapMask(int padIndex) {
    uint32_t mask = 0;
    for (int bit = 0; bit < kPadKeyMapButtons; ++bit)
        if (AnyKeyDown(inputState.padKeyMap[padIndex][bit])) mask |= 1u << bit;
    return mask;
}
