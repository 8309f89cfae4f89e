// Off-screen plain surfaces in YV12, YUY2 and UYVY: which ones are made, their memory layout as a lock
// shows it, and StretchRect from them onto RGB render targets with the BT.601 limited-range conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/d3d9/api/yuv_surface.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace {

using d3d9_test::DeviceTest;

const D3DFORMAT kYV12 = D3DFMT_YV12;
// Every loop over formats walks these three in this order, and D3D9SetYuvSurfaceFormats below
// takes its three flags in the same order.
const D3DFORMAT kYuvFormats[] = {kYV12, D3DFMT_YUY2, D3DFMT_UYVY};

// A picture with one U, V pair per 2 x 2 block, so that every layout can hold it exactly.
struct YuvPicture {
    int width, height;
    std::vector<uint8_t> y, u, v;  // u and v: (width / 2) x (height / 2)

    // Row-major luma: (x, row) sits at row * width + x, so (5, 3) in the 6 x 4 test picture is
    // index 23.
    int Y(int x, int row) const { return y[size_t(row * width + x)]; }
    // Each chroma sample covers a 2 x 2 block; with width 6 the chroma rows are 3 wide, so (5, 3)
    // reads index (3 / 2) * 3 + 5 / 2 = 5, and (4, 2) reads the same sample.
    int U(int x, int row) const { return u[size_t((row / 2) * (width / 2) + x / 2)]; }
    int V(int x, int row) const { return v[size_t((row / 2) * (width / 2) + x / 2)]; }
};

// Black, red, green, blue (the BT.601 primaries), saturating chroma and an even grey, over a luma ramp
// that reaches 16, 235 and 255.
YuvPicture TestPicture() {
    // Six by four gives 24 luma samples and a 3 x 2 grid of chroma pairs, matching the six values
    // listed for u and v below.
    YuvPicture p{6, 4, {}, {}, {}};
    // The ramp is 16 + 37x + 61row capped at 255: (0, 0) is 16, (2, 0) is 90, and (5, 3) would be
    // 384 and so reads 255.
    for (int row = 0; row < p.height; ++row)
        for (int x = 0; x < p.width; ++x) p.y.push_back(uint8_t(std::min(255, 16 + x * 37 + row * 61)));
    // Pixels 0 and 1 share chroma block 0, whose U and V are both 128, so they become exact black
    // (Y 16) and exact white (Y 235) for the exact checks in
    // BlackWhiteAndPrimariesConvertAsBt601LimitedRange.
    p.y[0] = 16;
    p.y[1] = 235;
    // Entries run block by block, left to right and then down: block 1 covers columns 2-3 of rows
    // 0-1 and block 3 columns 0-1 of rows 2-3, and the last two use 0 and 255 so the conversion
    // has to clamp.
    p.u = {128, 90, 54, 240, 0, 255};
    p.v = {128, 240, 34, 110, 255, 0};
    return p;
}

// BT.601 limited range in floating point, rounded and clamped.
uint32_t ExpectedRgb(int y, int u, int v) {
    // Scales luma so that 16 maps to 0 and 235 maps to 1.164383 * 219 = 255.0.
    const double luma = 1.164383 * (y - 16);
    // Rounds to nearest, then clamps to 0..255, so out-of-range chroma saturates instead of
    // wrapping: a red of 264.9 becomes 255.
    auto channel = [](double c) { return uint32_t(std::clamp(std::lround(c), 0L, 255L)); };
    // Worked example: Y 90, U 90, V 240 gives luma 86.16, red 264.92 -> 255, green 10.00 -> 10 and
    // blue 9.51 -> 10, which packs to 0xFFFF0A0A.
    const uint32_t r = channel(luma + 1.596027 * (v - 128));
    const uint32_t g = channel(luma - 0.391762 * (u - 128) - 0.812968 * (v - 128));
    const uint32_t b = channel(luma + 2.017232 * (u - 128));
    // Alpha is forced to 255, so a read whose top byte is not 0xFF has to be ORed with 0xFF000000
    // before it is compared, as one check below does.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Accepts a difference of at most 1 in each of the four bytes, alpha included: 0xFF7F0000 is near
// 0xFF800000, but 0xFF820000 is not.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 1) return false;
    return true;
}

