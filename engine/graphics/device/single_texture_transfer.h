// The conversion of an image rectangle into one texture: level 0 alone, or with every further mip
// level made from a halved working copy; blocks of the texture's own DXT kind are copied as they are.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/kernel/win_types.h"

struct ColorFormat;
struct SoftImage;

// What one texture transfer converts: source rectangle (right and bottom exclusive, inside the base
// image and the alpha image), destination position in the texture, and the converter's colour key.
struct TextureTransfer {
    D3DFORMAT format;  // the texture's
    const SoftImage* base;
    const SoftImage* alpha;  // may be null
    RECT source;
    int destX, destY;
    int keyToAlpha;
    uint32_t keyColor;    // 0x00RRGGBB
    int premultiply = 0;  // colour channels multiplied by the converted alpha (formats with alpha only)
};

// Converts the rectangle into level 0 of the texture. 0, or -1 when the lock fails (logged).
int TransferImageToSingleTexture(IDirect3DTexture9* texture, const TextureTransfer& transfer, int onWorker);
// As the single-level transfer, then every further level from a halved working copy. 0 or -1.
int TransferImageToMipTexture(IDirect3DTexture9* texture, int levels, const TextureTransfer& transfer,
                              int onWorker);

// Converts the transfer's rectangle to (x, y) of a locked buffer of the given format.
void ConvertTransferRect(void* pixels, int pitch, const ColorFormat* format, const TextureTransfer& t, int x,
                         int y);
// The transfer's image holds blocks of the texture's own DXT kind.
bool TransferKeepsDxtBlocks(const TextureTransfer& t);
