/*
 * Keeps one process-wide record of the last Present, guarded by picture_mutex. A present into a
 * host window only notes the window, the size and the count, and leaves the pixels with the host's
 * kept picture. A present into any other window paints into a local pixel vector, which lasts
 * while the window and size stay the same. Readers see the local pixels, or ask the host for its
 * kept picture and get black if the host has none for that window. Every present, of either kind,
 * raises present_count by one.
 */
#include "platform/d3d9/api/presented_picture.h"

#include <mutex>

namespace d3d9 {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// Taken before the host's lock wherever both are held.
std::mutex picture_mutex;

struct Presented {
    D3D9PresentedPicture picture;  // pixels: only when in_host is false
    bool in_host = false;
};

// A function-local static, so the record is built on first use whichever entry point comes first.
Presented& Record() {
    static Presented presented;
    return presented;
}

}  // namespace

void NoteHostPresent(HWND window, int width, int height) {
    std::lock_guard lock(picture_mutex);
    D3D9PresentedPicture& picture = Record().picture;
    picture.window = window;
    picture.width = UINT(width);
    picture.height = UINT(height);
    // Pixels are dropped because readers take them from the host while in_host is set.
    picture.pixels = {};
    Record().in_host = true;
    ++picture.present_count;
}

void PaintPresentedPicture(HWND window, int width, int height, const RECT& part, HostFrameWriter write,
                           void* context) {
    std::lock_guard lock(picture_mutex);
    Presented& presented = Record();
    D3D9PresentedPicture& picture = presented.picture;
    // Any switch away from host mode, or any change of window or size, restarts the local picture;
    // for example, going from 640x480 to 800x600 reallocates 480000 black pixels before part is
    // written.
    if (presented.in_host || picture.window != window || picture.width != UINT(width) ||
        picture.height != UINT(height)) {
        // The host's kept picture no longer follows the presents: a later one into a host window starts it
        // black.
        if (presented.in_host) HostClearKeptPicture();
        presented.in_host = false;
        picture.window = window;
        picture.width = UINT(width);
        picture.height = UINT(height);
        picture.pixels.assign(size_t(width) * size_t(height), kBlack);
    }
    // An empty part skips the writer but still counts as a present.
    if (part.right > part.left && part.bottom > part.top)
        write(context, HostPicture{picture.pixels.data(), width, height, width}, part);
    ++picture.present_count;
}

uint64_t PresentCount() {
    std::lock_guard lock(picture_mutex);
    return Record().picture.present_count;
}

D3D9PresentedPicture CopyPresentedPicture() {
    D3D9PresentedPicture copy;
    LookAtPresentedPicture([&copy](const D3D9PresentedPictureView& view) {
        copy.width = view.width;
        copy.height = view.height;
        copy.pixels.assign(view.pixels, view.pixels + size_t(view.width) * size_t(view.height));
        copy.window = view.window;
        copy.present_count = view.present_count;
    });
    return copy;
}

void LookAtPresentedPicture(const std::function<void(const D3D9PresentedPictureView&)>& look) {
    std::lock_guard lock(picture_mutex);
    const D3D9PresentedPicture& picture = Record().picture;
    D3D9PresentedPictureView view{picture.width, picture.height, picture.pixels.data(), picture.window,
                                  picture.present_count};
    // Local pixels are read directly, still under the lock, so a concurrent paint cannot change
    // them mid-look.
    if (!Record().in_host) return look(view);
    struct Looking {
        D3D9PresentedPictureView& view;
        const std::function<void(const D3D9PresentedPictureView&)>& look;
        bool seen = false;
    } looking{view, look};
    // A kept picture of another window is ignored, which leaves seen false and leads to the black
    // fallback below.
    const auto in_host = [](void* context, HWND window, const HostPicture& kept) {
        auto& looking = *static_cast<Looking*>(context);
        if (window != looking.view.window) return;
        looking.view.width = UINT(kept.width);
        looking.view.height = UINT(kept.height);
        looking.view.pixels = kept.pixels;
        looking.look(looking.view);
        looking.seen = true;
    };
    if (HostLookAtKeptPicture(in_host, &looking) && looking.seen) return;
    // The kept picture was cleared under a present in flight on another thread.
    const std::vector<uint32_t> black(size_t(view.width) * size_t(view.height), kBlack);
    view.pixels = black.data();
    look(view);
}

void ClearPresentedPicture() {
    std::lock_guard lock(picture_mutex);
    // Resets present_count to zero as well, and also drops the host's kept picture.
    Record() = {};
    HostClearKeptPicture();
}

}  // namespace d3d9
