/*
 * Checks SoftDrawImageStretched from several sides: which source column each destination column
 * shows, that clipping cuts the same column sequence rather than shifting it, and that empty,
 * outside, non-drawing or mismatched draws leave every destination byte as it was. Further tests
 * bound the source width the walk accepts, keep the walk inside the source at its far edge, and
 * compare a same-size stretch with SoftDrawImage and with its mirrored forms. A table of single
 * pixels pins the operations where the stretch differs from the blit, and 6000 random draws are
 * compared byte for byte with ref::DrawImageStretched. The fixture fills the shared tables before
 * each test and clears the SIMD flag after it, so no test inherits another's path.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "tests/softrender/image_test_support.h"
#include "tests/softrender/reference_image.h"

namespace {

using softtest::GuardedSurface;
using softtest::Source;
using V = std::vector<uint32_t>;

class StretchKernel : public testing::Test {
  protected:
    void SetUp() override { softtest::EnsureTables(); }
    // Tests that turn on the SIMD paths would otherwise leave them on for the tests after them.
    void TearDown() override { SetCpuSimdFlag(0); }

    // A kind 1 source w x h whose pixel (i, j) holds 0x00JJ00II.
    static void Numbered(Source& s, int w, int h) {
        ASSERT_EQ(InitMemImg(&s.whole, w, h, -1, 0xFFFFFFFF, 1, 0, 0, 1, nullptr), 0);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) s.Put(i, j, uint32_t(j) << 16 | uint32_t(i));
        s.used = &s.whole;
    }
    // The source columns shown by a stretch of a w-wide source into `side` columns (copy mode).
    static V Columns(int w, int side, int clipLeft = 0, bool mirrored = false) {
        // Mode 0 at 255 with bright 0xFFFFFF is a plain copy, so each drawn pixel is the source
        // pixel itself.
        softtest::SetState({clipLeft, 0, 64, 1, 0, 255, 0xFFFFFF});
        Source s;
        Numbered(s, w, 1);
        GuardedSurface d(1, 64, 1, 0, 0xEE);
        // Mirroring swaps the left and right edges of the rectangle.
        const int32_t rect[4] = {mirrored ? side : 0, 0, mirrored ? 0 : side, 1};
        SoftDrawImageStretched(&d.img, s.used, rect, 0, nullptr);
        V out;
        // The low 16 bits of a copied numbered pixel are its source column.
        for (int x = clipLeft; x < side; ++x) out.push_back(d.Get(x, 0) & 0xFFFF);
        return out;
    }
};

// Each column shows the source column under its centre; a centre on a source edge (4 into 10) shows the
// column with the greater index, also mirrored.
TEST_F(StretchKernel, ColumnSequences) {
    // Each destination column x shows the source column under (x + 0.5) * w / side: 8 into 4 gives
    // centres 1, 3, 5, 7 and 3 into 5 gives 0.3, 0.9, 1.5, 2.1, 2.7.
    EXPECT_EQ(Columns(4, 8), (V{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Columns(8, 4), (V{1, 3, 5, 7}));
    EXPECT_EQ(Columns(3, 5), (V{0, 0, 1, 2, 2}));
    EXPECT_EQ(Columns(5, 3), (V{0, 2, 4}));
    EXPECT_EQ(Columns(3, 2), (V{0, 2}));
    // Centres for 4 into 10 are 0.2, 0.6, 1.0, ..., 3.8; the exact edges 1.0 and 3.0 show columns
    // 1 and 3.
    EXPECT_EQ(Columns(4, 10), (V{0, 0, 1, 1, 1, 2, 2, 3, 3, 3}));
    EXPECT_EQ(Columns(4, 10, 0, true), (V{3, 3, 3, 2, 2, 1, 1, 1, 0, 0}));
    EXPECT_EQ(Columns(4, 4, 0, true), (V{3, 2, 1, 0}));
}

TEST_F(StretchKernel, ClippingKeepsTheSourceColumns) {
    // Clipping one column off 8 into 4 drops column 1 and keeps 3, 5, 7: the step is not restarted
    // from the clip edge.
    EXPECT_EQ(Columns(8, 4, 1), (V{3, 5, 7}));
    for (int w : {1, 3, 4, 5, 8, 13}) {
        for (int side : {1, 2, 3, 7, 10, 31}) {
            for (bool mirrored : {false, true}) {
                const V whole = Columns(w, side, 0, mirrored);
                for (int clip = 1; clip < side; ++clip) {
                    EXPECT_EQ(Columns(w, side, clip, mirrored), V(whole.begin() + clip, whole.end()))
                        << w << " " << side << " " << clip << " " << mirrored;
                }
            }
        }
    }
}

TEST_F(StretchKernel, EmptyRefusedAndOutsideRectangles) {
    softtest::SetState({2, 2, 6, 6, 0, 255, 0xFFFFFF});
    Source s;
    Numbered(s, 3, 3);
    GuardedSurface d(1, 8, 8);
    const auto before = d.block;
    // Zero width, zero height, wholly right of the clip, ending at the clip's left edge, and
    // oversized or extreme rectangles must all draw nothing.
    const int32_t rects[][4] = {
        {1, 1, 1, 5},
        {1, 1, 5, 1},
        {6, 0, 9, 8},
        {-5, -5, 2, 2},
        {0, 0, 65536, 4},
        {0, 0, 4, 70000},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, 0, INT_MIN, 4},
    };
    for (const auto& r : rects) SoftDrawImageStretched(&d.img, s.used, r, 0, nullptr);
    // Modes that draw nothing, and modes 1 to 3 at parameter 0.
    const int32_t rect[4] = {0, 0, 8, 8};
    // Modes 5, 9, 12 and -1 do not draw.
    for (int mode : {5, 9, 12, -1}) {
        softtest::SetState({0, 0, 8, 8, mode, 100, 0xFFFFFF});
        SoftDrawImageStretched(&d.img, s.used, rect, 0, nullptr);
    }
    for (int mode : {1, 2, 3}) {
        softtest::SetState({0, 0, 8, 8, mode, 0, 0xFFFFFF});
        SoftDrawImageStretched(&d.img, s.used, rect, 0, nullptr);
    }
    // Another kind, kind 2, and a blend image smaller than the source.
    softtest::SetState({0, 0, 8, 8, 0, 255, 0xFFFFFF});
    // A kind 0 and a kind 2 source over a kind 1 destination, and a 2 x 3 blend image under a 3 x
    // 3 source, must each be refused.
    MEMIMG k0{}, k2{}, small{};
    ASSERT_EQ(InitMemImg(&k0, 2, 2, -1, 0, 0, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(InitMemImg(&k2, 2, 2, -1, 0, 2, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(InitMemImg(&small, 2, 3, -1, 0, 2, 0, 0, 0, nullptr), 0);
    SoftDrawImageStretched(&d.img, &k0, rect, 0, nullptr);
    SoftDrawImageStretched(&d.img, &k2, rect, 0, nullptr);
    SoftDrawImageStretched(&d.img, s.used, rect, 0, &small);
    ReleaseMemImg(&k0);
    ReleaseMemImg(&k2);
    ReleaseMemImg(&small);
    // The whole block, guard bytes included, must be unchanged after every refused call.
    EXPECT_EQ(d.block, before);
}

TEST_F(StretchKernel, SourcesBeyondTheStepRangeAreRefused) {
    softtest::SetState({0, 0, 4, 1, 0, 255, 0xFFFFFF});
    Source s;
    // One column wider than the widest source the walk covers.
    ASSERT_EQ(InitMemImg(&s.whole, 65537, 1, -1, 0xFFFFFFFF, 1, 0, 0, 0, nullptr), 0);
    s.used = &s.whole;
    GuardedSurface d(1, 4, 1);
    const auto before = d.block;
    const int32_t rect[4] = {0, 0, 1, 1};
    SoftDrawImageStretched(&d.img, s.used, rect, 0, nullptr);
    EXPECT_EQ(d.block, before);
    // 65536 is the widest source the walk covers: one destination pixel shows the middle column.
    Source edge;
    ASSERT_EQ(InitMemImg(&edge.whole, 65536, 1, -1, 0xFFFFFFFF, 1, 0, 0, 0, nullptr), 0);
    edge.used = &edge.whole;
    // A single destination pixel has its centre at 0.5 * 65536 = 32768, so only that column's
    // value can reach it.
    edge.Put(32768, 0, 0x00ABCDEF);
    SoftDrawImageStretched(&d.img, edge.used, rect, 0, nullptr);
    EXPECT_EQ(d.Get(0, 0), 0x00ABCDEFu);
}

// A surface of kind `kind` one pixel larger all round than w x h, filled by `value(x, y)` (border
// included), and the w x h view inside its border.
struct Bordered {
    MEMIMG whole{}, view{};
    template <class Value>
    Bordered(int kind, int w, int h, Value value) {
        InitMemImg(&whole, w + 2, h + 2, -1, 0xFFFFFFFF, kind, 0, 0, 0, nullptr);
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < w + 2; ++x) {
                const uint32_t v = value(x, y);
                // Each value is written raw, pixelBytes bytes of it, so the border gets the same
                // values as the inside.
                std::memcpy(whole.pixels + y * whole.base->pitch + x * whole.base->pixelBytes, &v,
                            whole.base->pixelBytes);
            }
        CreateMemImgView(&view, &whole, 1, 1, w, h);
    }
    // The view is released before the surface it looks into.
    ~Bordered() {
        ReleaseMemImg(&view);
        ReleaseMemImg(&whole);
    }
};

// Sources a little wider (higher) than their rectangle, where the truncated step would put the last
// pixel's centre one column past the source (column -1 when mirrored): every pixel shows a pixel of the
// source, the far ones its edge columns, and takes its weight from inside the blend image. Source and blend
// image are views inside a border of a guard colour and of weight 0.
TEST_F(StretchKernel, TheWalkStaysInsideTheSourceAtTheFarEdge) {
    constexpr uint32_t kGuardColour = 0x00DEAD, kInside = 0x000011, kFirst = 0x000022, kLast = 0x000033;
    // An identity weight table: each blend byte is used as its own weight.
    for (int i = 0; i < 256; ++i) BlendImageWeightTable[i] = static_cast<uint8_t>(i);
    // Each source is a little wider than its side, where a truncated step would overrun the last
    // pixel.
    const struct { int source, side; } sizes[] = {{32774, 30043}, {65535, 65534}, {40000, 39989}};
    for (const auto& size : sizes) {
        for (const bool vertical : {false, true}) {
            const int n = size.source, w = vertical ? 1 : n, h = vertical ? n : 1;
            // x, y of the bordered surface as the position along the stretched side and across it.
            const auto along = [&](int x, int y) { return vertical ? std::pair(y, x) : std::pair(x, y); };
            Bordered source(1, w, h, [&](int x, int y) {
                const auto [at, across] = along(x, y);
                // The guard colour is everywhere outside the view; inside, the first and last
                // pixels along the side are marked, so the ends show which source pixel they came
                // from.
                return across != 1 || at == 0 || at == n + 1 ? kGuardColour
                       : at == 1                             ? kFirst
                       : at == n                             ? kLast
                                                             : kInside;
            });
            Bordered blend(2, w, h, [&](int x, int y) {
                const auto [at, across] = along(x, y);
                // The border has weight 0, so a pixel weighed from outside the blend image would
                // stay undrawn.
                return across == 1 && at >= 1 && at <= n ? 255u : 0u;
            });
            const int dw = vertical ? 1 : size.side, dh = vertical ? size.side : 1;
            softtest::SetState({0, 0, dw, dh, 0, 255, 0xFFFFFF});
            for (const bool mirrored : {false, true}) {
                for (const bool blended : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << size.source << " into " << size.side << (vertical ? " rows" : " columns")
                                 << (mirrored ? " mirrored" : "") << (blended ? " blended" : ""));
                    GuardedSurface d(1, dw, dh, 0, 0xEE);
                    // Mirroring swaps the ends of the stretched side; the other side always spans
                    // 0..1.
                    const int32_t to[2] = {mirrored ? 0 : dw, mirrored ? 0 : dh};
                    const int32_t from[2] = {mirrored ? dw : 0, mirrored ? dh : 0};
                    const int32_t rect[4] = {vertical ? 0 : from[0], vertical ? from[1] : 0,
                                             vertical ? 1 : to[0], vertical ? to[1] : 1};
                    SoftDrawImageStretched(&d.img, &source.view, rect, 0, blended ? &blend.view : nullptr);
                    const auto shown = [&](int k) { return vertical ? d.Get(0, k) : d.Get(k, 0); };
                    int outside = 0, undrawn = 0;
                    for (int k = 0; k < size.side; ++k) {
                        // A guard colour shows a read outside the source; the fill byte 0xEE left
                        // in all four bytes shows a pixel that was not drawn.
                        outside += (shown(k) & 0xFFFFFF) == kGuardColour;
                        undrawn += shown(k) == 0xEEEEEEEE;
                    }
                    EXPECT_EQ(outside, 0);
                    EXPECT_EQ(undrawn, 0);
                    // A blended pixel is a mix, not the source colour, so the end columns are
                    // checked only without the blend image.
                    if (!blended) {
                        EXPECT_EQ(shown(0) & 0xFFFFFF, mirrored ? kLast : kFirst);
                        EXPECT_EQ(shown(size.side - 1) & 0xFFFFFF, mirrored ? kFirst : kLast);
                    }
                }
            }
        }
    }
}

TEST_F(StretchKernel, SameSizeIsTheBlitAndReversedCornersMirror) {
    std::mt19937 rng(3);
    Source s;
    ASSERT_EQ(InitMemImg(&s.whole, 5, 4, -1, 0x00010203, 1, 0, 0, 1, nullptr), 0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) s.Put(i, j, i == j ? 0x00010203 : rng());
    BuildMemImgRunTable(s.whole.base);
    s.whole.base->runTableValid = 1;
    s.used = &s.whole;
    // Mode 1 at 128: the blit's row loop has the half blend, which the stretch does not.
    softtest::SetState({0, 0, 8, 8, 1, 128, 0xFFFFFF});
    // The rectangle 2, 3 to 7, 7 is exactly 5 x 4, so for each flag the stretch must match
    // SoftDrawImage at (2, 3) byte for byte.
    for (int flag : {0, 1, 2}) {
        GuardedSurface a(1, 8, 8), b(1, 8, 8);
        const int32_t rect[4] = {2, 3, 7, 7};
        SoftDrawImageStretched(&a.img, s.used, rect, flag, nullptr);
        SoftDrawImage(&b.img, s.used, 2, 3, flag, nullptr);
        EXPECT_EQ(a.block, b.block) << flag;
    }

    softtest::SetState({0, 0, 8, 8, 0, 255, 0xFFFFFF});
    // Bit 0 swaps the x ends of the rectangle, bit 1 the y ends, 3 both.
    for (int mirror = 1; mirror < 4; ++mirror) {
        GuardedSurface m(1, 8, 8);
        const int32_t r[4] = {mirror & 1 ? 7 : 2, mirror & 2 ? 7 : 3, mirror & 1 ? 2 : 7, mirror & 2 ? 3 : 7};
        SoftDrawImageStretched(&m.img, s.used, r, 0, nullptr);
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 5; ++i) {
                // A mirrored axis reads the source from its far end: x mirrored shows column 4 - i
                // at destination 2 + i.
                const int si = mirror & 1 ? 4 - i : i, sj = mirror & 2 ? 3 - j : j;
                uint32_t v;
                std::memcpy(&v, s.whole.pixels + sj * s.whole.base->pitch + si * 4, 4);
                EXPECT_EQ(m.Get(2 + i, 3 + j), v) << mirror << " " << i << " " << j;
            }
        }
    }
}

TEST_F(StretchKernel, PixelOperationsThatDifferFromTheBlit) {
    struct Row {
        int kind, mode, param, alpha, flag;
        bool simd;
        uint32_t dest, src, want;
    };
    const Row rows[] = {
        // No half blend: (s + d) >> 1 per colour byte, the fourth byte kept.
        {1, 1, 128, 0, 0, false, 0x55010101, 0x00030303, 0x55020202},
        // No 6-bit lerp: red 31 over 0 at 100 gives trunc(31 * 100 / 255) = 12.
        {0, 1, 100, 0, 0, false, 0x0000, 0xF800, 0x6000},
        // Add has no plain leaf: 1 onto 128 gives 129 and byte 3 0, with the flag set or clear.
        {1, 2, 255, 0, 0, false, 0x00808080, 0x00010101, 0x00818181},
        {1, 2, 255, 0, 0, true, 0x00808080, 0x00010101, 0x00818181},
        // Subtract keeps it: packed with the flag, masked without.
        {1, 3, 255, 0, 0, true, 0x10101010, 0x01020304, 0x0F0E0D0C},
        {1, 3, 255, 0, 0, false, 0x10101010, 0x01020304, 0x000F0F0C},
        // 565 subtract takes every pixel alone.
        {0, 3, 255, 0, 0, false, 0x0000, 0x0000, 0x0800},
        // The untinted copy of an alpha source without the transparent flag weighs by its alpha.
        {1, 0, 255, 1, 0, false, 0x11223344, 0x00FFFFFF, 0x11223344},
        {1, 0, 255, 1, 0, false, 0x00000000, 0xFF804020, 0x007F3F1F},
    };
    for (const Row& r : rows) {
        softtest::SetState({0, 0, 4, 1, r.mode, r.param, 0xFFFFFF});
        // The SIMD flag picks between the packed and masked forms checked by the rows above.
        SetCpuSimdFlag(r.simd);
        Source s;
        ASSERT_EQ(InitMemImg(&s.whole, 1, 1, -1, 0xFFFFFFFF, r.kind, 0, r.alpha, 0, nullptr), 0);
        s.Put(0, 0, r.src);
        GuardedSurface d(r.kind, 4, 1);
        for (int x = 0; x < 4; ++x) d.Set(x, 0, r.dest);
        // A 2-wide rectangle stretches the single source pixel over pixels 0 and 1; pixel 2 lies
        // outside and must keep the destination.
        const int32_t rect[4] = {0, 0, 2, 1};
        SoftDrawImageStretched(&d.img, &s.whole, rect, r.flag, nullptr);
        EXPECT_EQ(d.Get(0, 0), r.want)
            << r.kind << " mode " << r.mode << " p " << r.param << " simd " << r.simd;
        EXPECT_EQ(d.Get(1, 0), r.want);
        EXPECT_EQ(d.Get(2, 0), r.dest);
    }
}

// Random sources, rectangles, states and variants against the reference, guard bytes included.
TEST_F(StretchKernel, MatchesTheReferenceOnRandomDraws) {
    // Fixed seed: the failing iteration number printed below reproduces the same draw.
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int iter = 0; iter < 6000; ++iter) {
        const int kind = pick(0, 1);
        const int sourceKind = pick(0, 2);  // palette, direct, alpha
        const int sw = pick(1, 7), sh = pick(1, 7);
        Source s;
        ASSERT_EQ(InitMemImg(&s.whole, sw, sh, -1, 0, kind, sourceKind == 0, sourceKind == 2, 1, nullptr), 0);
        MemImgBase* sb = s.whole.base;
        for (int i = 0; i < sb->pitch * sh; ++i) s.whole.pixels[i] = uint8_t(rng());
        if (sourceKind == 0)
            for (int i = 0; i < 1024; ++i) sb->palette[i] = uint8_t(rng());
        // The transparent value is a palette index byte for palette sources, 16 bits over a 565
        // destination and 32 bits over 8888.
        const uint32_t tv = sourceKind == 0 ? rng() & 0xFF : (kind == 0 ? rng() & 0xFFFF : rng());
        // In one case of eight the stored transparent colour differs from tv in bit 28, so it no
        // longer equals the pixels written from tv.
        sb->transparentColor = pick(0, 7) ? tv : tv | 0x10000000;
        for (int i = pick(0, 4); i > 0; --i) {
            uint32_t v = tv;
            if (sourceKind == 2)
                v = (rng() & (kind == 1 ? 0x00FFFFFF : 0xFFFF)) | (pick(0, 1) ? 0xFFu : 0u)
                                                                      << (kind == 1 ? 24 : 16);
            s.Put(pick(0, sw - 1), pick(0, sh - 1), v);
        }
        s.used = &s.whole;
        const bool runTable = pick(0, 1);
        if (runTable) {
            BuildMemImgRunTable(sb);
            sb->runTableValid = 1;
        }
        MEMIMG blend{};
        const bool useBlend = pick(0, 2) == 0;
        if (useBlend) {
            // The blend image is up to 2 pixels larger than the source each way, with random
            // weights and weight table.
            ASSERT_EQ(InitMemImg(&blend, sw + pick(0, 2), sh + pick(0, 2), -1, 0, 2, 0, 0, 0, nullptr), 0);
            for (int i = 0; i < blend.base->pitch * blend.height; ++i) blend.pixels[i] = uint8_t(rng());
            BuildBlendImageWeightTable(pick(0, 255), pick(0, 255));
        }
        const int dw = pick(1, 16), dh = pick(1, 16);
        GuardedSurface d(kind, dw, dh, pick(0, 4));
        d.Randomise(rng);
        ref::State st{};
        // The clip may start 3 before the canvas and end 3 past it; right is never left of left,
        // so empty clips occur.
        st.clip[0] = pick(-3, dw);
        st.clip[1] = pick(-3, dh);
        st.clip[2] = pick(st.clip[0], dw + 3);
        st.clip[3] = pick(st.clip[1], dh + 3);
        // Copy, mix, add, subtract and multiply come up twice as often as modes 10 and 11; mode 6
        // draws nothing.
        const int modes[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 10, 11, 6};
        st.mode = modes[pick(0, 12)];
        const int params[] = {0, 1, 100, 128, 254, 255, 255, 255};
        // Two draws in three take a parameter from the edge list, weighted toward 255; the rest
        // take any 0..255.
        st.param = pick(0, 2) ? params[pick(0, 7)] : pick(0, 255);
        st.bright = pick(0, 1) ? 0xFFFFFFFF : rng();
        const bool simd = pick(0, 1);
        SetCpuSimdFlag(simd);
        // Flag 2 in one draw of four, otherwise 0 or 1 evenly.
        const int flag = pick(0, 3) == 0 ? 2 : pick(0, 1);
        int32_t rect[4];
        for (int i = 0; i < 4; ++i) rect[i] = pick(-4, (i % 2 ? dh : dw) + 4);
        if (pick(0, 4) == 0) {  // the same size, straight or mirrored
            rect[2] = rect[0] + sw;
            rect[3] = rect[1] + sh;
            // Swapping the x ends makes the same-size draw mirrored.
            if (pick(0, 1)) std::swap(rect[0], rect[2]);
        }
        softtest::SetState(st);
        ref::Canvas cv = d.Canvas();
        long l, t, r, b;
        ref::Bounds(cv, st, &l, &t, &r, &b);
        // Tells the reference when the kernel takes its run-table path: flag 1, a built run table
        // and an unscaled source box wholly inside the bounds.
        const bool fast =
            flag == 1 && runTable && rect[0] >= l && rect[1] >= t && rect[0] + sw <= r && rect[1] + sh <= b;
        ref::DrawImageStretched(cv, st,
                                {s.used,
                                 {rect[0], rect[1], rect[2], rect[3]},
                                 flag,
                                 useBlend ? &blend : nullptr,
                                 BlendImageWeightTable,
                                 fast,
                                 simd});
        SoftDrawImageStretched(&d.img, s.used, rect, flag, useBlend ? &blend : nullptr);
        ReleaseMemImg(&blend);
        // ASSERT stops at the first differing draw, comparing every byte of the block, guard bytes
        // included.
        ASSERT_EQ(d.block, cv.bytes) << "iteration " << iter << " kind " << kind << " source " << sourceKind
                                     << " mode " << st.mode << " p " << st.param << " flag " << flag
                                     << " rect " << rect[0] << "," << rect[1] << "," << rect[2] << ","
                                     << rect[3];
    }
}

}  // namespace
