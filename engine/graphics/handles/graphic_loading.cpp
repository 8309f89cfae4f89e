/*
 * Creates graphic handles and fills them from an image file, a file image in memory, soft images
 * or a bare size, either at once or through a queued load job. Each entry point snapshots the
 * creation settings, makes the handle, then runs setup, which builds the block at the image size,
 * and transfer, which writes the pixels. The asynchronous path instead packs the snapshot and the
 * source into a request. When that job runs, LoadGraphicJob unpacks them, does the same work and
 * reports through FinishHandleLoadJob. Code run for a job passes relaxed 1, so lookups find the
 * still-loading entry.
 */
#include "engine/graphics/handles/graphic_loading.h"

#include <cstring>

#include "engine/core/files/file_access.h"
#include "engine/core/frame/library_init.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/memory/async_load.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/device/graphics_init.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_movie.h"
#include "engine/graphics/handles/graphic_reload_source.h"
#include "engine/graphics/handles/graphic_setup.h"
#include "engine/image/image_loader.h"

namespace {

constexpr int kFullPathSize = 2048;
// With 1, CreateGraphicKeepImage keeps the base and alpha images as the entry's reload source; set
// through SetKeepGraphicImages.
int keepGraphicImages = 1;

void WaitUnlessActive() {
    if (ShouldWaitWhileInactive()) WaitWhileInactive();
}

// Where the pixels of a load come from: a file (full path) or a file image in memory.
struct ImageSource {
    const char* path;
    const void* data;
    uint32_t size;
};

// When a path is present it takes precedence, and the memory image is not kept.
int KeepSource(int handle, const ImageSource& source, int relaxed) {
    GraphicEntry* entry = LookupGraphic(handle, relaxed);
    if (!entry) return -1;
    return source.path ? KeepGraphicFileSource(entry, source.path)
                       : KeepGraphicMemorySource(entry, source.data, source.size, nullptr, 0);
}

// Reads the images and makes the graphic's block from them. 0 or -1.
int LoadIntoGraphic(const GraphicCreateParams& params, int handle, const ImageSource& source, int flag,
                    int relaxed) {
    SoftImage base{}, alpha{};
    const int loaded =
        LoadSoftImageWithAlphaDefault(source.path, source.data, source.size, source.path ? 0 : 1, nullptr, 0,
                                      source.path ? 0 : 2, &base, &alpha, 0);
    // A negative result means no image was read. Memory data then fails. A file that exists is
    // handed to the movie loader with flag inverted, so flag 0 passes 1.
    if (loaded < 0) {
        if (!source.path) return -1;
        if (!FileOpens(source.path)) {
            LogPrintf("画像ファイル %s がありません", source.path);
            return -1;
        }
        return LoadMovieFileToGraphicCore(0, handle, source.path, flag ? 0 : 1, relaxed);
    }
    // Result 0 means a separate alpha image came back too; any other non-negative result means the
    // base image alone.
    const SoftImage* alphaImage = loaded == 0 ? &alpha : nullptr;
    FixColorFormatFillMask(&base.format);
    if (alphaImage) FixColorFormatFillMask(&alpha.format);
    // The reload source is kept only after both setup and transfer succeed, and both images are
    // released whatever the result.
    int result = SetupGraphicForImages(params, handle, &base, alphaImage, 0, relaxed);
    if (result == 0)
        result = TransferImageToGraphicCore(&base, alphaImage, 0, 0, handle, kTransferColourKey, relaxed);
    if (result == 0) result = KeepSource(handle, source, relaxed);
    ReleaseSoftImage(&base);
    if (alphaImage) ReleaseSoftImage(&alpha);
    return result;
}

// Fields are read in exactly the order QueueGraphicJob packs them; changing one side alone
// misreads every later field.
void LoadGraphicJob(AsyncLoadRequest* request) {
    const unsigned char* arguments = AsyncLoadArguments(request);
    int offset = 0, blobSize = 0;
    const void* blob = UnpackAsyncArgBlob(arguments, &offset, &blobSize);
    GraphicCreateParams params{};
    // A blob of another size leaves the zero-filled settings in place rather than copying a
    // partial snapshot.
    if (blobSize == int(sizeof params)) std::memcpy(&params, blob, sizeof params);
    const int handle = int(UnpackAsyncArgInt(arguments, &offset));
    const int flag = int(UnpackAsyncArgInt(arguments, &offset));
    const char* path = UnpackAsyncArgString(arguments, &offset);
    const void* data = reinterpret_cast<const void*>(UnpackAsyncArgPointer(arguments, &offset));
    const uint32_t size = UnpackAsyncArgInt(arguments, &offset);
    const int width = int(UnpackAsyncArgInt(arguments, &offset));
    const int height = int(UnpackAsyncArgInt(arguments, &offset));
    // The packer writes an empty string for no path, so an empty string reads back as none.
    const ImageSource source{path && path[0] ? path : nullptr, data, size};
    int result;
    // With neither a path nor data the job only sets up an empty graphic of the packed width and
    // height.
    if (source.path || source.data)
        result = LoadIntoGraphic(params, handle, source, flag, 1);
    else
        result =
            SetupGraphicFromImage(params, handle, width, height, 0, params.words[CREATE_ALPHA], 0, 0, -1, 1);
    // A failed result is seen later by the strict lookup, which deletes the graphic on the owner's
    // thread.
    FinishHandleLoadJob(handle, result);
}

// Queues the job that fills the graphic; a file image in memory stays the caller's until the job ends.
int QueueGraphicJob(const GraphicCreateParams& params, int handle, int flag, const ImageSource& source,
                    int width, int height) {
    // pack runs twice: with a null buffer it returns the byte count the request is allocated with,
    // then it writes into that request's buffer.
    auto pack = [&](unsigned char* buffer) {
        int offset = 0;
        PackAsyncArgBlob(buffer, &offset, &params, int(sizeof params));
        PackAsyncArgInt(buffer, &offset, uint32_t(handle));
        PackAsyncArgInt(buffer, &offset, uint32_t(flag));
        PackAsyncArgString(buffer, &offset, source.path ? source.path : "");
        PackAsyncArgPointer(buffer, &offset, reinterpret_cast<uintptr_t>(source.data));
        PackAsyncArgInt(buffer, &offset, source.size);
        PackAsyncArgInt(buffer, &offset, uint32_t(width));
        PackAsyncArgInt(buffer, &offset, uint32_t(height));
        return offset;
    };
    AsyncLoadRequest* request = AllocAsyncLoadRequest(pack(nullptr));
    if (!request) return -1;
    pack(AsyncLoadArguments(request));
    return QueueHandleLoadJob(handle, request, LoadGraphicJob);
}

int LoadGraphic(const ImageSource& source, int flag, int async) {
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    // The settings are snapshotted before the wait, so changes made while waiting do not reach
    // this load.
    WaitUnlessActive();
    const int handle = NewGraphicHandle();
    if (handle < 0) return -1;
    if (async) {
        if (QueueGraphicJob(params, handle, flag, source, 0, 0) == 0) return handle;
    } else if (LoadIntoGraphic(params, handle, source, flag, 0) == 0) {
        return handle;
    }
    // The relaxed lookup finds the entry even when it is marked as loading, so it is deleted on
    // either failure path.
    if (LookupGraphic(handle, 1)) DeleteHandle(handle);
    return -1;
}

}  // namespace

