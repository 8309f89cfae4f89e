// The texture stages' sampler: point and bilinear sampling of a texture's level 0 with wrap, mirror,
// clamp, border and mirror-once addressing. Coordinates are texel positions with 16 fraction bits,
// resolved to 1/256 texel first (texel_coordinates.h); texel i covers [i, i + 1), so point sampling takes
// floor(u). Texels of at most 8 bits a channel are filtered as integers; a draw with wider formats
// filters floats by the same weights.
#pragma once

#include <cstdint>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/formats/texel_float.h"

namespace d3d9 {

struct SamplerSetup {
    const SurfaceStore* texture = nullptr;  // level 0 of the bound texture, null when none
    DWORD address_u = D3DTADDRESS_WRAP, address_v = D3DTADDRESS_WRAP;
    Color border;
    bool linear_mag = false, linear_min = false;
};

// The texel at (u, v); white without a texture.
Color SampleStage(const SamplerSetup& s, int64_t u, int64_t v, bool minify);
ColorF SampleStageFloat(const SamplerSetup& s, int64_t u, int64_t v, bool minify);
// The texel (x, y) of a stored texture level on 8-bit channels (block formats decoded).
Color FetchTexel8(const SurfaceStore& texture, int x, int y);

}  // namespace d3d9
