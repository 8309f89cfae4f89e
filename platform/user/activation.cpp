/*
 * Tracks the process's active top-level window, the focus window and whether the application
 * counts as active, and sends the activation and focus messages when these change. ActivateWindow
 * is the central path that SetForegroundWindow, SetActiveWindow and BringWindowToTop lead into;
 * DeactivateApplication undoes it, and ForgetActivation serves a window that goes away. Window
 * records are read under the user mutex, which is released before any message is sent so that
 * handlers can call back in.
 */
#include "platform/user/activation.h"

#include "platform/host/host.h"
#include "platform/user/window_store.h"

namespace {

struct ActivationState {
    HWND active = nullptr;
    HWND focus = nullptr;
    bool application_active = false;
    UINT foreground_lock_timeout = 200000;
};

ActivationState& Activation() {
    static ActivationState state;
    return state;
}

// Child windows, windows being destroyed and handles with no record are refused.
bool IsTopLevelOfProcess(HWND window) {
    UserLock lock(UserMutex());
    WindowRecord* record = FindWindowRecord(window);
    return record && !(record->style & WS_CHILD) && !record->destroying;
}

// The list is copied under the lock, and each window is checked again before its message, because
// a handler may destroy windows while messages go out.
void SendToTopLevelWindows(UINT message, WPARAM wParam) {
    std::vector<HWND> windows;
    {
        UserLock lock(UserMutex());
        windows = AllWindows();
    }
    for (HWND window : windows) {
        bool top_level;
        {
            UserLock lock(UserMutex());
            WindowRecord* record = FindWindowRecord(window);
            top_level = record && !(record->style & WS_CHILD);
        }
        if (top_level) SendMessageA(window, message, wParam, 0);
    }
}

bool IsMinimized(HWND window) {
    UserLock lock(UserMutex());
    WindowRecord* record = FindWindowRecord(window);
    return record && record->minimized;
}

void MoveFocus(HWND window) {
    ActivationState& state = Activation();
    HWND old = state.focus;
    if (old == window) return;
    // Focus changes before the messages, so GetFocus inside a WM_KILLFOCUS handler already returns
    // the new window.
    state.focus = window;
    if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

}  // namespace

void ActivateWindow(HWND window) {
    ActivationState& state = Activation();
    // Activating the window that is already active sends nothing.
    if (!IsTopLevelOfProcess(window) || state.active == window) return;
    HWND old = state.active;
    state.active = window;
    // WM_ACTIVATEAPP TRUE reaches every top-level window only on the first activation after the
    // application was inactive.
    if (!state.application_active) {
        state.application_active = true;
        SendToTopLevelWindows(WM_ACTIVATEAPP, TRUE);
    }
    if (old && IsWindow(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    // WA_ACTIVE in the low word, 1 in the high word for a minimized window.
    WPARAM how = MAKELONG(WA_ACTIVE, IsMinimized(window) ? 1 : 0);
    // Checked again because a handler of the earlier messages may have activated another window;
    // the later messages for this one are then skipped.
    if (state.active == window) SendMessageA(window, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
    if (state.active == window) MoveFocus(window);
}

// Order: the old window's WM_ACTIVATE inactive, then WM_ACTIVATEAPP FALSE if the application was
// active, then focus cleared with WM_KILLFOCUS.
void DeactivateApplication() {
    ActivationState& state = Activation();
    HWND old = state.active;
    state.active = nullptr;
    if (old && IsWindow(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
    if (state.application_active) {
        state.application_active = false;
        SendToTopLevelWindows(WM_ACTIVATEAPP, FALSE);
    }
    MoveFocus(nullptr);
}

void ForgetActivation(HWND window) {
    ActivationState& state = Activation();
    // When the window is active the whole application deactivates; when it only has focus, focus
    // is dropped with no WM_KILLFOCUS.
    if (state.active == window) DeactivateApplication();
    if (state.focus == window) state.focus = nullptr;
}

void ResetActivationForTests() {
    Activation() = ActivationState{};
}

HWND WINAPI GetForegroundWindow() {
    return Activation().active;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    if (!IsTopLevelOfProcess(window)) return FALSE;
    HostRaiseWindow(window);
    ActivateWindow(window);
    return TRUE;
}

HWND WINAPI GetActiveWindow() {
    return Activation().active;
}

HWND WINAPI SetActiveWindow(HWND window) {
    // The previous active window is returned only on success; a refused window gives null.
    HWND old = Activation().active;
    if (!IsTopLevelOfProcess(window)) return nullptr;
    ActivateWindow(window);
    return old;
}

HWND WINAPI GetFocus() {
    return Activation().focus;
}

HWND WINAPI SetFocus(HWND window) {
    HWND old = Activation().focus;
    // Null removes focus; unlike activation, focus may go to a child window.
    if (window && !IsWindow(window)) return nullptr;
    MoveFocus(window);
    return old;
}

BOOL WINAPI BringWindowToTop(HWND window) {
    // Any existing window passes this check, but ActivateWindow ignores children, so a child is
    // raised without being activated.
    if (!IsWindow(window)) return FALSE;
    HostRaiseWindow(window);
    ActivateWindow(window);
    return TRUE;
}

// Always TRUE; no input queues are joined.
BOOL WINAPI AttachThreadInput(DWORD, DWORD, BOOL) {
    return TRUE;
}

// A reference, so callers both read and change the value held in the activation record.
UINT& ForegroundLockTimeout() {
    return Activation().foreground_lock_timeout;
}
