/*
 * Collects vertices for one DrawPrimitiveUP call. ReserveBatchVertices hands out room in a static
 * buffer chosen by space and kind, and first flushes the batch when the space, kind or primitive
 * type changes or the room would overflow its capacity. FlushVertexBatch draws the buffered
 * vertices at once and rewinds the write pointer. The buffers are prefilled when the program
 * starts, and the FVF last set on the device is remembered to avoid setting it again.
 */
#include "engine/graphics/draw/vertex_batch.h"

#include <cstring>

#include "engine/core/frame/library_init.h"
#include "engine/core/memory/async_load.h"
#include "engine/graphics/device/device_wrappers.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/draw/transforms.h"
#include "engine/graphics/target/split_target_draws.h"

namespace {

// Storage for every buffer but the last, whose pointer is left null.
alignas(16) uint8_t batchStorage[kVertexBatchBufferCount - 1][65536];

// Leftover vertices are dropped: 7 vertices make 2 triangles in a list and 5 in a strip or fan.
int PrimitiveCount(int type, int n) {
    switch (type) {
        case D3DPT_POINTLIST:
            return n;
        case D3DPT_LINELIST:
            return n / 2;
        case D3DPT_LINESTRIP:
            return n - 1;
        case D3DPT_TRIANGLELIST:
            return n / 3;
        default:
            return n - 2;
    }
}

void Restart() {
    vertexBatch.vertexCount = 0;
    vertexBatch.writePointer =
        vertexBatch.buffers[VertexBatchBufferIndex(vertexBatch.space, vertexBatch.kind)];
}

// Runs ResetVertexBatch during static initialization, so the buffers are set up before the first
// reserve.
const bool batchPreset = (ResetVertexBatch(), true);

}  // namespace

VertexBatch vertexBatch;
DeviceVertexFormat deviceVertexFormat;

void ResetVertexBatch() {
    std::memset(batchStorage, 0, sizeof batchStorage);
    for (int i = 0; i < kVertexBatchBufferCount; ++i)
        vertexBatch.buffers[i] = i < kVertexBatchBufferCount - 1 ? batchStorage[i] : nullptr;
    // In the first three buffers, every vertex gets 1.0f at byte 12, and in kind 2 also 0xFF in
    // bytes 20 to 23; ReserveBatchVertices does not clear them again.
    for (int kind = 0; kind < 3; ++kind) {
        const VertexBufferFormat& format = kVertexBufferFormats[kind];
        for (int v = 0; v < format.capacity; ++v) {
            uint8_t* vertex = batchStorage[kind] + v * format.stride;
            const float rhw = 1.0f;
            std::memcpy(vertex + 12, &rhw, 4);
            if (kind == 2) std::memset(vertex + 20, 0xFF, 4);
        }
    }
    vertexBatch.space = 0;
    vertexBatch.kind = 0;
    vertexBatch.primitiveType = D3DPT_TRIANGLELIST;
    deviceVertexFormat = {};
    Restart();
    (void)batchPreset;
}

void ApplyVertexFormat(uint32_t fvf) {
    if (deviceVertexFormat.fvf == fvf) return;
    DeviceSetFVF(fvf);
    deviceVertexFormat.fvf = fvf;
    // The declaration is cleared because setting an FVF replaces it on the device.
    deviceVertexFormat.declaration = nullptr;
}

int FlushVertexBatch(int post) {
    if (post) {
        MainThreadCall call{FlushVertexBatchCompanion, 0, 0};
        return PostRequestToMainThread(&call);
    }
    if (!HasD3DDevice()) return -1;
    // When an end is requested the vertices are dropped without drawing, but the batch is still
    // rewound.
    if (vertexBatch.vertexCount > 0 && !IsEndRequested()) {
        BeginSceneIfNeeded();
        const int index = VertexBatchBufferIndex(vertexBatch.space, vertexBatch.kind);
        const VertexBufferFormat& format = kVertexBufferFormats[index];
        ApplyVertexFormat(format.fvf);
        const bool in3D = vertexBatch.space == 1;
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        // 3D batches are drawn under an identity world transform, and the world matrix from
        // transformState is put back afterwards.
        if (in3D) DeviceSetTransform(D3DTS_WORLD, &identity);
        // A strip or fan of fewer than three vertices holds no primitive: nothing to draw.
        const int primitives = PrimitiveCount(vertexBatch.primitiveType, vertexBatch.vertexCount);
        if (primitives > 0)
            DrawPrimitiveUPOnTarget(D3DPRIMITIVETYPE(vertexBatch.primitiveType), UINT(primitives),
                                    vertexBatch.buffers[index], UINT(format.stride));
        if (in3D) DeviceSetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&transformState.world));
    }
    Restart();
    return 0;
}

int FlushVertexBatchCompanion(MainThreadCall*) {
    return FlushVertexBatch(0);
}

// Null for a bad space or kind, or for a count outside 1 to capacity. With capacity 100, 90
// buffered and 20 asked for, the batch is flushed first and the room starts at the buffer's start.
void* ReserveBatchVertices(int space, int kind, int primitiveType, int count) {
    if (space < 0 || space > 1 || kind < 0 || kind > 2) return nullptr;
    const VertexBufferFormat& format = kVertexBufferFormats[VertexBatchBufferIndex(space, kind)];
    if (count <= 0 || count > format.capacity) return nullptr;
    if (vertexBatch.space != space || vertexBatch.kind != kind ||
        vertexBatch.primitiveType != primitiveType || vertexBatch.vertexCount + count > format.capacity) {
        FlushVertexBatch(0);
        vertexBatch.space = space;
        vertexBatch.kind = kind;
        vertexBatch.primitiveType = primitiveType;
        Restart();
    }
    void* room = vertexBatch.writePointer;
    vertexBatch.writePointer += count * format.stride;
    vertexBatch.vertexCount += count;
    return room;
}
