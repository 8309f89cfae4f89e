/*
 * Offers a list of display modes built from the host's desktop mode and switches among them by
 * recording the chosen one, which CurrentDisplayMode then reports in place of the desktop's.
 * Choosing the desktop's size and depth clears the record. A change that alters size or depth
 * refreshes full-screen windows and sends WM_DISPLAYCHANGE to each top-level window. The record
 * has its own mutex; window records are read under the user mutex, which is released before
 * messages go out.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/host/host.h"
#include "platform/user/display_state.h"
#include "platform/user/user32.h"
#include "platform/user/window_store.h"
#include "platform/user/window_sync.h"

namespace {

struct DisplayState {
    std::mutex mutex;
    // Empty while the desktop mode is in force.
    std::optional<DisplayModeInfo> changed;
};

DisplayState& Display() {
    static DisplayState* state = new DisplayState;
    return *state;
}

DisplayModeInfo DesktopMode() {
    HostDisplayMode mode = HostDesktopMode();
    return DisplayModeInfo{mode.width, mode.height, mode.bits, mode.frequency};
}

void FillDevMode(const DisplayModeInfo& mode, LPDEVMODEA out) {
    std::memset(out, 0, sizeof(*out));
    // Eight bytes: the seven letters and the terminating null.
    std::memcpy(out->dmDeviceName, "DISPLAY", 8);
    out->dmSize = sizeof(DEVMODEA);
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = mode.bits;
    out->dmPelsWidth = mode.width;
    out->dmPelsHeight = mode.height;
    out->dmDisplayFrequency = mode.frequency;
}

// The listed mode a request names (fields it leaves out keep the mode in force), if any.
std::optional<DisplayModeInfo> ModeOfRequest(const DEVMODEA& request) {
    // Starts from the mode in force, so at 1024x768x32 a request with only DM_BITSPERPEL 16 seeks
    // 1024x768x16.
    DisplayModeInfo wanted = CurrentDisplayMode();
    if (request.dmFields & DM_PELSWIDTH) wanted.width = request.dmPelsWidth;
    if (request.dmFields & DM_PELSHEIGHT) wanted.height = request.dmPelsHeight;
    if (request.dmFields & DM_BITSPERPEL) wanted.bits = request.dmBitsPerPel;
    // An absent frequency, or 0 or 1, matches any; every listed mode carries the desktop
    // frequency, so any other value finds nothing.
    bool any_frequency = !(request.dmFields & DM_DISPLAYFREQUENCY) || request.dmDisplayFrequency <= 1;
    for (const DisplayModeInfo& mode : DisplayModes()) {
        if (mode.width == wanted.width && mode.height == wanted.height && mode.bits == wanted.bits &&
            (any_frequency || mode.frequency == static_cast<int>(request.dmDisplayFrequency)))
            return mode;
    }
    return std::nullopt;
}

void AnnounceDisplayChange(const DisplayModeInfo& before, const DisplayModeInfo& after) {
    // A change of frequency alone announces nothing.
    if (before.width == after.width && before.height == after.height && before.bits == after.bits) return;
    RefreshFullScreenWindows();
    std::vector<HWND> windows;
    {
        UserLock lock(UserMutex());
        for (HWND window : AllWindows())
            if (!(FindWindowRecord(window)->style & WS_CHILD)) windows.push_back(window);
    }
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageA(window, WM_DISPLAYCHANGE, after.bits, MAKELONG(after.width, after.height));
}

}  // namespace

std::vector<DisplayModeInfo> DisplayModes() {
    static constexpr int kSizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720}, {1280, 960},
                                        {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
    DisplayModeInfo desktop = DesktopMode();
    std::vector<DisplayModeInfo> modes;
    for (int bits : {16, 32}) {
        std::vector<DisplayModeInfo> sizes;
        for (const auto& size : kSizes) {
            bool fits = size[0] <= desktop.width && size[1] <= desktop.height;
            // Sizes up to 800 wide are always listed; larger ones only if they fit. With a
            // 1280x1024 desktop, every size through 1280x1024 is kept and 1366x768 and wider are
            // left out.
            if (fits || size[0] <= 800)
                sizes.push_back(DisplayModeInfo{size[0], size[1], bits, desktop.frequency});
        }
        // The desktop size is added, the list sorted by width then height, and equal sizes kept
        // once, so a desktop size already in the table appears once. All 16-bit modes come before
        // the 32-bit ones, and EnumDisplaySettingsA numbers modes in this order.
        sizes.push_back(DisplayModeInfo{desktop.width, desktop.height, bits, desktop.frequency});
        std::sort(sizes.begin(), sizes.end(), [](const DisplayModeInfo& a, const DisplayModeInfo& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
        for (const DisplayModeInfo& mode : sizes)
            if (modes.empty() || modes.back().width != mode.width || modes.back().height != mode.height ||
                modes.back().bits != mode.bits)
                modes.push_back(mode);
    }
    return modes;
}

DisplayModeInfo CurrentDisplayMode() {
    {
        std::lock_guard lock(Display().mutex);
        // The lock is released before the host is asked for the desktop mode.
        if (Display().changed) return *Display().changed;
    }
    return DesktopMode();
}

void ResetDisplayModeForTests() {
    std::lock_guard lock(Display().mutex);
    Display().changed.reset();
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, LPDEVMODEA mode) {
    if (!mode) return FALSE;
    if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
        // Current settings report the recorded mode; registry settings always report the desktop.
        FillDevMode(modeNumber == ENUM_CURRENT_SETTINGS ? CurrentDisplayMode() : DesktopMode(), mode);
        return TRUE;
    }
    std::vector<DisplayModeInfo> modes = DisplayModes();
    // Callers enumerate 0, 1, 2 and so on until FALSE.
    if (modeNumber >= modes.size()) return FALSE;
    FillDevMode(modes[modeNumber], mode);
    return TRUE;
}

LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
    DisplayModeInfo before = CurrentDisplayMode();
    std::optional<DisplayModeInfo> after;
    // A null mode leaves after empty, which clears the record and returns to the desktop mode.
    if (mode) {
        after = ModeOfRequest(*mode);
        if (!after) return DISP_CHANGE_BADMODE;
    }
    // A test checks the request only; nothing is recorded or announced.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    DisplayModeInfo desktop = DesktopMode();
    {
        std::lock_guard lock(Display().mutex);
        // Only size and depth are compared, so the desktop's size and depth at any frequency
        // clears the record.
        bool is_desktop = after && after->width == desktop.width && after->height == desktop.height &&
                          after->bits == desktop.bits;
        Display().changed = is_desktop ? std::nullopt : after;
    }
    // Compared with the mode in force before the change, taken at the start.
    AnnounceDisplayChange(before, CurrentDisplayMode());
    return DISP_CHANGE_SUCCESSFUL;
}
