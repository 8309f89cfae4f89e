/*
 * Repeats each pre-transformed draw once per texture of a draw target spread over several
 * textures, so the whole target can be drawn on. SplitDrawTarget finds such a target only while
 * its first texture is bound as render target 0. ApplySplitTargetArea must run before a draw: it
 * stores the draw area in deviceArea, and the draw wrappers later cut that area into one viewport
 * per texture. OverTextures binds each texture the area reaches, calls the draw, then restores the
 * first texture's binding and the cached viewport and scissor rectangle.
 * ClearSplitTargetBeyondFirstTexture uses the same loop to clear depth surfaces.
 */
#include "engine/graphics/target/split_target_draws.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/draw_target_depth.h"
#include "engine/graphics/device/target_tile_writes.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/target/draw_target_state.h"

namespace {

// The draw area last given to the device while the draw target was split.
IntRect deviceArea{};

// The rectangle a texture covers in target coordinates, using only its used width and height. For
// example, a tile at x=2048 with usedWidth 500 gives left 2048 and right 2548.
IntRect TileRect(const GraphicTextureTile& tile) {
    return IntRect{tile.x, tile.y, tile.x + tile.usedWidth, tile.y + tile.usedHeight};
}

// The result can be inverted when the inputs do not overlap, so callers check it with IsEmpty.
IntRect Intersect(const IntRect& a, const IntRect& b) {
    return IntRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const IntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The vertex count a device draw reads for a given primitive count. The default case covers strips
// and fans: 4 triangles in a strip read 6 vertices.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST:
            return primitives;
        case D3DPT_LINELIST:
            return 2 * primitives;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * primitives;
        default:
            return primitives + 2;
    }
}

// Only XYZRHW positions are screen pixels, so only they can be moved into a texture's own
// coordinates.
bool PreTransformed() {
    return (deviceVertexFormat.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
}

// The vertices with their positions moved by (-dx, -dy), in a buffer kept between draws.
const void* MovedVertices(const void* vertices, UINT count, UINT stride, int dx, int dy) {
    // The buffer is reused between calls, so the returned pointer holds only until the next call;
    // each tile's draw uses it before the next tile's copy. Each vertex is taken to begin with its
    // x and y floats.
    static std::vector<uint8_t> moved;
    moved.assign(static_cast<const uint8_t*>(vertices),
                 static_cast<const uint8_t*>(vertices) + count * stride);
    for (UINT i = 0; i < count; ++i) {
        float position[2];
        uint8_t* vertex = moved.data() + size_t(i) * stride;
        // memcpy reads and writes the floats at any stride without needing aligned access.
        std::memcpy(position, vertex, sizeof position);
        // A vertex at x=2100, drawn into a tile placed at x=2048, ends up at x=52.
        position[0] -= float(dx);
        position[1] -= float(dy);
        std::memcpy(vertex, position, sizeof position);
    }
    return moved.data();
}

// draw(texture) once per texture of the split target that the area (target coordinates) reaches, with the
// texture render target 0, the depth surface that goes with it, and the viewport and scissor rectangle the
// area's part in it; the device's state put back afterwards.
HRESULT OverTextures(const GraphicEntry& target, const IntRect& area,
                     const std::function<HRESULT(const GraphicTextureTile&)>& draw) {
    const GraphicImageBlock& block = *target.block;
    // Copied before the loop changes the device viewport, so the loop takes each viewport's depth
    // range from it and the viewport is put back from it afterwards.
    const D3DVIEWPORT9 cached = renderStateCache.viewport;
    // The library's depth buffer (or none) stays as it is: it lines up with no texture but the first.
    const GraphicEntry* depth = ChooseDrawTargetDepthGraphic();
    HRESULT result = D3D_OK;
    for (int i = 0; i < block.textureCount; ++i) {
        const GraphicTextureTile& tile = block.tiles[i];
        const IntRect part = Intersect(area, TileRect(tile));
        if (IsEmpty(part) || TileDrawSurface(tile) == nullptr) continue;
        DeviceSetRenderTarget(0, TileDrawSurface(tile));
        if (depth != nullptr) DeviceSetDepthStencilSurface(TextureDepthSurface(*depth, tile));
        // An area from 2000 to 2300 over a tile at 2048 gives a part from 2048 to 2300, so the
        // viewport has x=0 and width 252 in that texture.
        const D3DVIEWPORT9 viewport{DWORD(part.left - tile.x),
                                    DWORD(part.top - tile.y),
                                    DWORD(part.right - part.left),
                                    DWORD(part.bottom - part.top),
                                    cached.MinZ,
                                    cached.MaxZ};
        DeviceSetViewport(&viewport);
        const RECT scissor{part.left - tile.x, part.top - tile.y, part.right - tile.x, part.bottom - tile.y};
        DeviceSetScissorRect(&scissor);
        const HRESULT drawn = draw(tile);
        // The loop keeps drawing the remaining textures after a failure, and the result reports
        // the first failure.
        if (FAILED(drawn) && SUCCEEDED(result)) result = drawn;
    }
    // The first texture is bound again even if the area never reached it, matching what
    // SplitDrawTarget expects to find bound.
    DeviceSetRenderTarget(0, TileDrawSurface(block.tiles[0]));
    if (depth != nullptr) ApplyDrawTargetDepthSurface();
    DeviceSetViewport(&cached);
    DeviceSetScissorRect(&renderStateCache.scissor);
    return result;
}

}  // namespace