// Adds two helpers on top of DeviceTest's device, MakeDevice, MakeTarget and ReadTarget: one fills
// a YUV surface and one stretches it onto an RGB target.
class YuvSurfaceTest : public DeviceTest {
  protected:
    // Uses EXPECT rather than ASSERT, so a refused creation still returns a null surface, which
    // each caller stops on with ASSERT_NE; the caller releases the surface.
    IDirect3DSurface9* MakeSurface(D3DFORMAT format, const YuvPicture& picture) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(UINT(picture.width), UINT(picture.height), format,
                                                      D3DPOOL_DEFAULT, &surface, nullptr),
                  D3D_OK);
        if (surface) Write(surface, format, picture);
        return surface;
    }

    // Writes the picture in the format's layout: YV12 is the Y plane, then the V plane and the U plane,
    // each chroma row at half the pitch; YUY2 is Y0 U Y1 V and UYVY is U Y0 V Y1 per pair.
    static void Write(IDirect3DSurface9* surface, D3DFORMAT format, const YuvPicture& p) {
        D3DLOCKED_RECT locked{};
        // An ASSERT here returns only from Write, not from the calling test.
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        // Rows are padded: a writer that takes the picture's width for the pitch shows.
        EXPECT_GT(locked.Pitch, p.width * (format == kYV12 ? 1 : 2));
        uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
        const int pitch = locked.Pitch;
        // Each step handles one horizontal pair of pixels, which shares a single chroma sample in
        // all three layouts.
        for (int row = 0; row < p.height; ++row)
            for (int x = 0; x < p.width; x += 2) {
                if (format == kYV12) {
                    bits[row * pitch + x] = uint8_t(p.Y(x, row));
                    bits[row * pitch + x + 1] = uint8_t(p.Y(x + 1, row));
                    // With pitch P and height 4, the V plane starts at 4P and the U plane at 4P +
                    // 2 * (P / 2), each with P / 2 bytes per chroma row.
                    uint8_t* vPlane = bits + pitch * p.height;
                    uint8_t* uPlane = vPlane + (pitch / 2) * (p.height / 2);
                    // Rows 0 and 1 of a block write the same cell with the same value.
                    vPlane[(row / 2) * (pitch / 2) + x / 2] = uint8_t(p.V(x, row));
                    uPlane[(row / 2) * (pitch / 2) + x / 2] = uint8_t(p.U(x, row));
                    continue;
                }
                // Packed layouts spend 4 bytes on each pair, so the pair starting at pixel x
                // starts at byte x * 2 of its row.
                uint8_t* pair = bits + row * pitch + x * 2;
                const uint8_t yuy2[4] = {uint8_t(p.Y(x, row)), uint8_t(p.U(x, row)), uint8_t(p.Y(x + 1, row)),
                                         uint8_t(p.V(x, row))};
                // UYVY is YUY2 with each byte pair swapped, giving U Y0 V Y1.
                const uint8_t uyvy[4] = {yuy2[1], yuy2[0], yuy2[3], yuy2[2]};
                std::copy_n(format == D3DFMT_YUY2 ? yuy2 : uyvy, 4, pair);
            }
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    }

    // Stretches the whole surface onto a render target of the given size; the target's pixels.
    std::vector<uint32_t> StretchOnto(IDirect3DSurface9* source, UINT width, UINT height,
                                      D3DFORMAT targetFormat = D3DFMT_X8R8G8B8) {
        // StretchRect writes into level 0 of the texture MakeTarget builds, which is X8R8G8B8
        // unless a test asks for R5G6B5.
        IDirect3DTexture9* target = MakeTarget(width, height, targetFormat);
        IDirect3DSurface9* level = nullptr;
        target->GetSurfaceLevel(0, &level);
        // Null rectangles stretch the whole source onto the whole target, so a 6 x 4 source onto
        // 12 x 8 doubles and onto 3 x 2 halves; D3DTEXF_NONE asks for no filtering.
        EXPECT_EQ(device->StretchRect(source, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
        level->Release();
        // The pixels are read before the texture is released.
        std::vector<uint32_t> pixels = ReadTarget();
        target->Release();
        return pixels;
    }
};

TEST_F(YuvSurfaceTest, EachYuvFormatIsMadeAtEvenSizesUnlessTheProfileRefusesIt) {
    // Each case gives whether the profile refuses the format and the HRESULT that creation must
    // return.
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        bool refused;
        HRESULT expected;
    };
    // Even sizes succeed, down to the 2 x 2 UYVY case; an odd width (31) or odd height (23) gives
    // INVALIDCALL; a refused format gives NOTAVAILABLE even at an even size.
    const Case cases[] = {
        {kYV12, 32, 24, false, D3D_OK},
        {D3DFMT_YUY2, 32, 24, false, D3D_OK},
        {D3DFMT_UYVY, 2, 2, false, D3D_OK},
        {kYV12, 31, 24, false, D3DERR_INVALIDCALL},
        {D3DFMT_YUY2, 32, 23, false, D3DERR_INVALIDCALL},
        {kYV12, 32, 24, true, D3DERR_NOTAVAILABLE},
        {D3DFMT_YUY2, 32, 24, true, D3DERR_NOTAVAILABLE},
        {D3DFMT_UYVY, 32, 24, true, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Each flag is false only for the case's own format, so exactly one format is refused, for
        // example false, true, true for YV12.
        if (c.refused)
            D3D9SetYuvSurfaceFormats(c.format != kYV12, c.format != D3DFMT_YUY2, c.format != D3DFMT_UYVY);
        else
            D3D9ResetYuvSurfaceFormats();
        // A new device is made for every case, after that case's format profile has been set.
        MakeDevice(64, 64);
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_DEFAULT, &surface,
                                                      nullptr),
                  c.expected)
            << c.format << " " << c.width << "x" << c.height;
        // A failed creation must also leave the out pointer null.
        EXPECT_EQ(surface != nullptr, c.expected == D3D_OK);
        if (surface) {
            D3DSURFACE_DESC desc{};
            EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Format, c.format);
            EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
            surface->Release();
        }
        // Refusing one format leaves the others.
        for (D3DFORMAT other : kYuvFormats) {
            // Only the two other formats are tried, at 4 x 4, and the surface variable is reused
            // for them.
            if (other == c.format) continue;
            EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, other, D3DPOOL_DEFAULT, &surface, nullptr),
                      D3D_OK);
            surface->Release();
        }
        // Device and d3d are released and set to null for each case, so the next MakeDevice starts
        // from null pointers.
        device->Release();
        d3d->Release();
        device = nullptr;
        d3d = nullptr;
    }
}

