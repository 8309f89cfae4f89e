/*
 * Tests the rectangle arithmetic that prepares a filter run. CheckFilterKind and FilterBlendRatio
 * validate the kind and scale the ratio. ClipFilterRectangle moves partner coordinates when a
 * corner is negative, then clips against the source, blend and destination sizes (given in that
 * order in FilterGraphicSizes) and against a down-scale factor. It fills resultWidth and
 * resultHeight and returns -1, 0 or 1. FilterBands then splits the result rows into bands within a
 * pixel budget, and BandContext turns one band into its own context.
 */
#include "engine/graphics/filters/filter_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Fields not named stay zero through value-initialisation, resultWidth and resultHeight included,
// so each test sees only what ClipFilterRectangle computes.
GraphicFilterContext Rectangle(int x1, int y1, int x2, int y2, int blendX = 0, int blendY = 0,
                               int destinationX = 0, int destinationY = 0, int blendFlag = 0) {
    GraphicFilterContext c{};
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.blendX = blendX, c.blendY = blendY;
    c.destinationX = destinationX, c.destinationY = destinationY;
    c.blendFlag = blendFlag;
    return c;
}

// Without the blend flag, kinds 0 to 9 are accepted; with it, kinds up to 16. Anything beyond, or
// negative, gives -1.
TEST(FilterGeometry, KindsAndRatio) {
    struct Case {
        int blendFlag, kind, result;
    };
    for (Case c : {Case{0, 0, 0}, Case{0, 9, 0}, Case{0, 10, -1}, Case{0, -1, -1}, Case{1, 16, 0},
                   Case{1, 17, -1}, Case{1, 1, 0}})
        EXPECT_EQ(CheckFilterKind(c.blendFlag, c.kind), c.result) << c.blendFlag << " " << c.kind;
    // The ratio is clamped to 0..255 and divided by 255: 300 gives 1, -1 gives 0, and 51 gives
    // 0.2.
    EXPECT_FLOAT_EQ(FilterBlendRatio(300), 1.0f);
    EXPECT_FLOAT_EQ(FilterBlendRatio(-1), 0.0f);
    EXPECT_FLOAT_EQ(FilterBlendRatio(51), 0.2f);
}

TEST(FilterGeometry, NegativeCornersMoveTheirPartners) {
    const FilterGraphicSizes sizes{40, 30, 40, 30, 40, 30};
    // x1 of -5 is raised to 0, and the destination and blend x move by the same 5 (1 to 6, 2 to
    // 7). The width is 20 - 0 = 20.
    GraphicFilterContext c = Rectangle(-5, 0, 20, 10, 2, 3, 1, 0, 1);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.x1, 0);
    EXPECT_EQ(c.destinationX, 6);
    EXPECT_EQ(c.blendX, 7);
    EXPECT_EQ(c.resultWidth, 20);

    // A destination at (-5, -2) moves the source corner to (8, 6) and the blend to (5, 2). This
    // leaves 20 - 8 = 12 columns and 10 - 6 = 4 rows.
    c = Rectangle(3, 4, 20, 10, 0, 0, -5, -2, 1);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.x1, 8);
    EXPECT_EQ(c.y1, 6);
    EXPECT_EQ(c.blendX, 5);
    EXPECT_EQ(c.blendY, 2);
    EXPECT_EQ(c.destinationX, 0);
    EXPECT_EQ(c.resultWidth, 12);
    EXPECT_EQ(c.resultHeight, 4);
}

// Corners at the ends of the int range move their partners without overflow: a partner pushed past
// INT_MAX is held there, outside every graphic, and nothing is left to filter.
TEST(FilterGeometry, PartnersMovedPastTheIntRangeAreHeldThere) {
    const FilterGraphicSizes sizes{40, 30, 40, 30, 40, 30};
    // Each case has a partner near INT_MIN or INT_MAX. After clipping, every coordinate must be
    // non-negative and the result 0.
    const GraphicFilterContext cases[] = {
        Rectangle(0, 0, 20, 10, INT_MAX - 5, 0, INT_MIN + 1, 0, 1),
        Rectangle(INT_MIN, 0, 20, 10, 3, 0, INT_MAX, 0, 1),
        Rectangle(0, INT_MIN + 1, 20, 10, 0, INT_MAX, 0, 5, 1),
        Rectangle(0, 0, 20, 10, INT_MIN, INT_MIN, 0, 0, 1),
    };
    for (GraphicFilterContext c : cases) {
        EXPECT_EQ(ClipFilterRectangle(&c, sizes, 0), 0);
        for (int v : {c.x1, c.y1, c.blendX, c.blendY, c.destinationX, c.destinationY}) EXPECT_GE(v, 0);
    }
}

