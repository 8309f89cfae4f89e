// Coverage and interpolation of points, lines and triangles in screen space, by Direct3D 9's rules:
// pixel centres on whole coordinates, 8 bits of sub-pixel precision, the top-left fill rule, the line rule
// that leaves out the last pixel, flat shading from the first vertex. Attributes are interpolated exactly
// (integer plane equations), so two triangles that share an affine mapping give the same values.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

struct ScreenVertex {
    double x = 0, y = 0, z = 0, rhw = 1;
    Color diffuse, specular;
    float u[kStageCount] = {}, v[kStageCount] = {};  // by texture coordinate set
    // The third and fourth components of each set, which only shaders read.
    float r[kStageCount] = {}, q[kStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
};

class PixelShading;

struct RasterSetup {
    const PixelPipeline* pipeline = nullptr;
    PixelShading* shading = nullptr;  // a bound pixel shader, which takes the place of the stages
    DWORD cull = D3DCULL_NONE;
    bool flat = false;
    // Where a triangle's coverage is tested, from the pixel centre: a sample position of a multisampled
    // target (its plane is the pipeline's target).
    double sample_x = 0, sample_y = 0;
    bool multisampled = false;
};

// A triangle's fixed-point setup (after culling; its vertices put in the order that makes its area
// positive): vertex k's weight at pixel (px, py) is Edge(k, px << kSubpixelBits, py << kSubpixelBits),
// the three summing to `area`; the pixel is covered when each weight plus its bias is not negative.
struct TriangleEdges {
    const ScreenVertex* v[3];
    int64_t X[3], Y[3];
    int64_t area;
    int64_t ex[3], ey[3], bias[3];
    bool front;   // clockwise on the screen as given (Direct3D's front face)
    IntRect box;  // the pixels to scan, inside the clip
    int64_t Edge(int k, int64_t px, int64_t py) const {
        const int i = (k + 1) % 3;
        return ex[k] * (py - Y[i]) - ey[k] * (px - X[i]);
    }
    // Widens [left, right) by the pixels of row y that the triangle covers (inside the box).
    void WidenRowSpan(int y, int64_t* left, int64_t* right) const;
    // [first[r], end[r]): the pixels the triangle covers in row y + r (r = 0, 1) of the pair at y (even)
    // inside the box; first[r] >= end[r] where it covers none.
    void RowSpans(int y, int64_t* first, int64_t* end) const;
};

// A bound pixel shader as the rasteriser sees it (shader/pixel_shading.h is one): it takes the place of
// the texture-stage cascade for the pixels the rasteriser covers.
class PixelShading {
  public:
    virtual void ShadeTriangle(const RasterSetup& r, const TriangleEdges& t) = 0;
    // A quad given by its corners (top left, top right, bottom left, bottom right) shaded as one
    // rectangle, when it is axis-aligned and its far corner lies on the planes of the other three; false
    // otherwise (it is then drawn as its two triangles).
    virtual bool ShadeRectangle(const RasterSetup& r, const ScreenVertex* corners) = 0;
    // A pixel of a line or point: the attributes of a and b by the weights wa and wb.
    virtual void ShadePixel(const RasterSetup& r, int px, int py, const ScreenVertex& a,
                            const ScreenVertex& b, int64_t wa, int64_t wb) = 0;

  protected:
    ~PixelShading() = default;
};

// False when the triangle draws nothing (culled, empty, or outside the clip).
bool SetupTriangleEdges(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c, TriangleEdges* out);

void RasterizeTriangle(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b,
                       const ScreenVertex& c);
// How many triangles the stages have shaded 2x2 quads at a time on lanes (the others pixel by pixel).
uint64_t QuadShadedTriangleCount();
// Whether those quads may be shaded by code compiled for AVX2 where the processor has it: on unless turned
// off, the same pixels as the SSE2 code that turning it off leaves.
void AllowWideStageQuads(bool allowed);
void RasterizeLine(const RasterSetup& r, const ScreenVertex& a, const ScreenVertex& b);
void RasterizePoint(const RasterSetup& r, const ScreenVertex& a);

// The fixed-point forms the rasteriser and the fast paths share.
constexpr int kSubpixelBits = 8;

// The pixels of a snapped coordinate: the smallest px with px << kSubpixelBits >= fixed, and the largest
// with px << kSubpixelBits <= fixed.
inline int64_t PixelCeil(int64_t fixed) {
    return -((-fixed) >> kSubpixelBits);
}
inline int64_t PixelFloor(int64_t fixed) {
    return fixed >> kSubpixelBits;
}

// A screen coordinate on the sub-pixel grid, rounded as TexelFixed rounds.
inline int64_t SnapCoordinate(double v) {
    return RoundHalfAway(v * (1 << kSubpixelBits));
}

int DepthFixed(double z);  // z x 65535, 8 fraction bits
int64_t FloorDiv(__int128 n, __int128 d);

// The exact affine value at pos of a line through (a_pos, a_tex) and (b_pos, b_tex), rounded down.
inline int64_t InterpolateFloor(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int64_t pos) {
    const int64_t limit = int64_t(1) << 30;
    if (std::abs(a_tex) < limit && std::abs(b_tex) < limit && std::abs(b_pos - pos) < limit &&
        std::abs(pos - a_pos) < limit) {
        int64_t n = a_tex * (b_pos - pos) + b_tex * (pos - a_pos), d = b_pos - a_pos;
        if (d < 0) n = -n, d = -d;
        int64_t q = n / d;
        return (n % d != 0 && n < 0) ? q - 1 : q;
    }
    return FloorDiv(__int128(a_tex) * (b_pos - pos) + __int128(b_tex) * (pos - a_pos), b_pos - a_pos);
}

}  // namespace d3d9
