/*
 * Turns a DeviceState into per-draw set-ups. CompileVertexSetup combines world, view and
 * projection in double precision and gathers the enabled lights and texture transforms.
 * CompilePipeline copies the active texture stages and samplers, plus depth, blend and write
 * masks, into a PixelPipeline for a given target. Both only read the state, so a state change
 * takes effect at the next compile.
 */
#include "platform/d3d9/api/draw_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"

namespace d3d9 {

namespace {

// An ordinary product, out = a × b; with Direct3D's row vectors, world × view applies world first.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, double out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a.m[i][k]) * double(b.m[k][j]);
            out[i][j] = s;
        }
}

void Multiply(const double a[4][4], const D3DMATRIX& b, double out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i][k] * double(b.m[k][j]);
            out[i][j] = s;
        }
}

bool IsPackedTexture(const SurfaceStore* t) {
    return !t || IsPackedFormat(t->format);
}

}  // namespace

VertexSetup CompileVertexSetup(const DeviceState& state) {
    const auto& r = state.render;
    VertexSetup v;
    Multiply(state.world, state.view, v.world_view);
    Multiply(v.world_view, state.projection, v.world_view_projection);
    v.view = state.view;
    v.lighting = r[D3DRS_LIGHTING] != 0;
    v.normalize_normals = r[D3DRS_NORMALIZENORMALS] != 0;
    v.color_vertex = r[D3DRS_COLORVERTEX] != 0;
    v.diffuse_source = r[D3DRS_DIFFUSEMATERIALSOURCE];
    v.ambient_source = r[D3DRS_AMBIENTMATERIALSOURCE];
    v.emissive_source = r[D3DRS_EMISSIVEMATERIALSOURCE];
    v.ambient = ColorFromArgb(r[D3DRS_AMBIENT]);
    v.material = state.material;
    // Only lights that are both enabled and set are passed on, in light-index order; an enabled
    // index with no D3DLIGHT9 is dropped.
    for (const auto& [index, enabled] : state.light_enabled) {
        auto found = state.lights.find(index);
        if (enabled && found != state.lights.end()) v.lights.push_back(found->second);
    }
    for (int s = 0; s < kStageCount; ++s) {
        const auto& stage = state.stage[size_t(s)];
        // Stages with transforms disabled are skipped and enabled ones are packed in stage order:
        // if only stage 2 has one, transform[0] holds it and transform_set[0] its coordinate set.
        if ((stage[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) == D3DTTFF_DISABLE) continue;
        v.transform_set[v.transform_count] = int(stage[D3DTSS_TEXCOORDINDEX] & 7);
        v.transform[v.transform_count++] = state.texture_transform[size_t(s)];
    }
    v.viewport = state.viewport;
    return v;
}

PixelPipeline CompilePipeline(const DeviceState& state, const StageTexture textures[kStageCount],
                              SurfaceStore* target, SurfaceStore* depth, IntRect clip, bool temp_register,
                              bool blend_op_supported) {
    const auto& r = state.render;
    PixelPipeline p;
    for (int i = 0; i < kStageCount; ++i) {
        const auto& t = state.stage[size_t(i)];
        // Stages run from 0 up to the first disabled colour op, and later stages are ignored;
        // stage_count stays 0 when stage 0 is disabled.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        const auto& smp = state.sampler[size_t(i)];
        StageSetup& s = p.stages[i];
        s.color_op = t[D3DTSS_COLOROP];
        s.color_arg1 = t[D3DTSS_COLORARG1];
        s.color_arg2 = t[D3DTSS_COLORARG2];
        s.alpha_op = t[D3DTSS_ALPHAOP];
        s.alpha_arg1 = t[D3DTSS_ALPHAARG1];
        s.alpha_arg2 = t[D3DTSS_ALPHAARG2];
        // Without temp-register support every stage writes to current, whatever RESULTARG says.
        s.result_arg = temp_register ? t[D3DTSS_RESULTARG] : D3DTA_CURRENT;
        s.texcoord_index = int(t[D3DTSS_TEXCOORDINDEX] & 7);
        SamplerSetup& sampler = s.sampler;
        const StageTexture& texture = textures[i];
        sampler.levels = texture.levels;
        sampler.level_count = texture.level_count;
        // Clamped here and again when the texture is chosen below, so MAXMIPLEVEL 5 on a 3-level
        // texture samples level 2.
        sampler.first_level = int(std::min<DWORD>(smp[D3DSAMP_MAXMIPLEVEL], kMaxTextureLevels));
        sampler.mip_filter = std::min<DWORD>(smp[D3DSAMP_MIPFILTER], D3DTEXF_LINEAR);
        // MIPMAPLODBIAS holds a float's bits; a NaN or an infinity counts as no bias.
        std::memcpy(&sampler.lod_bias, &smp[D3DSAMP_MIPMAPLODBIAS], 4);
        if (!std::isfinite(sampler.lod_bias)) sampler.lod_bias = 0;
        // The largest level allowed, until a primitive's level of detail chooses.
        sampler.texture = texture.level_count
                              ? texture.levels[std::min(sampler.first_level, texture.level_count - 1)]
                              : nullptr;
        s.sampler.address_u = smp[D3DSAMP_ADDRESSU];
        s.sampler.address_v = smp[D3DSAMP_ADDRESSV];
        s.sampler.border = ColorFromArgb(smp[D3DSAMP_BORDERCOLOR]);
        s.sampler.linear_mag = smp[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        s.sampler.linear_min = smp[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        p.stage_count = i + 1;
    }
    p.texture_factor = ColorFromArgb(r[D3DRS_TEXTUREFACTOR]);
    p.specular_add = r[D3DRS_SPECULARENABLE] != 0;
    p.alpha_test = r[D3DRS_ALPHATESTENABLE] != 0;
    p.alpha_func = r[D3DRS_ALPHAFUNC];
    p.alpha_ref = int(r[D3DRS_ALPHAREF] & 0xFF);
    p.temp_register = temp_register;
    // A null depth means no depth test for this draw, whether Z is off or no depth surface was
    // given.
    p.depth = (r[D3DRS_ZENABLE] != D3DZB_FALSE) ? depth : nullptr;
    p.depth_func = r[D3DRS_ZFUNC];
    p.depth_write = r[D3DRS_ZWRITEENABLE] != 0;
    BlendSetup& b = p.blend;
    b.enabled = r[D3DRS_ALPHABLENDENABLE] != 0;
    b.src = r[D3DRS_SRCBLEND];
    b.dst = r[D3DRS_DESTBLEND];
    b.op = blend_op_supported ? r[D3DRS_BLENDOP] : D3DBLENDOP_ADD;
    bool separate = r[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    // Without separate alpha blending the alpha factors follow the colour ones; the alpha op
    // follows the colour op unless separate blending is on and blend ops are supported.
    b.src_alpha = separate ? r[D3DRS_SRCBLENDALPHA] : b.src;
    b.dst_alpha = separate ? r[D3DRS_DESTBLENDALPHA] : b.dst;
    b.op_alpha = separate && blend_op_supported ? r[D3DRS_BLENDOPALPHA] : b.op;
    b.factor = ColorFromArgb(r[D3DRS_BLENDFACTOR]);
    p.write_mask = r[D3DRS_COLORWRITEENABLE] & 0xF;
    for (int i = 0; i < 3; ++i) p.more_write_masks[i] = r[D3DRS_COLORWRITEENABLE1 + i] & 0xF;
    p.target = target;
    p.clip = clip;
    // wide is set if the target or any active stage's texture is wide; packed only if all of them
    // are packed, with a stage that has no texture counting as packed.
    p.wide = IsWideFormat(target->format);
    p.packed = IsPackedFormat(target->format);
    for (int i = 0; i < p.stage_count; ++i) {
        const SurfaceStore* t = p.stages[i].sampler.texture;
        p.wide = p.wide || (t && IsWideFormat(t->format));
        p.packed = p.packed && IsPackedTexture(t);
    }
    return p;
}

}  // namespace d3d9