// The blend rectangle stays inside the blend graphic.
TEST(FilterGeometry, BlendRectangleIsClippedToTheBlendGraphic) {
    const FilterGraphicSizes sizes{40, 30, 10, 8, 40, 30};
    // Blend x of -3 shifts everything by 3. The 10 x 8 blend graphic then limits x2 to 3 + 10 = 13
    // and y2 to 8, so the result is 10 x 8.
    GraphicFilterContext c = Rectangle(0, 0, 20, 20, -3, 0, 0, 0, 1);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.blendX, 0);
    EXPECT_EQ(c.x1, 3);
    EXPECT_EQ(c.destinationX, 3);
    EXPECT_EQ(c.x2, 13);
    EXPECT_EQ(c.y2, 8);
    EXPECT_EQ(c.resultWidth, 10);
    EXPECT_EQ(c.resultHeight, 8);

    // The blend starts at (6, 2) in a 10 x 8 graphic, leaving 4 columns and 6 rows.
    c = Rectangle(0, 0, 20, 20, 6, 2, 0, 0, 1);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.resultWidth, 4);
    EXPECT_EQ(c.resultHeight, 6);

    // Blend x equal to the blend graphic's width leaves nothing to filter.
    c = Rectangle(0, 0, 20, 20, 10, 0, 0, 0, 1);
    EXPECT_EQ(ClipFilterRectangle(&c, sizes, 0), 0);
    // Without the blend flag the blend graphic plays no part.
    c = Rectangle(0, 0, 20, 20, 10, 0, 0, 0, 0);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.resultWidth, 20);
}

TEST(FilterGeometry, EmptyOrOutsideRectangles) {
    // Source 16 x 16, destination 8 x 8. An empty or inverted rectangle gives -1. A rectangle
    // wholly outside the source, or a destination starting at 8, gives 0. A destination at (7, 7)
    // still gives one pixel and 1.
    const FilterGraphicSizes sizes{16, 16, 16, 16, 8, 8};
    struct Case {
        int x1, y1, x2, y2, destinationX, destinationY, result;
    };
    for (Case c : {Case{5, 0, 5, 4, 0, 0, -1}, Case{0, 3, 4, 2, 0, 0, -1}, Case{-8, 0, -2, 4, 0, 0, 0},
                   Case{16, 0, 20, 4, 0, 0, 0}, Case{0, 0, 4, 4, 8, 0, 0}, Case{0, 0, 4, 4, 0, 8, 0},
                   Case{0, 0, 4, 4, 7, 7, 1}}) {
        GraphicFilterContext context =
            Rectangle(c.x1, c.y1, c.x2, c.y2, 0, 0, c.destinationX, c.destinationY);
        EXPECT_EQ(ClipFilterRectangle(&context, sizes, 0), c.result)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " at " << c.destinationX;
    }
    // A 30 x 30 rectangle placed at (5, 6) in the 8 x 8 destination keeps 3 x 2, and x2 and y2
    // shrink to match.
    GraphicFilterContext c = Rectangle(0, 0, 30, 30, 0, 0, 5, 6);
    ASSERT_EQ(ClipFilterRectangle(&c, sizes, 0), 1);
    EXPECT_EQ(c.resultWidth, 3);
    EXPECT_EQ(c.resultHeight, 2);
    EXPECT_EQ(c.x2, 3);
    EXPECT_EQ(c.y2, 2);
}

TEST(FilterGeometry, DownScaleResultFitsTheDestination) {
    struct Case {
        int width, height, factor, destination, resultWidth, resultHeight, x2;
    };
    // The source is trimmed to whole multiples of the factor. 10 / 4 gives 2 result columns and x2
    // = 8; a 5-wide destination at factor 2 keeps 5 and x2 = 10. A 3 x 3 source at factor 4 leaves
    // no result, so the call returns 0.
    for (Case c : {Case{10, 10, 4, 64, 2, 2, 8}, Case{16, 9, 2, 64, 8, 4, 16}, Case{64, 64, 8, 64, 8, 8, 64},
                   Case{40, 40, 2, 5, 5, 5, 10}, Case{3, 3, 4, 64, 0, 0, 0}}) {
        FilterGraphicSizes sizes{c.width, c.height, 0, 0, c.destination, c.destination};
        GraphicFilterContext context = Rectangle(0, 0, c.width, c.height);
        int result = ClipFilterRectangle(&context, sizes, c.factor);
        EXPECT_EQ(result, c.resultWidth > 0 ? 1 : 0) << c.width << "/" << c.factor;
        if (result != 1) continue;
        EXPECT_EQ(context.resultWidth, c.resultWidth) << c.width << "/" << c.factor;
        EXPECT_EQ(context.resultHeight, c.resultHeight) << c.height << "/" << c.factor;
        EXPECT_EQ(context.x2, c.x2);
    }
}

}  // namespace

