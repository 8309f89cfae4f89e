// A device-independent bitmap as the DIB blits read it: header (BITMAPINFOHEADER and its longer
// versions, or BITMAPCOREHEADER), palette or masks, and the caller's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi32.h"

// A 16- or 32-bit source's channel: its mask with the shift and width of the mask's lowest run of bits,
// found once for every pixel. A mask whose bits lie within 8 bits of its lowest one also keeps the 8-bit
// value of every value it can read.
struct DibChannel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    bool looked_up = false;
    uint8_t widened[256] = {};
};

struct DibSource {
    int width = 0;
    int height = 0;  // rows of the whole bitmap
    bool top_down = false;
    int bit_count = 0;
    DibChannel channels[3];         // red, green, blue (16 and 32 bits)
    std::vector<uint32_t> palette;  // 0xFFRRGGBB
    const uint8_t* bits = nullptr;
    size_t pitch = 0;  // bytes per row of the caller's data
    // RLE bitmaps are unpacked to one palette index per pixel (bottom-up rows, like the data); pixels the
    // data skips are not drawn.
    std::vector<uint8_t> unpacked;
    std::vector<uint8_t> drawn;
    bool rle = false;
};

// False (nothing to draw) for a header this code can't read, a bad size, DIB_PAL_COLORS or broken RLE
// bounds.
bool ReadDibSource(const BITMAPINFO* info, const void* bits, UINT usage, DibSource* source);

// The pixels at columns[0] to columns[count - 1] (-1: none) of the row'th row of the caller's data (rows
// in memory order), as 0xFFRRGGBB; drawn[i] is 0 for no column and for a pixel the data leaves out
// (skipped by RLE), and pixels[i] is then left alone.
void DibSourceRow(const DibSource& source, int row, const int* columns, int count, uint32_t* pixels,
                  uint8_t* drawn);

// Widens a channel value of `width` bits to 8 bits by repeating its top bits.
uint32_t WidenChannel(uint32_t value, int width);
// The shift and width of a contiguous mask.
void MaskShiftWidth(uint32_t mask, int* shift, int* width);
