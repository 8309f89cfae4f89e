// The cursor's display count, the current cursor, confinement and position.
#include <mutex>

#include "platform/host/host.h"
#include "platform/user/user32.h"

namespace {

struct CursorState {
    std::mutex mutex;
    int display_count = 0;
    HCURSOR current = nullptr;
    bool clipped = false;
    RECT clip{};
};

// The arrow cursor and the application icon: the only resources the library loads.
HCURSOR ArrowCursor() {
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x10003));
}
HICON ApplicationIcon() {
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10005));
}

CursorState& Cursor() {
    // The cursor starts as the arrow with a display count of 0, so it starts shown.
    static CursorState* state = [] {
        auto* fresh = new CursorState;
        fresh->current = ArrowCursor();
        return fresh;
    }();
    return *state;
}

void ApplyVisibility(const CursorState& state) {
    // Shown only when the count is at least 0 and a cursor is set: after two ShowCursor(FALSE)
    // calls the count is -2 and two ShowCursor(TRUE) calls are needed; SetCursor(nullptr) hides it
    // whatever the count.
    HostSetCursorVisible(state.display_count >= 0 && state.current != nullptr);
}

}  // namespace

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the arrow with no instance; any other name, or any instance, gives null.
    return !instance && name == IDC_ARROW ? ArrowCursor() : nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
    // Any integer resource name gives the application icon, whatever the instance; a string name
    // gives null.
    return IS_INTRESOURCE(name) ? ApplicationIcon() : nullptr;
}

int WINAPI ShowCursor(BOOL show) {
    CursorState& state = Cursor();
    std::lock_guard lock(state.mutex);
    state.display_count += show ? 1 : -1;
    ApplyVisibility(state);
    return state.display_count;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    CursorState& state = Cursor();
    std::lock_guard lock(state.mutex);
    HCURSOR old = state.current;
    state.current = cursor;
    ApplyVisibility(state);
    return old;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    CursorState& state = Cursor();
    std::lock_guard lock(state.mutex);
    // A null rect lifts confinement; the host is passed the same pointer either way.
    state.clipped = rect != nullptr;
    if (rect) state.clip = *rect;
    HostClipCursor(rect);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    CursorState& state = Cursor();
    std::lock_guard lock(state.mutex);
    // Without confinement the whole screen, taken from the system metrics, is reported.
    if (state.clipped) {
        *rect = state.clip;
    } else {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    // Start at 0, so the point is 0,0 if the host writes nothing.
    int x = 0, y = 0;
    HostGetCursorPos(&x, &y);
    *point = POINT{x, y};
    return TRUE;
}
