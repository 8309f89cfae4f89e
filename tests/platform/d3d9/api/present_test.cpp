// Present into headless windows of the window stand-in: the source rectangle stretched with the point
// rule onto the destination rectangle of the client area, clipped to it, the rest of the window kept;
// the override window; and the presented picture tests read equals what the presents showed, also when
// the window is drawn on, resized or destroyed after them, and when a present goes to no window.
#include "platform/gdi/gdi32.h"
#include "platform/host/host.h"
#include "platform/user/user32.h"
#include "platform/user/user_test_support.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

// The back buffer is half the client area on each axis, so a present with no rectangles doubles
// every back-buffer pixel into a 2 x 2 block of the window.
constexpr int kClientWidth = 64, kClientHeight = 48;
constexpr int kBackWidth = 32, kBackHeight = 24;

class PresentTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ResetWindowStandInForTests();
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = DefWindowProcA;
        window_class.lpszClassName = "PresentTestWindow";
        ASSERT_NE(RegisterClassExA(&window_class), 0);
        window = MakeWindow();
        other = MakeWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        DeviceTest::TearDown();
        ResetWindowStandInForTests();
    }

    // A frameless popup, so the 64 x 48 it is created with is its client area, the size Shown
    // expects of every picture it reads.
    static HWND MakeWindow() {
        return CreateWindowExA(0, "PresentTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, kClientWidth,
                               kClientHeight, nullptr, nullptr, nullptr, nullptr);
    }

    // A device on `window` whose lockable back buffer holds a different value at every pixel (stray X bits
    // in 32-bit formats); back[] keeps the pixels as the format decodes them.
    void MakeWindowDevice(D3DFORMAT format) {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kBackWidth;
        pp.BackBufferHeight = kBackHeight;
        pp.BackBufferFormat = format;
        pp.BackBufferCount = 1;
        // A copy swap effect keeps the back buffer's contents across presents, so the several
        // presents in one test all read the pixels written here.
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        // Without this flag the back buffer would refuse the LockRect below.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
        IDirect3DSurface9* bb = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
        // memcpy copies only the first bpp bytes of `value`, so 16-bit formats take two of its
        // four bytes, and 32-bit formats take all four, including the byte the X format ignores.
        int bpp = d3d9::BytesPerPixel(format);
        back.resize(size_t(kBackWidth) * kBackHeight);
        for (int y = 0; y < kBackHeight; ++y)
            for (int x = 0; x < kBackWidth; ++x) {
                uint8_t* p = static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp;
                // Mixes x and y so that neighbouring pixels differ, and a source pixel picked one
                // off by the mapping shows as a mismatch.
                uint32_t value = uint32_t(x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ (x << 8 | y));
                std::memcpy(p, &value, size_t(bpp));
                // The formats under test keep no alpha, so the expected colour is forced opaque to
                // match the opaque pixels the window and the presented picture hold.
                back[size_t(y) * kBackWidth + x] =
                    d3d9::ArgbFromColor(d3d9::DecodePixel(format, p)) | 0xFF000000u;
            }
        bb->UnlockRect();
        bb->Release();
    }

    // What a present does to a window picture: destination pixel (x, y) takes source pixel
    // (src.left + floor((2 (x - dest.left) + 1) src.width / (2 dest.width)), likewise for y).
    void ApplyPresent(std::vector<uint32_t>& shown, RECT src, RECT dest) const {
        // Example "part shrunk": src {3, 2, 30, 23} gives sw = 27, and dest {10, 5, 27, 19} gives
        // dw = 17. Then x = 10 gives sx = 3 + 27 / 34 = 3, and x = 26 gives sx = 3 + 33 * 27 / 34
        // = 3 + 26 = 29, the last source column. With no rectangles (sw 32, dw 64), x = 5 gives 11
        // * 32 / 128 = 2.
        int sw = src.right - src.left, sh = src.bottom - src.top;
        int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        // The loops clip to the client area, but sx and sy are still measured from the unclipped
        // dest.left and dest.top, so clipping cuts pixels away without shifting the picture. For
        // dest.left = -20 and src {16, .., 32}, x = 0 takes sx = 16 + 41 * 16 / 62 = 26. After
        // clipping x >= dest.left, so the integer division is a floor.
        for (int y = std::max<LONG>(dest.top, 0); y < std::min<LONG>(dest.bottom, kClientHeight); ++y)
            for (int x = std::max<LONG>(dest.left, 0); x < std::min<LONG>(dest.right, kClientWidth); ++x) {
                int sx = src.left + (2 * (x - dest.left) + 1) * sw / (2 * dw);
                int sy = src.top + (2 * (y - dest.top) + 1) * sh / (2 * dh);
                shown[size_t(y) * kClientWidth + x] = back[size_t(sy) * kBackWidth + sx];
            }
    }

    static std::vector<uint32_t> Shown(HWND target) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        // EXPECT and not ASSERT, so a failed read or a wrong size still returns the pixels, and
        // the caller's comparison reports what differs.
        EXPECT_TRUE(HostReadPicture(target, &pixels, &width, &height));
        EXPECT_EQ(width, kClientWidth);
        EXPECT_EQ(height, kClientHeight);
        return pixels;
    }

    // The presented picture as a look at it in place sees it.
    static std::vector<uint32_t> Looked() {
        std::vector<uint32_t> pixels;
        // The callback copies width * height pixels out, so the result keeps nothing of the view.
        D3D9LookAtPresentedPicture([&](const D3D9PresentedPictureView& picture) {
            pixels.assign(picture.pixels, picture.pixels + size_t(picture.width) * picture.height);
        });
        return pixels;
    }

    HWND window = nullptr;
    HWND other = nullptr;
    // Decoded back-buffer pixels, row by row with kBackWidth per row, written by MakeWindowDevice
    // and read by ApplyPresent.
    std::vector<uint32_t> back;
};

