/*
 * Switches the library's main window between full-screen and windowed mode and sizes it. In
 * windowed mode the style words come from a fixed table indexed by the style mode; in full screen
 * they are a popup style with the topmost extended style. CurrentWindowStyle adds flags taken from
 * the settings. ChangeWindowMode checks that a full-screen size is available, sets the mode flag
 * and the menu, applies the styles, and then runs ChangeScreenModeCore with modeChangeRunning set,
 * so the window procedure leaves the moves it causes alone. Resizing and restyling act only when
 * the library owns the window, and all state lives in Settings() and Run().
 */
#include "engine/core/frame/window_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/graphics_services.h"
#include "platform/user/user32.h"

namespace {

// The window style and the extended window style that go with one style mode.
struct StylePair {
    DWORD style;
    DWORD exStyle;
};

// Indexed by the style mode after it is clamped to 0..10 by the two lookups below; full-screen
// mode never reads it.
constexpr StylePair kWindowModeStyles[11] = {
    {0x80CA0000, 0x300}, {0x80080000, 0x300}, {0x80080000, 0x0},   {0x80CA0000, 0x80},
    {0x80080000, 0x80},  {0x80C80000, 0x100}, {0x80CA0000, 0x300}, {0x80CB0000, 0x300},
    {0x81CB0000, 0x300}, {0x80CA0000, 0x100}, {0x81CB0000, 0x100},
};

// True when a main window exists and the program did not supply its own window; every resizing and
// restyling path below returns early otherwise.
bool OwnWindow() {
    return Settings().mainWindow != nullptr && !Settings().useUserWindow;
}

// A rate of zero or below counts as 1, so a stored rate of 0 or -2 leaves the size unscaled.
double Rate(double rate) {
    return rate <= 0.0 ? 1.0 : rate;
}

// The logical screen size, 640 x 480 in full screen under the half-size emulation.
void ScreenSizeForWindow(int* width, int* height) {
    GetLogicalScreenSize(width, height);
    // In windowed mode the logical size is used unchanged, even when half-size emulation is on.
    if (Settings().windowMode == 0 && GetHalfSizeEmulation()) *width = 640, *height = 480;
}

// Outer rectangle of a client size with the current styles.
RECT OuterRect(int clientWidth, int clientHeight) {
    // AdjustWindowRectEx grows the rectangle by the frame, the caption and, when the menu is
    // attached, the menu bar, so left and top may go negative; callers take sizes as right minus
    // left.
    RECT rect = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, CurrentWindowStyle(), Settings().menu != nullptr && Run().menuAttached,
                       CurrentWindowExStyle());
    return rect;
}

// The window becomes a borderless topmost window of screen size at the origin. That rectangle is
// stored as the client rectangle directly instead of being read back from the window.
void ApplyFullScreenStyles() {
    LogText("ウインドウスタイルをフルスクリーンモード用に変更します... ");
    int width, height;
    ScreenSizeForWindow(&width, &height);
    HWND window = Settings().mainWindow;
    // Both style words are read from the current mode, so the caller must already have switched
    // Settings().windowMode.
    SetWindowLongA(window, GWL_EXSTYLE, LONG(CurrentWindowExStyle()));
    SetWindowLongA(window, GWL_STYLE, LONG(CurrentWindowStyle()));
    Run().clientRect = RECT{0, 0, width, height};
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, width, height, SWP_NOREDRAW);
    UpdateCursorVisibility(0);
}

// Restyles the window for windowed mode, sizes it from the settings, centres it unless a position
// is set, and keeps its client area on screen.
void ApplyWindowModeStyles() {
    LogText("ウインドウスタイルをウインドウモード用に変更します... ");
    HWND window = Settings().mainWindow;
    SetWindowLongA(window, GWL_EXSTYLE, LONG(CurrentWindowExStyle()));
    SetWindowLongA(window, GWL_STYLE, LONG(CurrentWindowStyle()));
    int width, height;
    // The client size is chosen in this order: an explicit client size; the screen size times the
    // rates, plus the toolbar height; or the window's present client area when only rates are in
    // use. For example, 640x480 with rates 1.5 and 1 and no toolbar gives 960x480.
    if (Settings().useClientSize) {
        width = Settings().clientWidth;
        height = Settings().clientHeight;
    } else if (!Settings().sizeRateOnly) {
        ScreenSizeForWindow(&width, &height);
        width = int(width * Rate(Settings().sizeRateX));
        height = int(height * Rate(Settings().sizeRateY)) + GetToolbarHeight();
    } else {
        RECT client;
        GetClientRect(window, &client);
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    RECT outer = OuterRect(width, height);
    int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
    // Centred on the desktop: a 976x519 outer rectangle on a 1920x1080 desktop goes to (472, 280),
    // since (1080 - 519) / 2 truncates from 280.5.
    int x = (Run().desktopWidth - outerWidth) / 2, y = (Run().desktopHeight - outerHeight) / 2;
    if (Settings().usePosition) x = Settings().positionX, y = Settings().positionY;
    // The first call drops the topmost state; the second sets the same place and size again
    // without touching the z order.
    SetWindowPos(window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, 0);
    SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER);
    RefreshClientRect();
    // If the refreshed client rectangle starts left of or above the screen origin, the window
    // moves by that overhang: a left of -8 moves x 8 pixels right.
    if (Run().clientRect.left < 0 || Run().clientRect.top < 0) {
        x -= std::min(0, int(Run().clientRect.left));
        y -= std::min(0, int(Run().clientRect.top));
        SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER);
        RefreshClientRect();
    }
    UpdateCursorVisibility(1);
}

}  // namespace

