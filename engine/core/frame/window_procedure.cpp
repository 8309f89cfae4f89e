/*
 * Handles the main window's messages. When the program supplied its own window, its window
 * procedure runs first and its result is what is returned at the end; a message hook can claim any
 * message before the switch. The handlers mostly set flags in Run(), such as close, quit,
 * minimise, mode-switch requests, wheel totals, selected menu ids and the activation ring. They
 * also call the sizing, style and flip helpers. Moves, sizes and display changes are ignored while
 * modeChangeRunning is set, because ChangeWindowMode moves and resizes the window itself.
 */
#include "engine/core/frame/window_procedure.h"

#include "engine/core/frame/activation.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/main_window.h"
#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/frame/window_sizing.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/input/char_input.h"
#include "engine/core/input/input.h"
#include "engine/core/input/network.h"
#include "engine/core/memory/async_load.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/graphics_services.h"
#include "engine/sound/sound.h"
#include "engine/text_movie/movie_services.h"
#include "platform/gdi/gdi32.h"
#include "platform/user/shell32.h"

namespace {

// The minimum gap between flips that partial repaints trigger.
constexpr int kThrottledFlipMilliseconds = 65;

// Posts WM_CLOSE at most once. The flag also makes OnActivate ignore later activation messages.
void PostCloseOnce() {
    if (Run().closeRequested) return;
    Run().closeRequested = 1;
    PostMessageA(Settings().mainWindow, WM_CLOSE, 0, 0);
}

// Sets the quit and end-request flags; posting the quit message is skipped when the setting asks
// for that.
void OnDestroy() {
    LogText("ウインドウが破棄されようとしています\n");
    Run().destroyed = 1;
    if (!Settings().noQuitMessageOnDestroy) PostQuitMessage(0);
    Run().quit = 1;
    libraryFlags.endRequested = 1;
    LogText("ソフトを終了する準備が整いました\n");
}

// The static updating flag stops re-entry, since UpdateWindowSize moves the window, which sends
// WM_SIZE again.
void OnSize(WPARAM wParam) {
    static int updating = 0;
    RefreshWindowRect();
    Run().minimised = wParam == SIZE_MINIMIZED;
    // In windowed mode with Alt+Enter switching enabled, a maximise becomes a mode-switch request
    // instead of a resize, except during a mode change or while the window is being created.
    if (wParam == SIZE_MAXIMIZED && Settings().windowMode && Settings().altEnterSwitchesMode &&
        !Run().modeChangeRunning && !Run().beingCreated) {
        Run().modeSwitchRequested = 1;
    } else if (wParam != SIZE_MINIMIZED && !updating) {
        updating = 1;
        UpdateWindowSize();
        updating = 0;
    }
    if (Run().toolbarPresent && Run().toolbar) SendMessageA(Run().toolbar, WM_SIZE, wParam, 0);
}

void OnClose() {
    LogText("ウインドウを閉じようとしています\n");
    // With userHandlesClose set, the window is destroyed only once ending is nonzero; otherwise it
    // is destroyed at once. An ending of 0 then becomes 4.
    if (!(Settings().userHandlesClose && !Run().ending)) DestroyWindow(Settings().mainWindow);
    if (Run().ending == 0) Run().ending = 4;
}

void OnActivate(UINT message, WPARAM wParam) {
    const int fromApp = message == WM_ACTIVATEAPP;
    // A WM_ACTIVATEAPP with nonzero wParam, meaning the application gains activation, is ignored.
    // Only its deactivation and WM_ACTIVATE are handled.
    if (fromApp && wParam != 0) return;
    if (Run().quit || Run().closeRequested) return;
    ServePendingAsyncLoads();
    ActivationRing& ring = Run().activation;
    // Inside the message pump, changes are queued in the ring, up to kActivationRingSize entries,
    // with the write index wrapping modulo that size. When the ring is full, outside the pump, or
    // during creation, they are handled at once.
    if (Run().inPump && !Run().beingCreated && ring.count < kActivationRingSize) {
        ring.active[ring.writeIndex] = int(wParam);
        ring.fromActivateApp[ring.writeIndex] = fromApp;
        ring.writeIndex = (ring.writeIndex + 1) % kActivationRingSize;
        ++ring.count;
    } else {
        HandleActivationChange(int(wParam), fromApp);
    }
}

void OnSetCursorMenu(LPARAM lParam) {
    // Acts only in full screen with a Direct3D device and a menu.
    if (Settings().windowMode || !HasD3DDevice() || !Settings().menu) return;
    const int hit = LOWORD(lParam);
    // Pointing at the menu bar or caption turns dialog-box mode on and draws the menu, at most 5
    // times until the counter resets. Any other nonzero hit code turns the mode off and resets the
    // counter.
    if ((hit == HTMENU || hit == HTCAPTION) && Run().fullScreenMenuCounter < 5) {
        SetDialogBoxModeSafe(1);
        DrawMenuBar(Settings().mainWindow);
        ++Run().fullScreenMenuCounter;
        UpdateCursorVisibility(-1);
    } else if (hit != 0 && Run().fullScreenMenuCounter > 0) {
        SetDialogBoxModeSafe(0);
        Run().fullScreenMenuCounter = 0;
    }
}

void OnMouse(UINT message) {
    // Presses are logged as 1 for left, 2 for right and 4 for middle.
    if (message == WM_LBUTTONDOWN) LogMouseClick(1);
    if (message == WM_RBUTTONDOWN) LogMouseClick(2);
    if (message == WM_MBUTTONDOWN) LogMouseClick(4);
    if (Run().cursorShown) return;
    SetCursor(nullptr);
    // ShowCursor keeps a display count, so it is called until the count falls below zero and the
    // cursor is really hidden.
    while (ShowCursor(FALSE) >= 0) {
    }
}

void OnDisplayChange(WPARAM wParam, LPARAM lParam) {
    // Handled only in windowed mode and outside a mode change.
    if (!Settings().windowMode || Run().modeChangeRunning) return;
    const int bits = int(wParam), width = LOWORD(lParam), height = HIWORD(lParam);
    int screenWidth, screenHeight, screenBits;
    GetScreenSize(&screenWidth, &screenHeight, &screenBits);
    if (bits != screenBits || width != screenWidth || height != screenHeight) {
        // The window closes when no restore callback is registered, the new depth is 24 or 8 bits,
        // or the new size is smaller than the screen. Otherwise movies resume when
        // CheckMovieTypeInit returns 0.
        if (!HasRestoreCallback() || bits == 24 || bits == 8 || width < screenWidth ||
            height < screenHeight) {
            LogText("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
            LogText("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
            PostCloseOnce();
            return;
        }
        if (CheckMovieTypeInit() == 0) ResumeAllMovies();
    }
    Run().displayChanged = 1;
}

void OnCommand(WPARAM wParam) {
    const int id = LOWORD(wParam);
    // For ids at or above kFirstToolbarId, a push button is marked clicked, and any button that is
    // found ends the handling.
    if (Run().toolbarPresent && id >= kFirstToolbarId) {
        const int button = FindToolbarButton(id);
        if (button != -1) {
            if (Run().toolbarButtons[button].kind == kToolbarPushButton)
                Run().toolbarButtons[button].clicked = 1;
            return;
        }
    }
    if (!Settings().menu) return;
    // Both callbacks run for every command id while a menu exists; the name callback runs only
    // when the name lookup returns 0.
    if (Settings().menuIdCallback) Settings().menuIdCallback(id);
    char name[kMenuItemNameSize];
    if (Settings().menuNameCallback && GetMenuItemNameById(id, name) == 0)
        Settings().menuNameCallback(name, id);
    // Each selected id is kept once, up to kSelectedMenuIdLimit; duplicates and ids past the limit
    // are dropped.
    if (Run().selectedMenuIdCount >= kSelectedMenuIdLimit) return;
    for (int i = 0; i < Run().selectedMenuIdCount; ++i)
        if (Run().selectedMenuIds[i] == id) return;
    Run().selectedMenuIds[Run().selectedMenuIdCount++] = id;
}

// A throttled flip at most every 65 ms; the first partial paint only marks it pending.
void FlipForPaint(const PAINTSTRUCT& paint) {
    RECT client;
    GetClientRect(Settings().mainWindow, &client);
    // The vertical-sync wait is switched off for the flip and restored afterwards.
    const int vsync = IsWaitVerticalSync();
    SetWaitVerticalSync(0);
    const RECT& area = paint.rcPaint;
    // A paint that covers the whole client area flips at once and leaves the throttle time
    // unchanged.
    if (area.left == client.left && area.top == client.top && area.right == client.right &&
        area.bottom == client.bottom) {
        FlipFrameEntry();
    } else if (!Run().flipPending) {
        Run().flipPending = 1;
    } else {
        const int now = GetMillisecondCount();
        // For example, with the last flip at 1000 ms a paint at 1070 flips, while one at 1050 does
        // not.
        if (MillisecondsBetween(Run().lastThrottledFlip, now) >= kThrottledFlipMilliseconds) {
            FlipFrameEntry();
            Run().lastThrottledFlip = now;
        }
    }
    SetWaitVerticalSync(vsync);
}

// BeginPaint and EndPaint are paired in every mode, which validates the update region. In windowed
// mode, an inactive window that is not minimised is restored from the saved image. Before
// initialisation the client area is filled with the background colour or black, unless a window
// region is set. After initialisation a flip happens only when GetDrawTargetHandle returns -2.
void OnPaint(HWND window) {
    Run().painted = 1;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (Settings().windowMode) {
        Run().inPaint = 1;
        if (!Run().active && Run().savedImageKept && !Settings().runAlways && !Run().minimised)
            RestoreScreenFromSavedImage();
        if (!libraryFlags.initialised && !Settings().windowRegion) {
            RECT client;
            GetClientRect(window, &client);
            if (Settings().backgroundColourSet) {
                HBRUSH brush = CreateSolidBrush(
                    RGB(Settings().backgroundRed, Settings().backgroundGreen, Settings().backgroundBlue));
                FillRect(dc, &client, brush);
                // The brush is created for this fill and deleted straight after it.
                DeleteObject(brush);
            } else {
                FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
        } else if (libraryFlags.initialised && GetDrawTargetHandle() == -2) {
            FlipForPaint(paint);
        }
        Run().inPaint = 0;
    }
    EndPaint(window, &paint);
}

void SetPrivateFlag(UINT message, WPARAM wParam) {
    if (message == kPrivateFlagAMessage) {
        // A wParam of 1 turns the flag on, and any other value turns it off; every message other
        // than the A message sets flag B.
        wParam == 1 ? PrivateMessageFlagAOn() : PrivateMessageFlagAOff();
    } else {
        wParam == 1 ? PrivateMessageFlagBOn() : PrivateMessageFlagBOff();
    }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool userWindow = Settings().useUserWindow != 0;
    LRESULT userResult = 0;
    // For a user window, the user procedure sees every message first. Its result is returned
    // unless the hook or a case below returns earlier.
    if (userWindow && Settings().userWindowProc)
        userResult = CallWindowProcA(Settings().userWindowProc, window, message, wParam, lParam);
    if (Settings().messageHook) {
        int handled = 0;
        LRESULT result = Settings().messageHook(window, message, wParam, lParam, &handled);
        // A hook that sets handled has its result returned, and everything else is skipped,
        // including the user procedure's result.
        if (handled) return result;
    }
    switch (message) {
        case WM_CREATE:
            if (Settings().windowRegion) SetWindowRgn(window, Settings().windowRegion, FALSE);
            break;
        case WM_DESTROY:
            // For a user window, destruction is left to the user procedure.
            if (!userWindow) OnDestroy();
            break;
        case WM_MOVE:
            RefreshWindowRect();
            if (Settings().windowMode && !Run().modeChangeRunning) OnWindowMoved(lParam);
            break;
        case WM_SIZE:
            OnSize(wParam);
            break;
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_CLOSE:
            if (userWindow) break;
            // Returns 0 instead of falling through, since DefWindowProc would destroy the window
            // on WM_CLOSE regardless of OnClose's decision.
            OnClose();
            return 0;
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
            OnActivate(message, wParam);
            break;
        case WM_SETCURSOR:
            OnSetCursorMenu(lParam);
            OnMouse(message);
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            OnMouse(message);
            break;
        case WM_MOUSEWHEEL:
            // The short cast keeps the sign, so one notch towards the user adds -120.
            Run().wheelVertical += short(HIWORD(wParam));
            break;
        case WM_MOUSEHWHEEL:
            Run().wheelHorizontal += short(HIWORD(wParam));
            break;
        case WM_DISPLAYCHANGE:
            OnDisplayChange(wParam, lParam);
            break;
        case WM_NCHITTEST:
            // In full screen with a Direct3D device, the top 8 pixels of the screen report a menu
            // hit, so OnSetCursorMenu can show the menu. The short cast keeps negative coordinates
            // negative.
            if (!Settings().windowMode && HasD3DDevice() && short(HIWORD(lParam)) < 8) return HTMENU;
            break;
        case WM_KEYDOWN:
            // Only keys with a nonzero edit code are stored, and only when the character buffer
            // has room.
            if (CharCodeBufferHasRoom() && EditKeyCodeOf(int(wParam)))
                PutCharCode(EditKeyCodeOf(int(wParam)));
            break;
        case WM_CHAR:
            // A negative code means the character is not stored.
            if (CharMessageCode(int(wParam)) >= 0) PutCharCode(CharMessageCode(int(wParam)));
            break;
        case WM_SYSCHAR:
            // Alt+Enter (character 13) requests a mode switch and returns 0, so DefWindowProc does
            // not handle it.
            if (wParam == 13 && Settings().altEnterSwitchesMode) {
                Run().modeSwitchRequested = 1;
                return 0;
            }
            break;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_SETCONTEXT:
        case WM_IME_NOTIFY:
            return HandleImeMessage(window, message, wParam, lParam);
        case WM_COMMAND:
            OnCommand(wParam);
            break;
        case WM_SYSCOMMAND:
            // The low four bits of the system command are masked off before comparing. The key
            // menu is blocked while systemKeyLock is set, and monitor-power and screen-saver
            // commands never reach DefWindowProc.
            if ((wParam & 0xFFF0) == SC_KEYMENU && Settings().systemKeyLock) return 0;
            if ((wParam & 0xFFF0) == SC_MONITORPOWER || (wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
            break;
        case WM_SIZING:
            RefreshWindowRect();
            // Only a windowed library window has its sizing rectangle adjusted, using the current
            // frame.
            if (Settings().windowMode && !userWindow)
                SizeWindowRect(int(wParam), reinterpret_cast<RECT*>(lParam), CurrentWindowFrame());
            break;
        case WM_MOVING:
            RefreshWindowRect();
            // In full screen the proposed rectangle is replaced by the stored one, so the window
            // cannot be dragged.
            if (!Settings().windowMode) *reinterpret_cast<RECT*>(lParam) = Run().windowRect;
            break;
        case WM_DROPFILES:
            AddDroppedFiles(reinterpret_cast<HDROP>(wParam));
            break;
        case kMciNotifyMessage:
            ReplayOrCloseMidiMci();
            break;
        case kPrivateFlagAMessage:
        case kPrivateFlagBMessage:
            SetPrivateFlag(message, wParam);
            break;
        case kSocketMessage:
            // Socket messages return the socket handler's result directly, skipping the user
            // result and DefWindowProc.
            return HandleSocketMessage(window, message, wParam, lParam);
        default:
            break;
    }
    return userWindow ? userResult : DefWindowProcA(window, message, wParam, lParam);
}
