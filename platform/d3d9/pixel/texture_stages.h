// The texture-stage cascade: each stage's colour and alpha operations on its arguments (the diffuse and
// specular colours, the current and temporary results, the texel, the texture factor), on 8-bit channels
// (products truncated divisions by 255, sums saturated; one pixel, or a block of 2x2 quads a pixel a lane
// with the same integer arithmetic) or, in a draw that meets a format of wider channels, on floats, exact and
// unclamped. Inline: it runs for every pixel of the per-pixel paths, whose loops then hold all of it but the
// texel fetch.
#pragma once

#include <algorithm>

#include "platform/d3d9/pixel/pipeline.h"

namespace d3d9 {

// LaneMath's values are 32-byte vectors, returned by value only from functions inlined into one another:
// gcc's warning that processors with 256-bit registers would return them otherwise does not apply. (Its
// templates are instantiated at the end of each file that uses them, so the warning stays off from here
// on.) They are taken by reference: gcc's note on such a vector passed by value shows through any pragma.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace texture_stages {

// The stage arithmetic on 8-bit channels (products truncated, sums saturated), the same on a block of
// quads a pixel a lane, and on floats (exact and unclamped, for draws with wider formats). Every channel the
// 8-bit models meet lies in 0..255.
struct IntMath {
    using C = Color;
    using V = int;
    static constexpr int kOne = 255, kHalf = 128;
    static int Mul(int a, int b) { return Mul255(a, b); }
    static int Top(int v) { return std::min(255, v); }
    static int Clamp(int v) { return std::clamp(v, 0, 255); }
    static int Bottom(int v) { return std::max(0, v); }
    static int Lerp(int a1, int a2, int w) { return Div255(a1 * w + a2 * (255 - w)); }
    static Color From8(Color c) { return c; }
    using Fetched = Color;
    static void Fetch(const SamplerSetup& s, const Fragment& f, int stage, Color* out) {
        *out = SampleStage(s, f.u[stage], f.v[stage], f.minify[stage]);
        if (s.second)
            *out =
                MixLevels(*out, SampleStage(SecondLevel(s), f.u2[stage], f.v2[stage], true), s.second_weight);
    }
    static Color Texel(const Color& c) { return c; }
};

// A block's channels on 16-bit lanes: every value the cascade forms from channels in 0..255 lies in
// -256..1020, but for the products and blends, which lie in 0..65025 and are taken unsigned.
typedef int16_t BlockShort __attribute__((vector_size(kBlockLanes * 2)));
typedef uint16_t BlockUShort __attribute__((vector_size(kBlockLanes * 2)));
struct ColorShorts {
    BlockShort r, g, b, a;
};

struct LaneMath {
    using C = ColorShorts;
    using V = BlockShort;
    static constexpr int kOne = 255, kHalf = 128;
    // v / 255 for v in 0..65280 (every product of two channels), exact there, by shifts.
    static V Div255(const BlockUShort& v) { return V((v + 1 + (v >> 8)) >> 8); }
    static V Mul(const V& a, const V& b) { return Div255(BlockUShort(a) * BlockUShort(b)); }
    static V Top(const V& v) { return v < 255 ? v : 255; }
    static V Clamp(const V& v) { return Top(Bottom(v)); }
    static V Bottom(const V& v) { return v > 0 ? v : 0; }
    static V Lerp(const V& a1, const V& a2, const V& w) {
        return Div255(BlockUShort(a1) * BlockUShort(w) + BlockUShort(a2) * BlockUShort(255 - w));
    }
    static V From32(const BlockInt& v) { return __builtin_convertvector(v, V); }
    static ColorShorts From8(Color c) { return From8(BroadcastColor(c)); }
    static ColorShorts From8(const ColorBlock& c) {
        return {From32(c.r), From32(c.g), From32(c.b), From32(c.a)};
    }
    // A 32-bit texture's words are split into channels by Texel, in the caller's own instructions (AVX2's
    // where the block path is compiled for them), rather than stored as 32-bit channels and read back.
    // A stage without a texture reads white.
    struct Fetched {
        BlockUInt words;
        ColorShorts channels;
        bool as_words;
    };
    static void Fetch(const SamplerSetup& s, const QuadBlock& f, int stage, Fetched* out) {
        out->as_words = s.texture && !s.second &&
                        SampleStageWords(s, f.u[stage], f.v[stage], f.minify[stage], &out->words);
        if (out->as_words) return;
        out->channels = s.texture ? From8(SampleStageBlock(s, f.u[stage], f.v[stage], f.minify[stage]))
                                  : From8(Color{255, 255, 255, 255});
        if (s.second) MixSecondLevel(s, f, stage, &out->channels);
    }
    // A blended pair's second level's texels mixed into the first's (out of line: few draws take it).
    [[gnu::noinline]] static void MixSecondLevel(const SamplerSetup& s, const QuadBlock& f, int stage,
                                                 ColorShorts* a) {
        const ColorShorts b = From8(SampleStageBlock(SecondLevel(s), f.u2[stage], f.v2[stage], true));
        const BlockUShort w = BlockUShort{} + uint16_t(s.second_weight);
        *a = {Mix(a->r, b.r, w), Mix(a->g, b.g, w), Mix(a->b, b.b, w), Mix(a->a, b.a, w)};
    }
    static ColorShorts Texel(const Fetched& t) { return t.as_words ? FromWords(t.words) : t.channels; }
    // Two levels' channels, the second weighed by w 256ths, rounded.
    [[gnu::always_inline]] static V Mix(const V& a, const V& b, const BlockUShort& w) {
        return V((BlockUShort(a) * (256 - w) + BlockUShort(b) * w + 128) >> 8);
    }
    // 0xAARRGGBB words' channels.
    static ColorShorts FromWords(const BlockUInt& words) {
        const BlockUShort low = __builtin_convertvector(words, BlockUShort),
                          high = __builtin_convertvector(words >> 16, BlockUShort);
        return {V(high & 255), V(low >> 8), V(low & 255), V(high >> 8)};
    }
};

struct FloatMath {
    using C = ColorF;
    using V = float;
    static constexpr float kOne = 1.0f, kHalf = 0.5f;
    static float Mul(float a, float b) { return a * b; }
    static float Top(float v) { return v; }
    static float Clamp(float v) { return v; }
    static float Bottom(float v) { return v; }
    static float Lerp(float a1, float a2, float w) { return a1 * w + a2 * (1.0f - w); }
    static ColorF From8(Color c) { return UnitColor(c); }
    using Fetched = ColorF;
    static void Fetch(const SamplerSetup& s, const Fragment& f, int stage, ColorF* out) {
        *out = SampleStageFloat(s, f.u[stage], f.v[stage], f.minify[stage]);
        if (s.second)
            *out = MixLevels(*out, SampleStageFloat(SecondLevel(s), f.u2[stage], f.v2[stage], true),
                             s.second_weight);
    }
    static ColorF Texel(const ColorF& c) { return c; }
};

template <typename M>
typename M::C Complement(const typename M::C& c) {
    return {M::kOne - c.r, M::kOne - c.g, M::kOne - c.b, M::kOne - c.a};
}

template <typename M>
struct StageInputs {
    typename M::C diffuse, specular, current, temp, texture, factor;
};

template <typename M>
[[gnu::always_inline]] inline typename M::C Argument(DWORD arg, const StageInputs<M>& in) {
    typename M::C c;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            c = in.diffuse;
            break;
        case D3DTA_CURRENT:
            c = in.current;
            break;
        case D3DTA_TEXTURE:
            c = in.texture;
            break;
        case D3DTA_TFACTOR:
            c = in.factor;
            break;
        case D3DTA_SPECULAR:
            c = in.specular;
            break;
        case D3DTA_TEMP:
            c = in.temp;
            break;
        default:
            c = in.current;
            break;
    }
    if (arg & D3DTA_COMPLEMENT) c = Complement<M>(c);
    if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
    return c;
}

