// Blending, texture stages and alpha test against values worked out with Direct3D 9's blend arithmetic
// in floating point: channels are fractions of full scale, the result is clamped to [0, 1] and truncated
// to 8 bits (the device model drops the fraction of every product, as the software kernels do), then
// written at the target's precision; a 16-bit target reads its channels as the nearest 8-bit value.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/d3d9/pixel/pipeline.h"
#include "platform/d3d9/pixel/pixel_write.h"

#include "platform/d3d9/formats/surface_store.h"
#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

// A named colour blend set through render states: the source factor, the destination factor and
// the operation, checked pixel by pixel in PixelTableOverBlendSetupsAndTargets.
struct BlendSetupCase {
    const char* name;
    DWORD src, dst, op;
};

// Gives one blend factor for one channel. s and d are the source and destination channel, sa and
// da their alphas, and constant is the blend factor's channel, all as fractions of 255. With alpha
// set, the channel being blended is alpha itself.
double Factor(DWORD f, double s, double sa, double d, double da, double constant = -1, bool alpha = false) {
    switch (f) {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 1;
        case D3DBLEND_SRCCOLOR:
            return s;
        case D3DBLEND_INVSRCCOLOR:
            return 1 - s;
        case D3DBLEND_SRCALPHA:
            return sa;
        case D3DBLEND_INVSRCALPHA:
            return 1 - sa;
        case D3DBLEND_DESTCOLOR:
            return d;
        case D3DBLEND_INVDESTCOLOR:
            return 1 - d;
        case D3DBLEND_DESTALPHA:
            return da;
        case D3DBLEND_INVDESTALPHA:
            return 1 - da;
        case D3DBLEND_SRCALPHASAT:
            // For colour this is the smaller of the source alpha and the room left in the
            // destination alpha. For example, sa 0.8 and da 0.5 give 0.5. For the alpha channel it
            // is 1.
            return alpha ? 1 : std::min(sa, 1 - da);
        case D3DBLEND_BLENDFACTOR:
            return constant;
        case D3DBLEND_INVBLENDFACTOR:
            return 1 - constant;
        default:
            // Unknown factors give -1. BlendedChannel clamps negative factors to 0, and the pixel
            // table uses only known factors.
            return -1;
    }
}

// Full-scale value of an n-bit channel read back as 8 bits.
int ReadBack(int v8, int max) {
    // An 8-bit channel holds the value unchanged.
    if (max == 255) return v8;
    // Quantise to the channel's levels, then scale back up with rounding. For example, 60 in a
    // 5-bit channel becomes 7 levels, which reads back as 58.
    int q = int(std::lround(v8 * max / 255.0));
    return int(std::lround(q * 255.0 / max));
}

// One channel of the blend in fractions of full scale: clamped to [0, 1] and truncated to 8 bits; a factor
// that is not one counts as 0 and an operation that is not one adds.
int BlendedChannel(DWORD op, DWORD src, DWORD dst, int s8, int sa8, int d8, int da8, int k8, bool alpha) {
    // All arithmetic is done on fractions of full scale, as the device model does.
    const double s = s8 / 255.0, sa = sa8 / 255.0, d = d8 / 255.0, da = da8 / 255.0, k = k8 / 255.0;
    // A negative factor (the unknown factor 99) becomes 0, so the unknown factor contributes
    // nothing.
    const double fs = std::max(0.0, Factor(src, s, sa, d, da, k, alpha)),
                 fd = std::max(0.0, Factor(dst, s, sa, d, da, k, alpha));
    double r;
    // MIN and MAX ignore both factors and compare the raw channels. Any unknown operation, such as
    // 77, falls to the default and adds.
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            r = s * fs - d * fd;
            break;
        case D3DBLENDOP_REVSUBTRACT:
            r = d * fd - s * fs;
            break;
        case D3DBLENDOP_MIN:
            r = std::min(s, d);
            break;
        case D3DBLENDOP_MAX:
            r = std::max(s, d);
            break;
        default:
            r = s * fs + d * fd;
    }
    // The epsilon keeps a result that is exactly k/255 in real arithmetic from truncating to k-1
    // through rounding error. For example, s=1 with fs=1 must give 255.
    return int(std::floor(std::clamp(r, 0.0, 1.0) * 255 + 1e-9));
}

