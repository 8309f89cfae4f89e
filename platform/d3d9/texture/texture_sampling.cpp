#include "platform/d3d9/texture/texture_sampling.h"

#include <cstring>

#include "platform/d3d9/formats/format_table.h"
#include "platform/d3d9/formats/surface_store.h"
#include "platform/d3d9/texture/bilinear_words.h"
#include "platform/d3d9/texture/point_words.h"
#include "platform/d3d9/texture/wide_units.h"

namespace d3d9 {

Color FetchTexel8(const SurfaceStore& t, int x, int y) {
    if (IsBlockFormat(t.format)) return DecodeBlockTexel(t.format, t.BlockAt(x, y), x & 3, y & 3);
    return DecodePixel(t.format, t.At(x, y));
}

namespace {

// Whether the stages' block sampling may take AVX2's lanes (where the processor has them).
bool wide_stage_sampling_allowed = true;

constexpr bool Is8888(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

// The alpha an X8R8G8B8 texel's unused byte reads as (or-ed into its word).
uint32_t OpaqueBits(const SurfaceStore& t) {
    return t.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
}

#if defined(__SSE2__)
// Bilinear's 0xAARRGGBB word of the 2x2 32-bit texels from p on (the bottom row `pitch` bytes on), weighed
// by fu and fv, `set` or-ed into each texel.
inline uint32_t BilinearWord8888(const uint8_t* p, size_t pitch, int fu, int fv, uint32_t set) {
    const __m128i n = BilinearRound(BilinearSums8888(p, pitch, fu, fv, set));
    // Channels b, g, r, a on 32-bit lanes, each 0..255, packed to the bytes of one word.
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(n, n), n)));
}

// The bilinear texel of a 32-bit texture at (u, v) when its four texels lie inside the level (false
// otherwise), the way the draws that filter mostly take it.
inline bool BilinearInside8888(const SurfaceStore& t, int64_t u, int64_t v, Color* out) {
    const int64_t su = SnapTexelCoordinate(u) - 32768, sv = SnapTexelCoordinate(v) - 32768;
    const int64_t i = su >> 16, j = sv >> 16;
    if (!(i >= 0 && i < t.width - 1 && j >= 0 && j < t.height - 1)) return false;
    *out = ColorFromArgb(BilinearWord8888(t.At(int(i), int(j)), size_t(t.pitch), int((su >> 8) & 255),
                                          int((sv >> 8) & 255), OpaqueBits(t)));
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
    // The level's size and rows are held here: the words read are stored where the level's fields might
    // be, as far as the compiler knows.
    explicit Words8888(const SamplerSetup& s)
        : address_u_(s.address_u),
          address_v_(s.address_v),
          bits_(s.texture->bits.data()),
          pitch_(size_t(s.texture->pitch)),
          width_(s.texture->width),
          height_(s.texture->height),
          set_(OpaqueBits(*s.texture)),
          border_(ArgbFromColor(s.border)) {}
    // The texel (i, j) of the level, inside it.
    uint32_t Inside(int64_t i, int64_t j) const {
        uint32_t w;
        std::memcpy(&w, bits_ + size_t(j) * pitch_ + size_t(i) * 4, 4);
        return w | set_;
    }
    // The column and row the address modes give for texel positions i and j (-1: the border colour).
    int Column(int64_t i) const { return Address(address_u_, i, width_); }
    int Row(int64_t j) const { return Address(address_v_, j, height_); }
    // The texel at a column and row so given.
    uint32_t Addressed(int x, int y) const { return x < 0 || y < 0 ? border_ : Inside(x, y); }
    uint32_t At(int64_t i, int64_t j) const {
        // Every mode leaves the level's own texels alone.
        if (uint64_t(i) < uint64_t(width_) && uint64_t(j) < uint64_t(height_)) return Inside(i, j);
        return Addressed(Column(i), Row(j));
    }

  private:
    // TexelAddress, without its divisions for a position less than a period outside the level under wrap
    // (a bilinear position's texels half a texel before the level's first, say).
    static int Address(DWORD mode, int64_t i, int size) {
        if (mode == D3DTADDRESS_WRAP && i >= -int64_t(size) && i < 2 * int64_t(size))
            return int(i < 0 ? i + size : i >= size ? i - size : i);
        return TexelAddress(mode, i, size);
    }

    DWORD address_u_, address_v_;
    const uint8_t* bits_;
    size_t pitch_;
    int width_, height_;
    uint32_t set_, border_;
};

// Block lanes are 64-byte vectors, passed by value only inside this file: gcc's note that processors with
// 512-bit registers would pass them otherwise does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
ColorBlock ChannelsOf(const BlockUInt& words) {
    return {BlockInt(words >> 16 & 255), BlockInt(words >> 8 & 255), BlockInt(words & 255),
            BlockInt(words >> 24)};
}

