/*
 * Holds the one global DrawSettings block and the setters and getters that read and change it. A
 * static initialiser runs ResetDrawSettingsBlock before any setter, so the block starts from its
 * non-zero defaults. The blend and bright setters keep up to three copies in step: the block
 * itself, the software renderer's state, and, in Direct3D mode, the packed 0xAARRGGBB vertex
 * colour. Changes that alter which device states a draw needs call MarkStatesChanged, which raises
 * the draw-state latch's statesChanged flag.
 */
#include "engine/graphics/draw/draw_settings.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/window_utils.h"
#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/draw_target_depth.h"
#include "engine/graphics/device/graphics_init.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/image/color_format.h"
#include "engine/softrender/mem_img.h"
#include "engine/softrender/soft_render_state.h"

DrawSettings drawSettings;

// memset clears every field, including material, fog and callback. Only the fields whose zero
// would mean something else are then set; -1 and -2 are the header's "none" values for the second
// blend mode, the blend graphic and the depth target.
void ResetDrawSettingsBlock() {
    std::memset(&drawSettings, 0, sizeof drawSettings);
    drawSettings.secondBlendMode = -1;
    drawSettings.bright = 0xFFFFFF;
    drawSettings.fillMode = D3DFILL_SOLID;
    // All 8 slots are clamped, the same 8 that PrepareAddressing writes from these arrays when
    // kDrawAddressing is set.
    for (int s = 0; s < 8; ++s) drawSettings.addressU[s] = drawSettings.addressV[s] = D3DTADDRESS_CLAMP;
    drawSettings.depth2D.zFunction = drawSettings.depth3D.zFunction = D3DCMP_LESSEQUAL;
    drawSettings.maxAnisotropy = 1;
    SetIdentityMatrix(&drawSettings.textureTransform);
    // Opaque white, the value UpdatePackedDrawColor gives for blendMode 0 and bright 0xFFFFFF: 255
    // << 24 | 0xFFFFFF.
    drawSettings.packedDrawColor = 0xFFFFFFFF;
    drawSettings.depthDrawTarget = -2;
    drawSettings.blendGraphic = -1;
}

