/*
 * Checks how the vertex-list entries DrawVertexArray2D and DrawFilterRect treat their arguments. A
 * negative or zero count, a type of 0 or 7, or a null list makes both return -1. In the software
 * fixture a valid three-vertex list of type 4 returns 0 but draws nothing.
 */
#include <gtest/gtest.h>

#include "tests/graphics/entries/caller_vertex.h"
#include "tests/graphics/entries/entry_test_support.h"

namespace entries_test {
namespace {

using VertexEntries = SoftwareEntryFixture;

TEST_F(VertexEntries, BadListsAreRefusedBeforeAnything) {
    // Three vertices of eight values each; every case shares this list, so only its count, type or
    // pointer makes it bad.
    const CallerVertex list[3] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                  {50, 0, 1, 0, 255, 255, 255, 255},
                                  {0, 50, 0, 1, 255, 255, 255, 255}};
    struct Case {
        const void* vertices;
        int count, type;
    } cases[] = {{list, -1, 4}, {list, 0, 4}, {list, 3, 0}, {list, 3, 7}, {nullptr, 3, 4}};
    for (const Case& c : cases) {
        // A graphic of -5 alone does not give -1, since the next test draws the same list at -5
        // and gets 0. Each -1 here therefore comes from the list, count or type.
        EXPECT_EQ(DrawVertexArray2D(c.vertices, c.count, c.type, -5, 0, 0), -1) << c.count << " " << c.type;
        EXPECT_EQ(DrawFilterRect(c.vertices, c.count, c.type, -5, 0), -1) << c.count << " " << c.type;
    }
}

TEST_F(VertexEntries, SoftwareModeDrawsNothing) {
    int graphic = MakePositionGraphic(4, 4);
    const CallerVertex list[3] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                  {50, 0, 1, 0, 255, 255, 255, 255},
                                  {0, 50, 0, 1, 255, 255, 255, 255}};
    // Both the -5 graphic and a real one return 0, and CountDrawn below stays 0: the call succeeds
    // without drawing.
    EXPECT_EQ(DrawVertexArray2D(list, 3, 4, -5, 0, 0), 0);
    EXPECT_EQ(DrawVertexArray2D(list, 3, 4, graphic, 0, 1), 0);
    EXPECT_EQ(CountDrawn(), 0);
}

}  // namespace
}  // namespace entries_test
