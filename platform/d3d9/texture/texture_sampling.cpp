#include "platform/d3d9/texture/texture_sampling.h"

#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"

namespace d3d9 {

Color FetchTexel8(const SurfaceStore& t, int x, int y) {
    if (IsBlockFormat(t.format)) return DecodeBlockTexel(t.format, t.BlockAt(x, y), x & 3, y & 3);
    return DecodePixel(t.format, t.At(x, y));
}

namespace {

constexpr bool Is8888(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

#if defined(__SSE2__)
// The bilinear texel of a 32-bit texture at (u, v) when its four texels lie inside the level (false
// otherwise), the way the draws that filter mostly take it.
inline bool BilinearInside8888(const SurfaceStore& t, int64_t u, int64_t v, Color* out) {
    const int64_t su = SnapTexelCoordinate(u) - 32768, sv = SnapTexelCoordinate(v) - 32768;
    const int64_t i = su >> 16, j = sv >> 16;
    if (!(i >= 0 && i < t.width - 1 && j >= 0 && j < t.height - 1)) return false;
    const uint32_t set = t.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    const __m128i n = BilinearRound(BilinearSums8888(t.At(int(i), int(j)), size_t(t.pitch),
                                                     int((su >> 8) & 255), int((sv >> 8) & 255), set));
    alignas(16) int32_t bgra[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bgra), n);
    *out = {bgra[2], bgra[1], bgra[0], bgra[3]};
    return true;
}
#endif

// The sampler's rule at `count` positions, the texture's reading chosen once for all of them: a packed
// format's decoder inlined, else its row.
void SampleTexelsAt(const SamplerSetup& s, bool linear, const int64_t* u, const int64_t* v, int count,
                    Color* out) {
    const SurfaceStore& t = *s.texture;
    auto sample = [&](auto fetch) {
        for (int l = 0; l < count; ++l)
            out[l] = SampleTexels<Color>(t.width, t.height, s.address_u, s.address_v, s.border, linear, u[l],
                                         v[l], fetch);
    };
    if (DispatchColorFormat(t.format, [&](auto f) {
            sample([&](int x, int y) { return Decode<decltype(f)::value>(t.At(x, y)); });
        }))
        return;
    const FormatInfo& row = FormatOf(t.format);
    sample([&](int x, int y) { return TexelBytes(row, t.bits.data(), t.pitch, x, y); });
}

// Point sampling of a 32-bit texture at a block's positions, the words read straight into lanes.
ColorBlock PointBlock8888(const SamplerSetup& s, const int64_t* u, const int64_t* v) {
    const SurfaceStore& t = *s.texture;
    const Color& b = s.border;
    const uint32_t border = uint32_t(b.a) << 24 | uint32_t(b.r) << 16 | uint32_t(b.g) << 8 | uint32_t(b.b);
    const uint32_t set =
        t.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;  // the texels' alpha, not the border's
    BlockUInt words;
    for (int l = 0; l < kBlockLanes; ++l) {
        const int x = TexelAddress(s.address_u, TexelOf(u[l]), t.width),
                  y = TexelAddress(s.address_v, TexelOf(v[l]), t.height);
        uint32_t w = border;
        if (x >= 0 && y >= 0) std::memcpy(&w, t.At(x, y), 4), w |= set;
        words[l] = w;
    }
    return {BlockInt(words >> 16 & 255), BlockInt(words >> 8 & 255), BlockInt(words & 255),
            BlockInt(words >> 24)};
}

}  // namespace

Color SampleStage(const SamplerSetup& s, int64_t u, int64_t v, bool minify) {
    if (!s.texture) return {255, 255, 255, 255};
    const bool linear = minify ? s.linear_min : s.linear_mag;
    Color c;
#if defined(__SSE2__)
    if (linear && Is8888(s.texture->format) && BilinearInside8888(*s.texture, u, v, &c)) return c;
#endif
    SampleTexelsAt(s, linear, &u, &v, 1, &c);
    return c;
}

ColorBlock SampleStageBlock(const SamplerSetup& s, const int64_t* u, const int64_t* v, bool minify) {
    if (!s.texture) return BroadcastColor({255, 255, 255, 255});
    const SurfaceStore& t = *s.texture;
    const bool linear = minify ? s.linear_min : s.linear_mag;
    if (!linear && Is8888(t.format)) return PointBlock8888(s, u, v);
    Color c[kBlockLanes];
    bool done = false;
#if defined(__SSE2__)
    if (linear && Is8888(t.format)) {
        done = true;
        for (int l = 0; l < kBlockLanes; ++l)
            if (!BilinearInside8888(t, u[l], v[l], &c[l])) SampleTexelsAt(s, linear, &u[l], &v[l], 1, &c[l]);
    }
#endif
    if (!done) SampleTexelsAt(s, linear, u, v, kBlockLanes, c);
    ColorBlock out;
    for (int l = 0; l < kBlockLanes; ++l)
        out.r[l] = c[l].r, out.g[l] = c[l].g, out.b[l] = c[l].b, out.a[l] = c[l].a;
    return out;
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
