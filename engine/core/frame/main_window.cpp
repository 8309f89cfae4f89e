/*
 * Creates, shows and later closes the library's main window, and starts and ends what lives
 * alongside it: the loading threads' state, the file handle type and the timers. CreateMainWindow
 * first zeroes the run state. It then records the instance and thread, logs memory, reads the
 * desktop, starts the timers, seeds the random generator and turns the screen saver off. Only
 * after that, unless the no-window flag is set, does it check for a second copy and open the
 * window; the loading threads start last. EndMainWindow undoes this: CloseMainWindow restores the
 * screen saver, IME and cursor, frees the menu and region and closes the window by message, and
 * then the module state is ended.
 */
#include "engine/core/frame/main_window.h"

#include <cstdio>
#include <cstring>

#include "engine/core/files/file_access.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/message_pump.h"
#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/frame/system_functions.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/frame/timer_precision.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/frame/window_procedure.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/helpers/random.h"
#include "engine/core/helpers/string_helpers.h"
#include "engine/core/input/char_input.h"
#include "engine/core/memory/async_load.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/graphics_services.h"
#include "platform/gdi/gdi32.h"
#include "platform/kernel/kernel32.h"
#include "platform/kernel/module_registry.h"

namespace {

constexpr char kDefaultWindowText[] = "Tavik";
constexpr char kFallbackClassName[] = "Q480615V";
constexpr double kMegabyte = 1048576.0;

// The value StartTimers returned, handed back to EndTimers; 0 while no timers run.
unsigned finestTimerPeriod = 0;
int windowModuleStarted = 0;  // loading threads' state and file handles started by CreateMainWindow

void FindLayeredWindowCall() {
    // Looks up UpdateLayeredWindow at run time; the address stays null when the library or the
    // function can't be found.
    HMODULE user32 = LoadLibraryA("user32");
    if (!user32) return;
    Run().updateLayeredWindow = reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow"));
    FreeLibrary(user32);
}

void LogMemory() {
    typedef BOOL(WINAPI * MemoryStatusEx)(LPMEMORYSTATUSEX);
    Settings().memoryTotalMb = Settings().memoryFreeMb = 0.0;
    // The extended call is looked for only above version code 261; when it is missing or fails,
    // the total stays 0 and GlobalMemoryStatus fills both values instead.
    HMODULE kernel = GetSystemInformation().osVersionCode > 261 ? LoadLibraryA("Kernel32.dll") : nullptr;
    auto statusEx =
        kernel ? reinterpret_cast<MemoryStatusEx>(GetProcAddress(kernel, "GlobalMemoryStatusEx")) : nullptr;
    if (statusEx) {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof(status);
        if (statusEx(&status)) {
            // Bytes become megabytes of 1048576 bytes, so 536870912 bytes is logged as 512.00MB.
            Settings().memoryTotalMb = double(status.ullTotalPhys) / kMegabyte;
            Settings().memoryFreeMb = double(status.ullAvailPhys) / kMegabyte;
        }
    }
    if (kernel) FreeLibrary(kernel);
    if (Settings().memoryTotalMb == 0.0) {
        MEMORYSTATUS status = {};
        status.dwLength = sizeof(status);
        GlobalMemoryStatus(&status);
        Settings().memoryTotalMb = double(status.dwTotalPhys) / kMegabyte;
        Settings().memoryFreeMb = double(status.dwAvailPhys) / kMegabyte;
    }
    LogPrintf("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", Settings().memoryTotalMb, Settings().memoryFreeMb);
    char line[64];
    // The free memory also goes to the debugger's output.
    std::snprintf(line, sizeof(line), "%.2fMB\n", Settings().memoryFreeMb);
    OutputDebugStringA(line);
}

void ReadDesktop() {
    Run().desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    Run().desktopHeight = GetSystemMetrics(SM_CYSCREEN);
    HDC dc = GetDC(nullptr);
    Run().desktopBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
}

void LogicalSize(int* width, int* height) {
    GetLogicalScreenSize(width, height);
    // With half-size emulation, the window is laid out for 640x480 whatever the logical size is.
    if (GetHalfSizeEmulation()) *width = 640, *height = 480;
}

// -1 when another copy runs and that is not allowed.
int CheckDoubleStart() {
    LogText("ソフトの二重起動検査... ");
    // Any top-level window already open with the class name counts as another copy.
    if (!FindWindowA(Settings().className, nullptr)) {
        LogText("二重起動はされていませんでした\n");
        return 0;
    }
    if (Settings().allowDoubleStart) {
        LogText("二重起動されていますが続行します\n");
        return 0;
    }
    LogText("二重起動されています、ソフトを終了します\n");
    // Both quit and endRequested are set, as at each failure in this file.
    Run().quit = 1;
    libraryFlags.endRequested = 1;
    return -1;
}

void RegisterWindowClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);  // 48 bytes with 32-bit pointers
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = Run().instance;
    // An icon handle set by the caller wins, then the icon resource id, then the system's default
    // application icon.
    windowClass.hIcon =
        Settings().icon ? Settings().icon
                        : LoadIconA(Run().instance, Settings().iconId ? MAKEINTRESOURCEA(Settings().iconId)
                                                                      : IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // With a null brush, the system doesn't paint the background.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = Settings().className;
    LogText("ウインドウクラスを登録します... ");
    // A failed registration only marks the program to end; window creation still runs and reports
    // its own failure.
    if (!RegisterClassExA(&windowClass)) {
        Run().quit = 1;
        libraryFlags.endRequested = 1;
    } else {
        LogText("登録に成功しました\n");
    }
}

