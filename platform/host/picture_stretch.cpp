/*
 * Copies 32-bit pixel rows with an alpha mask ORed in, and stretches a source picture by nearest
 * pixel into a rectangle of a target picture. StretchPicture clips dest to the target, then
 * handles each target row in one of three ways: it repeats the row written just above, copies a
 * source row straight through CopyPictureRow when the widths match, or gathers pixels through a
 * table that gives the source column of each target column. That table is kept per thread and
 * reused by later calls on the same thread.
 */
#include "platform/host/picture_stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// memcpy reads a pixel at any byte alignment, because source rows need not be 4-byte aligned.
uint32_t LoadPixel(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// columns holds pixel indices into the row, so each one is scaled by 4 to get a byte offset.
void GatherRow(const uint8_t* in, const int32_t* columns, uint32_t* out, int count, uint32_t alpha_or) {
    for (int i = 0; i < count; ++i) out[i] = LoadPixel(in + 4 * static_cast<size_t>(columns[i])) | alpha_or;
}

}  // namespace

void CopyPictureRow(const uint8_t* in, uint32_t* out, int count, uint32_t alpha_or) {
    // A zero mask leaves the pixels unchanged, so the row becomes a single block copy.
    if (alpha_or == 0) {
        std::memcpy(out, in, static_cast<size_t>(count) * sizeof(uint32_t));
        return;
    }
    // Thirty-two pixels a step in one vector: the compiler does not vectorise this loop at -O2, and the
    // sanitizer builds check every access, so a few wide ones cost least there (a sixth of four-pixel
    // steps) and as much as four-pixel steps elsewhere.
    constexpr int kStep = 32;
    using Pixels = uint32_t __attribute__((vector_size(4 * kStep)));
    // Every lane of the vector holds alpha_or. For example, count 70 runs two 32-pixel steps and
    // then 6 single pixels in the tail loop.
    Pixels fill = {};
    fill |= alpha_or;
    int i = 0;
    for (; i + kStep <= count; i += kStep) {
        Pixels pixels;
        std::memcpy(&pixels, in + 4 * static_cast<size_t>(i), sizeof(pixels));
        pixels |= fill;
        std::memcpy(out + i, &pixels, sizeof(pixels));
    }
    for (; i < count; ++i) out[i] = LoadPixel(in + 4 * static_cast<size_t>(i)) | alpha_or;
}

bool StretchPicture(const StretchSource& source, const RECT& dest, const StretchTarget& target,
                    uint32_t alpha_or) {
    // The widths are worked out in 64 bits, so right - left cannot overflow for extreme
    // rectangles.
    const int64_t dest_width = static_cast<int64_t>(dest.right) - dest.left;
    const int64_t dest_height = static_cast<int64_t>(dest.bottom) - dest.top;
    // An empty or inverted dest is the only case that returns false.
    if (dest_width <= 0 || dest_height <= 0) return false;
    const int x0 = static_cast<int>(std::max<int64_t>(dest.left, 0));
    const int x1 = static_cast<int>(std::min<int64_t>(dest.right, target.width));
    const int y0 = static_cast<int>(std::max<int64_t>(dest.top, 0));
    const int y1 = static_cast<int>(std::min<int64_t>(dest.bottom, target.height));
    // A dest that lies wholly outside the target still counts as drawn: it returns true and writes
    // nothing.
    if (x0 >= x1 || y0 >= y1) return true;
    const int count = x1 - x0;
    // Only the widths are compared here; rows still go through the height scaling below.
    const bool unscaled = dest_width == source.width;
    // Per thread: the window stand-ins may present from more than one thread.
    thread_local std::vector<int32_t> columns;
    // The source column of target column x is (x - left) * source width / dest width. For example,
    // with source width 4, dest left -2 and right 6, target column 0 reads (0 + 2) * 4 / 8 = 1.
    if (!unscaled) {
        columns.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            columns[i] = static_cast<int32_t>((x0 + i - int64_t{dest.left}) * source.width / dest_width);
    }
    const uint32_t* previous = nullptr;
    int64_t previous_y = -1;
    for (int y = y0; y < y1; ++y) {
        // When dest is taller than the source, consecutive target rows map to the same source row.
        // For example, with source height 2 and dest height 4, rows 0 and 1 both read row 0, so
        // row 1 is copied from row 0.
        const int64_t source_y = (y - int64_t{dest.top}) * source.height / dest_height;
        uint32_t* out = target.pixels + static_cast<size_t>(y) * target.pitch + x0;
        // The row written just above already holds this source row with the mask applied, so it is
        // copied as it is.
        if (source_y == previous_y) {
            std::memcpy(out, previous, static_cast<size_t>(count) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* row = source.bytes + source_y * source.pitch_bytes;
        if (unscaled)
            CopyPictureRow(row + 4 * (x0 - int64_t{dest.left}), out, count, alpha_or);
        else
            GatherRow(row, columns.data(), out, count, alpha_or);
        // previous points into the target, so a repeat copies pixels that have already been
        // converted.
        previous = out;
        previous_y = source_y;
    }
    return true;
}
