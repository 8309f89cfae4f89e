/*
 * Keeps the main window's menu attached or detached to match window mode, a hidden flag and a
 * full-screen counter. It also records every menu item in a flat table for lookup by command id.
 * UpdateMenuVisibility reattaches the menu only when IsMenuShown changes. CollectMenuItems walks
 * the menu tree into Run().menuItems, which GetMenuItemNameById searches.
 */
#include <cstdio>
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/frame/window_utils.h"
#include "engine/graphics/graphics_services.h"

namespace {

void AttachMenu(int attach) {
    SetMenu(Settings().mainWindow, attach ? Settings().menu : nullptr);
    Run().menuAttached = attach;
}

}  // namespace

int IsMenuShown() {
    if (!Settings().mainWindow || !Settings().menu || Settings().menuHidden) return 0;
    // Hidden wins over everything; otherwise the menu shows when windowed, when always shown, or
    // while the full-screen counter is positive.
    return Settings().menuAlwaysShown || Settings().windowMode || Run().fullScreenMenuCounter > 0;
}

// Separators give -1; otherwise the item's text (up to 127 bytes), command id and sub-menu.
int GetMenuItemText(HMENU menu, int position, char* name, int* id, HMENU* subMenu) {
    char text[kMenuItemNameSize] = "";
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE | MIIM_ID | MIIM_SUBMENU;
    info.dwTypeData = text;
    // One byte is held back and zeroed below, so the text is always terminated; name must take all
    // kMenuItemNameSize bytes.
    info.cch = sizeof(text) - 1;
    if (!GetMenuItemInfoA(menu, UINT(position), TRUE, &info) || (info.fType & MFT_SEPARATOR)) return -1;
    text[sizeof(text) - 1] = 0;
    std::memcpy(name, text, sizeof(text));
    *id = int(info.wID);
    *subMenu = info.hSubMenu;
    return 0;
}

// Walks depth-first. Items past kMenuItemLimit are dropped but their sub-menus are still walked,
// and separators are skipped along with their sub-menus. The count is never reset, so a second
// call appends.
int CollectMenuItems(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MenuItemRecord item = {};
        int id = 0;
        HMENU subMenu = nullptr;
        if (GetMenuItemText(menu, position, item.name, &id, &subMenu) != 0) continue;
        if (Run().menuItemCount < kMenuItemLimit) {
            item.menu = menu;
            item.position = uint16_t(position);
            item.id = uint16_t(id);
            Run().menuItems[Run().menuItemCount++] = item;
        }
        if (subMenu) CollectMenuItems(subMenu);
    }
    return 0;
}

int GetMenuItemNameById(int id, char* name) {
    // The first recorded match wins; ids were stored as 16 bits.
    for (int i = 0; i < Run().menuItemCount; ++i) {
        if (Run().menuItems[i].id != id) continue;
        std::memcpy(name, Run().menuItems[i].name, kMenuItemNameSize);
        return 0;
    }
    return -1;
}

int UpdateMenuVisibility(int show) {
    int before = IsMenuShown();
    Settings().menuHidden = !show;
    int after = IsMenuShown();
    // SetMenu and the restyle run only on a real change.
    if (before == after || !Settings().mainWindow) return 0;
    AttachMenu(after);
    if (Settings().windowMode) ApplyWindowStyles();
    UpdateWindow(Settings().mainWindow);
    return 0;
}

int UpdateFullScreenMenu() {
    if (Settings().windowMode || !Settings().menu || !Settings().mainWindow) return 0;
    POINT point;
    GetCursorPos(&point);
    // With a Direct3D device the menu stays attached, and only the cursor is updated near the top
    // edge.
    if (HasD3DDevice()) {
        if (!Run().menuAttached) AttachMenu(1);
        if (point.y < 60) UpdateCursorVisibility(-1);
        return 0;
    }
    // Without such a device, the counter becomes 1 or 0 from the cursor row, and visibility is
    // then recomputed.
    Run().fullScreenMenuCounter = point.y < 60;
    SetDialogBoxModeFlag(GetDialogBoxModeFlag());
    UpdateCursorVisibility(-1);
    UpdateMenuVisibility(!Settings().menuHidden);
    return 0;
}