namespace {

// The comma expression runs the reset while this file's globals are initialised. The bool itself
// is never read.
const bool settingsPreset = (ResetDrawSettingsBlock(), true);

constexpr uint32_t kWhite = 0xFFFFFF;

// Out-of-range input is pinned to the nearest end: 300 gives 255 and -5 gives 0.
int ClampByte(int value) {
    return std::clamp(value, 0, 255);
}

// Alpha is the blend parameter while blending, else opaque; the colour is the bright.
void UpdatePackedDrawColor() {
    const DrawSettings& s = drawSettings;
    const uint32_t alpha = s.blendMode != 0 ? uint32_t(s.blendParam) : 255u;
    // Only the low 24 bits of bright are used. For example, blendMode 1, blendParam 128 and bright
    // 0x804020 give 0x80804020, while blendMode 0 gives 0xFF804020.
    drawSettings.packedDrawColor = alpha << 24 | (s.bright & kWhite);
}

// The format colour values are packed in: the screen format of the device, or the software renderer's
// of the same depth.
const ColorFormat* ScreenColorFormat() {
    // Only a depth of exactly 16 picks the 16-bit formats; every other depth falls to X8R8G8B8 or
    // to memory-image format index 1.
    const bool bits16 = GetColorDepth() == 16;
    if (Direct3DMode) return GetColorFormatDescriptor(bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
    return GetMemImgColorFormat(bits16 ? 0 : 1, 0, 0);
}

// This helper does not mark states changed; each caller decides whether the change needs it.
void StoreBright(uint32_t bright) {
    drawSettings.bright = bright;
    SetSoftDrawBright(bright);
    if (Direct3DMode) UpdatePackedDrawColor();
}

}  // namespace

// It returns 0 in every case. Nothing is done while drawing is suspended or when mode and param
// both equal the stored ones, so WaitWhileInactive runs only when there is a change to make.
int SetBlend(int mode, int param) {
    DrawSettings& s = drawSettings;
    if (s.drawingSuspended || (mode == s.blendMode && param == s.blendParam)) return 0;
    WaitWhileInactive();
    // A change to the parameter alone does not mark states changed. In Direct3D mode it reaches
    // the draws only through the alpha byte of the packed vertex colour.
    if (mode != s.blendMode) MarkStatesChanged();
    s.blendMode = mode;
    s.blendParam = ClampByte(param);
    SetSoftBlendMode(s.blendMode, s.blendParam);
    if (Direct3DMode) UpdatePackedDrawColor();
    return 0;
}

// Any change to mode or param marks states changed, because both are handed to SetSecondBlendState
// during draw preparation.
int SetBlend2(int mode, int param) {
    DrawSettings& s = drawSettings;
    if (s.drawingSuspended || (mode == s.secondBlendMode && param == s.secondBlendParam)) return 0;
    WaitWhileInactive();
    s.secondBlendMode = mode;
    s.secondBlendParam = ClampByte(param);
    MarkStatesChanged();
    return 0;
}

int SetBright(int red, int green, int blue) {
    // Each channel is clamped before packing, so (300, 128, -1) gives 0xFF8000.
    const uint32_t bright = uint32_t(ClampByte(red) << 16 | ClampByte(green) << 8 | ClampByte(blue));
    const uint32_t old = drawSettings.bright & kWhite;
    if (bright == old) return 0;
    // States are marked changed only when bright moves to or away from full white.
    // PrepareStageInputs turns colour modulation on exactly when bright is not 0xFFFFFF, so a move
    // between two non-white values only changes the packed colour.
    if (bright == kWhite || old == kWhite) MarkStatesChanged();
    StoreBright(bright);
    return 0;
}

// Unlike SetBright, any change at all marks states changed.
void SetBrightPacked(uint32_t bright) {
    bright &= kWhite;
    if (bright == (drawSettings.bright & kWhite)) return;
    MarkStatesChanged();
    StoreBright(bright);
}

int SetTransparentColour(int red, int green, int blue) {
    // At an 8-bit colour depth the call changes nothing and still returns 0.
    if (GetColorDepth() == 8) return 0;
    // Channels are masked, not clamped, so 256 becomes 0 and 257 becomes 1.
    const uint32_t colour = uint32_t((red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF));
    drawSettings.transparentColor = colour;
    // Create-parameter word 0 carries the colour into graphics created after this call.
    SetGraphicCreateParamWord(0, int32_t(colour));
    return 0;
}

uint32_t GetTransparentColor() {
    return drawSettings.transparentColor;
}

uint32_t PackColor(int red, int green, int blue) {
    return PackColorInFormat(ScreenColorFormat(), red, green, blue);
}

uint32_t PackColorInFormat(const ColorFormat* format, int red, int green, int blue) {
    // The screen formats are mask formats (never a palette's), so this is the channels and the fill mask.
    return format != nullptr ? MakePixelValue(format, red, green, blue, 0) : 0;
}

// It returns -1 when there is no screen format. Otherwise it returns the unpack result, and alpha
// is not asked for.
int UnpackColor(uint32_t color, int* red, int* green, int* blue) {
    const ColorFormat* f = ScreenColorFormat();
    if (f == nullptr) return -1;
    return UnpackPixelRgba(f, color, red, green, blue, nullptr);
}

// Any value that is not a graphic handle, such as -1, selects no target, stored as -2. A handle is
// accepted only when it names a render-target block with at least one texture whose first tile has
// a depth surface; otherwise it returns -1 and the previous target stays.
int SetDepthDrawTarget(int graphic) {
    if (!graphicsStarted) return -1;
    WaitWhileInactive();
    int target = -2;
    if (IsGraphicHandle(graphic)) {
        const GraphicEntry* entry = LookupGraphic(graphic, 0);
        const GraphicImageBlock* block = entry != nullptr ? entry->block : nullptr;
        if (block == nullptr || !block->description.renderTarget || block->textureCount < 1 ||
            block->tiles[0].depthSurface == nullptr)
            return -1;
        target = graphic;
    }
    drawSettings.depthDrawTarget = target;
    // The chosen target is applied to the device at once, after drawSettings has been updated.
    ApplyDrawTargetDepthSurface();
    return 0;
}

int GetDepthDrawTarget() {
    return drawSettings.depthDrawTarget;
}

// The flag is stored inverted: flag 0 sets noVsyncWait to 1. Until the library is initialised, the
// at-start copy follows each call as well.
int SetWaitVerticalSync(int flag) {
    drawSettings.noVsyncWait = flag == 0;
    if (!libraryFlags.initialised) drawSettings.noVsyncWaitAtStart = drawSettings.noVsyncWait;
    return 0;
}

int IsWaitVerticalSync() {
    // It returns 1 when draws wait for the vertical blank and 0 when they don't.
    return drawSettings.noVsyncWait == 0;
}

int GetTextureFilterMode() {
    return drawSettings.drawMode;
}

int SetBlendPreparationWord(int value) {
    if (value == drawSettings.blendPreparation) return 0;
    // The batch is flushed before the word changes, so vertices already queued are drawn under the
    // old word.
    FlushVertexBatch(0);
    drawSettings.blendPreparation = value;
    MarkStatesChanged();
    return 0;
}

int CheckBlendGraphicSize(const GraphicEntry* entry) {
    // It returns -1 when either entry is missing or the two sizes differ, and 0 only when both
    // width and height match.
    const GraphicEntry* blend = LookupGraphic(drawSettings.blendGraphic, 0);
    if (blend == nullptr || entry == nullptr) return -1;
    return blend->width == entry->width && blend->height == entry->height ? 0 : -1;
}

uint32_t GetPackedDrawColor() {
    return drawSettings.packedDrawColor;
}

float GetDrawDepth2D() {
    return drawSettings.drawDepth2D;
}

// Both pointers must point to writable ints; they are written without a check.
int GetBlendGraphicOffset(int* x, int* y) {
    *x = drawSettings.blendGraphicX;
    *y = drawSettings.blendGraphicY;
    return 0;
}

int IsDrawingSuspended() {
    return drawSettings.drawingSuspended;
}

int GetBlendGraphicHandle() {
    return drawSettings.blendGraphic;
}