// A 32-bit texture's words at a block's positions, point sampled or bilinear. Point-sampled texels inside
// the level are addressed on AVX2's lanes where the processor has them, the others (all of them on SSE2) as
// soon as they are addressed. Bilinear positions are first addressed for the whole block: those whose
// four texels lie inside the level are then weighed on lanes (eight at once on AVX2), the others through
// the address modes one at a time.
void Words8888At(const SamplerSetup& s, bool linear, const int64_t* u, const int64_t* v, uint32_t* out) {
    const Words8888 words(s);
    const SurfaceStore& t = *s.texture;
    if (!linear) {
        uint32_t rest = (1u << kBlockLanes) - 1;
#if defined(__SSE2__)
        if (wide_stage_sampling_allowed && HasAvx2() && PointOffsetsFit(t.height, size_t(t.pitch)))
            rest = PointWords8888Avx2<kBlockLanes>(t.bits.data(), size_t(t.pitch), t.width, t.height, u, v,
                                                   OpaqueBits(t), out);
#endif
        for (; rest; rest &= rest - 1) {
            const int l = __builtin_ctz(rest);
            out[l] = words.At(TexelOf(u[l]), TexelOf(v[l]));
        }
        return;
    }
    BilinearTaps<kBlockLanes> taps;
#if defined(__SSE2__)
    const uint8_t* bits = t.bits.data();
    const size_t pitch = size_t(t.pitch);
    if (wide_stage_sampling_allowed && HasAvx2()) {
        taps.MakeAvx2(u, v, t.width, t.height, pitch);
        if (taps.outside != (1u << kBlockLanes) - 1)
            BilinearWords8888Avx2(bits, pitch, taps, OpaqueBits(t), out);
    } else {
        taps.Make(u, v, t.width, t.height, pitch);
        for (int l = 0; l < kBlockLanes; ++l)
            if (!(taps.outside >> l & 1))
                out[l] = BilinearWord8888(bits + taps.offset[l], pitch, int(taps.fu[l]), int(taps.fv[l]),
                                          OpaqueBits(t));
    }
    uint32_t rest = taps.outside;
#else
    taps.Make(u, v, t.width, t.height, size_t(t.pitch));
    uint32_t rest = (1u << kBlockLanes) - 1;
#endif
    // Bilinear's integer rule on the texels the address modes give.
    for (; rest; rest &= rest - 1) {
        const int l = __builtin_ctz(rest);
        const int64_t i = (SnapTexelCoordinate(u[l]) - 32768) >> 16,
                      j = (SnapTexelCoordinate(v[l]) - 32768) >> 16;
        const int x0 = words.Column(i), x1 = words.Column(i + 1), y0 = words.Row(j), y1 = words.Row(j + 1);
        auto c = [&](int x, int y) { return ColorFromArgb(words.Addressed(x, y)); };
        out[l] = ArgbFromColor(
            Bilinear(c(x0, y0), c(x1, y0), c(x0, y1), c(x1, y1), int(taps.fu[l]), int(taps.fv[l])));
    }
}
#pragma GCC diagnostic pop

}  // namespace

StageLevels StageLevelsFor(const SamplerSetup& s, double texels) {
    const int last = s.levels ? s.level_count - 1 : 0;
    // No level to choose and no bias: the level given, minified where a pixel covers more than a texel.
    if (s.lod_bias == 0 && (last <= 0 || s.mip_filter == D3DTEXF_NONE))
        return {s.texture, nullptr, 0, texels > 1.0};
    const LevelChoice c = ChooseLevels(std::log2(float(texels)) + s.lod_bias, s.mip_filter,
                                       std::min(s.first_level, last), last);
    if (last <= 0) return {s.texture, nullptr, 0, c.minify};
    const int weight = int(std::lround(c.fraction * 256.0f));
    if (c.second < 0 || weight == 0) return {s.levels[c.first], nullptr, 0, c.minify};
    if (weight == 256) return {s.levels[c.second], nullptr, 0, c.minify};
    return {s.levels[c.first], s.levels[c.second], weight, c.minify};
}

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
    if (Is8888(t.format)) {
        BlockUInt words;
        Words8888At(s, linear, u, v, reinterpret_cast<uint32_t*>(&words));
        return ChannelsOf(words);
    }
    Color c[kBlockLanes];
    SampleTexelsAt(s, linear, u, v, kBlockLanes, c);
    ColorBlock out;
    for (int l = 0; l < kBlockLanes; ++l)
        out.r[l] = c[l].r, out.g[l] = c[l].g, out.b[l] = c[l].b, out.a[l] = c[l].a;
    return out;
}

bool SampleStageWords(const SamplerSetup& s, const int64_t* u, const int64_t* v, bool minify,
                      BlockUInt* out) {
    if (!s.texture || !Is8888(s.texture->format)) return false;
    Words8888At(s, minify ? s.linear_min : s.linear_mag, u, v, reinterpret_cast<uint32_t*>(out));
    return true;
}

void AllowWideStageSampling(bool allowed) {
    wide_stage_sampling_allowed = allowed;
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
