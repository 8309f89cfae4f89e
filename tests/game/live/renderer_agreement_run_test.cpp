// The demo replay (and the opening) played by the real program twice at once, once with Direct3D and once
// with the software renderer, on the virtual clock: every frame's picture (the game's 400 x 300 draw
// target) is sent from both runs to the test and compared channel by channel in the target's own steps.
//
// Bounds. At 32 bits a pixel may differ by one step, and by one step per add drawn in that frame where
// adds stack (each side's add is within one step of the other's, but the software's add truncates its
// scaled source where the device rounds, so a stack drifts apart by up to a step per copy). The adds of a
// frame are counted from the device's call trace: the quads drawn while the blend adds the source to
// the target. At 16 bits the device's textures keep 5 bits of green (A1R5G5B5) where the software's
// images keep 6 (R5G6B5), and the software's translucent blend rounds toward the old colour: two steps,
// again with one more per add drawn in the frame.
#include "tests/game/live/paired_frame_runs.h"

namespace {

using paired_runs::Figures;
using paired_runs::RunSide;

// A run: the colour depth, the command line ("" for none) and the pump that closes the window.
struct RunCase {
    const char* name;
    int bits;
    const char* commandLine;
    int lastFrame;
};

class RendererAgreementRunTest : public paired_runs::PairedFrameRunTest,
                                 public ::testing::WithParamInterface<RunCase> {
  protected:
    void SetUp() override {
        PairedFrameRunTest::SetUp();
        PrepareRuns(GetParam().lastFrame);
    }
    Figures Compare(int steps) {
        const int bits = GetParam().bits;
        return PairedFrameRunTest::Compare(RunSide{true, bits}, RunSide{false, bits}, GetParam().commandLine,
                                           steps);
    }
};

TEST_P(RendererAgreementRunTest, EveryFrameLooksTheSameWithAndWithoutDirect3D) {
    const int steps = GetParam().bits == 32 ? 1 : 2;
    const Figures f = Compare(steps);
    std::printf(
        "%s: %d frames, %d identical, %d within one step, %d within the adds' bound, %d beyond, "
        "largest %d steps\n",
        GetParam().name, f.frames, f.identical, f.withinOne, f.withinAdds, f.beyond, f.largest);
    EXPECT_GT(f.frames, GetParam().lastFrame / 2);
    EXPECT_EQ(f.beyond, 0) << f.faults;
    RecordProperty("identical", f.identical);
    RecordProperty("withinOneStep", f.withinOne);
    RecordProperty("withinAddBound", f.withinAdds);
}

// The demo replay (area 1 from the area select, with boosts) ends before pump 700. The opening, played
// when the game starts without a replay, shows the craft flying off shrunk to 0.14-0.26 around pumps
// 940-1040; it runs at 32 bits only, the 16-bit formats being checked by the replay, to keep the time.
INSTANTIATE_TEST_SUITE_P(Runs, RendererAgreementRunTest,
                         ::testing::Values(RunCase{"DemoReplay32Bits", 32, "demo.rep", 700},
                                           RunCase{"DemoReplay16Bits", 16, "demo.rep", 700},
                                           RunCase{"Opening32Bits", 32, "", 1100}),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

}  // namespace
