/*
 * Checks the draw settings calls against what they store in drawSettings, in the software
 * renderer's g_softRenderState and in the change flag drawStateLatch.statesChanged, reading those
 * fields straight after each call. Blend parameters and bright channels are clamped to 0..255, and
 * a repeated value or a call made while drawing is suspended stores nothing. Only some changes set
 * the flag, so several tests clear it by hand before the call they check. Colour packing is
 * checked in 16- and 32-bit screen formats in both modes, and in 10-bit channel formats.
 */
#include <gtest/gtest.h>

#include "engine/graphics/device/color_format_tables.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_services.h"
#include "tests/graphics/target/target_test_support.h"

namespace graphics_test {
namespace {

using DrawSettingsTest = TargetFixture;

// A parameter above 255 is stored as 255 and a negative one as 0; values already in range pass
// through unchanged, and the software renderer receives the same clamped value.
TEST_F(DrawSettingsTest, SetBlendClampsTheParameterAndTellsTheSoftwareRenderer) {
    struct Case {
        int param, stored;
    } cases[] = {{300, 255}, {-5, 0}, {128, 128}, {255, 255}, {0, 0}};
    for (const Case& c : cases) {
        // Resetting to mode 0, parameter 0 gives every case the same starting point.
        SetBlend(0, 0);
        EXPECT_EQ(SetBlend(1, c.param), 0);
        EXPECT_EQ(drawSettings.blendMode, 1);
        EXPECT_EQ(drawSettings.blendParam, c.stored) << c.param;
        EXPECT_EQ(g_softRenderState.blendMode, 1);
        EXPECT_EQ(g_softRenderState.blendParam, c.stored) << c.param;
    }
}

TEST_F(DrawSettingsTest, SetBlendWhileDrawingIsSuspendedChangesNothing) {
    drawSettings.drawingSuspended = 1;
    // The call still returns 0, while the mode and parameter in both places stay at 0.
    EXPECT_EQ(SetBlend(2, 100), 0);
    EXPECT_EQ(drawSettings.blendMode, 0);
    EXPECT_EQ(drawSettings.blendParam, 0);
    EXPECT_EQ(g_softRenderState.blendMode, 0);
}

TEST_F(DrawSettingsTest, ChangedBlendModeMarksTheStatesOnlyWhenTheModeChanges) {
    SetBlend(1, 10);
    // The flag is cleared after the first call so that only the next two calls count: a new
    // parameter alone leaves it at 0, and mode 1 to 2 sets it.
    drawStateLatch.statesChanged = 0;
    SetBlend(1, 20);
    EXPECT_EQ(drawStateLatch.statesChanged, 0);
    SetBlend(2, 20);
    EXPECT_EQ(drawStateLatch.statesChanged, 1);
}

TEST_F(DrawSettingsTest, SetBrightClampsEachChannelAndSkipsTheSameBright) {
    // Worked: 300 clamps to 0xFF, -1 to 0x00 and 128 stays 0x80, so the packed bright is 0xFF0080
    // with red in the high byte.
    EXPECT_EQ(SetBright(300, -1, 128), 0);
    EXPECT_EQ(drawSettings.bright, 0xFF0080u);
    EXPECT_EQ(g_softRenderState.drawBright, 0xFF0080u);
    // The same bright again returns before anything is stored.
    g_softRenderState.drawBright = 0x123456;
    SetBright(255, 0, 128);
    // Both calls clamp to the 0xFF0080 already stored, so the 0x123456 planted in the software
    // state is never overwritten.
    SetBright(300, -1, 128);
    EXPECT_EQ(g_softRenderState.drawBright, 0x123456u);
}

// Only a move into or out of white (255, 255, 255) sets the flag; a change between two non-white
// brights leaves it at 0.
TEST_F(DrawSettingsTest, SetBrightMarksTheStatesOnlyWhenEnteringOrLeavingWhite) {
    struct Case {
        int from[3], to[3];
        int marked;
    } cases[] = {
        {{20, 20, 20}, {255, 255, 255}, 1},
        {{255, 255, 255}, {20, 20, 20}, 1},
        {{20, 20, 20}, {10, 10, 10}, 0},
    };
    for (const Case& c : cases) {
        SetBright(c.from[0], c.from[1], c.from[2]);
        drawStateLatch.statesChanged = 0;
        SetBright(c.to[0], c.to[1], c.to[2]);
        EXPECT_EQ(drawStateLatch.statesChanged, c.marked) << c.to[0];
    }
}

// In Direct3D mode the packed colour is an alpha byte over the bright: blend 1 at 128 gives
// 0x80FF0080, blend 0 gives alpha 0xFF, and SetBrightPacked drops the top byte 0xAA of its
// argument.
TEST_F(DrawSettingsTest, PackedDrawColourFollowsBlendAndBrightInDirect3DMode) {
    Direct3DMode = 1;
    SetBlend(1, 128);
    SetBright(255, 0, 128);
    EXPECT_EQ(drawSettings.packedDrawColor, 0x80FF0080u);
    SetBlend(0, 0);
    EXPECT_EQ(drawSettings.packedDrawColor, 0xFFFF0080u);
    SetBrightPacked(0xAA102030);
    EXPECT_EQ(drawSettings.bright, 0x102030u);
    EXPECT_EQ(drawSettings.packedDrawColor, 0xFF102030u);
}

// The 16-bit cases follow a 5-6-5 layout: red 255 fills the top five bits (0xF800) and green the
// middle six (0x07E0); 32-bit red carries a full alpha byte; UnpackColor returns exactly these
// full-scale channels.
TEST_F(DrawSettingsTest, PackAndUnpackColourInTheScreenFormatOfBothModes) {
    struct Case {
        int bits, d3d;
        int r, g, b;
        uint32_t packed;
    } cases[] = {
        {16, 1, 255, 0, 0, 0xF800}, {16, 0, 255, 0, 0, 0xF800},     {16, 1, 0, 255, 0, 0x07E0},
        {16, 0, 0, 255, 0, 0x07E0}, {32, 1, 255, 0, 0, 0xFFFF0000}, {32, 0, 255, 0, 0, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        screenSettings.colorBits = c.bits;
        Direct3DMode = c.d3d;
        EXPECT_EQ(PackColor(c.r, c.g, c.b), c.packed) << c.bits << " bits, mode " << c.d3d;
        int r = -1, g = -1, b = -1;
        EXPECT_EQ(UnpackColor(c.packed, &r, &g, &b), 0);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

// A colour packed in a format of 10-bit channels: each channel v becomes v x 1023 / 255 (255 the
// channel's maximum), at its place in either order.
TEST_F(DrawSettingsTest, ColoursPackInTenBitChannels) {
    struct Format {
        uint32_t code;  // Direct3D's A2R10G10B10 and A2B10G10R10
        int redShift, greenShift, blueShift;
    } formats[] = {{35, 20, 10, 0}, {31, 0, 10, 20}};
    const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 64, 1}, {255, 255, 255}};
    // Integer division truncates: 128 gives 130944 / 255 = 513, 64 gives 256 and 1 gives 4.
    auto wide = [](int v) { return uint32_t(v * 1023 / 255); };
    for (const Format& f : formats) {
        const ColorFormat* format = GetColorFormatDescriptor(f.code);
        ASSERT_NE(format, nullptr) << f.code;
        for (const auto& c : colours) {
            const uint32_t packed =
                wide(c[0]) << f.redShift | wide(c[1]) << f.greenShift | wide(c[2]) << f.blueShift;
            EXPECT_EQ(PackColorInFormat(format, c[0], c[1], c[2]), packed)
                << f.code << ": " << c[0] << " " << c[1] << " " << c[2];
        }
    }
}

// The colour reads back as 0x00RRGGBB; at 8 colour bits the new red is not stored and the earlier
// green remains.
TEST_F(DrawSettingsTest, TransparentColourIsKeptAsRgbWordAndIgnoredInEightBitColour) {
    EXPECT_EQ(SetTransparentColour(0, 255, 0), 0);
    EXPECT_EQ(GetTransparentColor(), 0x0000FF00u);
    screenSettings.colorBits = 8;
    SetTransparentColour(255, 0, 0);
    EXPECT_EQ(GetTransparentColor(), 0x0000FF00u);
}

// Before graphics have started the call returns -1; afterwards it replaces the earlier 7 with -2.
TEST_F(DrawSettingsTest, DepthDrawTarget) {
    graphicsStarted = 0;
    EXPECT_EQ(SetDepthDrawTarget(-2), -1);
    graphicsStarted = 1;
    drawSettings.depthDrawTarget = 7;
    EXPECT_EQ(SetDepthDrawTarget(-2), 0);
    EXPECT_EQ(drawSettings.depthDrawTarget, -2);
}

// Before libraryFlags.initialised the inverted flag is also copied into noVsyncWaitAtStart; after
// init that start value keeps its 1 while the wait itself is switched on.
TEST_F(DrawSettingsTest, WaitVerticalSyncIsStoredInvertedAndAsStartValueBeforeInit) {
    SetWaitVerticalSync(0);
    EXPECT_EQ(IsWaitVerticalSync(), 0);
    EXPECT_EQ(drawSettings.noVsyncWait, 1);
    EXPECT_EQ(drawSettings.noVsyncWaitAtStart, 1);
    libraryFlags.initialised = 1;
    SetWaitVerticalSync(1);
    EXPECT_EQ(IsWaitVerticalSync(), 1);
    EXPECT_EQ(drawSettings.noVsyncWaitAtStart, 1);
}

TEST_F(DrawSettingsTest, BlendPreparationWordMarksTheStatesWhenChanged) {
    EXPECT_EQ(SetBlendPreparationWord(3), 0);
    EXPECT_EQ(drawSettings.blendPreparation, 3);
    EXPECT_EQ(drawStateLatch.statesChanged, 1);
    drawStateLatch.statesChanged = 0;
    SetBlendPreparationWord(3);
    EXPECT_EQ(drawStateLatch.statesChanged, 0);
}

// Once drawing is suspended, a new mode is ignored and the mode stays 1.
TEST_F(DrawSettingsTest, TextureFilterModeIsStoredAndMarksTheStates) {
    EXPECT_EQ(SetTextureFilterMode(1), 0);
    EXPECT_EQ(GetTextureFilterMode(), 1);
    EXPECT_EQ(drawStateLatch.statesChanged, 1);
    drawSettings.drawingSuspended = 1;
    SetTextureFilterMode(2);
    EXPECT_EQ(GetTextureFilterMode(), 1);
}

}  // namespace
}  // namespace graphics_test
