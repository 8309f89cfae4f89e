// Samples of a 32-bit level (A8R8G8B8 or X8R8G8B8) whose sides are powers of two, four quads at a time on
// AVX-512's sixteen lanes, each lane's texel the one the stages' rule gives (texture_sampling.h).
#pragma once

#include <cstdint>

#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/shader_sampling.h"
#include "platform/d3d9/texture/wide_units.h"

namespace d3d9 {

// Point and bilinear samples of quads q on (quad q's coordinates at u + q * kQuadStride, v + q *
// kQuadStride; its texels to out[q]), four quads at a time while every lane of the four lands inside the
// level (bilinear: its four texels), `set` or-ed into each texel. They return the quad they stopped at:
// the first of a group with a lane outside, or the first of the fewer than four left. The level's sides
// are powers of two, and its rows lie within 2^31 bytes of its first texel. Only where HasAvx512Bw().
int PointGroups8888(const TexelLevel& level, const LaneFloat* u, const LaneFloat* v, int q, int quads,
                    uint32_t set, LaneVector* out);
int BilinearGroups8888(const TexelLevel& level, const LaneFloat* u, const LaneFloat* v, int q, int quads,
                       uint32_t set, LaneVector* out);

}  // namespace d3d9
