// The checks and clipping of a filter run: kinds, blend ratio, the source rectangle against the source,
// blend and destination graphics, and the size of the result; and the bands in which the processor path
// filters a large rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/filters/graphic_filter_context.h"

struct FilterGraphicSizes {
    int sourceWidth, sourceHeight;
    int blendWidth, blendHeight;  // used with the blend flag
    int destinationWidth, destinationHeight;
};

// 0 when blendFlag and kind name a filter (0-9) or a blend (0-16), else -1.
int CheckFilterKind(int blendFlag, int kind);
// The blend ratio 0-255 (clamped) as 0.0-1.0.
float FilterBlendRatio(int ratio);
// Clips the context's rectangle and positions and sets the result size. downScale is the down-scale
// factor of kind 2 without blending, else 0. Returns -1 for an empty rectangle as given, 0 when nothing
// is left after clipping, 1 when there is something to filter.
int ClipFilterRectangle(GraphicFilterContext* context, const FilterGraphicSizes& sizes, int downScale);

// The processor path filters a band of rows at a time, so that each of its work images holds about this
// many pixels whatever the rectangle's size (a band is at least one result row).
inline constexpr int64_t kFilterBandPixels = int64_t{1} << 20;
// The band size in use: kFilterBandPixels, or what a test set to cut small rectangles into many bands
// (0 puts kFilterBandPixels back).
int64_t FilterBandPixels();
void SetFilterBandPixelsForTests(int64_t pixels);
// Rows a Gaussian blur reads beyond a band on each side: at least its reach (30 pixels for 32 taps).
inline constexpr int kGaussBandMargin = 32;

// A band: the result rows it writes, and the rows of the clipped source rectangle it reads (counted from
// the rectangle's top row), its margin included.
struct FilterBand {
    int resultTop, resultRows;
    int sourceTop, sourceRows;
};

// Bands covering the context's result from top to bottom, each reading about bandPixels source pixels
// and at least `margin` result rows; every result row reads downScale source rows (1 without a
// down-scale), and a band reads `margin` rows more on each side as far as the rectangle goes.
std::vector<FilterBand> FilterBands(const GraphicFilterContext& context, int downScale, int margin,
                                    int64_t bandPixels);
// The context of one band: its source and blend rows, its result rows at their place in the destination,
// and the rows of its result image that are written.
GraphicFilterContext BandContext(const GraphicFilterContext& context, const FilterBand& band);

// A rectangle in the pixels of an image block (graphics that share a block share pixels).
struct BlockRect {
    const void* block;
    int64_t left, top, right, bottom;
};
// What one band reads (the source and, when blending, the blend rectangle) and writes.
struct BandAccess {
    BlockRect reads[2];
    BlockRect writes;
};
// Bands are filtered in order, each written once the band after it has been read: true when no band
// writes where a band after that one still reads.
bool BandsReadBeforeWritten(const std::vector<BandAccess>& bands);
