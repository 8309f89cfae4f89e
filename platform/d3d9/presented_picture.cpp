#include "platform/d3d9/presented_picture.h"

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
    picture.pixels = {};
    Record().in_host = true;
    ++picture.present_count;
}

void PaintPresentedPicture(HWND window, int width, int height, const RECT& part, HostFrameWriter write,
                           void* context) {
    std::lock_guard lock(picture_mutex);
    Presented& presented = Record();
    D3D9PresentedPicture& picture = presented.picture;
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
    if (part.right > part.left && part.bottom > part.top)
        write(context, HostPicture{picture.pixels.data(), width, height, width}, part);
    ++picture.present_count;
}

uint64_t PresentCount() {
    std::lock_guard lock(picture_mutex);
    return Record().picture.present_count;
}

D3D9PresentedPicture CopyPresentedPicture() {
    std::lock_guard lock(picture_mutex);
    D3D9PresentedPicture copy = Record().picture;
    if (!Record().in_host) return copy;
    HostKeptPicture kept;
    if (HostReadKeptPicture(&kept) && kept.window == copy.window) {
        copy.width = UINT(kept.width);
        copy.height = UINT(kept.height);
        copy.pixels = std::move(kept.pixels);
    } else {
        // The kept picture was cleared under a present in flight on another thread.
        copy.pixels.assign(size_t(copy.width) * size_t(copy.height), kBlack);
    }
    return copy;
}

void ClearPresentedPicture() {
    std::lock_guard lock(picture_mutex);
    Record() = {};
    HostClearKeptPicture();
}

}  // namespace d3d9
