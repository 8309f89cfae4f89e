// What a draw call makes of the device's states: the fixed-function vertex set-up and the pixel pipeline,
// compiled once a draw, so that the stages read their own set-ups and not the device's states.
#pragma once

#include "platform/d3d9/api/device_state.h"
#include "platform/d3d9/geometry/vertex_processing.h"
#include "platform/d3d9/pixel/pipeline.h"

namespace d3d9 {

VertexSetup CompileVertexSetup(const DeviceState& state);

PixelPipeline CompilePipeline(const DeviceState& state, const StageTexture textures[kStageCount],
                              SurfaceStore* target, SurfaceStore* depth, IntRect clip, bool temp_register,
                              bool blend_op_supported);

}  // namespace d3d9
