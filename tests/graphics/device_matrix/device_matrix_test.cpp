// Every graphics operation on every device the stand-in can be: the operations of the table (creation,
// loading, fill, uploads from memory and from a GDI bitmap, draws onto and from a draw target, screen
// copies, every filter kind and a blend filter, read-back, the mask screen, derived graphics) run on
// graphics made fresh, made and then carried through RestartGraphicsKeepMode, and made while a failed
// restart left the library in software and then carried back to the device; under the fixed, sm2 and
// sm3 profiles, with 0, 2 and 4 samples asked of the device and of the draw targets, at 16 and 32 bits.
// Each picture equals the same operation's on fresh graphics in the fixed profile without multisampling,
// or lies within the steps its row states; where the row works its picture out from the graphics drawn, the
// picture is that one too, in every configuration (the fixed profile's own included). The fixed profile
// refuses the device's multisampling (the probe drops it below shader model 2); its draw targets are
// multisampled all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/handles/graphic_handles.h"
#include "engine/graphics/loss/device_restart.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/graphics/device_matrix/matrix_operations.h"
#include "tests/graphics/entries/started_graphics.h"

namespace device_matrix {
namespace {

// A small screen: every device start presents it, resolving its samples, twice.
constexpr int kScreenWidth = 256, kScreenHeight = 192;

enum class Lifecycle { kFresh, kRestarted, kMadeInSoftware };

const char* Name(Lifecycle l) {
    return l == Lifecycle::kFresh       ? "fresh"
           : l == Lifecycle::kRestarted ? "after a restart"
                                        : "made in software";
}
const char* Name(D3D9ShaderProfile shaders) {
    return shaders == D3D9ShaderProfile::kFixed ? "fixed"
           : shaders == D3D9ShaderProfile::kSm2 ? "sm2"
                                                : "sm3";
}

struct Config {
    D3D9ShaderProfile shaders;
    int bits;
};

// Every operation's picture, in table order.
using Pictures = std::vector<Picture>;

class DeviceMatrix : public entries_test::StartedGraphics, public ::testing::WithParamInterface<Config> {
  protected:
    void TearDown() override {
        D3D9SetDeviceLost(false);
        StartedGraphics::TearDown();
    }

    // Graphics on a device of the profile, the device and the draw targets asking for the samples.
    void StartDevice(D3D9ShaderProfile shaders, int samples) {
        StartOnProfile(shaders, samples, samples, GetParam().bits, kScreenWidth, kScreenHeight);
    }

    // What the device took of the samples: the screen's multisampling only with shaders, the draw
    // targets' in every profile.
    static void ExpectSamplesTaken(D3D9ShaderProfile shaders, int samples, const MatrixGraphics& g) {
        const int screen = shaders == D3D9ShaderProfile::kFixed ? 0 : samples;
        EXPECT_EQ(deviceCreationSettings.multiSampleType, screen);
        D3DSURFACE_DESC desc{};
        BackBufferSurface->GetDesc(&desc);
        EXPECT_EQ(int(desc.MultiSampleType), screen);
        const GraphicEntry* target = LookupGraphic(g.target, 0);
        ASSERT_NE(target, nullptr);
        ASSERT_GT(target->block->textureCount, 0);
        IDirect3DSurface9* multisample = target->block->tiles[0].multisampleSurface;
        EXPECT_EQ(multisample != nullptr, samples != 0);
        if (multisample == nullptr) return;
        multisample->GetDesc(&desc);
        EXPECT_EQ(int(desc.MultiSampleType), samples);
    }

    // The picture without its alpha: the draw targets' formats have none (their fourth byte is whatever the
    // last write left), and the graphics a picture is worked out from may have another.
    static Picture Opaque(Picture picture) {
        for (uint32_t& p : picture) p |= 0xFF000000u;
        return picture;
    }

    static void Restart(int direct3DMode) {
        ASSERT_EQ(RestartGraphicsKeepMode(), 0);
        ASSERT_EQ(Direct3DMode, direct3DMode);
    }

