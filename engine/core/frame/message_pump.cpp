/*
 * Drains the window message queue once per frame and runs the per-frame input, sound and network
 * upkeep. PumpMessagesCore is the entry point: it clips the cursor, applies a pending mode switch,
 * runs RunMessageLoop, drains the activation ring and then does PerPumpWork. RunMessageLoop keeps
 * passing over the queue while the window is inactive or minimised, sleeping and doing
 * WaitCycleHousekeeping on each pass, so control stays here until the window may run again. All
 * state is shared through Run() and Settings(), and Run().quit turns the return value into -1.
 */
#include "engine/core/frame/message_pump.h"

#include "engine/core/frame/activation.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/input/char_input.h"
#include "engine/core/input/input.h"
#include "engine/core/input/network.h"
#include "engine/core/memory/async_load.h"
#include "engine/graphics/graphics_services.h"
#include "engine/sound/sound.h"
#include "platform/host/host.h"

namespace {

// While waiting, a pending flip is shown at most once per more than 64 ms of the millisecond
// clock.
constexpr int kThrottledFlipMilliseconds = 64;
// Once Run().ending is set, RunMessageLoop leaves after this many passes even if it would
// otherwise keep waiting.
constexpr int kEndingCycleLimit = 10;

bool OnWindowThread() {
    return GetCurrentThreadId() == Run().windowThreadId;
}
// True when inactive or minimised and runAlways is off, so runAlways means the pump never holds.
bool Waiting() {
    return (!Run().active || Run().minimised) && !Settings().runAlways;
}

// Clips only once until cursorClipped is cleared elsewhere, and only while windowed, active and
// not minimised.
void ClipCursorToClient() {
    if (!Settings().cursorClip || !Run().active || Run().minimised || !Settings().windowMode ||
        Run().cursorClipped)
        return;
    POINT point;
    GetCursorPos(&point);
    const RECT& client = Run().clientRect;
    // Left and top edges are excluded and right and bottom are included, so a cursor at x ==
    // client.left is not clipped.
    if (point.x > client.left && point.x <= client.right && point.y > client.top &&
        point.y <= client.bottom) {
        ClipCursor(&client);
        Run().cursorClipped = 1;
    }
}

void SwitchModeOnRequest() {
    // Off the window thread the request flag stays set, so a later pump on that thread still
    // performs the switch.
    if (!Run().modeSwitchRequested || !Settings().altEnterSwitchesMode || !OnWindowThread()) return;
    Run().modeSwitchRequested = 0;
    ChangeWindowMode(!Settings().windowMode);
    if (Settings().modeChangeCallback) Settings().modeChangeCallback(Settings().modeChangeParameter);
}

// Tried in order until one yields a message: any window of this thread or a thread message, then
// messages posted with no window, then the main window.
bool TakeMessage(MSG* message) {
    return PeekMessageA(message, nullptr, 0, 0, PM_REMOVE) ||
           PeekMessageA(message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE) ||
           PeekMessageA(message, Settings().mainWindow, 0, 0, PM_REMOVE);
}

void Dispatch(MSG* message) {
    // A message that the accelerator table turns into a command is fully handled and is not
    // dispatched.
    if (TranslateAcceleratorA(Settings().mainWindow, Settings().accelerator, message)) return;
    TranslateMessage(message);
    DispatchMessageA(message);
}

// One message each for the modeless dialog and the library's extra windows.
void ServeSideWindows() {
    MSG message;
    if (Settings().dialog && PeekMessageA(&message, Settings().dialog, 0, 0, PM_REMOVE) &&
        !IsDialogMessageA(Settings().dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    for (int i = 0; i < Run().extraWindowCount; ++i) {
        if (!PeekMessageA(&message, Run().extraWindows[i], 0, 0, PM_REMOVE)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// waitMarked lives for one RunMessageLoop call, so inactiveSince records when the current wait
// began and is not reset on each pass.
void WaitCycleStart(bool* waitMarked) {
    if (!*waitMarked) {
        *waitMarked = true;
        Run().inactiveSince = GetMillisecondCount();
    }
    Sleep(1);
    const int now = GetMillisecondCount();
    if (Run().flipPending && MillisecondsBetween(Run().lastThrottledFlip, now) > kThrottledFlipMilliseconds) {
        // With savedImageKept the flip is skipped but the timestamp still advances, so the next
        // attempt again waits 64 ms.
        if (!Run().savedImageKept) FlipFrameEntry();
        Run().lastThrottledFlip = now;
    }
}

// A pass spent waiting is a frame of the host's input too: only a later frame can give the focus back.
void WaitCycleHousekeeping() {
    PumpNetworkWindow(1);
    if (GetSystemInformation().processorCount == 1) {
        UpdateAllStreamSounds();
        UpdateAllSoftSoundPlayers();
    }
    ProcessMainThreadRequests();
    // Together with Sleep(1) in WaitCycleStart, each waiting pass lasts at least 25 ms.
    Sleep(24);
    if (OnWindowThread()) HostPumpTick();
}

enum class LoopEnd { kDone, kQuitMessage };

// The message loop: at most five messages a pass; held while the window waits inactive.
LoopEnd RunMessageLoop() {
    // batch counts dispatched messages across passes of this call and resets only when it reaches
    // kMessagesPerPass. passDone is 1 after a pass that took no message or hit that limit.
    int batch = 0, cycles = 0;
    bool waitMarked = false;
    int passDone = 0;
    for (;;) {
        const bool mayLeave = Run().closeRequested || Run().activation.count > 0 || Settings().runAlways ||
                              (Run().active && !Run().minimised);
        // The loop leaves only when it may run and the last pass was clean or quit is set. A pass
        // that dispatched messages below the limit forces another pass to drain the queue.
        if (mayLeave && (passDone || Run().quit)) break;
        if (Waiting()) WaitCycleStart(&waitMarked);
        passDone = 1;
        MSG message;
        while (TakeMessage(&message)) {
            if (Settings().dialog && IsDialogMessageA(Settings().dialog, &message)) {
                passDone = 0;
            } else {
                // Windowed activity is taken from WM_ACTIVATEAPP before dispatch, so the next
                // Waiting() check already sees it.
                if (message.message == WM_ACTIVATEAPP && Settings().windowMode)
                    Run().active = message.wParam != 0;
                // Quit is checked before the message is handled, so a message arriving after
                // WM_QUIT ends the loop with kQuitMessage, and the menu update happens here
                // instead of in PumpMessagesCore.
                if (Run().quit) {
                    if (OnWindowThread() && !Settings().menuAlwaysShown) UpdateFullScreenMenu();
                    return LoopEnd::kQuitMessage;
                }
                // WM_QUIT is never dispatched; it marks quit and library end, and the quit check
                // after the pass then leaves the loop.
                if (message.message == WM_QUIT) {
                    Run().quit = 1;
                    libraryFlags.endRequested = 1;
                } else {
                    Dispatch(&message);
                    if (++batch >= kMessagesPerPass) {
                        batch = 0;
                        passDone = 1;
                        ServeSideWindows();
                        break;
                    }
                    passDone = 0;
                }
            }
            ServeSideWindows();
        }
        if (Waiting()) WaitCycleHousekeeping();
        // Off the window thread only one pass runs, so that thread is never held by the wait.
        if (Run().quit || !OnWindowThread()) break;
        ++cycles;
        if (Run().ending && cycles >= kEndingCycleLimit) break;
    }
    return LoopEnd::kDone;
}

void PerPumpWork() {
    if (GetSystemInformation().processorCount < 2) {
        UpdateAllStreamSounds();
        UpdateAllSoftSoundPlayers();
    }
    // Once quit is set, main-thread requests are no longer served.
    if (!Run().quit) ProcessMainThreadRequests();
    UpdateMusicPlayState();
    UpdateKeyboardState(0);
    UpdatePadVibrationTimers();
    PumpNetworkWindow(1);
    // The guard makes a PumpMessagesCore reentered from string input return 0 at once.
    Run().stringInputGuard = 1;
    ProcessStringInput();
    Run().stringInputGuard = 0;
}

}  // namespace

int PumpMessagesCore() {
    // Reentry from ProcessStringInput returns here without touching inPump.
    if (Run().stringInputGuard) return 0;
    Run().inPump = 1;
    ClipCursorToClient();
    if (!libraryFlags.noWindow) {
        // Without a main window there is nothing to pump, and PerPumpWork is skipped as well.
        if (!Settings().mainWindow) {
            Run().inPump = 0;
            return Run().quit ? -1 : 0;
        }
        // With useUserWindow, mode switching and the message loop are skipped, but the activation
        // ring and per-pump work still run.
        if (!Settings().useUserWindow) {
            SwitchModeOnRequest();
            if (RunMessageLoop() == LoopEnd::kDone && OnWindowThread() && !Settings().menuAlwaysShown)
                UpdateFullScreenMenu();
        }
        if (!Run().closeRequested) DrainActivationRing();
    }
    PerPumpWork();
    Run().inPump = 0;
    // -1 tells the caller that quit has been seen; 0 means keep going.
    return Run().quit ? -1 : 0;
}
