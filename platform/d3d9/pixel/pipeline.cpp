// The generic per-pixel path. Arithmetic on 8-bit channels: products are truncated divisions by 255,
// sums saturate, every write to a 16-bit target rounds to the nearest representable value. A draw that
// meets a format of wider channels computes on floats instead.
#include "platform/d3d9/pixel/pipeline.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/formats/format_table.h"

namespace d3d9 {

namespace {

// The stage arithmetic on 8-bit channels (products truncated, sums saturated) and on floats (exact and
// unclamped, for draws with wider formats).
struct IntMath {
    using C = Color;
    using V = int;
    // kHalf is the ADDSIGNED bias, so 200 + 100 - 128 gives 172.
    static constexpr int kOne = 255, kHalf = 128;
    static int Mul(int a, int b) { return Mul255(a, b); }
    static int Top(int v) { return std::min(255, v); }
    static int Clamp(int v) { return std::clamp(v, 0, 255); }
    static int Bottom(int v) { return std::max(0, v); }
    // Lerp weights a1 by w and a2 by the rest. For example, a1 255, a2 0 and w 128 give
    // Div255(32640) for about half.
    static int Lerp(int a1, int a2, int w) { return Div255(a1 * w + a2 * (255 - w)); }
    static Color From8(Color c) { return c; }
    static Color Sample(const SamplerSetup& s, int64_t u, int64_t v, bool minify) {
        return SampleStage(s, u, v, minify);
    }
};

// The same operations as IntMath on 0..1 floats, with no truncation or clamping, so results may go
// above 1 or below 0.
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
    static ColorF Sample(const SamplerSetup& s, int64_t u, int64_t v, bool minify) {
        return SampleStageFloat(s, u, v, minify);
    }
};

template <typename M>
typename M::C Complement(const typename M::C& c) {
    // Every channel, alpha included, is subtracted from full, so 255 becomes 0 on 8-bit channels
    // and 0.25 becomes 0.75 on floats.
    return {M::kOne - c.r, M::kOne - c.g, M::kOne - c.b, M::kOne - c.a};
}

template <typename M>
struct StageInputs {
    // current starts as the diffuse colour and temp as zero. texture is replaced by each stage's
    // sample before its arguments are read.
    typename M::C diffuse, specular, current, temp, texture, factor;
};

template <typename M>
typename M::C Argument(DWORD arg, const StageInputs<M>& in) {
    typename M::C c;
    // Only the selector bits choose the source, and an unknown selector reads current. The
    // modifier bits are applied after the choice.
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
    // The complement comes before alpha replication, so a complemented alpha of 64 spreads 191
    // into red, green and blue.
    if (arg & D3DTA_COMPLEMENT) c = Complement<M>(c);
    if (arg & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
    return c;
}

template <typename M, typename V = typename M::V>
V Operate(DWORD op, V a1, V a2, const StageInputs<M>& in) {
    switch (op) {
        case D3DTOP_SELECTARG1:
            return a1;
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return M::Mul(a1, a2);
        case D3DTOP_MODULATE2X:
            // Saturated on 8 bits: 200 and 200 modulate to 156, doubled to 312, topped at 255. On
            // floats the product doubles without limit.
            return M::Top(M::Mul(a1, a2) * 2);
        case D3DTOP_MODULATE4X:
            return M::Top(M::Mul(a1, a2) * 4);
        case D3DTOP_ADD:
            return M::Top(a1 + a2);
        case D3DTOP_ADDSIGNED:
            return M::Clamp(a1 + a2 - M::kHalf);
        case D3DTOP_ADDSIGNED2X:
            // The bias is taken off before doubling. For example, 200 + 100 - 128 = 172, doubled
            // to 344, clamped to 255.
            return M::Clamp((a1 + a2 - M::kHalf) * 2);
        case D3DTOP_SUBTRACT:
            return M::Bottom(a1 - a2);
        case D3DTOP_ADDSMOOTH:
            // a1 + a2 - a1*a2 stays within full for inputs in range. For example, 128 and 128 give
            // 256 - 64 = 192.
            return M::Top(a1 + a2 - M::Mul(a1, a2));
        case D3DTOP_BLENDDIFFUSEALPHA:
            return M::Lerp(a1, a2, in.diffuse.a);
        case D3DTOP_BLENDTEXTUREALPHA:
            return M::Lerp(a1, a2, in.texture.a);
        case D3DTOP_BLENDFACTORALPHA:
            return M::Lerp(a1, a2, in.factor.a);
        case D3DTOP_BLENDCURRENTALPHA:
            return M::Lerp(a1, a2, in.current.a);
        case D3DTOP_BLENDTEXTUREALPHAPM:
            // The premultiplied form adds a1 whole and scales only a2 by the texture's inverse
            // alpha.
            return M::Top(a1 + M::Mul(a2, M::kOne - in.texture.a));
        default:
            return a1;
    }
}

// Runs stages in order up to stage_count. Each stage reads current and temp as the previous stage
// left them, so the order of stages matters.
template <typename M>
typename M::C RunStagesAs(const PixelPipeline& p, const Fragment& f) {
    const typename M::C diffuse = M::From8(f.diffuse);
    StageInputs<M> in{diffuse, M::From8(f.specular), diffuse, {0, 0, 0, 0}, {}, M::From8(p.texture_factor)};
    for (int i = 0; i < p.stage_count; ++i) {
        const StageSetup& s = p.stages[i];
        // The sampler works on this stage's own coordinates in its 16-fraction-bit texel units,
        // and the minify flag is per stage.
        in.texture = M::Sample(s.sampler, f.u[i], f.v[i], f.minify[i]);
        const typename M::C c1 = Argument<M>(s.color_arg1, in), c2 = Argument<M>(s.color_arg2, in);
        typename M::C out;
        out.r = Operate<M>(s.color_op, c1.r, c2.r, in);
        out.g = Operate<M>(s.color_op, c1.g, c2.g, in);
        out.b = Operate<M>(s.color_op, c1.b, c2.b, in);
        // With the alpha op disabled, the alpha carries over from current, while colour still goes
        // through the colour op.
        if (s.alpha_op == D3DTOP_DISABLE) {
            out.a = in.current.a;
        } else {
            const auto a1 = Argument<M>(s.alpha_arg1, in).a, a2 = Argument<M>(s.alpha_arg2, in).a;
            out.a = Operate<M>(s.alpha_op, a1, a2, in);
        }
        // A stage that writes temp leaves current unchanged, so a later stage must read temp for
        // that result to reach the pixel.
        if ((s.result_arg & D3DTA_SELECTMASK) == D3DTA_TEMP)
            in.temp = out;
        else
            in.current = out;
    }
    // temp is never returned; only current leaves the cascade.
    return in.current;
}

float BlendChannelFloat(DWORD op, float s, float fs, float d, float fd) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return s * fs - d * fd;
        case D3DBLENDOP_REVSUBTRACT:
            return d * fd - s * fs;
        case D3DBLENDOP_MIN:
            return std::min(s, d);
        case D3DBLENDOP_MAX:
            return std::max(s, d);
        default:
            return s * fs + d * fd;
    }
}

