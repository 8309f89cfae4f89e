/*
 * Turns the DrawSettings block and a draw's flag bits into device states before a draw, writing
 * through the render-state cache. PrepareDrawStates works in a fixed order: shaders, lighting,
 * specular, depth, fill, fog, stage inputs, shading, filter, anisotropy, culling, texture
 * transform, then addressing. The cached setters skip unchanged values and raise
 * drawStateLatch.statesChanged; this preparation clears that flag and records the texture and
 * flags it prepared for. ApplyAllDeviceStates works the other way: with the cache forced, it
 * resends what the cache holds so the device matches it again.
 */
#include "engine/graphics/draw/draw_state_preparation.h"

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/draw/shader_constant_cache.h"
#include "engine/graphics/draw/stage_setup.h"
#include "engine/graphics/draw/user_shaders.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/scene3d/lights.h"

// The latch is shared with the render-state cache: MarkStatesChanged sets statesChanged, and
// PrepareDrawStates clears it and keeps the last texture and flags.
DrawStateLatch drawStateLatch;

namespace {

// This reads the cache, not the device, so a state that was never sent reads as its reset value 0.
uint32_t CachedRender(D3DRENDERSTATETYPE state) {
    return renderStateCache.render[state];
}

void UnbindShaders() {
    RenderStateCache& c = renderStateCache;
    // Unbinding the vertex shader also clears deviceVertexFormat, so the next vertex format is
    // applied anew.
    if (c.vertexShader) {
        SetCachedVertexShader(nullptr);
        deviceVertexFormat = {};
    }
    // The cached pixel shader stays bound while a user pixel shader binding is active.
    if (userShaderBinding.pixelShader == 0 && c.pixelShader) SetCachedPixelShader(nullptr);
}

void PrepareLighting(uint32_t flags) {
    const DrawSettings& s = drawSettings;
    // A draw is lit only when it has kDrawLit and lighting is not switched off in the settings. A
    // pending light-table refresh takes the place of the direct enable, which is sent only when
    // the cache holds lighting off.
    if ((flags & kDrawLit) && !s.noLighting) {
        if (s.lightTableRefresh)
            RefreshLightTable();
        else if (!CachedRender(D3DRS_LIGHTING))
            SetLightingEnable(1);
        if (s.materialChanged) {
            // The flag is cleared before the material is sent, so each material change is sent
            // once.
            drawSettings.materialChanged = 0;
            SetCachedMaterial(&s.material);
        }
        // A set material flag takes diffuse and specular from the material; a clear one takes them
        // from vertex colours 1 and 2.
        SetDiffuseMaterialSource(s.diffuseFromMaterial ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
        SetSpecularMaterialSource(s.specularFromMaterial ? D3DMCS_MATERIAL : D3DMCS_COLOR2);
    } else if (CachedRender(D3DRS_LIGHTING)) {
        SetLightingEnable(0);
    }
}

void PrepareDepth(uint32_t flags) {
    // Draws flagged kDrawDepth3D use the depth3D settings; all others use depth2D.
    const bool in3D = (flags & kDrawDepth3D) != 0;
    const DepthSettings& d = in3D ? drawSettings.depth3D : drawSettings.depth2D;
    if (d.zEnable == 0) {
        if (CachedRender(D3DRS_ZENABLE)) SetZEnable(0);
        // With z off, only 2D draws also turn z writes off; a 3D draw leaves the cached z-write
        // state as it was.
        if (!in3D && CachedRender(D3DRS_ZWRITEENABLE)) SetZWriteEnable(0);
        return;
    }
    // With z on, all four states are sent, and the cached setters skip any that are unchanged.
    // SetZEnable turns any value other than 1 into 0.
    SetZEnable(d.zEnable);
    SetZWriteEnable(d.zWrite);
    SetZFunction(d.zFunction);
    SetDepthBias(d.depthBias);
}

void PrepareStageInputs(uintptr_t texture, uint32_t flags) {
    const DrawSettings& s = drawSettings;
    int alphaTest = 0, alphaBlend = 0;
    // Alpha is decided only for textured, transparent draws that carry an alpha channel or alpha
    // test. Any blend mode other than 0 and 8 forces alpha blending. So does bilinear drawMode 1
    // on a draw that is not one-to-one: with blendMode 0, drawMode 1, no kDrawOneToOne and only
    // kDrawAlphaTest, the result is alphaBlend 1 and alphaTest 0.
    if (texture && (flags & kDrawTransparent) && (flags & (kDrawAlphaChannel | kDrawAlphaTest))) {
        if (s.blendMode != 0 && s.blendMode != 8) {
            alphaBlend = 1;
        } else if (!(flags & kDrawOneToOne) && s.drawMode == 1) {
            alphaBlend = 1;
        } else {
            alphaTest = (flags & kDrawAlphaTest) ? 1 : 0;
            alphaBlend = (flags & kDrawAlphaChannel) ? 1 : 0;
        }
    }
    // Colour modulation is on whenever bright is not full white, which is why SetBright marks
    // states changed only when bright crosses white.
    const int colourModulation = (flags & kDrawColourModulation) || (s.bright & 0xFFFFFF) != 0xFFFFFF;
    const int blendingOn = (flags & kDrawBlendingOn) || s.blendMode != 0 || s.blendGraphicOn;
    SetStageSwitches(colourModulation, blendingOn);
    SetStageTexture(texture);
    SetStageIgnoreColour(s.stageInput);
    SetStageBlendInputs(s.blendMode, alphaTest, alphaBlend);
    SetStagePassThrough((flags & kDrawPassThrough) ? 1 : 0);
    SetSecondBlendState(s.secondBlendMode, s.secondBlendParam);
    // After the inputs are recorded, the stage setup is rebuilt when an input marked it dirty, the
    // texture changed, or programmable shaders are on with no pixel shader bound by either the
    // cache or the user.
    const StageSetupInputs& in = renderStateCache.stageSetup;
    const bool shaderMissing = GetProgrammableShaderFlag() && renderStateCache.pixelShader == nullptr &&
                               userShaderBinding.pixelShader == 0;
    if (in.dirty || in.textureChanged || shaderMissing) D3DDrawSetup(nullptr, 1, 0);
}

void PrepareAddressing(uint32_t flags) {
    // With kDrawAddressing, all 8 samplers take the settings' modes. Without it, only samplers 0
    // to 3 are clamped, and samplers 4 to 7 keep what they hold.
    if (flags & kDrawAddressing) {
        for (int s = 0; s < 8; ++s) SetTextureAddressU(s, drawSettings.addressU[s]);
        for (int s = 0; s < 8; ++s) SetTextureAddressV(s, drawSettings.addressV[s]);
        return;
    }
    for (int s = 0; s < 4; ++s) {
        SetTextureAddressU(s, D3DTADDRESS_CLAMP);
        SetTextureAddressV(s, D3DTADDRESS_CLAMP);
    }
}

}  // namespace

void PrepareDrawStates(uintptr_t texture, uint32_t flags) {
    drawStateLatch.statesChanged = 0;
    // kDrawKeepShaders leaves the bound shaders in place for this draw.
    if (!(flags & kDrawKeepShaders)) UnbindShaders();
    PrepareLighting(flags);
    SetSpecularEnable((flags & kDrawSpecular) && !drawSettings.noSpecular ? 1 : 0);
    PrepareDepth(flags);
    SetFillMode(drawSettings.fillMode);
    // Fog is on only when the draw asks for it and the settings enable it.
    SetFogEnable((flags & kDrawFog) ? drawSettings.fogEnable : 0);
    if (!(flags & kDrawSkipStageInputs)) PrepareStageInputs(texture, flags);
    SetShadeMode((flags & kDrawGouraud) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    SetTextureFilter(drawSettings.drawMode);
    SetMaxAnisotropy(drawSettings.maxAnisotropy);
    // Without kDrawCulling, the cull index 0 turns culling off.
    SetCullMode((flags & kDrawCulling) ? drawSettings.cullMode : 0);
    // The texture transform is sent only when the cache marks it pending, and the mark is cleared
    // once it has been written.
    if (renderStateCache.textureTransformPending) {
        SetTextureTransform(drawSettings.textureTransformOn, &drawSettings.textureTransform);
        renderStateCache.textureTransformPending = 0;
    }
    PrepareAddressing(flags);
    // The writes above are this preparation's own: they leave nothing for the next draw to prepare.
    drawStateLatch.statesChanged = 0;
    drawStateLatch.texture = texture;
    drawStateLatch.flags = flags;
}

// It returns at once when there is no device. Otherwise force makes every cached setter send even
// unchanged values until it is cleared at the end.
void ApplyAllDeviceStates() {
    if (!HasD3DDevice()) return;
    RenderStateCache& c = renderStateCache;
    c.force = 1;
    MarkStatesChanged();
    // The viewport and scissor are copied to locals because their setters compare with and copy
    // into the very cache fields they would otherwise be passed.
    const D3DVIEWPORT9 viewport = c.viewport;
    SetCachedViewport(&viewport);
    const RECT scissor = c.scissor;
    SetCachedScissorRect(&scissor);
    // A draw made outside the cache (the mask screen's combine) leaves its own textures and states behind:
    // every stage's texture and every render state the cache knows go back, beside those written below.
    for (int st = 0; st < kCachedStageCount; ++st) SetCachedTexture(st, c.texture[st]);
    // Only states marked known are resent; a state never sent stays at the device's own value.
    for (int state = 0; state < kRenderStateCount; ++state)
        if (c.renderKnown[state]) SetCachedRenderState(D3DRENDERSTATETYPE(state), c.render[state]);
    for (int st = 0; st < kCachedStageCount; ++st)
        for (int type = 0; type < kStageStateCount; ++type)
            if (c.stageKnown[st][type])
                SetCachedStageState(st, D3DTEXTURESTAGESTATETYPE(type), c.stage[st][type]);
    for (int sm = 0; sm < kCachedSamplerCount; ++sm)
        for (int type = 0; type < kSamplerStateCount; ++type)
            if (c.samplerKnown[sm][type])
                SetCachedSamplerState(sm, D3DSAMPLERSTATETYPE(type), c.sampler[sm][type]);
    // The filter is reapplied from the stored mode index, which writes the three filter states for
    // the first filterSamplerCount samplers.
    SetTextureFilter(c.filterMode);
    D3DDrawSetup(nullptr, 1, 0);
    SetCachedRenderState(D3DRS_ZENABLE, c.render[D3DRS_ZENABLE]);
    SetCachedRenderState(D3DRS_ZWRITEENABLE, c.render[D3DRS_ZWRITEENABLE]);
    SetCachedRenderState(D3DRS_ZFUNC, c.render[D3DRS_ZFUNC]);
    SetCachedRenderState(D3DRS_DEPTHBIAS, c.render[D3DRS_DEPTHBIAS]);
    SetCachedRenderState(D3DRS_FILLMODE, c.render[D3DRS_FILLMODE]);
    // SetCullMode takes the cached 0 to 2 index, not the Direct3D value, so culling is resent
    // through its own mapping.
    SetCullMode(c.cullMode);
    SetCachedRenderState(D3DRS_SHADEMODE, c.render[D3DRS_SHADEMODE]);
    const D3DMATERIAL9 material = c.material;
    SetCachedMaterial(&material);
    SetCachedRenderState(D3DRS_SPECULARENABLE, c.render[D3DRS_SPECULARENABLE]);
    SetCachedRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.render[D3DRS_DIFFUSEMATERIALSOURCE]);
    SetCachedRenderState(D3DRS_SPECULARMATERIALSOURCE, c.render[D3DRS_SPECULARMATERIALSOURCE]);
    // For each bank, the owned constants are uploaded from register 0 through that bank's register
    // count.
    if (HasD3DDevice())
        for (int bank = 0; bank < kShaderConstantBankCount; ++bank)
            UploadOwnedShaderConstants(&shaderConstantCache, bank, 0, kShaderConstantRegisterCounts[bank]);
    // Clearing force lets setters skip unchanged values again.
    c.force = 0;
}
