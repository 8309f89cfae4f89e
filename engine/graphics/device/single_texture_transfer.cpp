#include "engine/graphics/device/single_texture_transfer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/log.h"
#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/device_forwarding.h"
#include "engine/graphics/device/dxt_level_layout.h"
#include "engine/graphics/device/rect_size.h"
#include "engine/image/pixel_convert.h"
#include "engine/image/soft_image.h"

namespace {

bool IsDxtFormat(D3DFORMAT format) {
    return DxtKindOf(format) != 0;
}

// A source with a pitch of 0 (its alpha image too, if any) shows the same row on every row.
bool RowsRepeat(const TextureTransfer& t) {
    return t.base->pitch == 0 && (!t.alpha || t.alpha->pitch == 0);
}

// One channel of a packed pixel scaled by alpha / alphaMax, rounded to nearest.
uint32_t ScaleChannel(uint32_t pixel, uint32_t mask, int shift, uint32_t alpha, uint32_t alphaMax) {
    const uint32_t value = (pixel & mask) >> shift;
    return ((value * alpha + alphaMax / 2) / alphaMax) << shift;
}

// Multiplies the colour channels of a w x h rectangle at (x, y) by the pixels' alpha. Formats without
// alpha, float formats and pixels over 4 bytes are left alone.
void PremultiplyRect(void* pixels, int pitch, const ColorFormat* format, int x, int y, int w, int h) {
    const ColorFormat& f = *format;
    if (f.alphaWidth == 0 || f.floatFlag || f.pixelBytes > 4 || f.formatCode != 0) return;
    const uint32_t alphaMax = f.alphaMask >> f.alphaShift;
    for (int row = 0; row < h; ++row) {
        uint8_t* p = static_cast<uint8_t*>(pixels) + int64_t(y + row) * pitch + x * f.pixelBytes;
        for (int col = 0; col < w; ++col, p += f.pixelBytes) {
            const uint32_t v = ReadPixelValue(p, f.pixelBytes);
            const uint32_t a = (v & f.alphaMask) >> f.alphaShift;
            const uint32_t colour = ScaleChannel(v, f.redMask, f.redShift, a, alphaMax) |
                                    ScaleChannel(v, f.greenMask, f.greenShift, a, alphaMax) |
                                    ScaleChannel(v, f.blueMask, f.blueShift, a, alphaMax);
            WritePixelValue(p, f.pixelBytes, (v & ~(f.redMask | f.greenMask | f.blueMask)) | colour);
        }
    }
}

}  // namespace

// Converts the transfer's rectangle to (x, y) of a locked buffer. The conversion of a pixel depends on
// that pixel alone, so repeated rows are converted once and copied down.
void ConvertTransferRect(void* pixels, int pitch, const ColorFormat* format, const TextureTransfer& t, int x,
                         int y) {
    const SoftImage* a = t.alpha;
    const bool repeat = RowsRepeat(t);
    RECT source = t.source;
    if (repeat) source.bottom = source.top + 1;
    ConvertPixelFormatBlit(pixels, pitch, format, t.base->pixels, t.base->pitch, &t.base->format,
                           a ? a->pixels : nullptr, a ? a->pitch : 0, a ? &a->format : nullptr, x, y, &source,
                           0, t.keyToAlpha, t.keyColor, 0, 0, 0, 0, 0);
    if (t.premultiply) PremultiplyRect(pixels, pitch, format, x, y, RectWidth(t.source), RectHeight(source));
    if (!repeat) return;
    const size_t rowBytes = size_t(RectWidth(t.source)) * size_t(format->pixelBytes);
    uint8_t* first = static_cast<uint8_t*>(pixels) + int64_t(y) * pitch + x * format->pixelBytes;
    for (int row = 1; row < RectHeight(t.source); ++row)
        std::memcpy(first + int64_t(row) * pitch, first, rowBytes);
}

bool TransferKeepsDxtBlocks(const TextureTransfer& t) {
    return IsDxtFormat(t.format) && t.base->format.formatCode == DxtKindOf(t.format);
}