// Depth test and write at x, y; false when the pixel is rejected.
bool DepthPasses(const PixelPipeline& p, int x, int y, int depth) {
    // Without a depth surface every pixel passes and no depth is written.
    if (!p.depth) return true;
    // A pixel outside the depth surface is rejected outright, not tested.
    if (x >= p.depth->width || y >= p.depth->height) return false;
    uint8_t* z = p.depth->At(x, y);
    if (p.depth->bytes_per_pixel == 4) {
        uint32_t stored;
        std::memcpy(&stored, z, 4);
        // On 4-byte depth, the top 16 bits hold the 0..65535 depth compared here. The write goes
        // through DepthWord for the surface's format.
        if (!CompareFunc(p.depth_func, depth, int(stored >> 16))) return false;
        if (p.depth_write) {
            const uint32_t value = DepthWord(p.depth->format, uint32_t(depth));
            std::memcpy(z, &value, 4);
        }
        return true;
    }
    uint16_t stored;
    std::memcpy(&stored, z, 2);
    // On 2-byte depth, the stored word is the depth itself, and a passing pixel writes its depth
    // unchanged.
    if (!CompareFunc(p.depth_func, depth, int(stored))) return false;
    if (p.depth_write) {
        uint16_t value = uint16_t(depth);
        std::memcpy(z, &value, 2);
    }
    return true;
}

