// The fast paths' kernels: a quad's pixels shaded and written row by row, for the one-stage set-ups and
// blends they have special kinds for (the texel, or it modulated by the diffuse colour; no blend, alpha
// blending, additive blending), on lanes where the formats have them, and by the pipeline's generic
// blend otherwise. What a draw call's states make of its quads is decided once (the kinds); each quad's
// colour then gives its kernel, and its rows run without deciding again.
#pragma once

#include <cstdint>

#include "platform/d3d9/pixel/bilinear_rows.h"
#include "platform/d3d9/pixel/pipeline.h"

namespace d3d9 {

// How a quad's pixels are shaded and written: blends, and the one-stage results of the texel and the
// diffuse colour, that have special kernels.
enum class BlendKind { kNone, kAlpha, kAdditive, kGeneric };
enum class ColorKind { kTexture, kModulate, kGeneric };
enum class AlphaKind { kTexture, kDiffuse, kModulate };

// Where a one-stage set-up's constant colour comes from: the diffuse colour, or the texture factor for the
// colour channels, the alpha or both.
struct StageConstant {
    bool color_factor = false, alpha_factor = false;
};
// The one-stage set-ups whose result is a simple function of the texel and a constant colour (the diffuse
// colour or the texture factor).
bool ClassifyStage(const PixelPipeline& p, ColorKind* color, AlphaKind* alpha, StageConstant* constant);
// The constant colour of a classified stage for a quad of the diffuse colour.
Color StageConstantColor(const PixelPipeline& p, StageConstant constant, Color diffuse);
BlendKind ClassifyBlend(const PixelPipeline& p);

// How a quad's pixels are shaded and written: the call's kinds, and the quad's constant diffuse colour.
struct QuadKernel {
    const PixelPipeline* p;
    BlendKind blend;
    ColorKind color;
    AlphaKind alpha;
    Color diffuse;
};

// The kernel of a quad of one diffuse colour: kinds that the colour leaves without effect are dropped.
QuadKernel QuadKernelFor(const PixelPipeline& p, BlendKind blend, ColorKind color, AlphaKind alpha,
                         Color diffuse, bool untextured);
// The stage passes the texel on.
bool IsIdentity(const QuadKernel& k);

// The alpha test as a table by alpha, and the range [lo, hi] of the alphas that pass when they are one.
struct AlphaPass {
    bool made = false, test = false;
    DWORD func = 0;
    int ref = 0;
    bool pass[256];
    bool range = false;
    int lo = 0, hi = -1;
};

// The alpha test's table, made again only when the test's states change.
const AlphaPass& AlphaPassTable(const PixelPipeline& p);

// An untextured quad's box filled with its one colour.
void FillBox(const QuadKernel& k, Color c, IntRect box, const AlphaPass& alpha);
// A textured quad's box (one texture through a stage of a special kind): the texel row of each of its
// rows and the texel column of each of its columns (-1: the border colour).
void DrawTexelRows(const QuadKernel& k, const int* rows, const int* columns, IntRect box,
                   const AlphaPass& alpha);

// A textured quad's box (one texture of a packed format through a stage of a special kind) filtered
// bilinearly: the two texel rows and the weight of each of its rows, and what its columns read.
void DrawBilinearRows(const QuadKernel& k, const BilinearTap* rows, const BilinearColumns& columns,
                      IntRect box, const AlphaPass& alpha);

// A one-to-one copy of the box from texel (column, row) on, all inside the texture.
using CopyRows = void (*)(const QuadKernel& k, int column, int row, IntRect box);
// The copy for the texture's and the target's formats under the blend (null where there is none);
// `opaque_rows`: it copies 32-bit texels onto X8R8G8B8 without blending.
CopyRows CopyRowsFor(D3DFORMAT texture, D3DFORMAT target, BlendKind blend, bool* opaque_rows);

}  // namespace d3d9
