#include "engine/graphics/filters/filter_geometry.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// A partner moved right, held at INT_MAX: that far right it is outside every graphic all the same.
int MovedRight(int value, int64_t by) {
    return int(std::min<int64_t>(value + by, INT_MAX));
}

// A negative coordinate moves itself to 0 and the two partner coordinates right by the same amount.
void ShiftToZero(int& coordinate, int& partner1, int& partner2) {
    if (coordinate >= 0) return;
    partner1 = MovedRight(partner1, -int64_t{coordinate});
    partner2 = MovedRight(partner2, -int64_t{coordinate});
    coordinate = 0;
}

// Result extent along one axis: the source extent [low, high) fitted into room pixels of the destination,
// scaled down by downScale when it is not 0; high is cut to what is used.
int FitExtent(int low, int& high, int room, int downScale) {
    if (downScale == 0) {
        high = std::min(high, low + room);
        return high - low;
    }
    int extent = std::min((high - low) / downScale, room);
    high = std::min(high, low + extent * downScale);
    return extent;
}

}  // namespace

int CheckFilterKind(int blendFlag, int kind) {
    int last = blendFlag ? 16 : 9;
    return kind >= 0 && kind <= last ? 0 : -1;
}

float FilterBlendRatio(int ratio) {
    return float(std::clamp(ratio, 0, 255) / 255.0);
}

int ClipFilterRectangle(GraphicFilterContext* c, const FilterGraphicSizes& sizes, int downScale) {
    if (c->x2 <= c->x1 || c->y2 <= c->y1) return -1;
    ShiftToZero(c->x1, c->blendX, c->destinationX);
    ShiftToZero(c->y1, c->blendY, c->destinationY);
    ShiftToZero(c->destinationX, c->blendX, c->x1);
    ShiftToZero(c->destinationY, c->blendY, c->y1);
    // The blend rectangle must lie inside the blend graphic as well.
    if (c->blendFlag) {
        ShiftToZero(c->blendX, c->x1, c->destinationX);
        ShiftToZero(c->blendY, c->y1, c->destinationY);
    }
    if (c->x2 <= c->x1 || c->y2 <= c->y1) return 0;
    c->x2 = std::min(c->x2, sizes.sourceWidth);
    c->y2 = std::min(c->y2, sizes.sourceHeight);
    if (c->x1 >= sizes.sourceWidth || c->y1 >= sizes.sourceHeight || c->x2 - c->x1 < 1 || c->y2 - c->y1 < 1)
        return 0;
    if (c->destinationX >= sizes.destinationWidth || c->destinationY >= sizes.destinationHeight) return 0;
    if (c->blendFlag) {
        if (c->blendX >= sizes.blendWidth || c->blendY >= sizes.blendHeight) return 0;
        c->x2 = std::min(c->x2, c->x1 + sizes.blendWidth - c->blendX);
        c->y2 = std::min(c->y2, c->y1 + sizes.blendHeight - c->blendY);
    }
    c->resultWidth = FitExtent(c->x1, c->x2, sizes.destinationWidth - c->destinationX, downScale);
    c->resultHeight = FitExtent(c->y1, c->y2, sizes.destinationHeight - c->destinationY, downScale);
    return c->resultWidth >= 1 && c->resultHeight >= 1 ? 1 : 0;
}

namespace {
int64_t bandPixels = kFilterBandPixels;
}  // namespace

int64_t FilterBandPixels() {
    return bandPixels;
}

void SetFilterBandPixelsForTests(int64_t pixels) {
    bandPixels = pixels > 0 ? pixels : kFilterBandPixels;
}

std::vector<FilterBand> FilterBands(const GraphicFilterContext& c, int downScale, int margin,
                                    int64_t bandPixels) {
    const int scale = std::max(downScale, 1);
    const int64_t sourcePerResultRow = int64_t(c.x2 - c.x1) * scale;
    // A band is at least as high as its margin, so that the margin it reads lies within the band before it.
    const int rowsPerBand = int(
        std::clamp<int64_t>(std::max<int64_t>(bandPixels / sourcePerResultRow, margin), 1, c.resultHeight));
    const int sourceHeight = c.y2 - c.y1;
    std::vector<FilterBand> bands;
    for (int top = 0; top < c.resultHeight; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, c.resultHeight - top);
        const int first = std::max(top * scale - margin, 0);
        const int last = std::min((top + rows) * scale + margin, sourceHeight);
        bands.push_back(FilterBand{top, rows, first, last - first});
    }
    return bands;
}

GraphicFilterContext BandContext(const GraphicFilterContext& c, const FilterBand& band) {
    GraphicFilterContext b = c;
    b.y1 = c.y1 + band.sourceTop;
    b.y2 = b.y1 + band.sourceRows;
    b.blendY = c.blendY + band.sourceTop;
    // A band that reads rows above its result (a blur's margin) filters them into its image too.
    const bool sameRows = c.resultHeight == c.y2 - c.y1;
    const int above = sameRows ? band.resultTop - band.sourceTop : 0;
    b.destinationY = c.destinationY + band.resultTop - above;
    b.resultHeight = sameRows ? band.sourceRows : band.resultRows;
    b.writeTop = above;
    b.writeRows = band.resultRows;
    return b;
}

namespace {

bool Meet(const BlockRect& a, const BlockRect& b) {
    return a.block != nullptr && a.block == b.block && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool BandsReadBeforeWritten(const std::vector<BandAccess>& bands) {
    for (size_t k = 0; k < bands.size(); ++k)
        for (size_t later = k + 2; later < bands.size(); ++later)
            for (const BlockRect& read : bands[later].reads)
                if (Meet(bands[k].writes, read)) return false;
    return true;
}
