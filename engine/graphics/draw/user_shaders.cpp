/*
 * Manages user vertex and pixel shaders held as shader handles. Creation checks that the
 * bytecode's end token lies within the given size, builds the device shader object, and then keeps
 * a tracked copy of the code, so ReleaseUserShaderObjects and RecreateUserShaderObjects can drop
 * and rebuild every object. Binding sets the shader through the cached device wrappers and records
 * the bound handle in userShaderBinding, while the SetUser functions only record the next handle
 * and the stage graphics. The delete callback clears every binding slot that names the dying
 * handle before it frees the code and the object.
 */
#include "engine/graphics/draw/user_shaders.h"

#include <cstring>

#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/device/builtin_shader_archives.h"
#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/device_capabilities.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/render_state_cache.h"
#include "engine/graphics/draw/shader_constant_cache.h"
#include "engine/graphics/draw/vertex_batch.h"
#include "engine/graphics/handles/graphic_handles.h"

// Shared binding state: the bound and next handles of each kind and the stage graphics, where 0
// means none.
UserShaderBinding userShaderBinding;

namespace {

// Null when the handle is not a shader, is still loading asynchronously, or is of the other kind
// (1 vertex, 0 pixel).
UserShaderRecord* LookupShader(int handle, int kind) {
    auto* record = static_cast<UserShaderRecord*>(GetTypedHandleData(handle, kHandleTypeShader));
    if (!record || record->header.asyncLoadCount != 0 || record->kind != kind) return nullptr;
    return record;
}

// A constant table is a comment token (opcode 0xFFFE) whose first payload word is "CTAB".
void FindConstantTable(UserShaderRecord* record) {
    // The -1 and 0 defaults stay when no table is found; the scan starts at word 1, past the
    // version token, and stops where words[i + 1] would fall outside the code.
    record->constantTablePosition = -1;
    record->constantTableSize = 0;
    const auto* words = static_cast<const uint32_t*>(record->code);
    const int count = record->codeSize / 4;
    for (int i = 1; i + 1 < count; ++i) {
        if ((words[i] & 0xFFFF) != 0xFFFE) continue;
        const int length = int(words[i] >> 16);
        // The position is the byte offset just past the marker word, and the size leaves that word
        // out: a comment at word 5 of length 10 gives position 28 and size 36; the bound check
        // keeps the whole payload inside the code.
        if (words[i + 1] == 0x42415443 && i + 1 + length <= count) {
            record->constantTablePosition = (i + 2) * 4;
            record->constantTableSize = (length - 1) * 4;
            return;
        }
        // This skips the comment's payload, and the loop's ++i then lands on the token that
        // follows it.
        i += length;
    }
}

int Bind(int handle, int kind, int32_t& bound) {
    UserShaderRecord* record = LookupShader(handle, kind);
    if (!record) return -1;
    // Binding the handle that is already bound is skipped, unless the cache forces every state to
    // be set again.
    if (bound == handle && !renderStateCache.force) return 0;
    if (kind == 1)
        SetCachedVertexShader(static_cast<IDirect3DVertexShader9*>(record->shader));
    else
        SetCachedPixelShader(static_cast<IDirect3DPixelShader9*>(record->shader));
    bound = handle;
    MarkStatesChanged();
    return 0;
}

int SetNext(int handle, int kind, int32_t& next) {
    // A zero or negative handle clears the next choice and is not an error.
    if (handle <= 0) {
        next = 0;
        return 0;
    }
    if (!LookupShader(handle, kind)) return -1;
    next = handle;
    return 0;
}

// The word is copied byte by byte because the code pointer need not be 4-byte aligned.
uint32_t CodeWord(const void* code, int index) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(code) + size_t(index) * 4, 4);
    return word;
}

