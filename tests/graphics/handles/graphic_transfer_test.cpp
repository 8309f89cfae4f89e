// Upload of images into graphics and derived graphics: empty and oversized rectangles, a staging texture
// that cannot be made, and the cut of a derived rectangle at its source's edges.
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/handles/derived_graphics.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "tests/graphics/handles/graphics_fixture.h"

namespace {

class GraphicTransferTest : public GraphicsTest {
  protected:
    static int Sized(int width, int height) {
        GraphicCreateParams params;
        FillGraphicCreateParams(&params);
        return CreateGraphicFromParams(params, width, height, 0, 0, 0);
    }
};

TEST_F(GraphicTransferTest, EmptyRectangleWritesNothing) {
    Start();
    const int graphic = Sized(16, 16);
    SoftImage image = RgbImage(16, 16, [](int, int) { return 0xFF0000u; });
    // Tracing is switched on and the trace emptied first, so the later emptiness check sees only
    // device calls made by the three transfers.
    D3D9SetTraceEnabled(true);
    D3D9TakeTrace();
    // A zero width, a zero height and a rectangle whose right edge lies left of its left edge each
    // return 0 without making any device call.
    for (RECT r : {RECT{0, 0, 0, 16}, RECT{0, 0, 16, 0}, RECT{5, 5, 4, 9}})
        EXPECT_EQ(TransferImageToTextures(graphic, &image, nullptr, r, 0, 0, 1, 0, 0), 0);
    EXPECT_TRUE(D3D9TakeTrace().empty());
    ReleaseSoftImage(&image);
}

TEST_F(GraphicTransferTest, RectangleLargerThanTheImageIsClipped) {
    Start();
    const int graphic = Sized(16, 16);
    SoftImage image = RgbImage(4, 4, [](int, int) { return 0xFF0000u; });
    // The 4x4 image is cut to its own size and lands on texels 2 to 5 in each direction, so the
    // neighbours at 1 and 6 stay unwritten.
    EXPECT_EQ(TransferImageToTextures(graphic, &image, nullptr, RECT{-2, -2, 100, 100}, 0, 0, 1, 0, 0), 0);
    IDirect3DTexture9* texture = Tile(graphic, 0).texture;
    const uint32_t red = Texel(texture, 2, 2);
    EXPECT_NE(red, 0u);
    EXPECT_EQ(Texel(texture, 5, 5), red);  // the cut corner moved the image to (2, 2)
    EXPECT_EQ(Texel(texture, 1, 1), 0u);
    EXPECT_EQ(Texel(texture, 6, 6), 0u);
    SoftImage smallAlpha = RgbImage(2, 2, [](int, int) { return 0u; });
    // An alpha image of 2x2, smaller than the 4x4 rectangle, makes the transfer return -1.
    EXPECT_EQ(TransferImageToTextures(graphic, &image, &smallAlpha, RECT{0, 0, 4, 4}, 0, 0, 1, 0, 0), -1);
    ReleaseSoftImage(&smallAlpha);
    ReleaseSoftImage(&image);
}

TEST_F(GraphicTransferTest, StagingTextureThatCannotBeMadeFailsAtOnce) {
    D3D9SetExAvailable(true);  // default-pool textures, filled through staging textures
    Start();
    ASSERT_EQ(IsDirect3D9Ex(), 1);
    const int graphic = Sized(16, 16);
    SoftImage image = RgbImage(16, 16, [](int, int) { return 0xFF0000u; });
    // The failure set here reaches the first transfer only: it returns -1 at once, while the
    // second, identical transfer returns 0.
    D3D9FailCreation("CreateTexture", 1);
    EXPECT_EQ(TransferImageToTextures(graphic, &image, nullptr, RECT{0, 0, 16, 16}, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(TransferImageToTextures(graphic, &image, nullptr, RECT{0, 0, 16, 16}, 0, 0, 1, 0, 0), 0);
    ReleaseSoftImage(&image);
}

TEST_F(GraphicTransferTest, DerivedRectangleIsCutAtTheSourceEdge) {
    Start();
    const int sheet = Sized(100, 50);
    // A 30x30 rectangle at (90, 40) on a 100x50 sheet keeps only the 10x10 that lies inside the
    // sheet's right and bottom edges.
    const int cut = DeriveGraphic(90, 40, 30, 30, sheet);
    ASSERT_GE(cut, 0);
    EXPECT_EQ(Entry(cut)->width, 10);
    EXPECT_EQ(Entry(cut)->height, 10);
    // The handle count is taken before the failing derivations so that the check after them can
    // compare against it.
    const int count = handleTypes[kGraphicHandleType].count;
    // Rectangles starting on the sheet's right or bottom edge, at a negative x, or with zero width
    // each return -1.
    for (auto r :
         {std::array{100, 0, 5, 5}, std::array{0, 50, 5, 5}, std::array{-1, 0, 5, 5}, std::array{0, 0, 0, 5}})
        EXPECT_EQ(DeriveGraphic(r[0], r[1], r[2], r[3], sheet), -1) << r[0] << "," << r[1];
    EXPECT_EQ(handleTypes[kGraphicHandleType].count, count);  // failures delete their handles
    // The cut keeps its requested origin x of 90 even though its size shrank.
    EXPECT_EQ(Entry(cut)->originX, 90);
}

}  // namespace
