/*
 * Turns a caller's DIB into a DibSource and then into rows of 0xFFRRGGBB pixels. ReadDibSource
 * reads either a core header or an info header (or a longer one), checks the sizes and works out
 * the row pitch. For 1, 4 and 8 bits it loads a 256-entry palette and, for RLE8 or RLE4, unpacks
 * the data into a plane of indices plus a plane of drawn flags; for 16 and 32 bits it prepares
 * three channel masks. DibSourceRow reads only the requested columns of one row in memory order:
 * it picks a per-depth reader that ReadColumns applies, and RLE sources read from the unpacked
 * planes instead of the caller's bits.
 */
#include "platform/gdi/dib_source.h"

#include <algorithm>
#include <cstring>

namespace {

// ReadDibSource refuses a width or height above 1 << 20, so both fit in int and their product fits
// in int64_t.
constexpr int64_t kMaxDimension = 1 << 20;
// Cap on width * height for RLE data, checked before the unpacked and drawn planes (one byte per
// pixel each) are allocated.
constexpr int64_t kMaxUnpackedPixels = int64_t{1} << 26;

// memcpy places no alignment demand on p, so header fields and pixels can be read at any byte
// offset.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

uint16_t ReadU16(const uint8_t* p) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// Works out the shift and width once and, when the bits from the shift upward fit in 8 bits, fills
// the table for every value they can hold. For example, mask 0x7C00 gives shift 10, width 5 and
// span 0x1F, so 32 entries are filled and entry 0x1F becomes 0xFF. Mask 0 gives span 0 and a
// single entry of 0, because width 0 is never passed to WidenChannel.
void PrepareChannel(uint32_t mask, DibChannel* channel) {
    channel->mask = mask;
    MaskShiftWidth(mask, &channel->shift, &channel->width);
    const uint32_t span = mask >> channel->shift;
    channel->looked_up = span <= 0xFF;
    if (!channel->looked_up) return;
    for (uint32_t value = 0; value <= span; ++value)
        channel->widened[value] = uint8_t(channel->width ? WidenChannel(value, channel->width) : 0);
}

// The masked, shifted bits index the table when there is one; otherwise they are widened here, and
// a zero-width channel reads as 0.
uint32_t ChannelOf(uint32_t value, const DibChannel& channel) {
    const uint32_t bits = (value & channel.mask) >> channel.shift;
    if (channel.looked_up) return channel.widened[bits];
    return channel.width ? WidenChannel(bits, channel.width) : 0;
}

// Alpha is always 0xFF; channels 0, 1 and 2 land in bits 16, 8 and 0 (red, green, blue).
uint32_t PixelOfMasks(uint32_t value, const DibChannel* channels) {
    return 0xFF000000u | ChannelOf(value, channels[0]) << 16 | ChannelOf(value, channels[1]) << 8 |
           ChannelOf(value, channels[2]);
}

// PixelOfMasks along a row, where runs of one value are common: a value like the one before it is not
// worked out again.
class MaskedRow {
  public:
    // The cached pixel belongs to the last value only once known_ is set; without that flag, a
    // first pixel of value 0 would return the zero pixel_ instead of its opaque colour.
    explicit MaskedRow(const DibChannel* channels) : channels_(channels) {}
    uint32_t operator()(uint32_t value) {
        if (value != value_ || !known_) {
            value_ = value;
            pixel_ = PixelOfMasks(value, channels_);
            known_ = true;
        }
        return pixel_;
    }

