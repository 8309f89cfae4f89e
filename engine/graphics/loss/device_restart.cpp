/*
 * Takes the graphics down and builds them up again after a lost device or a mode change.
 * RestartGraphics serves queued loads and calls the before hook. It then releases the device
 * through ReleaseGraphicsDevice and applies the new mode or restarts input. Last it starts the
 * graphics system and rebuilds either the Direct3D objects or the software images, ending with the
 * after hook. graphicsRestart holds the hooks and the released flag, and the restore callback kept
 * in drawSettings refills the graphics on both paths.
 */
#include "engine/graphics/loss/device_restart.h"

#include "engine/core/frame/library_init.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/input/input.h"
#include "engine/core/memory/async_load.h"
#include "engine/core/memory/handle_manager.h"
#include "engine/graphics/device/device_recreation.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_textures.h"
#include "engine/graphics/device/graphics_start.h"
#include "engine/graphics/device/memory_textures.h"
#include "engine/graphics/device/screen_mem_image.h"
#include "engine/graphics/device/screen_settings.h"
#include "engine/graphics/draw/device_buffers.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/draw_settings_reapply.h"
#include "engine/graphics/draw/draw_state_preparation.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/handles/graphics_restore.h"
#include "engine/graphics/handles/software_remake.h"
#include "engine/graphics/loss/mask_screen.h"
#include "engine/graphics/scene3d/camera.h"
#include "engine/graphics/scene3d/model_device_objects.h"
#include "engine/graphics/scene3d/model_textures.h"
#include "engine/graphics/target/draw_target_state.h"
#include "engine/graphics/target/frame_flip.h"
#include "engine/graphics/target/render_target_slots.h"
#include "engine/softrender/soft_render_state.h"
#include "engine/text_movie/font_handles.h"
#include "engine/text_movie/movie_services.h"

GraphicsRestartState graphicsRestart;

namespace {

void CallHook(GraphicsRestartHook hook, uintptr_t data) {
    if (hook != nullptr) hook(data);
}

void ApplyNewMode(int colorBits, int width, int height, int refreshRate) {
    SetScreenSize(width, height);
    SetColorDepthSetting(colorBits);
    SetRefreshRateSetting(refreshRate);
    // 32-bit colour picks image kind 1; any other depth, 16 say, picks kind 0.
    SetMemImgDefaultKind(colorBits == 32 ? 1 : 0);
}

void RestartInput() {
    EndInput();
    InitInput();
}

// A restart in the same mode keeps the draw area and the camera the user had.
IntRect keptArea;

void KeepDrawAreaAndCamera() {
    // The requested corners are kept, not the clamped area, so the same call is made again on the
    // new target; SetClipRect leaves them untouched when it refuses.
    keptArea = drawTargetState.requested;
    KeepCameraForRestart();
}

void RestoreDrawAreaAndCamera() {
    SetClipRect(keptArea.left, keptArea.top, keptArea.right, keptArea.bottom);
    RestoreKeptCamera();
}

// Everything the device holds, made again and refilled.
void RestoreDevice(int newMode) {
    RecreateDeviceBuffers();
    RestoreMaskScreen();
    // Taken before the draw target is selected and the settings reapplied, and put back only after
    // the refill, the after hook and the model objects, so the user's area and camera are the last
    // ones set.
    if (newMode == 0) KeepDrawAreaAndCamera();
    SelectDrawTarget(GetDrawTargetHandle());
    ReapplyDrawSettings();
    for (int pass = 0; pass < 2; ++pass) {
        ClearDrawTarget(nullptr);
        FlipFrameEntry();
    }
    RunRestoreCallback();
    CallHook(graphicsRestart.after, graphicsRestart.afterData);
    ApplyAllDeviceStates();
    RebuildModelDeviceObjects();
    drawSettings.restored = 1;
    if (newMode == 0) RestoreDrawAreaAndCamera();
    RebindRenderTargetSlots();
}

// No device could be made: the software renderer draws into a fresh screen image, and the graphics
// are refilled as software images.
void RestoreSoftware() {
    if (GetScreenMemImage() == nullptr) CreateScreenMemImage();
    RemakeGraphicsAsSoftwareImages();
    RestoreMaskScreen();
    RunRestoreCallback();
    CallHook(graphicsRestart.after, graphicsRestart.afterData);
}

}  // namespace

