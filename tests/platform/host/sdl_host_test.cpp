// The SDL host on a real X server: the test starts Xvfb itself (xvfb-run) and runs the DISABLED_ tests
// below in a child process of this binary. It skips only when xvfb-run is missing.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi32.h"
#include "platform/host/host.h"
#include "platform/user/user32.h"
#include "platform/user/user_test_support.h"

namespace {

std::string SelfPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, length) : std::string();
}

int RunSelf(const std::string& environment, const std::string& filter, bool under_xvfb) {
    std::ostringstream command;
    // Leaks are looked for in the window too, less the one libdbus keeps (see the suppressions file).
    command << "env ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions='" << KORVALUND_SOURCE_DIR
            << "/tests/platform/host/sdl_leak_suppressions.txt' " << environment << ' ';
    if (under_xvfb) command << "xvfb-run -a -s '-screen 0 1024x768x24' ";
    command << '\'' << SelfPath() << "' --gtest_also_run_disabled_tests --gtest_filter='" << filter << '\'';
    int status = std::system(command.str().c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SdlHostTest, RealWindowUnderXvfbShowsItsPictureTakesKeysAndCloses) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_EQ(RunSelf("KORVALUND_HOST=sdl", "DISABLED_SdlHostLive.*", true), 0);
}

std::vector<UINT>& Received() {
    static std::vector<UINT> received;
    return received;
}

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpFor(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        usleep(1000);
    }
}

bool Received(UINT message) {
    return std::find(Received().begin(), Received().end(), message) != Received().end();
}