// Each YUV format is refused both as a managed texture and as a render target.
TEST_F(YuvSurfaceTest, YuvFormatsMakeNoTexturesOrRenderTargets) {
    MakeDevice(64, 64);
    for (D3DFORMAT format : kYuvFormats) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3DERR_INVALIDCALL);
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(8, 8, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3DERR_INVALIDCALL);
    }
}

// One picture written through each layout must read back as the same RGB picture, every pixel
// within Near, so a swapped plane or a wrong byte order in any layout shows up.
TEST_F(YuvSurfaceTest, EveryLayoutStretchesToTheSameRgbPicture) {
    MakeDevice(64, 64);
    const YuvPicture picture = TestPicture();
    for (D3DFORMAT format : kYuvFormats) {
        IDirect3DSurface9* surface = MakeSurface(format, picture);
        ASSERT_NE(surface, nullptr);
        // The stretch is same-size, 6 x 4 onto 6 x 4, so target pixel (x, row) is source pixel (x,
        // row).
        const std::vector<uint32_t> pixels = StretchOnto(surface, UINT(picture.width), UINT(picture.height));
        for (int row = 0; row < picture.height; ++row)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t expected =
                    ExpectedRgb(picture.Y(x, row), picture.U(x, row), picture.V(x, row));
                EXPECT_PRED2(Near, pixels[size_t(row * picture.width + x)], expected)
                    << format << " at " << x << "," << row;
            }
        surface->Release();
    }
}

TEST_F(YuvSurfaceTest, BlackWhiteAndPrimariesConvertAsBt601LimitedRange) {
    MakeDevice(64, 64);
    const YuvPicture picture = TestPicture();
    IDirect3DSurface9* surface = MakeSurface(kYV12, picture);
    ASSERT_NE(surface, nullptr);
    const std::vector<uint32_t> pixels = StretchOnto(surface, 6, 4);
    EXPECT_EQ(pixels[0], 0xFF000000u);  // Y 16
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);  // Y 235
    // Pixel 2 is (2, 0), in chroma block 1 with Y 90, so the expected value is 0xFFFF0A0A; ORing
    // in 0xFF000000 ignores whatever the target's top byte holds.
    EXPECT_PRED2(Near, pixels[2] | 0xFF000000u, ExpectedRgb(picture.Y(2, 0), 90, 240));
    surface->Release();
}

