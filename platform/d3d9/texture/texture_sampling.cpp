#include "platform/d3d9/texture/texture_sampling.h"

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"

namespace d3d9 {

Color FetchTexel8(const SurfaceStore& t, int x, int y) {
    if (IsBlockFormat(t.format)) return DecodeBlockTexel(t.format, t.BlockAt(x, y), x & 3, y & 3);
    return DecodePixel(t.format, t.At(x, y));
}

Color SampleStage(const SamplerSetup& s, int64_t u, int64_t v, bool minify) {
    if (!s.texture) return {255, 255, 255, 255};
    const SurfaceStore& t = *s.texture;
    auto sample = [&](auto fetch) {
        return SampleTexels<Color>(t.width, t.height, s.address_u, s.address_v, s.border,
                                   minify ? s.linear_min : s.linear_mag, u, v, fetch);
    };
    // The format's reading chosen once a sample: a packed format's decoder inlined, else its row.
    Color c;
    if (DispatchColorFormat(t.format, [&](auto f) {
            c = sample([&](int x, int y) { return Decode<decltype(f)::value>(t.At(x, y)); });
        }))
        return c;
    const FormatInfo& row = FormatOf(t.format);
    return sample([&](int x, int y) { return TexelBytes(row, t.bits.data(), t.pitch, x, y); });
}

ColorF SampleStageFloat(const SamplerSetup& s, int64_t u, int64_t v, bool minify) {
    if (!s.texture) return {1, 1, 1, 1};
    const SurfaceStore& t = *s.texture;
    const FormatInfo& row = FormatOf(t.format);
    return SampleTexels<ColorF>(t.width, t.height, s.address_u, s.address_v, UnitColor(s.border),
                                minify ? s.linear_min : s.linear_mag, u, v,
                                [&](int x, int y) { return TexelFloats(row, t.bits.data(), t.pitch, x, y); });
}

}  // namespace d3d9
