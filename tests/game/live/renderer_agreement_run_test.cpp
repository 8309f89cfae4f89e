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
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/screen_settings.h"
#include "game/frame/game_state.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/game/live/live_program.h"
#include "tests/graphics/entries/picture_levels.h"

namespace {

constexpr int kPictureWidth = 400, kPictureHeight = 300;
// A run: the colour depth, the command line ("" for none) and the pump that closes the window.
struct RunCase {
    const char* name;
    int bits;
    const char* commandLine;
    int lastFrame;
};

// What a run sends for each pump of its message loop: the frame, the picture's size (0 before the game
// has its draw target), the adds the frame drew (-1: not counted), how it draws (Direct3D mode and colour
// depth) and the levels, three bytes a pixel.
struct FrameHeader {
    int32_t frame, width, height, adds;
    int32_t direct3D, bits;
};

// Follows the device's blend states through its call trace and counts the quads drawn while they add.
class AddCounter {
  public:
    int TakeFrame() {
        for (const std::string& line : D3D9TakeTrace()) Read(line);
        const int adds = adds_;
        adds_ = 0;
        return adds;
    }

  private:
    // The method's name and its arguments that are numbers (a pointer ends the list).
    static std::string Parse(const std::string& line, std::vector<long long>* args) {
        const size_t open = line.find('('), start = line.find("::") + 2;
        if (open == std::string::npos || start < 2 || start > open) return {};
        std::istringstream in(line.substr(open + 1));
        for (std::string arg; std::getline(in, arg, ',');) {
            char* end = nullptr;
            const long long v = std::strtoll(arg.c_str(), &end, 10);
            if (end == arg.c_str()) break;
            args->push_back(v);
        }
        return line.substr(start, open - start);
    }
    // The primitives a draw call draws: where its primitive count stands among its arguments.
    static int Primitives(const std::string& method, const std::vector<long long>& args) {
        static const std::array<std::pair<const char*, size_t>, 4> kCountAt = {{{"DrawPrimitiveUP", 1},
                                                                                {"DrawPrimitive", 2},
                                                                                {"DrawIndexedPrimitiveUP", 3},
                                                                                {"DrawIndexedPrimitive", 5}}};
        for (const auto& [name, at] : kCountAt)
            if (method == name) return at < args.size() ? int(args[at]) : 0;
        return 0;
    }
    void Read(const std::string& line) {
        std::vector<long long> args;
        const std::string method = Parse(line, &args);
        if (method == "SetRenderState" && args.size() == 2) {
            if (args[0] == D3DRS_ALPHABLENDENABLE) blending_ = args[1] != 0;
            if (args[0] == D3DRS_DESTBLEND) destOne_ = args[1] == D3DBLEND_ONE;
            if (args[0] == D3DRS_BLENDOP) add_ = args[1] == D3DBLENDOP_ADD;
            return;
        }
        // A quad is two triangles.
        if (blending_ && destOne_ && add_) adds_ += (Primitives(method, args) + 1) / 2;
    }
    bool blending_ = false, destOne_ = false, add_ = true;
    int adds_ = 0;
};

struct RunSetup {
    bool direct3D;
    int bits;
    int out;  // the pipe the frames go to
};

RunSetup runSetup;
AddCounter addCounter;

void WriteAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(runSetup.out, p, size);
        if (n <= 0) _exit(103);
        p += n, size -= size_t(n);
    }
}

void SendFrame(int64_t frame) {
    FrameHeader header{int32_t(frame), 0, 0, runSetup.direct3D ? addCounter.TakeFrame() : -1, Direct3DMode,
                       GetColorDepth()};
    static std::vector<uint8_t> levels;  // one frame's, its memory kept for the next
    levels.clear();
    if (drawTarget > 0 && ReadPictureLevelsInto(drawTarget, kPictureWidth, kPictureHeight, &levels))
        header.width = kPictureWidth, header.height = kPictureHeight;
    WriteAll(&header, sizeof header);
    WriteAll(levels.data(), levels.size());
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n, size -= size_t(n);
    }
    return true;
}

struct Frame {
    FrameHeader header{};
    std::vector<uint8_t> levels;
};

bool ReadFrame(int fd, Frame* f) {
    if (!ReadAll(fd, &f->header, sizeof f->header)) return false;
    f->levels.resize(size_t(f->header.width) * size_t(f->header.height) * 3);
    return ReadAll(fd, f->levels.data(), f->levels.size());
}

