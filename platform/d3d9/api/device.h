// The Direct3D 9 device: resources, states, scenes, clears, copies, draws and presents.
#pragma once

#include <memory>

#include "platform/d3d9/api/com_object.h"
#include "platform/d3d9/api/device_state.h"
#include "platform/d3d9/api/resources.h"
#include "platform/d3d9/api/shader_object.h"
#include "platform/d3d9/d3d9_control.h"

namespace d3d9 {
// Only declared here; Device holds these through std::unique_ptr, so their full definitions must
// be visible wherever Device's destructor is defined, which is why ~Device is not defined inline.
struct PixelShaderDraw;
struct VertexShaderDraw;
}  // namespace d3d9

namespace d3d9 {

// Declared ahead so SwapChain can keep a pointer back to the device before Device is defined.
class Device;

// Device embeds one of these by value as swap_chain_, so a SwapChain lives exactly as long as the
// device it points at. It is not a ComObject, so it gets no reference count from that base.
class SwapChain final : public IDirect3DSwapChain9 {
  public:
    // The pointer is not owned; it stays valid because the device constructs and holds its own
    // chain.
    explicit SwapChain(Device* device) : device_(device) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Unlike Device::Present, this form also takes flags. Device exposes PresentFrame, params()
    // and back_buffer() publicly, which are the data and entry points a chain outside Device can
    // reach.
    HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* dest, HWND window, const void* dirty,
                                      DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                            IDirect3DSurface9** surface) override;
    HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;

  private:
    // Raw back pointer to the enclosing device; it holds no reference on it.
    Device* device_;
};

