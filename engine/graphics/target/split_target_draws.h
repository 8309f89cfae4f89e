// Drawing onto a draw target held in several textures (one larger than the largest texture it may use).
// The device draws into one surface at a time, so while such a target is render target 0 each draw of
// pre-transformed vertices (every draw of the library onto a draw target) is made once per texture that
// the device's draw area reaches: that texture is render target 0, the viewport and the scissor rectangle
// are the area's part in it, the positions are moved by the texture's place in the target, and the depth
// surface is the one that goes with that texture (of the target's own depth surfaces or the depth
// target's, one a texture). Afterwards the first texture is render target 0 again with its depth surface
// and the cached viewport and scissor rectangle. Untransformed vertices reach the first texture alone.
#pragma once

#include "engine/core/helpers/vector_math.h"
#include "platform/d3d9/d3d9.h"

struct GraphicEntry;

// The current draw target when it is held in several textures; else null.
GraphicEntry* SplitDrawTargetGraphic();
// The same while its first texture is what render target 0 holds (not the mask screen or a filter's work
// surface); else null.
GraphicEntry* SplitDrawTarget();

// The draw area as given to the device (target coordinates): each texture's viewport is cut from it. A
// change while the target is split draws the pending batch first, in the area it was queued for. The
// part of the area that the first texture holds, where the device's viewport may lie (the whole first
// texture when the area misses it); the area itself for any other target.
IntRect ApplySplitTargetArea(const IntRect& area);

// DrawPrimitiveUP and DrawIndexedPrimitiveUP onto the draw target in the vertex format last given
// (ApplyVertexFormat). The device's result; of a split target, the first failure.
HRESULT DrawPrimitiveUPOnTarget(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                UINT stride);
HRESULT DrawIndexedPrimitiveUPOnTarget(D3DPRIMITIVETYPE type, UINT minVertex, UINT vertexCount,
                                       UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                       const void* vertices, UINT stride);

// The textures of a split draw target after the first cleared over rect (target coordinates; null: the
// whole target): filled with the colour, and the depth surfaces that go with them cleared to 1.0. The first
// texture is the caller's, with the device's clear.
void ClearSplitTargetBeyondFirstTexture(const RECT* rect, D3DCOLOR colour);