// Full screen always uses the popup style. Windowed style modes outside the table are clamped, so
// 12 reads entry 10 and -3 reads entry 0.
DWORD WindowStyleOfMode(int styleMode, int windowMode) {
    if (!windowMode) return WS_POPUP;
    return kWindowModeStyles[std::clamp(styleMode, 0, 10)].style;
}

DWORD WindowExStyleOfMode(int styleMode, int windowMode) {
    if (!windowMode) return WS_EX_TOPMOST;
    return kWindowModeStyles[std::clamp(styleMode, 0, 10)].exStyle;
}

// In windowed mode this adds a maximise box when Alt+Enter switches modes (OnSize turns a maximise
// into a switch request), the visible flag once styles have been applied, and a sizing frame when
// the window is sizable.
DWORD CurrentWindowStyle() {
    DWORD style = WindowStyleOfMode(Settings().styleMode, Settings().windowMode);
    if (!Settings().windowMode) return style;
    if (Settings().altEnterSwitchesMode) style |= WS_MAXIMIZEBOX;
    if (Run().stylesApplied) style |= WS_VISIBLE;
    if (Settings().sizable) style |= WS_THICKFRAME;
    return style;
}

DWORD CurrentWindowExStyle() {
    DWORD exStyle = WindowExStyleOfMode(Settings().styleMode, Settings().windowMode);
    // The layered extended style is added only in windowed mode.
    if (Settings().windowMode && Settings().layered) exStyle |= WS_EX_LAYERED;
    return exStyle;
}

// Returns 1 when full screen can show the logical size, else 0. That holds when some display mode
// matches the size exactly, or when the size is 320x240 and hardware drawing is on. A 320x240
// screen is always shown as 640x480 through half-size emulation, which ScreenSizeForWindow then
// reports.
int PrepareFullScreenSize() {
    int width, height;
    GetLogicalScreenSize(&width, &height);
    bool quarter = width == 320 && height == 240;
    bool found = false;
    DisplayMode mode;
    for (int i = 0, count = GetDisplayModeCount(); i < count && !found; ++i)
        found = GetDisplayModeAt(i, &mode) == 0 && mode.width == width && mode.height == height;
    if (!found && !(quarter && IsHardwareDrawingEnabled())) return 0;
    if (quarter) {
        SetHalfSizeEmulation(1);
        SetScreenSize(640, 480);
    }
    return 1;
}

// Returns 0 when the mode is unchanged or the window is not the library's, -1 when no full-screen
// size fits, and otherwise the result of ChangeScreenModeCore. The flag and the menu are set
// before ApplyWindowStyles because the style functions read Settings().windowMode.
int ChangeWindowMode(int windowMode) {
    LogText("ChangeWindowMode実行 \n");
    if (windowMode == Settings().windowMode) return 0;
    if (windowMode == 0 && OwnWindow() && !PrepareFullScreenSize()) return -1;
    // With stylesApplied set, CurrentWindowStyle adds WS_VISIBLE, and UpdateWindowSize does not
    // apply the styles a second time.
    Run().stylesApplied = 1;
    Run().displayChanged = 0;
    SetWindowModeFlagAndMenu(windowMode);
    if (!OwnWindow()) return 0;
    // Held across the restyle and the screen change so the WM_MOVE, WM_SIZE and WM_DISPLAYCHANGE
    // handlers ignore the window changes this causes.
    Run().modeChangeRunning = 1;
    ApplyWindowStyles();
    int result = ChangeScreenModeCore(-1, -1, -1, 1, -1);
    Run().modeChangeRunning = 0;
    // Entering full screen restarts the count that OnSetCursorMenu uses to limit menu-bar redraws.
    if (windowMode == 0) Run().fullScreenMenuCounter = 0;
    return result;
}