HWND CreateFullScreenWindow() {
    LogText("フルスクリーンモード用のウインドウを作成します\n");
    // Full screen starts with the cursor hidden, window mode with it shown.
    Run().cursorVisibleSetting = 0;
    int width, height;
    LogicalSize(&width, &height);
    // Full screen uses a window at 0,0 sized to the logical screen.
    return CreateWindowExA(CurrentWindowExStyle(), Settings().className, Settings().windowText,
                           CurrentWindowStyle(), 0, 0, width, height, nullptr, nullptr, Run().instance,
                           nullptr);
}

HWND CreateWindowModeWindow() {
    LogText("ウインドウモード起動用のウインドウを作成します\n");
    Run().cursorVisibleSetting = 1;
    int screenWidth, screenHeight, width, height;
    LogicalSize(&screenWidth, &screenHeight);
    double rateX = Settings().sizeRateX <= 0.0 ? 1.0 : Settings().sizeRateX;
    double rateY = Settings().sizeRateY <= 0.0 ? 1.0 : Settings().sizeRateY;
    // With a client size given and sizeRateOnly unset, the size becomes rates of the logical
    // screen, and the rates are stored: a 960x720 client on 640x480 gives rates of 1.5 and a
    // 960x720 window. Rates left unset or not positive count as 1.0.
    if (Settings().useClientSize && !Settings().sizeRateOnly) {
        Settings().sizeRateX = rateX = double(Settings().clientWidth) / screenWidth;
        Settings().sizeRateY = rateY = double(Settings().clientHeight) / screenHeight;
    }
    // With sizeRateOnly, the given client size is used as it is and the stored rates are left
    // alone.
    if (Settings().useClientSize && Settings().sizeRateOnly) {
        width = Settings().clientWidth;
        height = Settings().clientHeight;
    } else {
        width = int(screenWidth * rateX);
        height = int(screenHeight * rateY);
    }
    const DWORD style = CurrentWindowStyle(), exStyle = CurrentWindowExStyle();
    RECT rect = {0, 0, width, height};
    // Grows the client rectangle by the frame, caption and menu bar; rect.top becomes minus the
    // height above the client area, which is kept as captionHeight.
    AdjustWindowRectEx(&rect, style, Settings().menu != nullptr, exStyle);
    Run().captionHeight = -rect.top;
    const int outerWidth = rect.right - rect.left, outerHeight = rect.bottom - rect.top;
    // Centred on the desktop: an outer size of 976x759 on 1920x1080 gives x 472 and y 160. A set
    // position replaces this.
    int x = (Run().desktopWidth - outerWidth) / 2, y = (Run().desktopHeight - outerHeight) / 2;
    if (Settings().usePosition) x = Settings().positionX, y = Settings().positionY;
    Run().menuAttached = Settings().menu != nullptr;
    return CreateWindowExA(exStyle, Settings().className, Settings().windowText, style, x, y, outerWidth,
                           outerHeight, nullptr, Settings().menu, Run().instance, nullptr);
}

