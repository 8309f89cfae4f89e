// From the application's vertices to screen vertices: the fixed-function transform and lighting, clipping
// against the near and far planes and the viewport mapping.
#pragma once

#include <vector>

#include "platform/d3d9/geometry/rasterizer.h"
#include "platform/d3d9/geometry/vertex_layout.h"

namespace d3d9 {

// A vertex after the vertex stage: clip-space position (or screen position when pre-transformed).
struct ProcessedVertex {
    double x = 0, y = 0, z = 0, w = 1;
    Color diffuse, specular;
    float u[kStageCount] = {}, v[kStageCount] = {};
    float r[kStageCount] = {}, q[kStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};  // what a vertex shader writes
};

// What the fixed-function vertex stage does in a draw, compiled from the device's states once a draw.
struct VertexSetup {
    double world_view[4][4] = {};
    double world_view_projection[4][4] = {};
    D3DMATRIX view{};  // lights are given in world space
    bool lighting = false;
    bool normalize_normals = false;
    bool color_vertex = false;  // D3DRS_COLORVERTEX: the material sources below may name vertex colours
    DWORD diffuse_source = D3DMCS_COLOR1, ambient_source = D3DMCS_MATERIAL, emissive_source = D3DMCS_MATERIAL;
    Color ambient;  // D3DRS_AMBIENT
    D3DMATERIAL9 material{};
    std::vector<D3DLIGHT9> lights;  // the enabled ones, by index
    // The texture transforms: of the stages that have one, the coordinate set and the matrix.
    int transform_count = 0;
    int transform_set[kStageCount] = {};
    D3DMATRIX transform[kStageCount] = {};
    D3DVIEWPORT9 viewport{};
};

// A bound vertex shader as the vertex stage sees it (shader/vertex_shading.h is one): it takes the place
// of the fixed-function transform and lighting.
class VertexShading {
  public:
    // The processed vertices of the `count` vertices (1 to kShaderLanes) at vertices[0..count), shaded in
    // one run.
    virtual void ShadeVertices(const uint8_t* const* vertices, int count, ProcessedVertex* out) = 0;

  protected:
    ~VertexShading() = default;
};

class VertexProcessor {
  public:
    VertexProcessor(const VertexSetup& setup, const VertexLayout& layout);
    ProcessedVertex Process(const uint8_t* vertex) const;
    // A pre-transformed vertex as Process and PretransformedToScreen together give it, written over `out`
    // (a default screen vertex, whose coordinate sets past the layout's stay 0).
    void ProcessToScreen(const uint8_t* vertex, ScreenVertex* out) const;
    // Clip-space polygon to screen vertices (near and far planes, then the viewport mapping).
    std::vector<ScreenVertex> ToScreen(std::vector<ProcessedVertex> polygon) const;
    // A pre-transformed vertex as it reaches the screen.
    static ScreenVertex PretransformedToScreen(const ProcessedVertex& vertex);
    bool pretransformed() const { return layout_.pretransformed; }

  private:
    Color Light(const double position[3], const double normal[3], Color diffuse, Color specular,
                Color* out_specular) const;
    // The vertex's colours and texture coordinates (after the texture transforms); u and v by set.
    void ReadAttributes(const uint8_t* vertex, Color* diffuse, Color* specular, float* u, float* v) const;

    const VertexSetup& setup_;
    VertexLayout layout_;
};

}  // namespace d3d9
