// Showing a window's picture without a GPU: when SDL's renderer would only be a software rasteriser
// behind OpenGL (llvmpipe and the like), the picture goes straight into the window's own surface (shared
// memory on X11), scaled there once, instead of through a texture, a GL draw and a swap. Where the surface
// is the picture's size and holds 0xXXRRGGBB pixels, a present writes its frame into the surface itself.
#pragma once

#include <vector>

#include "platform/host/host.h"
#include "platform/host/sdl/sdl_library.h"

// False for a renderer that draws on the CPU: SDL's software renderer, or OpenGL run by a software
// rasteriser.
bool RendererIsHardware(SDL_Renderer* renderer);

// Draws the picture into the window's surface as the renderer showed it under a logical size (scaled to
// fit, centred, black bars), without showing it yet; the surface, or null when there is none.
SDL_Surface* DrawOnWindowSurface(SDL_Window* window, const HostPicture& picture);

// A window's surface as the place its picture is kept: which surface shows the picture one to one, and
// whether presents wrote into it since the host's own copy was brought up to date (it is then the only
// copy). SDL drops a window's surface when the window changes size; Release keeps the only copy first.
class WindowSurfacePicture {
  public:
    // DrawOnWindowSurface, remembering whether the surface now shows the picture one to one.
    SDL_Surface* Draw(SDL_Window* window, const HostPicture& picture);
    // The surface as a width x height picture for a present to write part of: where it shows the window's
    // picture one to one, or part covers all of it, and it is that size in 0xXXRRGGBB pixels.
    bool Open(SDL_Window* window, int width, int height, const RECT& part, HostPicture* display);
    // Shows what was written since Open.
    void Close(SDL_Window* window);
    // Copies the picture the presents left into picture; false when they left none.
    bool Read(const HostPicture& picture);
    // Called before SDL drops or replaces the surface.
    void Release();

  private:
    SDL_Surface* holding_ = nullptr;
    bool only_copy_ = false;
    std::vector<uint32_t> rescued_;  // the only copy, taken from a surface SDL was about to drop
    int rescued_width_ = 0;
    int rescued_height_ = 0;
};
