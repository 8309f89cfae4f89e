// The Direct3D 9 object: adapter queries, format checks, capabilities and device creation, and the
// module's creation exports.
#include <cstdio>
#include <cstring>

#include "platform/d3d9/api/capabilities.h"
#include "platform/d3d9/api/device.h"
#include "platform/d3d9/api/trace.h"
#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/pixel/multisample.h"
#include "platform/host/host.h"

namespace d3d9 {
namespace {

// One adapter with one capability profile, read at construction; ex decides whether QueryInterface
// also answers IDirect3D9Ex. Most methods return D3DERR_INVALIDCALL for any adapter but 0, and the
// checks and creation accept only the HAL device type.
class Direct3D final : public ComObject<IDirect3D9Ex> {
  public:
    explicit Direct3D(bool ex) : profile_(D3D9GetCapabilityProfile()), ex_(ex) {}

    UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                   D3DADAPTER_IDENTIFIER9* id) override {
        Trace("IDirect3D9::GetAdapterIdentifier", adapter, flags, id);
        if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
        // The struct is zeroed first, so the GUID, version and vendor fields read as zero;
        // snprintf truncates each string to its field.
        std::memset(id, 0, sizeof *id);
        std::snprintf(id->Driver, sizeof id->Driver, "korvalund_d3d9");
        std::snprintf(id->Description, sizeof id->Description, "Korvalund software rasteriser");
        std::snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY1");
        id->WHQLLevel = 1;
        return D3D_OK;
    }

    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        Trace("IDirect3D9::GetAdapterModeCount", adapter, format);
        UINT count = 0;
        // The count is always read, but it is reported only for adapter 0 with a display format;
        // anything else answers 0 modes rather than an error.
        DisplayModes(&count);
        return adapter == 0 && IsDisplayFormat(format) ? count : 0;
    }

    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                               D3DDISPLAYMODE* out) override {
        Trace("IDirect3D9::EnumAdapterModes", adapter, format, mode, out);
        UINT count = 0;
        const DisplayModeSize* modes = DisplayModes(&count);
        // mode is a zero-based index, so with 3 modes only 0 to 2 succeed; each mode reports the
        // profile's refresh rate and the format asked for.
        if (adapter != 0 || !out || !IsDisplayFormat(format) || mode >= count) return D3DERR_INVALIDCALL;
        *out = {modes[mode].width, modes[mode].height, profile_.refresh_rate, format};
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        Trace("IDirect3D9::GetAdapterDisplayMode", adapter, mode);
        if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
        *mode = {profile_.desktop_width, profile_.desktop_height, profile_.refresh_rate, DesktopFormat()};
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                DWORD usage, D3DRESOURCETYPE resource,
                                                D3DFORMAT format) override {
        Trace("IDirect3D9::CheckDeviceFormat", adapter, type, adapter_format, usage, resource, format);
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapter_format))
            return D3DERR_INVALIDCALL;
        bool ok;
        // The first matching usage bit decides: depth-stencil before render target before plain
        // texture. D16_LOCKABLE is refused for depth-stencil use, depth formats pass only as
        // surfaces, render targets as surfaces or textures, and block formats never as volume
        // textures.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            ok = format != D3DFMT_D16_LOCKABLE && IsDepthStencilFormat(profile_, format) &&
                 resource == D3DRTYPE_SURFACE;
        else if (usage & D3DUSAGE_RENDERTARGET)
            ok = IsRenderTargetFormat(profile_, format) &&
                 (resource == D3DRTYPE_SURFACE || resource == D3DRTYPE_TEXTURE);
        else
            ok = IsTextureFormat(profile_, format) &&
                 (resource == D3DRTYPE_SURFACE || resource == D3DRTYPE_TEXTURE ||
                  (resource == D3DRTYPE_VOLUMETEXTURE && !IsBlockFormat(format)));
        // A failed format check gives D3DERR_NOTAVAILABLE; only a bad adapter, device type or
        // adapter format gives D3DERR_INVALIDCALL.
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                         BOOL windowed, D3DMULTISAMPLE_TYPE multisample,
                                                         DWORD* quality_levels) override {
        Trace("IDirect3D9::CheckDeviceMultiSampleType", adapter, type, format, windowed, multisample,
              quality_levels);
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        if (!MultisampleOffered(profile_, format, multisample)) return D3DERR_NOTAVAILABLE;
        // Only one quality level is reported, so quality 0 is the only valid one, which Create
        // also insists on; windowed is not consulted.
        if (quality_levels) *quality_levels = 1;
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                     D3DFORMAT target_format,
                                                     D3DFORMAT depth_format) override {
        Trace("IDirect3D9::CheckDepthStencilMatch", adapter, type, adapter_format, target_format,
              depth_format);
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        // adapter_format is not checked, and the two formats are not paired: each only has to be
        // supported on its own.
        return IsDepthStencilFormat(profile_, depth_format) && IsRenderTargetFormat(profile_, target_format)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        Trace("IDirect3D9::GetDeviceCaps", adapter, type, caps);
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
        FillCaps(profile_, caps);
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                           D3DPRESENT_PARAMETERS* params,
                                           IDirect3DDevice9** device) override {
        Trace("IDirect3D9::CreateDevice", adapter, type, focus, behavior, params, device);
        Device* made = nullptr;
        HRESULT hr = Create("CreateDevice", adapter, type, focus, behavior, params, false, &made);
        // Written even on failure; made starts null and Create sets it only on success, so a
        // failed call leaves the caller's pointer null.
        if (device) *device = made;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                             D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* mode,
                                             IDirect3DDevice9Ex** device) override {
        Trace("IDirect3D9Ex::CreateDeviceEx", adapter, type, focus, behavior, params, mode, device);
        // Full-screen Ex creation needs a display mode whose Size matches the structure; a
        // windowed one ignores mode.
        if (params && !params->Windowed && (!mode || mode->Size != sizeof(D3DDISPLAYMODEEX))) {
            if (device) *device = nullptr;
            return D3DERR_INVALIDCALL;
        }
        Device* made = nullptr;
        HRESULT hr = Create("CreateDeviceEx", adapter, type, focus, behavior, params, true, &made);
        if (device) *device = made;
        return hr;
    }

  protected:
    bool IsKnownInterface(REFIID riid) const override {
        // IDirect3D9Ex is answered only by objects made through Direct3DCreate9Ex.
        return riid == IID_IDirect3D9 || (ex_ && riid == IID_IDirect3D9Ex);
    }

  private:
    D3DFORMAT DesktopFormat() const {
        // A profile format wins; otherwise a 16-bit host desktop maps to R5G6B5 and any other
        // depth to X8R8G8B8.
        if (profile_.desktop_format != D3DFMT_UNKNOWN) return profile_.desktop_format;
        return HostDesktopMode().bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    }

    HRESULT Create(const char* method, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                   D3DPRESENT_PARAMETERS* params, bool ex, Device** device) {
        // These checks run before *device is cleared, so a null device pointer is never written;
        // after this line a failure leaves *device null.
        if (!device || !params || adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        *device = nullptr;
        const DWORD vertex_processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING;
        // Exactly one vertex-processing flag must be set: software plus hardware matches none of
        // the three values and fails, as does no flag at all.
        DWORD vp = behavior & vertex_processing;
        if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            vp != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        if (!focus && !params->hDeviceWindow) return D3DERR_INVALIDCALL;
        // At most three back buffers; swap effects past COPY, such as OVERLAY and FLIPEX, are
        // rejected.
        if (params->BackBufferCount > 3 || params->SwapEffect < D3DSWAPEFFECT_DISCARD ||
            params->SwapEffect > D3DSWAPEFFECT_COPY)
            return D3DERR_INVALIDCALL;
        // A multisampled back buffer is discarded at each present and cannot be locked.
        if (params->MultiSampleType != D3DMULTISAMPLE_NONE &&
            (!MultisampleOffered(profile_, params->BackBufferFormat, params->MultiSampleType) ||
             params->MultiSampleQuality != 0 || params->SwapEffect != D3DSWAPEFFECT_DISCARD ||
             (params->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
            return D3DERR_INVALIDCALL;
        // Defaults are filled in on a copy and written back to the caller only once every check
        // has passed, so a failed call leaves params untouched.
        D3DPRESENT_PARAMETERS p = *params;
        if (p.Windowed) {
            if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = DesktopFormat();
            // A windowed device with zero size gets 640 by 480, not the window's client size.
            if (p.BackBufferWidth == 0) p.BackBufferWidth = 640;
            if (p.BackBufferHeight == 0) p.BackBufferHeight = 480;
            if (!IsDisplayFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
        } else if (!IsDisplayFormat(p.BackBufferFormat) || p.BackBufferWidth == 0 ||
                   p.BackBufferHeight == 0) {
            return D3DERR_INVALIDCALL;
        }
        // A back-buffer count of 0 means one.
        if (p.BackBufferCount == 0) p.BackBufferCount = 1;
        if (p.EnableAutoDepthStencil && !IsDepthStencilFormat(profile_, p.AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        // Checked after the windowed defaults, so a width of 0 has already become 640 when the
        // 8192 limit is applied.
        if (p.BackBufferWidth > 8192 || p.BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
        // The host's creation-failure and device-lost switches are asked only once the arguments
        // are valid, so an invalid call still answers D3DERR_INVALIDCALL.
        if (D3D9TakeCreationFailure(method)) return D3DERR_NOTAVAILABLE;
        if (D3D9DeviceLostSwitch()) return D3DERR_DEVICELOST;
        *params = p;
        *device = new Device(p, focus, profile_, ex);
        return D3D_OK;
    }

    D3D9CapabilityProfile profile_;
    bool ex_;
};

}  // namespace
}  // namespace d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version) {
    d3d9::Trace("Direct3DCreate9", sdk_version);
    // Returns null both for a wrong SDK version and for a host-requested creation failure.
    if (sdk_version != D3D_SDK_VERSION || D3D9TakeCreationFailure("Direct3DCreate9")) return nullptr;
    return new d3d9::Direct3D(false);
}

HRESULT WINAPI Direct3DCreate9Ex(UINT sdk_version, IDirect3D9Ex** object) {
    d3d9::Trace("Direct3DCreate9Ex", sdk_version, object);
    // The out pointer is cleared before the other checks, so every later failure leaves it null.
    if (!object) return D3DERR_INVALIDCALL;
    *object = nullptr;
    if (sdk_version != D3D_SDK_VERSION) return D3DERR_INVALIDCALL;
    if (D3D9TakeCreationFailure("Direct3DCreate9Ex")) return D3DERR_NOTAVAILABLE;
    *object = new d3d9::Direct3D(true);
    return D3D_OK;
}
