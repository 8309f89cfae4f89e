/*
 * Creates, views, fills and releases software surfaces. InitMemImg checks every size first, then
 * reuses or allocates a zero-filled base, frees whatever blocks that base still holds, and
 * allocates the palette, the pixels and, on request, the premultiplied copy and run table. The
 * record's magic is set only after every allocation succeeded, so a failed initialisation leaves a
 * record that IsMemImgValid rejects. Views share their source's base and raise its reference
 * count, and ReleaseMemImg frees the base when the last reference goes. FillMemImgRect calls
 * MarkMemImgDrawn after writing, which forces both auxiliary buffers to be rebuilt before they are
 * used.
 */
#include "engine/softrender/mem_img.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/core/helpers/vector_math.h"
#include "engine/softrender/soft_memory.h"
#include "engine/softrender/soft_render_state.h"

namespace {

// A palette surface's block: the first half is the palette and the second half is paletteCopy,
// 1024 bytes each.
constexpr int kPaletteBlockBytes = 2048;

// Caller-supplied pixels are never freed. paletteCopy points inside the palette block, so it is
// only cleared, not freed.
void FreeBaseBlocks(MemImgBase* base) {
    if (!base->pixelsOwnedByCaller) SoftFree(base->pixels);
    base->pixels = nullptr;
    SoftFree(base->premultipliedPixels);
    base->premultipliedPixels = nullptr;
    SoftFree(base->runTable);
    base->runTable = nullptr;
    SoftFree(base->palette);
    base->palette = nullptr;
    base->paletteCopy = nullptr;
}

// pitchLog2: log2 of the smallest power of two not below v, when the pitch equals it.
int PitchLog2(int64_t pitch, int64_t v) {
    // For example, v = 100 gives p = 128, so a pitch of 128 yields 7 and a pitch of 112 yields -1.
    // The max with 1 makes a zero width give p = 1.
    const uint64_t p = std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(v, 1)));
    return static_cast<uint64_t>(pitch) == p ? std::countr_zero(p) : -1;
}

// The low sizeof(T) bytes of value in each of count pixels; a fixed pixel size lets the loop become wide
// stores (a draw target's clear at creation fills every pixel of it).
template <class T>
void FillPixels(uint8_t* p, int count, uint32_t value) {
    // The value is truncated to T, so 0x12345678 fills 16-bit pixels with 0x5678.
    const T pixel = static_cast<T>(value);
    for (int x = 0; x < count; ++x, p += sizeof(T)) std::memcpy(p, &pixel, sizeof(T));
}

}  // namespace

// A palette surface has 1-byte pixels whatever its kind. Kind 0 with alpha carries the 565 colour
// and an alpha byte in 4 bytes. The default case gives kind 3 its 2 bytes.
int MemImgPixelBytes(MemImgKind kind, int hasPalette, int hasAlpha) {
    if (hasPalette) return 1;
    switch (kind) {
        case 0:
            return hasAlpha ? 4 : 2;
        case 1:
            return 4;
        case 2:
            return 1;
        default:
            return 2;
    }
}

int InitMemImg(MEMIMG* img, int width, int height, int pitch, uint32_t transparentColor, MemImgKind kind,
               int hasPalette, int hasAlpha, int withAuxBuffers, void* callerPixels) {
    // An initialised record is refused, so a caller must release it first. CreateMemImg clears the
    // record beforehand.
    if (img->magic == kMemImgMagic) return -1;
    if (kind < 0 || kind > 3 || width < 0 || height < 0 || pitch < -1) return -1;
    // The flags are normalised: a palette excludes alpha, and single-channel kinds have neither.
    // They are then reduced to 0 or 1 before sizes and the colour format are taken.
    if (hasPalette) hasAlpha = 0;
    if (kind >= 2) hasPalette = hasAlpha = 0;
    hasPalette = hasPalette ? 1 : 0;
    hasAlpha = hasAlpha ? 1 : 0;
    const int bytes = MemImgPixelBytes(kind, hasPalette, hasAlpha);
    const int64_t rowBytes = static_cast<int64_t>(bytes) * width;
    // The default pitch rounds a row up to a multiple of 16 bytes: for example, 10 pixels of kind
    // 1 take 40 bytes, padded to 48.
    const int64_t fullPitch = pitch == -1 ? (rowBytes + 15) / 16 * 16 : pitch;
    // A given pitch must hold a row; every size is checked before anything is allocated.
    if (fullPitch < rowBytes || fullPitch > INT32_MAX || fullPitch * height > INT32_MAX ||
        (static_cast<int64_t>(width) + 5) * height > INT32_MAX) {
        // (width + 5) * height is also the run table's size. A row's table needs at most width + 1
        // bytes: one per single-pixel run plus its end mark.
        return -1;
    }
    if (img->base == nullptr) {
        // Zero-filled, so the FreeBaseBlocks below finds null pointers and pixels not owned by the
        // caller.
        img->base = static_cast<MemImgBase*>(SoftAllocZeroed(sizeof(MemImgBase)));
        if (img->base == nullptr) return -1;
    }
    MemImgBase* base = img->base;
    // A base left by a failed initialisation is reused; its blocks may have other sizes.
    FreeBaseBlocks(base);
    base->refCount = 1;
    base->width = width;
    base->height = height;
    base->transparentColor = transparentColor;
    base->kind = kind;
    base->hasPalette = hasPalette;
    base->hasAlpha = hasAlpha;
    // Both auxiliary buffers start stale and must be built before a draw relies on them.
    base->premultipliedValid = 0;
    base->runTableValid = 0;
    if (hasPalette) {
        base->palette = static_cast<uint8_t*>(SoftAllocZeroed(kPaletteBlockBytes));
        // These early returns leave the magic unset, and the base stays on the record for a later
        // InitMemImg to reuse.
        if (base->palette == nullptr) return -1;
        base->paletteCopy = base->palette + kPaletteBlockBytes / 2;
    }
    base->pitch = static_cast<int32_t>(fullPitch);
    // With the default pitch this compares the padded pitch to rowBytes: 64 bytes gives 6, while
    // 100 bytes, padded to 112, gives -1.
    base->pitchLog2 = PitchLog2(fullPitch, pitch == -1 ? rowBytes : pitch);
    base->pixelBytes = bytes;
    base->colorFormat = GetMemImgColorFormat(kind, hasAlpha, hasPalette);
    // Caller pixels must hold fullPitch * height bytes, and they stay the caller's to free.
    if (callerPixels != nullptr) {
        base->pixels = static_cast<uint8_t*>(callerPixels);
        base->pixelsOwnedByCaller = 1;
    } else {
        base->pixelsOwnedByCaller = 0;
        base->pixels = static_cast<uint8_t*>(SoftAlloc(fullPitch * height));
        if (base->pixels == nullptr) return -1;
    }
    // Without this request runTable stays null, so MemImgRunTableUsable is false. The
    // premultiplied copy has the same size and pitch as the pixels.
    if (withAuxBuffers) {
        if (hasAlpha) {
            base->premultipliedPixels = static_cast<uint8_t*>(SoftAlloc(fullPitch * height));
            if (base->premultipliedPixels == nullptr) return -1;
        }
        if (kind != 2) {
            base->runTable = static_cast<uint8_t*>(SoftAlloc((static_cast<int64_t>(width) + 5) * height));
            if (base->runTable == nullptr) return -1;
        }
    }
    img->magic = kMemImgMagic;
    img->width = width;
    img->height = height;
    img->pixels = base->pixels;
    img->premultipliedPixels = base->premultipliedPixels;
    return 0;
}

