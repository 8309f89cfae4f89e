/*
 * Chooses the depth-stencil surface for the current draw target from the mask screen, the depth
 * draw target, the target's own graphic and the device's depth buffer, and sets it on the device.
 * ChooseDrawTargetDepthGraphic picks a graphic-owned surface first; ChooseDrawTargetDepthSurface
 * falls back to the device buffer; ApplyDrawTargetDepthSurface passes the result, null included,
 * to the device.
 */
#include "engine/graphics/device/draw_target_depth.h"

#include "engine/graphics/device/device_objects.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/loss/mask_screen.h"
#include "engine/graphics/target/draw_target_state.h"

namespace {

IDirect3DSurface9* OwnDepthSurface(const GraphicEntry* entry) {
    // A graphic's depth surface is read from its first texture tile; an entry with no block or no
    // tiles has none.
    if (entry == nullptr || entry->block == nullptr || entry->block->textureCount < 1) return nullptr;
    return entry->block->tiles[0].depthSurface;
}

// The depth target when it has a depth surface and is at least width x height.
const GraphicEntry* CoveringDepthTarget(int width, int height) {
    const GraphicEntry* depth = LookupGraphic(drawSettings.depthDrawTarget, 0);
    // Covering means at least as wide and as tall: a 1024x768 depth target covers an 800x600 draw
    // target but not a 1280x720 one.
    if (depth == nullptr || depth->width < width || depth->height < height) return nullptr;
    return OwnDepthSurface(depth) != nullptr ? depth : nullptr;
}

bool MaskScreenDrawnOn() {
    return maskScreen.active && maskScreen.screenSurface != nullptr;
}

}  // namespace

const GraphicEntry* ChooseDrawTargetDepthGraphic() {
    if (MaskScreenDrawnOn()) return nullptr;
    if (const GraphicEntry* covering = CoveringDepthTarget(drawTargetState.width, drawTargetState.height))
        return covering;
    if (IsScreenTarget(GetDrawTargetHandle())) return nullptr;
    const GraphicEntry* own = LookupGraphic(GetDrawTargetHandle(), 0);
    return OwnDepthSurface(own) != nullptr ? own : nullptr;
}

IDirect3DSurface9* ChooseDrawTargetDepthSurface() {
    if (const GraphicEntry* graphic = ChooseDrawTargetDepthGraphic()) return OwnDepthSurface(graphic);
    if (MaskScreenDrawnOn() || IsScreenTarget(GetDrawTargetHandle())) return deviceObjects.depthBuffer;
    // A graphic target with no depth surface of its own borrows the device buffer only when it
    // fits, e.g. 512x512 inside 1024x768; a larger target gets null.
    if (drawTargetState.width <= deviceObjects.depthWidth &&
        drawTargetState.height <= deviceObjects.depthHeight)
        return deviceObjects.depthBuffer;
    return nullptr;
}

IDirect3DSurface9* TextureDepthSurface(const GraphicEntry& depth, const GraphicTextureTile& texture) {
    const GraphicImageBlock& block = *depth.block;
    for (int i = 0; i < block.textureCount; ++i) {
        const GraphicTextureTile& tile = block.tiles[i];
        // The first tile at the same position that is at least as large wins.
        if (tile.x == texture.x && tile.y == texture.y && tile.textureWidth >= texture.textureWidth &&
            tile.textureHeight >= texture.textureHeight)
            return tile.depthSurface;
    }
    return nullptr;
}

int ApplyDrawTargetDepthSurface() {
    if (!HasD3DDevice()) return 0;
    DeviceSetDepthStencilSurface(ChooseDrawTargetDepthSurface());
    return 0;
}
