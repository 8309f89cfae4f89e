// Screenshots: a rectangle of the draw screen written as BMP, JPEG or PNG. Beyond a bad rectangle and a
// missing device, a null file name, a copy that cannot be made and an invalid software image give -1;
// another image type writes nothing and gives 0.
#include "engine/graphics/graphics.h"

#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/graphics/loss/draw_screen.h"
#include "engine/graphics/loss/surface_copy.h"
#include "engine/image/image_writers.h"
#include "engine/image/soft_image.h"
#include "engine/softrender/mem_img.h"

namespace {

// The message handed to the system-memory copy when it cannot create its surface.
constexpr char kSystemSurfaceFailure[] = "SaveDrawScreen 用システムメモリサーフェスの作成に失敗しました\n";

struct Writer {
    const char* fileName;
    int imageType;
    int jpegQuality;
    int jpegSample2x1;
    int pngCompressLevel;
};

void Write(const Writer& writer, SoftImage* image) {
    switch (writer.imageType) {
        case kSaveImageBmp:
            SaveImageAsBmp(writer.fileName, image);
            break;
        case kSaveImageJpeg:
            SaveImageAsJpeg(writer.fileName, image, writer.jpegQuality, writer.jpegSample2x1);
            break;
        case kSaveImagePng:
            SaveImageAsPng(writer.fileName, image, writer.pngCompressLevel);
            break;
        // An unknown image type writes nothing, and the caller still returns 0.
        default:
            break;
    }
}

// image: format, width and height set; its pixels become pitch rows from (x, y) of base.
void PointAt(SoftImage* image, uint8_t* base, int pitch, int x, int y) {
    image->pitch = pitch;
    // For example, a pitch of 2560, x 10 and y 5 with 4-byte pixels gives base + 5 * 2560 + 40,
    // that is base + 12840.
    image->pixels = base + y * pitch + x * image->format.pixelBytes;
}

int SaveFromDevice(const DrawScreen& screen, int x1, int y1, SoftImage* image, const Writer& writer) {
    if (!HasD3DDevice()) return -1;
    // Pending batched vertices are drawn and the scene is ended so the copy sees everything drawn
    // so far.
    FlushVertexBatch(0);
    EndSceneIfBegun();
    IDirect3DSurface9* surface = AcquireDrawScreenSurface(screen, 0);
    if (surface == nullptr) return -1;
    const ColorFormat* format = GetColorFormatDescriptor(uint32_t(screen.format));
    if (format != nullptr) image->format = *format;
    // The whole surface is copied to system memory; the rectangle is picked out afterwards by
    // pointing the image at (x1, y1).
    IDirect3DSurface9* system = CopySurfaceToSystemMemory(surface, screen.format, nullptr, screen.width,
                                                          screen.height, kSystemSurfaceFailure, nullptr);
    // The device surface's reference is released as soon as the copy exists, whether or not the
    // copy succeeded.
    surface->Release();
    if (system == nullptr) return -1;
    D3DLOCKED_RECT locked{};
    if (FAILED(system->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        system->Release();
        return -1;
    }
    PointAt(image, static_cast<uint8_t*>(locked.pBits), locked.Pitch, x1, y1);
    Write(writer, image);
    // The image points into the locked copy, so writing must finish before the unlock.
    system->UnlockRect();
    system->Release();
    return 0;
}

// A draw target held in several textures: the rectangle gathered by the back-buffer lock.
int SaveFromSplitTarget(int x1, int y1, int x2, int y2, const Writer& writer) {
    const RECT rect{x1, y1, x2, y2};
    SoftImage image{};
    // Graphic -1 is the draw screen, 1 locks read-only, and texture 0 reads the rectangle in the
    // graphic's coordinates, gathered from every texture it reaches.
    if (LockBackBuffer(&rect, &image, -1, 1, 0) != 0) return -1;
    Write(writer, &image);
    ReleaseBackBufferLock();
    return 0;
}

bool IsSplitTarget(const DrawScreen& screen) {
    // Only Direct3D mode splits a graphic into textures; in software mode the graphic's own
    // software image is read.
    return Direct3DMode && screen.graphic != nullptr && screen.graphic->block->textureCount > 1;
}

int SaveFromSoftware(const DrawScreen& screen, int x1, int y1, SoftImage* image, const Writer& writer) {
    MEMIMG* memImg = DrawScreenMemImg(screen);
    if (memImg == nullptr || !IsMemImgValid(memImg)) return -1;
    image->format = *memImg->base->colorFormat;
    PointAt(image, memImg->pixels, memImg->base->pitch, x1, y1);
    Write(writer, image);
    return 0;
}

}  // namespace

int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int imageType, int jpegQuality,
                   int jpegSample2x1, int pngCompressLevel) {
    DrawScreen screen;
    FindDrawScreen(-1, &screen);
    if (fileName == nullptr) return -1;
    const Writer writer{fileName, imageType, jpegQuality, jpegSample2x1, pngCompressLevel};
    // The split case comes before the bounds check, because the reported size is only that of the
    // first texture and the rectangle may extend beyond it.
    if (IsSplitTarget(screen)) return SaveFromSplitTarget(x1, y1, x2, y2, writer);
    if (!IsRectOnDrawScreen(screen, x1, y1, x2, y2)) return -1;
    SoftImage image{};
    image.width = x2 - x1;
    image.height = y2 - y1;
    return Direct3DMode ? SaveFromDevice(screen, x1, y1, &image, writer)
                        : SaveFromSoftware(screen, x1, y1, &image, writer);
}
