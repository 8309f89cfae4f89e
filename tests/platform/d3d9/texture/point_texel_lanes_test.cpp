// The point filter's texel choice on float lanes against the exact rule (TexelOf(TexelFixed(c, size))):
// wherever the lanes give texels they are the exact rule's, on coordinates a few float steps either side
// of every texel edge, at the texture's own edges, beyond them and across it at random; and they give
// them for coordinates that keep clear of the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/d3d9/texture/point_texel_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9_test {
namespace {

using d3d9::LaneFloat;
using d3d9::LaneInt;

constexpr int kSizes[] = {1,    3,    5,    7,    100,  255, 300, 400, 600,  640, 1000,
                          1023, 1920, 2047, 4095, 8191, 2,   16,  256, 1024, 4096};

int ExactTexel(float c, int size) {
    return int(d3d9::TexelOf(d3d9::TexelFixed(c, size)));
}

// Checks the lanes' texels against the exact rule; whether the lanes gave them.
bool LanesAgree(const LaneFloat& c, int size) {
    LaneInt texel;
    if (!d3d9::PointTexelLanes(c, size, &texel)) return false;
    for (int l = 0; l < d3d9::kShaderLanes; ++l) {
        EXPECT_EQ(texel[l], ExactTexel(c[l], size)) << "size " << size << " coordinate " << c[l];
        EXPECT_TRUE(texel[l] >= 0 && texel[l] < size) << "size " << size << " coordinate " << c[l];
    }
    return true;
}

// The coordinates nearest the edge before texel k (where c * size + 257/131072 reaches k), and a few
// float steps either side of it.
std::vector<float> AroundEdge(int k, int size) {
    const float edge = float((double(k) - 257.0 / 131072.0) / size);
    std::vector<float> around = {edge};
    float below = edge, above = edge;
    for (int step = 0; step < 6; ++step) {
        below = std::nextafter(below, -1.0f), above = std::nextafter(above, 2.0f);
        around.push_back(below), around.push_back(above);
    }
    return around;
}

TEST(PointTexelLanesTest, TexelsNearEveryEdgeAreTheExactRulesOrLeftToIt) {
    for (int size : kSizes) {
        const int step = std::max(1, size / 97);  // every edge of a small texture, a spread of a large one
        for (int k = -2; k <= size + 2; k += (k >= 2 && k < size - 2) ? step : 1) {
            const std::vector<float> around = AroundEdge(k, size);
            for (size_t i = 0; i + 3 < around.size(); ++i)
                LanesAgree(LaneFloat{around[i], around[i + 1], around[i + 2], around[i + 3]}, size);
            for (float c : around) LanesAgree(LaneFloat{c, c, c, c}, size);
        }
    }
}

TEST(PointTexelLanesTest, LanesOutsideTheTextureOrNotNumbersAreLeftToTheExactRule) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int size : kSizes) {
        const float half = 0.5f / float(size);
        for (float outside :
             {-half, 1.0f + half, -1.0f, 2.0f, 1e10f, -1e10f, 3e9f / float(size), inf, -inf, nan}) {
            LaneInt texel;
            EXPECT_FALSE(d3d9::PointTexelLanes(LaneFloat{half, half, outside, half}, size, &texel))
                << "size " << size << " coordinate " << outside;
        }
    }
}

TEST(PointTexelLanesTest, CoordinatesAcrossTheTextureAreTheExactRulesAndMostlyGiven) {
    std::mt19937 rng(68);
    std::uniform_real_distribution<float> across(-0.01f, 1.01f);
    for (int size : kSizes) {
        int given = 0, clear = 0;
        for (int n = 0; n < 4000; ++n) {
            const LaneFloat c = {across(rng), across(rng), across(rng), across(rng)};
            bool inside = true;
            for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                const int exact = ExactTexel(c[l], size);
                inside = inside && exact >= 0 && exact < size;
            }
            given += LanesAgree(c, size);
            clear += inside;
        }
        // The only lanes left to the exact rule inside the texture are those within a hair of an edge.
        EXPECT_GE(given, clear * 97 / 100) << "size " << size;
        EXPECT_LE(given, clear) << "size " << size;
    }
}

TEST(PointTexelLanesTest, PixelCentresOfCopiesAndDoublingsAreGiven) {
    // A target pixel's centre through a 1:1 copy or a scaling up by two or four lies an eighth of a texel
    // or more from any edge: all are given.
    for (int size : {300, 400, 600, 800}) {
        for (int scale : {1, 2, 4}) {
            for (int p = 0; p + 3 < size * scale; p += 4) {
                LaneFloat c;
                for (int l = 0; l < d3d9::kShaderLanes; ++l)
                    c[l] = (float(p + l) + 0.5f) / float(size * scale);
                ASSERT_TRUE(LanesAgree(c, size)) << "size " << size << " scale " << scale << " pixel " << p;
            }
        }
    }
}

#if defined(__x86_64__)
// The eight-lane rule on eight coordinates: each lane's texel, or -1 where it is left to the exact rule.
[[gnu::target("avx2")]] std::vector<int> EightLanes(const float* c, int size) {
    __m256i unsure = _mm256_setzero_si256();
    const __m256i texel = d3d9::PointTexelLanes8(_mm256_loadu_ps(c), size, &unsure);
    alignas(32) int texels[8], left[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(texels), texel);
    _mm256_store_si256(reinterpret_cast<__m256i*>(left), unsure);
    std::vector<int> out(8);
    for (int l = 0; l < 8; ++l) out[l] = left[l] ? -1 : texels[l];
    return out;
}

// Every lane of the eight-lane rule gives what the four-lane rule gives for its coordinate alone, and
// leaves to the exact rule what it leaves: near every edge, outside the texture, beyond the 32-bit lanes
// and not a number.
TEST(PointTexelLanesTest, EightLanesGiveWhatFourGiveLaneByLane) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> across(-0.01f, 1.01f);
    for (int size : kSizes) {
        std::vector<float> cs = {-1.0f, 2.0f, 1e10f, -1e10f, 3e9f / float(size), inf, -inf, nan};
        for (int k = -2; k <= size + 2; k += (k >= 2 && k < size - 2) ? std::max(1, size / 97) : 1)
            for (float c : AroundEdge(k, size)) cs.push_back(c);
        for (int n = 0; n < 400; ++n) cs.push_back(across(rng));
        while (cs.size() % 8) cs.push_back(across(rng));
        int given = 0;
        for (size_t i = 0; i < cs.size(); i += 8) {
            const std::vector<int> eight = EightLanes(&cs[i], size);
            for (int l = 0; l < 8; ++l) {
                LaneInt four;
                const int expected =
                    d3d9::PointTexelLanes(d3d9::Broadcast(cs[i + l]), size, &four) ? four[0] : -1;
                EXPECT_EQ(eight[l], expected) << "size " << size << " coordinate " << cs[i + l];
                given += expected >= 0;
            }
        }
        EXPECT_GT(given, 400 * 9 / 10) << "size " << size;
    }
}
#endif

}  // namespace
}  // namespace d3d9_test
