// The rectangles of pixels the stand-in computes with: [left, right) x [top, bottom).
#pragma once

#include <algorithm>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

// Half-open extents: {2, 0, 5, 1} is 3 pixels wide and 1 high. Empty holds when either extent is
// zero or negative.
struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// Disjoint inputs give an inverted result (for example, left 5 and right 3), so callers test
// Empty() rather than trusting Width or Height.
inline IntRect Intersect(IntRect a, IntRect b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
// Empty operands are skipped so that a zero-area rectangle cannot stretch the bounds. Two empty
// inputs return b.
inline IntRect Union(IntRect a, IntRect b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
inline IntRect FromRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace d3d9
