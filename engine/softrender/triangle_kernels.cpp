/*
 * Draws triangles and image quads into a MEMIMG in software. SoftDrawTriangle either fills a
 * flat-coloured triangle or, given a source image, passes a single triangle to MapTriangles.
 * SoftDrawImageQuad maps the whole source over four corners as two triangles. Both paths clip with
 * KernelClip, build a TriangleGeometry through SetUpTriangle and call a span walker taken from a
 * table keyed by pixel depth and the global render state's blend mode and parameter. Every
 * triangle a walker draws marks the destination as drawn.
 */
#include "engine/softrender/triangle_kernels.h"

#include <algorithm>

#include "engine/softrender/colour_dispatch.h"
#include "engine/softrender/image_call.h"
#include "engine/softrender/image_dispatch.h"
#include "engine/softrender/kernel_clip.h"
#include "engine/softrender/rows_before_draw.h"
#include "engine/softrender/soft_render_state.h"
#include "engine/softrender/span_walkers.h"
#include "engine/softrender/triangle_setup.h"

using namespace softrender;

namespace {

// The flat spans: the colour tinted through ScaleTable once, then the colour operation of the mode.
void FillTriangle(MEMIMG* dest, const TriangleGeometry& g, uint32_t colour) {
    const MemImgKind kind = dest->base->kind;
    // Only kinds 0 and 1 have walkers here. The kind is cast straight to Depth below, and the
    // Xrgb8888 test picks between the two colour formats.
    if (kind != 0 && kind != 1) return;
    const SoftRenderState& state = g_softRenderState;
    const uint32_t mode = static_cast<uint32_t>(state.blendMode);
    // A mode past the table draws nothing rather than indexing out of range.
    if (mode >= kModeCount) return;
    const uint8_t p = static_cast<uint8_t>(state.blendParam);
    const Depth depth = static_cast<Depth>(kind);
    const ColourWalkFn<TriangleGeometry> fn =
        kColourTable<Walker::FlatSpan, TriangleGeometry>[ColourKeyIndex(depth, mode, ClassifyParam(p))];
    // A null entry means the depth, mode and parameter class have no walker, so nothing is drawn
    // or marked.
    if (fn == nullptr) return;
    const int32_t* tint[3];
    for (int c = 0; c < 3; ++c)
        tint[c] = g_softBlendTables.ScaleTable[(state.drawBright >> (16 - 8 * c)) & 255];
    ColourArgs args;
    args.colour = depth == Depth::Xrgb8888 ? TintColourRows<Depth::Xrgb8888>(colour, tint)
                                           : TintColourRows<Depth::Rgb565>(colour & 0xFFFF, tint);
    args.param = p;
    args.rows.scaleRow = g_softBlendTables.ScaleTable[p];
    args.rows.diffCentre = &g_softBlendTables.DiffScaleTable[p][255];
    fn(args, g);
    // Marking happens only after a walker has run; every early return above leaves the image
    // unmarked.
    MarkMemImgDrawn(dest->base);
}

// Triangles mapped from one source: all of them read the source as it was before the first drew (the
// two triangles of a quad meet along a diagonal, and one may cover what the other reads).
void MapTriangles(MEMIMG* dest, const MEMIMG* source, const TriangleVertex* const* triangles, int count,
                  int transparentFlag, const MEMIMG* blendImage) {
    ImageCall call;
    // PrepareImageCall fills the walker key and its arguments; if it refuses the combination,
    // nothing is drawn.
    if (!PrepareImageCall(dest, source, transparentFlag, blendImage, &call)) return;
    const ImageWalkFn<Walker::TexSpan, TriangleGeometry> fn =
        FindImageWalk<Walker::TexSpan, TriangleGeometry>(call.key);
    PixelClip clip;
    if (fn == nullptr || !KernelClip(dest, &clip)) return;
    const TexelsBeforeDraw texels(source, blendImage, dest);
    // Without the snapshot of the source texels, no triangle is drawn.
    if (!texels.Ready()) return;
    for (int i = 0; i < count; ++i) {
        // The geometry is rebuilt from zero for each triangle, with the same clip.
        TriangleGeometry g{};
        g.clip = clip;
        // A triangle SetUpTriangle rejects is skipped, and the rest of the list still draws.
        if (!SetUpTriangle(triangles[i], &g)) continue;
        g.pixels = dest->pixels;
        g.pitch = dest->base->pitch;
        g.bytes = dest->base->pixelBytes;
        g.texels = texels.Texels();
        fn(call.args, g);
        // The destination is marked once per triangle actually drawn.
        MarkMemImgDrawn(dest->base);
    }
}

}  // namespace