// Whether the end token of the code is found within its first `size` bytes, walking the instructions by
// their lengths as the device walks them (it is given no size and would read on past it). Before shader
// model 2.0 instruction tokens carry no length: there an instruction runs on over the parameter tokens
// (top bit set) that follow it, and def over its four values.
bool EndsWithin(const void* code, int size) {
    const int count = size / 4;
    // The low half of the version token is the major and minor version, e.g. 0x0200 for 2.0, so
    // this turns on the length fields.
    const bool lengths = (CodeWord(code, 0) & 0xFFFF) >= 0x200;
    for (int at = 1; at < count;) {
        const uint32_t token = CodeWord(code, at);
        if (token == 0x0000FFFF) return true;
        if ((token & 0xFFFF) == 0xFFFE) {  // comment
            // A comment's length in tokens is in bits 16 to 30, and the token itself adds one
            // more.
            at += 1 + int((token >> 16) & 0x7FFF);
        } else if (lengths) {
            // From 2.0 on, bits 24 to 27 give the number of tokens that follow the instruction
            // token.
            at += 1 + int((token >> 24) & 0xF);
        } else if ((token & 0xFFFF) == 0x51) {  // def
            // The def opcode, its destination register and its four values make six tokens.
            at += 6;
        } else {
            // Any other pre-2.0 instruction: the opcode is stepped over, then every following
            // token whose top bit is set.
            for (++at; at < count && (CodeWord(code, at) & 0x80000000u); ++at) {
            }
        }
    }
    // The size ran out before an end token was found, so the code is rejected.
    return false;
}

HRESULT MakeShaderObject(UserShaderRecord* record, const void* code) {
    if (record->kind == 1) {
        IDirect3DVertexShader9* shader = nullptr;
        const HRESULT hr = DeviceCreateVertexShader(static_cast<const DWORD*>(code), &shader);
        record->shader = shader;
        return hr;
    }
    IDirect3DPixelShader9* shader = nullptr;
    const HRESULT hr = DeviceCreatePixelShader(static_cast<const DWORD*>(code), &shader);
    record->shader = shader;
    return hr;
}

}  // namespace

void ResetUserShaderBinding() {
    userShaderBinding = {};
}

// The device is unbound only when a device exists, but the binding fields are cleared either way,
// so no later draw uses the dead handle.
int UserShaderDeleteCallback(HandleHeader* data) {
    auto* record = reinterpret_cast<UserShaderRecord*>(data);
    const int handle = int(data->handle);
    if (userShaderBinding.vertexShader == handle) {
        if (HasD3DDevice()) SetCachedVertexShader(nullptr);
        userShaderBinding.vertexShader = 0;
    }
    if (userShaderBinding.pixelShader == handle) {
        if (HasD3DDevice()) SetCachedPixelShader(nullptr);
        userShaderBinding.pixelShader = 0;
        // The next draw sets its stages up again, for the library's own shader.
        renderStateCache.stageSetup.dirty = 1;
    }
    if (userShaderBinding.nextVertexShader == handle) userShaderBinding.nextVertexShader = 0;
    if (userShaderBinding.nextPixelShader == handle) userShaderBinding.nextPixelShader = 0;
    TrackedFree(record->code);
    record->code = nullptr;
    if (record->shader) ReleaseComObject(record->shader);
    record->shader = nullptr;
    return 0;
}

// Model 0 only when both versions are below 2.0, and 300 only when both reach 3.0; a 1.1 vertex
// version with a 3.0 pixel version gives 200.
int ShaderModelFromVersions(uint32_t vertexVersion, uint32_t pixelVersion) {
    const uint32_t vs = vertexVersion & 0xFFFF, ps = pixelVersion & 0xFFFF;
    if (vs < 0x200 && ps < 0x200) return 0;
    if (vs < 0x300 || ps < 0x300) return 200;
    return 300;
}

int GetShaderModel() {
    if (!HasD3DDevice() || !GetProgrammableShaderFlag()) return 0;
    return ShaderModelFromVersions(DeviceCaps.VertexShaderVersion, DeviceCaps.PixelShaderVersion);
}

