// The fast path for the axis-aligned quads of one draw call. Two triangles that split a rectangle cover
// exactly the pixels whose centres lie in [left, right) x [top, bottom) under the fill rule, and when the
// quad's texture coordinates are affine along the axes every pixel's texel depends on its column or row
// alone (filtered linearly: its two texels and weight along each axis); with exact interpolation these are
// the generic path's values. The rows then run through the kernels of the common states
// (pixel/quad_rows.h), or through the generic per-pixel shading.
#pragma once

#include "platform/d3d9/geometry/rasterizer.h"
#include "platform/d3d9/pixel/quad_rows.h"

namespace d3d9 {

// What the call's states make of a quad is decided once, when the path is made.
class AxisAlignedQuads {
  public:
    explicit AxisAlignedQuads(const RasterSetup& raster);
    // Draws a pre-transformed axis-aligned quad given by its corners (top left, top right, bottom left,
    // bottom right) when the fast path gives the generic path's pixels; false otherwise.
    bool Draw(const ScreenVertex* corners) const;

  private:
    const RasterSetup& raster_;
    bool usable_ = false;      // no depth test and no pixel shader
    bool untextured_ = false;  // no stage samples a texture
    bool special_ = false;     // one colour, or one texture through a stage of a special kind
    BlendKind blend_ = BlendKind::kGeneric;
    ColorKind color_ = ColorKind::kGeneric;
    AlphaKind alpha_ = AlphaKind::kTexture;
    StageConstant constant_;
};

}  // namespace d3d9
