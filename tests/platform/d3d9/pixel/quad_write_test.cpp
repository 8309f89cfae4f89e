// Quads written whole against the same pixels written one by one, over every coverage of a quad's lanes:
// the untested, unblended write of every channel to a 32-bit target stores a quad's words straight into
// its two rows, and must leave exactly the pixels WritePixel leaves, touching no pixel beside them.
#include <algorithm>
#include <random>
#include <vector>

#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/pixel/pixel_write.h"

#include "platform/d3d9/formats/surface_store.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

struct QuadWriteCase {
    D3DFORMAT format;
    DWORD write_mask;
    bool alpha_test;
};

bool SameBits(const d3d9::SurfaceStore& a, const d3d9::SurfaceStore& b) {
    return std::equal(a.bits.begin(), a.bits.end(), b.bits.begin(), b.bits.end());
}

TEST(WriteQuads, EveryCoverageEqualsItsPixelsWrittenOneByOne) {
    const QuadWriteCase cases[] = {{D3DFMT_A8R8G8B8, 0xF, false}, {D3DFMT_X8R8G8B8, 0xF, false},
                                   {D3DFMT_A8R8G8B8, 0x7, false}, {D3DFMT_X8R8G8B8, 0xE, false},
                                   {D3DFMT_A8R8G8B8, 0xF, true},  {D3DFMT_R5G6B5, 0xF, false},
                                   {D3DFMT_A1R5G5B5, 0xF, false}, {D3DFMT_A4R4G4B4, 0xB, false}};
    // A target of odd size, so that quads lie on its last column and row; its rows padded apart.
    constexpr int kWidth = 9, kHeight = 7;
    std::mt19937 rng(68);
    for (const QuadWriteCase& c : cases) {
        d3d9::SurfaceStore target;
        target.Allocate(c.format, kWidth, kHeight);
        target.pitch += 8;
        target.bits.assign(size_t(target.pitch) * kHeight, 0);
        for (uint8_t& v : target.bits) v = uint8_t(rng());
        d3d9::PixelPipeline p;
        p.target = &target;
        p.write_mask = c.write_mask;
        p.alpha_test = c.alpha_test;
        p.alpha_func = D3DCMP_GREATER;
        p.alpha_ref = 128;
        // Every coverage of the lanes, at every place where a whole quad lies on the target.
        std::vector<d3d9::ShadedQuad> quads;
        for (d3d9::LaneMask lanes = 0; lanes <= d3d9::kAllLanes; ++lanes) {
            d3d9::ShadedQuad q;
            q.x = int(rng() % (kWidth - 1)), q.y = int(rng() % (kHeight - 1));
            q.lanes = lanes;
            for (int l = 0; l < d3d9::kShaderLanes; ++l)
                for (int ch = 0; ch < 4; ++ch) q.color[ch][l] = int(rng() % 256);
            quads.push_back(q);
        }
        quads.push_back(quads.back());
        quads.back().x = kWidth - 2, quads.back().y = kHeight - 2;
        const d3d9::SurfaceStore before = target;
        for (const d3d9::ShadedQuad& q : quads) {
            target = before;
            d3d9::WriteQuads(p, &q, 1);
            const d3d9::SurfaceStore quadwise = target;
            target = before;
            for (int l = 0; l < d3d9::kShaderLanes; ++l)
                if (q.lanes >> l & 1)
                    d3d9::WritePixel(p, q.x + (l & 1), q.y + (l >> 1), 0,
                                     {q.color[0][l], q.color[1][l], q.color[2][l], q.color[3][l]});
            ASSERT_TRUE(SameBits(target, quadwise))
                << "format " << c.format << " mask " << c.write_mask << " alpha test " << c.alpha_test
                << " lanes " << q.lanes << " at " << q.x << "," << q.y;
            if (q.lanes == d3d9::kAllLanes && !c.alpha_test) {
                EXPECT_FALSE(SameBits(target, before)) << "format " << c.format << " wrote nothing";
            }
        }
    }
}