constexpr bool IsArgb32(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

// The pixels of a quad's two rows (lanes 0 and 1, lanes 2 and 3): each row's first pixel, where the row has
// lanes to write (null otherwise). A quad's first pixel lies on the target, the others where written.
struct QuadRows {
    uint8_t* row[2];
    int bytes;  // from one pixel to the next
    // Lanes 0 and 1 are the top row and 2 and 3 the bottom. For example, lane 3 is row[1] plus one
    // pixel's bytes.
    uint8_t* Pixel(int lane) const { return row[lane >> 1] + (lane & 1) * bytes; }
};
QuadRows RowsOf(SurfaceStore& t, const ShadedQuad& q, LaneMask lanes) {
    // Mask 3 covers the top row's lanes and 12 the bottom row's. A row with no lane left gets
    // null, and the stores below skip it.
    return {{lanes & 3 ? t.At(q.x, q.y) : nullptr, lanes & 12 ? t.At(q.x, q.y + 1) : nullptr},
            t.bytes_per_pixel};
}

// The pixels of a quad's lanes on 8-bit channels (those of other lanes 0), as Decode reads them.
template <D3DFORMAT F>
ColorLanes ReadQuad(const QuadRows& rows, LaneMask lanes) {
    if constexpr (IsArgb32(F)) {
        auto word = [&](int l) {
            uint32_t w = 0;
            if (lanes >> l & 1) std::memcpy(&w, rows.Pixel(l), 4);
            // X8R8G8B8 pixels are read with alpha forced to 255, so blending sees an opaque
            // destination.
            return F == D3DFMT_X8R8G8B8 ? w | 0xFF000000u : w;
        };
        // Built from the words in registers: read back from memory as one, four stores would stall it.
        return ArgbLanes(LaneUInt{word(0), word(1), word(2), word(3)});
    } else {
        // Lanes outside the mask get an empty Color rather than a read, so their rows may be null.
        auto pixel = [&](int l) { return lanes >> l & 1 ? Decode<F>(rows.Pixel(l)) : Color{}; };
        const Color c[kShaderLanes] = {pixel(0), pixel(1), pixel(2), pixel(3)};
        return ColorsOnLanes(c);
    }
}

// A quad's lanes written as Encode writes each pixel; two 32-bit pixels of a row go together.
template <D3DFORMAT F>
void StoreQuad(const QuadRows& rows, LaneMask lanes, const ColorLanes& c) {
    if constexpr (IsArgb32(F)) {
        // X8R8G8B8 stores alpha 255 whatever the blend produced.
        const LaneUInt alpha = F == D3DFMT_X8R8G8B8 ? LaneUInt{} + 255 : c.c[3];
        const LaneUInt w = alpha << 24 | c.c[0] << 16 | c.c[1] << 8 | c.c[2];
        for (int r = 0; r < 2; ++r) {
            const uint32_t first = w[2 * r], second = w[2 * r + 1];
            // The row's two lane bits choose the store. 1 writes the left word, 2 the right word 4
            // bytes on, and 3 both in one 8-byte copy. 0 stores nothing.
            switch (lanes >> (2 * r) & 3) {
                case 1:
                    std::memcpy(rows.row[r], &first, 4);
                    break;
                case 2:
                    std::memcpy(rows.row[r] + 4, &second, 4);
                    break;
                case 3: {
                    // first takes the low half. On a little-endian processor this puts it at the
                    // lower address, the left pixel.
                    const uint64_t both = first | uint64_t(second) << 32;
                    std::memcpy(rows.row[r], &both, 8);
                    break;
                }
            }
        }
    } else {
        for (int l = 0; l < kShaderLanes; ++l)
            if (lanes >> l & 1)
                Encode<F>(rows.Pixel(l), {int(c.c[0][l]), int(c.c[1][l]), int(c.c[2][l]), int(c.c[3][l])});
    }
}

// WritePixel's packed-format path for a quad's lanes.
template <D3DFORMAT F>
void WriteQuad(const PixelPipeline& p, const ShadedQuad& q) {
    LaneMask lanes = q.lanes;
    // The alpha test runs on all lanes at once and clears failing lanes before the depth test. A
    // pixel rejected by alpha therefore never writes depth.
    if (p.alpha_test) lanes &= LanesOf(CompareFunc(p.alpha_func, q.color[3], LaneInt{} + p.alpha_ref));
    for (int l = 0; l < kShaderLanes && p.depth; ++l)
        if ((lanes >> l & 1) && !DepthPasses(p, q.x + (l & 1), q.y + (l >> 1), q.depth[l]))
            lanes &= ~(1u << l);
    // When no lane survives, nothing is read or stored.
    if (!lanes) return;
    const ColorLanes c = {
        {(LaneUInt)q.color[0], (LaneUInt)q.color[1], (LaneUInt)q.color[2], (LaneUInt)q.color[3]}};
    const QuadRows rows = RowsOf(*p.target, q, lanes);
    // The destination read is handed over as a lambda rather than read up front, on the rows built
    // from the surviving lanes.
    StoreQuad<F>(rows, lanes, BlendedAndMasked(p, c, [&] { return ReadQuad<F>(rows, lanes); }));
}

}  // namespace