// When whole_source or whole_dest is set, Present gets nullptr for that rectangle, and src or dest
// is ignored.
struct PresentCase {
    const char* name;
    bool whole_source;
    RECT src;
    bool whole_dest;
    RECT dest;
};

TEST_F(PresentTest, BackBufferRectanglesLandPixelExactInTheWindow) {
    const PresentCase cases[] = {
        {"whole back buffer onto the whole client (2x)", true, {}, true, {}},
        {"same size at the origin", true, {}, false, {0, 0, kBackWidth, kBackHeight}},
        {"part shrunk", false, {3, 2, 30, 23}, false, {10, 5, 27, 19}},
        {"part enlarged by an odd ratio", false, {5, 4, 12, 9}, false, {1, 30, 40, 47}},
        {"reaching past the client's right and bottom", false, {0, 0, 16, 12}, false, {40, 30, 90, 70}},
        {"reaching past the client's left and top", false, {16, 12, 32, 24}, false, {-20, -9, 11, 13}},
        {"one pixel", false, {31, 23, 32, 24}, false, {63, 47, 64, 48}},
    };
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5}) {
        MakeWindowDevice(format);
        // The expected picture starts from what the window already shows, because a present leaves
        // everything outside its destination as it was. The cases then build on each other, one
        // present after another.
        std::vector<uint32_t> expected = Shown(window);
        uint64_t presentsBefore = D3D9GetPresentCount();
        for (const PresentCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", format " << format);
            // For the model, a null rectangle stands for the whole back buffer or the whole client
            // area.
            RECT src = c.whole_source ? RECT{0, 0, kBackWidth, kBackHeight} : c.src;
            RECT dest = c.whole_dest ? RECT{0, 0, kClientWidth, kClientHeight} : c.dest;
            ASSERT_EQ(device->Present(c.whole_source ? nullptr : &c.src, c.whole_dest ? nullptr : &c.dest,
                                      nullptr, nullptr),
                      D3D_OK);
            ApplyPresent(expected, src, dest);
            std::vector<uint32_t> shown = Shown(window);
            ASSERT_EQ(shown.size(), expected.size());
            for (size_t i = 0; i < shown.size(); ++i)
                ASSERT_EQ(shown[i], expected[i]) << "pixel " << i % kClientWidth << ", " << i / kClientWidth;
            D3D9PresentedPicture picture = D3D9GetPresentedPicture();
            EXPECT_EQ(picture.window, window);
            EXPECT_EQ(picture.width, UINT(kClientWidth));
            EXPECT_EQ(picture.height, UINT(kClientHeight));
            EXPECT_EQ(picture.pixels, shown);
            // The count must grow with each present, and the picture must carry the count of the
            // present that made it.
            EXPECT_EQ(D3D9GetPresentCount(), picture.present_count);
            EXPECT_GT(picture.present_count, presentsBefore);
            presentsBefore = picture.present_count;
        }
        // Released and nulled before the next format's MakeWindowDevice assigns d3d and device
        // again.
        device->Release();
        device = nullptr;
        d3d->Release();
        d3d = nullptr;
    }
}

