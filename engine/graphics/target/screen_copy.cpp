// Copies of a rectangle of a draw target into a graphic.
#include <algorithm>

#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_objects.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/device/graphic_textures.h"
#include "engine/graphics/device/rect_size.h"
#include "engine/graphics/device/screen_mem_image.h"
#include "engine/graphics/device/screen_settings.h"
#include "engine/graphics/device/target_tile_writes.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/graphics/target/draw_target_state.h"
#include "engine/graphics/target/frame_flip.h"
#include "engine/image/soft_image.h"
#include "engine/softrender/mem_img.h"

namespace {

// The surface of the source's texture of the index (the screen's for no graphic).
IDirect3DSurface9* SourceSurface(const GraphicEntry* source, int textureIndex) {
    if (source == nullptr) {
        IDirect3DSurface9* sub = GetSubBackBuffer();
        return sub != nullptr ? sub : BackBufferSurface;
    }
    const GraphicImageBlock* block = source->block;
    if (block == nullptr || textureIndex >= block->textureCount) return nullptr;
    return TileDrawSurface(block->tiles[textureIndex]);
}

// A destination without textures takes the pixels of the source's software image.
int CopyIntoSoftware(GraphicEntry* source, const RECT& r, int destX, int destY, GraphicEntry* dest) {
    const MEMIMG* image = source != nullptr ? &source->softView : GetScreenMemImage();
    if (image == nullptr || !IsMemImgValid(image)) return -1;
    const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
    return CopyMemImgConverted(&dest->softView, image, rect, destX, destY) < 0 ? -1 : 0;
}

// A draw target receives the rectangle on the device, into each texture its place at (destX, destY)
// overlaps; what lands in a texture is kept in its multisample surface too.
int CopyIntoTargetTiles(IDirect3DSurface9* from, const RECT& r, int destX, int destY,
                        const GraphicEntry* dest) {
    for (int i = 0; i < dest->drawTileCount; ++i) {
        const GraphicDrawTile& tile = dest->drawTiles[i];
        const int x1 = std::max(destX, tile.x), y1 = std::max(destY, tile.y);
        const int x2 = std::min(destX + RectWidth(r), tile.x + tile.width);
        const int y2 = std::min(destY + RectHeight(r), tile.y + tile.height);
        if (x1 >= x2 || y1 >= y2) continue;
        const RECT part{r.left + x1 - destX, r.top + y1 - destY, r.left + x2 - destX, r.top + y2 - destY};
        const RECT to{tile.textureX + x1 - tile.x, tile.textureY + y1 - tile.y, tile.textureX + x2 - tile.x,
                      tile.textureY + y2 - tile.y};
        if (FAILED(DeviceStretchRect(from, &part, tile.tile->surface, &to, D3DTEXF_NONE)) ||
            FAILED(KeepTargetTileWrite(*tile.tile, to, 0)))
            return -1;
    }
    return 0;
}

// A draw target receives the rectangle (source coordinates) from each texture of the source that holds a
// part of it.
int CopyIntoTarget(const GraphicEntry* source, const RECT& r, int destX, int destY,
                   const GraphicEntry* dest) {
    if (source == nullptr || source->block->textureCount < 2) {
        IDirect3DSurface9* from = SourceSurface(source, 0);
        return from != nullptr ? CopyIntoTargetTiles(from, r, destX, destY, dest) : -1;
    }
    for (int i = 0; i < source->block->textureCount; ++i) {
        const GraphicTextureTile& tile = source->block->tiles[i];
        const RECT part{std::max(int(r.left), tile.x), std::max(int(r.top), tile.y),
                        std::min(int(r.right), tile.x + tile.usedWidth),
                        std::min(int(r.bottom), tile.y + tile.usedHeight)};
        if (part.left >= part.right || part.top >= part.bottom) continue;
        IDirect3DSurface9* from = SourceSurface(source, i);
        const RECT inTexture{part.left - tile.x, part.top - tile.y, part.right - tile.x,
                             part.bottom - tile.y};
        if (from == nullptr || CopyIntoTargetTiles(from, inTexture, destX + int(part.left - r.left),
                                                   destY + int(part.top - r.top), dest) != 0)
            return -1;
    }
    return 0;
}

int CopyIntoTextures(int source, GraphicEntry* sourceEntry, const RECT& r, int destX, int destY, int graphic,
                     GraphicEntry* dest) {
    if (SourceSurface(sourceEntry, 0) == nullptr) return -1;
    if (dest->block->description.renderTarget) return CopyIntoTarget(sourceEntry, r, destX, destY, dest);
    SoftImage image{};
    if (sourceEntry != nullptr) UpdateRenderTargetTexture(source);  // a multisampled picture, resolved
    if (LockBackBuffer(&r, &image, sourceEntry != nullptr ? source : -1, 1, 0) != 0) return -1;
    // Written straight into the textures: the graphic keeps its place in its sheet, which the restore
    // after a device loss refills it from.
    const RECT whole{0, 0, image.width, image.height};
    const int result =
        TransferImageToTextures(graphic, &image, nullptr, whole, destX, destY, kTransferColourKey, 0, 0);
    ReleaseBackBufferLock();
    return result;
}

}  // namespace

int CopyDrawScreenRect(int source, int x1, int y1, int x2, int y2, int destX, int destY, int graphic) {
    GraphicEntry* dest = LookupGraphic(graphic, 0);
    if (dest == nullptr || dest->block == nullptr) return -1;
    if (Direct3DMode && HasD3DDevice()) {
        FlushVertexBatch(0);
        EndSceneIfBegun();
    }
    GraphicEntry* sourceEntry = LookupGraphic(source, 0);
    const int width = sourceEntry != nullptr ? sourceEntry->width : screenSettings.width;
    const int height = sourceEntry != nullptr ? sourceEntry->height : screenSettings.height;
    // The rectangle is checked against the source it is read from, and must land inside the destination.
    const bool fits = 0 <= x1 && x1 < x2 && x2 <= width && 0 <= y1 && y1 < y2 && y2 <= height && destX >= 0 &&
                      destY >= 0 && destX + (x2 - x1) <= dest->width && destY + (y2 - y1) <= dest->height;
    if (!fits) return -1;
    const RECT r{x1, y1, x2, y2};
    if (dest->block->textureCount == 0) return CopyIntoSoftware(sourceEntry, r, destX, destY, dest);
    return CopyIntoTextures(source, sourceEntry, r, destX, destY, graphic, dest);
}

int CopyDrawScreenToGraphic(int x1, int y1, int x2, int y2, int graphic) {
    const GraphicEntry* entry = LookupGraphic(graphic, 0);
    if (entry == nullptr || entry->width != x2 - x1 || entry->height != y2 - y1) return -1;
    return CopyDrawScreenRect(GetDrawTargetHandle(), x1, y1, x2, y2, 0, 0, graphic);
}