TEST(DISABLED_SdlHostLive, WindowPaintedFromADibReadsBackExactlyAndClosesOnRequest) {
    ResetWindowStandInForTests();
    ASSERT_TRUE(SetHostKind(HostKind::kSdl)) << "SDL video did not start under Xvfb";
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = RecordingProcedure;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = "KorvalundSdlLive";
    ASSERT_NE(RegisterClassExA(&window_class), 0);
    RECT rect{0, 0, 64, 48};
    AdjustWindowRectEx(&rect, 0x80CA0000u, FALSE, 0);
    HWND window =
        CreateWindowExA(0, "KorvalundSdlLive", "Korvalund", 0x80CA0000u | WS_VISIBLE, 100, 100,
                        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PumpFor(200);

    // Another process sees the window class (the double-start check).
    EXPECT_EQ(RunSelf("KORVALUND_HOST=sdl KORVALUND_FIND_CLASS=KorvalundSdlLive",
                      "DISABLED_SdlHostOtherProcess.*", false),
              0);

    std::vector<uint32_t> pattern(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pattern[y * 64 + x] = (x * 4) << 16 | (y * 5) << 8 | ((x ^ y) * 3 & 0xFF);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(window);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 64, 48, 0, 0, 0, 48, pattern.data(), &info, DIB_RGB_COLORS), 48);
    ReleaseDC(window, dc);

    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(HostReadPicture(window, &shown, &width, &height));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    int wrong = 0;
    for (int i = 0; i < 64 * 48; ++i) wrong += (shown[i] | 0xFF000000u) != (pattern[i] | 0xFF000000u);
    EXPECT_EQ(wrong, 0) << "pixels that differ from the DIB";

    Received().clear();
    HostEvent key;
    key.kind = HostEventKind::kKey;
    key.window = window;
    key.dik = 0x1E;
    key.down = true;
    HostInjectEvent(key);
    PumpFor(50);
    EXPECT_TRUE(Received(WM_KEYDOWN)) << "a key through SDL's event queue";

    HostEvent close;
    close.kind = HostEventKind::kClose;
    HostInjectEvent(close);
    for (int i = 0; i < 200 && IsWindow(window); ++i) PumpFor(5);
    EXPECT_TRUE(Received(WM_CLOSE));
    EXPECT_TRUE(Received(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(HostHasWindow(window));
}

// A picture of the window as the host is meant to show it.
struct ShownModel {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    ShownModel(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xFF000000u) {}
    void Resize(int w, int h) {
        ShownModel resized(w, h);
        for (int y = 0; y < std::min(h, height); ++y)
            for (int x = 0; x < std::min(w, width); ++x)
                resized.pixels[size_t(y) * w + x] = pixels[size_t(y) * width + x];
        *this = resized;
    }
};

// The colour of a frame at a pixel: different at every pixel and for every frame.
uint32_t FrameColour(uint32_t frame, int x, int y) {
    return 0xFF000000u | frame << 20 | uint32_t(y) << 8 | uint32_t(x * 3);
}

struct LiveFrame {
    uint32_t number;
    static void Write(void* context, const HostPicture& picture, const RECT& part) {
        const uint32_t number = static_cast<const LiveFrame*>(context)->number;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                picture.pixels[size_t(y) * picture.pitch + x] = FrameColour(number, x, y);
    }
};

// A kept present of frame `number` onto dest, applied to the models of the window and of the kept picture.
void PresentLive(HWND window, uint32_t number, const RECT& dest, ShownModel* shown, ShownModel* kept) {
    LiveFrame frame{number};
    ASSERT_TRUE(HostPresentFrame(window, dest, true, LiveFrame::Write, &frame));
    for (ShownModel* model : {shown, kept})
        for (int y = dest.top; y < dest.bottom; ++y)
            for (int x = dest.left; x < dest.right; ++x)
                model->pixels[size_t(y) * model->width + x] = FrameColour(number, x, y);
}

void ExpectShown(HWND window, const ShownModel& model) {
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(HostReadPicture(window, &shown, &width, &height));
    ASSERT_EQ(width, model.width);
    ASSERT_EQ(height, model.height);
    EXPECT_EQ(shown, model.pixels);
}

void ExpectKeptLive(HWND window, const ShownModel& model) {
    HostKeptPicture kept;
    ASSERT_TRUE(HostReadKeptPicture(&kept));
    EXPECT_EQ(kept.window, window);
    ASSERT_EQ(kept.width, model.width);
    ASSERT_EQ(kept.height, model.height);
    EXPECT_EQ(kept.pixels, model.pixels);
}

// The window SDL made for a title, found through SDL itself as the host loaded it: the test resizes it
// behind the host's back, as a window manager would.
SDL_Window* SdlWindowTitled(const char* title) {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto from_id = reinterpret_cast<decltype(&SDL_GetWindowFromID)>(dlsym(library, "SDL_GetWindowFromID"));
    auto title_of = reinterpret_cast<decltype(&SDL_GetWindowTitle)>(dlsym(library, "SDL_GetWindowTitle"));
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 256 && from_id && title_of && !found; ++id) {
        SDL_Window* window = from_id(id);
        if (window && std::strcmp(title_of(window), title) == 0) found = window;
    }
    dlclose(library);
    return found;
}

bool WaitForResize(int width, int height) {
    for (int i = 0; i < 400; ++i) {
        HostPollEvents();
        HostEvent event;
        while (HostNextEvent(&event))
            if (event.kind == HostEventKind::kResize && event.x == width && event.y == height) return true;
        usleep(5000);
    }
    return false;
}

// Presents go straight into the window surface where they can; every reader still sees each frame: what
// the window shows, a drawing lock, the kept picture (which a drawing lock or a resize leaves as the
// presents made it), also after SDL dropped the surface when the window changed size behind the host.
TEST(DISABLED_SdlHostLive, PresentsIntoTheWindowSurfaceReachEveryReader) {
    HostResetForTests();
    HostClearKeptPicture();
    ASSERT_TRUE(SetHostKind(HostKind::kSdl)) << "SDL video did not start under Xvfb";
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x5150));
    HostWindowDesc desc;
    desc.window = window;
    desc.title = "KorvalundPresentLive";
    desc.x = 120;
    desc.y = 80;
    desc.width = 64;
    desc.height = 48;
    desc.show = HostShow::kShown;
    ASSERT_TRUE(HostCreateWindow(desc));
    HostPollEvents();

    ShownModel shown(64, 48), kept(64, 48);
    PresentLive(window, 1, {0, 0, 64, 48}, &shown, &kept);
    ExpectShown(window, shown);
    ExpectKeptLive(window, kept);
    PresentLive(window, 2, {10, 5, 30, 20}, &shown, &kept);
    PresentLive(window, 3, {40, 30, 64, 48}, &shown, &kept);
    ExpectKeptLive(window, kept);
    ExpectShown(window, shown);

    // Drawn on in place: the drawing lock sees the presents; the kept picture keeps them.
    PresentLive(window, 4, {20, 10, 50, 40}, &shown, &kept);
    HostPicture picture;
    ASSERT_TRUE(HostLockPicture(window, &picture));
    for (int y = 0; y < 48; ++y)
        ASSERT_TRUE(std::equal(shown.pixels.begin() + y * 64, shown.pixels.begin() + (y + 1) * 64,
                               picture.pixels + size_t(y) * picture.pitch))
            << "row " << y << " of the locked picture";
    // Over the part of the present just made, which the kept picture shares with the window until now.
    for (int y = 14; y < 22; ++y)
        for (int x = 24; x < 32; ++x) picture.pixels[size_t(y) * picture.pitch + x] = 0xFF00FF00u;
    HostUnlockPicture(window, true);
    for (int y = 14; y < 22; ++y)
        for (int x = 24; x < 32; ++x) shown.pixels[size_t(y) * 64 + x] = 0xFF00FF00u;
    ExpectShown(window, shown);
    ExpectKeptLive(window, kept);
    PresentLive(window, 5, {30, 0, 64, 20}, &shown, &kept);
    ExpectShown(window, shown);
    ExpectKeptLive(window, kept);

    // Resized behind the host's back right after presents: SDL drops the surface that held the only copy.
    PresentLive(window, 6, {0, 20, 40, 48}, &shown, &kept);
    SDL_Window* sdl_window = SdlWindowTitled("KorvalundPresentLive");
    ASSERT_NE(sdl_window, nullptr);
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto set_size = reinterpret_cast<decltype(&SDL_SetWindowSize)>(dlsym(library, "SDL_SetWindowSize"));
    ASSERT_NE(set_size, nullptr);
    set_size(sdl_window, 96, 72);
    dlclose(library);
    ASSERT_TRUE(WaitForResize(96, 72));
    // Until the host follows, its picture is shown scaled into the larger surface.
    PresentLive(window, 7, {5, 5, 20, 20}, &shown, &kept);
    ASSERT_TRUE(HostLockPicture(window, &picture));
    ASSERT_EQ(picture.width, 64);
    for (int y = 0; y < 48; ++y)
        ASSERT_TRUE(std::equal(shown.pixels.begin() + y * 64, shown.pixels.begin() + (y + 1) * 64,
                               picture.pixels + size_t(y) * picture.pitch))
            << "row " << y << " of the picture after the resize";
    HostUnlockPicture(window, false);
    ExpectKeptLive(window, kept);

    // The host follows with its own size: the picture keeps what fits, and presents go on at the new size.
    HostSetWindowGeometry(window, 120, 80, 96, 72);
    shown.Resize(96, 72);
    // SDL's new surface holds nothing yet: a present of a part goes through the host's picture.
    ShownModel new_kept(96, 72);
    PresentLive(window, 8, {50, 40, 90, 70}, &shown, &new_kept);
    ExpectShown(window, shown);
    PresentLive(window, 9, {0, 0, 96, 72}, &shown, &new_kept);
    PresentLive(window, 10, {8, 8, 16, 16}, &shown, &new_kept);
    ExpectShown(window, shown);
    ExpectKeptLive(window, new_kept);

    HostDestroyWindow(window);
    ExpectKeptLive(window, new_kept);
    HostClearKeptPicture();
}

TEST(DISABLED_SdlHostOtherProcess, FindsTheWindowOfAnotherProcess) {
    const char* class_name = std::getenv("KORVALUND_FIND_CLASS");
    ASSERT_NE(class_name, nullptr);
    EXPECT_NE(FindWindowA(class_name, nullptr), nullptr);
    EXPECT_EQ(FindWindowA("KorvalundNoSuchClass", nullptr), nullptr);
}

}  // namespace
