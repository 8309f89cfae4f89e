// The SDL host: every window is an SDL window with a renderer and a streaming texture of its picture
// where the renderer runs on a GPU, and shows its picture in its own window surface otherwise (where a
// present writes its frame straight into the surface when it can).
#include <map>

#include "platform/host/cp932_text.h"
#include "platform/host/host_backend.h"
#include "platform/host/sdl/sdl_key_map.h"
#include "platform/host/sdl/sdl_library.h"
#include "platform/host/sdl/window_surface.h"

namespace {

// One record for each host window. Windows with a renderer show the picture through a streaming
// texture, while windows without one draw it into their window surface.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null: the window surface shows the picture
    // The texture belongs to the renderer and has the picture's size. Render recreates it only
    // when the picture's size differs from the size stored below.
    SDL_Texture* texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    WindowSurfacePicture surface;  // without a renderer
};

// SDL buttons other than left, right and middle map to 0, and Translate drops those events.
int HostButtonOf(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

// windows_ owns every record and is keyed by HWND. by_id_ maps SDL window ids back to HWNDs so
// events can be routed. The drop fields collect files between SDL_DROPBEGIN and SDL_DROPCOMPLETE.
class SdlBackend : public HostBackend {
  public:
    ~SdlBackend() override {
        while (!windows_.empty()) DestroyWindow(windows_.begin()->first);
        sdl::QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool CreateWindow(const HostWindowDesc& desc) override {
        // The window starts hidden, and SetShow at the end applies desc.show once the record
        // exists.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!desc.decorated) flags |= SDL_WINDOW_BORDERLESS;
        if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
        SdlWindow record;
        record.window = sdl::CreateWindow(Cp932ToUtf8(desc.title).c_str(), desc.x, desc.y,
                                          std::max(desc.width, 1), std::max(desc.height, 1), flags);
        if (!record.window) return false;
        record.renderer = sdl::CreateRenderer(record.window, -1, SDL_RENDERER_ACCELERATED);
        // An accelerated renderer that turns out not to be hardware is dropped, so the window
        // surface path is used instead.
        if (record.renderer && !RendererIsHardware(record.renderer)) {
            sdl::DestroyRenderer(record.renderer);
            record.renderer = nullptr;
        }
        // A software renderer is the fallback only when the window has no surface either. If that
        // also fails, the window is destroyed and no record is left.
        if (!record.renderer && !sdl::GetWindowSurface(record.window)) {
            record.renderer = sdl::CreateRenderer(record.window, -1, SDL_RENDERER_SOFTWARE);
            if (!record.renderer) {
                sdl::DestroyWindow(record.window);
                return false;
            }
        }
        // Both maps are filled only after creation succeeded. SetShow needs the record, so it
        // comes after this.
        by_id_[sdl::GetWindowID(record.window)] = desc.window;
        windows_[desc.window] = record;
        SetShow(desc.window, desc.show);
        return true;
    }

    void DestroyWindow(HWND window) override {
        auto found = windows_.find(window);
        if (found == windows_.end()) return;
        SdlWindow& record = found->second;
        by_id_.erase(sdl::GetWindowID(record.window));
        // The texture goes before its renderer and the renderer before its window.
        if (record.texture) sdl::DestroyTexture(record.texture);
        if (record.renderer) sdl::DestroyRenderer(record.renderer);
        sdl::DestroyWindow(record.window);
        windows_.erase(found);
    }

    void SetTitle(HWND window, const std::string& title) override {
        if (SdlWindow* record = Find(window)) sdl::SetWindowTitle(record->window, Cp932ToUtf8(title).c_str());
    }

    void SetGeometry(HWND window, int x, int y, int width, int height) override {
        SdlWindow* record = Find(window);
        // A desktop full-screen window keeps covering the display, so geometry requests are
        // ignored until full screen ends.
        if (!record || (sdl::GetWindowFlags(record->window) & SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
        sdl::SetWindowPosition(record->window, x, y);
        // SDL drops the window surface of a window whose size changes.
        int shown_width = 0, shown_height = 0;
        sdl::GetWindowSize(record->window, &shown_width, &shown_height);
        // The comparison uses the clamped size, so a move that keeps the size does not release the
        // surface.
        if (shown_width != std::max(width, 1) || shown_height != std::max(height, 1))
            record->surface.Release();
        sdl::SetWindowSize(record->window, std::max(width, 1), std::max(height, 1));
    }

    void SetShow(HWND window, HostShow show) override {
        SdlWindow* record = Find(window);
        if (!record) return;
        switch (show) {
            case HostShow::kHidden:
                sdl::HideWindow(record->window);
                break;
            case HostShow::kShown:
                sdl::ShowWindow(record->window);
                // Showing also restores a minimized window, so kShown leaves the window visible
                // and not minimized.
                if (sdl::GetWindowFlags(record->window) & SDL_WINDOW_MINIMIZED)
                    sdl::RestoreWindow(record->window);
                break;
            case HostShow::kMinimized:
                sdl::MinimizeWindow(record->window);
                break;
        }
    }

    void SetFullScreen(HWND window, bool full_screen) override {
        SdlWindow* record = Find(window);
        if (!record) return;
        // Full screen changes the window's size, so the surface picture is released before SDL
        // switches.
        record->surface.Release();
        sdl::SetWindowFullscreen(record->window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    void Raise(HWND window) override {
        if (SdlWindow* record = Find(window)) sdl::RaiseWindow(record->window);
    }

    void Show(HWND window, const HostPicture& picture) override {
        SdlWindow* record = Find(window);
        if (!record) return;
        if (!record->renderer) {
            // The display is updated only when Draw produced a surface, and a renderer only
            // presents when Render drew something, which excludes an empty picture.
            if (record->surface.Draw(record->window, picture)) sdl::UpdateWindowSurface(record->window);
            return;
        }
        if (Render(record, picture)) sdl::RenderPresent(record->renderer);
    }

    bool OpenDisplay(HWND window, int width, int height, const RECT& part, HostPicture* display) override {
        SdlWindow* record = Find(window);
        // Direct writing is offered only to windows without a renderer. Renderer windows return
        // false, so the caller draws into its own picture and calls Show.
        return record && !record->renderer &&
               record->surface.Open(record->window, width, height, part, display);
    }

    void CloseDisplay(HWND window) override {
        if (SdlWindow* record = Find(window)) record->surface.Close(record->window);
    }

    bool ReadDisplay(HWND window, const HostPicture& picture) override {
        SdlWindow* record = Find(window);
        return record && !record->renderer && record->surface.Read(picture);
    }

    // width and height come back as the renderer's output size, which can differ from the
    // picture's size because the logical size scales the picture to the window.
    bool ReadBack(HWND window, const HostPicture& picture, std::vector<uint32_t>* pixels, int* width,
                  int* height) override {
        SdlWindow* record = Find(window);
        if (record && !record->renderer) return ReadBackSurface(record, picture, pixels, width, height);
        if (!record || !Render(record, picture)) return false;
        if (sdl::GetRendererOutputSize(record->renderer, width, height) != 0) return false;
        pixels->assign(static_cast<size_t>(*width) * *height, 0);
        // The back buffer is read before it is presented; presenting afterwards makes the window
        // show what was read.
        int result = sdl::RenderReadPixels(record->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                           pixels->data(), *width * 4);
        sdl::RenderPresent(record->renderer);
        return result == 0;
    }

    HostDisplayMode DesktopMode() override {
        SDL_DisplayMode mode;
        // If the mode query fails, the default mode comes back: 0 x 0, 32 bits, 60 Hz.
        if (sdl::GetDesktopDisplayMode(0, &mode) != 0) return HostDisplayMode{};
        int bytes = SDL_BYTESPERPIXEL(mode.format);
        // Two bytes per pixel count as 16 bits, and anything else counts as 32. An unknown refresh
        // rate of 0 becomes 60.
        return HostDisplayMode{mode.w, mode.h, bytes == 2 ? 16 : 32,
                               mode.refresh_rate > 0 ? mode.refresh_rate : 60};
    }

    void Poll(std::deque<HostEvent>* events) override {
        SDL_Event event;
        while (sdl::PollEvent(&event)) Translate(event, events);
    }

    bool InjectNative(const HostEvent& event) override {
        // An event without a window goes to the keyboard focus window, or failing that to the
        // first window in the map.
        HWND target = event.window ? event.window : FocusWindow();
        SdlWindow* record = Find(target);
        if (!record) return false;
        SDL_Event sdl_event{};
        Uint32 id = sdl::GetWindowID(record->window);
        switch (event.kind) {
            case HostEventKind::kKey: {
                SDL_Scancode scancode = SdlScancodeOfDik(event.dik);
                // A key with no SDL scancode returns false, so the caller queues the event itself.
                // Only key, close and focus events can be injected.
                if (scancode == SDL_SCANCODE_UNKNOWN) return false;
                sdl_event.type = event.down ? SDL_KEYDOWN : SDL_KEYUP;
                sdl_event.key.windowID = id;
                sdl_event.key.state = event.down ? SDL_PRESSED : SDL_RELEASED;
                sdl_event.key.keysym.scancode = scancode;
                // The key symbol is derived from the scancode, so the event matches one from a
                // real keyboard.
                sdl_event.key.keysym.sym = sdl::GetKeyFromScancode(scancode);
                break;
            }
            case HostEventKind::kClose:
            case HostEventKind::kFocus:
                sdl_event.type = SDL_WINDOWEVENT;
                sdl_event.window.windowID = id;
                sdl_event.window.event = event.kind == HostEventKind::kClose ? SDL_WINDOWEVENT_CLOSE
                                         : event.down                        ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                                             : SDL_WINDOWEVENT_FOCUS_LOST;
                break;
            default:
                return false;
        }
        // SDL_PushEvent returns 1 on success; any other result makes the caller queue the event
        // directly.
        return sdl::PushEvent(&sdl_event) == 1;
    }

    bool ProducesTextInput() override { return true; }

    // The global mouse state gives screen coordinates, which is what HostGetCursorPos promises.
    void GetCursorPos(int* x, int* y) override { sdl::GetGlobalMouseState(x, y); }

    void SetCursorVisible(bool visible) override { sdl::ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    // SDL confines the mouse per window in window coordinates, so the screen rectangle is shifted
    // by each window's position. For example, left 100 with the window at x 40 gives 60. Null
    // frees every window.
    void ClipCursor(const RECT* rect) override {
        for (auto& [hwnd, record] : windows_) {
            if (!rect) {
                sdl::SetWindowMouseRect(record.window, nullptr);
                continue;
            }
            int x = 0, y = 0;
            sdl::GetWindowPosition(record.window, &x, &y);
            SDL_Rect local{rect->left - x, rect->top - y, rect->right - rect->left, rect->bottom - rect->top};
            sdl::SetWindowMouseRect(record.window, &local);
        }
    }

    void SetClipboardText(const std::string& text) override {
        sdl::SetClipboardText(Cp932ToUtf8(text).c_str());
    }

    bool GetClipboardText(std::string* text) override {
        // Returns false when the clipboard has no text or the read fails. The UTF-8 copy SDL
        // returns is freed after it has been converted.
        if (!sdl::HasClipboardText()) return false;
        char* utf8 = sdl::GetClipboardText();
        if (!utf8) return false;
        *text = Utf8ToCp932(utf8);
        sdl::free(utf8);
        return true;
    }

  private:
    SdlWindow* Find(HWND window) {
        auto found = windows_.find(window);
        return found == windows_.end() ? nullptr : &found->second;
    }

    // Ids of windows this backend does not know give null. Per HostEvent, that stands for the
    // focus or foreground window.
    HWND WindowOfId(Uint32 id) {
        auto found = by_id_.find(id);
        return found == by_id_.end() ? nullptr : found->second;
    }

    HWND FocusWindow() {
        // The focus window is used only when it is one of ours. Otherwise the lowest HWND in the
        // map is used, or null when there are no windows.
        if (SDL_Window* focus = sdl::GetKeyboardFocus())
            if (HWND window = WindowOfId(sdl::GetWindowID(focus))) return window;
        return windows_.empty() ? nullptr : windows_.begin()->first;
    }

    static bool ReadBackSurface(SdlWindow* record, const HostPicture& picture, std::vector<uint32_t>* pixels,
                                int* width, int* height) {
        // Draw returns the surface it drew into. Its pixels are converted from the surface's own
        // format to tightly packed ARGB8888, and the window is then updated to show them.
        SDL_Surface* surface = record->surface.Draw(record->window, picture);
        if (!surface) return false;
        *width = surface->w;
        *height = surface->h;
        pixels->assign(static_cast<size_t>(*width) * *height, 0);
        const int result =
            sdl::ConvertPixels(*width, *height, surface->format->format, surface->pixels, surface->pitch,
                               SDL_PIXELFORMAT_ARGB8888, pixels->data(), *width * 4);
        sdl::UpdateWindowSurface(record->window);
        return result == 0;
    }

    // Draws the picture into the renderer's back buffer (not yet presented).
    bool Render(SdlWindow* record, const HostPicture& picture) {
        // An empty picture draws nothing, and callers then skip presenting.
        if (picture.width <= 0 || picture.height <= 0) return false;
        if (!record->texture || record->texture_width != picture.width ||
            record->texture_height != picture.height) {
            if (record->texture) sdl::DestroyTexture(record->texture);
            record->texture = sdl::CreateTexture(record->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
            if (!record->texture) return false;
            // With blending off, the texture's alpha bytes are copied rather than blended.
            sdl::SetTextureBlendMode(record->texture, SDL_BLENDMODE_NONE);
            record->texture_width = picture.width;
            record->texture_height = picture.height;
            // The logical size makes the renderer scale the picture to the window with its aspect
            // kept. The black clear below fills the bars left around it.
            sdl::RenderSetLogicalSize(record->renderer, picture.width, picture.height);
        }
        // The source pitch is stored in pixels, so it is multiplied by 4 to give the byte pitch
        // SDL expects.
        sdl::UpdateTexture(record->texture, nullptr, picture.pixels, picture.pitch * 4);
        sdl::SetRenderDrawColor(record->renderer, 0, 0, 0, 255);
        sdl::RenderClear(record->renderer);
        sdl::RenderCopy(record->renderer, record->texture, nullptr, nullptr);
        return true;
    }

    void Translate(const SDL_Event& sdl_event, std::deque<HostEvent>* events) {
        HostEvent event;
        switch (sdl_event.type) {
            case SDL_WINDOWEVENT:
                event.window = WindowOfId(sdl_event.window.windowID);
                // SDL has dropped the window surface of a window that changed size.
                if (sdl_event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    if (SdlWindow* record = Find(event.window)) record->surface.Release();
                if (!TranslateWindowEvent(sdl_event.window, &event)) return;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                event.kind = HostEventKind::kKey;
                event.window = WindowOfId(sdl_event.key.windowID);
                event.dik = DikOfSdlScancode(sdl_event.key.keysym.scancode);
                event.down = sdl_event.type == SDL_KEYDOWN;
                // Keys with no DirectInput code are dropped.
                if (event.dik == 0) return;
                break;
            case SDL_TEXTINPUT:
                event.kind = HostEventKind::kText;
                event.window = WindowOfId(sdl_event.text.windowID);
                event.text = Utf8ToCp932(sdl_event.text.text);
                break;
            case SDL_MOUSEMOTION:
                event.kind = HostEventKind::kMouseMove;
                event.window = WindowOfId(sdl_event.motion.windowID);
                event.x = sdl_event.motion.x;
                event.y = sdl_event.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event.kind = HostEventKind::kMouseButton;
                event.window = WindowOfId(sdl_event.button.windowID);
                event.button = HostButtonOf(sdl_event.button.button);
                event.down = sdl_event.type == SDL_MOUSEBUTTONDOWN;
                event.x = sdl_event.button.x;
                event.y = sdl_event.button.y;
                if (event.button == 0) return;
                break;
            case SDL_MOUSEWHEEL: {
                // A flipped wheel is negated. The event counts as horizontal only when the
                // vertical amount is 0. For example, y = -2 gives a delta of -240.
                int sign = sdl_event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                event.kind = HostEventKind::kMouseWheel;
                event.window = WindowOfId(sdl_event.wheel.windowID);
                event.horizontal = sdl_event.wheel.y == 0;
                event.delta = sign * 120 * (event.horizontal ? sdl_event.wheel.x : sdl_event.wheel.y);
                break;
            }
            case SDL_DROPBEGIN:
                // Files dropped between begin and complete are collected and delivered together as
                // one event.
                dropping_ = true;
                dropped_.clear();
                return;
            case SDL_DROPFILE:
                if (sdl_event.drop.file) {
                    dropped_.push_back(Utf8ToCp932(sdl_event.drop.file));
                    sdl::free(sdl_event.drop.file);
                }
                // The drop goes to the window of the last file received.
                drop_window_ = WindowOfId(sdl_event.drop.windowID);
                // A file that arrives outside a begin/complete pair falls through and is delivered
                // on its own at once.
                if (dropping_) return;
                [[fallthrough]];
            case SDL_DROPCOMPLETE:
                dropping_ = false;
                if (dropped_.empty()) return;
                event.kind = HostEventKind::kDropFiles;
                event.window = drop_window_;
                event.files.swap(dropped_);
                // The drop position is where the mouse is now, relative to SDL's mouse-focus
                // window.
                sdl::GetMouseState(&event.x, &event.y);
                break;
            default:
                return;
        }
        events->push_back(std::move(event));
    }

    // Maximizing is reported as a restore. Window events not listed here return false, and
    // Translate drops them.
    static bool TranslateWindowEvent(const SDL_WindowEvent& window_event, HostEvent* event) {
        switch (window_event.event) {
            case SDL_WINDOWEVENT_CLOSE:
                event->kind = HostEventKind::kClose;
                return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                event->kind = HostEventKind::kFocus;
                event->down = window_event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event->kind = HostEventKind::kResize;
                // data1 and data2 carry the new client size here and the new position for a move.
                event->x = window_event.data1;
                event->y = window_event.data2;
                return true;
            case SDL_WINDOWEVENT_MOVED:
                event->kind = HostEventKind::kMove;
                event->x = window_event.data1;
                event->y = window_event.data2;
                return true;
            case SDL_WINDOWEVENT_MINIMIZED:
                event->kind = HostEventKind::kMinimize;
                return true;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                event->kind = HostEventKind::kRestore;
                return true;
            default:
                return false;
        }
    }

    std::map<HWND, SdlWindow> windows_;
    std::map<Uint32, HWND> by_id_;
    // dropping_ is set by SDL_DROPBEGIN and cleared when the collected files are delivered.
    bool dropping_ = false;
    std::vector<std::string> dropped_;
    HWND drop_window_ = nullptr;
};

}  // namespace

std::unique_ptr<HostBackend> MakeSdlBackend() {
    // Returns null if the SDL library fails to load or its video fails to start.
    if (!sdl::Load()) return nullptr;
    // The hints are set before the video subsystem starts. One keeps SDL from installing its own
    // signal handlers, and the other lets the screensaver run.
    sdl::SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl::SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window surface is used only where no GPU renders: SDL is not to put one behind it either.
    sdl::SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // When initialisation fails, no backend is built, so the destructor's QuitSubSystem never runs
    // for it.
    if (sdl::InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // Text input is started here so typed text arrives as SDL_TEXTINPUT, which becomes kText
    // events.
    sdl::EventState(SDL_DROPFILE, SDL_ENABLE);
    sdl::StartTextInput();
    return std::make_unique<SdlBackend>();
}
