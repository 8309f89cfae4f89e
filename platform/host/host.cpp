/*
 * Keeps one copy of each host window's picture, a single kept picture, an event queue, keyboard
 * state and a scripted-input player, all in one process-wide HostState behind a recursive mutex,
 * with an SDL or headless backend started on first use. A picture is drawn in one of two ways:
 * HostLockPicture and HostUnlockPicture draw into the copy and then show it, while
 * HostPresentFrame writes straight into the backend's display memory when the backend allows it
 * and marks the copy behind, so CatchUp reads the display back before the copy is next used. Kept
 * presents record rectangles shared with the window's picture rather than copying pixels, and
 * SettleKept copies them out before anything else may change those pixels. HostPumpTick counts
 * frames, feeds due script actions in as events and calls an observer outside the lock.
 */
#include "platform/host/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/host/headless/input_script.h"
#include "platform/host/host_backend.h"
#include "platform/host/picture_stretch.h"

namespace {

// Opaque black: fills new picture area and a kept picture with no pixels yet.
constexpr uint32_t kBlack = 0xFF000000u;
// Past this many separate parts the kept picture takes its own copy of them.
constexpr size_t kMostSharedParts = 8;

// Pixels are row-major with a pitch equal to width.
struct WindowPicture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // Presents went straight to the display since pixels were last brought up to date: the display holds
    // the picture, pixels are behind it.
    bool behind = false;
};

// The kept picture: its own pixels, and the parts of its window's picture that hold its pixels until
// something other than a kept present changes them.
struct KeptPicture {
    // Separates having no kept picture from having one that is still all black.
    bool exists = false;
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // empty: black
    // Rectangles of the window's picture, each already clipped to it; Share keeps any one of them
    // from containing another.
    std::vector<RECT> shared;
};

struct HostState {
    // Recursive because locked code calls other locked entry points: HostPumpTick calls
    // HostInjectEvent, LoadScriptFromEnvironment calls HostLoadInputScript, and HostResetForTests
    // calls HostDestroyWindow.
    std::recursive_mutex mutex;
    std::unique_ptr<HostBackend> backend;
    HostKind kind = HostKind::kHeadless;
    std::map<HWND, WindowPicture> pictures;
    KeptPicture kept;
    std::deque<HostEvent> events;
    // Indexed by DIK code: 0x80 while down, 0 while up.
    uint8_t dik_state[256] = {};
    InputScript script;
    // Index of the next script action that has not yet been injected.
    size_t script_next = 0;
    bool script_loaded = false;
    bool script_given = false;  // KORVALUND_INPUT named a readable file, or a test loaded a script
    // Number of pump ticks since the script was loaded or reset.
    int64_t frame = 0;
    // Called under the host mutex for each key event that is queued.
    void (*key_observer)(uint8_t dik, bool down) = nullptr;
    void (*pump_observer)(int64_t frame) = nullptr;
};

HostState& Host() {
    // Never deleted, so the state stays valid for calls made during static destruction.
    static HostState* state = new HostState;
    return *state;
}

// Either variable set to a nonempty value counts as a display.
bool DisplayExists() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// If SDL cannot start, the backend falls back to headless with a message, so state.kind always
// names the backend that actually runs.
void StartBackend(HostState& state, HostKind kind) {
    if (kind == HostKind::kSdl) {
        state.backend = MakeSdlBackend();
        if (state.backend) {
            state.kind = HostKind::kSdl;
            return;
        }
        std::fprintf(stderr, "korvalund: SDL video could not start; running headless\n");
    }
    state.backend = MakeHeadlessBackend();
    state.kind = HostKind::kHeadless;
}

// An exact KORVALUND_HOST value wins; otherwise the presence of a display decides, with a warning
// for any other nonempty value.
HostKind KindFromEnvironment() {
    const char* value = std::getenv("KORVALUND_HOST");
    if (value && std::strcmp(value, "headless") == 0) return HostKind::kHeadless;
    if (value && std::strcmp(value, "sdl") == 0) return HostKind::kSdl;
    const HostKind kind = DisplayExists() ? HostKind::kSdl : HostKind::kHeadless;
    if (value && *value) {
        std::fprintf(stderr, "korvalund: KORVALUND_HOST=%s is neither sdl nor headless; using %s\n", value,
                     kind == HostKind::kSdl ? "sdl" : "headless");
    }
    return kind;
}