void ShowCreatedWindow(HWND window) {
    LogText("ウインドウの作成に成功しました\n");
    if (Settings().startHidden) {
        ShowWindow(window, SW_HIDE);
    } else if (Settings().startMinimised) {
        ShowWindow(window, SW_MINIMIZE);
        UpdateWindow(window);
    } else {
        LogText("ウインドウを表示します\n");
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
}

// The window itself; -1 when it could not be made.
int OpenWindow() {
    // Menu items are collected before any window exists, so they are known for the library's
    // window and for a user's one alike.
    if (Settings().menu) CollectMenuItems(Settings().menu);
    if (Settings().useUserWindow) {
        Settings().mainWindow = Settings().userWindow;
        // A user's window is adopted as the main window, and its own procedure is saved so that
        // CloseMainWindow can put it back.
        Settings().userWindowProc =
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Settings().userWindow, GWLP_WNDPROC));
    } else {
        // While beingCreated is set, activation changes during creation are only recorded.
        Run().beingCreated = 1;
        RegisterWindowClass();
        // Without a title the default one is used; the class name was already chosen in
        // CreateMainWindow.
        if (!Settings().windowText[0]) std::strcpy(Settings().windowText, kDefaultWindowText);
        HWND window = Settings().windowMode ? CreateWindowModeWindow() : CreateFullScreenWindow();
        if (!window) {
            Run().quit = 1;
            libraryFlags.endRequested = 1;
            LogText("ウインドウの作成に失敗しました\n");
            Run().beingCreated = 0;
            return -1;
        }
        Settings().mainWindow = window;
        ShowCreatedWindow(window);
    }
    HWND window = Settings().mainWindow;
    Run().closeRequested = 0;
    Run().destroyed = 0;
    Run().active = 1;
    if (!Settings().windowMode) {
        LogText("カーソルを不可視にしました\n");
        SetCursor(nullptr);
    }
    LogText("ＩＭＥを無効にしました\n");
    // The IME is switched off only when the window doesn't start minimised, no IME was asked for
    // and the system offers the function.
    if (!Settings().startMinimised && !Settings().imeWanted && systemFunctions.WINNLSEnableIME)
        systemFunctions.WINNLSEnableIME(window, FALSE);
    if (Settings().windowMode) RefreshClientRect();
    RefreshWindowRect();
    UpdateCursorVisibility(Settings().windowMode ? 1 : 0);
    Run().ending = 0;
    // Only the library's own window, shown normally, is raised and resized.
    if (!Settings().useUserWindow && !Settings().startHidden && !Settings().startMinimised) {
        BringWindowToTop(window);
        UpdateWindowSize();
    }
    Run().beingCreated = 0;
    return 0;
}

void CloseMainWindow() {
    // Turns the screen saver back on, which CreateMainWindow switched off.
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDCHANGE);
    if (libraryFlags.noWindow) {
        Run().quit = 1;
        libraryFlags.endRequested = 1;
        return;
    }
    HWND window = Settings().mainWindow;
    if (systemFunctions.WINNLSEnableIME) systemFunctions.WINNLSEnableIME(window, TRUE);
    // ShowCursor returns the display counter; calling it until the counter isn't negative makes
    // the cursor visible however many times it was hidden.
    while (ShowCursor(TRUE) < 0) {
    }
    PostMessageA(window, WM_SETCURSOR, WPARAM(window), 0);
    if (Settings().windowRegion) {
        DeleteObject(Settings().windowRegion);
        Settings().windowRegion = nullptr;
    }
    if (Settings().menu) {
        SetMenu(window, nullptr);
        DestroyMenu(Settings().menu);
        Settings().menu = nullptr;
        Run().menuItemCount = Run().selectedMenuIdCount = 0;
    }
    if (Run().toolbarPresent && Settings().windowMode) {
        DeleteAllToolbarButtons();
        Run().toolbarPresent = 0;
        UpdateWindowSize();
    }
    if (!Settings().useUserWindow) {
        // WM_CLOSE is posted once, and messages are pumped until the window is destroyed or the
        // pump returns an error; the class is then unregistered.
        if (!Run().closeRequested) {
            Run().closeRequested = 1;
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        while (PumpMessagesCore() == 0 && !Run().destroyed) {
        }
        UnregisterClassA(Settings().className, Run().instance);
    } else {
        // A user's window gets its own procedure back and isn't closed; the program is only marked
        // to end.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Settings().userWindowProc));
        Run().quit = 1;
        libraryFlags.endRequested = 1;
    }
    DeleteAllStringInputs();
    Run().savedImageKept = 0;
    FreeDroppedFileList();
}

}  // namespace