int SetWindowModeFlagAndMenu(int windowMode) {
    Settings().windowMode = windowMode;
    LogText(windowMode ? "ウインドウモードフラグが立てられました\n"
                       : "ウインドウモードフラグが倒されました\n");
    // The menu is attached only in windowed mode; menuAttached feeds the menu argument of
    // OuterRect.
    if (Settings().menu && Settings().mainWindow) {
        SetMenu(Settings().mainWindow, windowMode ? Settings().menu : nullptr);
        Run().menuAttached = windowMode;
    }
    return 0;
}

int GetWindowModeFlag() {
    return Settings().windowMode;
}

// After the style work, the window is activated and a WM_SETCURSOR is posted so the cursor handler
// runs once under the new mode.
int ApplyWindowStyles() {
    if (!OwnWindow()) return 0;
    if (Settings().windowMode) {
        ApplyWindowModeStyles();
    } else {
        ApplyFullScreenStyles();
    }
    LogText("完了\n");
    SetActiveWindow(Settings().mainWindow);
    PostMessageA(Settings().mainWindow, WM_SETCURSOR, WPARAM(Settings().mainWindow), 0);
    return 0;
}

// The target size is the screen size times the rates, without the toolbar. An explicit client
// size, or the present client area when only rates are used, is capped at that target before the
// toolbar height is added. For example, a 640x480 target with a client size of 800x300 gives
// 640x300.
int UpdateWindowSize() {
    if (!OwnWindow()) return 0;
    HWND window = Settings().mainWindow;
    int targetWidth, targetHeight;
    ScreenSizeForWindow(&targetWidth, &targetHeight);
    targetWidth = int(targetWidth * Rate(Settings().sizeRateX));
    targetHeight = int(targetHeight * Rate(Settings().sizeRateY));
    int width = targetWidth, height = targetHeight;
    if (Settings().useClientSize) {
        width = std::min(Settings().clientWidth, targetWidth);
        height = std::min(Settings().clientHeight, targetHeight);
        // For a sizable or rates-only window the explicit client size is used once. It is cleared
        // now, or at the end of initialisation when this runs during it.
        if (Settings().sizable || Settings().sizeRateOnly) {
            if (libraryFlags.initialising) {
                Run().clearClientSizeAtInitEnd = 1;
            } else {
                Settings().useClientSize = 0;
            }
        }
    } else if (Settings().sizeRateOnly) {
        RECT client;
        GetClientRect(window, &client);
        width = std::min(int(client.right - client.left), targetWidth);
        height = std::min(int(client.bottom - client.top), targetHeight);
    }
    RECT outer = OuterRect(width, height + GetToolbarHeight());
    RECT current;
    GetWindowRect(window, &current);
    // The current top-left is kept unless a position is set; outside initialisation that position
    // is used once and then cleared.
    int x = current.left, y = current.top;
    if (Settings().usePosition) {
        x = Settings().positionX, y = Settings().positionY;
        if (!libraryFlags.initialising) Settings().usePosition = 0;
    }
    MoveWindow(window, x, y, outer.right - outer.left, outer.bottom - outer.top, TRUE);
    // The first resize in windowed mode also applies the styles, and stylesApplied prevents a
    // repeat.
    if (Settings().windowMode && !Run().stylesApplied) {
        Run().stylesApplied = 1;
        ApplyWindowStyles();
    }
    return 0;
}

int SetWindowSizeRate(double rateX, double rateY) {
    // A Y rate of zero or below takes the X rate.
    if (rateY <= 0.0) rateY = rateX;
    // The comparison uses the raw arguments, while the stored rates are normalised, so passing 0
    // when 1 is stored still goes on to store 1. Setting rates drops any explicit client size and,
    // in windowed mode, restyles and resizes the window.
    if (rateX == Settings().sizeRateX && rateY == Settings().sizeRateY) return 0;
    Settings().sizeRateX = Rate(rateX);
    Settings().sizeRateY = Rate(rateY);
    Settings().useClientSize = 0;
    if (Settings().windowMode) ApplyWindowStyles();
    return 0;
}

double GetWindowSizeRate(double* rateX, double* rateY) {
    // Normalises the stored rates in place. Full screen reports 1 for both, and the X rate is also
    // the return value.
    Settings().sizeRateX = Rate(Settings().sizeRateX);
    Settings().sizeRateY = Rate(Settings().sizeRateY);
    double x = Settings().windowMode ? Settings().sizeRateX : 1.0;
    double y = Settings().windowMode ? Settings().sizeRateY : 1.0;
    if (rateX) *rateX = x;
    if (rateY) *rateY = y;
    return x;
}

int SetMainWindowText(const char* text) {
    // Text longer than the buffer is truncated, and null text gives an empty title.
    std::snprintf(Settings().windowText, sizeof(Settings().windowText), "%s", text ? text : "");
    if (Settings().mainWindow) SetWindowTextA(Settings().mainWindow, Settings().windowText);
    return 0;
}

HWND GetMainWindowHandle() {
    return Settings().mainWindow;
}
