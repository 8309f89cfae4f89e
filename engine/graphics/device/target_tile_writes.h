// Writes that go straight into a draw target's textures. A multisampled draw target's picture is its
// multisample surface: drawing goes there and a resolve brings it into the texture before the texture is
// read. A fill, an upload or a copy into the texture is therefore made in the multisample surface too,
// so that the next resolve keeps it.
#pragma once

#include "platform/d3d9/d3d9.h"

struct GraphicTextureTile;

// Fills rect (null: the whole tile) of the tile's texture surface and of its multisample surface. The
// result of the texture's fill.
HRESULT FillTargetTile(const GraphicTextureTile& tile, const RECT* rect, D3DCOLOR colour, int onWorker);
// After a write into rect of the tile's texture surface: the rectangle copied into its multisample
// surface, when it has one. The result of the copy (D3D_OK without one).
HRESULT KeepTargetTileWrite(const GraphicTextureTile& tile, const RECT& rect, int onWorker);
