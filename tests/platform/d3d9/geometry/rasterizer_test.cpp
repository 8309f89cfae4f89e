// Coverage rules of the rasteriser: pixel centres on whole coordinates, the top-left fill rule, the line
// rule (a pixel is lit when its centre's far half-edge lies in (start, end]), exact 2x point-sampled
// stretches, flat shading, and the rounding of its fixed-point forms.
#include <cmath>
#include <random>

#include "platform/d3d9/geometry/rasterizer.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

// Fixture for the coverage tests: a 16x16 device cleared to opaque black before each test, so any
// pixel that differs from black was written by the test's own draws.
class RasterizerTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        // The clear colour must match Lit's default background, or every pixel would count as lit.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    }
    // Draws client-memory vertices between BeginScene and EndScene. A failing ASSERT here returns
    // only from this helper, so the calling test goes on and fails at its own checks.
    void DrawColored(D3DPRIMITIVETYPE type, UINT count, const std::vector<ColorVertex>& v) {
        device->SetFVF(0x44);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveUP(type, count, v.data(), sizeof(ColorVertex)), D3D_OK);
        device->EndScene();
    }
    // Gathers every pixel whose whole 32-bit value, alpha included, differs from `background`.
    // Rows are the outer loop, so the list comes out sorted by y and then x. Expected lists must
    // use that same order.
    std::vector<std::pair<int, int>> Lit(uint32_t background = 0xFF000000) {
        std::vector<std::pair<int, int>> lit;
        auto px = ReadTarget();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (px[size_t(y * 16 + x)] != background) lit.push_back({x, y});
        return lit;
    }
};

// Box corners in screen pixels; a box with x0 == x1, like {10, 12, 10, 14}, has no area and is
// expected to light nothing.
struct Box {
    float x0, y0, x1, y1;
};

TEST_F(RasterizerTest, FilledBoxCoversExactlyThePixelsWhoseCentresItContains) {
    // Whole, half and quarter edges, a box partly off screen, a box with no width and edges a hair
    // from whole numbers. For example {1.5, 1.5, 5.5, 4.5} contains the centres x 2..5 and y 2..4,
    // which is 12 pixels.
    const Box boxes[] = {
        {2, 3, 6, 9},   {1.5f, 1.5f, 5.5f, 4.5f}, {2.25f, 0.75f, 2.75f, 3.0f}, {0.5f, 0.5f, 1.5f, 1.5f},
        {-3, -3, 2, 1}, {10, 12, 10, 14},         {3.99f, 4.01f, 7.01f, 5.99f}};
    // Each box is drawn with the fast paths on and with them off; both must give exactly the same
    // coverage.
    for (bool fast : {true, false}) {
        d3d9::SetFastPathsEnabled(fast);
        for (const Box& b : boxes) {
            // The target is cleared for each box, since the draws would otherwise add to one
            // another.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            D3DCOLOR c = 0xFFFFFFFF;
            // Two triangles meet on the diagonal from (x1, y0) to (x0, y1). Opaque white hides
            // overlaps, so this checks only the union of the two.
            DrawColored(D3DPT_TRIANGLELIST, 2,
                        {{b.x0, b.y0, 0, 1, c},
                         {b.x1, b.y0, 0, 1, c},
                         {b.x0, b.y1, 0, 1, c},
                         {b.x1, b.y1, 0, 1, c},
                         {b.x0, b.y1, 0, 1, c},
                         {b.x1, b.y0, 0, 1, c}});
            std::vector<std::pair<int, int>> expected;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) expected.push_back({x, y});
            EXPECT_EQ(Lit(), expected)
                << "box " << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1 << " fast " << fast;
        }
    }
}

