// Full screen chosen in the options while the program runs shows what a program started in full screen
// shows: both runs take the same keys at the same game frames (the switch costs the first run passes of
// the message loop that are no game frames), go back to the title, start a game and walk on, and from the
// switch on every frame's picture is the same in both, the game's 400 x 300 picture doubled over the
// whole 800 x 600 screen. With Direct3D and with the software renderer.
#include <climits>
#include <string>
#include <vector>

#include "engine/core/frame/library_state.h"
#include "engine/graphics/device/screen_settings.h"
#include "game/frame/game_state.h"
#include "platform/host/host.h"
#include "tests/game/live/live_program.h"

namespace {

// DirectInput codes.
constexpr uint8_t kF2 = 60, kSpace = 57, kUp = 200, kDown = 208, kRight = 205;

struct Press {
    int frame;  // game frame of the press; the key is let go two frames later (Right: `hold` frames)
    uint8_t dik;
    int hold = 2;
};

// Leave the opening, up to the title's last item OPTIONS and open it, down to the screen mode, (switch
// it,) confirm; down to EXIT and confirm; down to START and confirm; walk right.
constexpr int kSwitchFrame = 190;
const std::vector<Press> kCommonKeys = {
    {5, kF2},      {70, kUp},    {90, kSpace},  {120, kDown}, {130, kDown},  {140, kDown},       {150, kDown},
    {190, kSpace}, {220, kDown}, {240, kSpace}, {270, kDown}, {290, kSpace}, {340, kRight, 200},
};
constexpr Press kToggle = {170, kRight};
constexpr int kLastFrame = 600;

std::vector<Press> keys;
int gameFrames = -1, lastCounter = INT_MIN;

void Inject(uint8_t dik, bool down) {
    HostEvent event;
    event.kind = HostEventKind::kKey;
    event.dik = dik;
    event.down = down;
    HostInjectEvent(event);
}

// A hash of the window's picture and whether it is 800 x 600 of uniform 2 x 2 blocks.
std::string DescribeWindow() {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!HostReadPicture(libraryState.settings.mainWindow, &pixels, &width, &height)) return "no picture";
    uint64_t hash = 1469598103934665603ull;
    bool doubled = width == 800 && height == 600;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            hash = (hash ^ p) * 1099511628211ull;
            doubled = doubled && p == pixels[size_t(y & ~1) * size_t(width) + size_t(x & ~1)];
        }
    return std::to_string(width) + "x" + std::to_string(height) + (doubled ? " doubled " : " not doubled ") +
           std::to_string(hash);
}

// Each game frame: its keys pressed and let go, and its picture described as "frame N: ...".
std::string PlayByGameFrame() {
    if (frameCounter == lastCounter) return "frame " + std::to_string(gameFrames) + " again";
    lastCounter = frameCounter;
    ++gameFrames;
    for (const Press& p : keys) {
        if (p.frame == gameFrames) Inject(p.dik, true);
        if (p.frame + p.hold == gameFrames) Inject(p.dik, false);
    }
    if (gameFrames >= kLastFrame) {
        HostEvent close;
        close.kind = HostEventKind::kClose;
        HostInjectEvent(close);
    }
    return "frame " + std::to_string(gameFrames) + ": " + DescribeWindow();
}

class FullScreenSwitchRunTest : public LiveProgramTest {
  protected:
    void SetUp() override {
        LiveProgramTest::SetUp();
        LinkDataPack();
    }
    // Game frame -> its picture's description, for a run started with the screen mode setting (0 full
    // screen, 1 window) and the keys.
    std::vector<std::string> Play(bool direct3D, int32_t setting, const std::vector<Press>& presses) {
        std::ofstream out(Path("setting.dat"), std::ios::binary);
        const uint8_t bytes[6] = {3, 1, uint8_t(setting), 0, 0, 0};
        out.write(reinterpret_cast<const char*>(bytes), 6);
        out.close();
        keys = presses;
        gameFrames = -1, lastCounter = INT_MIN;
        SetHardwareDrawEnabled(direct3D ? 1 : 0);
        EXPECT_EQ(Run("", "", PlayByGameFrame), 0);
        SetHardwareDrawEnabled(1);
        std::vector<std::string> frames;
        for (const std::string& line : trace_) {
            const std::string text = line.substr(line.find(' ') + 1);
            if (text.find(':') == std::string::npos) continue;
            frames.push_back(text.substr(text.find(':') + 2));
        }
        return frames;
    }
};

TEST_F(FullScreenSwitchRunTest, FromTheSwitchOnTheFramesAreThoseOfAProgramStartedInFullScreen) {
    for (bool direct3D : {true, false}) {
        SCOPED_TRACE(direct3D ? "Direct3D" : "software");
        std::vector<Press> switching = kCommonKeys;
        switching.push_back(kToggle);
        const std::vector<std::string> switched = Play(direct3D, 1, switching);
        const std::vector<std::string> started = Play(direct3D, 0, kCommonKeys);
        ASSERT_GE(switched.size(), size_t(kLastFrame)) << TraceText();
        ASSERT_GE(started.size(), size_t(kLastFrame)) << TraceText();
        int differing = 0;
        std::string first;
        for (int f = kSwitchFrame + 1; f < kLastFrame; ++f) {
            EXPECT_NE(started[size_t(f)].find(" doubled "), std::string::npos) << "frame " << f;
            if (switched[size_t(f)] == started[size_t(f)]) continue;
            if (++differing == 1)
                first = "frame " + std::to_string(f) + ": " + switched[size_t(f)] + " against " +
                        started[size_t(f)];
        }
        EXPECT_EQ(differing, 0) << first;
    }
}

}  // namespace
