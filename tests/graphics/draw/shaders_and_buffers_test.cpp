/*
 * Checks device vertex and index buffers, user shader handles and the full reapplication of cached
 * device states. Before each test the fixture registers the shader, vertex-buffer and index-buffer
 * handle types with their delete callbacks, and it ends them after the test. Buffer tests compare
 * two views of one record. DeviceBytes locks the device buffer read-only, CopyBytes reads the kept
 * copy, and both read elementSize times count bytes. The same record pointer stays valid while its
 * device buffer is released and made again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_recreation.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/draw/device_buffers.h"
#include "tests/graphics/draw/draw_test_support.h"

namespace graphics_test {
namespace {

class ShadersAndBuffersTest : public DrawFixture {
  protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // Each registration passes the record size and the type's limit. An ASSERT here stops the
        // test before its body if a type cannot be registered, because every later call on these
        // handles needs it.
        ASSERT_EQ(RegisterHandleType(kHandleTypeShader, sizeof(UserShaderRecord), kUserShaderLimit, nullptr,
                                     UserShaderDeleteCallback, "シェーダー"),
                  0);
        ASSERT_EQ(RegisterHandleType(kHandleTypeVertexBuffer, sizeof(DeviceBufferRecord), kDeviceBufferLimit,
                                     nullptr, DeviceBufferDeleteCallback, "頂点バッファ"),
                  0);
        ASSERT_EQ(RegisterHandleType(kHandleTypeIndexBuffer, sizeof(DeviceBufferRecord), kDeviceBufferLimit,
                                     nullptr, DeviceBufferDeleteCallback, "インデックスバッファ"),
                  0);
    }
    // Every type registered in SetUp is ended here, before the base fixture's own teardown runs.
    void TearDown() override {
        for (int type : {kHandleTypeShader, kHandleTypeVertexBuffer, kHandleTypeIndexBuffer})
            EndHandleType(type);
        DrawFixture::TearDown();
    }
    static std::vector<uint8_t> DeviceBytes(int handle, int type) {
        auto* record = static_cast<DeviceBufferRecord*>(GetTypedHandleData(handle, type));
        // The element size is widened to size_t first, so the whole product is computed in size_t.
        const size_t bytes = size_t(record->elementSize) * record->count;
        std::vector<uint8_t> out(bytes);
        void* p = nullptr;
        // Vertex and index buffers are separate interface types, each with its own Lock, so the
        // stored pointer is cast according to the handle type.
        if (type == kHandleTypeVertexBuffer) {
            auto* b = static_cast<IDirect3DVertexBuffer9*>(record->buffer);
            // In Direct3D 9, offset 0 with size 0 locks the whole buffer, and D3DLOCK_READONLY
            // leaves the contents as they were.
            EXPECT_EQ(b->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
            std::memcpy(out.data(), p, bytes);
            b->Unlock();
        } else {
            auto* b = static_cast<IDirect3DIndexBuffer9*>(record->buffer);
            EXPECT_EQ(b->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
            std::memcpy(out.data(), p, bytes);
            b->Unlock();
        }
        return out;
    }
    static std::vector<uint8_t> CopyBytes(int handle, int type) {
        auto* record = static_cast<DeviceBufferRecord*>(GetTypedHandleData(handle, type));
        // The kept copy is what a restart rebuilds the device buffer from, and it is filled even
        // when there is no device.
        const auto* p = static_cast<const uint8_t*>(record->copy);
        return std::vector<uint8_t>(p, p + size_t(record->elementSize) * record->count);
    }
};

TEST_F(ShadersAndBuffersTest, UploadsOutsideTheBufferAreRefusedAndAValidRangeReachesBothCopies) {
    MakeDevice(8, 8);
    // Eight-byte elements, four of them, so the buffer and its copy are 32 bytes each.
    const int vb = CreateDeviceVertexBuffer(8, 4);
    // Six indices, which are read back below as 12 bytes, two per index.
    const int ib = CreateDeviceIndexBuffer(6);
    ASSERT_GE(vb, 0);
    ASSERT_GE(ib, 0);
    // Only 17 values are given and the rest are zero; the one accepted write reads just the first
    // 16 bytes.
    const uint8_t data[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    struct Case {
        int first, count, result;
    };
    // Each case is {first, count, expected result} against four elements. A first of -1, 3+2=5 or
    // 4+1=5 running past the end, and a count of -1 are all refused. A count of 0 succeeds but
    // writes nothing, and first 2 with count 2 fills elements 2 and 3, which are bytes 16 to 31.
    const Case cases[] = {{-1, 1, -1}, {3, 2, -1}, {4, 1, -1}, {0, -1, -1}, {0, 0, 0}, {2, 2, 0}};
    for (const Case& c : cases) {
        const auto deviceBefore = DeviceBytes(vb, kHandleTypeVertexBuffer);
        const auto copyBefore = CopyBytes(vb, kHandleTypeVertexBuffer);
        EXPECT_EQ(SetVertexBufferData(c.first, data, c.count, vb), c.result) << c.first << " " << c.count;
        // A refused or zero-count upload must leave both the device buffer and the copy exactly as
        // they were, byte for byte.
        if (c.result != 0 || c.count == 0) {
            EXPECT_EQ(DeviceBytes(vb, kHandleTypeVertexBuffer), deviceBefore);
            EXPECT_EQ(CopyBytes(vb, kHandleTypeVertexBuffer), copyBefore);
        }
    }
    // Only case {2, 2} writes anything. So bytes 0 to 15 keep their initial zeros and bytes 16 to
    // 31 hold data[0..15], both on the device and in the copy.
    std::vector<uint8_t> expected(32, 0);
    std::memcpy(expected.data() + 16, data, 16);
    EXPECT_EQ(DeviceBytes(vb, kHandleTypeVertexBuffer), expected);
    EXPECT_EQ(CopyBytes(vb, kHandleTypeVertexBuffer), expected);

    const uint16_t index[3] = {7, 8, 9};
    // First 4 plus 3 indices reaches 7, past the six, so it is refused. First 3 plus 3 ends
    // exactly at the last index and is accepted.
    EXPECT_EQ(SetIndexBufferData(4, index, 3, ib), -1);
    EXPECT_EQ(SetIndexBufferData(3, index, 3, ib), 0);
    const auto indexBytes = CopyBytes(ib, kHandleTypeIndexBuffer);
    EXPECT_EQ(DeviceBytes(ib, kHandleTypeIndexBuffer), indexBytes);
    uint16_t back[6];
    // Indices 3, 4 and 5 should now hold 7, 8 and 9; indices 0 to 2 are not checked.
    std::memcpy(back, indexBytes.data(), 12);
    EXPECT_EQ(back[3], 7);
    EXPECT_EQ(back[5], 9);
    // Each setter checks the handle's type, so a vertex upload to the index buffer and an index
    // upload to the vertex buffer are both refused.
    EXPECT_EQ(SetVertexBufferData(0, data, 1, ib), -1);
    EXPECT_EQ(SetIndexBufferData(0, index, 1, vb), -1);
}

TEST_F(ShadersAndBuffersTest, ARestartMakesTheDeviceBufferAgainFromTheKeptCopy) {
    MakeDevice(8, 8);
    const int vb = CreateDeviceVertexBuffer(4, 4);
    const uint8_t data[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(SetVertexBufferData(0, data, 4, vb), 0);
    // This record pointer is read again after the recreation, so recreation must refill this same
    // record.
    auto* record = static_cast<DeviceBufferRecord*>(GetTypedHandleData(vb, kHandleTypeVertexBuffer));
    // Releasing the device buffer by hand and nulling the pointer leaves the kept copy as the only
    // source of the data.
    record->buffer->Release();
    record->buffer = nullptr;
    // Recreating the vertex-buffer type makes a new device buffer and fills it from the copy, so
    // the 16 uploaded bytes come back.
    EXPECT_EQ(RecreateDeviceBufferObjects(kHandleTypeVertexBuffer), 0);
    ASSERT_NE(record->buffer, nullptr);
    EXPECT_EQ(DeviceBytes(vb, kHandleTypeVertexBuffer), std::vector<uint8_t>(data, data + 16));
    // After deletion, looking up the handle's data gives null.
    EXPECT_EQ(DeleteHandle(vb), 0);
    EXPECT_EQ(GetHandleData(vb), nullptr);
}

// Buffers come back after a restart only where the device processes vertices itself.
TEST_F(ShadersAndBuffersTest, RestartRecreatesBuffersOnlyWithHardwareVerticesOrShaderTwo) {
    // hardware and shader2 are written into deviceCreationSettings and deviceCapabilityFlags.
    // remade says whether RecreateDeviceBuffers should rebuild both buffers.
    struct Case {
        int hardware, shader2;
        bool remade;
    };
    // Only the case with both switches at 0 leaves the buffers released; either switch on its own
    // brings them back.
    for (Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
        MakeDevice(8, 8);
        const int vb = CreateDeviceVertexBuffer(4, 2);
        const int ib = CreateDeviceIndexBuffer(3);
        const uint8_t vertices[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // 65535 checks that the top of the 16-bit index range survives the round trip.
        const uint16_t indices[3] = {7, 0, 65535};
        ASSERT_EQ(SetVertexBufferData(0, vertices, 2, vb), 0);
        ASSERT_EQ(SetIndexBufferData(0, indices, 3, ib), 0);
        // Both types are released first so the buffer pointers are null. A non-null pointer
        // afterwards can then only come from RecreateDeviceBuffers.
        EXPECT_EQ(ReleaseDeviceBufferObjects(kHandleTypeVertexBuffer), 0);
        EXPECT_EQ(ReleaseDeviceBufferObjects(kHandleTypeIndexBuffer), 0);
        auto* v = static_cast<DeviceBufferRecord*>(GetTypedHandleData(vb, kHandleTypeVertexBuffer));
        auto* i = static_cast<DeviceBufferRecord*>(GetTypedHandleData(ib, kHandleTypeIndexBuffer));
        ASSERT_EQ(v->buffer, nullptr);
        ASSERT_EQ(i->buffer, nullptr);
        // The switches are set only after the buffers were made and released, so they affect the
        // recreate step and not the first creation.
        deviceCreationSettings.hardwareVertexProcessing = c.hardware;
        deviceCapabilityFlags.vertexShader2 = c.shader2;
        EXPECT_EQ(RecreateDeviceBuffers(), 0);
        EXPECT_EQ(v->buffer != nullptr, c.remade) << c.hardware << c.shader2;
        EXPECT_EQ(i->buffer != nullptr, c.remade) << c.hardware << c.shader2;
        if (c.remade) {
            EXPECT_EQ(DeviceBytes(vb, kHandleTypeVertexBuffer), std::vector<uint8_t>(vertices, vertices + 8));
            // The index bytes are compared with the kept copy rather than with the literal array.
            EXPECT_EQ(DeviceBytes(ib, kHandleTypeIndexBuffer), CopyBytes(ib, kHandleTypeIndexBuffer));
        }
        // Both globals are reset to 0 and the handles and device are dropped, so the next case and
        // later tests start from the same state.
        deviceCreationSettings.hardwareVertexProcessing = 0;
        deviceCapabilityFlags.vertexShader2 = 0;
        DeleteHandle(vb);
        DeleteHandle(ib);
        DropDevice();
    }
}

TEST_F(ShadersAndBuffersTest, WithoutADeviceABufferKeepsOnlyItsCopy) {
    // There is no MakeDevice here. Creation still returns a handle, and the upload returns 0 after
    // filling only the kept copy.
    const int vb = CreateDeviceVertexBuffer(4, 2);
    ASSERT_GE(vb, 0);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SetVertexBufferData(0, data, 2, vb), 0);
    EXPECT_EQ(CopyBytes(vb, kHandleTypeVertexBuffer), std::vector<uint8_t>(data, data + 8));
    // Sizes are checked even without a device: an element size of 0 and a negative index count
    // both give -1.
    EXPECT_EQ(CreateDeviceVertexBuffer(0, 2), -1);
    EXPECT_EQ(CreateDeviceIndexBuffer(-3), -1);
}

TEST_F(ShadersAndBuffersTest, ShaderCreationIsRefusedBeforeAnyDeviceCall) {
    // The profile reports version 2.0 vertex and pixel shaders and is set before the device is
    // made.
    D3D9CapabilityProfile profile;
    profile.vertex_shader_version = D3DVS_VERSION(2, 0);
    profile.pixel_shader_version = D3DPS_VERSION(2, 0);
    D3D9SetCapabilityProfile(profile);
    MakeDevice(8, 8);
    const DWORD code[4] = {0xFFFF0200, 0x0000FFFF, 0, 0};
    // The trace starts just before the three calls, so an empty trace shows that none of the
    // refusals reached the device.
    StartTrace();
    EXPECT_EQ(CreateUserShader(0, code, sizeof code, 0, 0), -1);
    EXPECT_EQ(CreateUserShader(1, code, sizeof code, 0, 0), -1);
    EXPECT_EQ(CreatePixelShaderFromArchive("ps_blend0_type0_igcolor0_igtalpha0.pso"), -1);
    EXPECT_TRUE(TakeTrace().empty());
    // The failed creations leave no shader handle behind, and the shader model stays 0.
    EXPECT_EQ(handleTypes[kHandleTypeShader].count, 0);
    EXPECT_EQ(GetShaderModel(), 0);
}

TEST_F(ShadersAndBuffersTest, ShaderHandlesAreBoundByKindAndUnboundWhenDeleted) {
    MakeDevice(8, 8);
    // Records are added straight into the shader table with AddHandle, skipping creation, so their
    // kind and code can be set by hand.
    const int pixel = AddHandle(kHandleTypeShader, -1);
    const int vertex = AddHandle(kHandleTypeShader, -1);
    auto* p = static_cast<UserShaderRecord*>(GetHandleData(pixel));
    auto* v = static_cast<UserShaderRecord*>(GetHandleData(vertex));
    // The bind calls below treat kind 0 as a pixel shader and kind 1 as a vertex shader.
    p->kind = 0, v->kind = 1;
    // Only the pixel record gets a code block, taken from the tracked allocator.
    p->code = TrackedAlloc(16, __FILE__, __LINE__);
    // Binding a record of the wrong kind is refused with -1.
    EXPECT_EQ(BindUserPixelShader(vertex), -1);
    EXPECT_EQ(BindUserVertexShader(pixel), -1);
    EXPECT_EQ(BindUserPixelShader(pixel), 0);
    EXPECT_EQ(BindUserVertexShader(vertex), 0);
    EXPECT_EQ(userShaderBinding.pixelShader, pixel);
    // SetUserPixelShader makes the same kind check and stores the shader as the next pixel shader.
    EXPECT_EQ(SetUserPixelShader(vertex), -1);
    EXPECT_EQ(SetUserPixelShader(pixel), 0);
    // The saved binding keeps nextPixelShader through the SetUserPixelShader(0) call that clears
    // it.
    SavedUserShaderBinding saved{};
    SaveUserShaderBinding(&saved);
    EXPECT_EQ(SetUserPixelShader(0), 0);
    EXPECT_EQ(userShaderBinding.nextPixelShader, 0);
    RestoreUserShaderBinding(&saved);
    EXPECT_EQ(userShaderBinding.nextPixelShader, pixel);
    // Deleting the pixel shader clears both the current and the next pixel binding, while the
    // vertex binding stays.
    EXPECT_EQ(DeleteHandle(pixel), 0);
    EXPECT_EQ(userShaderBinding.pixelShader, 0);
    EXPECT_EQ(userShaderBinding.nextPixelShader, 0);
    EXPECT_EQ(userShaderBinding.vertexShader, vertex);
}

TEST_F(ShadersAndBuffersTest, UserShaderTexturesTakeSixteenStagesOfValidGraphics) {
    // Stages run from 0 to 15, so 16 and -1 are refused.
    EXPECT_EQ(SetUserShaderTexture(16, -1), -1);
    EXPECT_EQ(SetUserShaderTexture(-1, -1), -1);
    // No graphic is valid while graphics are not built up: a handle is refused, -1 means none.
    EXPECT_EQ(SetUserShaderTexture(3, 0x04010000), -1);
    // A non-zero value is planted first so that clearing with -1 can be seen to write 0.
    userShaderBinding.stageGraphics[3] = 77;
    EXPECT_EQ(SetUserShaderTexture(3, -1), 0);
    EXPECT_EQ(userShaderBinding.stageGraphics[3], 0);
}

TEST_F(ShadersAndBuffersTest, ApplyingAllStatesRewritesTheCacheOverTheDevicesOwnState) {
    MakeDevice(8, 8);
    // These setters fill the cache. The direct device calls that follow overwrite the device
    // without going through the cache.
    SetZEnable(1);
    SetZFunction(D3DCMP_GREATER);
    // The cache's cull mode 2 is read back below as D3DCULL_CW.
    SetCullMode(2);
    SetTextureAddressU(2, D3DTADDRESS_MIRROR);
    SetWorldMatrix(std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}.data());
    Device()->SetRenderState(D3DRS_ZENABLE, 0);
    Device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device()->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    const float junk[16] = {};
    // Zeros are written over registers 94 to 97, hiding whatever the cache had put there.
    Device()->SetVertexShaderConstantF(94, junk, 4);
    // The latch is cleared so that its value after the apply shows the apply itself set it.
    drawStateLatch.statesChanged = 0;
    ApplyAllDeviceStates();
    DWORD v = 0;
    Device()->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 1u);
    Device()->GetRenderState(D3DRS_ZFUNC, &v);
    EXPECT_EQ(v, DWORD(D3DCMP_GREATER));
    Device()->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));
    Device()->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_MIRROR));
    float back[4];
    Device()->GetVertexShaderConstantF(94, back, 1);
    // The fourth component of register 94 reads 7, the value at index 12 of the world matrix set
    // above, so the apply rewrote the shader constants as well.
    EXPECT_EQ(back[3], 7.0f);
    EXPECT_EQ(renderStateCache.force, 0);
    EXPECT_EQ(drawStateLatch.statesChanged, 1);
}

// A draw made outside the cache (the mask screen's combine binds its own textures on stages 0 and 1 and
// switches lighting and fog off) leaves the device unlike the cache: applying all states binds every
// stage's cached texture again and writes every render state the cache knows.
TEST_F(ShadersAndBuffersTest, ApplyingAllStatesPutsBackEveryStagesTextureAndKnownRenderState) {
    MakeDevice(8, 8);
    // Textures 0 and 1 go into the cache, and texture 2 is what the outside draw binds. Seeing
    // texture 2 after the apply would mean a stage was skipped.
    IDirect3DTexture9* textures[3] = {};
    for (IDirect3DTexture9*& t : textures)
        ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    for (int stage = 0; stage < kCachedStageCount; ++stage)
        SetCachedTexture(stage, reinterpret_cast<uintptr_t>(textures[stage % 2]));
    SetLightingEnable(1);
    SetFogEnable(1);
    for (DWORD stage = 0; stage < DWORD(kCachedStageCount); ++stage) Device()->SetTexture(stage, textures[2]);
    Device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    ApplyAllDeviceStates();
    for (int stage = 0; stage < kCachedStageCount; ++stage) {
        IDirect3DBaseTexture9* bound = nullptr;
        // GetTexture adds a reference, which is released below after the check.
        Device()->GetTexture(DWORD(stage), &bound);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bound), renderStateCache.texture[stage]) << "stage " << stage;
        EXPECT_NE(bound, textures[2]) << "stage " << stage;
        if (bound) bound->Release();
    }
    DWORD v = 0;
    Device()->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    Device()->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    // The cache is emptied before the textures are released, so it keeps no pointer to a freed
    // texture.
    for (int stage = 0; stage < kCachedStageCount; ++stage) SetCachedTexture(stage, 0);
    for (IDirect3DTexture9* t : textures) t->Release();
}

}  // namespace
}  // namespace graphics_test
