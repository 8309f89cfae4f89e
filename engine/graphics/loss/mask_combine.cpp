/*
 * Applies the mask on the Direct3D side. DrawMaskCombine makes the draw surface render target 0
 * and begins a scene if needed. It then picks the mask-blend shader when programmable shaders are
 * on and sets stages, render states and a full-surface viewport. Last it draws one screen-space
 * quad over the rectangle. All of these are set straight on the device, so afterwards the cached
 * vertex format and shaders are forgotten and every cached state is applied again.
 */
#include "engine/graphics/loss/mask_combine.h"

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/draw_state_preparation.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/draw/scene_latch.h"

namespace {

struct MaskVertex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD kMaskVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Both textures point-sampled at the one coordinate set. The mask-blend shader, when the built-in
// shaders are made, takes the drawn colour from stage 0 and the mask image's alpha from stage 1; the
// stages do the same otherwise: stage 0 takes the drawn colour, stage 1 keeps it and takes the alpha.
void SetCombineStages(const MaskCombine& combine, IDirect3DPixelShader9* shader) {
    DeviceSetTexture(0, combine.screenTexture);
    DeviceSetTexture(1, combine.imageTexture);
    for (DWORD stage = 0; stage < 2; ++stage) {
        if (shader == nullptr) {
            // Fixed-function path only: stage 0 selects the drawn texture's colour, stage 1 passes
            // it through as current, and both select their own texture's alpha, so the alpha
            // reaching the test is the mask image's.
            DeviceSetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            DeviceSetTextureStageState(stage, D3DTSS_COLORARG1, stage == 0 ? D3DTA_TEXTURE : D3DTA_CURRENT);
            DeviceSetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            DeviceSetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        }
        DeviceSetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
        DeviceSetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        DeviceSetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        DeviceSetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        DeviceSetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        DeviceSetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        DeviceSetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    if (shader != nullptr) return;
    // Stage 2 is disabled so that the fixed-function cascade ends after the mask stage.
    DeviceSetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DeviceSetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The whole draw surface, whatever viewport the draw area left.
void SetWholeViewport(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    // The full surface is covered, so a draw area smaller than the surface cannot clip the quad;
    // the scissor test is turned off below for the same reason.
    const D3DVIEWPORT9 viewport{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    DeviceSetViewport(&viewport);
}

void SetCombineRenderStates(int reverse, IDirect3DPixelShader9* shader) {
    // With ALPHAREF 0, EQUAL passes only pixels whose mask alpha is exactly 0 and NOTEQUAL passes
    // all others; blending is off, so each passing pixel replaces the draw surface's pixel.
    const StateValue states[] = {
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, DWORD(reverse ? D3DCMP_NOTEQUAL : D3DCMP_EQUAL)},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SCISSORTESTENABLE, FALSE},
    };
    for (const StateValue& s : states) DeviceSetRenderState(s.state, s.value);
    direct3DSystem.device->SetVertexShader(nullptr);
    direct3DSystem.device->SetPixelShader(shader);
    // Pretransformed vertices with rhw 1 are drawn in pixel coordinates, with no vertex shader
    // involved.
    direct3DSystem.device->SetFVF(kMaskVertexFormat);
}

// The quad of rect at pixel centres, top left, top right, bottom left, bottom right.
void DrawRect(const MaskCombine& combine, const IntRect& rect) {
    // Both textures are read at the same coordinates, pixel over texture size: left 10 in a
    // 256-wide texture gives u = 10/256, about 0.039.
    const float w = float(combine.textureWidth), h = float(combine.textureHeight);
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    // The half-pixel shift lines Direct3D 9 texel centres up with pixel centres, so each pixel
    // takes exactly its own texel.
    const MaskVertex quad[4] = {
        {l - 0.5f, t - 0.5f, 0, 1, l / w, t / h},
        {r - 0.5f, t - 0.5f, 0, 1, r / w, t / h},
        {l - 0.5f, b - 0.5f, 0, 1, l / w, b / h},
        {r - 0.5f, b - 0.5f, 0, 1, r / w, b / h},
    };
    DeviceDrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(MaskVertex));
}

}  // namespace

void DrawMaskCombine(const MaskCombine& combine, const IntRect& rect) {
    DeviceSetRenderTarget(0, combine.drawSurface);
    BeginSceneIfNeeded();
    IDirect3DPixelShader9* shader = GetProgrammableShaderFlag() ? builtinShaders.maskBlend : nullptr;
    SetCombineStages(combine, shader);
    SetCombineRenderStates(combine.reverse, shader);
    SetWholeViewport(combine.drawSurface);
    DrawRect(combine, rect);
    // The cache no longer matches the device after the direct calls, so it is forgotten and
    // reapplied before any cached draw.
    ForgetCachedVertexFormatAndShaders();
    ApplyAllDeviceStates();
}
