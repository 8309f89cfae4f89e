// Full screen chosen in the options while the program runs shows what a program started in full screen
// shows: both runs take the same keys at the same game frames (the switch costs the first run passes of
// the message loop that are no game frames), go back to the title, start a game and walk on, and from the
// switch on every frame's picture is the same in both, the game's 400 x 300 picture doubled over the
// whole 800 x 600 screen. With Direct3D and with the software renderer.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/frame/library_state.h"
#include "engine/graphics/device/screen_settings.h"
#include "engine/graphics/graphics_services.h"
#include "game/frame/game_state.h"
#include "game/scenes/title_screen_task.h"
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
// it,) confirm; down to EXIT and confirm; down to START and confirm; walk right once the area is on.
constexpr int kSwitchFrame = 110;
const std::vector<Press> kCommonKeys = {
    {5, kF2},      {65, kUp},    {72, kSpace},  {80, kDown},  {85, kDown},   {90, kDown},       {95, kDown},
    {110, kSpace}, {116, kDown}, {121, kSpace}, {127, kDown}, {132, kSpace}, {225, kRight, 60},
};
constexpr Press kToggle = {102, kRight};
constexpr int kLastFrame = 260;

std::vector<Press> keys;
int gameFrames = -1, lastCounter = INT_MIN;

void Inject(uint8_t dik, bool down) {
    HostEvent event;
    event.kind = HostEventKind::kKey;
    event.dik = dik;
    event.down = down;
    HostInjectEvent(event);
}

// Full screen or window, the window's picture size, whether it is the 400 x 300 picture doubled, and a
// hash of its pixels. The picture's memory is kept for the next frame.
std::string DescribeWindow() {
    static std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!HostReadPicture(libraryState.settings.mainWindow, &pixels, &width, &height)) return "no picture";
    bool doubled = width == 800 && height == 600;
    for (int y = 0; y < height && doubled; y += 2) {
        const uint32_t* row = &pixels[size_t(y) * size_t(width)];
        doubled = std::memcmp(row, row + width, size_t(width) * 4) == 0;
        for (int x = 0; x < width && doubled; x += 2) doubled = row[x] == row[x + 1];
    }
    const std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    const char* scene = FindLiveTask<TitleScreenTask>() != nullptr ? "title " : "area ";
    return std::string(IsFullScreenMode() ? "full " : "window ") + scene + std::to_string(width) + "x" +
           std::to_string(height) + (doubled ? " doubled " : " not doubled ") +
           std::to_string(std::hash<std::string_view>{}(bytes));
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
            EXPECT_NE(started[size_t(f)].find(" 800x600 doubled "), std::string::npos)
                << "frame " << f << ": " << started[size_t(f)];
            if (switched[size_t(f)] == started[size_t(f)]) continue;
            if (++differing == 1)
                first = "frame " + std::to_string(f) + ": " + switched[size_t(f)] + " against " +
                        started[size_t(f)];
        }
        EXPECT_EQ(differing, 0) << first;
        // The switch happened where meant, and the game went on into an area.
        EXPECT_EQ(switched[kSwitchFrame - 1].rfind("window title ", 0), 0u) << switched[kSwitchFrame - 1];
        EXPECT_EQ(switched[kSwitchFrame + 1].rfind("full title ", 0), 0u) << switched[kSwitchFrame + 1];
        EXPECT_EQ(started[kLastFrame - 1].rfind("full area ", 0), 0u) << started[kLastFrame - 1];
    }
}

}  // namespace
