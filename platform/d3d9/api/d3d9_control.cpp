// The stand-in's switches for tests and hosts, and its call trace.
#include "platform/d3d9/d3d9_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/d3d9/api/device_core.h"
#include "platform/kernel/module_registry.h"

#include "platform/d3d9/api/presented_picture.h"
#include "platform/d3d9/api/trace.h"
#include "platform/d3d9/api/yuv_surface.h"

namespace {

// The environment's choice, read once.
D3D9ShaderProfile ShaderProfileFromEnvironment() {
    // The lambda runs once per process, on the first call, because it initialises a function-local
    // static. Later changes to the environment are not seen, so D3D9ResetControls gets back the
    // same choice as start-up.
    static const D3D9ShaderProfile chosen = [] {
        D3D9ShaderProfile shaders = D3D9ShaderProfile::kFixed;
        const char* value = std::getenv("KORVALUND_D3D_PROFILE");
        // An unset or empty variable keeps kFixed without a message. A non-empty value that
        // D3D9ParseShaderProfile rejects prints the warning and still falls back to kFixed,
        // because a failed parse leaves shaders untouched.
        if (value && *value && !D3D9ParseShaderProfile(value, &shaders))
            std::fprintf(stderr,
                         "korvalund: KORVALUND_D3D_PROFILE=%s is none of fixed, sm2, sm3; using fixed\n",
                         value);
        return shaders;
    }();
    return chosen;
}

// Holds every switch the tests can flip, plus the collected trace lines, and each field is read or
// written only while mutex is held. The initial values here are the same ones D3D9ResetControls
// restores.
struct Controls {
    std::mutex mutex;
    D3D9CapabilityProfile profile = D3D9DefaultCapabilityProfile();
    bool ex_available = false;
    bool device_lost = false;
    uint64_t draw_budget = kD3D9DefaultDrawBudget;
    bool trace_enabled = false;
    bool vertical_blank_jitter = false;
    // Maps a creation method name to its remaining count of forced failures. A negative count is
    // never decremented by D3D9TakeCreationFailure, so that method fails on every call until the
    // entry is cleared.
    std::map<std::string, int> failures;
    std::vector<std::string> trace;
};

// Built on first use as a function-local static, so its construction does not depend on the order
// in which other statics are initialised.
Controls& TheControls() {
    static Controls controls;
    return controls;
}

}  // namespace

void D3D9ApplyShaderProfile(D3D9CapabilityProfile* profile, D3D9ShaderProfile shaders) {
    // kSm3 gives 3 and kSm2 gives 2. For example, kSm2 sets both shader versions to 2.0, while
    // kFixed gives version 0.0 and a single render target.
    const int major = shaders == D3D9ShaderProfile::kSm3 ? 3 : (shaders == D3D9ShaderProfile::kSm2 ? 2 : 0);
    profile->vertex_shader_version = D3DVS_VERSION(major, 0);
    profile->pixel_shader_version = D3DPS_VERSION(major, 0);
    // A pixel shader of either model writes up to four render targets at once (oC0 to oC3).
    profile->simultaneous_render_targets = major > 0 ? 4 : 1;
}

// Compares the name exactly and case-sensitively against the three entries. When nothing matches,
// *shaders keeps its old value and false is returned.
bool D3D9ParseShaderProfile(const char* name, D3D9ShaderProfile* shaders) {
    static const std::pair<const char*, D3D9ShaderProfile> kNames[] = {{"fixed", D3D9ShaderProfile::kFixed},
                                                                       {"sm2", D3D9ShaderProfile::kSm2},
                                                                       {"sm3", D3D9ShaderProfile::kSm3}};
    for (const auto& [text, value] : kNames) {
        if (std::strcmp(name, text) != 0) continue;
        *shaders = value;
        return true;
    }
    return false;
}

// Starts from a default-constructed profile and overrides only the shader versions and the
// render-target count chosen from the environment.
D3D9CapabilityProfile D3D9DefaultCapabilityProfile() {
    D3D9CapabilityProfile profile;
    D3D9ApplyShaderProfile(&profile, ShaderProfileFromEnvironment());
    return profile;
}

void D3D9SetCapabilityProfile(const D3D9CapabilityProfile& profile) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().profile = profile;
}

D3D9CapabilityProfile D3D9GetCapabilityProfile() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().profile;
}

