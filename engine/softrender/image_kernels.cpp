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

// Which walk draws a leaf's pixels faster: the run table, whose runs are skipped or drawn whole; the lane
// rows of an alpha copy, which skip and copy whole steps and mix soft edges four pixels at a time; or, for
// the lane rows of a key copy, the rows unless the source's runs are long.
enum class FasterWalk : uint8_t { kRunTable, kRows, kRowsUnlessRunsAreLong };

template <size_t... I>
constexpr std::array<FasterWalk, sizeof...(I)> FasterWalks(std::index_sequence<I...>) {
    constexpr const ImageLeafTable& t = kImageLeaves<Walker::RowBlit>;
    constexpr auto of = [](const auto& leaf, bool rowsBeatRuns) {
        if (!rowsBeatRuns) return FasterWalk::kRunTable;
        return leaf.rule.combine == Combine::StoreWhole ? FasterWalk::kRowsUnlessRunsAreLong
                                                        : FasterWalk::kRows;
    };
    return {of(t.leaves[I], ImageOp<t.leaves[I].rule, t.leaves[I].opaque, t.leaves[I].depth,
                                    t.leaves[I].source>::RowsBeatRuns())...};
}

constexpr auto kFasterWalks = FasterWalks(std::make_index_sequence<kImageLeaves<Walker::RowBlit>.count>{});

// Runs of this many bytes on average (a sprite's clear surround and solid body) are skipped or copied
// whole faster than the key copy's lane rows test their 32-byte steps; shorter ones (scattered keys) are
// not. Measured on runs of random lengths, the two walks take the same time at about 9 pixels of 32 bits
// and 20 of 16 bits; a 16-bit sprite's runs (16 pixels on average) go as fast either way.
constexpr int64_t kLongRunBytes = 40;

bool HasLongRuns(const MemImgBase* base) {
    return base->runTableRuns * kLongRunBytes <= int64_t{base->width} * base->height * base->pixelBytes;
}

// Whether the row loop of a key draws the run table's pixels of this base faster than the run table's
// walk.
bool RowsBeatRuns(size_t key, const MemImgBase* base) {
    const uint16_t leaf = kImageLeaves<Walker::RowBlit>.index[key];
    if (leaf == kNoImageLeaf) return false;
    switch (kFasterWalks[leaf]) {
        case FasterWalk::kRunTable:
            return false;
        case FasterWalk::kRows:
            return true;
        case FasterWalk::kRowsUnlessRunsAreLong:
            return !HasLongRuns(base);
    }
    return false;
}

// A prepared 1:1 draw: its rule, the clipped rectangle and where it starts in the source.
struct ImageDraw {
    ImageCall call;
    int64_t left, top;
    int32_t width, height;
    int64_t sx, sy;
};

bool PrepareImageDraw(const MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                      const MEMIMG* blendImage, ImageDraw* draw) {
    if (!PrepareImageCall(dest, source, transparentFlag, blendImage, &draw->call)) return false;
    PixelClip clip;
    if (!KernelClip(dest, &clip)) return false;
    draw->left = std::max<int64_t>(x, clip.left);
    draw->top = std::max<int64_t>(y, clip.top);
    const int64_t right = std::min<int64_t>(int64_t(x) + source->width, clip.right);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + source->height, clip.bottom);
    if (draw->left >= right || draw->top >= bottom) return false;
    draw->width = int32_t(right - draw->left);
    draw->height = int32_t(bottom - draw->top);
    draw->sx = draw->left - x;
    draw->sy = draw->top - y;
    return true;
}

// The run table stands for the draw: the whole of its base, unclipped, under the transparent flag 1.
bool RunTableCovers(const ImageDraw& draw, const MEMIMG* source, int transparentFlag) {
    const MemImgBase* sb = source->base;
    return transparentFlag == 1 && MemImgRunTableUsable(sb) && draw.width == source->width &&
           draw.height == source->height && source->width == sb->width && source->height == sb->height;
}

SoftImageWalk WalkOf(const ImageDraw& draw, const MEMIMG* source, int transparentFlag) {
    return RunTableCovers(draw, source, transparentFlag) && !RowsBeatRuns(draw.call.key, source->base)
               ? SoftImageWalk::kRunTable
               : SoftImageWalk::kRows;
}

void DrawThrough(MEMIMG* dest, const MEMIMG* source, const MEMIMG* blendImage, const ImageDraw& draw,
                 SoftImageWalk walk) {
    const ImageWalkFn<Walker::RowBlit> fn = walk == SoftImageWalk::kRunTable
                                                ? FindImageWalk<Walker::RunBlit>(draw.call.key)
                                                : FindImageWalk<Walker::RowBlit>(draw.call.key);
    if (fn == nullptr) return;
    const MemImgBase* sb = source->base;
    const int32_t dstBytes = dest->base->pixelBytes;
    BlitGeometry g;
    g.dst = dest->pixels + draw.top * dest->base->pitch + draw.left * dstBytes;
    g.dstPitch = dest->base->pitch;
    g.dstBytes = dstBytes;
    g.src = source->pixels + draw.sy * sb->pitch + draw.sx * sb->pixelBytes;
    g.srcPitch = sb->pitch;
    g.srcBytes = sb->pixelBytes;
    g.blend = blendImage ? blendImage->pixels + draw.sy * blendImage->base->pitch + draw.sx : nullptr;
    g.blendPitch = blendImage ? blendImage->base->pitch : 0;
    g.width = draw.width;
    g.height = draw.height;
    g.runs = sb->runTable;
    const RowsBeforeDraw src(g.src, g.srcPitch, int64_t(draw.width) * g.srcBytes, draw.height, dest);
    const RowsBeforeDraw blend(g.blend, g.blendPitch, draw.width, draw.height, dest);
    if (!src.Ready() || !blend.Ready()) return;
    g.src = src.Pixels(), g.srcPitch = src.Pitch();
    g.blend = blend.Pixels(), g.blendPitch = blend.Pitch();
    fn(draw.call.args, g);
    MarkMemImgDrawn(dest->base);
}

}  // namespace

void SoftDrawImage(MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                   const MEMIMG* blendImage) {
    ImageDraw draw;
    if (!PrepareImageDraw(dest, source, x, y, transparentFlag, blendImage, &draw)) return;
    DrawThrough(dest, source, blendImage, draw, WalkOf(draw, source, transparentFlag));
}

SoftImageWalk ChosenImageWalk(const MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                              const MEMIMG* blendImage) {
    ImageDraw draw;
    if (!PrepareImageDraw(dest, source, x, y, transparentFlag, blendImage, &draw))
        return SoftImageWalk::kRows;
    return WalkOf(draw, source, transparentFlag);
}

void SoftDrawImageWalking(MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                          const MEMIMG* blendImage, SoftImageWalk walk) {
    ImageDraw draw;
    if (!PrepareImageDraw(dest, source, x, y, transparentFlag, blendImage, &draw)) return;
    if (!RunTableCovers(draw, source, transparentFlag)) walk = SoftImageWalk::kRows;
    DrawThrough(dest, source, blendImage, draw, walk);
}
