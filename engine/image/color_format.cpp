/*
 * Describes pixel formats and converts colours between 8-bit channels and pixel values. A format
 * is built in one of two ways: BuildColorFormat takes explicit masks or a per-channel layout, and
 * the SetColorFormat presets give fixed layouts. SetMaskChannels stores each mask together with
 * the shift and width that FindMaskShiftWidth derives from it. MakePixelValue and UnpackPixelRgba
 * read those shifts and widths, using ScaleChannel or a 255-based widening. fillMask holds the
 * bits of the depth that no channel covers, and packing sets all of them.
 */
#include "engine/image/color_format.h"

#include <cstring>

namespace {

// Depth 32 is handled on its own because 1u << 32 is undefined. For example, depth 24 gives
// 0xFFFFFF.
uint32_t DepthBits(int depth) {
    return depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1u;
}

uint64_t ChannelMax(int width) {
    return width >= 64 ? ~0ull : (1ull << width) - 1ull;
}

// raw x 255 / (2^width - 1); a channel of width 0 reads 0.
int WidenTo8(uint32_t raw, int width) {
    // Example: for a 5-bit channel, raw 31 gives 31 * 255 / 31 = 255, and raw 16 gives 4080 / 31 =
    // 131.
    if (width == 0) return 0;
    return static_cast<int>(uint64_t{raw} * 255u / ChannelMax(width));
}

// The low 8 bits of value in a channel of `width` bits: narrower channels drop low bits, wider ones are
// widened by the converter's rule (0xFF becomes the channel's maximum).
uint32_t PackChannel(int value, int width, int shift) {
    // Example: value 200 into a 5-bit channel gives ScaleChannel(200, 8, 5) = 200 >> 3 = 25, which
    // is then shifted into place.
    return ScaleChannel(static_cast<uint32_t>(value & 0xFF), 8, width) << shift;
}

void SetMaskChannels(ColorFormat* format, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // pixelBytes is depth / 8, rounded down, so depth 16 gives 2.
    format->pixelBytes = static_cast<uint8_t>(depth / 8);
    format->bitDepth = static_cast<uint8_t>(depth);
    format->redMask = r;
    format->greenMask = g;
    format->blueMask = b;
    format->alphaMask = a;
    FindMaskShiftWidth(r, &format->redShift, &format->redWidth);
    FindMaskShiftWidth(g, &format->greenShift, &format->greenWidth);
    FindMaskShiftWidth(b, &format->blueShift, &format->blueWidth);
    FindMaskShiftWidth(a, &format->alphaShift, &format->alphaWidth);
}

// The preset formats: the code and per-channel fields cleared, the channel layout set; the fill
// shift and width and the palette are the caller's.
void SetPreset(ColorFormat* format, int depth, uint32_t alphaMask, uint32_t fillMask) {
    format->formatCode = 0;
    format->channelCount = 0;
    format->bitsPerChannel = 0;
    format->floatFlag = 0;
    // Every preset uses red 0xFF0000, green 0xFF00 and blue 0xFF; only the depth, the alpha mask
    // and the fill mask differ.
    SetMaskChannels(format, depth, 0xFF0000, 0xFF00, 0xFF, alphaMask);
    format->fillMask = fillMask;
}

}  // namespace

void FindMaskShiftWidth(uint32_t mask, uint8_t* shift, uint8_t* width) {
    *shift = 0;
    *width = 0;
    // A zero mask leaves shift and width at 0, and this return also keeps the scan loop below from
    // running forever.
    if (mask == 0) return;
    int s = 0;
    while (((mask >> s) & 1u) == 0) ++s;
    int w = 0;
    while (s + w < 32 && ((mask >> (s + w)) & 1u) != 0) ++w;
    *shift = static_cast<uint8_t>(s);
    *width = static_cast<uint8_t>(w);
}

uint32_t ScaleChannel(uint32_t v, int fromWidth, int toWidth) {
    if (fromWidth == 0 || toWidth == 0) return 0;
    int d = fromWidth - toWidth;
    // Narrowing keeps the top bits: 8 to 5 bits turns 255 into 31.
    if (d >= 0) return v >> d;
    // Widening repeats the value's bits into the new low bits. Example: 5 to 8 bits with v = 31
    // gives (31 << 3) + 31 * 7 / 31 = 248 + 7 = 255, and v = 0 stays 0.
    uint64_t widened = (uint64_t{v} << -d) + uint64_t{v} * ChannelMax(-d) / ChannelMax(fromWidth);
    return static_cast<uint32_t>(widened);
}

