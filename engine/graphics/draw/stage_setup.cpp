/*
 * Turns the cached draw inputs into Direct3D 9 blend, alpha and texture-stage states, or into a
 * library pixel shader when programmable-shader mode is on and no user pixel shader is bound.
 * D3DDrawSetup is the entry point. It uses an explicit or stored override block if there is one.
 * Otherwise, when the inputs changed or a write is forced, FullSetup picks a blend-table row and a
 * precomputed stage configuration, then adds the textures, the alpha test and the border blend's
 * terms to a SetupPlan. The plan is then written through the caching setters. When only the
 * textures changed, RebindTextures binds them without rebuilding the plan.
 */
#include "engine/graphics/draw/stage_setup.h"

#include <cstdio>
#include <cstring>

#include "engine/core/memory/handle_manager.h"
#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/draw/shader_constant_cache.h"
#include "engine/graphics/draw/user_shaders.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/image/default_tga_images.h"

// Kept across calls: the white texture's handle (negative until loaded), the stored override, and
// the stage count of the last fixed-function setup, which decides when sampler filters are
// rewritten.
StageSetupState stageSetupState;

namespace {

// What a setup writes: the blend and alpha states (-1 leaves one alone; a factor only when
// factorSet), the stage records, and in programmable-shader mode the pixel shader.
struct SetupPlan {
    // alphaTest and alphaBlend are always written; -1 in alphaRef or alphaFunc leaves that device
    // state as it is.
    int32_t alphaTest = 0, alphaRef = -1, alphaFunc = -1, alphaBlend = 0;
    // Opaque white by default, and written while factorSet stays true; the untextured path clears
    // factorSet unless its stage kind reads the factor.
    uint32_t factor = 0xFFFFFFFF;
    bool factorSet = true;
    int32_t srcBlend = -1, destBlend = -1, blendOp = -1;
    int stageCount = 0;
    StageRecord stages[kMaxStageRecords]{};
    IDirect3DPixelShader9* pixelShader = nullptr;
    bool usesShader = false;
    // The border blend's own terms for the library pixel shader, written to the factor register in place
    // of the factor's floats.
    bool shaderTermsSet = false;
    float shaderTerms[4]{};
    // -1 leaves the vertex batch kind unchanged, as override setups do; FullSetup sets 0 when
    // untextured, 1 for a single texture and 2 with a blend texture.
    int batchKind = -1;
};

bool ProgrammableMode() {
    // A bound user pixel shader turns the library shaders off even when the programmable flag is
    // set.
    return GetProgrammableShaderFlag() != 0 && userShaderBinding.pixelShader == 0;
}

uintptr_t TextureOfGraphic(uintptr_t handle) {
    const GraphicEntry* entry = LookupGraphic(int(handle), 0);
    // An unknown handle yields 0, so the stage ends up with no texture bound.
    return entry ? GraphicFirstTexture(entry) : 0;
}

// The 8 x 8 white texture, made on first use from the built-in image and again after it was deleted.
uintptr_t WhiteTexture() {
    int& handle = stageSetupState.whiteTexture;
    if (handle < 0) {
        // A failed load leaves the handle negative, so this call returns texture 0 and the next
        // call tries again.
        handle = LoadGraphFromMemory(kDefaultWhiteTga.data(), int(kDefaultWhiteTga.size()));
        if (handle < 0) return 0;
        SetHandleLostFlag(handle, &handle);
    }
    return TextureOfGraphic(uintptr_t(handle));
}

void SetBatchKind(int kind) {
    // Negative kinds and an unchanged kind leave the batch alone; otherwise queued vertices are
    // flushed under the old kind before the write pointer moves to the buffer for the current
    // space and the new kind.
    if (kind < 0 || vertexBatch.kind == kind) return;
    FlushVertexBatch(0);
    vertexBatch.kind = kind;
    vertexBatch.writePointer = vertexBatch.buffers[VertexBatchBufferIndex(vertexBatch.space, kind)];
}

void CopyEntry(SetupPlan& plan, const StageConfigEntry& entry) {
    // Table entries keep their record count in stage 0's texture field; it is read before that
    // field is cleared, so the count is never bound as a texture.
    const int count = int(entry.stages[0].texture);
    for (int i = 0; i < kMaxStageRecords; ++i) plan.stages[i] = entry.stages[i];
    plan.stages[0].texture = 0;
    plan.stageCount = count;
}

void UntexturedRecords(SetupPlan& plan, int mode, int kind) {
    constexpr int16_t kDiffuse = D3DTA_DIFFUSE;
    StageRecord first{0, 0, 0, kDiffuse, kDiffuse, D3DTOP_SELECTARG2, kDiffuse, kDiffuse, D3DTOP_SELECTARG2};
    StageRecord second{0, 0, 0, 0, 0, D3DTOP_DISABLE, 0, 0, D3DTOP_DISABLE};
    // Every stage starts as the closing record; stage 1 then gets an explicit disable, except in
    // mode 3.
    for (auto& s : plan.stages) s = kClosingStage;
    if (mode == 3) {
        plan.stages[0] = {0, 0, 0, -1, kDiffuse, D3DTOP_SELECTARG2, kDiffuse, -1, D3DTOP_SELECTARG1};
        plan.stageCount = 1;
        return;
    }
    // Kind 1 blends the diffuse colour toward the factor by the diffuse alpha; with the default
    // white factor, a low alpha gives white.
    if (kind == 1) first.colourArg2 = D3DTA_TFACTOR, first.colourOp = D3DTOP_BLENDDIFFUSEALPHA;
    if (kind == 2) first.colourArg1 = kDiffuse | D3DTA_COMPLEMENT, first.colourOp = D3DTOP_SELECTARG1;
    if (kind == 3) {
        // The white texture supplies the second argument, so the result is four times the diffuse
        // colour.
        first.colourArg2 = D3DTA_TEXTURE, first.colourOp = D3DTOP_MODULATE4X;
        first.texture = WhiteTexture();
    }
    plan.stages[0] = first;
    plan.stages[1] = second;
    plan.stageCount = 1;
}

// 1 with alpha blending, else 2 with alpha test, else 0; an opaque draw with the depth test on and no blend
// texture takes the texture's alpha (2).
int AlphaState(const StageSetupInputs& in, bool withBlend) {
    if (in.alphaBlend) return 1;
    if (in.alphaTest) return 2;
    // Example: with no blending, no alpha test and the depth test on, a draw without a blend
    // texture gets 2 and one with a blend texture gets 0.
    return renderStateCache.render[D3DRS_ZENABLE] && !withBlend ? 2 : 0;
}

// The stage of the graphic's texture under the border blend (in fixed-function mode): behind the gate's
// scaling stage, but right after the gate when alpha tested.
int BorderBlendGraphicStage(int alphaState) {
    return alphaState == 2 ? 1 : 2;
}

void SourceAlphaPair(SetupPlan& plan) {
    // Plain source-alpha blending, used when m is false.
    plan.srcBlend = D3DBLEND_SRCALPHA;
    plan.destBlend = D3DBLEND_INVSRCALPHA;
}

// The border blend: border b and range r, each 0..255.
void BorderBlend(SetupPlan& plan, const StageSetupInputs& in, bool m, bool programmable) {
    const int border = in.blendValues[0] & 0xFF, range = in.blendValues[1] & 0xFF;
    float constants[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    if (!m) SourceAlphaPair(plan);
    // A range below 2 gives a hard edge: the alpha test keeps pixels whose gate reaches the
    // border, and the factor's zero alpha leaves the blend texture's alpha as the gate. When the
    // input already tests or blends alpha, a zero border becomes 1 so fully transparent pixels
    // still drop.
    if (range < 2) {
        plan.alphaTest = 1;
        plan.alphaRef = border;
        plan.alphaFunc = D3DCMP_GREATEREQUAL;
        if ((in.alphaTest || in.alphaBlend) && border == 0) plan.alphaRef = 1;
        plan.alphaBlend = 0;
        plan.factor = 0x00FFFFFF;
    } else {
        plan.alphaTest = 0;
        plan.alphaBlend = 1;
        // A smaller range takes a larger multiplier (4 up to 64, 2 up to 128, else 1), which the
        // MODULATEnX operation on stage 1 applies.
        const int scale = range <= 64 ? 4 : range <= 128 ? 2 : 1;
        const int top = 256 * scale;
        // Example: range 200 gives scale 1 and top 256. Border 0 gives t 512, so 255 is added.
        // Border 128 gives t 255, so 1 is subtracted. Border 255 gives t 0, so 255 is subtracted.
        const int t = 256 * (scale + 1) - (border * 256 * (scale + 1)) / 255;
        int alpha;
        if (t >= top) {
            alpha = (t - top) * (scale == 4 ? 64 : scale == 2 ? 128 : 255) / 256;
            plan.stages[0].alphaOp = D3DTOP_ADD;
            constants[3] = float(alpha) / 255.0f;
        } else {
            alpha = 255 - (t * 255) / top;
            plan.stages[0].alphaOp = D3DTOP_SUBTRACT;
            constants[3] = -float(alpha) / 255.0f;
        }
        plan.stages[1].alphaOp = int16_t(scale == 4   ? D3DTOP_MODULATE4X
                                         : scale == 2 ? D3DTOP_MODULATE2X
                                                      : D3DTOP_MODULATE);
        // The factor's alpha holds the magnitude and stage 0's operation holds the sign; the
        // shader reads the signed value from constants[3] and the scale from constants[2].
        plan.factor = (uint32_t(alpha) << 24) | 0x00FFFFFF;
        constants[2] = float(scale);
    }
    if (programmable) {
        // In programmable mode these terms replace the factor's floats in the shader register.
        plan.shaderTermsSet = true;
        std::memcpy(plan.shaderTerms, constants, sizeof constants);
    }
}

void FullSetup(SetupPlan& plan, bool programmable) {
    const StageSetupInputs& in = renderStateCache.stageSetup;
    // A blend mode out of range falls back to mode 0.
    const int mode = in.blendMode >= 0 && in.blendMode < kBlendModeCount ? in.blendMode : 0;
    BlendStateRow row = BlendStateTable[mode];
    // With native subtractive blending, mode 3 uses a reverse-subtract row with stage kind 0 in
    // place of its table row.
    if (mode == 3 && deviceCapabilityFlags.nativeSubtractive)
        row = {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_REVSUBTRACT};
    plan.srcBlend = row.srcBlend, plan.destBlend = row.destBlend, plan.blendOp = row.blendOp;
    // m is false only for modes 0 and 6; those draws get their blend factors from SourceAlphaPair
    // when they blend.
    const bool m = mode != 0 && mode != 6;
    const uintptr_t texture = in.texture, blendTexture = in.blendTexture;
    // A blend kind outside 0..2 ignores the blend texture and draws the graphic alone.
    const bool withBlend = blendTexture != 0 && in.blendKind >= 0 && in.blendKind <= 2;

    if (texture == 0) {
        if (programmable) {
            plan.usesShader = true;
            plan.pixelShader = GetNoTexturePixelShader(row.stageKind);
            plan.stageCount = 0;
        } else {
            UntexturedRecords(plan, mode, row.stageKind);
        }
        plan.alphaTest = 0;
        // Only the fixed-function stage kind 1 reads the factor, so only it writes the factor.
        plan.factorSet = !programmable && row.stageKind == 1;
        plan.alphaBlend = m;
        plan.batchKind = 0;
        return;
    }

    const int alphaState = AlphaState(in, withBlend);

    if (!withBlend) {
        CopyEntry(plan, StageConfigTable[StageConfigIndex(alphaState, in.blendingOn, in.colourModulation, 0,
                                                          row.stageKind)]);
        plan.stages[0].texture = texture;
        if (programmable) {
            plan.usesShader = true;
            // The shader depends on stage kind, ignoreColour and whether the alpha comes from the
            // diffuse colour alone (state 0); only stage 0 is bound.
            plan.pixelShader = GetBlendPixelShader(
                BlendPixelShaderEntry(0, row.stageKind, in.ignoreColour, alphaState == 0));
            plan.stageCount = 1;
        }
        // An alpha-tested draw drops pixels with alpha 16 or less; a blended one drops only alpha
        // 0.
        if (in.alphaTest) {
            plan.alphaTest = 1, plan.alphaRef = 16, plan.alphaFunc = D3DCMP_GREATER;
        } else if (m || in.alphaBlend) {
            plan.alphaTest = 1, plan.alphaRef = 0, plan.alphaFunc = D3DCMP_GREATER;
            if (in.alphaBlend && !m) SourceAlphaPair(plan);
        } else {
            plan.alphaTest = 0;
        }
        plan.alphaBlend = in.alphaBlend || m;
        plan.batchKind = 1;
        return;
    }

    const int kind = in.blendKind;
    // The blend configuration is chosen by class, not stage kind.
    const int cls = BlendModeClass(mode);
    CopyEntry(
        plan,
        StageConfigTable[StageConfigIndex(alphaState, in.blendingOn, in.colourModulation, kind + 1, cls)]);
    if (programmable) {
        plan.usesShader = true;
        plan.pixelShader =
            GetBlendPixelShader(BlendPixelShaderEntry(kind + 1, cls, in.ignoreColour, alphaState == 0));
        plan.stageCount = 2;
        plan.stages[0].texture = texture;
        plan.stages[1].texture = blendTexture;
    } else if (kind == 0) {
        plan.stages[0].texture = blendTexture, plan.stages[1].texture = texture;
    } else if (kind == 1) {
        plan.stages[0].texture = blendTexture;
        plan.stages[BorderBlendGraphicStage(alphaState)].texture = texture;
    } else {
        plan.stages[0].texture = texture, plan.stages[1].texture = blendTexture;
    }
    plan.batchKind = 2;
    // The border blend sets its own alpha test, blending and factor, so the general settings below
    // are skipped.
    if (kind == 1) {
        BorderBlend(plan, in, m, programmable);
        return;
    }
    // Any blending or alpha test turns into alpha blending plus a test that drops alpha 0.
    const bool test = in.alphaTest || in.alphaBlend || m;
    plan.alphaTest = test;
    if (test) plan.alphaRef = 0, plan.alphaFunc = D3DCMP_GREATER;
    if ((test || in.alphaBlend) && !m) SourceAlphaPair(plan);
    plan.alphaBlend = test;
    // For the cross-fade, the factor's alpha is the weight and its colour bits are zero; for
    // example, a first blend value of 128 gives 0x80000000. A fixed-function row of stage kind 1
    // keeps the white factor.
    if (kind == 0 && !(!programmable && row.stageKind == 1))
        plan.factor = uint32_t(in.blendValues[0] & 0xFF) << 24;
}

void OverrideSetup(SetupPlan& plan, const StageSetupBlock& block, bool isHandle, bool programmable) {
    plan.alphaTest = block.alphaTestEnable, plan.alphaRef = block.alphaRef, plan.alphaFunc = block.alphaFunc;
    plan.alphaBlend = block.alphaBlendEnable, plan.factor = block.textureFactor;
    plan.srcBlend = block.srcBlend, plan.destBlend = block.destBlend, plan.blendOp = block.blendOp;
    int count = block.stageCount < 0                  ? 0
                : block.stageCount > kMaxStageRecords ? kMaxStageRecords
                                                      : block.stageCount;
    for (int i = 0; i < count; ++i) {
        // From the third record on, the list ends in programmable mode, or after a record whose
        // alpha operation disables its stage; the disabling record itself is kept.
        if (i >= 2 && (programmable || block.stages[i - 1].alphaOp == D3DTOP_DISABLE)) {
            count = i;
            break;
        }
        plan.stages[i] = block.stages[i];
        // In handle mode each graphic handle becomes its first texture, or 0 if the handle is
        // unknown.
        if (isHandle) plan.stages[i].texture = TextureOfGraphic(block.stages[i].texture);
    }
    plan.stageCount = count;
}

void WriteBlendStates(const SetupPlan& plan, bool programmable) {
    if (plan.alphaFunc >= 0) SetCachedRenderState(D3DRS_ALPHAFUNC, uint32_t(plan.alphaFunc));
    if (plan.alphaRef >= 0) SetCachedRenderState(D3DRS_ALPHAREF, uint32_t(plan.alphaRef));
    SetCachedRenderState(D3DRS_ALPHATESTENABLE, uint32_t(plan.alphaTest));
    SetCachedRenderState(D3DRS_ALPHABLENDENABLE, uint32_t(plan.alphaBlend));
    if (plan.factorSet) {
        // The fixed-function factor is skipped in programmable mode, but the shader's factor
        // register is updated in both modes.
        if (!programmable) SetCachedRenderState(D3DRS_TEXTUREFACTOR, plan.factor);
        // Bytes go from the low byte up, so floats[3] holds the top (alpha) byte; 0xFF becomes
        // 1.0.
        float floats[4] = {float(plan.factor & 0xFF) / 255.0f, float((plan.factor >> 8) & 0xFF) / 255.0f,
                           float((plan.factor >> 16) & 0xFF) / 255.0f, float(plan.factor >> 24) / 255.0f};
        if (plan.shaderTermsSet) std::memcpy(floats, plan.shaderTerms, sizeof floats);
        const float* held = reinterpret_cast<const float*>(
            shaderConstantCache.sets[0][kBankPixelFloat].values + shader_registers::kPixelFactor * 16);
        // Registers take 16 bytes in the cache; the upload is skipped when the register already
        // holds these four floats.
        if (std::memcmp(held, floats, sizeof floats) != 0)
            SetShaderConstants(&shaderConstantCache, kBankPixelFloat, 0, shader_registers::kPixelFactor,
                               floats, 1, 1);
    }
    if (plan.srcBlend >= 0) SetCachedRenderState(D3DRS_SRCBLEND, uint32_t(plan.srcBlend));
    if (plan.destBlend >= 0) SetCachedRenderState(D3DRS_DESTBLEND, uint32_t(plan.destBlend));
    if (plan.blendOp >= 0) SetCachedRenderState(D3DRS_BLENDOP, uint32_t(plan.blendOp));
}

void WriteStage(int stage, const StageRecord& r) {
    auto write = [&](D3DTEXTURESTAGESTATETYPE type, int value) {
        // A negative field leaves that stage state unchanged.
        if (value >= 0) SetCachedStageState(stage, type, uint32_t(value));
    };
    write(D3DTSS_TEXCOORDINDEX, r.texCoordIndex);
    // Written only when the device has a temp register: nonzero sends the stage's result to temp,
    // zero sends it to current.
    if (deviceCapabilityFlags.tempRegister && r.resultToTemp >= 0)
        SetCachedStageState(stage, D3DTSS_RESULTARG, r.resultToTemp ? D3DTA_TEMP : D3DTA_CURRENT);
    write(D3DTSS_ALPHAOP, r.alphaOp);
    write(D3DTSS_ALPHAARG1, r.alphaArg1);
    write(D3DTSS_ALPHAARG2, r.alphaArg2);
    write(D3DTSS_COLOROP, r.colourOp);
    write(D3DTSS_COLORARG1, r.colourArg1);
    write(D3DTSS_COLORARG2, r.colourArg2);
}

// Only the textures: where each goes for the blend kind in use. The library pixel shaders read the
// graphic from stage 0 and the blend texture from stage 1 whatever the kind.
void RebindTextures(bool programmable) {
    const StageSetupInputs& in = renderStateCache.stageSetup;
    if (in.blendTexture == 0) {
        SetCachedTexture(0, in.texture);
    } else if (programmable || in.blendKind == 2) {
        SetCachedTexture(0, in.texture), SetCachedTexture(1, in.blendTexture);
    } else if (in.blendKind == 0) {
        SetCachedTexture(0, in.blendTexture), SetCachedTexture(1, in.texture);
    } else if (in.blendKind == 1) {
        SetCachedTexture(0, in.blendTexture);
        // Passing true matches the alpha state FullSetup chose for a blend-texture draw, so the
        // graphic lands on the stage the last full setup configured.
        SetCachedTexture(BorderBlendGraphicStage(AlphaState(in, true)), in.texture);
    }
}

}  // namespace

int BlendModeClass(int blendMode) {
    // The class equals the row's stage kind for modes 10, 12 and 13; every other mode, including
    // mode 11 whose row kind is 1, is class 0.
    return blendMode == 12 || blendMode == 13 ? 3 : blendMode == 10 ? 2 : 0;
}

void NoTexturePixelShaderName(char out[32], int type) {
    std::snprintf(out, 32, "ps_nonetex_type%d.pso", type);
}

void BlendPixelShaderName(char out[48], int blendTextureMode, int type, int ignoreColour, int ignoreAlpha) {
    std::snprintf(out, 48, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", blendTextureMode, type, ignoreColour,
                  ignoreAlpha);
}

void ResetStageSetupState() {
    // Zeroing clears the stored override and the last stage count; the white handle must be -1
    // because WhiteTexture loads only for a negative handle.
    std::memset(&stageSetupState, 0, sizeof stageSetupState);
    stageSetupState.whiteTexture = -1;
}

namespace {
// Runs the reset during this file's static initialisation, before any call reads the state.
const bool setupPreset = (ResetStageSetupState(), true);
}

int SetStageOverride(const StageSetupBlock* block, int textureIsHandle) {
    (void)setupPreset;
    // A null block clears the stored override; otherwise the block is copied, so the caller's
    // block need not outlive the call.
    stageSetupState.overrideSet = block != nullptr;
    stageSetupState.overrideIsHandle = textureIsHandle;
    if (block) stageSetupState.override = *block;
    return 0;
}

int D3DDrawSetup(const StageSetupBlock* override, int stageCount, int textureIsHandle) {
    (void)stageCount;
    // Returns -1 without a device or when nothing needed writing, and 0 after a setup or a texture
    // rebind.
    if (!HasD3DDevice()) return -1;
    StageSetupInputs& in = renderStateCache.stageSetup;
    const bool programmable = ProgrammableMode();
    if (!override && stageSetupState.overrideSet) {
        override = &stageSetupState.override;
        textureIsHandle = stageSetupState.overrideIsHandle;
    }
    SetupPlan plan;
    if (override) {
        // Override setups skip the change check and write their states on every call.
        OverrideSetup(plan, *override, textureIsHandle != 0, programmable);
    } else {
        // A draw's preparation unbinds the library shader; with nothing else changed the setup binds it
        // again, or the draw would run the stages a fixed-function setup left behind.
        const bool shaderMissing = programmable && renderStateCache.pixelShader == nullptr;
        if (!renderStateCache.force && !in.dirty && !shaderMissing) {
            if (!in.textureChanged) return -1;
            RebindTextures(programmable);
            in.textureChanged = 0;
            return 0;
        }
        FullSetup(plan, programmable);
        if (!plan.usesShader) {
            // A change in stage count forces filtering and anisotropy to be rewritten, past the
            // cache, for at least four samplers.
            if (plan.stageCount != stageSetupState.lastStageCount) {
                const int saved = renderStateCache.force;
                renderStateCache.force = 1;
                renderStateCache.filterSamplerCount = plan.stageCount > 4 ? plan.stageCount : 4;
                SetTextureFilter(renderStateCache.filterMode);
                SetMaxAnisotropy(int(renderStateCache.sampler[0][D3DSAMP_MAXANISOTROPY]));
                renderStateCache.force = saved;
            }
            stageSetupState.lastStageCount = plan.stageCount;
            // One extra record is written, so the stage after the last used one holds the closing
            // record and ends the cascade.
            if (plan.stageCount < kMaxStageRecords) ++plan.stageCount;
        }
    }
    // A second alpha mode other than -1 forces the alpha test with its own function and reference,
    // whichever path ran.
    if (in.secondMode != -1) {
        plan.alphaTest = 1;
        plan.alphaFunc = in.secondMode;
        plan.alphaRef = in.secondParam;
    }
    // The batch kind changes before any state is written, so vertices already queued are flushed
    // under the old states.
    SetBatchKind(plan.batchKind);
    WriteBlendStates(plan, programmable);
    if (plan.usesShader) {
        // Without a vertex shader the coordinates a stage names are the shader's: stage s reads set s.
        for (int s = 0; s < plan.stageCount; ++s) {
            SetCachedTexture(s, plan.stages[s].texture);
            SetCachedStageState(s, D3DTSS_TEXCOORDINDEX, uint32_t(s));
        }
        SetCachedPixelShader(plan.pixelShader);
    } else {
        for (int s = 0; s < plan.stageCount; ++s) {
            SetCachedTexture(s, plan.stages[s].texture);
            WriteStage(s, plan.stages[s]);
        }
    }
    // Clearing these flags makes the next call with unchanged inputs return early.
    in.dirty = 0;
    in.textureChanged = 0;
    renderStateCache.pixelShaderChoiceChanged = 0;
    return 0;
}

const ColorFormat* GetColorFormatForKind(int alphaChannel, int alphaTest, int bits32, int drawable) {
    // Formats come in 16-bit, 32-bit pairs. Example: a drawable 16-bit target gives 11; a drawable
    // 32-bit target gives 13 with alpha and 12 without; an alpha-tested 32-bit texture gives 5.
    const int d = bits32 ? 1 : 0;
    int index;
    if (drawable)
        index = alphaChannel && bits32 ? 13 : 11 + d;
    else if (alphaChannel)
        index = 2 + d;
    else if (alphaTest)
        index = 4 + d;
    else
        index = d;
    return GetColorFormatByIndex(index);
}
