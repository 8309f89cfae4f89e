// The width and height of a rectangle (negative when its corners come in reverse order).
#pragma once

#include "platform/kernel/win_types.h"

inline int RectWidth(const RECT& r) {
    return int(r.right - r.left);
}
inline int RectHeight(const RECT& r) {
    return int(r.bottom - r.top);
}