int BuildColorFormat(ColorFormat* format, int bitDepth, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask, uint32_t alphaMask, int channelCount, int bitsPerChannel,
                     int floatFlag) {
    std::memset(format, 0, sizeof(*format));
    // The per-channel form applies when both the count and the bits are nonzero. The masks are
    // then ignored and every mask field stays 0 from the memset. For example, 4 channels of 8 bits
    // give 4 pixel bytes.
    if (channelCount != 0 && bitsPerChannel != 0) {
        format->channelCount = static_cast<uint8_t>(channelCount);
        format->bitsPerChannel = static_cast<uint8_t>(bitsPerChannel);
        format->floatFlag = static_cast<uint8_t>(floatFlag);
        format->pixelBytes = static_cast<uint8_t>(channelCount * bitsPerChannel / 8);
        return 0;
    }
    SetMaskChannels(format, bitDepth, redMask, greenMask, blueMask, alphaMask);
    // Example: depth 32 with RGB masks and no alpha gives fill 0xFF000000, shift 24 and width 8.
    format->fillMask = DepthBits(bitDepth) & ~(redMask | greenMask | blueMask | alphaMask);
    FindMaskShiftWidth(format->fillMask, &format->fillShift, &format->fillWidth);
    return 0;
}

int FixColorFormatFillMask(ColorFormat* format) {
    int widths = format->redWidth + format->greenWidth + format->blueWidth + format->alphaWidth;
    // When the channel widths fill the depth, no bits are left over. This function does not change
    // fillShift or fillWidth.
    if (widths == format->bitDepth) {
        format->fillMask = 0;
        return 0;
    }
    uint32_t all = 0;
    // The mask is built bit by bit so that depth 32 never shifts by 32.
    for (int i = 0; i < format->bitDepth; ++i) all = (all << 1) | 1u;
    format->fillMask = all & ~(format->redMask | format->greenMask | format->blueMask | format->alphaMask);
    return 0;
}

int SetColorFormatPalette8(ColorFormat* format) {
    // The masks describe a palette entry read as a u32, and the 0xFF000000 fill covers its alpha
    // byte.
    SetPreset(format, 8, 0, 0xFF000000);
    format->pixelBytes = 1;
    return 0;
}

int SetColorFormatGrey8(ColorFormat* format) {
    SetColorFormatPalette8(format);
    for (int i = 0; i < 256; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        // Grey ramp: entry i has red, green and blue all equal to i.
        format->palette[i] = PaletteEntry{v, v, v, 0};
    }
    return 0;
}

int SetColorFormatXrgb8(ColorFormat* format) {
    SetPreset(format, 32, 0, 0xFF000000);
    // SetPreset leaves the fill shift and width alone, so this preset sets them itself.
    format->fillShift = 24;
    format->fillWidth = 8;
    return 0;
}

int SetColorFormatArgb8(ColorFormat* format) {
    SetPreset(format, 32, 0xFF000000, 0);
    return 0;
}

int SetColorFormatRgb24(ColorFormat* format) {
    SetPreset(format, 24, 0, 0);
    return 0;
}

uint32_t MakePixelValue(const ColorFormat* format, int r, int g, int b, int a) {
    if (format->pixelBytes == 1) {
        // The largest possible distance, 3 * 255 * 255 = 195075, is below this start value, so
        // entry 0 is always taken first. Because the test is strict, a tie keeps the lower index.
        uint32_t best = 0xFFFFFF;
        uint32_t index = 0;
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = format->palette[i];
            int db = e.blue - b, dg = e.green - g, dr = e.red - r;
            uint32_t distance = static_cast<uint32_t>(db * db + dg * dg + dr * dr);
            if (distance < best) {
                best = distance;
                index = static_cast<uint32_t>(i);
            }
        }
        return index;
    }
    // The channels do not overlap the fill bits, so adding them works like OR. Adding fillMask
    // sets every fill bit; for example, Xrgb8 pixels get 0xFF in the top byte.
    uint32_t value = PackChannel(b, format->blueWidth, format->blueShift) +
                     PackChannel(g, format->greenWidth, format->greenShift) +
                     PackChannel(r, format->redWidth, format->redShift) + format->fillMask;
    // a is packed only when the format has an alpha channel, and ignored otherwise.
    if (format->alphaWidth != 0) value += PackChannel(a, format->alphaWidth, format->alphaShift);
    return value;
}

// Each channel as raw x 255 / (2^width - 1), which leaves 8-bit channels unchanged.
int UnpackPixelRgba(const ColorFormat* format, uint32_t value, int* r, int* g, int* b, int* a) {
    if (r) *r = WidenTo8((value & format->redMask) >> format->redShift, format->redWidth);
    if (g) *g = WidenTo8((value & format->greenMask) >> format->greenShift, format->greenWidth);
    if (b) *b = WidenTo8((value & format->blueMask) >> format->blueShift, format->blueWidth);
    // Without an alpha channel the pixel is opaque.
    if (a)
        *a = format->alphaWidth == 0
                 ? 255
                 : WidenTo8((value & format->alphaMask) >> format->alphaShift, format->alphaWidth);
    return 0;
}
