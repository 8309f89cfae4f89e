/*
 * Runs the fixed-function vertex stage of a draw: VertexProcessor reads each vertex through a
 * VertexLayout, applies the texture transforms, and either keeps a pre-transformed screen position
 * or transforms the position to clip space and optionally lights it in view space. ToScreen then
 * clips a polygon of processed vertices against three planes and maps it through the viewport into
 * ScreenVertex values. Pre-transformed vertices skip transform, lighting and clipping. The
 * processor keeps a reference to the VertexSetup and a copy of the layout, so the setup must
 * outlive the processor.
 */
#include "platform/d3d9/geometry/vertex_processing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/geometry/polygon_clip.h"

namespace d3d9 {

namespace {

// memcpy reads a float at any byte offset regardless of alignment.
float ReadFloat(const uint8_t* p, int offset) {
    float f;
    std::memcpy(&f, p + offset, 4);
    return f;
}

Color ReadColor(const uint8_t* p, int offset) {
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return ColorFromArgb(v);
}

// All kStageCount sets are copied, including r and q.
void CopyCoordinates(const ProcessedVertex& p, ScreenVertex* s) {
    std::copy(std::begin(p.u), std::end(p.u), s->u);
    std::copy(std::begin(p.v), std::end(p.v), s->v);
    std::copy(std::begin(p.r), std::end(p.r), s->r);
    std::copy(std::begin(p.q), std::end(p.q), s->q);
}

double Unit(int v) {
    return v / 255.0;
}
int Channel(double v) {
    // Clamped to [0, 1], then rounded: 0.5 gives 127.5, rounded to 128, and anything above 1 gives
    // 255.
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

VertexProcessor::VertexProcessor(const VertexSetup& setup, const VertexLayout& layout)
    : setup_(setup), layout_(layout) {}

void VertexProcessor::ReadAttributes(const uint8_t* p, Color* diffuse, Color* specular, float* u,
                                     float* v) const {
    *diffuse = layout_.diffuse >= 0 ? ReadColor(p, layout_.diffuse) : Color{255, 255, 255, 255};
    *specular = layout_.specular >= 0 ? ReadColor(p, layout_.specular) : Color{0, 0, 0, 0};
    // Only sets below tex_count are read; the others keep whatever the caller's arrays hold.
    for (int i = 0; i < layout_.tex_count; ++i) {
        u[i] = ReadFloat(p, layout_.tex[i]);
        v[i] = ReadFloat(p, layout_.tex[i] + 4);
    }
    for (int k = 0; k < setup_.transform_count; ++k) {
        const int set = setup_.transform_set[k];
        const D3DMATRIX& m = setup_.transform[k];
        // tu and tv are taken before either is written, so v is computed from the original u.
        const float tu = u[set], tv = v[set];
        // The row (u, v, 1) times the matrix's first three rows and two columns; an identity
        // matrix with _31 = 0.5 shifts u by 0.5.
        u[set] = float(double(tu) * m._11 + double(tv) * m._21 + m._31);
        v[set] = float(double(tu) * m._12 + double(tv) * m._22 + m._32);
    }
}

void VertexProcessor::ProcessToScreen(const uint8_t* p, ScreenVertex* out) const {
    // Meant for pre-transformed layouts: the fourth float is rhw, and no lighting is applied.
    out->x = ReadFloat(p, layout_.position);
    out->y = ReadFloat(p, layout_.position + 4);
    out->z = ReadFloat(p, layout_.position + 8);
    out->rhw = ReadFloat(p, layout_.position + 12);
    ReadAttributes(p, &out->diffuse, &out->specular, out->u, out->v);
}

ProcessedVertex VertexProcessor::Process(const uint8_t* p) const {
    ProcessedVertex o;
    Color diffuse, specular;
    // Attributes are read first because lighting may replace the colours.
    ReadAttributes(p, &diffuse, &specular, o.u, o.v);
    double in[3] = {ReadFloat(p, layout_.position), ReadFloat(p, layout_.position + 4),
                    ReadFloat(p, layout_.position + 8)};
    if (layout_.pretransformed) {
        o.x = in[0], o.y = in[1], o.z = in[2];
        o.w = ReadFloat(p, layout_.position + 12);  // rhw, kept as is
    } else {
        double out[4];
        const double(&m)[4][4] = setup_.world_view_projection;
        // Row vector (x, y, z, 1) times the matrix, giving clip-space x, y, z and w.
        for (int j = 0; j < 4; ++j) out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + m[3][j];
        o.x = out[0], o.y = out[1], o.z = out[2], o.w = out[3];
        if (setup_.lighting) {
            const double(&wv)[4][4] = setup_.world_view;
            double position[3], normal[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j)
                position[j] = in[0] * wv[0][j] + in[1] * wv[1][j] + in[2] * wv[2][j] + wv[3][j];
            if (layout_.normal >= 0) {
                double n[3] = {ReadFloat(p, layout_.normal), ReadFloat(p, layout_.normal + 4),
                               ReadFloat(p, layout_.normal + 8)};
                // The normal takes only the upper 3 by 3 of world-view, without the translation.
                for (int j = 0; j < 3; ++j) normal[j] = n[0] * wv[0][j] + n[1] * wv[1][j] + n[2] * wv[2][j];
                double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                // Without normalize_normals, a scaling world-view leaves the normal's length
                // scaled, and the Lambert term is scaled with it.
                if (setup_.normalize_normals && len > 0)
                    for (double& c : normal) c /= len;
            }
            Color lit_specular;
            diffuse = Light(position, normal, diffuse, specular, &lit_specular);
            specular = lit_specular;
        }
    }
    o.diffuse = diffuse;
    o.specular = specular;
    return o;
}

Color VertexProcessor::Light(const double position[3], const double normal[3], Color vertex_diffuse,
                             Color vertex_specular, Color* out_specular) const {
    const D3DMATERIAL9& m = setup_.material;
    // The material colour is used unless color_vertex is set, the source names COLOR1 or COLOR2,
    // and the vertex has that colour; then the vertex colour is used, brought to [0, 1].
    auto source = [&](DWORD src, const D3DCOLORVALUE& material) {
        D3DCOLORVALUE c = material;
        if (setup_.color_vertex && src == D3DMCS_COLOR1 && layout_.diffuse >= 0)
            c = {float(Unit(vertex_diffuse.r)), float(Unit(vertex_diffuse.g)), float(Unit(vertex_diffuse.b)),
                 float(Unit(vertex_diffuse.a))};
        if (setup_.color_vertex && src == D3DMCS_COLOR2 && layout_.specular >= 0)
            c = {float(Unit(vertex_specular.r)), float(Unit(vertex_specular.g)),
                 float(Unit(vertex_specular.b)), float(Unit(vertex_specular.a))};
        return c;
    };
    D3DCOLORVALUE diffuse = source(setup_.diffuse_source, m.Diffuse);
    D3DCOLORVALUE ambient = source(setup_.ambient_source, m.Ambient);
    D3DCOLORVALUE emissive = source(setup_.emissive_source, m.Emissive);
    const Color global = setup_.ambient;
    // The base is emissive plus global ambient times material ambient, per channel.
    double sum[3] = {emissive.r + Unit(global.r) * ambient.r, emissive.g + Unit(global.g) * ambient.g,
                     emissive.b + Unit(global.b) * ambient.b};
    const D3DMATRIX& view = setup_.view;
    for (const D3DLIGHT9& light : setup_.lights) {
        double to_light[3], attenuation = 1.0;
        if (light.Type == D3DLIGHT_DIRECTIONAL) {
            // The direction is turned into view space by the view's rotation rows, then negated so
            // that it points toward the light.
            double d[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
            for (int j = 0; j < 3; ++j)
                to_light[j] = -(d[0] * view.m[0][j] + d[1] * view.m[1][j] + d[2] * view.m[2][j]);
        } else {
            // Every type other than directional is lit as a point at Position in view space.
            double lp[3];
            for (int j = 0; j < 3; ++j)
                lp[j] = light.Position.x * view.m[0][j] + light.Position.y * view.m[1][j] +
                        light.Position.z * view.m[2][j] + view.m[3][j];
            for (int j = 0; j < 3; ++j) to_light[j] = lp[j] - position[j];
            double dist =
                std::sqrt(to_light[0] * to_light[0] + to_light[1] * to_light[1] + to_light[2] * to_light[2]);
            // Beyond Range a light adds nothing, not even its ambient term.
            if (dist > light.Range) continue;
            double a = light.Attenuation0 + light.Attenuation1 * dist + light.Attenuation2 * dist * dist;
            // 1/(a0 + a1 d + a2 d²), or 1 when the sum is not positive; a0 = 1, a2 = 0.25 and d =
            // 2 give 1/2.
            attenuation = a > 0 ? 1.0 / a : 1.0;
        }
        double len =
            std::sqrt(to_light[0] * to_light[0] + to_light[1] * to_light[1] + to_light[2] * to_light[2]);
        double lambert = 0;
        // With unit vectors this is the cosine of the angle between normal and light, with
        // negatives clamped to 0; a zero-length to_light gives 0.
        if (len > 0)
            lambert = std::max(
                0.0, (normal[0] * to_light[0] + normal[1] * to_light[1] + normal[2] * to_light[2]) / len);
        sum[0] += attenuation * (light.Ambient.r * ambient.r + light.Diffuse.r * diffuse.r * lambert);
        sum[1] += attenuation * (light.Ambient.g * ambient.g + light.Diffuse.g * diffuse.g * lambert);
        sum[2] += attenuation * (light.Ambient.b * ambient.b + light.Diffuse.b * diffuse.b * lambert);
    }
    *out_specular = {0, 0, 0, 0};
    // Alpha is taken from the diffuse source's alpha.
    return {Channel(sum[0]), Channel(sum[1]), Channel(sum[2]), Channel(diffuse.a)};
}

ScreenVertex VertexProcessor::PretransformedToScreen(const ProcessedVertex& p) {
    ScreenVertex s;
    // A pre-transformed vertex's w already holds rhw.
    s.x = p.x, s.y = p.y, s.z = p.z, s.rhw = p.w;
    s.diffuse = p.diffuse, s.specular = p.specular;
    CopyCoordinates(p, &s);
    return s;
}

std::vector<ScreenVertex> VertexProcessor::ToScreen(std::vector<ProcessedVertex> poly) const {
    std::vector<ScreenVertex> out;
    // Pre-transformed polygons are not clipped.
    if (layout_.pretransformed) {
        for (const auto& p : poly) out.push_back(PretransformedToScreen(p));
        return out;
    }
    // Interpolates linearly in clip space, with colours rounded to whole channels.
    auto lerp = [](const ProcessedVertex& a, const ProcessedVertex& b, double t) {
        ProcessedVertex o;
        auto mix = [t](double p, double q) { return p + (q - p) * t; };
        auto mixc = [&](Color p, Color q) {
            return Color{int(std::lround(mix(p.r, q.r))), int(std::lround(mix(p.g, q.g))),
                         int(std::lround(mix(p.b, q.b))), int(std::lround(mix(p.a, q.a)))};
        };
        o.x = mix(a.x, b.x), o.y = mix(a.y, b.y), o.z = mix(a.z, b.z), o.w = mix(a.w, b.w);
        o.diffuse = mixc(a.diffuse, b.diffuse);
        o.specular = mixc(a.specular, b.specular);
        for (int i = 0; i < kStageCount; ++i) {
            o.u[i] = float(mix(a.u[i], b.u[i])), o.v[i] = float(mix(a.v[i], b.v[i]));
            o.r[i] = float(mix(a.r[i], b.r[i])), o.q[i] = float(mix(a.q[i], b.q[i]));
        }
        return o;
    };
    // The plane functions are z, w - z and w - 1e-6; the last keeps w away from zero and negative
    // values before the divide below.
    ClipPolygon(
        poly, [](const ProcessedVertex& v) { return v.z; }, lerp);
    ClipPolygon(
        poly, [](const ProcessedVertex& v) { return v.w - v.z; }, lerp);
    ClipPolygon(
        poly, [](const ProcessedVertex& v) { return v.w - 1e-6; }, lerp);
    const D3DVIEWPORT9& vp = setup_.viewport;
    for (const auto& p : poly) {
        ScreenVertex s;
        double rhw = 1.0 / p.w;
        // Viewport mapping, with y flipped: X = 0, Width = 640 and x/w = 0 give 320, and y/w = 1
        // gives the viewport's top, Y.
        s.x = vp.X + (1.0 + p.x * rhw) * vp.Width * 0.5;
        s.y = vp.Y + (1.0 - p.y * rhw) * vp.Height * 0.5;
        s.z = vp.MinZ + p.z * rhw * (vp.MaxZ - vp.MinZ);
        // 1/w is stored as rhw, as pre-transformed vertices carry it.
        s.rhw = rhw;
        s.diffuse = p.diffuse, s.specular = p.specular;
        CopyCoordinates(p, &s);
        out.push_back(s);
    }
    return out;
}

}  // namespace d3d9
