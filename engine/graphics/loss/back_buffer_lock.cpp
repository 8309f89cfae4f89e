/*
 * Makes a rectangle of the draw screen, or of a graphic, readable as a SoftImage. In software mode
 * it is a pointer into the memory image. In Direct3D mode it is a lock of the surface itself, a
 * locked system-memory copy, or, for a graphic split over several textures, a copy gathered in
 * tracked memory. Whatever stays held lives in backBufferLock until ReleaseBackBufferLock.
 * LockBackBuffer calls that first, so at most one lock is held at a time.
 */
#include "engine/graphics/loss/back_buffer_lock.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/loss/draw_screen.h"
#include "engine/graphics/loss/surface_copy.h"
#include "engine/image/soft_image.h"
#include "engine/softrender/mem_img.h"

// Holds the surfaces and memory of the current lock, and whether a lock is held.
BackBufferLockState backBufferLock;

namespace {

constexpr char kTargetFailure[] = "バックバッファロック用描画可能サーフェスの作成に失敗しました\n";
constexpr char kSystemSurfaceFailure[] =
    "バックバッファロック用システムメモリサーフェスの作成に失敗しました\n";

DWORD LockFlags(int readOnly) {
    return readOnly ? D3DLOCK_READONLY : 0;
}

// The rectangle's copy in a locked system-memory surface; null on failure (nothing left made).
IDirect3DSurface9* LockCopy(IDirect3DSurface9* surface, D3DFORMAT format, const RECT& rect, int readOnly,
                            D3DLOCKED_RECT* locked) {
    IDirect3DSurface9* copy =
        CopySurfaceToSystemMemory(surface, format, &rect, 0, 0, kSystemSurfaceFailure, kTargetFailure);
    if (copy == nullptr) return nullptr;
    // The copy holds only the rectangle, so it is locked whole; if the lock fails, the copy is
    // released here.
    if (FAILED(copy->LockRect(locked, nullptr, LockFlags(readOnly)))) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

// The rectangle of one surface of the draw screen (a graphic's texture of the index) made readable: locked
// in place or copied; what stays locked goes into *held.
int LockDevice(const DrawScreen& screen, const RECT& rect, int readOnly, int textureIndex,
               BackBufferLockState* held, SoftImage* image) {
    IDirect3DSurface9* surface = AcquireDrawScreenSurface(screen, textureIndex);
    if (surface == nullptr) return -1;
    const ColorFormat* format = GetColorFormatDescriptor(uint32_t(screen.format));
    D3DLOCKED_RECT locked{};
    // Locking in place needs both the capability flag and a successful lock, and the surface then
    // stays locked in *held. Otherwise the copy keeps the pixels and the surface is released at
    // once.
    if (deviceCapabilityFlags.backBufferLock &&
        SUCCEEDED(surface->LockRect(&locked, &rect, LockFlags(readOnly)))) {
        held->directSurface = surface;
    } else {
        held->systemSurface = LockCopy(surface, screen.format, rect, readOnly, &locked);
        surface->Release();
        if (held->systemSurface == nullptr) return -1;
    }
    // An unknown format leaves image->format as it was; the caller sets width and height.
    if (format != nullptr) image->format = *format;
    image->pitch = locked.Pitch;
    image->pixels = locked.pBits;
    return 0;
}

void ReleaseSurfaces(BackBufferLockState* held) {
    // Unlocks, releases and nulls each held surface, so a second call does nothing.
    for (IDirect3DSurface9** surface : {&held->directSurface, &held->systemSurface}) {
        if (*surface == nullptr) continue;
        (*surface)->UnlockRect();
        (*surface)->Release();
        *surface = nullptr;
    }
}

// Copies the rows of a locked piece to (x, y) of the gathered pixels.
void CopyPiece(const SoftImage& piece, int bytes, uint8_t* pixels, int pitch, int x, int y) {
    for (int row = 0; row < piece.height; ++row)
        std::memcpy(pixels + int64_t(y + row) * pitch + int64_t(x) * bytes,
                    static_cast<const uint8_t*>(piece.pixels) + int64_t(row) * piece.pitch,
                    size_t(piece.width) * size_t(bytes));
}

// The rectangle (in the graphic's coordinates) of a graphic split over several textures, gathered into
// memory from each texture's part of it. The memory stays held in backBufferLock.assembled.
int LockGathered(const DrawScreen& screen, const RECT& rect, SoftImage* image) {
    const ColorFormat* format = GetColorFormatDescriptor(uint32_t(screen.format));
    if (format == nullptr || format->pixelBytes < 1) return -1;
    // The gathered pixels are packed: the pitch is the rectangle's width times the pixel size.
    const int bytes = format->pixelBytes, pitch = int(rect.right - rect.left) * bytes;
    auto* pixels = static_cast<uint8_t*>(
        TrackedAlloc(size_t(pitch) * size_t(rect.bottom - rect.top), "back buffer lock", __LINE__));
    if (pixels == nullptr) return -1;
    const GraphicImageBlock& block = *screen.graphic->block;
    for (int i = 0; i < block.textureCount; ++i) {
        const GraphicTextureTile& tile = block.tiles[i];
        // Each texture's used part, in graphic coordinates, is cut to the rectangle. With textures
        // at x 0 and 256, a rectangle from 200 to 300 takes texture x 200 to 256 of the first
        // texture (placed at 0). It takes texture x 0 to 44 of the second (placed at 56).
        const RECT part{std::max(int(rect.left), tile.x), std::max(int(rect.top), tile.y),
                        std::min(int(rect.right), tile.x + tile.usedWidth),
                        std::min(int(rect.bottom), tile.y + tile.usedHeight)};
        if (part.left >= part.right || part.top >= part.bottom) continue;
        const RECT inTexture{part.left - tile.x, part.top - tile.y, part.right - tile.x,
                             part.bottom - tile.y};
        BackBufferLockState held{};
        SoftImage piece{};
        // Each piece is locked read-only and released after it is copied. On a failure the
        // gathered memory is freed and nothing stays locked.
        if (LockDevice(screen, inTexture, 1, i, &held, &piece) != 0) {
            ReleaseSurfaces(&held);
            TrackedFree(pixels);
            return -1;
        }
        piece.width = int(part.right - part.left);
        piece.height = int(part.bottom - part.top);
        CopyPiece(piece, bytes, pixels, pitch, int(part.left - rect.left), int(part.top - rect.top));
        ReleaseSurfaces(&held);
    }
    backBufferLock.assembled = pixels;
    image->format = *format;
    image->pitch = pitch;
    image->pixels = pixels;
    return 0;
}

// True for a non-empty rectangle that lies within [0, width) x [0, height).
bool Within(const RECT& r, int width, int height) {
    return 0 <= r.left && r.left < r.right && r.right <= width && 0 <= r.top && r.top < r.bottom &&
           r.bottom <= height;
}

enum class Reading { kRefused, kOneSurface, kGathered };

// How the rectangle is read: from one surface when it lies on it (a graphic's texture of the index),
// gathered when it lies on a graphic split over several textures (texture 0), else refused.
Reading ReadingOf(const DrawScreen& screen, const RECT& r, int textureIndex) {
    const GraphicImageBlock* block = screen.graphic != nullptr ? screen.graphic->block : nullptr;
    // Without a graphic's textures (software mode, no graphic, or no textures), the rectangle only
    // has to lie on the draw screen.
    if (!Direct3DMode || block == nullptr || block->textureCount < 1)
        return IsRectOnDrawScreen(screen, r.left, r.top, r.right, r.bottom) ? Reading::kOneSurface
                                                                            : Reading::kRefused;
    if (textureIndex < 0 || textureIndex >= block->textureCount) return Reading::kRefused;
    const GraphicTextureTile& tile = block->tiles[textureIndex];
    if (Within(r, tile.textureWidth, tile.textureHeight)) return Reading::kOneSurface;
    // A rectangle larger than texture 0 but inside the graphic is gathered, such as a full row of
    // a graphic that is wider than its first texture.
    if (textureIndex == 0 && block->textureCount > 1 && Within(r, block->width, block->height))
        return Reading::kGathered;
    return Reading::kRefused;
}

int LockSoftware(const DrawScreen& screen, const RECT& rect, SoftImage* image) {
    MEMIMG* memImg = DrawScreenMemImg(screen);
    if (memImg == nullptr || !IsMemImgValid(memImg)) return -1;
    const MemImgBase& base = *memImg->base;
    image->format = *base.colorFormat;
    image->pitch = base.pitch;
    // The pixel pointer is moved to the rectangle's top-left corner, while the pitch stays the
    // whole image's.
    image->pixels = memImg->pixels + rect.top * base.pitch + rect.left * base.pixelBytes;
    return 0;
}

}  // namespace

int LockBackBuffer(const RECT* rect, SoftImage* image, int graphic, int readOnly, int textureIndex) {
    if (rect == nullptr || image == nullptr) return -1;
    // Releases the previous lock, then sends pending batched draws and ends the scene before any
    // surface is read.
    ReleaseBackBufferLock();
    FlushVertexBatch(0);
    EndSceneIfBegun();
    DrawScreen screen;
    FindDrawScreen(graphic, &screen);
    const Reading reading = ReadingOf(screen, *rect, textureIndex);
    if (reading == Reading::kRefused) return -1;
    SoftImage record{};
    int result;
    if (!Direct3DMode)
        result = LockSoftware(screen, *rect, &record);
    else if (reading == Reading::kGathered)
        result = LockGathered(screen, *rect, &record);
    else
        result = LockDevice(screen, *rect, readOnly, textureIndex, &backBufferLock, &record);
    // On failure all held state is released and *image is left unchanged.
    if (result != 0) {
        ReleaseBackBufferLock();
        return -1;
    }
    // Width and height come from the rectangle, whichever way the pixels were read.
    record.width = rect->right - rect->left;
    record.height = rect->bottom - rect->top;
    record.mipCount = 0;
    *image = record;
    backBufferLock.locked = 1;
    return 0;
}

int ReleaseBackBufferLock() {
    ReleaseSurfaces(&backBufferLock);
    // Also frees the gathered memory and marks that no lock is held; always returns 0.
    TrackedFree(backBufferLock.assembled);
    backBufferLock.assembled = nullptr;
    backBufferLock.locked = 0;
    return 0;
}

int FlushVertexBatchEntry() {
    return FlushVertexBatch(0);
}