namespace {

int WriteLevel(IDirect3DTexture9* texture, int level, const TextureTransfer& t, const char* lockFailure,
               int onWorker) {
    const RECT area{t.destX, t.destY, t.destX + RectWidth(t.source), t.destY + RectHeight(t.source)};
    D3DLOCKED_RECT locked{};
    if (FAILED(ForwardLockTextureRect(texture, UINT(level), &locked, &area, 0, onWorker))) {
        LogText(lockFailure);
        return -1;
    }
    ConvertTransferRect(locked.pBits, int(locked.Pitch), GetColorFormatDescriptor(uint32_t(t.format)), t, 0,
                        0);
    ForwardUnlockTextureRect(texture, UINT(level), onWorker);
    return 0;
}

bool RefuseDxt(D3DFORMAT format) {
    if (!IsDxtFormat(format)) return false;
    LogText("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
    return true;
}

// Level `level` of a block-compressed image: its blocks and its layout.
const uint8_t* DxtLevelBits(const SoftImage& image, int level, DxtLevelLayout* layout) {
    const int kind = image.format.formatCode;
    const uint8_t* bits = static_cast<const uint8_t*>(image.pixels);
    for (int i = 0; i < level; ++i) bits += DxtLevelLayoutOf(kind, image.width, image.height, i).bytes;
    *layout = DxtLevelLayoutOf(kind, image.width, image.height, level);
    return bits;
}

// The blocks of `source` (of level `level` of the image, sized w x h) copied to (destX, destY) of the
// texture level. The rectangle must start on a block edge and end on one or at the level's edge; a whole
// level is locked whole (levels under a block are locked so).
int CopyDxtBlocks(IDirect3DTexture9* texture, int level, const TextureTransfer& t, const char* lockFailure,
                  int onWorker) {
    DxtLevelLayout layout{};
    const uint8_t* bits = DxtLevelBits(*t.base, level, &layout);
    const int w = std::max(1, t.base->width >> level), h = std::max(1, t.base->height >> level);
    const RECT& r = t.source;
    auto blockEdge = [](int v, int size) { return v % 4 == 0 || v == size; };
    if (r.left % 4 != 0 || r.top % 4 != 0 || !blockEdge(int(r.right), w) || !blockEdge(int(r.bottom), h) ||
        t.destX % 4 != 0 || t.destY % 4 != 0) {
        LogText("DXTフォーマットのテクスチャへの転送位置がブロック境界にありません\n");
        return -1;
    }
    const int across = (int(r.right) + 3) / 4 - int(r.left) / 4,
              down = (int(r.bottom) + 3) / 4 - int(r.top) / 4;
    const bool whole =
        r.left == 0 && r.top == 0 && r.right == w && r.bottom == h && t.destX == 0 && t.destY == 0;
    const RECT area{t.destX, t.destY, t.destX + across * 4, t.destY + down * 4};
    D3DLOCKED_RECT locked{};
    if (FAILED(ForwardLockTextureRect(texture, UINT(level), &locked, whole ? nullptr : &area, 0, onWorker))) {
        LogText(lockFailure);
        return -1;
    }
    const int blockBytes = t.base->format.formatCode == 1 ? 8 : 16;
    for (int row = 0; row < down; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + int64_t(row) * locked.Pitch,
                    bits + int64_t(int(r.top) / 4 + row) * layout.rowBytes + int64_t(r.left / 4) * blockBytes,
                    size_t(across) * size_t(blockBytes));
    ForwardUnlockTextureRect(texture, UINT(level), onWorker);
    return 0;
}

// Of a DXT texture: the image's blocks of level 0, and, where the image covers the texture exactly from
// (0, 0) and has its levels, every further level straight from the image.
int TransferDxtLevels(IDirect3DTexture9* texture, int levels, const TextureTransfer& t,
                      const char* lockFailure, int onWorker) {
    if (CopyDxtBlocks(texture, 0, t, lockFailure, onWorker) != 0) return -1;
    const bool covers = t.source.left == 0 && t.source.top == 0 && t.destX == 0 && t.destY == 0 &&
                        int(t.source.right) == t.base->width && int(t.source.bottom) == t.base->height &&
                        t.base->mipCount >= levels;
    if (!covers) return 0;
    for (int level = 1; level < levels; ++level) {
        TextureTransfer part = t;
        part.source = RECT{0, 0, std::max(1, t.base->width >> level), std::max(1, t.base->height >> level)};
        if (CopyDxtBlocks(texture, level, part, lockFailure, onWorker) != 0) return -1;
    }
    return 0;
}

// The 2 x 2 average of an ARGB image, each edge halved and kept at least 1.
int HalveArgbImage(const SoftImage& from, SoftImage* to) {
    const int w = std::max(1, from.width / 2), h = std::max(1, from.height / 2);
    if (CreateSoftImageArgb8(w, h, to) < 0) return -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int sx = std::min(from.width - 1, 2 * x + (k & 1));
                const int sy = std::min(from.height - 1, 2 * y + (k >> 1));
                const uint8_t* p = static_cast<const uint8_t*>(from.pixels) + sy * from.pitch + sx * 4;
                for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            uint8_t* q = static_cast<uint8_t*>(to->pixels) + y * to->pitch + x * 4;
            for (int c = 0; c < 4; ++c) q[c] = uint8_t(sum[c] / 4);
        }
    }
    return 0;
}

