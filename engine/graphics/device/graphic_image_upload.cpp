#include "engine/graphics/device/graphic_image_upload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/frame/message_pump.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_forwarding.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/dxt_level_layout.h"
#include "engine/graphics/device/graphics_init.h"
#include "engine/graphics/device/memory_textures.h"
#include "engine/graphics/device/rect_size.h"
#include "engine/graphics/device/target_tile_writes.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/image/block_decode.h"
#include "engine/image/soft_image.h"
#include "engine/softrender/mem_img.h"
#include "platform/gdi/gdi32.h"
#include "platform/kernel/kernel32.h"

namespace {

// A part of the graphic held by one texture: the region [x1, x2) x [y1, y2) in the transfer's
// destination coordinates, and where the region's top-left corner lies in the texture.
struct TextureRegion {
    RECT region;
    int textureX, textureY;
    GraphicTextureTile* tile;
};

std::vector<TextureRegion> RegionsOf(GraphicEntry* entry, int wholeBlock) {
    std::vector<TextureRegion> regions;
    GraphicImageBlock* block = entry->block;
    if (wholeBlock) {
        GraphicTextureTile* tiles = &block->tiles[0];
        for (int i = 0; i < block->textureCount; ++i) {
            const GraphicTextureTile& t = tiles[i];
            regions.push_back({RECT{t.x, t.y, t.x + t.usedWidth, t.y + t.usedHeight}, 0, 0, &tiles[i]});
        }
        return regions;
    }
    const GraphicDrawTile* records = entry->drawTiles;
    for (int i = 0; i < entry->drawTileCount; ++i) {
        const GraphicDrawTile& d = records[i];
        regions.push_back({RECT{d.x, d.y, d.x + d.width, d.y + d.height}, d.textureX, d.textureY, d.tile});
    }
    return regions;
}

bool AllOfShapeBusy(int width, int height, int levels, int formatIndex) {
    int busy = 0;
    for (const MemoryTexture& m : memoryTexturePool.entries)
        if (m.inUse && m.busy && m.width == width && m.height == height && m.levelCount == levels &&
            m.formatIndex == formatIndex)
            ++busy;
    return busy >= kMemoryTextureShapeLimit;
}

// A staging texture of the shape. Waits only while every one of the shape is lent out; a texture that
// cannot be made gives -1 at once.
int AcquireStaging(int width, int height, int levels, int formatIndex, int async) {
    for (;;) {
        const int slot = AcquireMemoryTexture(width, height, levels, formatIndex, async);
        if (slot >= 0) return slot;
        if (!AllOfShapeBusy(width, height, levels, formatIndex)) return -1;
        if (!async && PumpMessagesCore() != 0) return -1;
        Sleep(1);
    }
}

struct Upload {
    GraphicImageBlock* block;
    D3DFORMAT format;
    TextureTransfer whole;       // the clipped rectangle at the destination position
    IDirect3DSurface9* staging;  // a render target's, holding the whole rectangle; null: one per texture
    int async;
};

int ConvertInto(IDirect3DTexture9* texture, const TextureTransfer& t, int async, int levels) {
    return levels < 2 ? TransferImageToSingleTexture(texture, t, async)
                      : TransferImageToMipTexture(texture, levels, t, async);
}

// A system-memory surface holding the transfer's rectangle, converted into the texture's format; null
// on failure (logged when the surface cannot be made).
IDirect3DSurface9* MakeStagingSurface(const TextureTransfer& t, int async) {
    const int w = RectWidth(t.source), h = RectHeight(t.source);
    IDirect3DSurface9* staging = nullptr;
    if (FAILED(ForwardCreateOffscreenPlainSurface(UINT(w), UINT(h), t.format, D3DPOOL_SYSTEMMEM, &staging,
                                                  nullptr, async))) {
        LogText("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(ForwardLockSurfaceRect(staging, &locked, nullptr, D3DLOCK_DISCARD, async))) {
        ForwardRelease(staging, async);
        return nullptr;
    }
    ConvertTransferRect(locked.pBits, int(locked.Pitch), GetColorFormatDescriptor(uint32_t(t.format)), t, 0,
                        0);
    ForwardUnlockSurface(staging, async);
    return staging;
}

// The part (source rectangle in the image, destination in the tile's texture) copied into a render
// target's tile: from the upload's staging surface when it holds the whole rectangle, else through a
// staging surface of the part alone.
int UploadTargetRegion(const Upload& u, const TextureTransfer& part, const GraphicTextureTile& tile) {
    const TextureTransfer& w = u.whole;
    IDirect3DSurface9* staging = u.staging ? u.staging : MakeStagingSurface(part, u.async);
    if (!staging) return -1;
    const int offsetX = u.staging ? int(part.source.left - w.source.left) : 0;
    const int offsetY = u.staging ? int(part.source.top - w.source.top) : 0;
    const RECT from{offsetX, offsetY, offsetX + RectWidth(part.source), offsetY + RectHeight(part.source)};
    const POINT to{part.destX, part.destY};
    const RECT written{part.destX, part.destY, part.destX + RectWidth(part.source),
                       part.destY + RectHeight(part.source)};
    const bool copied = SUCCEEDED(ForwardUpdateSurface(staging, &from, tile.surface, &to, u.async)) &&
                        SUCCEEDED(KeepTargetTileWrite(tile, written, u.async));
    if (!u.staging) ForwardRelease(staging, u.async);
    if (copied) return 0;
    LogText("描画可能テクスチャへの画像の転送に失敗しました\n");
    return -1;
}

int UploadRegion(const Upload& u, const TextureRegion& r) {
    const TextureTransfer& w = u.whole;
    const int dx1 = std::max(int(r.region.left), w.destX), dy1 = std::max(int(r.region.top), w.destY);
    const int dx2 = std::min(int(r.region.right), w.destX + RectWidth(w.source));
    const int dy2 = std::min(int(r.region.bottom), w.destY + RectHeight(w.source));
    if (dx1 >= dx2 || dy1 >= dy2) return 0;
    const int tx = dx1 - int(r.region.left) + r.textureX, ty = dy1 - int(r.region.top) + r.textureY;
    GraphicTextureTile* tile = r.tile;
    if (!tile->texture) return -1;
    TextureTransfer part = w;
    part.source = RECT{w.source.left + dx1 - w.destX, w.source.top + dy1 - w.destY,
                       w.source.left + dx2 - w.destX, w.source.top + dy2 - w.destY};
    part.destX = tx;
    part.destY = ty;
    if (u.block->description.renderTarget) return UploadTargetRegion(u, part, *tile);
    const int levels = u.block->mipLevels;
    if (u.block->description.creationSetting && !IsDirect3D9Ex())  // a managed texture is written directly
        return ConvertInto(tile->texture, part, u.async, levels);
    const int slot =
        AcquireStaging(tile->textureWidth, tile->textureHeight, levels, u.block->format, u.async);
    if (slot < 0) return -1;
    IDirect3DTexture9* staging = memoryTexturePool.entries[slot].texture;
    int result = ConvertInto(staging, part, u.async, levels);
    if (result == 0 && FAILED(ForwardUpdateTexture(staging, tile->texture, u.async))) result = -1;
    ReturnMemoryTexture(slot, u.async);
    return result;
}

bool FitsOneSurface(const TextureTransfer& t) {
    return RectWidth(t.source) <= deviceCapabilityFlags.maxTextureWidth &&
           RectHeight(t.source) <= deviceCapabilityFlags.maxTextureHeight;
}

int UploadToTextures(GraphicEntry* entry, TextureTransfer whole, int wholeBlock, int async) {
    if (!HasD3DDevice()) return -1;
    Upload u{entry->block, TextureFormatOfIndex(entry->block->format), whole, nullptr, async};
    u.whole.format = u.format;
    const ColorFormat* format = GetColorFormatDescriptor(uint32_t(u.format));
    if (!format && !TransferKeepsDxtBlocks(u.whole)) return -1;
    u.whole.keyToAlpha = u.whole.keyToAlpha && format && format->alphaWidth > 0 && !whole.alpha;
    u.whole.premultiply = u.whole.premultiply && format && format->alphaWidth > 0;
    // A render target takes the rectangle through one staging surface, unless the rectangle is larger than
    // the device's surfaces may be: then each texture takes its part through a staging surface of its own.
    if (entry->block->description.renderTarget && FitsOneSurface(u.whole) &&
        !(u.staging = MakeStagingSurface(u.whole, async)))
        return -1;
    int result = 0;
    for (const TextureRegion& r : RegionsOf(entry, wholeBlock))
        if ((result = UploadRegion(u, r)) != 0) break;
    if (u.staging) ForwardRelease(u.staging, async);
    return result;
}

// The graphic's software image takes the rectangle, clipped to the graphic.
int UploadToSoftware(GraphicEntry* entry, const TextureTransfer& t) {
    const RECT& s = t.source;
    const int x1 = std::max(0, t.destX), y1 = std::max(0, t.destY);
    const int x2 = std::min(entry->width, t.destX + RectWidth(s)),
              y2 = std::min(entry->height, t.destY + RectHeight(s));
    if (x1 >= x2 || y1 >= y2) return -1;
    return TransferBaseImageToMemImg(t.base, t.alpha, &entry->block->image, int(s.left) + x1 - t.destX,
                                     int(s.top) + y1 - t.destY, x2 - x1, y2 - y1, entry->x + x1,
                                     entry->y + y1, t.keyToAlpha);
}

// Clips the rectangle to the image, moving the destination with its top-left corner. false when empty.
bool ClipToImage(const SoftImage* image, RECT* r, int* destX, int* destY) {
    const int left = std::max(0, int(r->left)), top = std::max(0, int(r->top));
    *destX += left - int(r->left);
    *destY += top - int(r->top);
    *r = RECT{left, top, std::min(int(r->right), image->width), std::min(int(r->bottom), image->height)};
    return r->right > r->left && r->bottom > r->top;
}

// A plain 32-bit copy of a block-compressed image (released by the caller).
int DecodedCopy(const SoftImage* image, SoftImage* copy) {
    const int bytes = GetImageDataSize(image);
    *copy = *image;
    copy->pixels = TrackedAlloc(size_t(bytes), "texture transfer", __LINE__);
    if (!copy->pixels ||
        (std::memcpy(copy->pixels, image->pixels, size_t(bytes)), DecodeBlockCompressedImage(copy)) < 0) {
        TrackedFree(copy->pixels);
        *copy = SoftImage{};
        LogText("標準イメージ用のメモリ確保に失敗しました\n");
        return -1;
    }
    return 0;
}

}  // namespace

int TransferImageToTextures(int graphic, const SoftImage* base, const SoftImage* alpha, const RECT& source,
                            int destX, int destY, int colourKey, int wholeBlock, int async, int premultiply) {
    if (!graphicsStarted || !base) return -1;
    GraphicEntry* entry = LookupGraphic(graphic, async);
    if (!entry || !entry->block) return -1;
    if (HasD3DDevice()) FlushVertexBatch(async);
    RECT r = source;
    if (RectWidth(r) < 1 || RectHeight(r) < 1) return 0;
    if (!ClipToImage(base, &r, &destX, &destY)) return 0;
    if (alpha && (alpha->width < r.right || alpha->height < r.bottom)) return -1;
    SoftImage decoded{};
    // Blocks go into textures of their own DXT kind as they are; anything else takes decoded pixels.
    const bool textures = entry->block->description.hasTextures != 0;
    const bool keepBlocks = textures && DxtKindOf(TextureFormatOfIndex(entry->block->format)) != 0 &&
                            DxtKindOf(TextureFormatOfIndex(entry->block->format)) == base->format.formatCode;
    const bool compressed = base->format.formatCode >= 1 && base->format.formatCode <= 5 && !keepBlocks;
    if (compressed && DecodedCopy(base, &decoded) != 0) return -1;
    TextureTransfer t{D3DFORMAT(0), compressed ? &decoded : base,   alpha,      r, destX, destY,
                      colourKey,    entry->block->transparentColor, premultiply};
    const int result = textures ? UploadToTextures(entry, t, wholeBlock, async) : UploadToSoftware(entry, t);
    if (compressed) ReleaseSoftImage(&decoded);
    return result;
}

namespace {

// The section's pixels in the given format, rows top to bottom: a bottom-up section is read from its
// last row up with a negative pitch, so nothing is copied.
bool BitmapView(HBITMAP bitmap, const ColorFormat& format, SoftImage* view) {
    DIBSECTION section{};
    if (!bitmap || GetObjectA(bitmap, sizeof(section), &section) != int(sizeof(section))) return false;
    const BITMAP& bm = section.dsBm;
    if (!bm.bmBits || bm.bmBitsPixel != format.pixelBytes * 8 || format.formatCode != 0) return false;
    *view =
        SoftImage{format, int32_t(bm.bmWidth), int32_t(bm.bmHeight), int32_t(bm.bmWidthBytes), bm.bmBits, 0};
    if (section.dsBmih.biHeight > 0) {
        view->pixels = static_cast<uint8_t*>(bm.bmBits) + int64_t(bm.bmHeight - 1) * bm.bmWidthBytes;
        view->pitch = -view->pitch;
    }
    return true;
}

}  // namespace

int TransferBitmapToTextures(int graphic, HBITMAP base, HBITMAP alpha, const ColorFormat& baseFormat,
                             const ColorFormat* alphaFormat, const RECT& source, int destX, int destY,
                             int colourKey, int wholeBlock, int async, int premultiply) {
    SoftImage baseView{}, alphaView{};
    if (!BitmapView(base, baseFormat, &baseView)) return -1;
    if (alpha && (!alphaFormat || !BitmapView(alpha, *alphaFormat, &alphaView))) return -1;
    return TransferImageToTextures(graphic, &baseView, alpha ? &alphaView : nullptr, source, destX, destY,
                                   colourKey, wholeBlock, async, premultiply);
}