// The flag is stored in its own scope, so the mutex is released before the module registry is
// touched. The Direct3DCreate9Ex export is then marked absent exactly when Ex is switched off.
void D3D9SetExAvailable(bool available) {
    {
        std::lock_guard lock(TheControls().mutex);
        TheControls().ex_available = available;
    }
    EnsurePlatformModulesRegistered();
    SetPlatformExportAbsent("d3d9.dll", "Direct3DCreate9Ex", !available);
}

bool D3D9ExAvailable() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().ex_available;
}

void D3D9SetVerticalBlankJitter(bool jitter) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().vertical_blank_jitter = jitter;
}

bool D3D9VerticalBlankJitter() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().vertical_blank_jitter;
}

// Only turning the switch on loses devices, and that is done after the lock is dropped. Turning it
// off leaves lost devices lost, and Device::TestCooperativeLevel then reports them as not reset
// rather than lost.
void D3D9SetDeviceLost(bool lost) {
    {
        std::lock_guard lock(TheControls().mutex);
        TheControls().device_lost = lost;
    }
    if (lost) d3d9::LoseAllDevices();
}

bool D3D9DeviceLostSwitch() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().device_lost;
}

// A budget of zero is not stored. It means "go back to the default budget".
void D3D9SetDrawBudget(uint64_t instructions) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().draw_budget = instructions ? instructions : kD3D9DefaultDrawBudget;
}

uint64_t D3D9DrawBudget() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().draw_budget;
}

// A count of 0 removes the method's entry. Any other count replaces whatever count that method had
// before.
void D3D9FailCreation(const std::string& method, int count) {
    std::lock_guard lock(TheControls().mutex);
    if (count == 0)
        TheControls().failures.erase(method);
    else
        TheControls().failures[method] = count;
}

// The platform-wide failure switch is checked first. Otherwise a positive count is decremented and
// its entry dropped at zero. For example, a count of 2 makes the next two calls fail and the third
// succeed.
bool D3D9TakeCreationFailure(const char* method) {
    if (IsPlatformCallFailing(method)) return true;
    std::lock_guard lock(TheControls().mutex);
    auto found = TheControls().failures.find(method);
    if (found == TheControls().failures.end()) return false;
    if (found->second > 0 && --found->second == 0) TheControls().failures.erase(found);
    return true;
}

void D3D9SetTraceEnabled(bool enabled) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().trace_enabled = enabled;
}

bool D3D9TraceEnabled() {
    std::lock_guard lock(TheControls().mutex);
    return TheControls().trace_enabled;
}

// Returns all trace lines gathered so far and leaves the list empty in one locked step, so no line
// can be returned twice or lost between the read and the clear.
std::vector<std::string> D3D9TakeTrace() {
    std::lock_guard lock(TheControls().mutex);
    return std::exchange(TheControls().trace, {});
}

void d3d9::AppendTrace(std::string line) {
    std::lock_guard lock(TheControls().mutex);
    TheControls().trace.push_back(std::move(line));
}

D3D9PresentedPicture D3D9GetPresentedPicture() {
    return d3d9::CopyPresentedPicture();
}

void D3D9LookAtPresentedPicture(const std::function<void(const D3D9PresentedPictureView&)>& look) {
    d3d9::LookAtPresentedPicture(look);
}

uint64_t D3D9GetPresentCount() {
    return d3d9::PresentCount();
}

// Puts every field back to its initial value, marks Direct3DCreate9Ex absent again, drops the last
// presented picture and resets the YUV surface formats. The registry and picture steps run after
// the lock is released.
void D3D9ResetControls() {
    {
        std::lock_guard lock(TheControls().mutex);
        TheControls().profile = D3D9DefaultCapabilityProfile();
        TheControls().ex_available = false;
        TheControls().device_lost = false;
        TheControls().draw_budget = kD3D9DefaultDrawBudget;
        TheControls().trace_enabled = false;
        TheControls().vertical_blank_jitter = false;
        TheControls().failures.clear();
        TheControls().trace.clear();
    }
    EnsurePlatformModulesRegistered();
    SetPlatformExportAbsent("d3d9.dll", "Direct3DCreate9Ex", true);
    d3d9::ClearPresentedPicture();
    D3D9ResetYuvSurfaceFormats();
}
