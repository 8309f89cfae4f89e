// Draw calls of many quads, as the game batches its tiles, sprites and glyphs: after each call the
// target holds the generic path's pixels. The batches mix one-to-one copies with quads that are not
// (stretched, mirrored, off the texture's edge, between pixel centres, clipped by the target's edge) and
// change colour from quad to quad; the runs of copies among them are read straight from the vertices
// whichever way the call gives them (indexed or not, other layouts, wider strides, after a triangle).
#include <cstring>
#include <random>

#include "tests/platform/d3d9/d3d9_test_support.h"

namespace d3d9_test {
namespace {

class QuadBatchTest : public DeviceTest {};

struct BatchState {
    const char* name;
    D3DFORMAT target, texture;
    bool blend, alpha_test;
    DWORD color_op;  // MODULATE with the diffuse colour, or SELECTARG1: the texel
    DWORD alpha_func = D3DCMP_GREATER;
    DWORD alpha_ref = 0;
    int texture_size = 64;  // other sizes than powers of two make the texture coordinates inexact
};

void AppendQuad(std::vector<TexturedVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1, D3DCOLOR color) {
    const TexturedVertex tl{x0, y0, 0, 1, color, u0, v0}, tr{x1, y0, 0, 1, color, u1, v0},
        bl{x0, y1, 0, 1, color, u0, v1}, br{x1, y1, 0, 1, color, u1, v1};
    out.insert(out.end(), {tl, tr, bl, br, bl, tr});
}

// One batch: mostly 8x8 and 16x16 copies of texel rectangles at whole pixels, some of them partly
// outside the 72x56 target, with a few quads of the other kinds among them.
std::vector<TexturedVertex> MakeBatch(std::mt19937& rng, int texture_size) {
    std::vector<TexturedVertex> out;
    const float t = float(texture_size);
    const D3DCOLOR colours[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF80FF40, 0x80FFFFFF, 0xC0204060};
    for (int i = 0; i < 40; ++i) {
        const int size = rng() % 3 == 0 ? 16 : 8;
        const float x = float(int(rng() % 88) - 8) - 0.5f, y = float(int(rng() % 72) - 8) - 0.5f;
        const float u = float(rng() % (texture_size - size + 1)),
                    v = float(rng() % (texture_size - size + 1));
        const D3DCOLOR colour = colours[rng() % 5];
        const float s = float(size);
        switch (rng() % 10) {
            case 0:  // stretched to twice its size
                AppendQuad(out, x, y, x + 2 * s, y + 2 * s, u / t, v / t, (u + s) / t, (v + s) / t, colour);
                break;
            case 1:  // mirrored
                AppendQuad(out, x, y, x + s, y + s, (u + s) / t, v / t, u / t, (v + s) / t, colour);
                break;
            case 2:  // reaching past the texture's edge
                AppendQuad(out, x, y, x + s, y + s, (t - s / 2) / t, v / t, (t + s / 2) / t, (v + s) / t,
                           colour);
                break;
            case 3:  // between pixel centres
                AppendQuad(out, x + 0.25f, y + 0.5f, x + s + 0.25f, y + s + 0.5f, u / t, v / t, (u + s) / t,
                           (v + s) / t, colour);
                break;
            case 4:  // pixel centres on the edges between texels
                AppendQuad(out, x, y, x + s, y + s, (u + 0.5f) / t, (v + 0.5f) / t, (u + s + 0.5f) / t,
                           (v + s + 0.5f) / t, colour);
                break;
            default:
                AppendQuad(out, x, y, x + s, y + s, u / t, v / t, (u + s) / t, (v + s) / t, colour);
                break;
        }
    }
    return out;
}

TEST_F(QuadBatchTest, EveryDrawCallOfABatchGivesTheGenericPathsPixels) {
    MakeDevice(72, 56);
    const BatchState states[] = {
        {"tiles onto X8R8G8B8", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, false, D3DTOP_MODULATE},
        {"sprites under the alpha test", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, true, D3DTOP_MODULATE},
        {"sprites blended", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, false, D3DTOP_MODULATE},
        {"texels as they are", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, true, D3DTOP_SELECTARG1},
        {"onto R5G6B5 under the alpha test", D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, false, true, D3DTOP_MODULATE},
        {"onto R5G6B5 blended", D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, true, false, D3DTOP_MODULATE},
        {"16-bit texels", D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, true, true, D3DTOP_MODULATE},
        {"onto A8R8G8B8", D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true, false, D3DTOP_MODULATE},
        {"an alpha test passing all but one alpha", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, true,
         D3DTOP_SELECTARG1, D3DCMP_NOTEQUAL, 0xFF},
        {"an alpha test passing both ends only", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, true,
         D3DTOP_SELECTARG1, D3DCMP_NOTEQUAL, 0x80},
        {"tiles of a texture 40 texels wide", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, false, D3DTOP_MODULATE,
         D3DCMP_GREATER, 0, 40},
        {"sprites of a texture 40 texels wide", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, false,
         D3DTOP_MODULATE, D3DCMP_GREATER, 0, 40},
    };
    std::mt19937 rng(54);
    // Sprite-like texels: runs of clear, opaque and half-transparent texels (half of these of alpha 0x80).
    std::vector<uint32_t> texels(64 * 64);
    for (size_t i = 0; i < texels.size();) {
        const uint32_t kind = rng() % 3;
        for (size_t end = std::min(texels.size(), i + 1 + rng() % 10); i < end; ++i) {
            const uint32_t colour = rng() & 0xFFFFFF;
            const uint32_t half = rng() % 2 ? 0x80000000u : rng() & 0xFF000000u;
            texels[i] = colour | (kind == 0 ? 0u : kind == 1 ? 0xFF000000u : half);
        }
    }
    for (const BatchState& s : states) {
        IDirect3DTexture9* rt = MakeTarget(72, 56, s.target);
        const int size = s.texture_size;
        IDirect3DTexture9* tex = MakeTexture(UINT(size), UINT(size), s.texture, texels);
        std::vector<std::vector<TexturedVertex>> batches;
        for (int b = 0; b < 4; ++b) batches.push_back(MakeBatch(rng, size));
        std::vector<std::vector<uint32_t>> after[2];
        const uint64_t fast_before = d3d9::FastPathQuadCount();
        for (int fast = 0; fast < 2; ++fast) {
            d3d9::SetFastPathsEnabled(fast == 1);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x5A3C7E91, 1.0f, 0);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, s.alpha_test);
            device->SetRenderState(D3DRS_ALPHAFUNC, s.alpha_func);
            device->SetRenderState(D3DRS_ALPHAREF, s.alpha_ref);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetTextureStageState(0, D3DTSS_COLOROP, s.color_op);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, s.color_op);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            device->SetTexture(0, tex);
            device->SetFVF(0x144);
            for (const auto& batch : batches) {
                device->BeginScene();
                EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(batch.size() / 3), batch.data(),
                                                  sizeof(TexturedVertex)),
                          D3D_OK);
                device->EndScene();
                after[fast].push_back(ReadTarget());
            }
        }
        EXPECT_GT(d3d9::FastPathQuadCount(), fast_before) << s.name;
        for (size_t call = 0; call < batches.size(); ++call)
            EXPECT_EQ(after[0][call], after[1][call]) << s.name << ", draw call " << call;
        device->SetTexture(0, nullptr);
        tex->Release();
        rt->Release();
    }
}