// Starts the backend on first use; callers hold the host mutex.
HostBackend& Backend() {
    HostState& state = Host();
    if (!state.backend) StartBackend(state, KindFromEnvironment());
    return *state.backend;
}

// Negative sizes become 0. The top-left overlap is kept and any new area is black: 4x3 to 2x5
// copies 2 columns of 3 rows, and rows 3 and 4 are black.
void ResizePicture(WindowPicture* picture, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint32_t> resized(static_cast<size_t>(width) * height, kBlack);
    int copy_width = std::min(width, picture->width);
    int copy_height = std::min(height, picture->height);
    for (int y = 0; y < copy_height; ++y)
        std::memcpy(&resized[static_cast<size_t>(y) * width],
                    &picture->pixels[static_cast<size_t>(y) * picture->width], copy_width * sizeof(uint32_t));
    picture->pixels.swap(resized);
    picture->width = width;
    picture->height = height;
}

// The view points into the vector, which ResizePicture replaces.
HostPicture ViewOf(WindowPicture& picture) {
    return HostPicture{picture.pixels.data(), picture.width, picture.height, picture.width};
}

// right and bottom are exclusive.
bool IsEmpty(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The result can be empty, and callers check it with IsEmpty.
RECT ClipToPicture(const RECT& rect, const WindowPicture& picture) {
    return RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
                std::min<LONG>(rect.right, picture.width), std::min<LONG>(rect.bottom, picture.height)};
}

// Brings the host's copy of a window's picture up to date with what the display holds.
void CatchUp(HostState& state, HWND window, WindowPicture& picture) {
    if (!picture.behind) return;
    // Cleared before the read, so a failed read is reported once and the copy stays as it was.
    picture.behind = false;
    if (!state.backend->ReadDisplay(window, ViewOf(picture)))
        std::fprintf(stderr, "korvalund: a window's picture could not be read back from its display\n");
}

// The kept picture takes its own copy of what it shares with the window's picture.
void SettleKept(HostState& state, HWND window) {
    KeptPicture& kept = state.kept;
    if (kept.window != window || kept.shared.empty()) return;
    std::vector<RECT> shared;
    // The parts are emptied first, so nothing stays shared even when an early return below skips
    // the copy.
    shared.swap(kept.shared);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return;
    WindowPicture& picture = found->second;
    // A change of size settles first, so the sizes agree.
    if (picture.width != kept.width || picture.height != kept.height) return;
    // Shared parts may have gone straight to the display, so the copy has to be current before it
    // is copied from.
    CatchUp(state, window, picture);
    if (kept.pixels.empty()) kept.pixels.assign(static_cast<size_t>(kept.width) * kept.height, kBlack);
    for (const RECT& part : shared)
        for (int y = part.top; y < part.bottom; ++y) {
            // The sizes match, so the same offset addresses both pictures.
            const size_t at = static_cast<size_t>(y) * kept.width + part.left;
            std::memcpy(&kept.pixels[at], &picture.pixels[at], (part.right - part.left) * sizeof(uint32_t));
        }
}

// A kept present into a window: the kept picture starts black unless it is that window's at its size.
void KeepFor(KeptPicture& kept, HWND window, const WindowPicture& picture) {
    // The same window at the same size keeps its pixels and shared parts; anything else starts a
    // new black kept picture with nothing shared.
    if (kept.exists && kept.window == window && kept.width == picture.width && kept.height == picture.height)
        return;
    kept = KeptPicture{true, window, picture.width, picture.height, {}, {}};
}

// A part already covered by an earlier one adds nothing, and earlier parts it covers are dropped:
// with {0,0,10,10} shared, {0,0,5,5} is ignored and {0,0,20,20} replaces it. Past
// kMostSharedParts, all parts are copied out and the list empties.
void Share(HostState& state, HWND window, const RECT& part) {
    std::vector<RECT>& shared = state.kept.shared;
    for (const RECT& earlier : shared)
        if (Contains(earlier, part)) return;
    std::erase_if(shared, [&](const RECT& earlier) { return Contains(part, earlier); });
    shared.push_back(part);
    if (shared.size() > kMostSharedParts) SettleKept(state, window);
}