// fn on one channel's arguments, or on a colour's r, g and b (its alpha left as a1's): one operation's
// switch then serves the three colour channels.
template <typename M, typename Fn>
[[gnu::always_inline]] inline typename M::V Each(const typename M::V& a1, const typename M::V& a2,
                                                 const Fn& fn) {
    return fn(a1, a2);
}
template <typename M, typename Fn>
[[gnu::always_inline]] inline typename M::C Each(const typename M::C& a1, const typename M::C& a2,
                                                 const Fn& fn) {
    return {fn(a1.r, a2.r), fn(a1.g, a2.g), fn(a1.b, a2.b), a1.a};
}

// The lambdas of the operations are always inlined, as Operate is: gcc takes the attribute after a lambda's
// parameters (without it, it compiles some of them standalone, returning 32-byte vectors); clang ignores it
// there, and says so.
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wignored-attributes"
#endif
// An operation on one channel (T = M::V) or on a colour's r, g and b together (T = M::C).
template <typename M, typename T>
[[gnu::always_inline]] inline T Operate(DWORD op, const T& a1, const T& a2, const StageInputs<M>& in) {
    using V = typename M::V;
    auto each = [&](const auto& fn) [[gnu::always_inline]] { return Each<M>(a1, a2, fn); };
    auto blend = [&](const V& w) [[gnu::always_inline]] {
        return each([w](const V& x, const V& y) [[gnu::always_inline]] { return M::Lerp(x, y, w); });
    };
    switch (op) {
        case D3DTOP_SELECTARG1:
            return a1;
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return each([](const V& x, const V& y) [[gnu::always_inline]] { return M::Mul(x, y); });
        case D3DTOP_MODULATE2X:
            return each([](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Top(M::Mul(x, y) * 2); });
        case D3DTOP_MODULATE4X:
            return each([](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Top(M::Mul(x, y) * 4); });
        case D3DTOP_ADD:
            return each([](const V& x, const V& y) [[gnu::always_inline]] { return M::Top(x + y); });
        case D3DTOP_ADDSIGNED:
            return each([](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Clamp(x + y - M::kHalf); });
        case D3DTOP_ADDSIGNED2X:
            return each([](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Clamp((x + y - M::kHalf) * 2); });
        case D3DTOP_SUBTRACT:
            return each([](const V& x, const V& y) [[gnu::always_inline]] { return M::Bottom(x - y); });
        case D3DTOP_ADDSMOOTH:
            return each([](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Top(x + y - M::Mul(x, y)); });
        case D3DTOP_BLENDDIFFUSEALPHA:
            return blend(in.diffuse.a);
        case D3DTOP_BLENDTEXTUREALPHA:
            return blend(in.texture.a);
        case D3DTOP_BLENDFACTORALPHA:
            return blend(in.factor.a);
        case D3DTOP_BLENDCURRENTALPHA:
            return blend(in.current.a);
        case D3DTOP_BLENDTEXTUREALPHAPM: {
            const V w = M::kOne - in.texture.a;
            return each([w](const V& x, const V& y)
                            [[gnu::always_inline]] { return M::Top(x + M::Mul(y, w)); });
        }
        default:
            return a1;
    }
}
#pragma GCC diagnostic pop