// A null callback still counts as installed: RunRestoreCallback then reloads every graphic through
// RestoreAllGraphics.
int SetRestoreCallback(GraphicsRestoreCallback callback) {
    drawSettings.restoreCallback = callback;
    drawSettings.hasRestoreCallback = 1;
    return 0;
}

int HasRestoreCallback() {
    return drawSettings.hasRestoreCallback;
}

int SetGraphicsRestartHooks(GraphicsRestartHook before, uintptr_t beforeData, GraphicsRestartHook after,
                            uintptr_t afterData) {
    graphicsRestart.before = before;
    graphicsRestart.beforeData = beforeData;
    graphicsRestart.after = after;
    graphicsRestart.afterData = afterData;
    return 0;
}

int RunRestoreCallback() {
    // The caller's asynchronous-loading setting is saved and restored at the end, so the refills
    // are not queued as asynchronous loads.
    const int asyncLoad = IsAsyncLoadEnabled();
    SetAsyncLoadEnabled(0);
    if (drawSettings.restoreCallback != nullptr)
        drawSettings.restoreCallback();
    else
        RestoreAllGraphics();
    RestoreModelTextures();
    RecreateAllFonts();
    SetAsyncLoadEnabled(asyncLoad);
    return 0;
}

int ReleaseGraphicsDevice() {
    // deviceReleased stays 1 until RestartGraphics has started the graphics system again, so calls
    // in between release nothing twice.
    if (graphicsRestart.deviceReleased) return 0;
    // A job still running would go on filling the entries released here and making objects of a
    // device that is gone: the loads end first.
    ServePendingAsyncLoads();
    // In software mode only the graphics system is ended.
    if (Direct3DMode) {
        ReleaseMaskScreen();
        ReleaseAllDeviceResources();
    }
    EndGraphicsSystem();
    graphicsRestart.deviceReleased = 1;
    return 0;
}

int RestartGraphics(int colorBits, int width, int height, int refreshRate, int newMode) {
    // Loads still queued would make device objects while the device is down: serve them first.
    ServePendingAsyncLoads();
    CallHook(graphicsRestart.before, graphicsRestart.beforeData);
    // With graphics off nothing is released or started: the before hook and the mode or input
    // change run, the after hook does not.
    const bool graphicsOff = libraryFlags.noGraphics != 0;
    if (!graphicsOff) ReleaseGraphicsDevice();
    if (newMode)
        ApplyNewMode(colorBits, width, height, refreshRate);
    else
        RestartInput();
    if (graphicsOff) return 0;
    StartGraphicsSystem();
    graphicsRestart.deviceReleased = 0;
    // Direct3DMode is read after StartGraphicsSystem; a device that could not be made sends the
    // restart down the software path.
    if (Direct3DMode)
        RestoreDevice(newMode);
    else
        RestoreSoftware();
    CheckMovieTypeInit();
    return 0;
}

int RestartGraphicsKeepMode() {
    // The -1 arguments are never read, because newMode 0 skips ApplyNewMode.
    return RestartGraphics(-1, -1, -1, -1, 0);
}

int SetBlendGraphicKind1(int graphic, int paramA, int paramB) {
    return SetBlendGraphicKind(graphic, 1, paramA, paramB);
}

void ResetGraphicsRestartForTests() {
    graphicsRestart = GraphicsRestartState{};
    drawSettings.restoreCallback = nullptr;
    drawSettings.hasRestoreCallback = 0;
}
