// Texture sampling for shaders (texld and its forms): 2D and volume textures, point and linear filters,
// mip levels chosen from the quad's gradients or given, and the address modes. A 2D level of an 8-bit
// format is sampled by the texture stages' rule (texture_sampling.h), so texld gives the texels the stages
// give on the same states; volumes and wider formats are filtered by the same rules on floats decoded per
// format. How a sampler samples is chosen once, when a texture is bound to it (BindSampler): the path by
// its states and levels, the reading of its texels by its format.
#pragma once

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats/color.h"
#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9 {

// One level of a texture: its rows (rows of blocks for a block format) lie row_pitch bytes apart, a
// volume's slices slice_pitch bytes apart.
struct TexelLevel {
    const uint8_t* bits = nullptr;
    int width = 0, height = 0, depth = 1;
    int row_pitch = 0, slice_pitch = 0;
};

// A texture as a sampler takes it: the levels of a 2D or volume texture in one format.
struct SamplerTexture {
    bool volume = false;
    int level_count = 0;  // 0: no texture bound
    D3DFORMAT format = D3DFMT_UNKNOWN;
    TexelLevel levels[kMaxTextureLevels];
};

// How a sample finds its level of detail: from the lanes' coordinate gradients along x and y plus a bias
// per lane, or given per lane.
enum class LodSource { kGradients, kGiven };

// The lanes of `quads` quads: quad q's coordinates (and gradients) follow quad 0's at + q * kQuadStride,
// its texels go to out[q]; the lod is every quad's.
struct SampleRequest {
    const LaneFloat* coordinates[3];       // u, v, w
    const LaneFloat* gradients_x[3] = {};  // kGradients
    const LaneFloat* gradients_y[3] = {};
    LaneFloat lod = {};  // kGradients: a bias; kGiven: the level of detail
    LodSource source = LodSource::kGradients;
    int quads = 1;
};

struct ShaderSampler;
using SampleFunction = void (*)(const ShaderSampler& s, const SampleRequest& request, LaneVector* out);
// The sampling of a sampler set up field by field (not bound): chosen at each request.
void ChooseAndSample(const ShaderSampler& s, const SampleRequest& request, LaneVector* out);

struct ShaderSampler : SamplerTexture {
    // The sampler's states.
    DWORD address[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
    ColorF border;
    Color border8;  // the border colour on 8-bit channels
    bool linear_mag = false, linear_min = false;
    DWORD mip_filter = D3DTEXF_NONE;
    int first_level = 0;  // D3DSAMP_MAXMIPLEVEL: the largest level sampled
    float lod_bias = 0;   // D3DSAMP_MIPMAPLODBIAS
    // Chosen by BindSampler from the texture and states above: how a request is sampled, and the format's
    // row, through which its texels are read.
    SampleFunction sample = ChooseAndSample;
    const FormatInfo* texels = nullptr;
};

// The sampler states of a sampler (D3DSAMP_* values by state).
void SetSamplerStates(const DWORD* states, ShaderSampler* s);
// Binds the texture (no levels: none) with the sampler states to the sampler, and chooses how it samples.
void BindSampler(const SamplerTexture& texture, const DWORD* states, ShaderSampler* s);

// The widest lanes samplers bound from now on may sample on where the processor has them: 16 (AVX-512,
// the default), 8 (AVX2) or 4 (SSE2). Every width samples the same texels.
void AllowSamplingLanes(int lanes);
// AllowSamplingLanes(16) where allowed, else 4.
void AllowWideSampling(bool allowed);

// Whether the sampler's level or filter depends on the level of detail (else it needs no gradients).
inline bool TakesLevelOfDetail(const ShaderSampler& s) {
    return s.level_count > 0 && (s.mip_filter != D3DTEXF_NONE || s.linear_min != s.linear_mag);
}

// The texels of every lane; (0, 0, 0, 1) where no texture is bound.
inline void SampleLanes(const ShaderSampler& s, const SampleRequest& request, LaneVector* out) {
    s.sample(s, request, out);
}

}  // namespace d3d9
