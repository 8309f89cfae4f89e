// Pools and locks, dirty-region texture updates, reference counts, the lost device, creation failures,
// shader refusal with stored constants, and the call trace.
#include <functional>

#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

// Every test starts with a 32 x 32 device. Later index arithmetic such as px[4 * 32 + 4] and
// picture.width == 32 depends on that size.
class ResourcesTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(32, 32);
    }
};

struct LockCase {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    // Whether LockRect of level 0 is expected to succeed.
    bool lockable;
};

TEST_F(ResourcesTest, TextureLockRulesFollowPoolAndUsage) {
    const LockCase cases[] = {
        {"managed", 0, D3DPOOL_MANAGED, true},
        {"system memory", 0, D3DPOOL_SYSTEMMEM, true},
        {"default", 0, D3DPOOL_DEFAULT, false},
        {"default dynamic", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
        {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false},
    };
    for (const auto& c : cases) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &t, nullptr), D3D_OK)
            << c.name;
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0) == D3D_OK, c.lockable) << c.name;
        if (c.lockable) {
            // A second lock of a level that is already locked is refused, and the unlock after it
            // still succeeds.
            EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << c.name << " locked twice";
            EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        }
        // Checked for every case: at this point no case holds a lock, because non-lockable
        // textures never got one.
        EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL) << c.name << " unlocked when not locked";
        // Its right edge is 17, one past the 16-wide texture.
        RECT outside{8, 8, 17, 12};
        EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL) << c.name;
        t->Release();
    }
    IDirect3DTexture9* t = nullptr;
    // A render-target texture is accepted only in the default pool.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                    nullptr),
              D3DERR_INVALIDCALL);
    // Width 6 is not a whole number of the 4-pixel DXT blocks.
    EXPECT_EQ(device->CreateTexture(6, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL);
    // Wider than the 2048 that MaxTextureWidth reports in ShadersAreRefusedButConstantsAreKept.
    EXPECT_EQ(device->CreateTexture(4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(ResourcesTest, RenderTargetsLockOnlyWhenMadeLockable) {
    IDirect3DSurface9 *locked = nullptr, *plain = nullptr;
    ASSERT_EQ(
        device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &plain, nullptr),
        D3D_OK);
    ASSERT_EQ(
        device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &locked, nullptr),
        D3D_OK);
    D3DLOCKED_RECT lr;
    // Lockable is FALSE for `plain` and TRUE for `locked`, and only that decides the results here.
    EXPECT_EQ(plain->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked->LockRect(&lr, nullptr, 0), D3D_OK);
    locked->UnlockRect();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(
        device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
        D3D_OK);
    // The depth surface is refused as well, with lockable FALSE.
    EXPECT_EQ(depth->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);  // made with a lockable back buffer
    back->UnlockRect();
    back->Release();
    depth->Release();
    plain->Release();
    locked->Release();
}

TEST_F(ResourcesTest, UpdateTextureCopiesOnlyDirtyRegions) {
    IDirect3DTexture9 *sys = nullptr, *dst = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &dst,
                                    nullptr),
              D3D_OK);
    // A lock with flags 0 marks the whole level dirty. D3DLOCK_NO_DIRTY_UPDATE changes the pixels
    // without marking them.
    auto fill = [&](uint32_t v, DWORD flags) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(sys->LockRect(0, &lr, nullptr, flags), D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = v;
        sys->UnlockRect(0);
    };
    // The destination is a default-pool render target, which cannot be locked, so each read copies
    // it into a system-memory surface with GetRenderTargetData. The mask drops the X byte.
    auto read = [&](int x, int y) {
        IDirect3DSurface9 *s = nullptr, *copy = nullptr;
        dst->GetSurfaceLevel(0, &s);
        device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        device->GetRenderTargetData(s, copy);
        D3DLOCKED_RECT lr;
        copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
        uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
        copy->UnlockRect();
        copy->Release();
        s->Release();
        return v & 0xFFFFFF;
    };
    fill(0x111111, 0);
    ASSERT_EQ(device->UpdateTexture(sys, dst), D3D_OK);
    EXPECT_EQ(read(7, 7), 0x111111u);
    // The first UpdateTexture used up the dirty region. This lock adds none, so the next update
    // copies nothing.
    fill(0x222222, D3DLOCK_NO_DIRTY_UPDATE);  // changed but not marked: nothing is copied
    ASSERT_EQ(device->UpdateTexture(sys, dst), D3D_OK);
    EXPECT_EQ(read(7, 7), 0x111111u);
    // Right and bottom are exclusive, so only x 2..3 and y 3..4 are copied: (2, 3) and (3, 4)
    // change, while (4, 4) and (2, 5), just outside, keep 0x111111.
    RECT dirty{2, 3, 4, 5};
    sys->AddDirtyRect(&dirty);
    ASSERT_EQ(device->UpdateTexture(sys, dst), D3D_OK);
    EXPECT_EQ(read(2, 3), 0x222222u);
    EXPECT_EQ(read(3, 4), 0x222222u);
    EXPECT_EQ(read(4, 4), 0x111111u);
    EXPECT_EQ(read(2, 5), 0x111111u);
    // Copying from the default pool into system memory is refused.
    EXPECT_EQ(device->UpdateTexture(dst, sys), D3DERR_INVALIDCALL);
    sys->Release();
    dst->Release();
}