// One way of giving a batch's vertices: the layout, the stride, the indices, what comes before the quads.
struct VertexWay {
    const char* name;
    DWORD fvf;           // 0x144, 0x1C4 (a specular colour too) or 0x244 (two sets, the stage reads set 1)
    UINT stride;         // the layout's size, or more (bytes the layout leaves out, different each vertex)
    int index_bytes;     // 0: not indexed; 2 or 4: each quad's four corners, the shared ones indexed again
    bool lone_triangle;  // a triangle of its own before the quads, so that they start at an odd position
    DWORD cull = D3DCULL_NONE;
};

// The vertices (and indices) of a batch of six-vertex quads the way says, with the triangle first.
struct WayBatch {
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
    UINT vertex_count = 0, primitive_count = 0;
};

WayBatch MakeWayBatch(const VertexWay& way, const std::vector<TexturedVertex>& quads, std::mt19937& rng) {
    const bool specular = way.fvf == 0x1C4, two_sets = way.fvf == 0x244;
    WayBatch out;
    auto append = [&](const TexturedVertex& v, uint32_t specular_colour) {
        std::vector<uint8_t> bytes(way.stride);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        std::memcpy(bytes.data(), &v, 20);  // position and diffuse colour
        if (specular) {
            std::memcpy(bytes.data() + 20, &specular_colour, 4);
            std::memcpy(bytes.data() + 24, &v.u, 8);
        } else if (two_sets) {
            const float set0[2] = {v.v * 3 + 0.25f, v.u * 5 - 0.5f};  // read by no stage
            std::memcpy(bytes.data() + 20, set0, 8);
            std::memcpy(bytes.data() + 28, &v.u, 8);
        } else {
            std::memcpy(bytes.data() + 20, &v.u, 8);
        }
        out.vertices.insert(out.vertices.end(), bytes.begin(), bytes.end());
        return out.vertex_count++;
    };
    auto index = [&](UINT i) {
        if (way.index_bytes == 2) {
            const uint16_t v = uint16_t(i);
            out.indices.insert(out.indices.end(), reinterpret_cast<const uint8_t*>(&v),
                               reinterpret_cast<const uint8_t*>(&v) + 2);
        } else {
            out.indices.insert(out.indices.end(), reinterpret_cast<const uint8_t*>(&i),
                               reinterpret_cast<const uint8_t*>(&i) + 4);
        }
    };
    if (way.lone_triangle) {
        const TexturedVertex t[3] = {{3.5f, 2.5f, 0, 1, 0xFF20C040, 0.1f, 0.2f},
                                     {30.5f, 6.5f, 0, 1, 0xFF20C040, 0.6f, 0.3f},
                                     {9.5f, 27.5f, 0, 1, 0xFF20C040, 0.2f, 0.9f}};
        for (const TexturedVertex& v : t) {
            const UINT i = append(v, 0);
            if (way.index_bytes) index(i);
        }
        ++out.primitive_count;
    }
    for (size_t q = 0; q + 5 < quads.size(); q += 6) {
        // Mostly no specular colour; now and then one of its own for the quad, or for one corner only
        // (not a copy then).
        const uint32_t colour = q % 5 == 0 ? rng() : 0;
        const int odd_corner = q % 7 == 3 ? int(rng() % 4) : -1;
        if (way.index_bytes) {
            UINT corner[4];
            for (int k = 0; k < 4; ++k) corner[k] = append(quads[q + k], k == odd_corner ? ~colour : colour);
            for (int k : {0, 1, 2, 3, 2, 1}) index(corner[k]);
        } else {
            for (int k = 0; k < 6; ++k) {
                const int corner = k == 4 ? 2 : k == 5 ? 1 : k;
                append(quads[q + k], corner == odd_corner ? ~colour : colour);
            }
            // The repeated corners are the same bytes, whatever the stride leaves out.
            const size_t at = out.vertices.size() - 6 * size_t(way.stride);
            std::memcpy(&out.vertices[at + 4 * way.stride], &out.vertices[at + 2 * way.stride], way.stride);
            std::memcpy(&out.vertices[at + 5 * way.stride], &out.vertices[at + 1 * way.stride], way.stride);
        }
        out.primitive_count += 2;
    }
    return out;
}

