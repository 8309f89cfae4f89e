/*
 * Holds the process-wide current creation settings and hands out snapshots of them, with word 0
 * always refreshed from the draw settings' transparent colour. Setters change one word of the
 * current settings, and a reset restores the starting values. BuildGraphicDescription turns a
 * snapshot into the description a new graphic is made with. Each field comes from the words, the
 * image's own alpha, channel and format, and the mode. The draw-target word and software mode
 * override most of the other words.
 */
#include "engine/graphics/handles/graphic_create_params.h"

#include "engine/graphics/draw/draw_settings.h"

#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/graphics_services.h"

namespace {

// Words 3 (colour-key alpha), 6 (managed pool), 10 and 16 start at 1 and the rest at 0; mip-level
// word 0 means one level.
constexpr GraphicCreateParams kStartingParams = {{0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}};

GraphicCreateParams currentParams = kStartingParams;

// 0 gives one level, -1 a full chain, and any other value its low byte: 0x103 gives 3.
int MipLevelsFromSetting(int32_t setting, int width, int height) {
    if (setting == 0) return 1;
    if (setting == -1) return FullMipChainLevels(width, height);
    return setting & 0xFF;
}

// Under Direct3D with an alpha channel the depth is 32. Otherwise it is 32 only on a 32-bit screen
// and 16 on every other, a 24-bit screen included.
int AutomaticBitDepth(int alpha, int direct3D) {
    if (direct3D && alpha == 1) return 32;
    return GetColorDepth() == 32 ? 32 : 16;
}

}  // namespace

void FillGraphicCreateParams(GraphicCreateParams* params) {
    *params = currentParams;
    params->words[CREATE_TRANSPARENT_COLOR] = int32_t(GetTransparentColor());
}

int SetGraphicCreateParamWord(int word, int32_t value) {
    // Word 0 is refused because every fill overwrites it with the transparent colour.
    if (word < 1 || word >= kGraphicCreateParamWords) return -1;
    currentParams.words[word] = value;
    return 0;
}

void ResetGraphicCreateParams() {
    currentParams = kStartingParams;
}

// Each edge halves but never drops below 1: 8x2 goes to 4x1, 2x1 and 1x1, giving 4 levels; 0x0
// gives 1.
int FullMipChainLevels(int width, int height) {
    int levels = 1;
    while (width > 1 || height > 1) {
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

GraphicDescription BuildGraphicDescription(const GraphicCreateParams& params, int width, int height,
                                           int alpha, int oneChannel, int formatCode, int mipLevels,
                                           int direct3D) {
    const int32_t* w = params.words;
    const bool software = !direct3D;
    const bool target = w[CREATE_DRAW_TARGET] != 0;
    const bool blend = w[CREATE_BLEND_IMAGE] != 0;
    GraphicDescription d{};
    d.hasTextures = software ? 0 : 1;
    // A draw target takes its alpha from its own word and ignores the image's alpha; a blend image
    // under Direct3D always has one.
    d.alphaChannel = uint8_t(target ? w[CREATE_DRAW_TARGET_ALPHA] : alpha);
    if (blend && !software) d.alphaChannel = 1;
    // In software mode every graphic but a blend image is a render target; under Direct3D only
    // draw targets are.
    d.renderTarget = uint8_t(software ? !blend : target);
    d.softwareMode = software ? 1 : 0;
    d.creationSetting = uint8_t(target || software ? 0 : w[CREATE_MANAGED_POOL]);
    d.formatCode = uint8_t(software ? 0 : formatCode);
    if (mipLevels == -1) mipLevels = MipLevelsFromSetting(w[CREATE_MIP_LEVELS], width, height);
    d.mipLevels = uint8_t(software ? 0 : target ? 1 : mipLevels);
    // Colour-key alpha applies only to a Direct3D graphic that is neither a draw target nor has an
    // alpha channel.
    d.colourKeyAlpha = uint8_t(target || d.alphaChannel || software ? 0 : w[CREATE_COLOR_KEY_ALPHA]);
    d.floatChannels = uint8_t(target ? w[CREATE_FLOAT_TARGET] : 0);
    // Bit-depth word 0 means automatic; a Direct3D blend image is forced to 32 whatever the word
    // says.
    d.bitDepth =
        uint8_t(w[CREATE_BIT_DEPTH] != 0 ? w[CREATE_BIT_DEPTH] : AutomaticBitDepth(d.alphaChannel, direct3D));
    if (blend && !software) d.bitDepth = 32;
    if (target) {
        d.channelCount = uint8_t(w[CREATE_TARGET_CHANNELS]);
        d.bitsPerChannel = uint8_t(w[CREATE_TARGET_BITS_PER_CHANNEL]);
        d.targetSettings[0] = uint8_t(w[CREATE_TARGET_SETTING_1]);
        d.targetSettings[1] = uint8_t(w[CREATE_TARGET_SETTING_2]);
    }
    // A draw target is never a blend image, even with both words set.
    d.blendImage = uint8_t(target ? 0 : blend);
    d.oneChannel = uint8_t(software ? oneChannel : 0);
    return d;
}
