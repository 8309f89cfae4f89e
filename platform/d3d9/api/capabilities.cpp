/*
 * Builds a D3DCAPS9 from a capability profile and answers which formats and multisample types are
 * accepted. Format checks go through FormatOf's group: packed colour formats pass the texture and
 * render-target checks without any flag, and other groups pass only when the profile's matching
 * flag is set. FillCaps zeroes the structure, sets fixed values plus the bits the profile flags
 * add, and ends with FillShaderCaps. FillShaderCaps fills the extended shader fields from the
 * versions that ShaderModelsOf extracts.
 */
#include "platform/d3d9/api/capabilities.h"

#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/pixel/multisample.h"
#include "platform/d3d9/shader/machine.h"

namespace d3d9 {

bool IsTextureFormat(const D3D9CapabilityProfile& p, D3DFORMAT f) {
    // Any group without a case, including the depth groups, is not a texture format.
    switch (FormatOf(f).group) {
        case FormatGroup::kPacked:
            return true;
        case FormatGroup::kBlock:
            return p.dxt_formats;
        case FormatGroup::kWide:
            return p.wide_formats;
        case FormatGroup::kLuminance:
            return p.luminance_formats;
        default:
            return false;
    }
}

bool IsRenderTargetFormat(const D3D9CapabilityProfile& p, D3DFORMAT f) {
    const FormatGroup group = FormatOf(f).group;
    return group == FormatGroup::kPacked || (group == FormatGroup::kWide && p.wide_formats);
}

bool IsDepthStencilFormat(const D3D9CapabilityProfile& p, D3DFORMAT f) {
    const FormatGroup group = FormatOf(f).group;
    return group == FormatGroup::kDepth16 || (group == FormatGroup::kDepth24 && p.depth24_formats);
}

bool MultisampleOffered(const D3D9CapabilityProfile& p, D3DFORMAT f, D3DMULTISAMPLE_TYPE type) {
    // Having no multisampling is accepted for every format, before the format is even looked at.
    if (type == D3DMULTISAMPLE_NONE) return true;
    const int samples = SampleCountOf(type);
    // A type counting fewer than 2 samples is refused, and so is one above the profile's limit: if
    // SampleCountOf gives 8 and multisample_samples is 4, 8 > 4 refuses it. Depth formats go
    // through IsDepthStencilFormat, so kDepth24 also needs its flag here.
    return samples >= 2 && DWORD(samples) <= p.multisample_samples &&
           (IsPackedFormat(f) || IsDepthStencilFormat(p, f));
}

bool IsDisplayFormat(D3DFORMAT f) {
    return FormatOf(f).display;
}

bool IsPowerOfTwo(UINT v) {
    // v - 1 flips the lowest set bit and every bit below it, so the AND is zero only when exactly
    // one bit is set. For example, 8 & 7 = 0 passes and 12 & 11 = 8 fails; zero is excluded first.
    return v != 0 && (v & (v - 1)) == 0;
}

const DisplayModeSize* DisplayModes(UINT* count) {
    // The array is static, so the returned pointer stays valid after the call; count receives 4.
    static const DisplayModeSize modes[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    *count = sizeof modes / sizeof modes[0];
    return modes;
}

namespace {

// PS20Caps and VS20Caps bits and limits.
constexpr DWORD kMipFilters = 0x00010000 | 0x00020000;  // D3DPTFILTERCAPS_MIPFPOINT, MIPFLINEAR
constexpr DWORD kPs20ArbitrarySwizzle = 1, kPs20GradientInstructions = 2, kPs20Predication = 4,
                kPs20NoDependentReadLimit = 8, kPs20NoTextureInstructionLimit = 16, kVs20Predication = 1;

// What the profile's shader versions imply: the extended 2.0 pixel caps (ps_2_x) with any pixel shaders,
// the extended vertex caps only with 3.0 (vs_2_x is not run).
void FillShaderCaps(const D3D9CapabilityProfile& p, D3DCAPS9* caps) {
    const ShaderModels models = ShaderModelsOf(p);
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR;
    // From ps_2_0 up, the five words fill D3DPSHADERCAPS2_0 in field order: Caps,
    // DynamicFlowControlDepth 24, NumTemps 32, StaticFlowControlDepth 4 and NumInstructionSlots
    // 512. The memcpy relies on that layout.
    if (models.pixel >= 0x200) {
        const DWORD ps20[5] = {kPs20ArbitrarySwizzle | kPs20GradientInstructions | kPs20Predication |
                                   kPs20NoDependentReadLimit | kPs20NoTextureInstructionLimit,
                               24, 32, 4, 512};
        std::memcpy(caps->PS20Caps, ps20, sizeof ps20);
        caps->MaxPShaderInstructionsExecuted = kShaderInstructionBudget;
        caps->VolumeTextureFilterCaps = filters | kMipFilters;
        // Volume textures take the same address modes as ordinary ones.
        caps->VolumeTextureAddressCaps = caps->TextureAddressCaps;
    }
    if (models.vertex >= 0x200) {
        const bool v3 = models.vertex >= 0x300;
        // These fill D3DVSHADERCAPS2_0 in field order. A 3.0 vertex model gets predication,
        // dynamic depth 24, 32 temps and static depth 4. A 2.0 model gets no flags, no dynamic
        // flow, 12 temps and static depth 1.
        const DWORD vs20[4] = {v3 ? kVs20Predication : 0, v3 ? 24u : 0u, v3 ? 32u : 12u, v3 ? 4u : 1u};
        std::memcpy(caps->VS20Caps, vs20, sizeof vs20);
        caps->MaxVShaderInstructionsExecuted = kShaderInstructionBudget;
    }
    if (models.pixel >= 0x300) caps->MaxPixelShader30InstructionSlots = 32768;
    if (models.vertex >= 0x300) {
        caps->MaxVertexShader30InstructionSlots = 32768;
        caps->VertexTextureFilterCaps = filters;
    }
}

}  // namespace

ShaderModels ShaderModelsOf(const D3D9CapabilityProfile& p) {
    // The version words carry a type tag in their high 16 bits (D3DPS_VERSION(2,0) is 0xFFFF0200),
    // so the mask leaves the major version in bits 8-15 and the minor below. That gives 0x0200,
    // compared as a number against 0x200 and 0x300.
    return {p.pixel_shader_version & 0xFFFF, p.vertex_shader_version & 0xFFFF};
}

void FillCaps(const D3D9CapabilityProfile& p, D3DCAPS9* caps) {
    // Zeroing first means every field not set below reports 0, so no bit is claimed by accident.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                              D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_SEPARATEALPHABLEND;
    if (p.blend_op) caps->PrimitiveMiscCaps |= D3DPMISCCAPS_BLENDOP;
    if (p.tss_arg_temp) caps->PrimitiveMiscCaps |= D3DPMISCCAPS_TSSARGTEMP;
    // Several render targets, each with its own write mask, blend and format.
    if (p.simultaneous_render_targets > 1)
        caps->PrimitiveMiscCaps |= D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                                   D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    caps->RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    caps->ZCmpCaps = caps->AlphaCmpCaps = D3DPCMPCAPS_ALL;
    caps->SrcBlendCaps = caps->DestBlendCaps =
        D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
        D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
        D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BLENDFACTOR;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_VOLUMEMAP;
    // POW2 is a restriction bit: when set, it tells the application that texture sizes must be
    // powers of two, unless NONPOW2CONDITIONAL relaxes this.
    if (p.pow2) caps->TextureCaps |= D3DPTEXTURECAPS_POW2;
    if (p.nonpow2_conditional) caps->TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_MIRRORONCE;
    caps->MaxTextureWidth = p.max_texture_width;
    caps->MaxTextureHeight = p.max_texture_height;
    caps->MaxVolumeExtent = 256;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 0;
    caps->MaxAnisotropy = 16;
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = caps->GuardBandTop = -1048576.0f;
    caps->GuardBandRight = caps->GuardBandBottom = 1048576.0f;
    caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                          D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                          D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                          D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                          D3DTEXOPCAPS_BLENDCURRENTALPHA;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->MaxActiveLights = 8;
    caps->MaxPointSize = 1.0f;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    // The full version words go here with the tag included; ShaderModelsOf strips the tag only for
    // comparisons.
    caps->VertexShaderVersion = p.vertex_shader_version;
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = p.pixel_shader_version;
    caps->NumberOfAdaptersInGroup = 1;
    // The same count gates the independent multiple-render-target bits above, which need more than
    // one target.
    caps->NumSimultaneousRTs = p.simultaneous_render_targets;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    // This call must stay last, because it copies TextureAddressCaps, which would otherwise still
    // read 0.
    FillShaderCaps(p, caps);
}

}  // namespace d3d9
