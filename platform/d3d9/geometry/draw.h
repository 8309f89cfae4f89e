// Primitive assembly of a draw call: vertices through the vertex stage, lists, strips and fans into
// points, lines and triangles, and the fast paths for the quads of 2D drawing (axis_aligned_quads.h,
// rectangle_copies.h).
#pragma once

#include "platform/d3d9/geometry/vertex_processing.h"

namespace d3d9 {

struct DrawCall {
    const VertexSetup* vertex_setup = nullptr;
    VertexLayout layout;
    VertexShading* vertex_shading = nullptr;  // a bound vertex shader, which processes the vertices
    const PixelPipeline* pipeline = nullptr;
    RasterSetup raster;  // with a bound pixel shader, which takes the place of the stages
    // The shader work the draw has left (d3d9_control.h's draw budget); once overspent, no further
    // primitive is drawn. Null: unbounded.
    const int64_t* work_left = nullptr;
};

// indices: null for a non-indexed draw; index values must lie below vertex_count.
void DrawPrimitives(const DrawCall& call, D3DPRIMITIVETYPE type, UINT primitive_count,
                    const uint8_t* vertices, UINT stride, UINT vertex_count, const void* indices,
                    bool index32);

void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();
// Quads drawn by the fast path since the start (tests check that it is reached).
uint64_t FastPathQuadCount();

}  // namespace d3d9
