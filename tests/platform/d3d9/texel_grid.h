// The set-up of the tests of which texel a pixel shows: a texture whose every texel's colour names its
// place, clamped on both axes, on a device of its own.
#pragma once

#include <vector>

#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {

// The colour of texel (tx, ty): its column in red, its row in green.
inline uint32_t TexelColour(int tx, int ty) {
    return 0xFF000000u | uint32_t(tx) << 16 | uint32_t(ty) << 8;
}

class TexelGridTest : public DeviceTest {
  protected:
    // A device of pixels x pixels and the width x height texture of TexelColour, clamped on both axes;
    // the caller releases the texture.
    IDirect3DTexture9* MakeGrid(UINT pixels, int width, int height) {
        MakeDevice(pixels, pixels);
        std::vector<uint32_t> texels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) texels.push_back(TexelColour(x, y));
        IDirect3DTexture9* texture = MakeTexture(width, height, D3DFMT_A8R8G8B8, texels);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        return texture;
    }
};

}  // namespace d3d9_test