TEST_F(ResourcesTest, ReferenceCountsOfTexturesAndTheirSurfaces) {
    IDirect3DTexture9* t = nullptr;
    // Level count 0 asks for the full chain, 4, 2 and 1, which makes 3 levels.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 3u);
    IDirect3DSurface9* s = nullptr;
    // The count goes from 1 to 2, because the surface holds its texture.
    ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
    EXPECT_EQ(t->AddRef(), 3u);  // the surface holds its texture
    EXPECT_EQ(t->Release(), 2u);
    device->SetTexture(0, t);
    // The surface reports the texture's count: 3 with the device's binding, 2 after its release.
    EXPECT_EQ(s->Release(), 2u);  // the device holds the bound texture
    device->SetTexture(0, nullptr);
    EXPECT_EQ(t->Release(), 0u);
    IDirect3DSwapChain9* chain = nullptr;
    // AddRef returns the count plus one, so `before` is the device's count, and the Release after
    // it restores that count.
    ULONG before = device->AddRef() - 1;
    device->Release();
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    // GetSwapChain adds a device reference, and the chain's Release reports the device's count
    // falling back to `before`.
    EXPECT_EQ(chain->Release(), before);
}

TEST_F(ResourcesTest, LostDeviceDropsDefaultPoolContents) {
    IDirect3DTexture9* managed =
        MakeTexture(2, 2, D3DFMT_X8R8G8B8, {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456});
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(2, 2, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr),
              D3D_OK);
    ASSERT_EQ(device->ColorFill(rt, nullptr, 0xFFABCDEF), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // While lost, the device, its presents and any new device creation all answer DEVICELOST.
    D3D9SetDeviceLost(true);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    IDirect3DDevice9* second = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = TestWindow();
    EXPECT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &second),
        D3DERR_DEVICELOST);
    D3D9SetDeviceLost(false);
    // Once the loss ends, the device reports NOTRESET, and the contents below show what the loss
    // did.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The default-pool render target lost its 0xFFABCDEF fill and reads as zero.
    EXPECT_EQ(*static_cast<uint32_t*>(lr.pBits), 0u);  // dropped
    rt->UnlockRect();
    ASSERT_EQ(managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The texture made by MakeTexture keeps its pixels.
    EXPECT_EQ(*static_cast<uint32_t*>(lr.pBits) & 0xFFFFFF, 0x123456u);  // kept
    managed->UnlockRect(0);
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &second),
        D3D_OK);
    EXPECT_EQ(second->TestCooperativeLevel(), D3D_OK);
    second->Release();
    rt->Release();
    managed->Release();
}

