/*
 * Tests the frame flip on the test device, where each present is counted and its picture can be
 * read back. SetUp probes the device formats, switches to Direct3D mode, marks the library
 * initialised and fills the back buffer with one colour so that every presented pixel can be
 * compared with it. The on-screen log's draw hook is replaced by ObserveLogDraw, which records the
 * draw state the flip sets up for the log and tries a nested flip from inside it. Later checks
 * confirm that the clip area, blend and bright are restored once the flip returns.
 */
#include "engine/graphics/target/frame_flip.h"

#include "engine/core/frame/window_utils.h"
#include "engine/core/memory/screen_log.h"
#include "engine/graphics/device/device_probe.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/draw/draw_state_preparation.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/target/draw_target_state.h"
#include "tests/graphics/device/device_fixture.h"

namespace {

class FrameFlipTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDirect3D();
        ASSERT_EQ(ProbeDeviceFormats(), 0);
        Direct3DMode = 1;
        libraryFlags.initialised = 1;
        // The presented picture is expected to be this colour with a full alpha byte, 0xFFFF8040.
        ASSERT_EQ(DeviceColorFill(BackBufferSurface, nullptr, 0x00FF8040), D3D_OK);
    }
    // Tests here set the log hook, the clip area and the blend, so all three blocks are reset
    // before the device fixture's own teardown.
    void TearDown() override {
        screenLog = {};
        ResetDrawTargetStateForTests();
        ResetDrawSettingsBlock();
        DeviceTest::TearDown();
    }
    static uint64_t Presents() { return D3D9GetPresentCount(); }
};

TEST_F(FrameFlipTest, EachFlipPresentsTheBackBuffer) {
    const uint64_t before = Presents();
    // Each of the two entry points presents once, so the count rises by two.
    EXPECT_EQ(FlipFrameDefault(), 0);
    EXPECT_EQ(FlipFrameEntry(), 0);
    const D3D9PresentedPicture picture = D3D9GetPresentedPicture();
    EXPECT_EQ(picture.present_count, before + 2);
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(),
                            [](uint32_t p) { return p == 0xFFFF8040; }));
    EXPECT_EQ(libraryState.run.drawing, 0);
}

// Neither refused flip presents, and neither leaves the drawing flag set.
TEST_F(FrameFlipTest, NoFlipBeforeInitOrAfterTheEndRequest) {
    const uint64_t before = Presents();
    libraryFlags.endRequested = 1;
    EXPECT_EQ(FlipFrameDefault(), -1);
    libraryFlags.endRequested = 0;
    libraryFlags.initialised = 0;
    EXPECT_EQ(FlipFrame(nullptr), -1);
    EXPECT_EQ(Presents(), before);
    EXPECT_EQ(libraryState.run.drawing, 0);
}

// What the on-screen log's drawing saw of the flip's state.
struct LogDrawView {
    // Each field holds the value read inside the log draw; calls counts how often the hook ran.
    int calls, waitWouldStart, guard, blendMode, areaRight, nestedFlip, statesChanged;
    uint32_t packedColour;
};
LogDrawView logDrawView;

// Installed in screenLog.screenHeight and called by the flip while the log is shown; the
// FlipFrameDefault call here tests how a flip made from inside a flip behaves.
int ObserveLogDraw() {
    logDrawView.calls++;
    logDrawView.waitWouldStart = ShouldWaitWhileInactive();
    logDrawView.guard = drawTargetState.screenLogGuard;
    logDrawView.blendMode = drawSettings.blendMode;
    logDrawView.areaRight = drawTargetState.area.right;
    logDrawView.statesChanged = drawStateLatch.statesChanged;
    logDrawView.packedColour = GetPackedDrawColor();
    logDrawView.nestedFlip = FlipFrameDefault();
    return 0;  // no lines to draw
}

TEST_F(FrameFlipTest, OnScreenLogIsDrawnUnblendedOverTheScreenWithoutWaitingForTheWindow) {
    libraryState.run.active = 0;  // an inactive window
    ASSERT_EQ(ShouldWaitWhileInactive(), 1);
    screenLog.shown = 1;
    screenLog.fontSize = 16;
    screenLog.screenHeight = ObserveLogDraw;
    drawTargetState.slots[0] = kDrawTargetBackBuffer;
    // The clip of 10..110 by 20..220, blend 1 at 100 and bright 0x102030 are the state the flip
    // must put back after drawing the log.
    ASSERT_EQ(SetClipRect(10, 20, 110, 220), 0);
    drawSettings.blendMode = 1, drawSettings.blendParam = 100;
    drawSettings.bright = 0x102030;
    logDrawView = {};
    const uint64_t before = Presents();
    EXPECT_EQ(FlipFrameDefault(), 0);
    EXPECT_EQ(logDrawView.calls, 1);
    // The flip stops the wait on an inactive window, sets the guard, turns blending off and widens
    // the area's right edge from 110 to 800 while the log is drawn.
    EXPECT_EQ(logDrawView.waitWouldStart, 0);
    EXPECT_EQ(logDrawView.guard, 1);
    EXPECT_EQ(logDrawView.blendMode, 0);
    EXPECT_EQ(logDrawView.areaRight, 800);
    EXPECT_EQ(logDrawView.nestedFlip, 0);
    EXPECT_EQ(Presents(), before + 1);  // the nested flip presented nothing
    EXPECT_EQ(drawTargetState.area.right, 110);
    EXPECT_EQ(drawTargetState.area.top, 20);
    EXPECT_EQ(drawSettings.blendMode, 1);
    EXPECT_EQ(drawSettings.blendParam, 100);
    EXPECT_EQ(drawSettings.bright, 0x102030u);
    // The guard is cleared again once the flip is over.
    EXPECT_EQ(drawTargetState.screenLogGuard, 0);
}

// The log's vertices take the colour packed once its white bright is set, whatever the blend and bright
// before, and the draw states are flagged changed for its draws (the tint switch goes off).
TEST_F(FrameFlipTest, OnScreenLogIsDrawnUntintedWhateverTheBlendAndBright) {
    screenLog.shown = 1;
    screenLog.fontSize = 16;
    screenLog.screenHeight = ObserveLogDraw;
    drawTargetState.slots[0] = kDrawTargetBackBuffer;
    struct Case {
        const char* name;
        int blendMode, blendParam;
    };
    const Case cases[] = {{"under alpha", 1, 100}, {"unblended", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBlend(c.blendMode, c.blendParam);
        SetBright(0x10, 0x20, 0x30);
        drawStateLatch.statesChanged = 0;
        logDrawView = {};
        EXPECT_EQ(FlipFrameDefault(), 0);
        EXPECT_EQ(logDrawView.calls, 1);
        // In both cases the log sees white at full alpha, 0xFFFFFFFF, and afterwards the colour is
        // rebuilt from the restored state: 100 = 0x64 gives 0x64102030, unblended gives
        // 0xFF102030.
        EXPECT_EQ(logDrawView.packedColour, 0xFFFFFFFFu);
        EXPECT_EQ(logDrawView.statesChanged, 1);
        EXPECT_EQ(drawSettings.bright, 0x102030u);
        EXPECT_EQ(GetPackedDrawColor(), uint32_t(c.blendMode ? c.blendParam : 255) << 24 | 0x102030u);
    }
}

}  // namespace
