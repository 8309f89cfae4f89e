/*
 * Gives the sample offsets for a sample count and the sample count for a multisample type. It also
 * resolves a surface whose samples each sit in a plane of their own. The resolve decodes every
 * plane's pixel to float channels, sums them and divides by the number of planes. It then encodes
 * the result into the output surface.
 */
#include "platform/d3d9/pixel/multisample.h"

#include "platform/d3d9/formats/format_table.h"

namespace d3d9 {

const SampleOffset* StandardSamplePositions(int samples) {
    // In sixteenths of a pixel: 2 samples at (4, 4), (-4, -4); 4 at (-2, -6), (6, -2), (-6, 2), (2, 6).
    static const SampleOffset centre[1] = {{0, 0}};
    static const SampleOffset two[2] = {{0.25, 0.25}, {-0.25, -0.25}};
    static const SampleOffset four[4] = {{-0.125, -0.375}, {0.375, -0.125}, {-0.375, 0.125}, {0.125, 0.375}};
    // Any count other than 4 or 2, including 0 or 8, gets the single centre offset.
    return samples == 4 ? four : samples == 2 ? two : centre;
}

int SampleCountOf(D3DMULTISAMPLE_TYPE type) {
    switch (type) {
        case D3DMULTISAMPLE_NONE:
            return 1;
        case D3DMULTISAMPLE_2_SAMPLES:
            return 2;
        case D3DMULTISAMPLE_4_SAMPLES:
            return 4;
        default:
            // A type with no case here gives 0, which callers can test to refuse that type.
            return 0;
    }
}

// planes must hold at least one surface, and each must be at least as wide and high as the first,
// since every plane is read at the first plane's coordinates.
void ResolveSamples(const std::vector<const SurfaceStore*>& planes, SurfaceStore* out) {
    const SurfaceStore& first = *planes[0];
    // out is reallocated only when its format or size differs from the first plane's, so a
    // matching surface is written in place.
    if (out->format != first.format || out->width != first.width || out->height != first.height)
        out->Allocate(first.format, first.width, first.height);
    const float n = float(planes.size());
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x) {
            ColorF sum{0, 0, 0, 0};
            for (const SurfaceStore* p : planes) {
                // Each plane is decoded in its own format, so the sum adds float channels even
                // when the planes' formats differ.
                const ColorF c = DecodePixelFloat(p->format, p->At(x, y));
                sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
            }
            // Two planes whose red is 1.0 and 0.0 give 1.0 / 2 = 0.5 before encoding.
            EncodePixelFloat(out->format, out->At(x, y), {sum.r / n, sum.g / n, sum.b / n, sum.a / n});
        }
}

}  // namespace d3d9
