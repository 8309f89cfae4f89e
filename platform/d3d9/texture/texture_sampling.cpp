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
    const bool linear = minify ? s.linear_min : s.linear_mag;
    auto sample = [&](auto fetch) {
        return SampleTexels<Color>(t.width, t.height, s.address_u, s.address_v, s.border, linear, u, v,
                                   fetch);
    };
#if defined(__SSE2__)
    // Four 32-bit texels inside the level, the way the draws that filter mostly take.
    if (linear && (t.format == D3DFMT_A8R8G8B8 || t.format == D3DFMT_X8R8G8B8)) {
        const int64_t su = SnapTexelCoordinate(u) - 32768, sv = SnapTexelCoordinate(v) - 32768;
        const int64_t i = su >> 16, j = sv >> 16;
        if (i >= 0 && i < t.width - 1 && j >= 0 && j < t.height - 1) {
            const uint32_t set = t.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
            const __m128i n = BilinearRound(BilinearSums8888(
                t.At(int(i), int(j)), size_t(t.pitch), int((su >> 8) & 255), int((sv >> 8) & 255), set));
            alignas(16) int32_t bgra[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(bgra), n);
            return {bgra[2], bgra[1], bgra[0], bgra[3]};
        }
    }
#endif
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
