/*
 * Starts and ends the library as a whole. LibraryInitCore starts the modules in a fixed order
 * (system libraries, archive layer, log, COM, main window, input, sound, graphics), leaving out
 * those that the no-input, no-sound and no-graphics flags exclude. A failure after COM has started
 * runs EndModules, which calls each module's end function in turn. LibraryInit and LibraryEnd wrap
 * the core calls in the library lock, and the initialised flag makes a repeated init or end return
 * 0 without doing anything.
 */
#include "engine/core/frame/library_init.h"

#include <cstring>

#include "engine/core/files/archive_file_set.h"
#include "engine/core/files/file_access.h"
#include "engine/core/frame/com_start.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/main_window.h"
#include "engine/core/frame/message_pump.h"
#include "engine/core/frame/system_functions.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/input/char_input.h"
#include "engine/core/input/input.h"
#include "engine/core/input/network.h"
#include "engine/core/memory/fatal_exit.h"
#include "engine/core/memory/library_lock.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/screen_log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_services.h"
#include "engine/image/soft_image.h"
#include "engine/image/soft_image_handles.h"
#include "engine/sound/sound.h"
#include "engine/text_movie/movie_services.h"
#include "platform/gdi/gdi32.h"
#include "platform/host/host.h"
#include "platform/kernel/kernel32.h"

namespace {

// The colour depth, in bits per pixel, at which the library refuses to run.
constexpr int kRefusedDepth = 24;

// Full screen needs a display mode of the screen size; without one the library starts in a window.
void CheckFullScreenSize() {
    if (Settings().windowMode) return;
    if (!PrepareFullScreenSize()) ChangeWindowMode(1);
}

void ReadCurrentFolder() {
    char folder[kFilePathLimit] = "";
    CallFileGetCurrentDir(folder);
    // Kept so that the end sequence can make it the current folder again; it also becomes the log
    // folder when none was set.
    std::memcpy(Settings().currentFolder, folder, sizeof(folder));
    if (!GetLogFolder()[0]) SetLogFolder(Settings().currentFolder);
}

bool RefusesDepth() {
    if (libraryFlags.noWindow) return false;
    int desktopBits = 0;
    HDC dc = GetDC(nullptr);
    desktopBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    // In a window the desktop's depth counts; the depth from GetColorDepth counts in either mode.
    return (Settings().windowMode && desktopBits == kRefusedDepth) || GetColorDepth() == kRefusedDepth;
}

// The end sequence over whatever was started, also when init stops half-way.
void EndModules() {
    SetEndSequenceRunning(true);
    Run().ending = 1;
    DeleteAllSoftImages();
    EndScreenLog();
    ShutdownNetwork();
    EndBackgroundMusic();
    EndModelHandleTypes();
    ShutdownGraphics();
    EndSoftImageModule();
    EndSoftImageType();
    EndMovieHandleType();
    EndInput();
    EndSound();
    FreeAcmFunctions();
    EndMainWindow();
    EndCom();
    // Cleared before the remaining messages are pumped, so from here on LibraryEndCore, and with
    // it the fatal-exit sequence, does nothing.
    libraryFlags.initialised = 0;
    if (!libraryFlags.noWindow) {
        // Handles the messages still queued until the pump reports an error, a quit or the
        // window's destruction.
        while (PumpMessagesCore() == 0 && !Run().quit && !Run().destroyed) {
        }
    }
    UnregisterClassA(Settings().className, Run().instance);
    HWND window = Settings().mainWindow;
    if (!libraryFlags.noWindow && window && !Settings().useUserWindow) {
        // Destroys the library's own window, retrying every 100 ms until it is gone; a user's
        // window is left alone.
        while (IsWindow(window)) {
            DestroyWindow(window);
            Sleep(100);
        }
    }
    Settings().mainWindow = nullptr;
    if (Settings().currentFolder[0]) CallFileSetCurrentDir(Settings().currentFolder);
    EndArchiveLayer();
    DumpTrackedAllocations();
    FreeSystemLibraries();
    SetEndSequenceRunning(false);
}

int FailInit() {
    EndModules();
    // The end sequence leaves initialising as it is, so it is cleared here.
    libraryFlags.initialising = 0;
    return -1;
}

void FatalEndSequence() {
    // LibraryEndCore does nothing unless init finished; the lock is deleted either way.
    LibraryEndCore();
    DeleteLibraryLock();
}

}  // namespace

