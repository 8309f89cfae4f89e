// Two runs of the real program at once, on the virtual clock: every pump of each run's message loop
// sends the game's 400 x 300 draw target (read as levels in the target's own steps) through a pipe to the
// test, which compares the two runs frame by frame. A pixel may differ by the comparison's steps plus
// one step per add drawn in that frame (each side's add is within a step of the other's, so a stack of
// adds drifts apart by up to a step per copy); the adds are counted from the first run's device call
// trace: the quads drawn while the blend adds the source to the target.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/screen_settings.h"
#include "game/frame/game_state.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/game/live/live_program.h"
#include "tests/graphics/entries/picture_levels.h"

namespace paired_runs {

constexpr int kPictureWidth = 400, kPictureHeight = 300;

// How one run draws: with Direct3D (under the profile's shaders) or the software renderer, at a depth.
struct RunSide {
    bool direct3D;
    int bits;
    D3D9ShaderProfile shaders = D3D9ShaderProfile::kFixed;
};

// What a run sends for each pump of its message loop: the frame, the picture's size (0 before the game
// has its draw target), the adds the frame drew (-1: not counted), how it draws (Direct3D mode, colour
// depth, the library's shader flag) and the levels, three bytes a pixel.
struct FrameHeader {
    int32_t frame, width, height, adds;
    int32_t direct3D, bits, shaders;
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

// The child's side of a run.
struct ChildRun {
    bool countAdds = false;
    int out = -1;  // the pipe the frames go to
    AddCounter adds;
};
inline ChildRun childRun;

inline void WriteAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(childRun.out, p, size);
        if (n <= 0) _exit(103);
        p += n, size -= size_t(n);
    }
}

inline void SendFrame(int64_t frame) {
    FrameHeader header{int32_t(frame),
                       0,
                       0,
                       childRun.countAdds ? childRun.adds.TakeFrame() : -1,
                       Direct3DMode,
                       GetColorDepth(),
                       GetProgrammableShaderFlag()};
    static std::vector<uint8_t> levels;  // one frame's, its memory kept for the next
    levels.clear();
    if (drawTarget > 0 && ReadPictureLevelsInto(drawTarget, kPictureWidth, kPictureHeight, &levels))
        header.width = kPictureWidth, header.height = kPictureHeight;
    WriteAll(&header, sizeof header);
    WriteAll(levels.data(), levels.size());
}