// Clearing the record first means an old magic cannot block initialisation and a fresh base is
// allocated. Kind -1 takes the render state's default kind.
int CreateMemImg(MEMIMG* img, int width, int height, MemImgKind kind) {
    std::memset(img, 0, sizeof *img);
    if (kind == -1) kind = g_softRenderState.defaultKind;
    return InitMemImg(img, width, height, -1, 0, kind, 0, 0, 0, nullptr);
}

// On a bad source or a rectangle outside it, the view is left untouched. For x = 3, y = 2, pitch
// 48 and 4-byte pixels, the offset is 2 * 48 + 3 * 4 = 108.
void CreateMemImgView(MEMIMG* view, const MEMIMG* source, int x, int y, int w, int h) {
    if (!IsMemImgValid(source)) return;
    if (x < 0 || y < 0 || w < 0 || h < 0 || static_cast<int64_t>(x) + w > source->width ||
        static_cast<int64_t>(y) + h > source->height) {
        return;
    }
    MemImgBase* base = source->base;
    const ptrdiff_t offset =
        static_cast<ptrdiff_t>(y) * base->pitch + static_cast<ptrdiff_t>(x) * base->pixelBytes;
    view->magic = kMemImgMagic;
    view->width = w;
    view->height = h;
    view->pixels = source->pixels + offset;
    view->premultipliedPixels =
        base->premultipliedPixels != nullptr ? source->premultipliedPixels + offset : nullptr;
    view->base = base;
    // The view and its source share one base, and each must be released. The base is freed on the
    // last release.
    ++base->refCount;
}

int IsMemImgValid(const MEMIMG* img) {
    return img->magic == kMemImgMagic && img->base != nullptr ? 1 : 0;
}

void ReleaseMemImg(MEMIMG* img) {
    // Release zeroes the magic, so a second release of the same record does nothing.
    if (img->magic != kMemImgMagic) return;
    MemImgBase* base = img->base;
    if (base != nullptr && --base->refCount == 0) {
        FreeBaseBlocks(base);
        SoftFree(base);
    }
    img->base = nullptr;
    img->magic = 0;
}

void FillMemImgRect(MEMIMG* img, const int32_t* rect, uint32_t value) {
    if (!IsMemImgValid(img)) return;
    // A null rect fills the whole record. Otherwise the rect (left, top, right exclusive, bottom
    // exclusive) is clipped to the record's own area.
    IntRect r{0, 0, img->width, img->height};
    if (rect != nullptr) {
        r = {rect[0], rect[1], rect[2], rect[3]};
        const IntRect whole{0, 0, img->width, img->height};
        ClipRect(&r, &whole);
    }
    const MemImgBase* base = img->base;
    const int bytes = base->pixelBytes;
    if (bytes != 1 && bytes != 2 && bytes != 4) return;
    if (r.right == r.left || r.bottom == r.top) return;
    const auto fill = bytes == 4   ? FillPixels<uint32_t>
                      : bytes == 2 ? FillPixels<uint16_t>
                                   : FillPixels<uint8_t>;
    // Rows are addressed from the record's pixels, so a view fills only inside its own rectangle
    // of the base.
    for (int y = r.top; y < r.bottom; ++y)
        fill(img->pixels + static_cast<ptrdiff_t>(y) * base->pitch + static_cast<ptrdiff_t>(r.left) * bytes,
             r.right - r.left, value);
    // Even a small fill invalidates the auxiliary buffers of the whole base, views included.
    MarkMemImgDrawn(img->base);
}

void MarkMemImgDrawn(MemImgBase* base) {
    base->premultipliedValid = 0;
    base->runTableValid = 0;
}

// A valid table built under a different transparent colour is refused, because its skip runs no
// longer match the pixels.
bool MemImgRunTableUsable(const MemImgBase* base) {
    return base->runTableValid == 1 && base->runTable != nullptr &&
           base->transparentColor == base->runTableTransparentColor;
}