TEST_F(ResourcesTest, CreationFailureSwitches) {
    // As used here, a count of 1 fails only the next call, -1 fails every call and 0 turns the
    // failure off.
    D3D9FailCreation("CreateTexture", 1);
    IDirect3DTexture9* t = nullptr;
    EXPECT_TRUE(FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)));
    // A failed creation leaves nullptr in the out pointer.
    EXPECT_EQ(t, nullptr);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    t->Release();
    D3D9FailCreation("Direct3DCreate9", -1);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    D3D9FailCreation("Direct3DCreate9", 0);
    IDirect3D9* again = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(again, nullptr);
    again->Release();
}

// Pixel memory the system refuses: every creation answers E_OUTOFMEMORY with no object, as a device
// does, and works again once memory is there.
TEST_F(ResourcesTest, PixelMemoryTheSystemRefusesIsOutOfMemory) {
    // Each case wraps one creation call behind the same IUnknown** signature, so one loop can
    // drive them all.
    const struct {
        const char* what;
        std::function<HRESULT(IUnknown**)> create;
    } cases[] = {
        {"texture",
         [this](IUnknown** made) {
             return device->CreateTexture(64, 64, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          reinterpret_cast<IDirect3DTexture9**>(made), nullptr);
         }},
        {"render-target texture",
         [this](IUnknown** made) {
             return device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                          reinterpret_cast<IDirect3DTexture9**>(made), nullptr);
         }},
        {"volume texture",
         [this](IUnknown** made) {
             return device->CreateVolumeTexture(8, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                reinterpret_cast<IDirect3DVolumeTexture9**>(made), nullptr);
         }},
        {"render target",
         [this](IUnknown** made) {
             return device->CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               reinterpret_cast<IDirect3DSurface9**>(made), nullptr);
         }},
        {"depth surface",
         [this](IUnknown** made) {
             return device->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                      reinterpret_cast<IDirect3DSurface9**>(made), nullptr);
         }},
        {"offscreen surface",
         [this](IUnknown** made) {
             return device->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        reinterpret_cast<IDirect3DSurface9**>(made), nullptr);
         }},
        {"vertex buffer",
         [this](IUnknown** made) {
             return device->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED,
                                               reinterpret_cast<IDirect3DVertexBuffer9**>(made), nullptr);
         }},
        {"index buffer",
         [this](IUnknown** made) {
             return device->CreateIndexBuffer(256, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              reinterpret_cast<IDirect3DIndexBuffer9**>(made), nullptr);
         }},
    };
    for (const auto& c : cases) {
        // Starts non-null, so the check below shows that the failing call writes nullptr itself.
        IUnknown* made = reinterpret_cast<IUnknown*>(uintptr_t(1));
        D3D9FailCreation("PixelMemory", -1);
        EXPECT_EQ(c.create(&made), E_OUTOFMEMORY) << c.what;
        EXPECT_EQ(made, nullptr) << c.what;
        D3D9FailCreation("PixelMemory", 0);
        // With the switch off, the same call must succeed, and its object is released.
        ASSERT_EQ(c.create(&made), D3D_OK) << c.what;
        made->Release();
    }
}