void QueueEvent(HostState& state, const HostEvent& event) {
    // Key state and the observer are updated when the event is queued, not when it is read.
    if (event.kind == HostEventKind::kKey) {
        state.dik_state[event.dik] = event.down ? 0x80 : 0x00;
        if (state.key_observer) state.key_observer(event.dik, event.down);
    }
    state.events.push_back(event);
}

void LoadScriptFromEnvironment(HostState& state) {
    // Marked loaded first, so a missing or unreadable file is not tried again on each tick.
    state.script_loaded = true;
    const char* path = std::getenv("KORVALUND_INPUT");
    if (!path || !*path) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "korvalund: KORVALUND_INPUT: can't read \"%s\"; no scripted input\n", path);
        return;
    }
    std::stringstream text;
    text << file.rdbuf();
    HostLoadInputScript(text.str());
    state.script_given = true;
}

HostEvent EventOfAction(const ScriptAction& action) {
    HostEvent event;
    // Every non-close action becomes a key event; only kKeyDown presses the key, and any other
    // kind releases it.
    if (action.kind == ScriptActionKind::kClose) {
        event.kind = HostEventKind::kClose;
    } else {
        event.kind = HostEventKind::kKey;
        event.dik = action.dik;
        event.down = action.kind == ScriptActionKind::kKeyDown;
    }
    return event;
}

}  // namespace

HostKind GetHostKind() {
    std::lock_guard lock(Host().mutex);
    // Starting the backend settles which kind actually runs.
    Backend();
    return Host().kind;
}

bool SetHostKind(HostKind kind) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    // The backend can be swapped only while no window exists; the result is false when the
    // requested kind could not start, e.g. SDL falling back to headless.
    if (!state.pictures.empty()) return false;
    if (state.backend && state.kind == kind) return true;
    state.backend.reset();
    StartBackend(state, kind);
    return state.kind == kind;
}

bool HostCreateWindow(const HostWindowDesc& desc) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    // A null or already known window is refused; the picture is made before the backend window so
    // a failure can erase it.
    if (!desc.window || state.pictures.count(desc.window)) return false;
    WindowPicture& picture = state.pictures[desc.window];
    ResizePicture(&picture, desc.width, desc.height);
    if (!Backend().CreateWindow(desc)) {
        state.pictures.erase(desc.window);
        return false;
    }
    return true;
}

void HostDestroyWindow(HWND window) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    if (!state.pictures.count(window)) return;
    // Settled first, so the kept picture keeps its pixels after the window's picture is gone.
    SettleKept(state, window);
    state.pictures.erase(window);
    Backend().DestroyWindow(window);
}

bool HostHasWindow(HWND window) {
    std::lock_guard lock(Host().mutex);
    return Host().pictures.count(window) != 0;
}

void HostSetWindowTitle(HWND window, const std::string& title_cp932) {
    std::lock_guard lock(Host().mutex);
    if (Host().pictures.count(window)) Backend().SetTitle(window, title_cp932);
}

void HostSetWindowGeometry(HWND window, int x, int y, int width, int height) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return;
    if (found->second.width != width || found->second.height != height) {
        // On a size change the kept picture settles, and the copy catches up with the display
        // before its top-left is carried over.
        SettleKept(state, window);
        CatchUp(state, window, found->second);
        ResizePicture(&found->second, width, height);
    }
    // The backend gets the same clamped sizes that ResizePicture uses.
    Backend().SetGeometry(window, x, y, std::max(width, 0), std::max(height, 0));
}

void HostSetWindowShow(HWND window, HostShow show) {
    std::lock_guard lock(Host().mutex);
    if (Host().pictures.count(window)) Backend().SetShow(window, show);
}

void HostSetWindowFullScreen(HWND window, bool full_screen) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return;
    // The display's memory changes size with the window.
    CatchUp(state, window, found->second);
    Backend().SetFullScreen(window, full_screen);
}

void HostRaiseWindow(HWND window) {
    std::lock_guard lock(Host().mutex);
    if (Host().pictures.count(window)) Backend().Raise(window);
}

bool HostLockPicture(HWND window, HostPicture* picture) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return false;
    // The lock may draw: the kept picture takes its copy first.
    SettleKept(state, window);
    CatchUp(state, window, found->second);
    *picture = ViewOf(found->second);
    return true;
}

