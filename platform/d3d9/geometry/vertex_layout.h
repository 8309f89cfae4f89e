// Where a vertex keeps what: the elements of a vertex declaration, or of a flexible vertex format (one
// element list for both), how each element type reads as four floats, and the layout the fixed-function
// stages read (position, normal, colours, coordinate sets).
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/pixel/pipeline.h"

namespace d3d9 {

// The elements a flexible vertex format stands for, in the order they lie in the vertex.
std::vector<D3DVERTEXELEMENT9> ElementsFromFvf(DWORD fvf);
// Whether the elements give screen positions (POSITIONT), which no vertex shader processes.
bool HasScreenPositions(const std::vector<D3DVERTEXELEMENT9>& elements);

// Bytes of an element type; 0 for one the stand-in cannot read.
int ElementTypeSize(BYTE type);
// An element of the type at p as four floats, missing components (0, 0, 0, 1).
void ReadElement(const uint8_t* p, BYTE type, float out[4]);

struct VertexLayout {
    bool valid = false;
    bool pretransformed = false;
    int position = 0;
    int normal = -1, diffuse = -1, specular = -1;
    int tex_count = 0;
    int tex[kStageCount] = {};
    int size = 0;  // bytes the layout reads from each vertex
};

// The layout of a vertex format's vertices, whose size is the whole vertex; valid for positions the stages
// take (untransformed or on the screen) and at most kStageCount sets of two coordinates.
VertexLayout LayoutFromFvf(DWORD fvf);
VertexLayout LayoutFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements);

}  // namespace d3d9
