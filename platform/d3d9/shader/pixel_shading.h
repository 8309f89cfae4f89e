// A bound pixel shader in a draw: it takes the place of the texture-stage cascade. Triangles are shaded a
// 2x2 quad at a time (the quad's pixels outside the triangle run along to give the gradients), the
// inputs interpolated as the fixed-function path interpolates them (colours rounded to 8 bits and
// saturated, texture coordinates perspective-correct); the colour the program writes goes through the
// alpha test, depth test, blending and the target write as the stages' colour does.
#pragma once

#include <vector>

#include "platform/d3d9/geometry/rasterizer.h"
#include "platform/d3d9/pixel/pixel_write.h"
#include "platform/d3d9/shader/machine.h"

namespace d3d9 {

// Where a pixel-shader input register gets its value from.
struct PixelInput {
    enum Source : uint8_t { kZero, kDiffuse, kSpecular, kCoordinates };
    uint16_t slot;
    uint8_t mask;
    Source source;
    uint8_t set;  // kCoordinates: the vertex's coordinate set
};

struct PixelShaderDraw final : PixelShading {
    void ShadeTriangle(const RasterSetup& r, const TriangleEdges& t) override;
    bool ShadeRectangle(const RasterSetup& r, const ScreenVertex* corners) override;
    void ShadePixel(const RasterSetup& r, int px, int py, const ScreenVertex& a, const ScreenVertex& b,
                    int64_t wa, int64_t wb) override;

    ShaderMachine machine;
    ShaderSampler samplers[16];
    PixelInput inputs[16];
    int input_count = 0;
    uint16_t color_slot = kNoSlot;  // oC0, or the register the program's last instruction copies to it
    bool color_saturated = false;   // the colour read from color_slot saturated, as that copy saturated it
    uint16_t depth_slot = kNoSlot;  // oDepth
    // The render targets the program's colours go to where it writes oC1 to oC3 into set targets or
    // writes no oC0 (BindTargets): each pixel then takes the alpha test (on oC0) and the depth test once,
    // first, and each target is written untested, by its own output, format and write mask; a target
    // whose output the program does not write is left as it is.
    struct ColorTarget {
        uint16_t slot;
        bool saturated;  // the output read saturated (oC0's final copy)
        PixelPipeline pipeline;
    };
    bool tests_first = false;
    ColorTarget targets[4];
    int target_count = 0;
    // Readies the targets of a draw's pipeline, whose target is the plane to be drawn.
    void BindTargets(const PixelPipeline& p);
    // A rectangle's interpolants that change only along x, one quad column after another (kept from draw
    // to draw so that it is not allocated anew).
    std::vector<LaneFloat> columns;
    // A block's quads on their way to the target through WriteQuads (kept from triangle to triangle, so
    // that it is not made anew for each).
    ShadedQuad shaded[kShaderBlockQuads];
};

// Readies the draw's shader: `samplers` set before; `coordinate_set[n]` is the vertex coordinate set
// behind TEXCOORD n.
void PreparePixelShader(const ShaderProgram& program, const ShaderConstants& constants,
                        const int coordinate_set[8], PixelShaderDraw* draw);

}  // namespace d3d9