void HostUnlockPicture(HWND window, bool changed) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end() || !changed) return;
    // The display now matches the copy, so the copy is no longer behind.
    Backend().Show(window, ViewOf(found->second));
    found->second.behind = false;
}

bool HostPresentFrame(HWND window, const RECT& dest, bool keep, HostFrameWriter write, void* context) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return false;
    WindowPicture& picture = found->second;
    // A kept present starts or continues the kept picture; any other present copies out the shared
    // parts first, because it may overwrite them.
    if (keep)
        KeepFor(state.kept, window, picture);
    else
        SettleKept(state, window);
    const RECT part = ClipToPicture(dest, picture);
    // An empty part draws nothing, but a kept present has still set up its kept picture.
    if (IsEmpty(part)) return true;
    HostBackend& backend = Backend();
    HostPicture display;
    // When the backend opens its display memory for the part, the writer draws there and the copy
    // falls behind; otherwise the writer draws into the up-to-date copy and the whole copy is
    // shown.
    if (backend.OpenDisplay(window, picture.width, picture.height, part, &display)) {
        write(context, display, part);
        backend.CloseDisplay(window);
        picture.behind = true;
    } else {
        CatchUp(state, window, picture);
        write(context, ViewOf(picture), part);
        backend.Show(window, ViewOf(picture));
    }
    // Only the clipped part is shared, after it has been written.
    if (keep) Share(state, window, part);
    return true;
}

bool HostPresent(HWND window, const void* pixels, int width, int height, int pitch_bytes, const RECT* dest,
                 bool keep_alpha) {
    // Presents through HostPresentFrame without keeping; when dest is null the source size is
    // used.
    if (!pixels || width <= 0 || height <= 0) return false;
    struct Frame {
        StretchSource source;
        RECT dest;
        uint32_t alpha_or;
    } frame{{static_cast<const uint8_t*>(pixels), width, height, pitch_bytes},
            dest ? *dest : RECT{0, 0, width, height},
            keep_alpha ? 0 : kBlack};
    if (IsEmpty(frame.dest)) return false;
    // The stretch writes dest inside the picture, which is the part.
    const auto write = [](void* context, const HostPicture& picture, const RECT&) {
        const Frame& frame = *static_cast<const Frame*>(context);
        StretchPicture(frame.source, frame.dest,
                       {picture.pixels, picture.width, picture.height, picture.pitch}, frame.alpha_or);
    };
    return HostPresentFrame(window, frame.dest, false, write, &frame);
}

bool HostReadKeptPicture(HostKeptPicture* picture) {
    // Copies the kept picture into the caller's struct while the host mutex is held.
    const auto copy = [](void* context, HWND window, const HostPicture& kept) {
        auto* out = static_cast<HostKeptPicture*>(context);
        out->window = window;
        out->width = kept.width;
        out->height = kept.height;
        out->pixels.assign(kept.pixels, kept.pixels + static_cast<size_t>(kept.width) * kept.height);
    };
    return HostLookAtKeptPicture(copy, picture);
}

bool HostLookAtKeptPicture(HostKeptLook look, void* context) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    KeptPicture& kept = state.kept;
    if (!kept.exists) return false;
    // Settled first so the kept pixels are complete; look runs under the host mutex.
    SettleKept(state, kept.window);
    // Still black: the pixels are made, as the next settle would.
    if (kept.pixels.empty()) kept.pixels.assign(static_cast<size_t>(kept.width) * kept.height, kBlack);
    look(context, kept.window, HostPicture{kept.pixels.data(), kept.width, kept.height, kept.width});
    return true;
}

void HostClearKeptPicture() {
    std::lock_guard lock(Host().mutex);
    // Shared parts are dropped without being copied.
    Host().kept = KeptPicture{};
}

bool HostReadPicture(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    auto found = state.pictures.find(window);
    if (found == state.pictures.end()) return false;
    // Catches up first, so the backend reads back from a current copy.
    CatchUp(state, window, found->second);
    return Backend().ReadBack(window, ViewOf(found->second), pixels, width, height);
}

HostDisplayMode HostDesktopMode() {
    std::lock_guard lock(Host().mutex);
    return Backend().DesktopMode();
}

