/*
 * Runs the steps every draw entry shares before drawing: it checks whether drawing is held, waits
 * while the window is inactive, and looks up the drawn graphic and the blend graphic. It also
 * emulates blend mode 3 with white mode-3 boxes on devices without native subtraction, clamps
 * coordinates, and copies a source graphic that is also a bound render target so that the draw
 * reads the copy. BeginGraphicDraw and BeginShapeDraw return kDrawProceed to go on, 0 when drawing
 * is held, and -1 on a lookup failure.
 */
#include "engine/graphics/entries/draw_entry_sequence.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "engine/core/frame/window_utils.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/kernels/shape_kernels.h"
#include "engine/graphics/target/draw_target_state.h"
#include "engine/text_movie/movie_record.h"

// A held draw counts as done: the Begin functions return 0 without drawing.
bool IsDrawingHeld() {
    return IsDrawingSuspended() != 0 || IsDrawAreaEmpty() != 0;
}

void WaitIfWindowInactive() {
    if (ShouldWaitWhileInactive()) WaitWhileInactive();
}

bool Direct3DDrawing() {
    return Direct3DMode == 1;
}

// An entry without a block is treated as if the handle were unknown.
GraphicEntry* LookupDrawableGraphic(int handle, int allowLoading) {
    GraphicEntry* entry = LookupGraphic(handle, allowLoading);
    return entry != nullptr && entry->block != nullptr ? entry : nullptr;
}

namespace {

// -1 when a blend graphic is set and is not a live graphic at least the drawn graphic's size.
int LookupBlendGraphic(const GraphicEntry* graphic, GraphicEntry** blend) {
    *blend = nullptr;
    int handle = GetBlendGraphicHandle();
    if (handle <= 0) return 0;
    GraphicEntry* entry = LookupDrawableGraphic(handle, 0);
    // A blend graphic smaller than the drawn graphic in either dimension is an error.
    if (entry == nullptr || entry->width < graphic->width || entry->height < graphic->height) return -1;
    *blend = entry;
    return 0;
}

}  // namespace

int BeginGraphicDraw(int handle, DrawGraphics* out) {
    if (IsDrawingHeld()) return 0;
    out->graphic = LookupDrawableGraphic(handle, 0);
    if (out->graphic == nullptr) return -1;
    if (LookupBlendGraphic(out->graphic, &out->blend) != 0) return -1;
    WaitIfWindowInactive();
    // A graphic playing a movie is first moved to the movie's current frame.
    if (out->graphic->movieHandle != -1) UpdateMovieFrame(out->graphic->movieHandle, 0);
    return kDrawProceed;
}

int BeginShapeDraw() {
    if (IsDrawingHeld()) return 0;
    WaitIfWindowInactive();
    return kDrawProceed;
}

bool NeedsSubtractEmulation(bool direct3D) {
    return direct3D && drawSettings.blendMode == 3 && !deviceCapabilityFlags.nativeSubtractive;
}

namespace {

// The white mode-3 box over the rectangle, under a white bright; the caller's bright is put back.
void CoverWithWhite(const IntRect& rect) {
    // The box is drawn in mode 3 under a white bright; the caller's bright is restored only when
    // it differed.
    uint32_t white = PackColor(255, 255, 255);
    uint32_t bright = drawSettings.bright & 0xFFFFFF;
    if (bright != 0xFFFFFF) SetBrightPacked(0xFFFFFF);
    SetBlend(3, 255);
    D3DFillBox(rect.left, rect.top, rect.right, rect.bottom, white);
    if (bright != 0xFFFFFF) SetBrightPacked(bright);
}

}  // namespace

void BeginSubtractBlendEmulation(const IntRect& rect) {
    // The parameter is read first because CoverWithWhite sets mode 3 with 255; the draw then runs
    // in mode 5, and EndSubtractBlendEmulation puts mode 3 back.
    int param = drawSettings.blendParam;
    CoverWithWhite(rect);
    SetBlend(5, param);
}

void EndSubtractBlendEmulation(const IntRect& rect) {
    int param = drawSettings.blendParam;
    CoverWithWhite(rect);
    SetBlend(3, param);
}