TEST_F(ResourcesTest, ShadersAreRefusedButConstantsAreKept) {
    const DWORD code[] = {0xFFFF0200, 0x0000FFFF};
    IDirect3DPixelShader9* ps = nullptr;
    // The shader is refused and `ps` stays null, while the caps below report shader version 0 for
    // both stages.
    EXPECT_TRUE(FAILED(device->CreatePixelShader(code, &ps)));
    EXPECT_EQ(ps, nullptr);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0u);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 254 + 2 ends at 256, and 255 + 2 passes it, so the vertex file holds 256 registers. For
    // pixel shaders, 222 + 2 ends at 224, and 223 + 2 passes it.
    EXPECT_EQ(device->SetVertexShaderConstantF(254, v, 2), D3D_OK);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, v, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(222, v, 2), D3D_OK);
    EXPECT_EQ(device->SetPixelShaderConstantF(223, v, 2), D3DERR_INVALIDCALL);
    float back[8] = {};
    ASSERT_EQ(device->GetVertexShaderConstantF(254, back, 2), D3D_OK);
    // back[7] is the last component of register 255, so v[7] was stored.
    EXPECT_EQ(back[7], 8.0f);
    ASSERT_EQ(device->GetPixelShaderConstantF(222, back, 2), D3D_OK);
    // back[4] is the first component of register 223.
    EXPECT_EQ(back[4], 5.0f);
}

TEST_F(ResourcesTest, TraceRecordsCallsWithArguments) {
    // Each entry holds the interface, the method and the arguments in decimal, with NULL for a
    // null pointer and 1 for the float 1.0.
    D3D9SetTraceEnabled(true);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    device->SetTexture(0, nullptr);
    auto trace = D3D9TakeTrace();
    std::vector<std::string> expected{
        "IDirect3DDevice9::SetRenderState(27, 1)", "IDirect3DDevice9::SetTextureStageState(1, 1, 1)",
        "IDirect3DDevice9::Clear(0, NULL, 1, 4278255360, 1, 0)", "IDirect3DDevice9::SetTexture(0, NULL)"};
    EXPECT_EQ(trace, expected);
    D3D9SetTraceEnabled(false);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The call made with tracing off adds no entry, so the take returns an empty list.
    EXPECT_TRUE(D3D9TakeTrace().empty());
}

TEST_F(ResourcesTest, PresentShowsTheBackBufferRectangles) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    D3DRECT left{0, 0, 16, 32};
    // Clears columns 0..15 to white and leaves 16..31 at 0x102030.
    device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    auto picture = D3D9GetPresentedPicture();
    ASSERT_EQ(picture.width, 32u);
    EXPECT_EQ(picture.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.pixels[31] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(picture.window, TestWindow());
    RECT src{0, 0, 16, 16}, dst{16, 16, 32, 32};
    // The white top-left 16 x 16 block goes to the bottom-right quarter, so pixel (31, 31) turns
    // white.
    ASSERT_EQ(device->Present(&src, &dst, nullptr, nullptr), D3D_OK);
    picture = D3D9GetPresentedPicture();
    EXPECT_EQ(picture.pixels[31 * 32 + 31] & 0xFFFFFF, 0xFFFFFFu);  // the white half moved right
    EXPECT_EQ(picture.pixels[0] & 0xFFFFFF, 0xFFFFFFu);             // the rest kept from the last frame
}

TEST_F(ResourcesTest, ClearIsClippedToTheViewport) {
    // X 4, Y 4, width 8 and height 8 cover columns and rows 4..11.
    D3DVIEWPORT9 vp{4, 4, 8, 8, 0, 1};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    auto px = ReadTarget();
    EXPECT_EQ(px[4 * 32 + 4] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[11 * 32 + 11] & 0xFFFFFF, 0xFFFFFFu);
    // Row 12 lies just below the viewport and row 3 just above, so neither is cleared.
    EXPECT_EQ(px[12 * 32 + 11] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[3 * 32 + 4] & 0xFFFFFF, 0u);
    // 30 + 8 reaches past the 32-wide target.
    D3DVIEWPORT9 too_big{30, 0, 8, 8, 0, 1};
    EXPECT_EQ(device->SetViewport(&too_big), D3DERR_INVALIDCALL);
}