  private:
    const DibChannel* channels_;
    uint32_t value_ = 0;
    uint32_t pixel_ = 0;
    bool known_ = false;
};

// Reads the pixel at each column of a row (-1: none) with pixel_at(column).
template <typename PixelAt>
void ReadColumns(const int* columns, int count, uint32_t* pixels, uint8_t* drawn, PixelAt pixel_at) {
    // A column of -1 gets drawn 0, and its pixel slot keeps whatever it held.
    for (int i = 0; i < count; ++i) {
        drawn[i] = columns[i] >= 0;
        if (drawn[i]) pixels[i] = pixel_at(columns[i]);
    }
}

// Unpacks RLE8 or RLE4 data of `size` bytes into one index a pixel.
bool UnpackRle(const uint8_t* data, size_t size, bool four_bit, DibSource* source) {
    // Width and height are each at most 1 << 20 here, so the product cannot overflow int64_t.
    const int64_t pixels = static_cast<int64_t>(source->width) * source->height;
    if (pixels > kMaxUnpackedPixels) return false;
    // Both planes start at 0, so every pixel the data never reaches stays undrawn.
    source->unpacked.assign(static_cast<size_t>(pixels), 0);
    source->drawn.assign(static_cast<size_t>(pixels), 0);
    int x = 0, y = 0;
    size_t at = 0;
    // Stores only inside the bitmap but always advances x, so a run past the right edge is dropped
    // rather than wrapping into the next row. y counts rows from the start of the data, which is
    // bottom-up because top-down RLE is refused.
    auto put = [&](uint8_t index) {
        if (x < source->width && y < source->height) {
            size_t offset = static_cast<size_t>(y) * source->width + x;
            source->unpacked[offset] = index;
            source->drawn[offset] = 1;
        }
        ++x;
    };
    // Each step needs a two-byte pair, and the loop ends once y passes the last row.
    while (at + 2 <= size && y < source->height) {
        uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            // In RLE4 a run alternates the high and low nibble of value; for example, count 3 with
            // value 0x12 gives indices 1, 2, 1.
            for (int i = 0; i < count; ++i) put(four_bit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move
            // A delta cut off by the end of the data stops unpacking and keeps what was already
            // unpacked.
            if (at + 2 > size) break;
            // Both offsets are unsigned bytes, so a delta only moves right and up, possibly beyond
            // the bitmap, where put drops the pixels.
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // a run of literal pixels, padded to 16 bits
            size_t bytes = four_bit ? (value + 1) / 2 : value;
            if (at + bytes > size) break;
            for (int i = 0; i < value; ++i) {
                uint8_t byte = data[at + (four_bit ? i / 2 : i)];
                put(four_bit ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte);
            }
            at += (bytes + 1) & ~size_t{1};
        }
    }
    // Data that ends early still succeeds, leaving the rest undrawn; only the size cap fails.
    return true;
}

// Always grows the palette to 256 opaque black entries, so any 8-bit index stays in range even
// when the table is shorter. Each entry holds blue, green and red in its first three bytes: 3-byte
// entries for core headers, 4-byte entries otherwise.
bool ReadPalette(const uint8_t* table, int entries, int entry_size, DibSource* source) {
    source->palette.resize(256, 0xFF000000u);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* entry = table + static_cast<size_t>(i) * entry_size;
        source->palette[i] = 0xFF000000u | (uint32_t{entry[2]} << 16) | (uint32_t{entry[1]} << 8) | entry[0];
    }
    return true;
}

}  // namespace

// A width of 8 or more keeps the top 8 bits. A narrower value is repeated downward from bit 7:
// width 5 with value 0x10 gives 0x80 | 0x04 = 0x84, and 0x1F gives 0xFF. The loop ends only for
// width > 0, which is why the callers in this file map width 0 to 0 themselves.
uint32_t WidenChannel(uint32_t value, int width) {
    if (width >= 8) return (value >> (width - 8)) & 0xFF;
    uint32_t result = 0;
    int filled = 0;
    while (filled < 8) {
        int shift = 8 - filled - width;
        result |= shift >= 0 ? value << shift : value >> -shift;
        filled += width;
    }
    return result & 0xFF;
}

// Skips the zero bits below the mask, then counts its lowest run of ones; any bits above that run
// are ignored. For example, 0x03E0 gives shift 5 and width 5. Mask 0 returns early because the
// first loop would never end on it.
void MaskShiftWidth(uint32_t mask, int* shift, int* width) {
    *shift = 0;
    *width = 0;
    if (mask == 0) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*width;
    }
}

