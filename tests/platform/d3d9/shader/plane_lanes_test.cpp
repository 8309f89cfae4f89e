// A rectangle's interpolants that do not change along one axis are made once per column (or row pair) and
// reused: the lanes at any pixel x, y >= 0 must be, bit for bit, those the quad's own interpolation gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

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

// The lanes as Plane::Lane defines them, one at a time in double and each rounded to float.
LaneFloat LanesOneByOne(const Plane& p, int x, int y) {
    const double base = p.At(x, y);
    return LaneFloat{float(p.Lane(base, 0)), float(p.Lane(base, 1)), float(p.Lane(base, 2)),
                     float(p.Lane(base, 3))};
}

// The same bits, where a NaN may be any NaN: when two NaNs meet in a sum, C++ leaves which comes out (and
// so its sign and payload) to the compiler's order of the operands, in the lanes one by one too.
bool SameLanes(const LaneFloat& a, const LaneFloat& b) {
    for (int l = 0; l < 4; ++l)
        if (!(std::isnan(a[l]) && std::isnan(b[l])) && std::memcmp(&a[l], &b[l], sizeof(float)) != 0)
            return false;
    return true;
}

// AffineLanes makes the lanes two at a time; they must be those of Plane::Lane to the bit, zeros' signs,
// infinities, denormals and values that round to float's limits included.
TEST(PlaneLanesTest, LanesTwoAtATimeAreTheLanesOneByOne) {
    const double specials[] = {0.0,          -0.0,        1.0 / 3.0, -2.5,      1e-42,        -1e-310,
                               3.4028234e38, 3.5e38,      -3.5e38,   1e300,     INFINITY,     -INFINITY,
                               NAN,          0.5 / 255.0, 1e-8,      123456.78, -7.0 / 1024.0};
    for (double c0 : specials)
        for (double cx : specials)
            for (double cy : specials) {
                const Plane p{c0, cx, cy};
                for (int x : {-3, 0, 1, 2, 511, 1 << 20})
                    for (int y : {-2, 0, 3, 767}) {
                        ASSERT_TRUE(SameLanes(AffineLanes(p, x, y), LanesOneByOne(p, x, y)))
                            << c0 << " + " << cx << " x + " << cy << " y at " << x << ", " << y;
                    }
            }
    // Planes of random coefficients, at random pixels.
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> coefficient(-2.0, 2.0), scale(-30.0, 30.0);
    std::uniform_int_distribution<int> pixel(-4096, 4096);
    for (int i = 0; i < 200000; ++i) {
        const Plane p{coefficient(rng) * std::exp2(scale(rng)), coefficient(rng) * std::exp2(scale(rng)),
                      coefficient(rng) * std::exp2(scale(rng))};
        const int x = pixel(rng), y = pixel(rng);
        ASSERT_TRUE(SameBits(AffineLanes(p, x, y), LanesOneByOne(p, x, y)))
            << p.c0 << " + " << p.cx << " x + " << p.cy << " y at " << x << ", " << y;
    }
}

// A block's lanes made two (or eight) quads at a time are each quad's own, for blocks of every length up to
// 16.
TEST(PlaneLanesTest, ABlocksLanesAreEachQuadsOwn) {
    std::mt19937_64 rng(43);
    std::uniform_real_distribution<double> coefficient(-2.0, 2.0), scale(-30.0, 30.0);
    std::uniform_int_distribution<int> pixel(-4096, 4096);
    constexpr int kStride = 4;  // a register's component, quad after quad
    for (int round = 0; round < 20000; ++round) {
        const Plane p{coefficient(rng) * std::exp2(scale(rng)), coefficient(rng) * std::exp2(scale(rng)),
                      round % 7 == 0 ? 0.0 : coefficient(rng) * std::exp2(scale(rng))};
        const int n = round % 17;
        double x[16], y[16];
        for (int i = 0; i < n; ++i) x[i] = pixel(rng) & ~1, y[i] = pixel(rng) & ~1;
        // On SSE2, and eight quads at a time where the processor has AVX-512.
        for (bool wide : {false, true}) {
            LaneFloat out[16 * kStride] = {};
            if (wide)
                d3d9::AffineBlockLanes(p, x, y, n, out, kStride);
            else
                d3d9::AffineBlockLanesNarrow(p, x, y, n, out, kStride);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(SameBits(out[i * kStride], AffineLanes(p, int(x[i]), int(y[i]))))
                    << p.c0 << " + " << p.cx << " x + " << p.cy << " y, quad " << i << " of " << n
                    << (wide ? " (wide)" : "");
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