Color StageColor(const PixelPipeline& p, const Fragment& f) {
    Color c = RunStagesAs<IntMath>(p, f);
    if (p.specular_add) {
        // The specular add saturates at 255 and leaves alpha as the stages left it.
        c.r = std::min(255, c.r + f.specular.r);
        c.g = std::min(255, c.g + f.specular.g);
        c.b = std::min(255, c.b + f.specular.b);
    }
    return c;
}

ColorLanes BlendColors(const BlendSetup& b, const ColorLanes& src, const ColorLanes& dst) {
    const LaneUInt *s = src.c, *d = dst.c;
    const Color& k = b.factor;
    const LaneUInt constant[4] = {LaneUInt{} + unsigned(k.r), LaneUInt{} + unsigned(k.g),
                                  LaneUInt{} + unsigned(k.b), LaneUInt{} + unsigned(k.a)};
    ColorLanes out;
    for (int c = 0; c < 3; ++c)
        out.c[c] = BlendChannel(b.op, s[c], BlendFactor(b.src, s[c], s[3], d[c], d[3], constant[c], false),
                                d[c], BlendFactor(b.dst, s[c], s[3], d[c], d[3], constant[c], false));
    // Alpha uses the alpha op and factors, with alpha set true, so SRCALPHASAT gives full on this
    // channel.
    out.c[3] =
        BlendChannel(b.op_alpha, s[3], BlendFactor(b.src_alpha, s[3], s[3], d[3], d[3], constant[3], true),
                     d[3], BlendFactor(b.dst_alpha, s[3], s[3], d[3], d[3], constant[3], true));
    return out;
}

Color BlendColors(const BlendSetup& b, Color s, Color d) {
    auto lanes = [](Color c) {
        return ColorLanes{{LaneUInt{} + unsigned(c.r), LaneUInt{} + unsigned(c.g), LaneUInt{} + unsigned(c.b),
                           LaneUInt{} + unsigned(c.a)}};
    };
    const ColorLanes out = BlendColors(b, lanes(s), lanes(d));
    return {int(out.c[0][0]), int(out.c[1][0]), int(out.c[2][0]), int(out.c[3][0])};
}