int CreateMainWindow() {
    // The run state is zeroed first, and every step below writes into the fresh state.
    ResetLibraryRunState();
    Run().instance = GetModuleHandleA(nullptr);
    Run().windowThreadId = GetCurrentThreadId();
    InitAsyncLoad(Run().windowThreadId);
    InitFileHandleType();
    // Set right after the loading state and the file handle type start, so EndMainWindow ends them
    // even when a later step fails.
    windowModuleStarted = 1;
    FindLayeredWindowCall();
    // When unset, the class name is the window text or, without one, a fixed fallback.
    if (!Settings().className[0])
        std::strcpy(Settings().className,
                    Settings().windowText[0] ? Settings().windowText : kFallbackClassName);
    LogMemory();
    ReadDesktop();
    finestTimerPeriod = StartTimers();
    SeedRandom(uint32_t(GetMillisecondCount()));
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_SENDCHANGE);
    // A character set left at its default is taken from the OEM code page.
    if (GetCharacterSet() == CHARSET_DEFAULT) SetCharacterSetFromCodePage(int(GetOEMCP()));
    if (!libraryFlags.noWindow) {
        if (CheckDoubleStart() != 0) return -1;
        if (OpenWindow() != 0) return -1;
    }
    // The loading threads start last, even with no window, and are given the processor count.
    if (StartAsyncLoadThreads(GetSystemInformation().processorCount) != 0) {
        LogText("非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n");
        Run().quit = 1;
        libraryFlags.endRequested = 1;
        return -1;
    }
    return 0;
}

int BringWindowToForeground(HWND window, int topmost) {
    // The foreground lock timeout is read, set to zero around SetForegroundWindow and then
    // restored, with the two threads' input attached meanwhile.
    DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    AttachThreadInput(foregroundThread, windowThread, TRUE);
    DWORD timeout = 0;
    SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    SetForegroundWindow(window);
    SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(uintptr_t(timeout)), 0);
    AttachThreadInput(foregroundThread, windowThread, FALSE);
    // The topmost step applies to the main window from the settings, which need not be the window
    // argument.
    if (topmost)
        SetWindowPos(Settings().mainWindow, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    return 0;
}

int OnWindowMoved(LPARAM lParam) {
    if (Settings().useUserWindow) return 0;
    RECT client;
    GetClientRect(Settings().mainWindow, &client);
    // The move message's coordinates are signed 16-bit values, so a window left of the primary
    // screen gives x as -1200 rather than 64336.
    const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    // The client rectangle is kept in screen coordinates: the new origin plus the client size.
    Run().clientRect = RECT{x, y, x + client.right, y + client.bottom};
    // Switching mask drawing off and back makes the moved front screen the render target again; the
    // switch is left as it was.
    if (GetDrawTargetHandle() == -4) {
        const int masked = GetMaskDrawingEnabled();
        SetMaskDrawingEnabled(0);
        SetMaskDrawingEnabled(masked);
    }
    return 0;
}

// A window that failed to start still has its loading state, file handles and timers ended.
int EndMainWindow() {
    // There is nothing to end when there is no window, no window-less run and no module state.
    if (!Settings().mainWindow && !libraryFlags.noWindow && !windowModuleStarted) return 0;
    if (Settings().mainWindow || libraryFlags.noWindow) CloseMainWindow();
    if (!windowModuleStarted) return 0;
    windowModuleStarted = 0;
    StopAsyncLoadThreads();
    EndFileHandleType();
    EndAsyncLoad();
    EndTimers(finestTimerPeriod);
    finestTimerPeriod = 0;
    DeleteLayeredWindowBitmap();
    return 0;
}

// 0 while the timers aren't running.
unsigned GetFinestTimerPeriod() {
    return finestTimerPeriod;
}
