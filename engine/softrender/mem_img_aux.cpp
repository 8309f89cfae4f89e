// The two auxiliary buffers of a surface: the per-row run table and the premultiplied copy.
#include <cstddef>
#include <cstring>

#include "engine/softrender/mem_img.h"

namespace {

// The classes as stored in bits 7-6 of a run byte; class 3 is kMemImgRunEnd.
enum RunClass : uint8_t { kRunSkip = 0, kRunOpaque = 1, kRunTranslucent = 2 };

uint32_t ReadRaw(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

// Palette and keyed pixels are only skip or opaque, judged against the transparent colour. An
// alpha pixel is classed by its alpha byte: byte 2 for kind 0 (bits 16-23) and byte 3 for kind 1.
// Alpha 0 skips, 255 is opaque, anything else is translucent.
RunClass ClassOf(const MemImgBase* base, const uint8_t* p) {
    if (base->hasPalette) return p[0] == base->transparentColor ? kRunSkip : kRunOpaque;
    if (base->hasAlpha) {
        const uint8_t a = p[base->kind == 0 ? 2 : 3];
        return a == 0 ? kRunSkip : (a == 255 ? kRunOpaque : kRunTranslucent);
    }
    return ReadRaw(p, base->pixelBytes) == base->transparentColor ? kRunSkip : kRunOpaque;
}

}  // namespace

// Runs hold at most 64 pixels of one class. A row of 100 opaque then 3 clear pixels becomes 0x7F
// (64 opaque), 0x63 (36 opaque), 0x02 (3 skip), then 0xC0. runTable must already hold (width + 1)
// * height bytes.
void BuildMemImgRunTable(MemImgBase* base) {
    MemImgRunTable* out = base->runTable;
    int64_t runs = 0;
    for (int y = 0; y < base->height; ++y) {
        const uint8_t* row = base->pixels + static_cast<ptrdiff_t>(y) * base->pitch;
        int x = 0;
        while (x < base->width) {
            const RunClass c = ClassOf(base, row + x * base->pixelBytes);
            int n = 1;
            while (n < 64 && x + n < base->width && ClassOf(base, row + (x + n) * base->pixelBytes) == c) ++n;
            *out++ = static_cast<uint8_t>((c << 6) | (n - 1));
            x += n;
            ++runs;
        }
        *out++ = kMemImgRunEnd;
    }
    base->runTableTransparentColor = base->transparentColor;
    base->runTableRuns = runs;
}

// Only 4-byte alpha surfaces fit this loop, and the copy shares the pixels' pitch. Each colour
// field is scaled by alpha / 256 and truncated: alpha 128 turns a 565 red of 31 into 15. The alpha
// itself is kept unchanged.
void BuildMemImgPremultiplied(MemImgBase* base) {
    for (int y = 0; y < base->height; ++y) {
        const uint8_t* src = base->pixels + static_cast<ptrdiff_t>(y) * base->pitch;
        uint8_t* dst = base->premultipliedPixels + static_cast<ptrdiff_t>(y) * base->pitch;
        for (int x = 0; x < base->width; ++x, src += 4, dst += 4) {
            const uint32_t p = ReadRaw(src, 4);
            uint32_t out;
            if (base->kind == 0) {
                const uint32_t a = (p >> 16) & 255;
                const uint32_t r = (((p >> 11) & 31) * a) >> 8, g = (((p >> 5) & 63) * a) >> 8,
                               b = ((p & 31) * a) >> 8;
                out = (a << 16) | (r << 11) | (g << 5) | b;
            } else {
                const uint32_t a = p >> 24;
                out = (a << 24) | (((((p >> 16) & 255) * a) >> 8) << 16) |
                      (((((p >> 8) & 255) * a) >> 8) << 8) | (((p & 255) * a) >> 8);
            }
            std::memcpy(dst, &out, 4);
        }
    }
}
