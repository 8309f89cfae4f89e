// The draw call's quads that copy a rectangle of texels one to one: taken straight from their vertices,
// with what the call's states make of them decided once for the call.
#pragma once

#include "platform/d3d9/geometry/draw.h"
#include "platform/d3d9/pixel/quad_rows.h"

namespace d3d9 {

// The draw call's one-to-one copies, run after run: what the call's states and its vertex layout make of
// a quad is read once, when the copies are made, and each quad is then read straight from its vertices.
class RectangleCopies {
  public:
    explicit RectangleCopies(const DrawCall& call);
    // Draws the quads of six pre-transformed vertices each (top left, top right, bottom left, bottom
    // right, then the bottom left and top right again, byte for byte) from position `first` of the
    // primitive stream on, as long as each maps whole texels one to one onto pixels inside the texture
    // (or draws nothing: culled, or outside the clip); returns how many quads it took, at most `quads`.
    // The quad it stops at is left to the other paths, which give the same pixels. indices: null for a
    // non-indexed draw; index values must lie below vertex_count.
    UINT DrawRun(const uint8_t* vertices, UINT stride, UINT vertex_count, const void* indices, bool index32,
                 UINT first, UINT quads) const;

  private:
    // A quad's copy: its box of pixels, the texel of its top left pixel, and its diffuse colour.
    struct Copy {
        IntRect box;
        int column, row;
        uint32_t diffuse;
    };
    enum class Verdict { kNotCopy, kNothing, kCopy };
    // What the call makes of every quad: its vertex layout's offsets (-1 for a colour the vertices lack),
    // the texture and the target.
    struct Plan {
        int size = 0, position = 0, texcoord = 0, diffuse = -1, specular = -1;
        bool culled = false;  // D3DCULL_CW, which culls every copy (clockwise on the screen)
        bool linear = false;  // the stage may filter linearly: copies must put pixel centres on texel centres
        IntRect clip{};
        int tex_width = 0, tex_height = 0;
        // Texture coordinate to texels, 16 fraction bits: twice along u, then twice along v.
        alignas(16) double scale[4] = {};
        const uint8_t* texels = nullptr;
        size_t tex_pitch = 0;
        uint8_t* target = nullptr;
        size_t target_pitch = 0;
    };

    // Layout: the vertex layout's offsets, the plan's or ones known when compiling.
    template <class Layout>
    static Verdict Examine(const Plan& plan, const Layout& layout, const uint8_t* const vertices[6],
                           Copy* copy);
    // Quads: the vertices of the quads in turn (Next).
    template <class Layout, class Quads>
    UINT Run(const Layout& layout, Quads quads) const;
    void MakeKernel(uint32_t diffuse) const;

    const DrawCall& call_;
    CopyRows rows_ = nullptr;   // null when no quad of the call can be a copy
    bool opaque_rows_ = false;  // rows_ copies 32-bit texels onto X8R8G8B8 without blending
    bool blend_rows_ = false;   // rows_ blends A8R8G8B8 texels onto X8R8G8B8, and the processor has AVX2
    BlendKind blend_ = BlendKind::kGeneric;
    ColorKind color_ = ColorKind::kGeneric;
    AlphaKind alpha_ = AlphaKind::kTexture;
    StageConstant constant_;
    Plan plan_;
    // The kernel of the last quad's diffuse colour: a batch's quads mostly share one.
    mutable bool kernel_made_ = false;
    mutable uint32_t kernel_diffuse_ = 0;
    mutable QuadKernel kernel_{};
    mutable bool plain_ = false;  // the kernel stores every texel as it is: rows of plain copies
    // The kernel blends every texel by its own alpha: boxes whose width is a multiple of 8 blended whole.
    mutable bool blended_box_ = false;
};

}  // namespace d3d9