TEST_F(PresentTest, OverrideWindowGetsTheFrameAndTheDeviceWindowKeepsItsPicture) {
    MakeWindowDevice(D3DFMT_R5G6B5);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> device_window = Shown(window);
    // The override window starts from its own current picture, not from the device window's.
    std::vector<uint32_t> expected = Shown(other);
    RECT src{8, 8, 24, 16}, dest{4, 4, 36, 20};
    ASSERT_EQ(device->Present(&src, &dest, other, nullptr), D3D_OK);
    ApplyPresent(expected, src, dest);
    EXPECT_EQ(Shown(other), expected);
    // The device window keeps the picture of the first present, untouched by the present that went
    // to `other`.
    EXPECT_EQ(Shown(window), device_window);
    EXPECT_EQ(D3D9GetPresentedPicture().window, other);
}

// Draws a green square onto the window through GDI, as the window shows it in `shown`.
void DrawSquareThroughGdi(HWND window, std::vector<uint32_t>& shown, int left, int top) {
    constexpr int kSide = 12;
    // The DIB pixels leave the top byte at zero, while the window is expected to hold them opaque
    // (0xFF00FF00).
    const std::vector<uint32_t> green(kSide * kSide, 0x0000FF00u);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSide;
    // A negative height makes the DIB top-down, so row 0 of `green` lands on row `top`.
    info.bmiHeader.biHeight = -kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(window);
    EXPECT_EQ(
        SetDIBitsToDevice(dc, left, top, kSide, kSide, 0, 0, 0, kSide, green.data(), &info, DIB_RGB_COLORS),
        kSide);
    ReleaseDC(window, dc);
    // No clipping here: callers keep the square inside the 64 x 48 client area (20 + 12 and 10 +
    // 12 do).
    for (int y = top; y < top + kSide; ++y)
        for (int x = left; x < left + kSide; ++x) shown[size_t(y) * kClientWidth + x] = 0xFF00FF00u;
}