int PowerOfTwoAtLeast(int size) {
    int p = 1;
    while (p < size) p *= 2;
    return p;
}

// Bilinear resampling of an ARGB image to w x h with pixel centres aligned and edges clamped; the same
// size gives an exact copy.
int ResampleArgbImage(const SoftImage& from, int w, int h, SoftImage* to) {
    if (CreateSoftImageArgb8(w, h, to) < 0) return -1;
    // Source position of a destination column or row, 16.16, clamped to the source.
    auto position = [](int i, int fromSize, int toSize) {
        const int64_t p = (int64_t(2 * i + 1) * fromSize * 65536) / (2 * int64_t(toSize)) - 32768;
        return std::clamp<int64_t>(p, 0, int64_t(fromSize - 1) * 65536);
    };
    auto at = [&](int x, int y) {
        return static_cast<const uint8_t*>(from.pixels) + int64_t(y) * from.pitch + x * 4;
    };
    for (int y = 0; y < h; ++y) {
        const int64_t py = position(y, from.height, h);
        const int y0 = int(py >> 16), y1 = std::min(y0 + 1, from.height - 1);
        const int64_t fy = py & 0xFFFF;
        for (int x = 0; x < w; ++x) {
            const int64_t px = position(x, from.width, w);
            const int x0 = int(px >> 16), x1 = std::min(x0 + 1, from.width - 1);
            const int64_t fx = px & 0xFFFF;
            const int64_t weight[4] = {(65536 - fx) * (65536 - fy), fx * (65536 - fy), (65536 - fx) * fy,
                                       fx * fy};
            const uint8_t* p[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
            uint8_t* q = static_cast<uint8_t*>(to->pixels) + int64_t(y) * to->pitch + x * 4;
            for (int c = 0; c < 4; ++c) {
                int64_t sum = int64_t{1} << 31;
                for (int k = 0; k < 4; ++k) sum += weight[k] * p[k][c];
                q[c] = uint8_t(sum >> 32);
            }
        }
    }
    return 0;
}

}  // namespace

int TransferImageToSingleTexture(IDirect3DTexture9* texture, const TextureTransfer& transfer, int onWorker) {
    if (TransferKeepsDxtBlocks(transfer))
        return TransferDxtLevels(texture, 1, transfer, "テクスチャのロックに失敗しました\n", onWorker);
    if (RefuseDxt(transfer.format)) return 0;
    return WriteLevel(texture, 0, transfer, "テクスチャのロックに失敗しました\n", onWorker);
}

int TransferImageToMipTexture(IDirect3DTexture9* texture, int levels, const TextureTransfer& transfer,
                              int onWorker) {
    const char* failure = "ミップマップテクスチャのロックに失敗しました\n";
    if (TransferKeepsDxtBlocks(transfer))
        return TransferDxtLevels(texture, levels, transfer, failure, onWorker);
    if (RefuseDxt(transfer.format)) return 0;
    if (WriteLevel(texture, 0, transfer, failure, onWorker) != 0) return -1;
    SoftImage work{};
    if (CreateSoftImageArgb8(RectWidth(transfer.source), RectHeight(transfer.source), &work) < 0) return -1;
    // The working copy is premultiplied only where the texture keeps alpha, as level 0 is.
    TextureTransfer toWork = transfer;
    const ColorFormat* format = GetColorFormatDescriptor(uint32_t(transfer.format));
    toWork.premultiply = transfer.premultiply && format && format->alphaWidth > 0;
    ConvertTransferRect(work.pixels, work.pitch, &work.format, toWork, 0, 0);
    // Halving a power-of-two copy weighs every pixel alike, where halving an odd size would drop its last
    // row or column; each level is then brought to the rectangle's own size at that level.
    SoftImage square{};
    int result =
        ResampleArgbImage(work, PowerOfTwoAtLeast(work.width), PowerOfTwoAtLeast(work.height), &square);
    for (int level = 1; level < levels && result == 0; ++level) {
        SoftImage half{}, sized{};
        result = HalveArgbImage(square, &half);
        ReleaseSoftImage(&square);
        square = half;
        if (result != 0) break;
        const int w = std::max(1, work.width >> level), h = std::max(1, work.height >> level);
        if ((result = ResampleArgbImage(square, w, h, &sized)) != 0) break;
        TextureTransfer next{transfer.format,
                             &sized,
                             nullptr,
                             RECT{0, 0, w, h},
                             transfer.destX >> level,
                             transfer.destY >> level,
                             0,
                             0,
                             0};
        result = WriteLevel(texture, level, next, failure, onWorker);
        ReleaseSoftImage(&sized);
    }
    ReleaseSoftImage(&square);
    ReleaseSoftImage(&work);
    return result;
}