// Every factor (and one that is none) for colour and alpha apart, every operation (and one that is none),
// on random colours and the extremes: each channel as the blend arithmetic gives it.
TEST(BlendColors, EveryFactorAndOperationOnEachChannel) {
    // A fixed seed makes every run draw the same colours and factors, so a failure repeats.
    std::mt19937 rng(41);
    // 99 is the factor that is none; the expectation counts it as 0.
    const DWORD factors[] = {D3DBLEND_ZERO,           D3DBLEND_ONE,
                             D3DBLEND_SRCCOLOR,       D3DBLEND_INVSRCCOLOR,
                             D3DBLEND_SRCALPHA,       D3DBLEND_INVSRCALPHA,
                             D3DBLEND_DESTALPHA,      D3DBLEND_INVDESTALPHA,
                             D3DBLEND_DESTCOLOR,      D3DBLEND_INVDESTCOLOR,
                             D3DBLEND_SRCALPHASAT,    D3DBLEND_BLENDFACTOR,
                             D3DBLEND_INVBLENDFACTOR, 99};
    const DWORD ops[] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT,
                         D3DBLENDOP_MIN, D3DBLENDOP_MAX,      77};
    // The extremes: all zero, all full, mid grey, and a mix with channels at 1 and 254 next to the
    // edges.
    std::vector<uint32_t> colors = {0x00000000, 0xFFFFFFFF, 0x80808080, 0x7F01FE80};
    for (int i = 0; i < 6; ++i) colors.push_back(rng());
    for (DWORD op : ops)
        for (DWORD src : factors)
            for (DWORD dst : factors) {
                d3d9::BlendSetup b;
                b.enabled = true;
                b.src = src, b.dst = dst, b.op = op;
                // The alpha channel's own factors and operation, out of step with the colour's.
                b.src_alpha = factors[(src + 3) % std::size(factors)];
                // The offset of 5 keeps the destination alpha factor apart from the offset of 3 on
                // the source.
                b.dst_alpha = factors[(dst + 5) % std::size(factors)];
                // D3DBLENDOP_ADD (1) maps to index 3, MIN. The alpha operation therefore runs out
                // of step with the colour one.
                b.op_alpha = ops[(op + 2) % std::size(ops)];
                // A new random constant for each setup exercises BLENDFACTOR and INVBLENDFACTOR on
                // every channel.
                b.factor = d3d9::ColorFromArgb(rng());
                for (uint32_t sc : colors)
                    for (uint32_t dc : colors) {
                        const d3d9::Color s = d3d9::ColorFromArgb(sc), d = d3d9::ColorFromArgb(dc),
                                          k = b.factor;
                        // The blend function is called directly, with no device or target
                        // precision involved.
                        const d3d9::Color got = d3d9::BlendColors(b, s, d);
                        // The alpha channel is both the source value and the source alpha. Its
                        // last argument is true, so SRCALPHASAT counts as 1 there.
                        const d3d9::Color expected = {
                            BlendedChannel(op, src, dst, s.r, s.a, d.r, d.a, k.r, false),
                            BlendedChannel(op, src, dst, s.g, s.a, d.g, d.a, k.g, false),
                            BlendedChannel(op, src, dst, s.b, s.a, d.b, d.a, k.b, false),
                            BlendedChannel(b.op_alpha, b.src_alpha, b.dst_alpha, s.a, s.a, d.a, d.a, k.a,
                                           true)};
                        // The message carries both sets of factors and both colours in hex, so a
                        // failing channel can be traced back to its case.
                        ASSERT_EQ(got, expected) << "op " << op << " factors " << src << "/" << dst
                                                 << " alpha " << b.src_alpha << "/" << b.dst_alpha << " op "
                                                 << b.op_alpha << std::hex << " src " << sc << " dst " << dc;
                    }
            }
}