// The largest difference between two pictures' levels, in steps; a row of the same bytes on both sides is
// passed over at once.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    constexpr size_t kRow = size_t(kPictureWidth) * 3;
    int largest = 0;
    for (size_t at = 0; at < a.size(); at += kRow) {
        const size_t end = std::min(at + kRow, a.size());
        if (std::memcmp(&a[at], &b[at], end - at) == 0) continue;
        for (size_t i = at; i < end; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// The figures of a comparison: frames with a picture on both sides, identical, within one step, beyond
// one step but within the bound, and beyond the bound (with the first few described).
struct Figures {
    int frames = 0, identical = 0, withinOne = 0, withinAdds = 0, beyond = 0;
    int largest = 0;
    std::string faults;
};

class RendererAgreementRunTest : public LiveProgramTest, public ::testing::WithParamInterface<RunCase> {
  protected:
    void SetUp() override {
        LiveProgramTest::SetUp();
        LinkDataPack();
        std::filesystem::create_symlink(std::filesystem::path(KORVALUND_DATAPACK_DIR) / "demo.rep",
                                        Path("demo.rep"));
        std::ofstream(Path("input.txt")) << GetParam().lastFrame << " close\n";
    }

    // Starts the game in a child with its frames going to the returned pipe.
    pid_t Start(bool direct3D, int bits, int* readEnd) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const pid_t child = fork();
        if (child != 0) {
            close(fds[1]);
            *readEnd = fds[0];
            return child;
        }
        close(fds[0]);
        runSetup = {direct3D, bits, fds[1]};
        if (chdir(Path("").c_str()) != 0) _exit(101);
        setenv("KORVALUND_HOST", "headless", 1);
        setenv("KORVALUND_CLOCK", "virtual", 1);
        setenv("KORVALUND_AUDIO", "null", 1);
        setenv("KORVALUND_INPUT", Path("input.txt").c_str(), 1);
        const HostDisplayMode desktop = {1920, 1080, bits, 60};
        HostSetHeadlessDesktopModeForTests(&desktop);
        // The game asks for 16 bits: in a window on a 32-bit desktop the device takes the desktop's 32 and
        // the software renderer keeps 16, unless the device was to be made (the depth then already
        // follows the desktop) and could not be, which leaves the software renderer at 32 bits.
        if (direct3D || bits == 16)
            SetHardwareDrawEnabled(direct3D ? 1 : 0);
        else
            D3D9FailCreation("CreateDevice", -1);
        D3D9SetTraceEnabled(direct3D);
        HostSetPumpObserver(SendFrame);
        std::string line = GetParam().commandLine;
        const int result = WinMain(nullptr, nullptr, line.data(), 1);
        close(fds[1]);
        _exit(result & 0xff);
    }

    Figures Compare(int steps) {
        int device = -1, soft = -1;
        const pid_t a = Start(true, GetParam().bits, &device);
        const pid_t b = Start(false, GetParam().bits, &soft);
        Figures figures;
        Frame d, s;
        int pumps = 0;
        for (;;) {
            const bool gotD = ReadFrame(device, &d), gotS = ReadFrame(soft, &s);
            if (!gotD || !gotS) {
                EXPECT_EQ(gotD, gotS) << "one run ended " << pumps << " pumps in, the other did not";
                break;
            }
            ++pumps;
            EXPECT_EQ(d.header.frame, s.header.frame);
            EXPECT_EQ(d.header.width, s.header.width) << "frame " << d.header.frame;
            const bool asMeant = d.header.direct3D == 1 && s.header.direct3D == 0 &&
                                 d.header.bits == GetParam().bits && s.header.bits == GetParam().bits;
            EXPECT_TRUE(asMeant) << "frame " << d.header.frame << ": Direct3D mode " << d.header.direct3D
                                 << " and " << s.header.direct3D << ", " << d.header.bits << " and "
                                 << s.header.bits << " bits";
            if (!asMeant) break;
            if (d.header.width == 0 || d.levels.size() != s.levels.size()) continue;
            ++figures.frames;
            const int largest = LargestDifference(d.levels, s.levels);
            figures.largest = std::max(figures.largest, largest);
            const int bound = steps + d.header.adds;
            if (largest == 0) {
                ++figures.identical;
            } else if (largest <= 1) {
                ++figures.withinOne;
            } else if (largest <= bound) {
                ++figures.withinAdds;
            } else if (++figures.beyond <= 5) {
                std::ostringstream out;
                out << " frame " << d.header.frame << ": " << largest << " steps apart, " << d.header.adds
                    << " adds;";
                figures.faults += out.str();
            }
        }
        close(device);
        close(soft);
        int statusA = 0, statusB = 0;
        waitpid(a, &statusA, 0);
        waitpid(b, &statusB, 0);
        EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
        EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;
        return figures;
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