GraphicEntry* SplitDrawTargetGraphic() {
    if (!Direct3DMode || !HasD3DDevice()) return nullptr;
    GraphicEntry* entry = LookupGraphic(GetDrawTargetHandle(), 0);
    // A target in a single texture needs no splitting, so it is left to the plain device calls.
    if (entry == nullptr || entry->block == nullptr || entry->block->textureCount < 2) return nullptr;
    return entry;
}

GraphicEntry* SplitDrawTarget() {
    GraphicEntry* entry = SplitDrawTargetGraphic();
    if (entry == nullptr) return nullptr;
    const IDirect3DSurface9* first = TileDrawSurface(entry->block->tiles[0]);
    // When any other surface is bound to render target 0, draws must go to that surface unchanged.
    return first != nullptr && drawTargetState.boundSurfaces[0] == first ? entry : nullptr;
}

IntRect ApplySplitTargetArea(const IntRect& area) {
    const GraphicEntry* target = SplitDrawTarget();
    if (target == nullptr) return area;
    // Queued vertices were placed for the old area, so they are flushed before deviceArea changes.
    if (std::memcmp(&deviceArea, &area, sizeof area) != 0) FlushVertexBatch(0);
    deviceArea = area;
    const IntRect part = Intersect(area, TileRect(target->block->tiles[0]));
    // The area may lie entirely in other textures; the first texture's whole rectangle still gives
    // the device a valid viewport there.
    return IsEmpty(part) ? TileRect(target->block->tiles[0]) : part;
}

HRESULT DrawPrimitiveUPOnTarget(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                UINT stride) {
    const GraphicEntry* target = PreTransformed() ? SplitDrawTarget() : nullptr;
    if (target == nullptr) return DeviceDrawPrimitiveUP(type, primitiveCount, vertices, stride);
    // Counted once, because every tile copies the same number of vertices.
    const UINT count = VertexCountOf(type, primitiveCount);
    return OverTextures(*target, deviceArea, [&](const GraphicTextureTile& tile) {
        return DeviceDrawPrimitiveUP(type, primitiveCount,
                                     MovedVertices(vertices, count, stride, tile.x, tile.y), stride);
    });
}

HRESULT DrawIndexedPrimitiveUPOnTarget(D3DPRIMITIVETYPE type, UINT minVertex, UINT vertexCount,
                                       UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                       const void* vertices, UINT stride) {
    const GraphicEntry* target = PreTransformed() ? SplitDrawTarget() : nullptr;
    if (target == nullptr)
        return DeviceDrawIndexedPrimitiveUP(type, minVertex, vertexCount, primitiveCount, indices,
                                            indexFormat, vertices, stride);
    return OverTextures(*target, deviceArea, [&](const GraphicTextureTile& tile) {
        // Indices count from the start of the buffer, so the copy covers minVertex + vertexCount
        // vertices.
        const void* drawn = MovedVertices(vertices, minVertex + vertexCount, stride, tile.x, tile.y);
        return DeviceDrawIndexedPrimitiveUP(type, minVertex, vertexCount, primitiveCount, indices,
                                            indexFormat, drawn, stride);
    });
}

void ClearSplitTargetBeyondFirstTexture(const RECT* rect, D3DCOLOR colour) {
    const GraphicEntry* target = SplitDrawTargetGraphic();
    if (target == nullptr) return;
    const GraphicImageBlock& block = *target->block;
    const IntRect whole{0, 0, block.width, block.height};
    const IntRect area =
        rect ? Intersect(whole, IntRect{int(rect->left), int(rect->top), int(rect->right), int(rect->bottom)})
             : whole;
    // Starts at 1 because the caller's device clear already covers the first texture.
    for (int i = 1; i < block.textureCount; ++i) {
        const GraphicTextureTile& tile = block.tiles[i];
        const IntRect part = Intersect(area, TileRect(tile));
        if (IsEmpty(part)) continue;
        const RECT inTexture{part.left - tile.x, part.top - tile.y, part.right - tile.x,
                             part.bottom - tile.y};
        // The rectangle is given in the tile's own texture coordinates.
        FillTargetTile(tile, &inTexture, colour, 0);
    }
    const GraphicEntry* depth = ChooseDrawTargetDepthGraphic();
    if (depth == nullptr) return;
    OverTextures(*target, area, [&](const GraphicTextureTile& tile) {
        // The device clear with no rectangles covers the viewport that OverTextures set, which is
        // the area's part in this texture. The first texture and any texture without a depth
        // surface are skipped.
        if (&tile == &block.tiles[0] || TextureDepthSurface(*depth, tile) == nullptr) return D3D_OK;
        return DeviceClear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    });
}