// Quads of shaded pixels written whole leave the target and the depth buffer as their pixels written one
// by one do, on every packed target format and one that is not packed, under blends, alpha tests, depth
// tests and write masks.
TEST(WriteQuads, EqualTheirPixelsWrittenOneByOne) {
    // A fixed seed makes the random targets, depths and quads repeat from run to run.
    std::mt19937 rng(43);
    struct Blend {
        bool enabled;
        DWORD src, dst, op, src_alpha, dst_alpha, op_alpha;
    };
    // The first entry turns blending off, so plain writes are covered too. The others give the
    // alpha channel its own factors and operation.
    const Blend blends[] = {
        {false, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
        {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
        {true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_DESTALPHA,
         D3DBLENDOP_MAX},
        {true, D3DBLEND_BLENDFACTOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_SUBTRACT, D3DBLEND_SRCALPHASAT,
         D3DBLEND_ZERO, D3DBLENDOP_ADD}};
    struct Tests {
        bool alpha_test;
        DWORD alpha_func, depth_func;
        bool depth_write;
        DWORD write_mask;
    };
    // Alpha tests and depth tests of several functions, with depth writes on and off. The write
    // masks range from full through partial down to empty.
    const Tests tests[] = {{false, D3DCMP_ALWAYS, D3DCMP_LESSEQUAL, true, 0xF},
                           {true, D3DCMP_GREATER, D3DCMP_LESS, true, 0xF},
                           {true, D3DCMP_LESSEQUAL, D3DCMP_GREATEREQUAL, false, 0x5},
                           {true, D3DCMP_NEVER, D3DCMP_ALWAYS, true, 0x8},
                           {false, D3DCMP_ALWAYS, D3DCMP_NOTEQUAL, true, 0x0}};
    // Every packed format listed, plus A16B16G16R16 as the format that is not packed.
    const D3DFORMAT targets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,      D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A16B16G16R16};
    // Counts cases whose quads changed the target, so the test cannot pass just because nothing
    // was written.
    int written = 0;  // cases whose quads changed the target
    for (D3DFORMAT format : targets)
        for (D3DFORMAT depth_format : {D3DFMT_UNKNOWN, D3DFMT_D16, D3DFMT_D24S8})
            for (const Blend& b : blends)
                for (const Tests& t : tests) {
                    d3d9::SurfaceStore target, depth;
                    // Random bytes fill the 7x5 target, so blending reads varied destinations.
                    target.Allocate(format, 7, 5);
                    for (uint8_t& v : target.bits) v = uint8_t(rng());
                    // D3DFMT_UNKNOWN stands for no depth buffer; the pipeline's depth pointer is
                    // then null.
                    if (depth_format != D3DFMT_UNKNOWN) {
                        depth.Allocate(depth_format, 7, 5);
                        for (uint8_t& v : depth.bits) v = uint8_t(rng());
                    }
                    d3d9::PixelPipeline p;
                    p.target = &target;
                    p.depth = depth_format != D3DFMT_UNKNOWN ? &depth : nullptr;
                    p.depth_func = t.depth_func;
                    p.depth_write = t.depth_write;
                    p.alpha_test = t.alpha_test;
                    p.alpha_func = t.alpha_func;
                    // A random alpha reference per case moves the alpha test's cut across the
                    // random alphas.
                    p.alpha_ref = int(rng() % 256);
                    p.write_mask = t.write_mask;
                    p.blend = {b.enabled,   b.src,       b.dst,      b.op,
                               b.src_alpha, b.dst_alpha, b.op_alpha, d3d9::ColorFromArgb(rng())};
                    // Quads anywhere on the target (overlapping), each lane that lies on it written or not.
                    std::vector<d3d9::ShadedQuad> quads(12);
                    for (d3d9::ShadedQuad& q : quads) {
                        // Quads may start on the last column or row. Their right or bottom lanes
                        // then fall off the target.
                        q.x = int(rng() % 7), q.y = int(rng() % 5);
                        for (int l = 0; l < d3d9::kShaderLanes; ++l) {
                            // Lane l sits at x + (l & 1), y + (l >> 1). For example, q.x = 6 with
                            // lane 1 gives x = 7, which is off the 7-wide target, so that lane
                            // stays unset.
                            const bool on = q.x + (l & 1) < 7 && q.y + (l >> 1) < 5;
                            // Lanes on the target are set with odds of three in four, so some
                            // quads are partial.
                            q.lanes |= d3d9::LaneMask(on && rng() % 4 != 0) << l;
                            for (int c = 0; c < 4; ++c) q.color[c][l] = int(rng() % 256);
                            // Depth values span the full 16-bit range.
                            q.depth[l] = int(rng() % 65536);
                        }
                    }
                    // Both passes must start from the same contents, so the target and depth are
                    // copied first.
                    const d3d9::SurfaceStore target_before = target, depth_before = depth;
                    d3d9::WriteQuads(p, quads.data(), int(quads.size()));
                    // Keeps the result of writing whole quads before the per-pixel pass overwrites
                    // the surfaces.
                    const d3d9::SurfaceStore quadwise = target, depthwise = depth;
                    // The per-pixel pass runs in quad order, then lane order. Overlapping quads
                    // therefore blend and depth-test in the same sequence as WriteQuads.
                    target = target_before, depth = depth_before;
                    for (const d3d9::ShadedQuad& q : quads)
                        for (int l = 0; l < d3d9::kShaderLanes; ++l)
                            if (q.lanes >> l & 1)
                                d3d9::WritePixel(
                                    p, q.x + (l & 1), q.y + (l >> 1), q.depth[l],
                                    {q.color[0][l], q.color[1][l], q.color[2][l], q.color[3][l]});
                    // The target bytes must match exactly, including any padding or channels a
                    // mask kept.
                    ASSERT_TRUE(std::equal(target.bits.begin(), target.bits.end(), quadwise.bits.begin()))
                        << "format " << format << " depth " << depth_format << " blend " << b.src << "/"
                        << b.dst << " alpha test " << t.alpha_func << " depth test " << t.depth_func
                        << " mask " << t.write_mask;
                    // The depth bytes must match too. Without a depth buffer both stores hold
                    // whatever Allocate was never called on.
                    ASSERT_TRUE(std::equal(depth.bits.begin(), depth.bits.end(), depthwise.bits.begin()));
                    // A case counts as written when its target bytes differ from the starting
                    // bytes.
                    written +=
                        !std::equal(target.bits.begin(), target.bits.end(), target_before.bits.begin());
                }
    // 7 formats × 3 depth setups × 4 blends × 5 test sets make 420 cases. More than 210 must have
    // changed the target.
    EXPECT_GT(written, 7 * 3 * 4 * 5 / 2) << "too few cases wrote anything";
}

class BlendingTest : public DeviceTest {};

TEST_F(BlendingTest, PixelTableOverBlendSetupsAndTargets) {
    // An 8x8 device; each case reads pixel 0 of the target.
    MakeDevice(8, 8);
    const BlendSetupCase setups[] = {
        {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {"subtractive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
        {"multiply", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
        {"invert", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
        {"screen", D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {"src minus dst", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
        {"copy", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    };
    // The sources have alphas of half, full, zero, a quarter and a random mix, so each factor is
    // tried at several weights.
    const uint32_t sources[] = {0x80FF4010, 0xFF123456, 0x00FFFFFF, 0x40C0C0C0, 0xC7083B9D};
    // The destinations are all opaque, so the destination alpha is taken as 1 below.
    const uint32_t dests[] = {0xFF000000, 0xFFFFFFFF, 0xFF3C7AB1, 0xFF818181};
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        IDirect3DTexture9* rt = MakeTarget(8, 8, format);
        // R5G6B5 keeps red and blue in 5 bits and green in 6. The entries follow red, green and
        // blue, matching shifts 16, 8 and 0.
        const int max[3] = {format == D3DFMT_R5G6B5 ? 31 : 255, format == D3DFMT_R5G6B5 ? 63 : 255,
                            format == D3DFMT_R5G6B5 ? 31 : 255};
        for (const auto& b : setups)
            for (uint32_t src : sources)
                for (uint32_t dst : dests) {
                    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                    device->SetRenderState(D3DRS_SRCBLEND, b.src);
                    device->SetRenderState(D3DRS_DESTBLEND, b.dst);
                    device->SetRenderState(D3DRS_BLENDOP, b.op);
                    // With no texture, stage 0 passes the diffuse colour and alpha through, so the
                    // source is the quad's colour.
                    device->SetTexture(0, nullptr);
                    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
                    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
                    // The clear stores dst at the target's precision. ReadBack below models the
                    // same loss.
                    device->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.0f, 0);
                    DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0, 0, 1, 1, src);
                    uint32_t got = ReadTarget()[0];
                    double sa = (src >> 24) / 255.0;
                    for (int ch = 0; ch < 3; ++ch) {
                        int shift = 16 - 8 * ch;
                        double s = ((src >> shift) & 255) / 255.0;
                        // The destination is taken as the target holds it, which differs from dst
                        // on R5G6B5.
                        double d = ReadBack((dst >> shift) & 255, max[ch]) / 255.0;
                        // The destination alpha is passed as 1, since every dest is opaque. No
                        // setup uses BLENDFACTOR, so the missing constant is never read.
                        double fs = Factor(b.src, s, sa, d, 1), fd = Factor(b.dst, s, sa, d, 1);
                        // Setups use only ADD, SUBTRACT and REVSUBTRACT, so the last branch is
                        // REVSUBTRACT. For example, "alpha" with src 0x80FF4010 over black gives
                        // red 1 × 128/255, which is 0x80.
                        double r = b.op == D3DBLENDOP_ADD        ? s * fs + d * fd
                                   : b.op == D3DBLENDOP_SUBTRACT ? s * fs - d * fd
                                                                 : d * fd - s * fs;
                        // The result is truncated exactly as in BlendedChannel, then quantised to
                        // the target's channel depth for the comparison.
                        int r8 = int(std::floor(std::clamp(r, 0.0, 1.0) * 255 + 1e-9));
                        EXPECT_EQ(int((got >> shift) & 255), ReadBack(r8, max[ch]))
                            << b.name << " format " << format << " src " << std::hex << src << " dst " << dst
                            << " channel " << ch;
                    }
                }
        rt->Release();
    }
}

TEST_F(BlendingTest, WithoutTheBlendOperationCapabilityEveryOperationAdds) {
    // A capability profile without the blend operation capability, installed before the device is
    // made.
    D3D9CapabilityProfile p;
    p.blend_op = false;
    D3D9SetCapabilityProfile(p);
    MakeDevice(4, 4);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // REVSUBTRACT would give 0x80 - 0x10 = 0x70 per channel. Without the capability it adds
    // instead: 0x10 + 0x80 = 0x90.
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    // Stage 0 passes the diffuse colour 0x101010 through as the source.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, 0xFF101010);
    EXPECT_EQ(ReadTarget()[0], 0xFF909090u);
}

struct BlendStageCase {
    const char* name;
    DWORD op, arg1, arg2;
    uint32_t expected;  // for texel 0x80C04020, diffuse 0x40808080, factor 0xC0102030
};

TEST_F(BlendingTest, TextureStageOperations) {
    MakeDevice(4, 4);
    // A 1x1 texture whose texel is the one the expectations were worked from.
    IDirect3DTexture9* tex = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x80C04020});
    // Each expectation: channel arithmetic of the operation on fractions of 255, truncated (alpha from
    // texture).
    const BlendStageCase cases[] = {
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFC04020},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF808080},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF602010},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFC04020},
        {"modulate 4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFF8040},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFC0A0},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF400000},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFF3FBFDF},
        {"factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFF102030},
        {"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF3C282B},
        {"blend factor alpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFB04F37},
    };
    // Worked example for modulate: red 0xC0 × 0x80 / 255 = 96.4, truncated to 0x60. For blend
    // diffuse alpha, red 0xC0 × 64/255 + 0x10 × 191/255 = 60.2, which is 0x3C.
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0102030);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Each case draws over the same pixel without a clear. The expectation depends only on the
    // stage's output.
    for (const auto& c : cases) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, 0x40808080);
        EXPECT_EQ(ReadTarget()[0], c.expected) << c.name;
    }
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(BlendingTest, AlphaTestWithEveryFunction) {
    // A 4x1 target: three tested pixels and one control.
    MakeDevice(4, 1);
    const DWORD funcs[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                           D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    // Alphas 0x3F, 0x40, 0x41 against reference 0x40; pixel 3 keeps the cleared colour as a control.
    IDirect3DTexture9* tex =
        MakeTexture(4, 1, D3DFMT_A8R8G8B8, {0x3FFFFFFF, 0x40FFFFFF, 0x41FFFFFF, 0x00000000});
    device->SetTexture(0, tex);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Reference 0x40 places the three alphas just below it, at it and just above it, so each
    // function's boundary is tested.
    device->SetRenderState(D3DRS_ALPHAREF, 0x40);
    for (DWORD f : funcs) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHAFUNC, f);
        // The quad spans three pixels and three quarters of the texture's width, so pixel i
        // samples texel i.
        DrawQuad(-0.5f, -0.5f, 2.5f, 0.5f, 0, 0, 0.75f, 1, 0xFFFFFFFF);
        auto px = ReadTarget();
        for (int i = 0; i < 3; ++i) {
            int a = 0x3F + i;
            // Written by hand from each comparison. NEVER matches no clause and so always fails.
            bool pass = f == D3DCMP_ALWAYS || (f == D3DCMP_LESS && a < 0x40) ||
                        (f == D3DCMP_EQUAL && a == 0x40) || (f == D3DCMP_LESSEQUAL && a <= 0x40) ||
                        (f == D3DCMP_GREATER && a > 0x40) || (f == D3DCMP_NOTEQUAL && a != 0x40) ||
                        (f == D3DCMP_GREATEREQUAL && a >= 0x40);
            // A passing pixel shows the white texel. A failing one keeps the cleared black.
            EXPECT_EQ(px[size_t(i)], pass ? 0xFFFFFFFFu : 0xFF000000u) << "func " << f << " alpha " << a;
        }
        // The control pixel must stay black under every function.
        EXPECT_EQ(px[3], 0xFF000000u);
    }
    device->SetTexture(0, nullptr);
    tex->Release();
}

}  // namespace
}  // namespace d3d9_test
