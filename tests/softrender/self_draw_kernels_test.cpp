// The image kernels given a view of their own destination as the source, or the destination as the blend
// image, draw what they draw from an untouched copy of it: every kernel, both colour kinds, shifts either
// way in x and y, copy and weighted blends.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "engine/softrender/image_kernels.h"
#include "engine/softrender/triangle_kernels.h"
#include "tests/softrender/soft_test_support.h"

namespace {

using softtest::GuardedSurface;

constexpr int kW = 20, kH = 14;

// Draws `source` onto `dest` shifted by (dx, dy), with `blend` as the blend image (may be null).
using Kernel = std::function<void(MEMIMG* dest, const MEMIMG* source, int dx, int dy, const MEMIMG* blend)>;

struct KernelCase {
    const char* name;
    Kernel draw;
};

const KernelCase kKernels[] = {
    {"image",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) { SoftDrawImage(d, s, dx, dy, 0, b); }},
    {"image keyed",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) { SoftDrawImage(d, s, dx, dy, 1, b); }},
    {"stretched",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) {
         const int32_t rect[4] = {dx, dy, dx + kW + 5, dy + kH + 3};
         SoftDrawImageStretched(d, s, rect, 0, b);
     }},
    {"mirrored",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) {
         const int32_t rect[4] = {dx + kW, dy, dx, dy + kH};
         SoftDrawImageStretched(d, s, rect, 0, b);
     }},
    {"turned",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) {
         SoftDrawImageRotated(d, s, kW / 2 + dx, kH / 2 + dy, 0.2f, 1.0f, 0, 0, b);
     }},
    {"quad",
     [](MEMIMG* d, const MEMIMG* s, int dx, int dy, const MEMIMG* b) {
         const QuadCorner corners[4] = {
             {dx, dy}, {dx + kW + 3, dy}, {dx - 2, dy + kH}, {dx + kW, dy + kH + 2}};
         SoftDrawImageQuad(d, s, corners, 0, b);
     }},
};

struct Shift {
    int dx, dy;
};
constexpr Shift kShifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}};

// The same random pixels on every call.
void Paint(GuardedSurface* s) {
    std::mt19937 rng(7);
    s->Randomise(rng);
}

int DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count;
}

class SelfDrawKernels : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        softtest::EnsureTables();
        BuildBlendImageWeightTable(60, 120);
    }
};

TEST_P(SelfDrawKernels, ReadTheDestinationAsItWasBeforeTheDraw) {
    const int kind = GetParam();
    GuardedSurface target(kind, kW, kH, 8), copy(kind, kW, kH, 8), blank(kind, kW, kH, 8);
    for (const KernelCase& k : kKernels) {
        for (const int mode : {0, 1}) {
            for (const bool ownBlend : {false, true}) {
                for (const Shift shift : kShifts) {
                    SCOPED_TRACE(std::string(k.name) + " mode " + std::to_string(mode) +
                                 (ownBlend ? " own blend image" : " own source") + " shift " +
                                 std::to_string(shift.dx) + ", " + std::to_string(shift.dy));
                    softtest::SetState({{0, 0, kW, kH}, mode, 160, 0xFFFFFF});
                    // The expected picture: the copy drawn onto the target, as source or as blend image.
                    Paint(&target), Paint(&copy);
                    k.draw(&target.img, &copy.img, shift.dx, shift.dy, ownBlend ? &copy.img : nullptr);
                    const std::vector<uint8_t> fromCopy = target.block;
                    Paint(&target);
                    k.draw(&target.img, &target.img, shift.dx, shift.dy, ownBlend ? &target.img : nullptr);
                    EXPECT_EQ(DifferingBytes(target.block, fromCopy), 0);
                    Paint(&blank);
                    EXPECT_NE(fromCopy, blank.block) << "the draw changes nothing";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelfDrawKernels, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Rgb565") : std::string("Xrgb8888");
                         });

}  // namespace
