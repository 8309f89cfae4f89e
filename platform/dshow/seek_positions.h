// The arguments of IMediaSeeking::SetPositions made absolute: each position is left alone
// (AM_SEEKING_NoPositioning), given (absolute), moved by the value (relative), or for the stop only, set
// from the new current position (incremental).
#pragma once

#include "platform/dshow/video_types.h"

struct SeekPositions {
    bool moveCurrent = false;
    bool moveStop = false;
    LONGLONG current = 0;
    LONGLONG stop = 0;
};

// S_OK, S_FALSE when neither position moves, E_POINTER for a position to move without its value,
// E_INVALIDARG for incremental positioning of the current position. `current` and `stop` are the
// positions before the call; the result's positions are never below 0.
inline HRESULT ResolveSeekPositions(LONGLONG current, LONGLONG stop, const LONGLONG* newCurrent,
                                    DWORD currentFlags, const LONGLONG* newStop, DWORD stopFlags,
                                    SeekPositions* out) {
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentMode && !newCurrent) || (stopMode && !newStop)) return E_POINTER;
    if (currentMode == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;
    *out = SeekPositions{currentMode != 0, stopMode != 0, current, stop};
    if (currentMode == AM_SEEKING_AbsolutePositioning) out->current = *newCurrent;
    if (currentMode == AM_SEEKING_RelativePositioning) out->current = current + *newCurrent;
    if (stopMode == AM_SEEKING_AbsolutePositioning) out->stop = *newStop;
    if (stopMode == AM_SEEKING_RelativePositioning) out->stop = stop + *newStop;
    if (stopMode == AM_SEEKING_IncrementalPositioning) out->stop = out->current + *newStop;
    if (out->current < 0) out->current = 0;
    if (out->stop < 0) out->stop = 0;
    return currentMode || stopMode ? S_OK : S_FALSE;
}