ColorF BlendColors(const BlendSetup& b, const ColorF& s, const ColorF& d) {
    const ColorF k = UnitColor(b.factor);
    auto channel = [&](DWORD op, DWORD src, DWORD dst, float sv, float dv, float constant, bool alpha) {
        return BlendChannelFloat(op, sv, BlendFactor(src, sv, s.a, dv, d.a, constant, alpha), dv,
                                 BlendFactor(dst, sv, s.a, dv, d.a, constant, alpha));
    };
    return {channel(b.op, b.src, b.dst, s.r, d.r, k.r, false),
            channel(b.op, b.src, b.dst, s.g, d.g, k.g, false),
            channel(b.op, b.src, b.dst, s.b, d.b, k.b, false),
            channel(b.op_alpha, b.src_alpha, b.dst_alpha, s.a, d.a, k.a, true)};
}

void ShadeFragment(const PixelPipeline& p, const Fragment& f) {
    // Wide draws run the stages on floats and add specular without a cap, so channels may pass 1
    // until the write.
    if (p.wide) {
        ColorF c = RunStagesAs<FloatMath>(p, f);
        if (p.specular_add) {
            const ColorF sp = UnitColor(f.specular);
            c.r += sp.r, c.g += sp.g, c.b += sp.b;
        }
        WritePixelFloat(p, f.x, f.y, f.depth, c);
        return;
    }
    WritePixel(p, f.x, f.y, f.depth, StageColor(p, f));
}

void WritePixel(const PixelPipeline& p, int x, int y, int depth, Color c) {
    if (!IsPackedFormat(p.target->format)) {
        // Targets not in a packed format go the float way, with the 8-bit colour moved to 0..1
        // first.
        WritePixelFloat(p, x, y, depth, UnitColor(c));
        return;
    }
    // The alpha test comes before the depth test, so alpha-rejected pixels leave the depth surface
    // untouched.
    if (p.alpha_test && !CompareFunc(p.alpha_func, c.a, p.alpha_ref)) return;
    if (!DepthPasses(p, x, y, depth)) return;
    uint8_t* dst = p.target->At(x, y);
    EncodePixel(p.target->format, dst,
                BlendedAndMasked(p, c, [&] { return DecodePixel(p.target->format, dst); }));
}

void WriteQuads(const PixelPipeline& p, const ShadedQuad* quads, int count) {
    // DispatchColorFormat returns true when it ran the lambda for the target's format. Otherwise
    // every covered lane goes through WritePixel.
    if (DispatchColorFormat(p.target->format, [&](auto f) {
            for (int i = 0; i < count; ++i) WriteQuad<decltype(f)::value>(p, quads[i]);
        }))
        return;
    for (int i = 0; i < count; ++i) {
        const ShadedQuad& q = quads[i];
        for (int l = 0; l < kShaderLanes; ++l)
            if (q.lanes >> l & 1)
                WritePixel(p, q.x + (l & 1), q.y + (l >> 1), q.depth[l],
                           {q.color[0][l], q.color[1][l], q.color[2][l], q.color[3][l]});
    }
}

void WritePixelFloat(const PixelPipeline& p, int x, int y, int depth, const ColorF& color) {
    // The float alpha is turned into 255 steps by RoundedSteps, so it compares against the same
    // 8-bit alpha_ref as the packed path.
    if (p.alpha_test && !CompareFunc(p.alpha_func, RoundedSteps(color.a, 255), p.alpha_ref)) return;
    if (!DepthPasses(p, x, y, depth)) return;
    uint8_t* dst = p.target->At(x, y);
    // Blending and the write mask work on the float colours decoded from the target, and
    // EncodePixelFloat quantises only at the end.
    EncodePixelFloat(p.target->format, dst,
                     BlendedAndMasked(p, color, [&] { return DecodePixelFloat(p.target->format, dst); }));
}

}  // namespace d3d9
