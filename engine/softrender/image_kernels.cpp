/*
 * Draws a source image 1:1 onto a destination. The steps are: prepare the call, clip it to the
 * destination, choose the run-table walker or the row walker, fill in the blit geometry, run it,
 * and mark the destination drawn.
 */
#include "engine/softrender/image_kernels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/softrender/image_call.h"
#include "engine/softrender/image_dispatch.h"
#include "engine/softrender/kernel_clip.h"
#include "engine/softrender/rows_before_draw.h"

using namespace softrender;

namespace {

// Builds one flag per leaf of the row-blit table by instantiating ImageOp with that leaf's rule,
// opaque rule, depth and source kind. This happens at compile time.
template <size_t... I>
constexpr std::array<bool, sizeof...(I)> RowsBeatRunsFlags(std::index_sequence<I...>) {
    constexpr const ImageLeafTable& t = kImageLeaves<Walker::RowBlit>;
    return {ImageOp<t.leaves[I].rule, t.leaves[I].opaque, t.leaves[I].depth,
                    t.leaves[I].source>::RowsBeatRuns()...};
}

constexpr auto kRowsBeatRuns =
    RowsBeatRunsFlags(std::make_index_sequence<kImageLeaves<Walker::RowBlit>.count>{});

// Whether the row loop of a key draws the run table's pixels faster than the run table's walk.
bool RowsBeatRuns(size_t key) {
    const uint16_t leaf = kImageLeaves<Walker::RowBlit>.index[key];
    // A key without a leaf counts as rows not being faster.
    return leaf != kNoImageLeaf && kRowsBeatRuns[leaf];
}

}  // namespace

void SoftDrawImage(MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                   const MEMIMG* blendImage) {
    ImageCall call;
    if (!PrepareImageCall(dest, source, transparentFlag, blendImage, &call)) return;
    PixelClip clip;
    if (!KernelClip(dest, &clip)) return;
    // Example: x = -10, a source 50 wide and a clip of 0..640 give left 0, right 40, w = 40 and sx
    // = 10.
    const int64_t left = std::max<int64_t>(x, clip.left), top = std::max<int64_t>(y, clip.top);
    // The sums are done in 64 bits so that x + width cannot overflow.
    const int64_t right = std::min<int64_t>(int64_t(x) + source->width, clip.right);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + source->height, clip.bottom);
    if (left >= right || top >= bottom) return;
    const int32_t w = int32_t(right - left), h = int32_t(bottom - top);
    const int64_t sx = left - x, sy = top - y;

    const MemImgBase* sb = source->base;
    // The run table is used only for transparent flag 1, and only for an unclipped draw of a
    // source that spans its whole base. Even then it is skipped when this key's row loop is
    // faster.
    const bool fast = transparentFlag == 1 && MemImgRunTableUsable(sb) && w == source->width &&
                      h == source->height && source->width == sb->width && source->height == sb->height &&
                      !RowsBeatRuns(call.key);
    const ImageWalkFn<Walker::RowBlit> fn =
        fast ? FindImageWalk<Walker::RunBlit>(call.key) : FindImageWalk<Walker::RowBlit>(call.key);
    if (fn == nullptr) return;

    const int32_t dstBytes = dest->base->pixelBytes;
    BlitGeometry g;
    g.dst = dest->pixels + top * dest->base->pitch + left * dstBytes;
    g.dstPitch = dest->base->pitch;
    g.dstBytes = dstBytes;
    g.src = source->pixels + sy * sb->pitch + sx * sb->pixelBytes;
    g.srcPitch = sb->pitch;
    g.srcBytes = sb->pixelBytes;
    // The blend image has one byte per pixel, so sx is added without being multiplied.
    g.blend = blendImage ? blendImage->pixels + sy * blendImage->base->pitch + sx : nullptr;
    g.blendPitch = blendImage ? blendImage->base->pitch : 0;
    g.width = w;
    g.height = h;
    g.runs = sb->runTable;
    const RowsBeforeDraw src(g.src, g.srcPitch, int64_t(w) * g.srcBytes, h, dest);
    const RowsBeforeDraw blend(g.blend, g.blendPitch, w, h, dest);
    // The source and blend rows go through RowsBeforeDraw. If either is not ready the draw is
    // dropped; otherwise the walker uses the pixels and pitch that it supplies.
    if (!src.Ready() || !blend.Ready()) return;
    g.src = src.Pixels(), g.srcPitch = src.Pitch();
    g.blend = blend.Pixels(), g.blendPitch = blend.Pitch();
    fn(call.args, g);
    MarkMemImgDrawn(dest->base);
}