// The size must be at least 8 bytes (a version token and an end token) and whole words; any
// nonzero kind makes a vertex shader.
int CreateUserShader(int kind, const void* code, int size, int asyncFlag, int relaxed) {
    (void)asyncFlag;
    (void)relaxed;
    if (!HasD3DDevice() || !GetProgrammableShaderFlag()) return -1;
    if (code == nullptr || size < 8 || size % 4 != 0 || !EndsWithin(code, size)) return -1;
    const int handle = AddHandle(kHandleTypeShader, -1);
    if (handle < 0) return -1;
    auto* record = static_cast<UserShaderRecord*>(GetHandleData(handle));
    record->kind = kind ? 1 : 0;
    if (MakeShaderObject(record, code) != D3D_OK) {
        if (record->kind == 1) LogText("頂点シェーダーの作成に失敗しました\n");
        DeleteHandle(handle);
        return -1;
    }
    // The code is kept only once the object exists, so RecreateUserShaderObjects can rebuild the
    // object from it later.
    record->code = TrackedAlloc(size_t(size), __FILE__, __LINE__);
    if (!record->code) {
        LogText("メモリの確保に失敗しました");
        DeleteHandle(handle);
        return -1;
    }
    std::memcpy(record->code, code, size_t(size));
    record->codeSize = size;
    FindConstantTable(record);
    return handle;
}

int ReleaseUserShaderObjects() {
    ForEachHandle<UserShaderRecord>(kHandleTypeShader, [](UserShaderRecord* record) {
        if (record->shader) ReleaseComObject(record->shader);
        record->shader = nullptr;
    });
    return 0;
}

int RecreateUserShaderObjects() {
    if (!HasD3DDevice()) return 0;
    ForEachHandle<UserShaderRecord>(kHandleTypeShader, [](UserShaderRecord* record) {
        // Only records that lost their object but still hold code are rebuilt, each from its own
        // stored copy.
        if (!record->shader && record->code) MakeShaderObject(record, record->code);
    });
    return 0;
}

int CreatePixelShaderFromArchive(const char* fileName) {
    if (!HasD3DDevice() || !GetProgrammableShaderFlag() || fileName == nullptr) return -1;
    int size = 0;
    const void* code = FindBuiltinShaderFile(fileName, &size);
    if (!code) return -1;
    // Archive shaders are always created as pixel shaders.
    return CreateUserShader(0, code, size, 0, 0);
}

int BindUserVertexShader(int handle) {
    return Bind(handle, 1, userShaderBinding.vertexShader);
}
int BindUserPixelShader(int handle) {
    const int result = Bind(handle, 0, userShaderBinding.pixelShader);
    // The flag is also set when the handle was already bound and Bind returned 0 early.
    if (result == 0) renderStateCache.pixelShaderChoiceChanged = 1;
    return result;
}
int SetUserVertexShader(int handle) {
    return SetNext(handle, 1, userShaderBinding.nextVertexShader);
}
int SetUserPixelShader(int handle) {
    return SetNext(handle, 0, userShaderBinding.nextPixelShader);
}

int SetUserShaderTexture(int stage, int graphic) {
    if (stage < 0 || stage >= kUserShaderStageCount) return -1;
    // A graphic of -1 clears the stage; any other value must name a live graphic, otherwise -1 is
    // returned and the stage keeps its old graphic.
    if (graphic == -1) {
        userShaderBinding.stageGraphics[stage] = 0;
        return 0;
    }
    if (!LookupGraphic(graphic, 0)) return -1;
    userShaderBinding.stageGraphics[stage] = graphic;
    return 0;
}

int SaveUserShaderBinding(SavedUserShaderBinding* saved) {
    // The next choices are saved, not the bound shaders, together with the constant cache's active
    // mask.
    saved->vertexShader = userShaderBinding.nextVertexShader;
    saved->pixelShader = userShaderBinding.nextPixelShader;
    saved->activeSetMask = shaderConstantCache.activeMask;
    std::memcpy(saved->stageGraphics, userShaderBinding.stageGraphics, sizeof saved->stageGraphics);
    return 0;
}

int RestoreUserShaderBinding(const SavedUserShaderBinding* saved) {
    SetUserVertexShader(saved->vertexShader);
    SetUserPixelShader(saved->pixelShader);
    for (int s = 0; s < kUserShaderStageCount; ++s)
        SetUserShaderTexture(s, saved->stageGraphics[s] ? saved->stageGraphics[s] : -1);
    return 0;
}