int CreateGraphicFromParams(const GraphicCreateParams& params, int width, int height, int unused, int async,
                            int fromJob) {
    if (width < 1 || height < 1) return -1;
    if (!fromJob) WaitUnlessActive();
    const int handle = NewGraphicHandle();
    if (handle < 0) return -1;
    // From a job the graphic is set up directly even with async set, and fromJob goes on as the
    // relaxed flag.
    if (async && !fromJob) {
        if (QueueGraphicJob(params, handle, 0, ImageSource{nullptr, nullptr, 0}, width, height) == 0)
            return handle;
        DeleteHandle(handle);
        return -1;
    }
    if (SetupGraphicFromImage(params, handle, width, height, unused, params.words[CREATE_ALPHA], 0, 0, -1,
                              fromJob) != 0)
        return -1;
    return handle;
}

int MakeDrawTarget(int width, int height, int alpha) {
    // A draw target with alpha is refused outside Direct3D mode.
    if (alpha && !Direct3DMode) return -1;
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    params.words[CREATE_DRAW_TARGET] = 1;
    params.words[CREATE_DRAW_TARGET_ALPHA] = alpha;
    return CreateGraphicFromParams(params, width, height, 0, IsAsyncLoadEnabled(), 0);
}

int LoadGraphFile(const char* fileName, int flag) {
    if (!fileName) return -1;
    char fullPath[kFullPathSize];
    // The full path is packed into the request as a string, so the local buffer need not outlive
    // this call.
    if (ConvertToFullPath(fileName, fullPath, nullptr) < 0) return -1;
    return LoadGraphic(ImageSource{fullPath, nullptr, 0}, flag, IsAsyncLoadEnabled());
}

