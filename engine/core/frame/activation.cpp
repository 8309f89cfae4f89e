/*
 * Reacts when the main window gains or loses activation: it pauses or resumes movies and sounds,
 * releases or restarts the graphics device in full screen, frees the cursor clip and tells the
 * input layer. HandleActivationChange turns a message argument into an active flag and acts only
 * when that flag differs from Run().active. DrainActivationRing feeds it the changes queued in the
 * run state's ring, oldest first. In full screen a deactivation sets graphicsRestartNeeded, and
 * the next activation restarts the device and clears it.
 */
#include "engine/core/frame/activation.h"

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/input/input.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/graphics_services.h"
#include "engine/sound/sound.h"
#include "engine/text_movie/movie_services.h"

namespace {

void PauseOutputs(int pause) {
    if (pause) {
        PauseAllMovies();
    } else {
        ResumeAllMovies();
    }
    PauseAllSounds(pause);
    PauseSoftSoundPlayers(pause);
}

void DrawSavedImageBack() {
    HWND window = GetTargetWindowHandle();
    HDC dc = window ? GetDC(window) : nullptr;
    if (!dc) return;
    ReleaseDC(window, dc);
    RestoreScreenFromSavedImage();
}

int Deactivate() {
    if (Settings().windowMode) {
        // In a window, the game keeps playing while inactive when runAlways is set.
        if (!Settings().runAlways) PauseOutputs(1);
        OnInputActivationChange();
    } else {
        ReleaseGraphicsDevice();
        // The display mode is restored and the window minimised only from version code 264 up, or
        // when there is no Direct3D device.
        if (GetSystemInformation().osVersionCode >= 264 || !HasD3DDevice()) {
            ChangeDisplaySettingsA(nullptr, 0);
            ShowWindow(Settings().mainWindow, SW_MINIMIZE);
        }
        if (GetDirectDrawObject()) {
            if (Run().compositionOff) SetDesktopCompositionEnabled(1);
            // Without a restore callback the program closes: WM_CLOSE is posted once, guarded by
            // closeRequested, and the -1 stops HandleActivationChange before the vibration and the
            // callback.
            if (!HasRestoreCallback() && !Settings().useUserWindow) {
                LogText("復元関数が登録されていないため終了します\n");
                if (!Run().closeRequested) {
                    Run().closeRequested = 1;
                    PostMessageA(Settings().mainWindow, WM_CLOSE, 0, 0);
                }
                return -1;
            }
            // Here outputs pause even when runAlways is set.
            PauseOutputs(1);
            Run().graphicsRestartNeeded = 1;
        } else {
            if (!Settings().runAlways) PauseOutputs(1);
            OnInputActivationChange();
        }
    }
    ClipCursor(nullptr);
    Run().cursorClipped = 0;
    DrawSavedImageBack();
    return 0;
}

void Activate() {
    if (Settings().windowMode) {
        if (HasD3DDevice()) {
            EndSceneIfBegun();
            if (IsDeviceLost()) RestartGraphicsKeepMode();
        }
        if (!Settings().runAlways) PauseOutputs(0);
    } else if (libraryFlags.initialised) {
        RestartGraphicsKeepMode();
        Run().graphicsRestartNeeded = 0;
        PauseOutputs(0);
    } else if (!Settings().runAlways) {
        PauseOutputs(0);
    }
    OnInputActivationChange();
}

}  // namespace

int HandleActivationChange(int activeArgument, int fromActivateApp) {
    // Active needs a nonzero low word; a nonzero high word counts as inactive unless the change
    // came from the app-activation message.
    const int active = (activeArgument & 0xFFFF) != 0 && (fromActivateApp || (activeArgument >> 16) == 0);
    // During window creation the state is only recorded; nothing is paused or restored.
    if (Run().beingCreated) {
        Run().active = active;
        return 0;
    }
    if (active == Run().active) return 0;
    Run().active = active;
    if (active) {
        Activate();
    } else if (Deactivate() != 0) {
        return -1;
    }
    // Vibration is reapplied and the callback run only after a real change.
    ApplyJoypadVibration();
    if (!fromActivateApp && Settings().activationCallback)
        Settings().activationCallback(active, Settings().activationParameter);
    return 0;
}

void DrainActivationRing() {
    ActivationRing& ring = Run().activation;
    // Stops once a close is requested; the changes that are left stay queued.
    while (ring.count > 0 && !Run().closeRequested) {
        const int active = ring.active[ring.readIndex], fromApp = ring.fromActivateApp[ring.readIndex];
        ring.readIndex = (ring.readIndex + 1) % kActivationRingSize;
        --ring.count;
        HandleActivationChange(active, fromApp);
    }
}