TEST_F(PresentTest, ThePresentedPictureKeepsWhatThePresentsShowedWhateverTheWindowDoesLater) {
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Each format needs a new window, because the iteration before destroyed its own.
        window = MakeWindow();
        ASSERT_NE(window, nullptr);
        MakeWindowDevice(format);
        std::vector<uint32_t> shown = Shown(window);
        // The presented picture of a window starts black, while `shown` starts from what the
        // window already shows.
        std::vector<uint32_t> presented(size_t(kClientWidth) * kClientHeight, 0xFF000000u);
        const RECT whole_src{0, 0, kBackWidth, kBackHeight}, whole_dest{0, 0, kClientWidth, kClientHeight};
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ApplyPresent(shown, whole_src, whole_dest);
        ApplyPresent(presented, whole_src, whole_dest);

        DrawSquareThroughGdi(window, shown, 20, 10);
        EXPECT_EQ(Shown(window), shown);
        EXPECT_EQ(D3D9GetPresentedPicture().pixels, presented) << "drawn on after the present";
        EXPECT_EQ(Looked(), presented) << "looked at in place";

        // A present of a part paints it over the presented picture, not over the square.
        const RECT src{4, 4, 12, 12}, dest{26, 16, 50, 40};
        ASSERT_EQ(device->Present(&src, &dest, nullptr, nullptr), D3D_OK);
        // dest {26, 16, 50, 40} overlaps the square at {20, 10, 32, 22}, so in `shown` the present
        // covers part of the square. `presented` never held the square.
        ApplyPresent(shown, src, dest);
        ApplyPresent(presented, src, dest);
        EXPECT_EQ(Shown(window), shown);
        EXPECT_EQ(D3D9GetPresentedPicture().pixels, presented);

        // Resized and then destroyed: the presented picture stays the one the presents made.
        ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, kClientWidth / 2, kClientHeight / 2,
                                 SWP_NOZORDER | SWP_NOMOVE));
        D3D9PresentedPicture picture = D3D9GetPresentedPicture();
        EXPECT_EQ(picture.width, UINT(kClientWidth));
        EXPECT_EQ(picture.pixels, presented) << "after a resize";
        ASSERT_TRUE(DestroyWindow(window));
        picture = D3D9GetPresentedPicture();
        EXPECT_EQ(picture.window, window);
        EXPECT_EQ(picture.pixels, presented) << "after the window's end";
        EXPECT_EQ(Looked(), presented) << "looked at after the window's end";

        // A present into no window keeps a picture of the back buffer's size; the next into a window starts
        // that window's black.
        HWND no_window = reinterpret_cast<HWND>(uintptr_t(0x4321));
        ASSERT_EQ(device->Present(nullptr, nullptr, no_window, nullptr), D3D_OK);
        picture = D3D9GetPresentedPicture();
        EXPECT_EQ(picture.window, no_window);
        // With no window to fit, the whole back buffer is kept one to one, so the picture equals
        // `back` itself.
        ASSERT_EQ(picture.width, UINT(kBackWidth));
        ASSERT_EQ(picture.height, UINT(kBackHeight));
        EXPECT_EQ(picture.pixels, back);
        EXPECT_EQ(Looked(), back) << "looked at, presented into no window";
        // `other` received no present earlier in this test, so only its destination rectangle is
        // painted and the rest stays black.
        std::vector<uint32_t> other_presented(size_t(kClientWidth) * kClientHeight, 0xFF000000u);
        ASSERT_EQ(device->Present(&src, &dest, other, nullptr), D3D_OK);
        ApplyPresent(other_presented, src, dest);
        picture = D3D9GetPresentedPicture();
        EXPECT_EQ(picture.window, other);
        EXPECT_EQ(picture.pixels, other_presented);

        device->Release();
        device = nullptr;
        d3d->Release();
        d3d = nullptr;
    }
}

TEST_F(PresentTest, BadRectanglesAndALostDevicePresentNothing) {
    MakeWindowDevice(D3DFMT_X8R8G8B8);
    std::vector<uint32_t> before = Shown(window);
    // `outside` reaches one column past the back buffer, `empty` has zero width, and `inverted`
    // has right < left and bottom < top.
    RECT outside{0, 0, kBackWidth + 1, kBackHeight}, empty{5, 5, 5, 9}, inverted{9, 9, 2, 2};
    EXPECT_EQ(device->Present(&outside, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(&empty, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, &inverted, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Its width, right - left, does not fit in 32 bits.
    RECT huge{-2147483647 - 1, 0, 2147483647, 10};
    EXPECT_EQ(device->Present(nullptr, &huge, nullptr, nullptr), D3DERR_INVALIDCALL);
    D3D9SetDeviceLost(true);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(Shown(window), before);
    // No present in this test succeeds, and none of the refused calls raised the count.
    EXPECT_EQ(D3D9GetPresentedPicture().present_count, 0u);
}

}  // namespace
}  // namespace d3d9_test