int LoadGraphFromMemory(const void* image, int size) {
    if (!image || size < 1) return -1;
    // Memory loads always run synchronously with flag 0.
    return LoadGraphic(ImageSource{nullptr, image, uint32_t(size)}, 0, 0);
}

int CreateGraphicFromSoftImages(const SoftImage* base, const SoftImage* alpha, int unused) {
    if (!base || base->width < 1 || base->height < 1) return -1;
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    const int handle = NewGraphicHandle();
    if (handle < 0) return -1;
    if (SetupGraphicForImages(params, handle, base, alpha, unused, 0) != 0 ||
        CreateGraphicKeepImage(base, alpha, 0, 0, handle) != 0) {
        if (LookupGraphic(handle, 1)) DeleteHandle(handle);
        return -1;
    }
    return handle;
}

int SetupGraphicForImages(const GraphicCreateParams& params, int graphic, const SoftImage* base,
                          const SoftImage* alpha, int unused, int relaxed) {
    if (!graphicsStarted) return -1;
    if (!relaxed) WaitUnlessActive();
    if (alpha && (alpha->width != base->width || alpha->height != base->height)) return -1;
    const ColorFormat& f = base->format;
    // A base with pixelBytes 1, alphaWidth 0 and no alpha image gives alpha 0 and oneChannel 1; an
    // alpha image forces alpha on.
    const int alphaFlag = f.alphaWidth > 0 || alpha;
    const int oneChannel = f.pixelBytes == 1 && f.alphaWidth == 0 && !alpha;
    return SetupGraphicFromImage(params, graphic, base->width, base->height, unused, alphaFlag, oneChannel,
                                 f.formatCode, base->mipCount ? base->mipCount : -1, relaxed);
}

int TransferImageToGraphicCore(const SoftImage* base, const SoftImage* alpha, int srcX, int srcY, int graphic,
                               int colourKey, int relaxed) {
    if (!graphicsStarted) return -1;
    GraphicEntry* entry = LookupGraphic(graphic, relaxed);
    if (!entry) return -1;
    entry->originX = srcX;
    entry->originY = srcY;
    // The source is the entry's size from srcX, srcY: srcX 10 with width 32 gives left 10 and
    // right 42.
    const RECT source{srcX, srcY, srcX + entry->width, srcY + entry->height};
    return TransferImageToTextures(graphic, base, alpha, source, 0, 0, colourKey, 0, relaxed);
}

int CreateGraphicKeepImage(const SoftImage* base, const SoftImage* alpha, int srcX, int srcY, int graphic) {
    const int result = TransferImageToGraphicCore(base, alpha, srcX, srcY, graphic, kTransferColourKey, 0);
    // The strict lookup means the reload source is only replaced on a graphic no job is filling.
    GraphicEntry* entry = LookupGraphic(graphic, 0);
    if (result != 0 || !entry) return result;
    // The old source is dropped first, so with keepGraphicImages 0 the graphic ends up with none.
    DropGraphicReloadSource(entry);
    if (keepGraphicImages && base) KeepGraphicImageSource(entry, base, alpha);
    return result;
}

int TransferImageToGraphic(const SoftImage* base, const SoftImage* alpha, const RECT* source, int destX,
                           int destY, int graphic) {
    if (!graphicsStarted || !base) return -1;
    GraphicEntry* entry = LookupGraphic(graphic, 1);
    if (!entry) return -1;
    const RECT whole{0, 0, base->width, base->height};
    const RECT r = source ? *source : whole;
    // The origin is the source corner minus the destination: left 40 with destX 8 gives 32.
    // Without a rectangle the whole image is used and the origin is 0.
    entry->originX = source ? int(r.left) - destX : 0;
    entry->originY = source ? int(r.top) - destY : 0;
    return TransferImageToTextures(graphic, base, alpha, r, destX, destY, kTransferColourKey, 0, 0);
}

int SetKeepGraphicImages(int flag) {
    // Any non-zero flag is stored as 1.
    keepGraphicImages = flag ? 1 : 0;
    return 0;
}