// Quads blended in groups (as wide as the processor allows, and narrower) against their pixels written one
// by one, for every pair of blend factors under every operation (the alpha channel's the same or others),
// with the write mask, the alpha test and a run of quads in which some share pixels (which must then go
// one after the other).
TEST(WriteQuads, BlendedGroupsEqualTheirPixelsWrittenOneByOne) {
    const DWORD factors[] = {D3DBLEND_ZERO,          D3DBLEND_ONE,          D3DBLEND_SRCCOLOR,
                             D3DBLEND_INVSRCCOLOR,   D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,
                             D3DBLEND_DESTALPHA,     D3DBLEND_INVDESTALPHA, D3DBLEND_DESTCOLOR,
                             D3DBLEND_INVDESTCOLOR,  D3DBLEND_SRCALPHASAT,  D3DBLEND_BLENDFACTOR,
                             D3DBLEND_INVBLENDFACTOR};
    const DWORD ops[] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN,
                         D3DBLENDOP_MAX};
    constexpr int kWidth = 9, kHeight = 7;
    std::mt19937 rng(71);
    int blends = 0;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (bool same_alpha : {false, true})
            for (DWORD op : ops)
                for (DWORD src : factors)
                    for (DWORD dst : factors) {
                        d3d9::SurfaceStore target;
                        target.Allocate(format, kWidth, kHeight);
                        target.pitch += 8;
                        target.bits.assign(size_t(target.pitch) * kHeight, 0);
                        for (uint8_t& v : target.bits) v = uint8_t(rng());
                        d3d9::PixelPipeline p;
                        p.target = &target;
                        p.blend.enabled = true;
                        p.blend.src = src, p.blend.dst = dst, p.blend.op = op;
                        p.blend.src_alpha = same_alpha ? src : factors[rng() % 13];
                        p.blend.dst_alpha = same_alpha ? dst : factors[rng() % 13];
                        p.blend.op_alpha = same_alpha ? op : ops[rng() % 5];
                        p.blend.factor = {int(rng() % 256), int(rng() % 256), int(rng() % 256),
                                          int(rng() % 256)};
                        p.write_mask = rng() % 4 ? 0xF : rng() % 16;
                        p.alpha_test = rng() % 2;
                        p.alpha_func = D3DCMP_GREATER;
                        p.alpha_ref = 100;
                        std::vector<d3d9::ShadedQuad> quads(11);
                        for (d3d9::ShadedQuad& q : quads) {
                            q.x = int(rng() % (kWidth - 1)), q.y = int(rng() % (kHeight - 1));
                            q.lanes = rng() % 3 ? d3d9::kAllLanes : d3d9::LaneMask(rng() % 16);
                            for (int l = 0; l < d3d9::kShaderLanes; ++l)
                                for (int ch = 0; ch < 4; ++ch) q.color[ch][l] = int(rng() % 256);
                        }
                        // Quads on the same place, and quads that share one pixel.
                        quads[5].x = quads[4].x, quads[5].y = quads[4].y;
                        quads[1].x = std::min(quads[0].x + 1, kWidth - 2),
                        quads[1].y = std::min(quads[0].y + 1, kHeight - 2);
                        const d3d9::SurfaceStore before = target;
                        for (const d3d9::ShadedQuad& q : quads)
                            for (int l = 0; l < d3d9::kShaderLanes; ++l)
                                if (q.lanes >> l & 1)
                                    d3d9::WritePixel(
                                        p, q.x + (l & 1), q.y + (l >> 1), 0,
                                        {q.color[0][l], q.color[1][l], q.color[2][l], q.color[3][l]});
                        const d3d9::SurfaceStore pixelwise = target;
                        for (int group = 1; group <= d3d9::WidestQuadGroup(); group *= 2) {
                            target = before;
                            d3d9::WriteQuadsIn(group, p, quads.data(), int(quads.size()));
                            ASSERT_TRUE(SameBits(target, pixelwise))
                                << "format " << format << " op " << op << " src " << src << " dst " << dst
                                << " group " << group;
                        }
                        blends += !SameBits(pixelwise, before);
                    }
    // The cases write pixels (a check that the comparison is not between two untouched targets).
    EXPECT_GT(blends, 2000);
}

// The words stored straight from a quad's channels (as the pixel shader stores them) only where WriteQuads
// would store them as they are: a 32-bit target that nothing tests, blends or masks.
TEST(WriteQuads, WordsAreStoredStraightOnlyWhereColoursGoAsTheyAre) {
    struct Case {
        D3DFORMAT format;
        DWORD write_mask;
        bool alpha_test, depth, blend;
        bool straight;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0xF, false, false, false, true},
        {D3DFMT_X8R8G8B8, 0xF, false, false, false, true},
        {D3DFMT_A8R8G8B8, 0x7, false, false, false, false},
        {D3DFMT_X8R8G8B8, 0xF, true, false, false, false},
        {D3DFMT_A8R8G8B8, 0xF, false, true, false, false},
        {D3DFMT_A8R8G8B8, 0xF, false, false, true, false},
        {D3DFMT_R5G6B5, 0xF, false, false, false, false},
        {D3DFMT_A1R5G5B5, 0xF, false, false, false, false},
    };
    for (const Case& c : cases) {
        d3d9::SurfaceStore target, depth;
        target.Allocate(c.format, 4, 4);
        depth.Allocate(D3DFMT_D16, 4, 4);
        d3d9::PixelPipeline p;
        p.target = &target;
        p.write_mask = c.write_mask;
        p.alpha_test = c.alpha_test;
        p.depth = c.depth ? &depth : nullptr;
        p.blend.enabled = c.blend;
        d3d9::QuadWordStore store;
        EXPECT_EQ(store.Prepare(p), c.straight) << "format " << c.format << " mask " << c.write_mask;
    }
}

}  // namespace
}  // namespace d3d9_test
