#include "platform/d3d9/geometry/axis_aligned_quads.h"

#include <algorithm>
#include <vector>

#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/pixel/pixel_write.h"
#include "platform/d3d9/texture/texel_address.h"
#include "platform/d3d9/texture/texel_coordinates.h"

namespace d3d9 {

namespace {

// The texel coordinate (16 fraction bits) of each pixel along one axis, as the generic path interpolates
// it: the exact floor of an affine function of the pixel, stepped from one pixel to the next with a
// quotient and a remainder while the products fit in 64 bits.
void TexelCoordinates(int64_t a_pos, int64_t b_pos, int64_t a_tex, int64_t b_tex, int first, int count,
                      std::vector<int64_t>& out) {
    out.resize(size_t(count));
    if (count == 0) return;
    const int64_t limit = int64_t(1) << 30, step = int64_t(1) << kSubpixelBits;
    const int64_t pos0 = int64_t(first) << kSubpixelBits, pos1 = int64_t(first + count - 1) << kSubpixelBits;
    bool small = std::abs(a_tex) < limit && std::abs(b_tex) < limit;
    for (int64_t pos : {pos0, pos1})
        small = small && std::abs(b_pos - pos) < limit && std::abs(pos - a_pos) < limit;
    if (!small) {
        for (int i = 0; i < count; ++i)
            out[size_t(i)] =
                InterpolateFloor(a_pos, b_pos, a_tex, b_tex, int64_t(first + i) << kSubpixelBits);
        return;
    }
    int64_t n = a_tex * (b_pos - pos0) + b_tex * (pos0 - a_pos), delta = (b_tex - a_tex) * step,
            d = b_pos - a_pos;
    if (d < 0) n = -n, delta = -delta, d = -d;
    auto floor_div = [d](int64_t v, int64_t* rem) {
        int64_t q = v / d, r = v % d;
        if (r < 0) r += d, --q;
        *rem = r;
        return q;
    };
    int64_t r, dr;
    int64_t q = floor_div(n, &r), dq = floor_div(delta, &dr);
    for (int i = 0; i < count; ++i) {
        out[size_t(i)] = q;
        q += dq, r += dr;
        if (r >= d) r -= d, ++q;
    }
}

// Texel index of each pixel along one axis (after addressing), -1 where the border colour shows, chosen as
// the point sampler chooses it.
void TexelIndices(const std::vector<int64_t>& coordinates, int size, DWORD mode, std::vector<int>& out) {
    out.resize(coordinates.size());
    if (out.empty()) return;
    for (size_t i = 0; i < out.size(); ++i) out[i] = int(TexelOf(coordinates[i]));
    // The texels run one way: when the first and the last lie inside the texture, so do all, and the
    // addressing leaves them as they are.
    if (out[0] < 0 || out[0] >= size || out.back() < 0 || out.back() >= size)
        for (int& t : out) t = TexelAddress(mode, t, size);
}

// The bilinear taps of each pixel along one axis.
void BilinearTaps(const std::vector<int64_t>& coordinates, int size, DWORD mode,
                  std::vector<BilinearTap>& out) {
    out.resize(coordinates.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = BilinearTapOf(coordinates[i], mode, size);
}

// The first texels of taps that weigh nothing else (every weight 0), into `out`; false where a weight is not.
bool FirstTexelsOnly(const std::vector<BilinearTap>& taps, std::vector<int>& out) {
    out.resize(taps.size());
    for (size_t i = 0; i < taps.size(); ++i) {
        if (taps[i].weight != 0) return false;
        out[i] = taps[i].first;
    }
    return true;
}

// The quad's corners snapped, and its box of covered pixels within the clip.
struct QuadGeometry {
    int64_t x0, x1, y0, y2;
    IntRect box;
};

// The texels of level 0 a pixel step covers along the faster axis, weighed as the rasteriser weighs each
// of the quad's triangles (u changes along x only and v along y only, and both triangles have the quad's
// gradients).
double TexelsPerPixel(const QuadGeometry& g, const ScreenVertex* q, int set, const SurfaceStore& level0) {
    const int64_t ua = TexelFixed(q[0].u[set], level0.width), ub = TexelFixed(q[1].u[set], level0.width);
    const int64_t va = TexelFixed(q[0].v[set], level0.height), vb = TexelFixed(q[2].v[set], level0.height);
    const int64_t w = g.x1 - g.x0, h = g.y2 - g.y0;
    const double area = std::abs(double(w * h)), one = double(int64_t(1) << kSubpixelBits);
    auto gradient = [&](int64_t along, int64_t across) {
        return std::abs(double(__int128(along) * across) * one / area / 65536.0);
    };
    return std::max(gradient(ub - ua, h), gradient(vb - va, w));
}

// Whether each stage minifies the quad's texture, by the quad's level of detail; false where a stage
// would sample other levels than the draw's (the quad is then left to the rasteriser's triangles).
bool MinifiedOnTheDrawsLevels(const PixelPipeline& p, const ScreenVertex* q, const QuadGeometry& g,
                              bool* minify) {
    for (int s = 0; s < p.stage_count; ++s) {
        const SamplerSetup& sampler = p.stages[s].sampler;
        if (!sampler.texture) continue;
        const SurfaceStore& level0 = sampler.levels ? *sampler.levels[0] : *sampler.texture;
        const StageLevels levels =
            StageLevelsFor(sampler, TexelsPerPixel(g, q, p.stages[s].texcoord_index, level0));
        if (levels.texture != sampler.texture || levels.second) return false;
        minify[s] = levels.minify;
    }
    return true;
}

// The per-fragment shading of a quad whose stages have no special kernel, with the texel coordinates of
// each column and row as the generic path interpolates them.
void ShadeQuadFragments(const PixelPipeline& p, const ScreenVertex* q, const QuadGeometry& g,
                        const bool* minify) {
    const IntRect& box = g.box;
    thread_local std::vector<int64_t> col_u[kStageCount], row_v[kStageCount];
    for (int s = 0; s < p.stage_count; ++s) {
        const SurfaceStore* t = p.stages[s].sampler.texture;
        if (!t) continue;
        int set = p.stages[s].texcoord_index;
        int64_t ua = TexelFixed(q[0].u[set], t->width), ub = TexelFixed(q[1].u[set], t->width);
        int64_t va = TexelFixed(q[0].v[set], t->height), vb = TexelFixed(q[2].v[set], t->height);
        TexelCoordinates(g.x0, g.x1, ua, ub, box.left, box.Width(), col_u[s]);
        TexelCoordinates(g.y0, g.y2, va, vb, box.top, box.Height(), row_v[s]);
    }
    Fragment f;
    f.diffuse = q[0].diffuse;
    f.specular = q[0].specular;
    std::copy(minify, minify + kStageCount, f.minify);
    for (int j = 0; j < box.Height(); ++j)
        for (int i = 0; i < box.Width(); ++i) {
            f.x = box.left + i;
            f.y = box.top + j;
            for (int s = 0; s < p.stage_count; ++s)
                if (p.stages[s].sampler.texture) f.u[s] = col_u[s][size_t(i)], f.v[s] = row_v[s][size_t(j)];
            ShadeFragment(p, f);
        }
}

// An untextured quad: the stages' one colour, with the specular colour added, filled in.
void FillQuad(const QuadKernel& k, const ScreenVertex& corner, IntRect box, const AlphaPass& alpha) {
    const PixelPipeline& p = *k.p;
    Fragment f;
    f.diffuse = corner.diffuse;
    f.specular = corner.specular;
    FillBox(k, StageColor(p, f), box, alpha);
}

// A quad of one texture through a stage of a special kind: the texel (or the bilinear taps) of each
// column and row, then the quad's rows.
void DrawTexturedQuad(const QuadKernel& k, const ScreenVertex* q, const QuadGeometry& g,
                      const AlphaPass& alpha, bool minify) {
    const PixelPipeline& p = *k.p;
    const SamplerSetup& smp = p.stages[0].sampler;
    const SurfaceStore& tex = *smp.texture;
    const IntRect& box = g.box;
    const int set = p.stages[0].texcoord_index;
    const int64_t ua = TexelFixed(q[0].u[set], tex.width), ub = TexelFixed(q[1].u[set], tex.width);
    const int64_t va = TexelFixed(q[0].v[set], tex.height), vb = TexelFixed(q[2].v[set], tex.height);
    thread_local std::vector<int64_t> us, vs;
    TexelCoordinates(g.x0, g.x1, ua, ub, box.left, box.Width(), us);
    TexelCoordinates(g.y0, g.y2, va, vb, box.top, box.Height(), vs);
    const bool linear = minify ? smp.linear_min : smp.linear_mag;
    thread_local std::vector<int> columns, rows;
    if (linear) {
        thread_local std::vector<BilinearTap> column_taps, row_taps;
        BilinearTaps(us, tex.width, smp.address_u, column_taps);
        BilinearTaps(vs, tex.height, smp.address_v, row_taps);
        // Pixel centres on texel centres weigh only the first texels: those are the point sampler's.
        if (!FirstTexelsOnly(column_taps, columns) || !FirstTexelsOnly(row_taps, rows)) {
            thread_local BilinearColumns reads;
            reads.Make(column_taps.data(), box.Width(), tex.width);
            DrawBilinearRows(k, row_taps.data(), reads, box, alpha);
            return;
        }
    } else {
        TexelIndices(us, tex.width, smp.address_u, columns);
        TexelIndices(vs, tex.height, smp.address_v, rows);
    }
    DrawTexelRows(k, rows.data(), columns.data(), box, alpha);
}

}  // namespace

AxisAlignedQuads::AxisAlignedQuads(const RasterSetup& raster) : raster_(raster) {
    const PixelPipeline& p = *raster.pipeline;
    usable_ = !p.depth && !raster.shading;  // a pixel shader takes the place of the stages
    untextured_ = true;
    for (int s = 0; s < p.stage_count; ++s)
        if (p.stages[s].sampler.texture) untextured_ = false;
    blend_ = ClassifyBlend(p);
    const bool textured = p.stage_count == 1 && p.stages[0].sampler.texture;
    special_ = IsColorFormat(p.target->format) &&
               (untextured_ || (textured && ClassifyStage(p, &color_, &alpha_, &constant_)));
}

bool AxisAlignedQuads::Draw(const ScreenVertex* q) const {
    if (!usable_) return false;
    const PixelPipeline& p = *raster_.pipeline;
    // Far coordinates (and NaN) are left to the generic path's guard band.
    auto near = [](double v) { return std::abs(v) <= 1e6; };
    if (!near(q[0].x) || !near(q[1].x) || !near(q[0].y) || !near(q[2].y)) return false;
    // Values equal as given round alike: only differing ones are rounded to be compared.
    auto snap_alike = [](double a, double b) { return a == b || SnapCoordinate(a) == SnapCoordinate(b); };
    auto texel_alike = [](float a, float b, int size) {
        return a == b || TexelFixed(a, size) == TexelFixed(b, size);
    };
    if (!snap_alike(q[0].x, q[2].x) || !snap_alike(q[1].x, q[3].x) || !snap_alike(q[0].y, q[1].y) ||
        !snap_alike(q[2].y, q[3].y))
        return false;
    QuadGeometry g{
        SnapCoordinate(q[0].x), SnapCoordinate(q[1].x), SnapCoordinate(q[0].y), SnapCoordinate(q[2].y), {}};
    for (int k = 1; k < 4; ++k)
        if (!(q[k].diffuse == q[0].diffuse) || !(q[k].specular == q[0].specular) || q[k].rhw != q[0].rhw)
            return false;
    // The quad's winding decides culling for both of its triangles alike.
    int64_t area = (g.x1 - g.x0) * (g.y2 - g.y0);
    if (area == 0) return true;
    if ((raster_.cull == D3DCULL_CW && area > 0) || (raster_.cull == D3DCULL_CCW && area < 0)) return true;
    for (int s = 0; s < p.stage_count; ++s) {
        if (!p.stages[s].sampler.texture) continue;
        const int set = p.stages[s].texcoord_index, w = p.stages[s].sampler.texture->width,
                  h = p.stages[s].sampler.texture->height;
        if (!texel_alike(q[0].u[set], q[2].u[set], w) || !texel_alike(q[1].u[set], q[3].u[set], w) ||
            !texel_alike(q[0].v[set], q[1].v[set], h) || !texel_alike(q[2].v[set], q[3].v[set], h))
            return false;
    }
    bool minify[kStageCount] = {};
    if (!MinifiedOnTheDrawsLevels(p, q, g, minify)) return false;
    g.box = Intersect({int(PixelCeil(std::min(g.x0, g.x1))), int(PixelCeil(std::min(g.y0, g.y2))),
                       int(PixelCeil(std::max(g.x0, g.x1))), int(PixelCeil(std::max(g.y0, g.y2)))},
                      p.clip);
    if (g.box.Empty()) return true;
    if (!special_) {
        ShadeQuadFragments(p, q, g, minify);
        return true;
    }
    const QuadKernel k =
        QuadKernelFor(p, blend_, color_, alpha_, StageConstantColor(p, constant_, q[0].diffuse), untextured_);
    const AlphaPass& alpha = AlphaPassTable(p);
    if (untextured_)
        FillQuad(k, q[0], g.box, alpha);
    else
        DrawTexturedQuad(k, q, g, alpha, minify[0]);
    return true;
}

}  // namespace d3d9