// ONE + ONE blending adds 0x20 per channel for each draw. A pixel in a gap reads 0 and a pixel
// drawn twice reads 0x404040, so each failure shows.
TEST_F(RasterizerTest, TrianglesSharingEdgesDrawEveryPixelOnce) {
    // A mesh of triangles over random points, drawn additively: a pixel drawn twice would show 2 x 0x20.
    std::mt19937 rng(7);
    // Jitter is doubled below, so each interior point moves at most 0.9 from its place on the
    // 3-pixel grid. Neighbours therefore stay at least 1.2 apart along each axis.
    std::uniform_real_distribution<float> jitter(-0.45f, 0.45f);
    // Five cells of 3 pixels make the grid span 0..15 on both axes.
    const int n = 5;
    float gx[n + 1][n + 1], gy[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Border points are not jittered, so the mesh covers exactly the square [0, 15) x [0,
            // 15).
            bool border = i == 0 || j == 0 || i == n || j == n;
            gx[j][i] = i * 3.0f + (border ? 0 : jitter(rng) * 2);
            gy[j][i] = j * 3.0f + (border ? 0 : jitter(rng) * 2);
        }
    std::vector<ColorVertex> v;
    D3DCOLOR c = 0xFF202020;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            ColorVertex a{gx[j][i], gy[j][i], 0, 1, c}, b{gx[j][i + 1], gy[j][i + 1], 0, 1, c},
                d{gx[j + 1][i], gy[j + 1][i], 0, 1, c}, e{gx[j + 1][i + 1], gy[j + 1][i + 1], 0, 1, c};
            // Each cell is split along its a-e diagonal into a-b-e and a-e-d, so every inner edge
            // is shared by exactly two triangles.
            v.insert(v.end(), {a, b, e, a, e, d});
        }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // 25 cells of two triangles each give 50 triangles, which is 150 vertices / 3.
    DrawColored(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v);
    auto px = ReadTarget();
    // Every pixel centre 0..14 lies inside the mesh and must have been drawn exactly once.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) EXPECT_EQ(px[size_t(y * 16 + x)] & 0xFFFFFF, 0x202020u) << x << "," << y;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(px[size_t(15 * 16 + i)] & 0xFFFFFF, 0u);  // the bottom and right edges at 15 are left out
        EXPECT_EQ(px[size_t(i * 16 + 15)] & 0xFFFFFF, 0u);
    }
}

struct LineCase {
    float x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
};

