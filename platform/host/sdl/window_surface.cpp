/*
 * Draws a host picture into an SDL window's own surface, scaled to fit and centred with black
 * bars, and tells whether a renderer really draws on a GPU. WindowSurfacePicture tracks the
 * surface that shows the picture one to one. Draw sets holding_, Open hands its pixels to a
 * present, and Close shows them and marks the surface as the only copy. Read copies that copy back
 * into the host's picture, and Release saves it into rescued_ before SDL drops the surface. Read
 * and Release act only after a Close and before the next Draw or Read.
 */
#include "platform/host/sdl/window_surface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kGlRenderer = 0x1F01;

// Where a picture lands in a window under a logical size: the largest scale that fits, centred.
SDL_Rect LogicalViewport(int window_width, int window_height, int width, int height) {
    // For a 1000x600 window and a 320x200 picture, the scale is min(3.125, 3.0) = 3, giving
    // 960x600 at x = 20, y = 0.
    const double scale = std::min(double(window_width) / width, double(window_height) / height);
    const int w = int(width * scale), h = int(height * scale);
    return SDL_Rect{(window_width - w) / 2, (window_height - h) / 2, w, h};
}

// 0xXXRRGGBB pixels of the picture's size that a present may write in place.
bool TakesPicture(const SDL_Surface* surface, int width, int height) {
    // A pitch that is a multiple of 4 lets Open express the row stride in whole pixels; surfaces
    // that need locking are refused, since presents write the pixels without locking.
    return surface && surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->w == width &&
           surface->h == height && surface->pitch % 4 == 0 && !SDL_MUSTLOCK(surface);
}

void CopyRows(const uint8_t* from, int from_pitch, uint8_t* to, int to_pitch, int width, int height) {
    for (int y = 0; y < height; ++y)
        std::memcpy(to + static_cast<size_t>(y) * to_pitch, from + static_cast<size_t>(y) * from_pitch,
                    static_cast<size_t>(width) * 4);
}

}  // namespace

bool RendererIsHardware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (sdl::GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
    // Accelerated renderers that are not OpenGL are taken as hardware without further checks.
    if (std::strncmp(info.name, "opengl", 6) != 0) return true;
    // A GL renderer reports itself accelerated on a software rasteriser too: GL names who renders.
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(sdl::GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    // When GL cannot be asked who renders, the renderer is assumed to be hardware.
    if (!name) return true;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(text, software)) return false;
    return true;
}

SDL_Surface* DrawOnWindowSurface(SDL_Window* window, const HostPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    SDL_Surface* surface = sdl::GetWindowSurface(window);
    if (!surface) return nullptr;
    // The picture's own pixels, read in place: 0xXXRRGGBB rows.
    SDL_Surface* source = sdl::CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.width, picture.height,
                                                              32, picture.pitch * 4, SDL_PIXELFORMAT_RGB888);
    // picture.pitch counts pixels, so the source surface above is given it times 4 as a byte
    // pitch.
    if (!source) return nullptr;
    sdl::SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect viewport = LogicalViewport(surface->w, surface->h, picture.width, picture.height);
    // The black fill is needed only when bars show; a viewport covering the whole surface is
    // overwritten by the blit.
    const bool whole = viewport.w == surface->w && viewport.h == surface->h;
    if (!whole) sdl::FillRect(surface, nullptr, sdl::MapRGB(surface->format, 0, 0, 0));
    // A viewport of the picture's own size takes a plain blit; any other size needs the scaled
    // one.
    const int drawn = viewport.w == picture.width && viewport.h == picture.height
                          ? sdl::UpperBlit(source, nullptr, surface, &viewport)
                          : sdl::UpperBlitScaled(source, nullptr, surface, &viewport);
    sdl::FreeSurface(source);
    return drawn == 0 ? surface : nullptr;
}

SDL_Surface* WindowSurfacePicture::Draw(SDL_Window* window, const HostPicture& picture) {
    SDL_Surface* surface = DrawOnWindowSurface(window, picture);
    // holding_ is set only when the surface matches the picture's size and format, so it then
    // shows the picture one to one.
    holding_ = TakesPicture(surface, picture.width, picture.height) ? surface : nullptr;
    // The surface was drawn from the host's picture, so the host's copy is current and no rescued
    // copy is needed.
    only_copy_ = false;
    rescued_.clear();
    return surface;
}

bool WindowSurfacePicture::Open(SDL_Window* window, int width, int height, const RECT& part,
                                HostPicture* display) {
    const bool whole = part.left <= 0 && part.top <= 0 && part.right >= width && part.bottom >= height;
    // A present of part of the picture relies on the rest already being in the surface.
    if (!holding_ && !whole) return false;
    SDL_Surface* surface = sdl::GetWindowSurface(window);
    // A surface other than holding_ (say, a new one after a resize) holds nothing of the last
    // picture, so it is taken only for a whole present.
    if (!TakesPicture(surface, width, height) || (surface != holding_ && !whole)) return false;
    // A present of the whole picture replaces whatever was kept of the one before.
    if (surface != holding_) rescued_.clear();
    holding_ = surface;
    *display = HostPicture{static_cast<uint32_t*>(surface->pixels), width, height, surface->pitch / 4};
    return true;
}

void WindowSurfacePicture::Close(SDL_Window* window) {
    // From here the surface holds pixels the host's copy lacks, until Read or the next Draw.
    only_copy_ = true;
    sdl::UpdateWindowSurface(window);
}

bool WindowSurfacePicture::Read(const HostPicture& picture) {
    if (!only_copy_) return false;
    auto* to = reinterpret_cast<uint8_t*>(picture.pixels);
    if (holding_) {
        // The copy is clipped to the smaller of the two sizes in each direction.
        CopyRows(static_cast<const uint8_t*>(holding_->pixels), holding_->pitch, to, picture.pitch * 4,
                 std::min(picture.width, holding_->w), std::min(picture.height, holding_->h));
    } else if (!rescued_.empty()) {
        CopyRows(reinterpret_cast<const uint8_t*>(rescued_.data()), rescued_width_ * 4, to, picture.pitch * 4,
                 std::min(picture.width, rescued_width_), std::min(picture.height, rescued_height_));
    } else {
        return false;
    }
    only_copy_ = false;
    rescued_.clear();
    return true;
}

void WindowSurfacePicture::Release() {
    // SDL frees a dropped surface only when it is next asked for one, so its pixels are still there.
    if (holding_ && only_copy_) {
        // The rescued rows are packed tight, so their pitch is the width times 4 bytes.
        rescued_width_ = holding_->w;
        rescued_height_ = holding_->h;
        rescued_.resize(static_cast<size_t>(rescued_width_) * rescued_height_);
        CopyRows(static_cast<const uint8_t*>(holding_->pixels), holding_->pitch,
                 reinterpret_cast<uint8_t*>(rescued_.data()), rescued_width_ * 4, rescued_width_,
                 rescued_height_);
    }
    holding_ = nullptr;
}
