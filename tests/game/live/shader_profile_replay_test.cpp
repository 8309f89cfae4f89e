// The demo replay played headless on a device with pixel shaders (shader model 3) shows the frames it
// shows on a device without them: both runs at once, every frame's picture compared, at 32 and at 16
// bits. Both runs keep every texture in the same format, so a pixel may differ by one step, and by one
// more per add drawn in that frame: the shaders round a scaled source where the fixed stages truncate it
// twice, so a stack of adds (the boost's after-images) drifts apart by up to a step per copy, as in the
// renderer agreement run.
#include <cstdio>

#include "tests/game/live/paired_frame_runs.h"

namespace {

using paired_runs::Figures;
using paired_runs::RunSide;

constexpr int kLastPump = 700;  // the demo replay ends before it

class ShaderProfileReplayTest : public paired_runs::PairedFrameRunTest,
                                public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        PairedFrameRunTest::SetUp();
        PrepareRuns(kLastPump);
    }
};

TEST_P(ShaderProfileReplayTest, TheShaderProfileShowsTheFixedProfilesFrames) {
    const int bits = GetParam();
    const Figures f = Compare(RunSide{true, bits, D3D9ShaderProfile::kFixed},
                              RunSide{true, bits, D3D9ShaderProfile::kSm3}, "demo.rep", 1);
    std::printf(
        "%d bits: %d frames, %d identical, %d within one step, %d within the adds' bound, %d beyond, "
        "largest %d steps\n",
        bits, f.frames, f.identical, f.withinOne, f.withinAdds, f.beyond, f.largest);
    EXPECT_GT(f.frames, kLastPump / 2);
    EXPECT_EQ(f.beyond, 0) << f.faults;
}

INSTANTIATE_TEST_SUITE_P(Depths, ShaderProfileReplayTest, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bits";
                         });

}  // namespace