void SoftDrawTriangle(MEMIMG* dest, const MEMIMG* source, const TriangleVertex* vertices, int transparentFlag,
                      const MEMIMG* blendImage, uint32_t colour) {
    // A null vertex pointer or an undrawable destination ends the call with nothing drawn.
    if (vertices == nullptr || !DrawableDestination(dest)) return;
    if (source != nullptr) {
        // The source must share the destination's pixel kind, so both can be read through the same
        // walker key.
        if (source->base == nullptr || source->base->kind != dest->base->kind) return;
        // The address of the single pointer serves as a one-entry triangle list.
        MapTriangles(dest, source, &vertices, 1, transparentFlag, blendImage);
        return;
    }
    TriangleGeometry g{};
    // If either the clip or the triangle setup fails, the call draws nothing.
    if (!KernelClip(dest, &g.clip) || !SetUpTriangle(vertices, &g)) return;
    g.pixels = dest->pixels;
    g.pitch = dest->base->pitch;
    g.bytes = dest->base->pixelBytes;
    FillTriangle(dest, g, colour);
}

void SoftDrawImageQuad(MEMIMG* dest, const MEMIMG* source, const QuadCorner* corners, int transparentFlag,
                       const MEMIMG* blendImage) {
    if (source == nullptr || corners == nullptr || !DrawableDestination(dest)) return;
    // The widened bounding box must meet the clip rectangle.
    int64_t minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min<int64_t>(minX, corners[i].x), maxX = std::max<int64_t>(maxX, corners[i].x);
        minY = std::min<int64_t>(minY, corners[i].y), maxY = std::max<int64_t>(maxY, corners[i].y);
    }
    PixelClip clip;
    if (!KernelClip(dest, &clip)) return;
    // The corner box is widened by 2 on the left and top and by 4 on the right and bottom, then
    // clamped to the clip. The max keeps the right edge from falling left of the widened left
    // edge. For example, x from 10 to 50 on a clip of 0..640 gives 8..54; if every corner is at x
    // = −100, both edges clamp to 0 and the test below returns.
    const int64_t left = std::clamp<int64_t>(minX - 2, clip.left, clip.right);
    const int64_t right = std::clamp<int64_t>(std::max(maxX + 4, minX - 2), clip.left, clip.right);
    const int64_t top = std::clamp<int64_t>(minY - 2, clip.top, clip.bottom);
    const int64_t bottom = std::clamp<int64_t>(std::max(maxY + 4, minY - 2), clip.top, clip.bottom);
    if (left == right || top == bottom) return;
    const int32_t w = source->width, h = source->height;
    // Corners 0, 1, 2 and 3 take the source coordinates (0,0), (w,0), (0,h) and (w,h), so corner
    // order decides how the image is laid over the quad.
    const TriangleVertex v[4] = {{corners[0].x, corners[0].y, 0, 0},
                                 {corners[1].x, corners[1].y, w, 0},
                                 {corners[2].x, corners[2].y, 0, h},
                                 {corners[3].x, corners[3].y, w, h}};
    if (source->base == nullptr || source->base->kind != dest->base->kind) return;
    // The triangles are corners 0-1-2 and 1-2-3. They share the edge from corner 1 to corner 2, so
    // corners 0 and 3 must be opposite each other.
    const TriangleVertex* const triangles[2] = {v, v + 1};
    MapTriangles(dest, source, triangles, 2, transparentFlag, blendImage);
}