TEST_F(YuvSurfaceTest, StretchPointSamplesAndQuantisesToSixteenBitTargets) {
    MakeDevice(64, 64);
    const YuvPicture picture = TestPicture();
    IDirect3DSurface9* surface = MakeSurface(D3DFMT_UYVY, picture);
    ASSERT_NE(surface, nullptr);
    // Doubling maps target (x, row) to source (x / 2, row / 2), for example target (5, 3) to
    // source (2, 1).
    const std::vector<uint32_t> doubled = StretchOnto(surface, 12, 8);
    // The halved target is R5G6B5, and target (x, row) is expected from source (2x + 1, 2row + 1),
    // for example target (0, 0) from source (1, 1).
    const std::vector<uint32_t> halved = StretchOnto(surface, 3, 2, D3DFMT_R5G6B5);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 12; ++x) {
            const int sx = x / 2, sy = row / 2;
            EXPECT_PRED2(Near, doubled[size_t(row * 12 + x)],
                         ExpectedRgb(picture.Y(sx, sy), picture.U(sx, sy), picture.V(sx, sy)));
        }
    // Halving takes the odd source pixels; 5 and 6 bits a channel keep the colour within a step.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {
            const int sx = 2 * x + 1, sy = 2 * row + 1;
            const uint32_t expected = ExpectedRgb(picture.Y(sx, sy), picture.U(sx, sy), picture.V(sx, sy));
            // Only the three colour bytes are compared, within 5 each; the alpha byte of the
            // 16-bit target is not checked.
            const uint32_t got = halved[size_t(row * 3 + x)];
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_LE(std::abs(int((got >> shift) & 255) - int((expected >> shift) & 255)), 5);
        }
    surface->Release();
}

TEST_F(YuvSurfaceTest, YuvIsOnlyEverAStretchSourceOntoARenderTarget) {
    MakeDevice(64, 64);
    const YuvPicture picture = TestPicture();
    IDirect3DSurface9* yuv = MakeSurface(D3DFMT_YUY2, picture);
    IDirect3DSurface9* otherYuv = MakeSurface(kYV12, picture);
    IDirect3DSurface9* plainRgb = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(6, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plainRgb, nullptr),
              D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(
        device->CreateRenderTarget(6, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
        D3D_OK);
    // A YUV source may not go to a plain offscreen RGB surface, only to a render target, as the
    // accepted call with the same source shows.
    EXPECT_EQ(device->StretchRect(yuv, nullptr, plainRgb, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // No stretch may write into a YUV surface, whether the source is an RGB render target or
    // another YUV layout.
    EXPECT_EQ(device->StretchRect(target, nullptr, yuv, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(otherYuv, nullptr, yuv, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    const RECT outside{0, 0, 8, 4};
    // This source rectangle is 8 wide on a 6-wide surface, so it is refused.
    EXPECT_EQ(device->StretchRect(yuv, &outside, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(yuv, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
    // ColorFill on a YUV surface is refused.
    EXPECT_EQ(device->ColorFill(yuv, nullptr, 0), D3DERR_INVALIDCALL);

    // Locks cover whole pairs, and for YV12 whole chroma rows.
    D3DLOCKED_RECT locked{};
    // For YUY2 the left edge must be even (1 fails, 2 passes) while a top of 1 passes; for YV12 a
    // top of 1 fails and the rectangle aligned to 2 x 2 passes.
    const RECT oddColumn{1, 0, 4, 2}, oddRow{0, 1, 4, 3}, pairs{2, 1, 4, 3}, blocks{2, 2, 4, 4};
    EXPECT_EQ(yuv->LockRect(&locked, &oddColumn, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(yuv->LockRect(&locked, &pairs, 0), D3D_OK);
    EXPECT_EQ(yuv->UnlockRect(), D3D_OK);
    EXPECT_EQ(otherYuv->LockRect(&locked, &oddRow, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(otherYuv->LockRect(&locked, &blocks, 0), D3D_OK);
    EXPECT_EQ(otherYuv->UnlockRect(), D3D_OK);

    IDirect3DSurface9* systemYuv = nullptr;
    // A system-memory YUY2 surface can be made, but UpdateSurface from it into the default-pool
    // one is refused.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(6, 4, D3DFMT_YUY2, D3DPOOL_SYSTEMMEM, &systemYuv, nullptr),
              D3D_OK);
    EXPECT_EQ(device->UpdateSurface(systemYuv, nullptr, yuv, nullptr), D3DERR_INVALIDCALL);
    // Each of the five surfaces is released once.
    for (IDirect3DSurface9* s : {yuv, otherYuv, plainRgb, target, systemYuv}) s->Release();
}

}  // namespace
