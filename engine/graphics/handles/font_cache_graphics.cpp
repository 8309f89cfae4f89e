/*
 * Supplies the font code with its graphics-side callbacks: the screen depth and drawing-state
 * queries, plus routines that create, fill, write glyphs into and delete the textures of the font
 * cache. InstallGraphicsFontEnvironment installs null, reads the environment back, replaces every
 * graphics entry in that copy and installs the copy. Cache textures are built from a snapshot of
 * the current creation settings with the draw-target and blend-image words cleared. Glyphs and
 * fills reach the texture through TransferImageToTextures, never by clearing render-target
 * surfaces.
 */
#include "engine/graphics/handles/font_cache_graphics.h"

#include <cstring>

#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/device/graphics_init.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/derived_graphics.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/image/soft_image.h"
#include "engine/text_movie/font_environment.h"

namespace {

// Reports 1 only when Direct3DMode is exactly 1; every other value, including other non-zero ones,
// reports 0.
int Direct3DDrawingMode() {
    return Direct3DMode == 1 ? 1 : 0;
}

int GraphicsStarted() {
    return graphicsStarted;
}

// A font creation that runs as a load job makes its textures right there (the job is the asynchronous
// part), so `async` also says "from a job".
int CreateCacheTexture(int width, int height, int bits, int alphaChannel, int async) {
    GraphicCreateParams params;
    FillGraphicCreateParams(&params);
    params.words[CREATE_BIT_DEPTH] = bits;
    params.words[CREATE_ALPHA] = alphaChannel;
    // Colour-key alpha is switched on only when the texture has no alpha channel, so the two are
    // never both requested.
    params.words[CREATE_COLOR_KEY_ALPHA] = alphaChannel ? 0 : 1;
    params.words[CREATE_DRAW_TARGET] = 0;
    params.words[CREATE_BLEND_IMAGE] = 0;
    // async is passed as both the async and the fromJob argument, so with async 1
    // CreateGraphicFromParams sets the graphic up at once instead of queueing a second job.
    return CreateGraphicFromParams(params, width, height, 0, async, async);
}

int CreatePartGraphic(int graphic, int x, int y, int width, int height) {
    return DeriveGraphicEx(x, y, width, height, graphic, 1);
}

// The cache texture is no draw target, so the fill uploads an image of the colour rather than clearing
// render-target surfaces. The image is one row with a pitch of 0, which stands for every row.
int FillGraphic(int graphic, int red, int green, int blue, int alpha) {
    int width = 0, height = 0;
    // The relaxed lookup is used, so a cache texture whose job is still filling it is found as
    // well.
    if (GetGraphicEntrySize(graphic, 1, &width, &height) != 0) return -1;
    SoftImage row{};
    if (CreateSoftImageArgb8(width, 1, &row) != 0 || row.pixels == nullptr) {
        ReleaseSoftImage(&row);
        return -1;
    }
    // Packed from the high byte down as A, R, G, B: red 255, green 0, blue 0, alpha 128 gives
    // 0x80FF0000. Each argument is masked to its low byte, so 256 becomes 0.
    const uint32_t value = uint32_t(alpha & 0xFF) << 24 | uint32_t(red & 0xFF) << 16 |
                           uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
    for (int x = 0; x < width; ++x) std::memcpy(static_cast<uint8_t*>(row.pixels) + size_t(x) * 4, &value, 4);
    // colour shares row's pixel buffer; only row is released, after the transfer has read it.
    SoftImage colour = row;
    colour.height = height;
    colour.pitch = 0;
    const RECT whole{0, 0, width, height};
    const int result = TransferImageToTextures(graphic, &colour, nullptr, whole, 0, 0, 0, 0, 0);
    ReleaseSoftImage(&row);
    return result;
}

int TransferGlyphs(const SoftImage* image, int x, int y, int width, int height, int graphic, int destX,
                   int destY) {
    // Converts the font code's position and size into a source RECT: x 16 with width 8 gives left
    // 16 and right 24.
    const RECT source{x, y, x + width, y + height};
    return TransferImageToTextures(graphic, image, nullptr, source, destX, destY, 0, 0, 0);
}

int DeleteGraphic(int graphic) {
    return FreeGraphic(graphic, 0);
}

}  // namespace

void InstallGraphicsFontEnvironment() {
    SetFontEnvironment(nullptr);
    FontEnvironment environment = GetFontEnvironment();
    environment.screenColorDepth = GetColorDepth;
    environment.direct3DDrawing = Direct3DDrawingMode;
    environment.graphicsStarted = GraphicsStarted;
    environment.drawingSuspended = IsDrawingSuspended;
    environment.createCacheTexture = CreateCacheTexture;
    environment.createPartGraphic = CreatePartGraphic;
    environment.setGraphicDeletedFlag = SetGraphicDeletedFlag;
    environment.fillGraphic = FillGraphic;
    environment.transferImageToGraphic = TransferGlyphs;
    environment.deleteGraphic = DeleteGraphic;
    SetFontEnvironment(&environment);
}
