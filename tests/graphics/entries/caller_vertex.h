// A caller's vertex of DrawVertexArray2D: position, texture coordinates, colour as B, G, R, A.
#pragma once

#include <cstdint>

namespace entries_test {

struct CallerVertex {
    float x, y, u, v;
    uint8_t b, g, r, a;
};

}  // namespace entries_test
