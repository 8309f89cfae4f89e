// The picture of the last Present, kept readable for tests and headless hosts. A present into a host window
// leaves the pixels to the host's kept picture, which copies them only when they are read; a present into no
// host window paints them here.
#pragma once

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/formats/surface_store.h"
#include "platform/host/host.h"

namespace d3d9 {

// A present into a host window whose client area is width x height, made with the host keeping its picture.
void NoteHostPresent(HWND window, int width, int height);
// A present into a window that is no host window, whose client area is width x height: write paints part
// (inside the picture) into the picture, which keeps what earlier presents into the same window and size
// showed outside part; another window or size starts it black.
void PaintPresentedPicture(HWND window, int width, int height, const RECT& part, HostFrameWriter write,
                           void* context);
D3D9PresentedPicture CopyPresentedPicture();
void LookAtPresentedPicture(const std::function<void(const D3D9PresentedPictureView&)>& look);
uint64_t PresentCount();
void ClearPresentedPicture();

}  // namespace d3d9