// Implements IDirect3DDevice9Ex on top of the ComObject base. Non-Ex devices are told apart by
// ex_, not by a separate class.
class Device final : public ComObject<IDirect3DDevice9Ex> {
  public:
    // The present parameters and capability profile are stored by value in params_ and profile_,
    // so the caller's copies may go away after construction. ex is kept in ex_.
    Device(const D3DPRESENT_PARAMETERS& params, HWND focus_window, const D3D9CapabilityProfile& profile,
           bool ex);
    // Defined out of line because the unique_ptr members point at types that are only
    // forward-declared in this header.
    ~Device() override;

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
    // The device has exactly one chain, swap_chain_, so only that single chain can be returned.
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT index, IDirect3DSwapChain9** swap_chain) override;
    // Present has no flags parameter, unlike SwapChain::Present. PresentFrame is the public form
    // taking source, dest and window.
    HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* dest, HWND window,
                                      const void* dirty) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                            IDirect3DSurface9** surface) override;
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                            HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                  IDirect3DVolumeTexture9** texture, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                                 BOOL lockable, IDirect3DSurface9** surface,
                                                 HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                                        BOOL discard, IDirect3DSurface9** surface,
                                                        HANDLE* shared) override;
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect,
                                            IDirect3DSurface9* dest, const POINT* dest_point) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source,
                                            IDirect3DBaseTexture9* dest) override;
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* render_target,
                                                  IDirect3DSurface9* dest) override;
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* source_rect,
                                          IDirect3DSurface9* dest, const RECT* dest_rect,
                                          D3DTEXTUREFILTERTYPE filter) override;
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect,
                                        D3DCOLOR color) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                          D3DPOOL pool, IDirect3DSurface9** surface,
                                                          HANDLE* shared) override;
    // In D3D9, setting render target 0 resets the viewport to cover the new target. ResetViewport
    // gives that rule one place.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    // BeginScene and EndScene must alternate; in_scene_ records which one is due next.
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                    DWORD stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                   DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                   DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) override;
    // Both user-pointer draws take vertex data straight from the caller's memory. The private Draw
    // carries their common arguments.
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                              const void* vertices, UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_vertex,
                                                     UINT vertex_count, UINT primitive_count,
                                                     const void* indices, D3DFORMAT index_format,
                                                     const void* vertices, UINT stride) override;
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                      IDirect3DVertexDeclaration9** declaration) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function,
                                                 IDirect3DVertexShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function,
                                                IDirect3DPixelShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override;
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* latency) override;

    // Public so code outside the class, such as the embedded swap chain, can present without going
    // through the COM Present signatures.
    HRESULT PresentFrame(const RECT* source, const RECT* dest, HWND window);
    const D3DPRESENT_PARAMETERS& params() const { return params_; }
    // Returns the raw device-owned pointer without adding a reference, so callers must not release
    // it.
    Surface* back_buffer() { return back_buffer_; }

  protected:
    // Override the ComObject base uses to decide which interface IDs this object answers to.
    bool IsKnownInterface(REFIID riid) const override;

  private:
    // Common form of the user-pointer draws. A null indices pointer means an unindexed draw;
    // index32 selects 32-bit rather than 16-bit indices, as chosen from D3DFORMAT index_format.
    // vertex_count gives the extent of the vertex data the draw may read.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride,
                 UINT vertex_count, const void* indices, bool index32);
    // UpdateTexture's path for a volume source. The destination still arrives as the base
    // interface, so its actual kind has to be checked inside.
    HRESULT UpdateVolume(const VolumeTexture& source, IDirect3DBaseTexture9* dest);
    // The pixel shader's part of a draw, or null without a pixel shader.
    PixelShaderDraw* PreparePixelShaderDraw(bool vertex_shader);
    // The vertex shader's part, or null when the elements cannot feed it.
    VertexShaderDraw* PrepareVertexShaderDraw(const std::vector<D3DVERTEXELEMENT9>& elements);
    // The texture slot and the states of a sampler (0..15 or a vertex sampler); null for others.
    IDirect3DBaseTexture9** TextureSlot(DWORD sampler);
    DWORD* SamplerStates(DWORD sampler);
    // Const, so the clip rectangle is recomputed from current state on each call rather than
    // cached.
    IntRect DrawClip() const;
    // Render targets 1 to 3 where the bound pixel shader writes oC1 to oC3 and they are set (null
    // elsewhere); false where one of them differs from target 0 in size, or any of them is multisampled,
    // which several targets drawn at once may not be.
    bool MoreTargets(SurfaceStore* more[3]) const;
    // Sets the viewport to match the current render target 0.
    void ResetViewport();

    // Shared ownership, so other holders of the core can keep it alive past the device itself.
    std::shared_ptr<DeviceCore> core_;
    D3D9CapabilityProfile profile_;
    // Returned by reference from params(); it reflects what the constructor was given.
    D3DPRESENT_PARAMETERS params_;
    HWND focus_window_;
    // Set once at construction from the ex argument; it says whether this device was created as an
    // Ex device.
    bool ex_;
    // Holds the settable pipeline state that the Set and Get pairs read and write.
    DeviceState state_;
    Surface* back_buffer_ = nullptr;  // device-owned
    Surface* auto_depth_ = nullptr;   // device-owned
    // Declared after back_buffer_ and auto_depth_; members are initialised in declaration order,
    // so those fields exist before the chain is built.
    SwapChain swap_chain_;
    // Slot 0 is the main target; slots 1 to 3 feed MoreTargets. Unset slots are null.
    Surface* render_targets_[4] = {};
    // The bound depth-stencil surface. It may be auto_depth_ or an application surface, and it may
    // be null.
    Surface* depth_ = nullptr;
    // One slot per pixel sampler, indexed as TextureSlot maps sampler numbers. Null means no
    // texture is bound.
    IDirect3DBaseTexture9* textures_[kSamplerCount] = {};
    // The declaration in use; SetFVF and SetVertexDeclaration both decide the vertex layout
    // through this field and state_.
    VertexDeclaration* declaration_ = nullptr;
    PixelShader* pixel_shader_ = nullptr;
    VertexShader* vertex_shader_ = nullptr;
    // Texture slots for vertex samplers, kept apart from textures_; TextureSlot maps vertex
    // sampler numbers into this array.
    IDirect3DBaseTexture9* vertex_textures_[kVertexSamplerCount] = {};
    int64_t work_left_ = 0;                          // the draw's shader work left (DrawCall::work_left)
    std::unique_ptr<PixelShaderDraw> pixel_draw_;    // made at the first draw with a pixel shader
    std::unique_ptr<VertexShaderDraw> vertex_draw_;  // and with a vertex shader
    // Starts false, so EndScene before any BeginScene can be told apart from a proper pair.
    bool in_scene_ = false;
    // Records the last SetDialogBoxMode value.
    bool dialog_box_mode_ = false;
    // Starts at 3, the usual D3D9Ex default. GetMaximumFrameLatency reports this value, and
    // SetMaximumFrameLatency replaces it.
    UINT frame_latency_ = 3;
};

}  // namespace d3d9