inline bool ReadAll(int fd, void* data, size_t size) {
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

inline bool ReadFrame(int fd, Frame* f) {
    if (!ReadAll(fd, &f->header, sizeof f->header)) return false;
    f->levels.resize(size_t(f->header.width) * size_t(f->header.height) * 3);
    return ReadAll(fd, f->levels.data(), f->levels.size());
}

// The largest difference between two pictures' levels, in steps; a row of the same bytes on both sides is
// passed over at once.
inline int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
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

class PairedFrameRunTest : public LiveProgramTest {
  protected:
    // The data pack and the demo replay in the working folder; the runs close their window at lastFrame.
    void PrepareRuns(int lastFrame) {
        LinkDataPack();
        std::filesystem::create_symlink(std::filesystem::path(KORVALUND_DATAPACK_DIR) / "demo.rep",
                                        Path("demo.rep"));
        std::ofstream(Path("input.txt")) << lastFrame << " close\n";
    }

    // Runs both sides at once with the command line and compares them frame by frame.
    Figures Compare(const RunSide& first, const RunSide& second, const char* commandLine, int steps) {
        int readA = -1, readB = -1;
        const pid_t a = Start(first, true, commandLine, &readA);
        const pid_t b = Start(second, false, commandLine, &readB);
        Figures figures;
        Frame fa, fb;
        int pumps = 0;
        for (;;) {
            const bool gotA = ReadFrame(readA, &fa), gotB = ReadFrame(readB, &fb);
            if (!gotA || !gotB) {
                EXPECT_EQ(gotA, gotB) << "one run ended " << pumps << " pumps in, the other did not";
                break;
            }
            ++pumps;
            EXPECT_EQ(fa.header.frame, fb.header.frame);
            EXPECT_EQ(fa.header.width, fb.header.width) << "frame " << fa.header.frame;
            if (!AsMeant(fa.header, first) || !AsMeant(fb.header, second)) break;
            if (fa.header.width == 0 || fa.levels.size() != fb.levels.size()) continue;
            Count(fa, fb, steps, &figures);
        }
        close(readA);
        close(readB);
        int statusA = 0, statusB = 0;
        waitpid(a, &statusA, 0);
        waitpid(b, &statusB, 0);
        EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
        EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;
        return figures;
    }

  private:
    static bool AsMeant(const FrameHeader& h, const RunSide& side) {
        const bool shaders = side.direct3D && side.shaders != D3D9ShaderProfile::kFixed;
        const bool meant =
            h.direct3D == (side.direct3D ? 1 : 0) && h.bits == side.bits && h.shaders == shaders;
        EXPECT_TRUE(meant) << "frame " << h.frame << ": Direct3D mode " << h.direct3D << ", " << h.bits
                           << " bits, shaders " << h.shaders;
        return meant;
    }

    static void Count(const Frame& a, const Frame& b, int steps, Figures* figures) {
        ++figures->frames;
        const int largest = LargestDifference(a.levels, b.levels);
        figures->largest = std::max(figures->largest, largest);
        const int bound = steps + std::max(a.header.adds, 0);
        if (largest == 0) {
            ++figures->identical;
        } else if (largest <= 1) {
            ++figures->withinOne;
        } else if (largest <= bound) {
            ++figures->withinAdds;
        } else if (++figures->beyond <= 5) {
            std::ostringstream out;
            out << " frame " << a.header.frame << ": " << largest << " steps apart, " << a.header.adds
                << " adds;";
            figures->faults += out.str();
        }
    }

    // Starts the game in a child with its frames going to the returned pipe; the first run's device
    // calls are traced for the adds.
    pid_t Start(const RunSide& side, bool countAdds, const char* commandLine, int* readEnd) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const pid_t child = fork();
        if (child != 0) {
            close(fds[1]);
            *readEnd = fds[0];
            return child;
        }
        close(fds[0]);
        childRun.out = fds[1];
        childRun.countAdds = countAdds && side.direct3D;
        if (chdir(Path("").c_str()) != 0) _exit(101);
        setenv("KORVALUND_HOST", "headless", 1);
        setenv("KORVALUND_CLOCK", "virtual", 1);
        setenv("KORVALUND_AUDIO", "null", 1);
        setenv("KORVALUND_INPUT", Path("input.txt").c_str(), 1);
        const HostDisplayMode desktop = {1920, 1080, side.bits, 60};
        HostSetHeadlessDesktopModeForTests(&desktop);
        D3D9CapabilityProfile profile = D3D9GetCapabilityProfile();
        D3D9ApplyShaderProfile(&profile, side.shaders);
        D3D9SetCapabilityProfile(profile);
        // The game asks for 16 bits: in a window on a 32-bit desktop the device takes the desktop's 32 and
        // the software renderer keeps 16, unless the device was to be made (the depth then already
        // follows the desktop) and could not be, which leaves the software renderer at 32 bits.
        if (side.direct3D || side.bits == 16)
            SetHardwareDrawEnabled(side.direct3D ? 1 : 0);
        else
            D3D9FailCreation("CreateDevice", -1);
        D3D9SetTraceEnabled(childRun.countAdds);
        HostSetPumpObserver(SendFrame);
        std::string line = commandLine;
        const int result = WinMain(nullptr, nullptr, line.data(), 1);
        close(fds[1]);
        _exit(result & 0xff);
    }
};

}  // namespace paired_runs
