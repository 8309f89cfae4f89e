// The arguments of IMediaSeeking::SetPositions made absolute: each position is left alone
// (AM_SEEKING_NoPositioning), given (absolute), moved by the value (relative), or for the stop only, set
// from the new current position (incremental).
#pragma once

#include <cstdint>

#include "platform/dshow/video_types.h"

struct SeekPositions {
    bool moveCurrent = false;
    bool moveStop = false;
    LONGLONG current = 0;
    LONGLONG stop = 0;
};

// a + b, held within the range of LONGLONG.
inline LONGLONG SaturatedSum(LONGLONG a, LONGLONG b) {
    LONGLONG sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// S_OK, S_FALSE when neither position moves, E_POINTER for a position to move without its value,
// E_INVALIDARG for incremental positioning of the current position. `current` and `stop` are the
// positions before the call; the result's positions lie within 0..2^60 (sums of times then never
// overflow).
inline HRESULT ResolveSeekPositions(LONGLONG current, LONGLONG stop, const LONGLONG* newCurrent,
                                    DWORD currentFlags, const LONGLONG* newStop, DWORD stopFlags,
                                    SeekPositions* out) {
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentMode && !newCurrent) || (stopMode && !newStop)) return E_POINTER;
    if (currentMode == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;
    *out = SeekPositions{currentMode != 0, stopMode != 0, current, stop};
    if (currentMode == AM_SEEKING_AbsolutePositioning) out->current = *newCurrent;
    if (currentMode == AM_SEEKING_RelativePositioning) out->current = SaturatedSum(current, *newCurrent);
    if (stopMode == AM_SEEKING_AbsolutePositioning) out->stop = *newStop;
    if (stopMode == AM_SEEKING_RelativePositioning) out->stop = SaturatedSum(stop, *newStop);
    if (stopMode == AM_SEEKING_IncrementalPositioning) out->stop = SaturatedSum(out->current, *newStop);
    constexpr LONGLONG kLatest = LONGLONG(1) << 60;
    out->current = out->current < 0 ? 0 : out->current > kLatest ? kLatest : out->current;
    out->stop = out->stop < 0 ? 0 : out->stop > kLatest ? kLatest : out->stop;
    return currentMode || stopMode ? S_OK : S_FALSE;
}
