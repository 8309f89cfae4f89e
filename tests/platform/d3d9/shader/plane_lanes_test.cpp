// A rectangle's interpolants that do not change along one axis are made once per column (or row pair) and
// reused: the lanes at any pixel x, y >= 0 must be, bit for bit, those the quad's own interpolation gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/shader/plane.h"

namespace {

using d3d9::AffineLanes;
using d3d9::LaneFloat;
using d3d9::Plane;

bool SameBits(const LaneFloat& a, const LaneFloat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Planes whose cy (or, swapped, cx) is a zero of either sign, with values that land on -0, +0, tiny,
// huge and awkward fractions along the other axis.
const Plane kFlatAlongY[] = {
    {0.0, 1.0 / 1024.0, 0.0},
    {-0.0, 1.0 / 1024.0, -0.0},
    {-0.0, -0.0, 0.0},
    {-0.0, 0.0, -0.0},
    {0.1, 1.0 / 3.0, 0.0},
    {-5.0, 0.25, -0.0},
    {0.5 / 256.0, 1.0 / 256.0, 0.0},
    {1e-40, -1e-41, -0.0},
    {3e38, 1e37, 0.0},
    {-0.0, -1.0 / 768.0, 0.0},
    {0.99999994, 1e-9, -0.0},
    {-1.0, 1.0 / 64.0, 0.0},
};

TEST(PlaneLanesTest, AValueFlatAlongYGivesRowZerosLanesOnEveryRow) {
    for (const Plane& p : kFlatAlongY)
        for (int x = 0; x < 130; ++x)
            for (int y : {0, 1, 2, 3, 7, 64, 767, 4095}) {
                ASSERT_TRUE(SameBits(AffineLanes(p, x, y), AffineLanes(p, x, 0)))
                    << p.c0 << " + " << p.cx << " x + " << p.cy << " y at " << x << ", " << y;
            }
}

TEST(PlaneLanesTest, AValueFlatAlongXGivesColumnZerosLanesAlongTheRow) {
    for (const Plane& flat : kFlatAlongY) {
        const Plane p{flat.c0, flat.cy, flat.cx};
        for (int y = 0; y < 130; ++y)
            for (int x : {0, 1, 2, 3, 7, 64, 1023, 4095}) {
                ASSERT_TRUE(SameBits(AffineLanes(p, x, y), AffineLanes(p, 0, y)))
                    << p.c0 << " + " << p.cx << " x + " << p.cy << " y at " << x << ", " << y;
            }
    }
}

// The rule holds only from zero on: above row 0 a zero of the other sign can flip a -0 sum.
TEST(PlaneLanesTest, AboveRowZeroTheZerosSignCanDiffer) {
    const Plane p{-0.0, -0.0, 0.0};
    EXPECT_FALSE(SameBits(AffineLanes(p, 0, -1), AffineLanes(p, 0, 0)));
    EXPECT_TRUE(std::signbit(AffineLanes(p, 0, -1)[0]));
}

}  // namespace