IntRect SortedRect(int x1, int y1, int x2, int y2) {
    return IntRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int ClampToInt(double value) {
    // NaN becomes 0, and infinities clamp to INT_MIN or INT_MAX.
    if (!(value == value)) return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

IntRect ClampedRect(double left, double top, double right, double bottom) {
    return IntRect{ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(bottom)};
}

bool DrawableFloats(std::initializer_list<double> values) {
    for (double value : values)
        if (!(std::fabs(value) <= kMaxFloatCoordinate)) return false;
    return true;
}

namespace {

bool IsBoundRenderTarget(const IDirect3DSurface9* surface) {
    const auto& bound = drawTargetState.boundSurfaces;
    return surface != nullptr && std::find(std::begin(bound), std::end(bound), surface) != std::end(bound);
}

bool ReadsBoundRenderTarget(const GraphicEntry& graphic) {
    // A graphic without textures can never be reading a bound render target.
    if (graphic.block->textureCount < 1) return false;
    for (int i = 0; i < graphic.drawTileCount; ++i)
        if (IsBoundRenderTarget(TileDrawSurface(*graphic.drawTiles[i].tile))) return true;
    return false;
}

// A draw target of the graphic's size in the graphic's own format; without multisampling, as it is only
// read.
int MakeCopyTarget(const GraphicEntry& graphic) {
    const GraphicDescription& d = graphic.block->description;
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    params.words[CREATE_TRANSPARENT_COLOR] = int32_t(graphic.block->transparentColor);
    params.words[CREATE_DRAW_TARGET] = 1;
    params.words[CREATE_DRAW_TARGET_ALPHA] = d.alphaChannel;
    params.words[CREATE_BIT_DEPTH] = d.bitDepth;
    params.words[CREATE_FLOAT_TARGET] = d.floatChannels;
    params.words[CREATE_TARGET_CHANNELS] = d.channelCount;
    params.words[CREATE_TARGET_BITS_PER_CHANNEL] = d.bitsPerChannel;
    params.words[CREATE_TARGET_SETTING_1] = params.words[CREATE_TARGET_SETTING_2] = 0;
    return CreateGraphicFromParams(params, graphic.width, graphic.height, 0, 0, 0);
}

// Each texture tile of the copy takes the parts of the graphic's draw tiles it covers (graphic pixels), from
// the surfaces that hold the graphic's picture.
bool CopyTiles(const GraphicEntry& from, const GraphicEntry& to) {
    for (int t = 0; t < to.block->textureCount; ++t) {
        const GraphicTextureTile& into = to.block->tiles[t];
        for (int i = 0; i < from.drawTileCount; ++i) {
            const GraphicDrawTile& d = from.drawTiles[i];
            // Each tile pair is intersected in graphic pixels: a draw tile at x 0 of width 256 and
            // a copy tile at x 128 give 128 to 256, read from textureX + 128 and written at x 0 of
            // the copy tile.
            const int left = std::max(d.x, into.x), right = std::min(d.x + d.width, into.x + into.usedWidth);
            const int top = std::max(d.y, into.y),
                      bottom = std::min(d.y + d.height, into.y + into.usedHeight);
            if (left >= right || top >= bottom) continue;
            const RECT source{d.textureX + left - d.x, d.textureY + top - d.y, d.textureX + right - d.x,
                              d.textureY + bottom - d.y};
            const RECT dest{left - into.x, top - into.y, right - into.x, bottom - into.y};
            if (FAILED(
                    DeviceStretchRect(TileDrawSurface(*d.tile), &source, into.surface, &dest, D3DTEXF_NONE)))
                return false;
        }
    }
    return true;
}

}  // namespace

// When no copy is needed, graphic_ stays the original; when making or copying the copy fails, it
// becomes null.
DrawSourceCopy::DrawSourceCopy(GraphicEntry* graphic) : graphic_(graphic) {
    if (graphic == nullptr || !ReadsBoundRenderTarget(*graphic)) return;
    // The target takes every draw before this one first.
    FlushVertexBatch(0);
    EndSceneIfBegun();
    graphic_ = nullptr;
    copy_ = MakeCopyTarget(*graphic);
    GraphicEntry* copy = LookupGraphic(copy_, 0);
    if (copy != nullptr && CopyTiles(*graphic, *copy)) graphic_ = copy;
}

DrawSourceCopy::~DrawSourceCopy() {
    if (copy_ < 0) return;
    // Batched draws that still read the copy are drawn before it is freed.
    FlushVertexBatch(0);
    FreeGraphic(copy_, 0);
}