TEST_F(RasterizerTest, LinesLeaveOutTheirLastPixel) {
    // For {1, 1, 7, 3} the line is x-major and y is rounded at each column. At x = 3, y = 1.67
    // rounds to row 2; at x = 6, y = 2.67 rounds to row 3. The end pixel (7, 3) is left out. A
    // zero-length line such as {3, 3, 3, 3} draws nothing.
    const LineCase cases[] = {
        {1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {5, 2, 1, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {2, 1, 2, 5, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {1, 1, 7, 3, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}}},
        {3, 3, 3, 3, {}},
        // Fractional ends: a pixel is lit when m + 1/2 (in the direction of travel) lies in (start, end].
        {0, 0, 0, 4.1f, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {0, 4, 0, -0.1f, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {0, 0, 3.9f, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {4, 0, 0.1f, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {0.6f, 1, 4.5f, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {0.4f, 1, 4.4f, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {2, 0.5f, 2, 1.4f, {}},
        {2, 0.5f, 2, 1.5f, {{2, 1}}},
    };
    // In the case (2, 0.5) -> (2, 1.4), pixel 1's half-edge at 1.5 is past the end, so nothing is
    // lit. With the end at 1.5 the half-edge falls in (0.5, 1.5] and pixel (2, 1) is lit.
    for (const auto& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        DrawColored(D3DPT_LINELIST, 1, {{c.x0, c.y0, 0, 1, 0xFFFFFFFF}, {c.x1, c.y1, 0, 1, 0xFFFFFFFF}});
        auto lit = Lit();
        auto expected = c.pixels;
        // Sorting by (y, x) brings each expected list into Lit's row-major order, so the table can
        // list pixels along the line.
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
        EXPECT_EQ(lit, expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

// A closed rectangle from four strip segments. Each segment leaves out its last pixel, so each
// corner is drawn only by the segment that starts there.
TEST_F(RasterizerTest, ClosedLineStripDrawsEachCornerOnce) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    D3DCOLOR c = 0xFF404040;
    DrawColored(D3DPT_LINESTRIP, 4,
                {{2, 2, 0, 1, c}, {8, 2, 0, 1, c}, {8, 6, 0, 1, c}, {2, 6, 0, 1, c}, {2, 2, 0, 1, c}});
    auto px = ReadTarget();
    int lit = 0;
    for (uint32_t p : px) {
        // With additive blending a corner drawn twice would read 0x808080, and this check would
        // then fail.
        EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0x404040);
        lit += (p & 0xFFFFFF) != 0;
    }
    // The horizontal sides, x 2..8, give 6 pixels each, and the vertical sides, y 2..6, give 4
    // each.
    EXPECT_EQ(lit, 2 * 6 + 2 * 4);
}

TEST_F(RasterizerTest, PointsLightThePixelAroundThem) {
    // (6.4, 7.6) lights the nearest centre (6, 8). (9.5, 1.5) lies exactly between centres and
    // lights (9, 1), the lower pixel on both axes.
    DrawColored(D3DPT_POINTLIST, 3,
                {{3, 4, 0, 1, 0xFFFFFFFF}, {6.4f, 7.6f, 0, 1, 0xFFFFFFFF}, {9.5f, 1.5f, 0, 1, 0xFFFFFFFF}});
    // Row-major order: row 1, then row 4, then row 8.
    std::vector<std::pair<int, int>> expected{{9, 1}, {3, 4}, {6, 8}};
    EXPECT_EQ(Lit(), expected);
}

TEST_F(RasterizerTest, FlatShadingTakesEachTrianglesFirstVertex) {
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // A strip of two triangles: the first takes vertex 0's colour, the second vertex 1's.
    DrawColored(D3DPT_TRIANGLESTRIP, 2,
                {{0, 0, 0, 1, 0xFFFF0000},
                 {8, 0, 0, 1, 0xFF00FF00},
                 {0, 8, 0, 1, 0xFF0000FF},
                 {8, 8, 0, 1, 0xFFFFFFFF}});
    auto px = ReadTarget();
    // (1, 1) lies in the first triangle (0,0)-(8,0)-(0,8) and takes vertex 0's red. (6, 6) lies in
    // the second, since 6 + 6 > 8, and takes vertex 1's green.
    EXPECT_EQ(px[1 * 16 + 1], 0xFFFF0000u);
    EXPECT_EQ(px[6 * 16 + 6], 0xFF00FF00u);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Back in Gouraud mode, red runs from 0 at x = 0 to 255 at the vertex at x = 16.
    DrawColored(D3DPT_TRIANGLELIST, 1,
                {{0, 0, 0, 1, 0xFF000000}, {16, 0, 0, 1, 0xFFFF0000}, {0, 16, 0, 1, 0xFF000000}});
    px = ReadTarget();
    EXPECT_EQ(px[0] & 0xFF0000, 0u);
    EXPECT_EQ((px[8] >> 16) & 0xFF, 128u);  // 8/16 of 255, rounded
}

// A 4x4 texture drawn over 8x8 pixels must give each texel as an exact 2x2 block, with no sampling
// off by one at the edges of the blocks.
TEST_F(RasterizerTest, TwiceStretchedPointSampledTextureGivesExactBlocks) {
    std::mt19937 rng(3);
    std::vector<uint32_t> texels(16);
    // Alpha is forced opaque and the colours are random, so neighbouring blocks differ.
    for (auto& t : texels) t = 0xFF000000 | (rng() & 0xFFFFFF);
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        IDirect3DTexture9* tex = MakeTexture(4, 4, format, texels);
        device->SetTexture(0, tex);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        for (bool fast : {true, false}) {
            d3d9::SetFastPathsEnabled(fast);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            // The quad's pixel centres are x 4..11 and y 2..9, which is why the check below reads
            // at (x + 4, y + 2).
            DrawQuad(3.5f, 1.5f, 11.5f, 9.5f, 0, 0, 1, 1, 0xFFFFFFFF);
            auto px = ReadTarget();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The expected colour is the texel encoded into the texture's format and
                    // decoded again, so the loss of R5G6B5 is part of the expectation.
                    uint32_t want = d3d9::ArgbFromColor(d3d9::DecodePixel(format, [&] {
                        // The buffer is static because the lambda returns a pointer to it, and
                        // DecodePixel reads that pointer after the lambda has returned.
                        static uint8_t buf[4];
                        d3d9::EncodePixel(format, buf,
                                          d3d9::ColorFromArgb(texels[size_t((y / 2) * 4 + x / 2)]));
                        return buf;
                    }()));
                    EXPECT_EQ(px[size_t((y + 2) * 16 + x + 4)], want) << x << "," << y << " fast " << fast;
                }
        }
        // The texture is unbound before it is released, so the device holds no binding to it.
        device->SetTexture(0, nullptr);
        tex->Release();
    }
}

// A 5x3 16-bit target doubled into a 10x6 32-bit one: each destination pixel must decode to the
// colour of source pixel (x/2, y/2).
TEST_F(RasterizerTest, StretchRectDoublesIntoExactBlocks) {
    IDirect3DSurface9 *small = nullptr, *big = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(5, 3, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, TRUE, &small, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(10, 6, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &big, nullptr),
              D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(small->LockRect(&lr, nullptr, 0), D3D_OK);
    // Rows are addressed by Pitch, since a row may be longer than its pixels.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                uint16_t(0x1111 * (y * 5 + x + 1));
    small->UnlockRect();
    ASSERT_EQ(device->StretchRect(small, nullptr, big, nullptr, D3DTEXF_NONE), D3D_OK);
    D3DLOCKED_RECT sl, bl;
    ASSERT_EQ(small->LockRect(&sl, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(big->LockRect(&bl, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            auto s = d3d9::DecodePixel(D3DFMT_R5G6B5,
                                       static_cast<uint8_t*>(sl.pBits) + (y / 2) * sl.Pitch + (x / 2) * 2);
            auto b =
                d3d9::DecodePixel(D3DFMT_X8R8G8B8, static_cast<uint8_t*>(bl.pBits) + y * bl.Pitch + x * 4);
            // Colours are compared after decoding, so widening R5G6B5 into X8R8G8B8 must match
            // DecodePixel's rounding.
            EXPECT_EQ(b, s) << x << "," << y;
        }
    small->UnlockRect();
    big->UnlockRect();
    small->Release();
    big->Release();
}

struct StretchRectCase {
    // The formats of the two surfaces.
    D3DFORMAT source_format, dest_format;
    RECT source, dest;  // right 0: the whole surface
};

// Every pixel of a stretch takes the source pixel under its centre, converted through the formats' rules:
// same sizes, whole factors (the replicated rows and columns), shrinks, odd ratios and parts.
TEST_F(RasterizerTest, StretchRectTakesTheSourcePixelUnderEachCentre) {
    // The last case shrinks 12x8 source pixels into 5x3.
    const StretchRectCase cases[] = {
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, {}, {}},
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, {0, 0, 12, 7}, {0, 0, 24, 14}},
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, {3, 2, 10, 9}, {5, 4, 26, 25}},
        {D3DFMT_X1R5G5B5, D3DFMT_A8R8G8B8, {0, 0, 12, 9}, {1, 2, 25, 20}},
        {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, {2, 1, 14, 11}, {3, 3, 10, 27}},
        {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, {0, 0, 16, 12}, {0, 0, 32, 24}},
        {D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, {1, 1, 15, 11}, {2, 0, 31, 17}},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, {0, 0, 16, 12}, {0, 0, 32, 24}},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, {4, 4, 16, 12}, {0, 0, 5, 3}},
    };
    std::mt19937 rng(7);
    for (const StretchRectCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source_format << " -> " << c.dest_format << ", dest right " << c.dest.right);
        IDirect3DSurface9 *src = nullptr, *dst = nullptr;
        ASSERT_EQ(
            device->CreateRenderTarget(16, 12, c.source_format, D3DMULTISAMPLE_NONE, 0, TRUE, &src, nullptr),
            D3D_OK);
        ASSERT_EQ(
            device->CreateRenderTarget(32, 28, c.dest_format, D3DMULTISAMPLE_NONE, 0, TRUE, &dst, nullptr),
            D3D_OK);
        D3DLOCKED_RECT sl, dl;
        // Bytes per pixel step through a row; the 16-bit formats take 2 bytes.
        int sbpp = d3d9::BytesPerPixel(c.source_format), dbpp = d3d9::BytesPerPixel(c.dest_format);
        ASSERT_EQ(src->LockRect(&sl, nullptr, 0), D3D_OK);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                // Only the first sbpp bytes of each random word are copied into the pixel.
                uint32_t v = rng();
                std::memcpy(static_cast<uint8_t*>(sl.pBits) + y * sl.Pitch + x * sbpp, &v, size_t(sbpp));
            }
        src->UnlockRect();
        ASSERT_EQ(dst->LockRect(&dl, nullptr, 0), D3D_OK);
        // Filling the destination with 0x5A lets the check see that pixels outside the destination
        // rectangle are left unchanged.
        std::memset(dl.pBits, 0x5A, size_t(dl.Pitch) * 28);
        dst->UnlockRect();
        // A zero `right` means the whole surface. A null rectangle pointer is then passed, while
        // sr and dr still hold the surface bounds for the check.
        RECT sr = c.source.right ? c.source : RECT{0, 0, 16, 12};
        RECT dr = c.dest.right ? c.dest : RECT{0, 0, 32, 28};
        ASSERT_EQ(device->StretchRect(src, c.source.right ? &sr : nullptr, dst, c.dest.right ? &dr : nullptr,
                                      D3DTEXF_NONE),
                  D3D_OK);
        ASSERT_EQ(src->LockRect(&sl, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(dst->LockRect(&dl, nullptr, D3DLOCK_READONLY), D3D_OK);
        int sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left,
            dh = dr.bottom - dr.top;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* got = static_cast<uint8_t*>(dl.pBits) + y * dl.Pitch + x * dbpp;
                uint8_t expected[4] = {0x5A, 0x5A, 0x5A, 0x5A};
                if (x >= dr.left && x < dr.right && y >= dr.top && y < dr.bottom) {
                    // This is floor((x' + 0.5) * sw / dw) in integers: the source column under the
                    // destination pixel's centre. For source 3..10 (sw = 7) and destination 5..26
                    // (dw = 21), x = 25 gives 41 * 7 / 42 = 6, so sx = 9.
                    int sx = sr.left + (2 * (x - dr.left) + 1) * sw / (2 * dw);
                    int sy = sr.top + (2 * (y - dr.top) + 1) * sh / (2 * dh);
                    d3d9::EncodePixel(c.dest_format, expected,
                                      d3d9::DecodePixel(c.source_format, static_cast<uint8_t*>(sl.pBits) +
                                                                             sy * sl.Pitch + sx * sbpp));
                }
                // The raw encoded bytes are compared, so the destination format's encoding must
                // also match exactly.
                ASSERT_EQ(std::memcmp(got, expected, size_t(dbpp)), 0) << x << "," << y;
            }
        src->UnlockRect();
        dst->UnlockRect();
        src->Release();
        dst->Release();
    }
}

// A textured triangle whose vertices' rhw differ is interpolated in perspective, dividing by the rhw. One
// rhw that is not finite leaves the division without a value: the triangle draws nothing, through the
// stages and through a pixel shader alike. rhw of both signs (weights that cancel inside the triangle) draw
// only texels of the texture.
TEST_F(RasterizerTest, PerspectiveTrianglesWithoutAFiniteRhwDrawNothing) {
    // The device is torn down, device first and then the Direct3D object, and remade after shader
    // model 2 is offered, so that CreatePixelShader can succeed.
    device->Release(), device = nullptr;
    d3d->Release(), d3d = nullptr;
    OfferShaders(D3D9ShaderProfile::kSm2);
    MakeDevice(16, 16);
    // ps_2_0: dcl t0; dcl_2d s0; texld r0, t0, s0; mov oC0, r0
    const DWORD program[] = {0xFFFF0200, 0x0200001F, 0x80000000, 0xB00F0000, 0x0200001F,
                             0x90000000, 0xA00F0800, 0x03000042, 0x800F0000, 0xB0E40000,
                             0xA0E40800, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(program, &shader), D3D_OK);
    const float nan = std::nanf(""), inf = INFINITY;
    const std::vector<uint32_t> texels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    IDirect3DTexture9* tex = MakeTexture(2, 2, D3DFMT_X8R8G8B8, texels);
    device->SetTexture(0, tex);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(0x144);
    // Each case gives the three vertices' rhw and whether any pixel is expected to be lit.
    const struct {
        float rhw[3];
        bool draws;
    } cases[] = {{{1, nan, 1}, false},   {{nan, nan, nan}, false}, {{0.5f, 1, inf}, false},
                 {{1, -inf, 1}, false},  {{1, -1, 1}, true},       {{1e-30f, 1, -1e30f}, true},
                 {{inf, inf, inf}, true}};
    // Every case runs twice: with no pixel shader, through the texture stages, and then through
    // the shader.
    for (IDirect3DPixelShader9* through : {static_cast<IDirect3DPixelShader9*>(nullptr), shader}) {
        device->SetPixelShader(through);
        for (const auto& k : cases) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            const TexturedVertex v[3] = {{1, 1, 0, k.rhw[0], 0xFFFFFFFF, 0, 0},
                                         {15, 2, 0, k.rhw[1], 0xFFFFFFFF, 1, 0},
                                         {3, 14, 0, k.rhw[2], 0xFFFFFFFF, 0, 1}};
            device->BeginScene();
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TexturedVertex)), D3D_OK);
            device->EndScene();
            const auto lit = Lit();
            const std::string name = std::string(through ? "shader " : "stages ") + std::to_string(k.rhw[0]) +
                                     " " + std::to_string(k.rhw[1]) + " " + std::to_string(k.rhw[2]);
            // A case "draws" exactly when Lit finds at least one pixel.
            EXPECT_EQ(!lit.empty(), k.draws) << name;
            const std::vector<uint32_t> px = ReadTarget();
            // Each lit pixel must equal one of the four texel words exactly; any blended or
            // garbage value fails.
            for (const auto& [x, y] : lit)
                EXPECT_NE(std::find(texels.begin(), texels.end(), px[size_t(y * 16 + x)]), texels.end())
                    << name << " at " << x << "," << y;
        }
    }
    device->SetPixelShader(nullptr);
    shader->Release();
    device->SetTexture(0, nullptr);
    tex->Release();
}