// Whether a stage's argument is the specular colour, which most set-ups leave unread.
inline bool ReadsSpecular(const PixelPipeline& p) {
    for (int i = 0; i < p.stage_count; ++i) {
        const StageSetup& s = p.stages[i];
        for (DWORD arg : {s.color_arg1, s.color_arg2, s.alpha_arg1, s.alpha_arg2})
            if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) return true;
    }
    return false;
}

template <typename M, typename F>
typename M::C RunStagesAs(const PixelPipeline& p, const F& f) {
    // Member by member: the texel is set by each stage before it is read, and a block's inputs set as one
    // aggregate would be cleared whole first.
    // Every stage's texels first: the samplers' calls then find no value of the cascade's live, to be saved
    // across them.
    typename M::Fetched texels[kStageCount];
    for (int i = 0; i < p.stage_count; ++i) M::Fetch(p.stages[i].sampler, f, i, &texels[i]);
    StageInputs<M> in;
    in.diffuse = in.current = M::From8(f.diffuse);
    if (ReadsSpecular(p)) in.specular = M::From8(f.specular);
    in.temp = typename M::C{};
    in.factor = M::From8(p.texture_factor);
    for (int i = 0; i < p.stage_count; ++i) {
        const StageSetup& s = p.stages[i];
        in.texture = M::Texel(texels[i]);
        const typename M::C c1 = Argument<M>(s.color_arg1, in), c2 = Argument<M>(s.color_arg2, in);
        typename M::C out = Operate<M>(s.color_op, c1, c2, in);
        if (s.alpha_op == D3DTOP_DISABLE) {
            out.a = in.current.a;
        } else {
            const auto a1 = Argument<M>(s.alpha_arg1, in).a, a2 = Argument<M>(s.alpha_arg2, in).a;
            out.a = Operate<M>(s.alpha_op, a1, a2, in);
        }
        if ((s.result_arg & D3DTA_SELECTMASK) == D3DTA_TEMP)
            in.temp = out;
        else
            in.current = out;
    }
    return in.current;
}

// The cascade's colour with the specular colour added (saturated on 8-bit channels).
template <typename M, typename F>
typename M::C StageColorAs(const PixelPipeline& p, const F& f) {
    typename M::C c = RunStagesAs<M>(p, f);
    if (p.specular_add) {
        const typename M::C sp = M::From8(f.specular);
        c.r = M::Top(c.r + sp.r), c.g = M::Top(c.g + sp.g), c.b = M::Top(c.b + sp.b);
    }
    return c;
}

}  // namespace texture_stages

// The colour the stage cascade gives, with the specular colour added: on 8-bit channels, on a block's
// lanes of them, and on floats for draws with wider formats.
inline Color StageColor(const PixelPipeline& p, const Fragment& f) {
    return texture_stages::StageColorAs<texture_stages::IntMath>(p, f);
}
inline ColorBlock StageColorBlock(const PixelPipeline& p, const QuadBlock& f) {
    const texture_stages::ColorShorts c = texture_stages::StageColorAs<texture_stages::LaneMath>(p, f);
    auto to32 = [](const texture_stages::BlockShort& v) { return __builtin_convertvector(v, BlockInt); };
    return {to32(c.r), to32(c.g), to32(c.b), to32(c.a)};
}
// StageColorBlock's colours as 0xAARRGGBB words.
inline BlockUInt StageWordsBlock(const PixelPipeline& p, const QuadBlock& f) {
    using texture_stages::BlockShort, texture_stages::BlockUShort;
    const texture_stages::ColorShorts c = texture_stages::StageColorAs<texture_stages::LaneMath>(p, f);
    auto pair = [](const BlockShort& low, const BlockShort& high) {
        return __builtin_convertvector(BlockUShort(low) | BlockUShort(high) << 8, BlockUInt);
    };
    return pair(c.b, c.g) | pair(c.r, c.a) << 16;
}
inline ColorF StageColorFloat(const PixelPipeline& p, const Fragment& f) {
    return texture_stages::StageColorAs<texture_stages::FloatMath>(p, f);
}

}  // namespace d3d9