// Bands cover the result top to bottom once; each reads its own rows (times the down-scale) with the margin
// on each side cut at the rectangle, holds about the budget's pixels, and is never lower than one row or
// than its margin.
TEST(FilterGeometry, BandsCoverTheResultOnceWithinTheBudget) {
    // Rows per band come from the budget divided by the width, with a minimum of one row and of
    // the margin. 4800 / 48 gives 100 rows. 480 / 48 gives 10, raised to the margin of 32. A
    // down-scale by 4 gives 25 result rows, which read 100 source rows. 70000 columns exceed the
    // budget of 1024, so each band takes 1 row. A budget larger than the rectangle takes all 7
    // rows in one band.
    struct Case {
        int width, height, downScale, margin;
        int64_t budget;
        int rowsPerBand;
    };
    for (const Case& k :
         {Case{48, 1000, 0, 0, 4800, 100}, Case{48, 1000, 0, 32, 480, 32}, Case{48, 1000, 4, 0, 4800, 25},
          Case{70000, 3, 0, 0, 1024, 1}, Case{10, 7, 0, 32, 1 << 20, 7}}) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        // The rectangle starts at y = 10, but band rows are counted from the rectangle's top, so
        // sourceTop is compared without that offset.
        GraphicFilterContext c = Rectangle(0, 10, k.width, 10 + k.height);
        c.resultWidth = k.downScale ? k.width / k.downScale : k.width;
        c.resultHeight = k.downScale ? k.height / k.downScale : k.height;
        const std::vector<FilterBand> bands = FilterBands(c, k.downScale, k.margin, k.budget);
        const int scale = k.downScale ? k.downScale : 1;
        int next = 0;
        for (const FilterBand& b : bands) {
            EXPECT_EQ(b.resultTop, next);
            EXPECT_EQ(b.resultRows, std::min(k.rowsPerBand, c.resultHeight - b.resultTop));
            // The margin above and below is cut at the rectangle's top (0) and bottom (its
            // height).
            EXPECT_EQ(b.sourceTop, std::max(b.resultTop * scale - k.margin, 0));
            EXPECT_EQ(b.sourceTop + b.sourceRows,
                      std::min((b.resultTop + b.resultRows) * scale + k.margin, k.height));
            next += b.resultRows;
        }
        EXPECT_EQ(next, c.resultHeight);
    }
}

// A band's context reads its rows of the source and the blend rectangle, and writes its result rows at
// their place; a blur band filters its margin rows too and writes only its own.
TEST(FilterGeometry, BandContextPlacesTheBand) {
    // The band has result rows 40 to 59, read from 84 source rows starting at 8. The band's y1 is
    // 10 + 8 = 18 and its blend y is 20 + 8 = 28. Its own rows begin 40 - 8 = 32 rows into the
    // band, landing at destination row 30 + 40 = 70.
    GraphicFilterContext c = Rectangle(4, 10, 52, 110, 7, 20, 2, 30, 1);
    c.resultWidth = 48, c.resultHeight = 100;
    GraphicFilterContext b = BandContext(c, FilterBand{40, 20, 8, 84});
    EXPECT_EQ(b.y1, 18);
    EXPECT_EQ(b.y2, 102);
    EXPECT_EQ(b.blendY, 28);
    EXPECT_EQ(b.resultHeight, 84);
    EXPECT_EQ(b.writeTop, 32);
    EXPECT_EQ(b.writeRows, 20);
    EXPECT_EQ(b.destinationY + b.writeTop, 70);
    // A down-scale by 2: result rows 5-9 read source rows 10-19.
    c = Rectangle(0, 0, 40, 40);
    c.resultWidth = 20, c.resultHeight = 20;
    b = BandContext(c, FilterBand{5, 5, 10, 10});
    EXPECT_EQ(b.y1, 10);
    EXPECT_EQ(b.y2, 20);
    EXPECT_EQ(b.destinationY, 5);
    EXPECT_EQ(b.resultHeight, 5);
    EXPECT_EQ(b.writeTop, 0);
}