bool ReadDibSource(const BITMAPINFO* info, const void* bits, UINT usage, DibSource* source) {
    if (!info || !bits || usage != DIB_RGB_COLORS) return false;
    const auto* header = reinterpret_cast<const uint8_t*>(info);
    DWORD header_size = ReadU32(header);
    DWORD compression = BI_RGB;
    DWORD colors_used = 0, size_image = 0;
    int64_t width, height;
    const uint8_t* table;
    int entry_size;
    // A core header holds 16-bit unsigned width and height, with the bit count at offset 10, so
    // such a bitmap is never top-down.
    if (header_size == sizeof(BITMAPCOREHEADER)) {
        width = ReadU16(header + 4);
        height = ReadU16(header + 6);
        source->bit_count = ReadU16(header + 10);
        table = header + header_size;
        entry_size = 3;
    } else if (header_size >= sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER& info_header = info->bmiHeader;
        width = info_header.biWidth;
        height = info_header.biHeight;
        source->bit_count = info_header.biBitCount;
        compression = info_header.biCompression;
        colors_used = info_header.biClrUsed;
        size_image = info_header.biSizeImage;
        bool masks_after = header_size == sizeof(BITMAPINFOHEADER) && compression == BI_BITFIELDS;
        table = header + header_size + (masks_after ? 12 : 0);
        entry_size = 4;
    } else {
        return false;
    }
    // A negative height marks top-down rows; height is int64_t, so negating even INT_MIN cannot
    // overflow.
    source->top_down = height < 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
    source->width = static_cast<int>(width);
    source->height = static_cast<int>(height);
    source->bits = static_cast<const uint8_t*>(bits);
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    source->pitch = ((static_cast<size_t>(width) * source->bit_count + 31) / 32) * 4;
    switch (source->bit_count) {
        case 1:
        case 4:
        case 8: {
            int limit = 1 << source->bit_count;
            // biClrUsed of 0, or above 2^bits, means a full table; for example, 8-bit data with
            // biClrUsed 16 reads 16 entries, and the rest stay black.
            int entries = colors_used == 0 || colors_used > static_cast<DWORD>(limit) ? limit : colors_used;
            ReadPalette(table, entries, entry_size, source);
            if (compression == BI_RLE8 || compression == BI_RLE4) {
                bool four_bit = compression == BI_RLE4;
                // RLE is taken only for bottom-up data of the matching depth with a nonzero
                // biSizeImage, because that value is the data's length in bytes.
                if (source->top_down || source->bit_count != (four_bit ? 4 : 8) || size_image == 0)
                    return false;
                source->rle = true;
                return UnpackRle(source->bits, size_image, four_bit, source);
            }
            return compression == BI_RGB;
        }
        case 16:
        case 32: {
            uint32_t masks[3];
            if (compression == BI_BITFIELDS) {
                for (int i = 0; i < 3; ++i) masks[i] = ReadU32(header + sizeof(BITMAPINFOHEADER) + 4 * i);
            } else if (compression == BI_RGB) {
                // Uncompressed 16-bit data is read as 5-5-5 and 32-bit data as 8-8-8.
                if (source->bit_count == 16) {
                    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
                } else {
                    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
                }
            } else {
                return false;
            }
            for (int i = 0; i < 3; ++i) PrepareChannel(masks[i], &source->channels[i]);
            return true;
        }
        case 24:
            // 24-bit pixels are read directly as blue, green, red bytes, so only BI_RGB is
            // accepted.
            return compression == BI_RGB;
        default:
            return false;
    }
}

void DibSourceRow(const DibSource& source, int row, const int* columns, int count, uint32_t* pixels,
                  uint8_t* drawn) {
    if (source.rle) {
        // The unpacked plane keeps the data's row order at width pixels per row, so row and column
        // index it directly; columns must be below width.
        const size_t start = static_cast<size_t>(row) * source.width;
        for (int i = 0; i < count; ++i) {
            drawn[i] = columns[i] >= 0 && source.drawn[start + columns[i]];
            if (drawn[i]) pixels[i] = source.palette[source.unpacked[start + columns[i]]];
        }
        return;
    }
    const uint8_t* line = source.bits + static_cast<size_t>(row) * source.pitch;
    const std::vector<uint32_t>& palette = source.palette;
    const auto read = [&](auto pixel_at) { ReadColumns(columns, count, pixels, drawn, pixel_at); };
    switch (source.bit_count) {
        case 1:
            // The leftmost pixel is the most significant bit: x = 10 reads byte 1, bit 5.
            return read([&](int x) { return palette[(line[x >> 3] >> (7 - (x & 7))) & 1]; });
        case 4:
            // An even x takes the high nibble.
            return read([&](int x) { return palette[(x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4]; });
        case 8:
            return read([&](int x) { return palette[line[x]]; });
        case 16:
            // Each call gets its own MaskedRow, so the cache lasts one row; the lambda is mutable
            // because the cache updates.
            return read([&, masked = MaskedRow(source.channels)](int x) mutable {
                return masked(ReadU16(line + 2 * x));
            });
        case 24:
            return read([&](int x) {
                return 0xFF000000u | (uint32_t{line[3 * x + 2]} << 16) | (uint32_t{line[3 * x + 1]} << 8) |
                       line[3 * x];
            });
        case 32:
            return read([&, masked = MaskedRow(source.channels)](int x) mutable {
                return masked(ReadU32(line + 4 * x));
            });
        default:
            // No pixel is drawn for a depth without a reader here.
            std::fill_n(drawn, count, uint8_t{0});
    }
}
