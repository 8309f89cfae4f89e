// A bound vertex shader in a draw: it takes the place of the fixed-function transform and lighting, four
// vertices a run, one a lane. Its inputs are read from the vertex by the elements of the declaration (or
// of the flexible vertex format) whose usage and index match the program's declarations; its position
// goes to clipping, its colours (saturated, on 8 bits) and texture coordinates on to the pixels.
#pragma once

#include <vector>

#include "platform/d3d9/geometry/vertex_layout.h"
#include "platform/d3d9/geometry/vertex_processing.h"
#include "platform/d3d9/shader/machine.h"

namespace d3d9 {

struct VertexShaderDraw final : VertexShading {
    void ShadeVertices(const uint8_t* const* vertices, int count, ProcessedVertex* out) override;

    struct Read {
        uint16_t slot;
        uint8_t mask;
        int offset;  // -1: no element gives it, it reads (0, 0, 0, 1)
        BYTE type;
    };
    ShaderMachine machine;
    ShaderSampler samplers[4];
    Read reads[16];
    int read_count = 0;
    int size = 0;  // bytes read from a vertex
    uint16_t position_slot = kNoSlot;
    uint16_t color_slots[2] = {kNoSlot, kNoSlot};
    uint16_t texcoord_slots[kStageCount] = {};

  private:
    // The outputs of the vertex on a lane.
    ProcessedVertex Outputs(int lane);
};

// Readies the draw's shader (`samplers` set before); false when an element of a type the stand-in cannot
// read, or not from stream 0, feeds it.
bool PrepareVertexShader(const ShaderProgram& program, const ShaderConstants& constants,
                         const std::vector<D3DVERTEXELEMENT9>& elements, VertexShaderDraw* draw);

}  // namespace d3d9
