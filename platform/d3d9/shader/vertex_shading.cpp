/*
 * Runs a vertex shader over a draw's vertices. PrepareVertexShader matches each program input to
 * the first declaration element with the same usage and index, records which output slots hold
 * position, colours and texture coordinates, and loads the machine. ShadeVertices then fills the
 * input slots from the vertex bytes, runs the machine and gathers each vertex's outputs through
 * Outputs, so preparation must come first.
 */
#include "platform/d3d9/shader/vertex_shading.h"

#include <algorithm>

namespace d3d9 {

bool PrepareVertexShader(const ShaderProgram& program, const ShaderConstants& constants,
                         const std::vector<D3DVERTEXELEMENT9>& elements, VertexShaderDraw* d) {
    d->read_count = 0;
    d->size = 0;
    for (const ShaderSemantic& in : program.inputs) {
        VertexShaderDraw::Read read{in.slot, in.mask, -1, 0};
        for (const D3DVERTEXELEMENT9& e : elements) {
            // A stream of 0xFF marks the declaration's end element, which never feeds an input.
            if (e.Stream == 0xFF || e.Usage != in.usage || e.UsageIndex != in.index) continue;
            // Any matching element outside stream 0, or of a type with no known size, fails the
            // whole preparation.
            if (e.Stream != 0 || ElementTypeSize(e.Type) == 0) return false;
            read.offset = e.Offset;
            read.type = e.Type;
            // Keeps the furthest byte any read touches: an element at offset 12 of a 12-byte type
            // makes size at least 24.
            d->size = std::max(d->size, e.Offset + ElementTypeSize(e.Type));
            break;
        }
        // Only the first 16 inputs are kept; any beyond them get no read.
        if (d->read_count < 16) d->reads[d->read_count++] = read;
    }
    d->position_slot = d->color_slots[0] = d->color_slots[1] = kNoSlot;
    std::fill(std::begin(d->texcoord_slots), std::end(d->texcoord_slots), kNoSlot);
    for (const ShaderSemantic& out : program.outputs) {
        if (out.usage == D3DDECLUSAGE_POSITION && out.index == 0) d->position_slot = out.slot;
        if (out.usage == D3DDECLUSAGE_COLOR && out.index < 2) d->color_slots[out.index] = out.slot;
        if (out.usage == D3DDECLUSAGE_TEXCOORD && out.index < kStageCount)
            d->texcoord_slots[out.index] = out.slot;
    }
    d->machine.Load(program, constants, d->samplers);
    return true;
}

void VertexShaderDraw::ShadeVertices(const uint8_t* const* vertices, int count, ProcessedVertex* out) {
    // Lanes past the vertices repeat the last one, so that every lane runs.
    for (int i = 0; i < read_count; ++i) {
        const Read& r = reads[i];
        float v[kShaderLanes][4];
        for (int l = 0; l < kShaderLanes; ++l) {
            // Defaults to (0, 0, 0, 1), so a two-component element leaves z at 0 and w at 1.
            v[l][0] = v[l][1] = v[l][2] = 0, v[l][3] = 1;
            if (r.offset >= 0) ReadElement(vertices[std::min(l, count - 1)] + r.offset, r.type, v[l]);
        }
        // Only the components the program declares are written into its input slot.
        for (int c = 0; c < 4; ++c)
            if (r.mask >> c & 1) machine.Slot(r.slot).c[c] = LaneFloat{v[0][c], v[1][c], v[2][c], v[3][c]};
    }
    machine.Run(kAllLanes);
    // Only the real vertices are copied out; repeated lanes are discarded.
    for (int l = 0; l < count; ++l) out[l] = Outputs(l);
}

ProcessedVertex VertexShaderDraw::Outputs(int lane) {
    // Unwritten outputs read as a vertex without them does: a white diffuse colour, the rest 0.
    auto component = [&](uint16_t slot, int c, float otherwise) {
        return slot == kNoSlot ? otherwise : machine.Slot(slot).c[c][lane];
    };
    ProcessedVertex o;
    o.x = component(position_slot, 0, 0), o.y = component(position_slot, 1, 0);
    o.z = component(position_slot, 2, 0), o.w = component(position_slot, 3, 0);
    auto color = [&](int n, float otherwise) {
        const uint16_t s = color_slots[n];
        return Color{
            RoundedSteps(component(s, 0, otherwise), 255), RoundedSteps(component(s, 1, otherwise), 255),
            RoundedSteps(component(s, 2, otherwise), 255), RoundedSteps(component(s, 3, otherwise), 255)};
    };
    o.diffuse = color(0, 1);
    o.specular = color(1, 0);
    for (int n = 0; n < kStageCount; ++n) {
        const uint16_t s = texcoord_slots[n];
        o.u[n] = component(s, 0, 0), o.v[n] = component(s, 1, 0);
        // q defaults to 1, so an unwritten coordinate set acts as (0, 0, 0, 1).
        o.r[n] = component(s, 2, 0), o.q[n] = component(s, 3, 1);
    }
    return o;
}

}  // namespace d3d9
