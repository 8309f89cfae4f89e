// What happens to a covered pixel, as a draw call compiles it from the device's states once
// (api/draw_setup.h): the texture-stage cascade and the specular add (texture_stages.h), then the alpha
// and depth tests, blending and the quantised write (pixel_write.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/formats/int_rect.h"
#include "platform/d3d9/pixel/blend.h"
#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9 {

struct SurfaceStore;

// The texture stages a pixel runs through.
constexpr int kStageCount = 8;

struct StageSetup {
    DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2, result_arg;
    int texcoord_index;
    SamplerSetup sampler;
};

struct PixelPipeline {
    int stage_count = 0;  // stages before the first disabled colour operation
    StageSetup stages[kStageCount];
    Color texture_factor;
    bool specular_add = false;
    bool alpha_test = false;
    DWORD alpha_func = D3DCMP_ALWAYS;
    int alpha_ref = 0;
    bool temp_register = false;
    SurfaceStore* depth = nullptr;  // null: no depth test
    DWORD depth_func = D3DCMP_LESSEQUAL;
    bool depth_write = false;
    BlendSetup blend;
    DWORD write_mask = 0xF;
    SurfaceStore* target = nullptr;
    // Render targets 1 to 3, which only a pixel shader's oC1 to oC3 reach (null where none is set), with
    // their write masks (D3DRS_COLORWRITEENABLE1 to 3).
    SurfaceStore* more_targets[3] = {};
    DWORD more_write_masks[3] = {0xF, 0xF, 0xF};
    IntRect clip;  // target, viewport and scissor together
    // A texture or the target has channels over 8 bits: the stages, the blend and the write then carry
    // floats, unclamped, and only a write to a target of at most 8 bits a channel clamps.
    bool wide = false;
    // The target and every texture are packed formats (pixel_format.h), as the fast paths need.
    bool packed = true;
};

// One covered pixel. u and v of stage i are in texels of the level that stage samples, with 16 fraction
// bits; u2 and v2 in texels of its second level, where it blends one in.
struct Fragment {
    int x = 0, y = 0;
    Color diffuse, specular;
    int64_t u[kStageCount] = {}, v[kStageCount] = {};
    int64_t u2[kStageCount], v2[kStageCount];
    bool minify[kStageCount] = {};
    int depth = 0;  // 0..65535
};

// A block of 2x2 quads of pixels (texture_sampling.h), the stages' inputs a pixel a lane. Lanes of pixels
// not covered, and the lanes of a block not yet filled, hold placeholders within the values' ranges.
struct QuadBlock {
    ColorBlock diffuse = {}, specular = {};
    int64_t u[kStageCount][kBlockLanes] = {}, v[kStageCount][kBlockLanes] = {};
    int64_t u2[kStageCount][kBlockLanes], v2[kStageCount][kBlockLanes];  // a second level's, as Fragment's
    bool minify[kStageCount] = {};
};

}  // namespace d3d9
