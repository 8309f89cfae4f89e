/*
 * Works out what drawing currently lands on and hands it to readers in the form they need.
 * FindDrawScreen resolves a handle to a loaded graphic or to the screen and records its size and
 * format. The other functions take that record and return its Direct3D surface, its software
 * image, or a bounds check against the recorded size.
 */
#include "engine/graphics/loss/draw_screen.h"

#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_objects.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/memory_textures.h"
#include "engine/graphics/device/screen_mem_image.h"
#include "engine/graphics/device/screen_settings.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_records.h"

namespace {

const GraphicTextureTile* TileOf(const GraphicEntry& graphic, int textureIndex) {
    const GraphicImageBlock* block = graphic.block;
    // Null for a graphic without an image block or for an index outside 0 to textureCount - 1.
    if (block == nullptr || textureIndex < 0 || textureIndex >= block->textureCount) return nullptr;
    return &block->tiles[textureIndex];
}

}  // namespace

int FindDrawScreen(int handle, DrawScreen* screen) {
    *screen = DrawScreen{};
    if (handle == -1) handle = GetDrawTargetHandle();
    screen->graphic = handle >= 0 ? LookupGraphic(handle, 0) : nullptr;
    // A graphic with no image block is treated as the screen.
    if (screen->graphic != nullptr && screen->graphic->block == nullptr) screen->graphic = nullptr;
    if (screen->graphic == nullptr) {
        screen->width = screenSettings.width;
        screen->height = screenSettings.height;
        screen->format = D3DFORMAT(deviceFormatTable.display);
        return 0;
    }
    const GraphicImageBlock& block = *screen->graphic->block;
    const GraphicTextureTile* tile = TileOf(*screen->graphic, 0);
    // In Direct3D mode the first texture's size is reported, not the graphic's: a 100x60 graphic
    // held in a 128x64 texture reports 128x64.
    screen->width = tile != nullptr && Direct3DMode ? tile->textureWidth : block.width;
    screen->height = tile != nullptr && Direct3DMode ? tile->textureHeight : block.height;
    screen->format = TextureFormatOfIndex(block.format);
    return 0;
}

IDirect3DSurface9* AcquireDrawScreenSurface(const DrawScreen& screen, int textureIndex) {
    IDirect3DSurface9* surface = nullptr;
    if (screen.graphic == nullptr) {
        surface = GetSubBackBuffer() != nullptr ? GetSubBackBuffer() : BackBufferSurface;
        // The screen surfaces get a reference here so that the caller's Release balances it.
        if (surface != nullptr) surface->AddRef();
        return surface;
    }
    const GraphicTextureTile* tile = TileOf(*screen.graphic, textureIndex);
    if (tile == nullptr) return nullptr;
    IDirect3DSurface9* own = TileDrawSurface(*tile);
    if (own != nullptr) {
        own->AddRef();
        return own;
    }
    // GetSurfaceLevel already adds a reference to the surface it returns, so none is added here.
    if (tile->texture == nullptr || FAILED(tile->texture->GetSurfaceLevel(0, &surface))) return nullptr;
    return surface;
}

MEMIMG* DrawScreenMemImg(const DrawScreen& screen) {
    if (screen.graphic == nullptr) return GetScreenMemImage();
    return &screen.graphic->softView;
}

int IsRectOnDrawScreen(const DrawScreen& screen, int x1, int y1, int x2, int y2) {
    // Right and bottom are exclusive: x2 may equal the width, but an empty or inverted rectangle
    // fails.
    return 0 <= x1 && x1 < x2 && x2 <= screen.width && 0 <= y1 && y1 < y2 && y2 <= screen.height;
}