    // The operations on graphics brought through the lifecycle, each from the default blend.
    Pictures RunLifecycle(Lifecycle lifecycle, D3D9ShaderProfile shaders, int samples) {
        if (lifecycle == Lifecycle::kMadeInSoftware) {
            D3D9SetDeviceLost(true);
            Restart(0);
        }
        const MatrixGraphics g = MakeMatrixGraphics();
        if (lifecycle != Lifecycle::kFresh) {
            D3D9SetDeviceLost(false);
            Restart(1);
        }
        ExpectSamplesTaken(shaders, samples, g);
        EXPECT_EQ(GetProgrammableShaderFlag(), shaders == D3D9ShaderProfile::kFixed ? 0 : 1);
        Pictures pictures;
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(op.name);
            SetBlend(kBlendNone, 0);
            pictures.push_back(op.run(g));
            EXPECT_FALSE(pictures.back().empty()) << "the picture could not be read";
            // At 16 bits the levels a picture is worked out from (asked for, or of graphics that keep 8 bits
            // a channel) fall on the target's steps: one step either way.
            const int steps = std::max(op.expectedSteps, GetParam().bits == 16 ? 1 : 0);
            if (op.expected) {
                EXPECT_TRUE(Within(Opaque(pictures.back()), Opaque(op.expected(g)), steps, GetParam().bits))
                    << "against the picture worked out";
            }
        }
        FreeMatrixGraphics(g);
        return pictures;
    }

    // The 8-bit level as a step of a channel of the draw target's format: R5G6B5 at 16 bits (blue, green,
    // red, alpha from the lowest byte), 8 bits a channel at 32.
    static int Step(int level, int channel, int bits) {
        const int width = bits == 32 || channel == 3 ? 8 : channel == 1 ? 6 : 5;
        return (level * ((1 << width) - 1) + 127) / 255;
    }
    // The first pixel unlike the reference's, described: with steps 0 a pixel not the same, else a
    // channel more than that many steps of the draw target's format from the reference's.
    static ::testing::AssertionResult Within(const Picture& picture, const Picture& reference, int steps,
                                             int bits) {
        if (picture.size() != reference.size())
            return ::testing::AssertionFailure() << picture.size() << " pixels against " << reference.size();
        for (size_t i = 0; i < picture.size(); ++i)
            for (int channel = 0; channel < 4; ++channel) {
                const int a = int(picture[i] >> (8 * channel) & 255),
                          b = int(reference[i] >> (8 * channel) & 255);
                if (a == b ||
                    (steps > 0 && std::abs(Step(a, channel, bits) - Step(b, channel, bits)) <= steps))
                    continue;
                std::ostringstream out;
                out << "pixel " << i << ": " << std::hex << picture[i] << " against " << reference[i];
                return ::testing::AssertionFailure() << out.str();
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(DeviceMatrix, EveryOperationGivesTheFixedProfilesPicture) {
    const Config c = GetParam();
    const std::vector<Operation> operations = Operations();
    Pictures reference;
    if (c.shaders != D3D9ShaderProfile::kFixed) {
        StartDevice(D3D9ShaderProfile::kFixed, 0);
        reference = RunLifecycle(Lifecycle::kFresh, D3D9ShaderProfile::kFixed, 0);
        Stop();
    }
    for (int samples : {0, 2, 4}) {
        StartDevice(c.shaders, samples);
        for (Lifecycle lifecycle : {Lifecycle::kFresh, Lifecycle::kRestarted, Lifecycle::kMadeInSoftware}) {
            const std::string config = std::string(Name(c.shaders)) + ", " + std::to_string(samples) +
                                       " samples, " + std::to_string(c.bits) + " bits, " + Name(lifecycle);
            SCOPED_TRACE(config);
            const Pictures pictures = RunLifecycle(lifecycle, c.shaders, samples);
            if (reference.empty()) reference = pictures;
            ASSERT_EQ(pictures.size(), operations.size());
            for (size_t i = 0; i < operations.size(); ++i)
                EXPECT_TRUE(Within(pictures[i], reference[i], operations[i].steps, c.bits))
                    << operations[i].name;
        }
        Stop();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DeviceMatrix,
    ::testing::Values(Config{D3D9ShaderProfile::kFixed, 32}, Config{D3D9ShaderProfile::kSm2, 32},
                      Config{D3D9ShaderProfile::kSm3, 32}, Config{D3D9ShaderProfile::kFixed, 16},
                      Config{D3D9ShaderProfile::kSm2, 16}, Config{D3D9ShaderProfile::kSm3, 16}),
    [](const ::testing::TestParamInfo<Config>& info) {
        return std::string(Name(info.param.shaders)) + "_" + std::to_string(info.param.bits) + "Bits";
    });

}  // namespace
}  // namespace device_matrix
