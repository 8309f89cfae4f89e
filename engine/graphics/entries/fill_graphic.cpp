// Fill of a whole graphic with one colour.
#include <algorithm>

#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/target_tile_writes.h"
#include "engine/graphics/entries/draw_entry_sequence.h"
#include "engine/softrender/colour_kernels.h"

namespace {

// Fills each draw tile's rectangle within its texture with one ARGB colour; a tile with no tile
// record or no surface is skipped, and the result is 0 whatever each fill does.
int FillRenderTargetTiles(const GraphicEntry* graphic, uint32_t argb) {
    for (int i = 0; i < graphic->drawTileCount; ++i) {
        const GraphicDrawTile& tile = graphic->drawTiles[i];
        if (tile.tile == nullptr || tile.tile->surface == nullptr) continue;
        RECT rect{tile.textureX, tile.textureY, tile.textureX + tile.width, tile.textureY + tile.height};
        FillTargetTile(*tile.tile, &rect, argb, 0);
    }
    return 0;
}

}  // namespace

// Each channel is clamped to 0-255 first, so 300 fills as 255 and -4 as 0. The software fill packs
// only red, green and blue, while the device fill puts alpha in the top byte: (255, 0, 0, 128)
// gives 0x80FF0000.
int FillGraphicRect(int handle, int red, int green, int blue, int alpha, int relaxedLookup) {
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    red = clamp(red), green = clamp(green), blue = clamp(blue), alpha = clamp(alpha);
    GraphicEntry* graphic = LookupDrawableGraphic(handle, relaxedLookup);
    if (graphic == nullptr) return -1;
    if (!Direct3DDrawing()) {
        SoftFillRect(&graphic->softView, nullptr, PackColor(red, green, blue));
        return 0;
    }
    // Only a render target's surfaces can be filled; any other graphic is refused rather than left as is.
    if (!HasD3DDevice() || !graphic->block->description.renderTarget) return -1;
    return FillRenderTargetTiles(
        graphic, uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue));
}