// The 16-bit formats read each n-bit channel as the nearest 8-bit value and write each 8-bit channel as
// the nearest n-bit value (ties away from zero cannot occur: 255 and 2^n - 1 are odd).
TEST_F(RasterizerTest, SixteenBitChannelsRoundToTheNearestValue) {
    // The nearest n-bit or 8-bit value, found as floor(v * to / from + 0.5). For 5-bit 16 this
    // gives 16 * 255 / 31 = 131.6, which becomes 132.
    auto nearest = [](int v, int from, int to) { return int(std::floor(double(v) * to / from + 0.5)); };
    // All 65536 words are decoded in each of the three 16-bit formats.
    for (int v = 0; v < 65536; ++v) {
        uint16_t p = uint16_t(v);
        auto c = d3d9::DecodePixel(D3DFMT_R5G6B5, reinterpret_cast<uint8_t*>(&p));
        ASSERT_EQ(c, (d3d9::Color{nearest(v >> 11, 31, 255), nearest((v >> 5) & 63, 63, 255),
                                  nearest(v & 31, 31, 255), 255}))
            << v;
        c = d3d9::DecodePixel(D3DFMT_A4R4G4B4, reinterpret_cast<uint8_t*>(&p));
        // 255 / 15 is exactly 17, so 4-bit channels widen exactly with no rounding.
        ASSERT_EQ(c, (d3d9::Color{(v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17, (v >> 12) * 17}))
            << v;
        c = d3d9::DecodePixel(D3DFMT_A1R5G5B5, reinterpret_cast<uint8_t*>(&p));
        ASSERT_EQ(c, (d3d9::Color{nearest(v >> 10 & 31, 31, 255), nearest(v >> 5 & 31, 31, 255),
                                  nearest(v & 31, 31, 255), v >> 15 ? 255 : 0}))
            << v;
    }
    // Encoding is checked for every 8-bit value, with the channels set to differ from one another.
    for (int v = 0; v < 256; ++v) {
        uint16_t p;
        d3d9::EncodePixel(D3DFMT_R5G6B5, reinterpret_cast<uint8_t*>(&p), {v, 255 - v, v / 2, 0});
        ASSERT_EQ(p, (nearest(v, 255, 31) << 11) | (nearest(255 - v, 255, 63) << 5) | nearest(v / 2, 255, 31))
            << v;
        d3d9::EncodePixel(D3DFMT_A4R4G4B4, reinterpret_cast<uint8_t*>(&p), {v, 0, 255 - v, v});
        ASSERT_EQ(p, (nearest(v, 255, 15) << 12) | (nearest(v, 255, 15) << 8) | nearest(255 - v, 255, 15))
            << v;
        d3d9::EncodePixel(D3DFMT_A1R5G5B5, reinterpret_cast<uint8_t*>(&p), {0, v, 0, v});
        // The single alpha bit is set from 128 upwards, the nearest of 0 and 255.
        ASSERT_EQ(p, ((v >= 128) << 15) | (nearest(v, 255, 31) << 5)) << v;
    }
}

// The fixed-point forms round half away from zero as llround does: at halves, a hair either side of them,
// at the end of the exactly representable range and past it.
TEST(FixedPointRounding, RoundsAsLlround) {
    // 4503599627370495.5 is 2^52 - 0.5, the largest half a double holds exactly.
    // 4503599627370497.0 lies above 2^52, where doubles step by whole numbers.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             2.5,
                             -2.5,
                             std::nextafter(2.5, 0.0),
                             std::nextafter(-2.5, 0.0),
                             std::nextafter(0.5, 0.0),
                             std::nextafter(-0.5, 0.0),
                             123456.5,
                             -123456.75,
                             4503599627370495.5,
                             -4503599627370495.5,
                             4503599627370497.0,
                             1e300,
                             -1e300};
    // Each listed value must give the same integer as std::llround.
    for (double v : values) EXPECT_EQ(d3d9::RoundHalfAway(v), std::llround(v)) << v;
    std::mt19937_64 rng(7);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        // A random 64-bit integer scaled by 2^-k, with k from 0 to 79, runs from large integers
        // down to values with many bits below the point.
        const double v = std::ldexp(double(int64_t(rng())), -int(rng() % 80));
        mismatches += d3d9::RoundHalfAway(v) != std::llround(v);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace d3d9_test