// A clear of the target clears every render target set, each in its own format and within its own size,
// and leaves a surface no longer set as it was.
TEST_F(ResourcesTest, ClearOfTheTargetClearsEveryRenderTargetSet) {
    // The device is made again after the profile is set, so it is created with four simultaneous
    // render targets and shader version 2.0.
    device->Release(), device = nullptr;
    d3d->Release(), d3d = nullptr;
    D3D9CapabilityProfile profile;
    profile.pixel_shader_version = D3DPS_VERSION(2, 0);
    profile.vertex_shader_version = D3DVS_VERSION(2, 0);
    profile.simultaneous_render_targets = 4;
    D3D9SetCapabilityProfile(profile);
    MakeDevice(32, 32);
    struct Target {
        UINT width, height;
        D3DFORMAT format;
        // A8R8G8B8 keeps the 0x80 alpha, and R5G6B5 keeps full red and blue, read back opaque.
        uint32_t cleared;  // the clear colour as the format keeps it
    };
    const Target targets[] = {{32, 32, D3DFMT_A8R8G8B8, 0x80FF00FF},
                              {16, 8, D3DFMT_R5G6B5, 0xFFFF00FF},
                              {32, 32, D3DFMT_X8R8G8B8, 0xFFFF00FF}};
    IDirect3DSurface9* back = nullptr;
    // The back buffer is kept so it can be set as target 0 again at the end.
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    std::vector<IDirect3DTexture9*> textures;
    for (DWORD i = 0; i < std::size(targets); ++i) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(targets[i].width, targets[i].height, 1, D3DUSAGE_RENDERTARGET,
                                        targets[i].format, D3DPOOL_DEFAULT, &t, nullptr),
                  D3D_OK);
        IDirect3DSurface9* s = nullptr;
        t->GetSurfaceLevel(0, &s);
        ASSERT_EQ(device->SetRenderTarget(i, s), D3D_OK);
        s->Release();
        textures.push_back(t);
    }
    // Clears all three targets to 0, so target 2 keeps that value.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // The rectangle clear below reaches only targets 0 and 1.
    ASSERT_EQ(device->SetRenderTarget(2, nullptr), D3D_OK);  // the third is no longer set
    const D3DRECT corner{2, 2, 20, 6};
    device->Clear(1, &corner, D3DCLEAR_TARGET, 0x80FF00FF, 1.0f, 0);
    for (DWORD i = 0; i < std::size(targets); ++i) {
        IDirect3DSurface9* s = nullptr;
        textures[i]->GetSurfaceLevel(0, &s);
        // ReadTarget reads target 0, so each texture is set there in turn.
        ASSERT_EQ(device->SetRenderTarget(0, s), D3D_OK);
        s->Release();
        const std::vector<uint32_t> px = ReadTarget();
        const UINT w = targets[i].width;
        // Target 2 stays at the first clear, where its opaque format turns 0 into 0xFF000000.
        const uint32_t inside = i == 2 ? 0xFF000000u : targets[i].cleared;
        const uint32_t alpha = targets[i].format == D3DFMT_A8R8G8B8 ? 0 : 0xFF000000u;  // opaque formats
        EXPECT_EQ(px[2 * w + 2], inside) << "target " << i;
        // The last column inside the rectangle: column 19 on the 32-wide targets, and column 15 on
        // the 16-wide target, where the clear stops at its edge.
        EXPECT_EQ(px[5 * w + std::min(w, 20u) - 1], inside) << "target " << i;
        // Row 6 lies just below the rectangle, since its bottom is exclusive, and row 1 just
        // above. Both keep the first clear, which reads as 0 in A8R8G8B8 and opaque black
        // otherwise.
        EXPECT_EQ(px[6 * w + 2], alpha) << "target " << i << " below the rectangle";
        EXPECT_EQ(px[1 * w + 2], alpha) << "target " << i << " above the rectangle";
    }
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    for (IDirect3DTexture9* t : textures) t->Release();
}

}  // namespace
}  // namespace d3d9_test