int ClearEndRequest() {
    // The comma form stores the flag and returns 0; the setters below work the same way.
    return libraryFlags.endRequested = 0, 0;
}
int SetEndRequest() {
    return libraryFlags.endRequested = 1, 0;
}
int IsEndRequested() {
    return libraryFlags.endRequested;
}
int SetAsyncLoadEnabled(int enabled) {
    return libraryFlags.asyncLoad = enabled != 0, 0;
}
int IsAsyncLoadEnabled() {
    return libraryFlags.asyncLoad;
}

int LibraryInitCore() {
    if (libraryFlags.initialised) return 0;
    libraryFlags.initialising = 1;
    ClearEndRequest();
    LoadSystemLibraries();
    CheckFullScreenSize();
    InitYuvToRgbTables();
    InitArchiveLayer();
    SetFileFunctionTable(nullptr);
    ReadCurrentFolder();
    InitLogOutput();
    // Checked before COM and the window start, so only the archive layer and the system libraries
    // are ended here, by hand.
    if (RefusesDepth()) {
        LogText("ＴＶライブラリは２４ビットカラーモードに対応していません\n");
        EndArchiveLayer();
        FreeSystemLibraries();
        libraryFlags.initialising = 0;
        return -1;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    libraryFlags.counterFrequency = frequency.QuadPart;
    // A zero frequency means there is no high-resolution counter, and timerUsable records that.
    libraryFlags.timerUsable = frequency.QuadPart != 0;
    LogSystemInformation();
    // Starts with no restore callback; while none is set, a full-screen deactivation with a
    // DirectDraw object closes the program.
    SetRestoreCallback(nullptr);
    InitCom();
    if (CreateMainWindow() == -1) return FailInit();
    if (!libraryFlags.noInput && InitInput() == -1) return FailInit();
    if (!libraryFlags.noSound) {
        LoadAcmFunctions();
        InitSound();
    }
    if (!libraryFlags.noGraphics) {
        InitSoftImageModule();
        RegisterSoftImageType();
        RegisterMovieHandleType();
        if (InitGraphicsSystem() < 0) return FailInit();
    }
    InitCharCodeBuffer();
    // Set before the foreground and draw-target steps below, whose results aren't checked.
    libraryFlags.initialised = 1;
    if (!Settings().windowMode && !Settings().useUserWindow)
        BringWindowToForeground(Settings().mainWindow, 1);
    InitScreenLog();
    // Selecting the back buffer and then the front screen leaves the front screen as the draw
    // target.
    SelectDrawTarget(kDrawTargetBackBuffer);
    SelectDrawTarget(kDrawTargetFrontScreen);
    if (!libraryFlags.noGraphics) RegisterModelHandleTypes();
    libraryFlags.initialising = 0;
    // The run state was zeroed by CreateMainWindow during this init, so this flag can only have
    // been set after the window was created.
    if (Run().clearClientSizeAtInitEnd) Settings().useClientSize = 0;
    return 0;
}

int LibraryEndCore() {
    if (!libraryFlags.initialised) return 0;
    EndModules();
    return 0;
}

int LibraryInit() {
    if (libraryFlags.initialised) return 0;
    // The fatal-exit end sequence is registered with this thread's id before the lock is taken.
    SetFatalExitEndSequence(FatalEndSequence, GetCurrentThreadId());
    TakeLibraryLock();
    const int result = LibraryInitCore();
    ReleaseLibraryLock();
    return result;
}

int LibraryEnd() {
    if (!libraryFlags.initialised) return 0;
    TakeLibraryLock();
    LibraryEndCore();
    ReleaseLibraryLock();
    // The lock is deleted only here and in the fatal-exit sequence.
    DeleteLibraryLock();
    return 0;
}

// One pump is one frame of the host's scripted input.
int PumpMessages() {
    // The host's tick runs outside the lock, once per pump.
    HostPumpTick();
    TakeLibraryLock();
    const int result = PumpMessagesCore();
    ReleaseLibraryLock();
    return result;
}
