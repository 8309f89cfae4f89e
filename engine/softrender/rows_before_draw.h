// The rows a kernel reads from a source or a blend image, as they are before the kernel draws. A surface
// drawn onto itself (a view of the destination's own pixels, or the destination as its own blend image)
// would otherwise show pixels that the same draw has already written, in whatever order the walk takes,
// and its row copies would run over overlapping memory. Rows that lie in the destination's pixel memory
// are therefore copied first; any other rows are read where they are, at no cost.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/softrender/mem_img.h"
#include "engine/softrender/span_walkers.h"

namespace softrender {

class RowsBeforeDraw {
  public:
    // `rows` rows of `rowBytes` bytes from `pixels`, `pitch` bytes apart; null pixels stand for no rows.
    RowsBeforeDraw(const uint8_t* pixels, ptrdiff_t pitch, int64_t rowBytes, int64_t rows,
                   const MEMIMG* dest);
    ~RowsBeforeDraw();
    RowsBeforeDraw(const RowsBeforeDraw&) = delete;
    RowsBeforeDraw& operator=(const RowsBeforeDraw&) = delete;

    // False when the rows needed a copy and there was no memory for it: the kernel then draws nothing.
    bool Ready() const { return pixels_ != nullptr || !wanted_; }
    const uint8_t* Pixels() const { return pixels_; }
    ptrdiff_t Pitch() const { return pitch_; }

  private:
    const uint8_t* pixels_;
    ptrdiff_t pitch_;
    bool wanted_;
    uint8_t* copy_ = nullptr;
};

// A source view's texels, and a blend image's bytes at the same positions, as they are before the draw:
// what the turned and triangle walks read anywhere in the view. The blend image must cover the view.
class TexelsBeforeDraw {
  public:
    TexelsBeforeDraw(const MEMIMG* source, const MEMIMG* blendImage, const MEMIMG* dest);
    bool Ready() const { return source_.Ready() && blend_.Ready(); }
    TexelSource Texels() const;

  private:
    const MEMIMG* view_;
    RowsBeforeDraw source_, blend_;
};

}  // namespace softrender
