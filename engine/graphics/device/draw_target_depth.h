// The depth-stencil surface that goes with the current draw screen.
#pragma once

#include "platform/d3d9/d3d9.h"

struct GraphicEntry;
struct GraphicTextureTile;

// Picks and sets the depth surface: the library's depth buffer while the mask screen is drawn on; for a
// graphic as draw screen the depth target's surface when it covers the draw screen, else the graphic's
// own, else the library's when the draw screen fits in it, else none; for the screen the depth target's
// surface when it covers the screen, else the library's. 0.
int ApplyDrawTargetDepthSurface();

// The choice alone (no device call); null for none.
IDirect3DSurface9* ChooseDrawTargetDepthSurface();
// The graphic whose depth surface that is (the depth target or the draw screen itself); null for the
// library's depth buffer or none.
const GraphicEntry* ChooseDrawTargetDepthGraphic();
// A draw target held in several textures draws into one at a time: the depth surface that goes with its
// texture `texture` is the depth graphic's texture at the same place, at least as large; null when it has
// none there.
IDirect3DSurface9* TextureDepthSurface(const GraphicEntry& depth, const GraphicTextureTile& texture);
