// Present of a back buffer into a window of the window stand-in, on whichever host the environment picks
// (headless without a display; under xvfb-run the SDL host, where the frame goes into the window surface):
// the game's frame (800 x 600 X8R8G8B8 one to one), a 16-bit back buffer, and a frame doubled onto the
// window. The label names the host.
#include <benchmark/benchmark.h>

#include "platform/d3d9/d3d9.h"
#include "platform/host/host.h"
#include "platform/user/user32.h"
#include "tests/platform/d3d9/game_shapes.h"

namespace {

struct PresentCase {
    D3DFORMAT format;
    int back_width, back_height;  // the window is 800 x 600
};

constexpr PresentCase kGameFrame{D3DFMT_X8R8G8B8, 800, 600};
constexpr PresentCase kSixteenBits{D3DFMT_R5G6B5, 800, 600};
constexpr PresentCase kDoubled{D3DFMT_X8R8G8B8, 400, 300};

void BM_PresentToWindow(benchmark::State& state, PresentCase c) {
    HWND window = bench::MakeBenchWindow();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device =
        window && d3d ? bench::MakeDevice(d3d, c.format, window, UINT(c.back_width), UINT(c.back_height))
                      : nullptr;
    if (!device) {
        state.SkipWithError("no device");
    } else {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
        state.SetLabel(GetHostKind() == HostKind::kSdl ? "sdl" : "headless");
        for (auto _ : state) device->Present(nullptr, nullptr, nullptr, nullptr);
        device->Release();
    }
    if (d3d) d3d->Release();
    DestroyWindow(window);
}
BENCHMARK_CAPTURE(BM_PresentToWindow, GameFrame, kGameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentToWindow, SixteenBits, kSixteenBits)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentToWindow, Doubled, kDoubled)->Unit(benchmark::kMicrosecond);

}  // namespace