TEST_F(QuadBatchTest, RunsOfCopiesGiveTheGenericPathsPixelsWhicheverWayTheVerticesCome) {
    MakeDevice(72, 56);
    const VertexWay ways[] = {
        {"not indexed, after a triangle", 0x144, 28, 0, true},
        {"16-bit indices", 0x144, 28, 2, false},
        {"32-bit indices, after a triangle", 0x144, 28, 4, true},
        {"a wider stride", 0x144, 40, 0, false},
        {"a specular colour", 0x1C4, 32, 0, false},
        {"a specular colour, indexed", 0x1C4, 36, 2, true},
        {"two texture coordinate sets", 0x244, 36, 0, false},
        {"two texture coordinate sets, indexed", 0x244, 44, 4, false},
        {"culled clockwise", 0x144, 28, 0, false, D3DCULL_CW},
        {"culled counter-clockwise, indexed", 0x144, 28, 2, true, D3DCULL_CCW},
    };
    std::mt19937 rng(77);
    std::vector<uint32_t> texels(64 * 64);
    for (uint32_t& t : texels) t = rng() % 3 == 0 ? rng() & 0xFFFFFF : rng() | 0xFF000000u;
    for (const bool blend : {false, true}) {
        IDirect3DTexture9* rt = MakeTarget(72, 56, D3DFMT_X8R8G8B8);
        IDirect3DTexture9* tex = MakeTexture(64, 64, D3DFMT_A8R8G8B8, texels);
        for (const VertexWay& way : ways) {
            const WayBatch batch = MakeWayBatch(way, MakeBatch(rng, 64), rng);
            std::vector<uint32_t> after[2];
            const uint64_t fast_before = d3d9::FastPathQuadCount();
            for (int fast = 0; fast < 2; ++fast) {
                d3d9::SetFastPathsEnabled(fast == 1);
                device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x5A3C7E91, 1.0f, 0);
                device->SetRenderState(D3DRS_CULLMODE, way.cull);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, way.fvf == 0x244 ? 1 : 0);
                device->SetTexture(0, tex);
                device->SetFVF(way.fvf);
                device->BeginScene();
                const D3DFORMAT index_format = way.index_bytes == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
                if (way.index_bytes)
                    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, batch.vertex_count,
                                                             batch.primitive_count, batch.indices.data(),
                                                             index_format, batch.vertices.data(), way.stride),
                              D3D_OK);
                else
                    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, batch.primitive_count,
                                                      batch.vertices.data(), way.stride),
                              D3D_OK);
                device->EndScene();
                after[fast] = ReadTarget();
            }
            EXPECT_GT(d3d9::FastPathQuadCount(), fast_before) << way.name;
            EXPECT_EQ(after[0], after[1]) << way.name << (blend ? ", blended" : "");
        }
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTexture(0, nullptr);
        tex->Release();
        rt->Release();
    }
}

}  // namespace
}  // namespace d3d9_test
