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

// The 0xAARRGGBB words of a 32-bit texture's texels under the address modes: the border colour where they
// give none, the texels' unused byte read as opaque in X8R8G8B8.
class Words8888 {
  public:
    explicit Words8888(const SamplerSetup& s)
        : s_(s), t_(*s.texture), set_(t_.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0) {
        const Color& b = s.border;
        border_ = uint32_t(b.a) << 24 | uint32_t(b.r) << 16 | uint32_t(b.g) << 8 | uint32_t(b.b);
    }
    // The texel (i, j) of the level, inside it.
    uint32_t Inside(int64_t i, int64_t j) const {
        uint32_t w;
        std::memcpy(&w, t_.At(int(i), int(j)), 4);
        return w | set_;
    }
    uint32_t At(int64_t i, int64_t j) const {
        // Every mode leaves the level's own texels alone.
        if (uint64_t(i) < uint64_t(t_.width) && uint64_t(j) < uint64_t(t_.height)) return Inside(i, j);
        const int x = TexelAddress(s_.address_u, i, t_.width), y = TexelAddress(s_.address_v, j, t_.height);
        return x < 0 || y < 0 ? border_ : Inside(x, y);
    }

  private:
    const SamplerSetup& s_;
    const SurfaceStore& t_;
    uint32_t set_, border_;
};

ColorBlock ChannelsOf(BlockUInt words) {
    return {BlockInt(words >> 16 & 255), BlockInt(words >> 8 & 255), BlockInt(words & 255),
            BlockInt(words >> 24)};
}

// Point sampling of a 32-bit texture at a block's positions, the words read straight into lanes.
ColorBlock PointBlock8888(const SamplerSetup& s, const int64_t* u, const int64_t* v) {
    const Words8888 words(s);
    BlockUInt w;
    for (int l = 0; l < kBlockLanes; ++l) w[l] = words.At(TexelOf(u[l]), TexelOf(v[l]));
    return ChannelsOf(w);
}

// Block lanes are 64-byte vectors, passed by value only inside this function: gcc's note that processors
// with 512-bit registers would pass them otherwise does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Bilinear filtering of a 32-bit texture at a block's positions: the four texels' words gathered into
// lanes, then Bilinear's integer sums on float lanes, exact since every sum is an integer below 2^24.
ColorBlock LinearBlock8888(const SamplerSetup& s, const int64_t* u, const int64_t* v) {
    typedef float BlockFloat __attribute__((vector_size(kBlockLanes * 4)));
    const Words8888 words(s);
    const SurfaceStore& t = *s.texture;
    BlockUInt w00, w10, w01, w11;
    BlockInt fu, fv;
    for (int l = 0; l < kBlockLanes; ++l) {
        const int64_t su = SnapTexelCoordinate(u[l]) - 32768, sv = SnapTexelCoordinate(v[l]) - 32768;
        const int64_t i = su >> 16, j = sv >> 16;
        fu[l] = int((su >> 8) & 255), fv[l] = int((sv >> 8) & 255);
        if (i >= 0 && i < t.width - 1 && j >= 0 && j < t.height - 1) {
            w00[l] = words.Inside(i, j), w10[l] = words.Inside(i + 1, j);
            w01[l] = words.Inside(i, j + 1), w11[l] = words.Inside(i + 1, j + 1);
        } else {
            w00[l] = words.At(i, j), w10[l] = words.At(i + 1, j);
            w01[l] = words.At(i, j + 1), w11[l] = words.At(i + 1, j + 1);
        }
    }
    const BlockFloat wu = __builtin_convertvector(fu, BlockFloat),
                     wv = __builtin_convertvector(fv, BlockFloat);
    auto channel = [&](int shift) {
        auto c = [&](BlockUInt word) {
            return __builtin_convertvector(BlockInt(word >> shift & 255), BlockFloat);
        };
        const BlockFloat top = c(w00) * (256 - wu) + c(w10) * wu, bottom = c(w01) * (256 - wu) + c(w11) * wu;
        return __builtin_convertvector((top * (256 - wv) + bottom * wv + 32768) * (1.0f / 65536), BlockInt);
    };
    return {channel(16), channel(8), channel(0), channel(24)};
}
#pragma GCC diagnostic pop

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
    if (Is8888(t.format)) return linear ? LinearBlock8888(s, u, v) : PointBlock8888(s, u, v);
    Color c[kBlockLanes];
    SampleTexelsAt(s, linear, u, v, kBlockLanes, c);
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
