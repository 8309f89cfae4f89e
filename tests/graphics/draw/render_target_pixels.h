// Render target 0's pixels written and read through a system-memory surface of the target's size, for
// tests that compare pictures drawn on the device. Pixels are 0x00RRGGBB words, row after row.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace graphics_test {

// Runs `use(target, system)` with render target 0 and a new X8R8G8B8 system-memory surface.
template <class Use>
void WithTargetAndSystemSurface(IDirect3DDevice9* device, int width, int height, Use use) {
    IDirect3DSurface9 *target = nullptr, *system = nullptr;
    device->GetRenderTarget(0, &target);
    device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr);
    use(target, system);
    system->Release();
    target->Release();
}

inline void WriteRenderTarget(IDirect3DDevice9* device, const uint32_t* pixels, int width, int height) {
    WithTargetAndSystemSurface(device, width, height,
                               [&](IDirect3DSurface9* target, IDirect3DSurface9* system) {
                                   D3DLOCKED_RECT locked;
                                   system->LockRect(&locked, nullptr, 0);
                                   for (int y = 0; y < height; ++y)
                                       std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                                                   pixels + y * width, width * 4);
                                   system->UnlockRect();
                                   device->UpdateSurface(system, nullptr, target, nullptr);
                               });
}

inline std::vector<uint32_t> ReadRenderTarget(IDirect3DDevice9* device, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    WithTargetAndSystemSurface(
        device, width, height, [&](IDirect3DSurface9* target, IDirect3DSurface9* system) {
            device->GetRenderTargetData(target, system);
            D3DLOCKED_RECT locked;
            system->LockRect(&locked, nullptr, D3DLOCK_READONLY);
            for (int y = 0; y < height; ++y)
                std::memcpy(&pixels[size_t(y) * width],
                            static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, width * 4);
            system->UnlockRect();
        });
    return pixels;
}

}  // namespace graphics_test
