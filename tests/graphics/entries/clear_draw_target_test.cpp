/*
 * Checks what ClearDrawTarget clears. On the software fixture, a rectangle clears only itself,
 * while a null rectangle or one with a negative left or top clears the whole target, regardless of
 * the draw area or blend mode. On devices of every shader profile, with and without multisampling,
 * a clear made while mask drawing is on is read back from the target itself once the mask is off
 * and the back buffer is selected again.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/loss/mask_screen.h"
#include "tests/graphics/entries/entry_test_support.h"
#include "tests/graphics/entries/started_graphics.h"

namespace entries_test {
namespace {

using ClearTarget = SoftwareEntryFixture;

TEST_F(ClearTarget, ClearsTheRectangleOrTheWholeTarget) {
    struct Case {
        const char* name;
        RECT rect;
        bool whole;
    } cases[] = {{"rectangle", {10, 20, 30, 25}, false},
                 {"negative left", {-1, 20, 30, 25}, true},
                 {"negative top", {10, -5, 30, 25}, true}};
    // Each case refills the target first, so a clear left over from the previous case cannot pass
    // the next check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0x808080);
        ASSERT_EQ(ClearDrawTarget(&c.rect), 0);
        if (c.whole)
            EXPECT_EQ(CountDrawn(), 0);
        else
            EXPECT_TRUE(OnlyRectIs(10, 20, 30, 25, 0, 0x808080));
    }
    Fill(0x808080);
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    EXPECT_EQ(CountDrawn(), 0);
}

// The clear ignores the draw area and the blend mode.
TEST_F(ClearTarget, ClearsOutsideTheAreaAndUnblended) {
    Fill(0x808080);
    // The area 100..110 and add at 128 would each change the result if the clear obeyed them, so
    // zero drawn pixels shows it ignores both.
    SetClipRect(100, 100, 110, 110);
    SetBlend(kBlendAdd, 128);
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    EXPECT_EQ(CountDrawn(), 0);
}

// A device of a shader profile whose draw targets ask for samples.
struct DeviceConfig {
    D3D9ShaderProfile shaders;
    int samples;
};

class ClearTargetOnDevices : public StartedGraphics, public ::testing::WithParamInterface<DeviceConfig> {
  protected:
    void SetUp() override {
        StartedGraphics::SetUp();
        StartOnProfile(GetParam().shaders, 0, GetParam().samples, 32, 256, 192);
    }
};

// With mask drawing on the clear goes to the draw target itself, not through the mask screen: what it
// cleared is the target's picture once the mask is off and the target is left.
TEST_P(ClearTargetOnDevices, UnderTheMaskClearsTheTargetsPicture) {
    constexpr int kW = 16, kH = 12;
    const RECT part{3, 2, 11, 7};
    struct Case {
        const char* name;
        const RECT* rect;
    };
    const Case cases[] = {{"rectangle", &part}, {"whole target", nullptr}};
    ASSERT_EQ(CreateMaskScreen(1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh blue target for each case: pixels the clear misses stay (0, 0, 255).
        const int target = MakeSelectedTarget(kW, kH, 0, 0, 255);
        ASSERT_EQ(SetMaskDrawingEnabled(1), 0);
        // The background becomes red with green left at 0, so cleared pixels must read exactly
        // (255, 0, 0).
        libraryState.settings.backgroundRed = 255, libraryState.settings.backgroundBlue = 0;
        EXPECT_EQ(ClearDrawTarget(c.rect), 0);
        ASSERT_EQ(SetMaskDrawingEnabled(0), 0);
        ASSERT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
        const Picture picture = Read(target, kW, kH);
        ASSERT_EQ(picture.levels.size(), size_t(kW * kH * 3));
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // RECT right and bottom are exclusive: part {3, 2, 11, 7} covers 8 x 5 = 40
                // pixels.
                const bool cleared = c.rect == nullptr ||
                                     (x >= part.left && x < part.right && y >= part.top && y < part.bottom);
                // A pixel counts once whichever of its channels is off, with no tolerance.
                wrong += picture.At(x, y, 0) != (cleared ? 255 : 0) || picture.At(x, y, 1) != 0 ||
                         picture.At(x, y, 2) != (cleared ? 0 : 255);
            }
        EXPECT_EQ(wrong, 0);
        FreeGraphic(target, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ClearTargetOnDevices,
    ::testing::Values(DeviceConfig{D3D9ShaderProfile::kFixed, 0}, DeviceConfig{D3D9ShaderProfile::kFixed, 4},
                      DeviceConfig{D3D9ShaderProfile::kSm2, 0}, DeviceConfig{D3D9ShaderProfile::kSm2, 4},
                      DeviceConfig{D3D9ShaderProfile::kSm3, 0}, DeviceConfig{D3D9ShaderProfile::kSm3, 4}),
    [](const ::testing::TestParamInfo<DeviceConfig>& info) {
        // Names read like the profile name followed by, for example, "4Samples".
        const DeviceConfig& c = info.param;
        const char* shaders = ShaderProfileName(c.shaders);
        return std::string(shaders) + std::to_string(c.samples) + "Samples";
    });

}  // namespace
}  // namespace entries_test
