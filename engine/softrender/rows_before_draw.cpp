/*
 * Source and blend rows are snapshotted before a draw. RowSpan turns a block of strided rows into
 * one address range, and InDestination tests that range against the destination's whole pixel
 * block. Only overlapping rows are copied into a SoftAlloc buffer, packed at a pitch of rowBytes.
 * TexelsBeforeDraw builds one snapshot for the source view and one for the blend image, whose rows
 * are source-width bytes. Texels then hands the walker either the copies or the originals, with
 * the view's size in fixed point.
 */
#include "engine/softrender/rows_before_draw.h"

#include <algorithm>
#include <cstring>

#include "engine/softrender/soft_memory.h"

namespace softrender {

namespace {

// The byte range [first, last) as addresses, so that ranges of unrelated blocks compare too.
struct ByteSpan {
    uintptr_t first, last;
};

// A negative pitch puts the last row below the first. For example, with pitch -100 and 3 rows,
// lastRow is start - 200 and the span is [start - 200, start + rowBytes).
ByteSpan RowSpan(const uint8_t* pixels, ptrdiff_t pitch, int64_t rowBytes, int64_t rows) {
    const intptr_t start = reinterpret_cast<intptr_t>(pixels);
    const intptr_t lastRow = start + static_cast<intptr_t>((rows - 1) * pitch);
    return {uintptr_t(std::min(start, lastRow)), uintptr_t(std::max(start, lastRow) + rowBytes)};
}

bool InDestination(const ByteSpan& rows, const MEMIMG* dest) {
    const MemImgBase* base = dest->base;
    const ByteSpan drawn = RowSpan(base->pixels, base->pitch, int64_t(base->width) * base->pixelBytes,
                                   std::max<int64_t>(base->height, 1));
    // Half-open ranges overlap when each starts before the other ends.
    return rows.first < drawn.last && drawn.first < rows.last;
}

}  // namespace

RowsBeforeDraw::RowsBeforeDraw(const uint8_t* pixels, ptrdiff_t pitch, int64_t rowBytes, int64_t rows,
                               const MEMIMG* dest)
    : pixels_(pixels), pitch_(pitch), wanted_(false) {
    if (pixels == nullptr || rowBytes < 1 || rows < 1) return;
    if (!InDestination(RowSpan(pixels, pitch, rowBytes, rows), dest)) return;
    wanted_ = true;
    copy_ = static_cast<uint8_t*>(SoftAlloc(rowBytes * rows));
    // Pixels and pitch are switched to the copy before the null check. A failed allocation
    // therefore leaves pixels_ null while wanted_ is true, so Ready reports false.
    pixels_ = copy_;
    pitch_ = static_cast<ptrdiff_t>(rowBytes);
    if (copy_ == nullptr) return;
    for (int64_t y = 0; y < rows; ++y)
        std::memcpy(copy_ + y * rowBytes, pixels + y * pitch, static_cast<size_t>(rowBytes));
}

RowsBeforeDraw::~RowsBeforeDraw() {
    // copy_ stays null when no copy was wanted.
    SoftFree(copy_);
}

TexelsBeforeDraw::TexelsBeforeDraw(const MEMIMG* source, const MEMIMG* blendImage, const MEMIMG* dest)
    : view_(source),
      source_(source->pixels, source->base->pitch, int64_t(source->width) * source->base->pixelBytes,
              source->height, dest),
      blend_(blendImage ? blendImage->pixels : nullptr, blendImage ? blendImage->base->pitch : 0,
             source->width, source->height, dest) {}

TexelSource TexelsBeforeDraw::Texels() const {
    return {source_.Pixels(),
            source_.Pitch(),
            view_->base->pixelBytes,
            blend_.Pixels(),
            blend_.Pitch(),
            int64_t(view_->width) << kFixedShift,
            int64_t(view_->height) << kFixedShift};
}

}  // namespace softrender