void HostPollEvents() {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    std::deque<HostEvent> fresh;
    // Events are polled into a separate deque and then queued one by one, so each key event
    // updates the key state.
    Backend().Poll(&fresh);
    for (const HostEvent& event : fresh) QueueEvent(state, event);
}

bool HostNextEvent(HostEvent* event) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    if (state.events.empty()) return false;
    *event = std::move(state.events.front());
    state.events.pop_front();
    return true;
}

void HostInjectEvent(const HostEvent& event) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    // A backend that injects natively returns the event later through Poll; otherwise it is queued
    // at once.
    if (!Backend().InjectNative(event)) QueueEvent(state, event);
}

void HostPumpTick() {
    HostState& state = Host();
    int64_t frame = 0;
    void (*observer)(int64_t) = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (!state.script_loaded) LoadScriptFromEnvironment(state);
        const std::vector<ScriptAction>& actions = state.script.actions;
        // Each action whose frame is at or before the current frame is injected; at frame 0, the
        // actions for frame 0 go in and the observer is then told frame 0.
        while (state.script_next < actions.size() && actions[state.script_next].frame <= state.frame)
            HostInjectEvent(EventOfAction(actions[state.script_next++]));
        frame = state.frame++;
        observer = state.pump_observer;
    }
    // Outside the lock: the observer may inject events or read pictures.
    if (observer) observer(frame);
}

void HostSetPumpObserver(void (*observer)(int64_t frame)) {
    std::lock_guard lock(Host().mutex);
    Host().pump_observer = observer;
}

bool HostHasInputScript() {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    if (!state.script_loaded) LoadScriptFromEnvironment(state);
    // True once a readable file was loaded or a test loaded a script, even one with errors.
    return state.script_given;
}

int64_t HostPumpFrame() {
    std::lock_guard lock(Host().mutex);
    return Host().frame;
}

bool HostLoadInputScript(const std::string& text) {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    // Replaces the script and restarts it at its first action and at frame 0; the result is true
    // only when no line had an error.
    state.script = ParseInputScript(text);
    state.script_next = 0;
    state.script_loaded = true;
    state.script_given = true;
    state.frame = 0;
    for (const std::string& error : state.script.errors)
        std::fprintf(stderr, "korvalund: input script %s (line skipped)\n", error.c_str());
    return state.script.errors.empty();
}

void HostGetKeyboardDikState(uint8_t out[256]) {
    std::lock_guard lock(Host().mutex);
    std::memcpy(out, Host().dik_state, 256);
}

void HostSetKeyObserver(void (*observer)(uint8_t dik, bool down)) {
    std::lock_guard lock(Host().mutex);
    Host().key_observer = observer;
}

bool HostProducesTextInput() {
    std::lock_guard lock(Host().mutex);
    return Backend().ProducesTextInput();
}

void HostGetCursorPos(int* x, int* y) {
    std::lock_guard lock(Host().mutex);
    Backend().GetCursorPos(x, y);
}

void HostSetCursorVisible(bool visible) {
    std::lock_guard lock(Host().mutex);
    Backend().SetCursorVisible(visible);
}

void HostClipCursor(const RECT* rect) {
    std::lock_guard lock(Host().mutex);
    Backend().ClipCursor(rect);
}

void HostSetClipboardText(const std::string& text_cp932) {
    std::lock_guard lock(Host().mutex);
    Backend().SetClipboardText(text_cp932);
}

bool HostGetClipboardText(std::string* text_cp932) {
    std::lock_guard lock(Host().mutex);
    return Backend().GetClipboardText(text_cp932);
}

void HostResetForTests() {
    HostState& state = Host();
    std::lock_guard lock(state.mutex);
    while (!state.pictures.empty()) HostDestroyWindow(state.pictures.begin()->first);
    std::deque<HostEvent> drained;
    // Pending backend events are drained and discarded along with the queue.
    if (state.backend) state.backend->Poll(&drained);
    state.events.clear();
    std::memset(state.dik_state, 0, sizeof(state.dik_state));
    if (state.backend) state.backend->SetClipboardText("");
    state.script = InputScript{};
    state.script_next = 0;
    // Left unloaded, so the next tick or HostHasInputScript reads KORVALUND_INPUT again.
    state.script_loaded = false;
    state.script_given = false;
    state.frame = 0;
}
