/*
 * Keeps a draw target tile's multisample surface, when it has one, in step with its texture
 * surface: a fill goes into both, and a written rectangle is copied from the texture into it.
 */
#include "engine/graphics/device/target_tile_writes.h"

#include "engine/graphics/device/device_forwarding.h"
#include "engine/graphics/handles/graphic_records.h"

HRESULT FillTargetTile(const GraphicTextureTile& tile, const RECT* rect, D3DCOLOR colour, int onWorker) {
    if (tile.multisampleSurface != nullptr) ForwardColorFill(tile.multisampleSurface, rect, colour, onWorker);
    return ForwardColorFill(tile.surface, rect, colour, onWorker);
}

HRESULT KeepTargetTileWrite(const GraphicTextureTile& tile, const RECT& rect, int onWorker) {
    // A tile that lacks either surface has nothing to copy between, so it counts as success.
    if (tile.multisampleSurface == nullptr || tile.surface == nullptr) return D3D_OK;
    return ForwardStretchRect(tile.surface, &rect, tile.multisampleSurface, &rect, D3DTEXF_NONE, onWorker);
}
