#include "platform/d3d9/shader/pixel_shading.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/pixel/pixel_write.h"
#include "platform/d3d9/shader/plane.h"
#include "platform/d3d9/shader/shaded_colors.h"

namespace d3d9 {

namespace {

int ChannelOf(const Color& c, int component) {
    const int channels[4] = {c.r, c.g, c.b, c.a};
    return channels[component];
}

// One component of a vertex's input.
[[gnu::always_inline]] inline double VertexValue(const ScreenVertex& v, const PixelInput& in, int c) {
    switch (in.source) {
        case PixelInput::kDiffuse:
            return ChannelOf(v.diffuse, c);
        case PixelInput::kSpecular:
            return ChannelOf(v.specular, c);
        case PixelInput::kCoordinates: {
            const float* components[4] = {v.u, v.v, v.r, v.q};
            return components[c][in.set];
        }
        default:
            return 0;
    }
}

bool IsColor(const PixelInput& in) {
    return in.source == PixelInput::kDiffuse || in.source == PixelInput::kSpecular;
}

// A colour channel from its 8-bit value rounded from a sum of weights: saturated and read as v / 255.
float ColorUnit(double weighted, double total) {
    return float(std::clamp(std::floor(weighted / total + 0.5), 0.0, 255.0) / 255.0);
}

// The register the program's colour is read from, of quad 0 (the block's quads follow), or null.
const LaneVector* ShadedColorSlot(PixelShaderDraw& d) {
    return d.color_slot == kNoSlot ? nullptr : &d.machine.Slot(d.color_slot);
}

// Whether the draw's pixels reach the target on 8-bit channels: a float or 16-bit-channel target takes the
// program's output unclamped, as the stages' float path gives it.
bool WritesEightBits(const PixelShaderDraw& d, const PixelPipeline& p) {
    return IsPackedFormat(p.target->format) || d.color_slot == kNoSlot;
}

// A lane's output (of `slot`, read saturated where `saturated`) written unclamped through the pixel
// pipeline.
void WriteShadedFloat(PixelShaderDraw& d, uint16_t slot, bool saturated, const PixelPipeline& p, int quad,
                      int lane, int x, int y, int depth) {
    const LaneVector& out = d.machine.Slot(slot, quad);
    LaneFloat c[4] = {out.c[0], out.c[1], out.c[2], out.c[3]};
    for (LaneFloat& channel : c)
        if (saturated) channel = Saturate(channel);
    WritePixelFloat(p, x, y, depth, ColorF{c[0][lane], c[1][lane], c[2][lane], c[3][lane]});
}

// The machine's quads 0..n-1 (their places and depths in `quads`) to the draw's targets (BindTargets):
// the alpha test on oC0 and the depth test once for each pixel, then every target's output written.
void WriteTargets(PixelShaderDraw& d, const PixelPipeline& p, ShadedQuad* quads, int n) {
    LaneInt colors[kShaderBlockQuads][4];
    auto take = [&](const LaneVector* out) {
        ShadedColorBlock(out, n, colors);
        for (int i = 0; i < n; ++i) std::copy(colors[i], colors[i] + 4, quads[i].color);
    };
    take(ShadedColorSlot(d));
    TestQuads(p, quads, n);
    for (int t = 0; t < d.target_count; ++t) {
        const PixelShaderDraw::ColorTarget& target = d.targets[t];
        if (IsPackedFormat(target.pipeline.target->format)) {
            take(&d.machine.Slot(target.slot));
            WriteQuads(target.pipeline, quads, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
            for (int l = 0; l < kShaderLanes; ++l)
                if (quads[i].lanes >> l & 1)
                    WriteShadedFloat(d, target.slot, target.saturated, target.pipeline, i, l,
                                     quads[i].x + (l & 1), quads[i].y + (l >> 1), 0);
    }
}

// The depth the program wrote for a lane of a quad (0..65535), or -1.
int ShadedDepth(PixelShaderDraw& d, int quad, int lane) {
    return d.depth_slot == kNoSlot ? -1 : RoundedSteps(d.machine.Slot(d.depth_slot, quad).c[0][lane], 65535);
}

// Whether a sampler reads a surface the draw writes: its quads must then be written before the next ones
// are shaded.
bool SamplesTarget(const PixelShaderDraw& d, const PixelPipeline& p) {
    const SurfaceStore* targets[4] = {p.target, p.more_targets[0], p.more_targets[1], p.more_targets[2]};
    for (const ShaderSampler& s : d.samplers)
        for (int l = 0; l < s.level_count && l < kMaxTextureLevels; ++l)
            for (const SurfaceStore* target : targets)
                if (target && s.levels[l].bits == target->bits.data()) return true;
    return false;
}

Plane PlaneOf(const TriangleEdges& t, const double* a) {
    Plane p{};
    const double area = double(t.area);
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3;
        p.cx -= a[k] * double(t.ey[k]) * (1 << kSubpixelBits);
        p.cy += a[k] * double(t.ex[k]) * (1 << kSubpixelBits);
        p.c0 += a[k] * (double(t.ey[k]) * double(t.X[i]) - double(t.ex[k]) * double(t.Y[i]));
    }
    p.c0 /= area, p.cx /= area, p.cy /= area;
    return p;
}

// One component of an input that varies over a triangle. Left unmade until Add takes it: a triangle takes
// few of the 64 a shader has room for.
struct Interpolant {
    // kByColumn, kByRow: an affine value on a rectangle that does not change along y (x): its quads'
    // lanes come from the draw's columns from `column` on, or from `row`, made once for the row pair.
    enum Kind : uint8_t { kColor, kAffine, kPerspective, kByColumn, kByRow } kind;
    LaneFloat* target;
    size_t column;
    LaneFloat row;
    int row_y;
    // kByRow: `row` fills the first `filled` quads of its register, which nothing else writes (the
    // program does not, nor another interpolant), so a block on the same row leaves them as they are.
    bool kept;
    int filled;
    int64_t color[3];  // kColor: the vertices' 8-bit values
    Plane plane;       // kAffine: the value; kPerspective: the value times rhw
};

class TriangleShader {
  public:
    // `whole_box`: every pixel of the box is covered (a rectangle that shares the triangle's planes).
    TriangleShader(PixelShaderDraw& d, const RasterSetup& r, const TriangleEdges& t, bool whole_box = false)
        : d_(d), p_(*r.pipeline), t_(t), m_(d.machine), whole_box_(whole_box) {
        d.columns.clear();
        const double rhw[3] = {t.v[0]->rhw, t.v[1]->rhw, t.v[2]->rhw};
        perspective_ = !(rhw[0] == rhw[1] && rhw[1] == rhw[2]);
        rhw_ = PlaneOf(t, rhw);
        for (int i = 0; i < d.input_count; ++i)
            for (int c = 0; c < 4; ++c)
                if (d.inputs[i].mask >> c & 1) Add(d.inputs[i], c);
        const ShaderProgram& program = m_.program();
        if (program.face_slot != kNoSlot)
            for (int c = 0; c < 4; ++c) m_.Fill(program.face_slot, c, Broadcast(t.front ? 1.0f : -1.0f));
        block_ = SamplesTarget(d, p_) ? 1 : m_.BlockQuads();
        eight_bits_ = WritesEightBits(d, p_);
        stores_words_ = eight_bits_ && words_.Prepare(p_);
        weighs_ = p_.depth != nullptr;
        for (int i = 0; i < count_; ++i) weighs_ = weighs_ || items_[i].kind == Interpolant::kColor;
        bare_ = !weighs_ && count_ == 0 && program.position_slot == kNoSlot;
        for (int k = 0; k < block_count_; ++k) {
            Interpolant& item = block_items_[k];
            for (int j = 0; j < block_count_; ++j)
                item.kept &= j == k || block_items_[j].target != item.target;
            for (int j = 0; j < count_; ++j) item.kept &= items_[j].target != item.target;
        }
        for (int k = 0; k < block_count_; ++k)
            any_affine_ = any_affine_ || block_items_[k].kind == Interpolant::kAffine;
        for (int k = 0; k < 3; ++k) {
            z_[k] = DepthFixed(t.v[k]->z);
            step_x_[k] = -t.ey[k] << kSubpixelBits;
            step_y_[k] = t.ex[k] << kSubpixelBits;
        }
    }

    // The quads over the pixels the triangle covers, row pair by row pair.
    void Run() {
        const IntRect& box = t_.box;
        // A draw whose work is spent stops (the device is then lost).
        for (int y = box.top & ~1; y < box.bottom && !m_.OutOfWork(); y += 2) {
            // [left, right): the pixels covered in either row; [inner_left, inner_right): in both.
            int64_t left = box.left, right = box.right, inner_left = box.left, inner_right = box.right;
            if (!whole_box_) RowSpans(y, &left, &right, &inner_left, &inner_right);
            if (y < box.top || y + 1 >= box.bottom) inner_left = inner_right = box.left;
            auto whole = [&](int64_t x) { return x >= inner_left && x + 2 <= inner_right; };
            int64_t x = left & ~int64_t(1);
            for (; x < right && !(bare_ && whole(x)); x += 2) Quad(int(x), y, whole(x));
            // Whole quads that need nothing made quad by quad go to the block as they are.
            while (bare_ && x + 2 <= inner_right) {
                const int n = int(std::min<int64_t>(block_ - count_pending_, (inner_right - x) >> 1));
                for (int i = 0; i < n; ++i) places_[count_pending_ + i] = {int(x) + 2 * i, y, kAllLanes};
                count_pending_ += n, x += 2 * n;
                if (count_pending_ == block_) Flush();
            }
            for (; x < right; x += 2) Quad(int(x), y, whole(x));
        }
        Flush();
    }

  private:
    // The union of the row pair at y's spans, and their intersection: a row's covered pixels are one run,
    // so a quad inside both spans is covered whole.
    void RowSpans(int y, int64_t* left, int64_t* right, int64_t* inner_left, int64_t* inner_right) const {
        int64_t first[2], end[2];
        t_.RowSpans(y, first, end);
        *left = std::min(first[0], first[1]), *right = std::max(end[0], end[1]);
        *inner_left = std::max(first[0], first[1]), *inner_right = std::min(end[0], end[1]);
    }

    void Add(const PixelInput& in, int c) {
        double a[3];
        for (int k = 0; k < 3; ++k) a[k] = VertexValue(*t_.v[k], in, c);
        LaneFloat* target = &m_.Slot(in.slot).c[c];
        if (a[0] == a[1] && a[1] == a[2]) {
            m_.Fill(in.slot, c, Broadcast(IsColor(in) ? ColorUnit(a[0], 1) : float(a[0])));
            return;
        }
        Interpolant& item = items_[count_++];
        item = Interpolant{};
        item.row_y = -1;
        item.target = target;
        item.kept = !m_.Writes(in.slot);
        if (IsColor(in)) {
            item.kind = Interpolant::kColor;
            for (int k = 0; k < 3; ++k) item.color[k] = int64_t(a[k]);
            return;
        }
        item.kind = perspective_ ? Interpolant::kPerspective : Interpolant::kAffine;
        if (perspective_)
            for (int k = 0; k < 3; ++k) a[k] *= t_.v[k]->rhw;
        item.plane = PlaneOf(t_, a);
        if (!perspective_) ByColumnOrRow(item);
        // Affine values are filled in a block at a time.
        if (item.kind != Interpolant::kPerspective) block_items_[block_count_++] = items_[--count_];
    }

    // An affine value on a rectangle of pixels at x, y >= 0 that does not change along y (along x) is
    // made once per column (row pair): see AffineLanes.
    void ByColumnOrRow(Interpolant& item) {
        const IntRect& box = t_.box;
        if (!whole_box_ || box.left < 0 || box.top < 0) return;
        if (item.plane.cx == 0) {
            item.kind = Interpolant::kByRow;
            return;
        }
        // Worth it when the rectangle has more than one row pair.
        if (item.plane.cy != 0 || box.bottom - (box.top & ~1) <= 2) return;
        std::vector<LaneFloat>& columns = d_.columns;
        item.kind = Interpolant::kByColumn;
        item.column = columns.size();
        for (int x = box.left & ~1; x < box.right; x += 2) columns.push_back(AffineLanes(item.plane, x, 0));
    }

    // Vertex k's weight at the quad's pixels.
    void Weigh(int x, int y, int64_t (*w)[kShaderLanes]) const {
        for (int k = 0; k < 3; ++k) {
            const int64_t base = t_.Edge(k, int64_t(x) << kSubpixelBits, int64_t(y) << kSubpixelBits);
            for (int l = 0; l < kShaderLanes; ++l)
                w[k][l] = base + (l & 1) * step_x_[k] + (l >> 1) * step_y_[k];
        }
    }

    // The pixels of the quad the triangle covers, by their weights (a whole box: those in the box).
    LaneMask Covered(int x, int y, const int64_t (*w)[kShaderLanes]) const {
        const IntRect& box = t_.box;
        LaneMask covered = 0;
        for (int l = 0; l < kShaderLanes; ++l) {
            const int px = x + (l & 1), py = y + (l >> 1);
            const bool in_box = px >= box.left && px < box.right && py >= box.top && py < box.bottom;
            const bool inside =
                in_box && (whole_box_ || (w[0][l] + t_.bias[0] >= 0 && w[1][l] + t_.bias[1] >= 0 &&
                                          w[2][l] + t_.bias[2] >= 0));
            covered |= LaneMask(inside) << l;
        }
        return covered;
    }

    // Readies the quad at (x, y) as the next of the block, shading the block when it is full. `whole`:
    // the triangle covers all its pixels.
    void Quad(int x, int y, bool whole) {
        int64_t(&w)[3][kShaderLanes] = weights_[count_pending_];
        if (weighs_ || (!whole && !whole_box_)) Weigh(x, y, w);
        const LaneMask covered = whole ? kAllLanes : Covered(x, y, w);
        if (!covered) return;
        const int index = count_pending_;
        const double rhw = perspective_ ? rhw_.At(x, y) : 0;
        for (int i = 0; i < count_; ++i) Interpolate(items_[i], index, x, y, w, rhw);
        const ShaderProgram& program = m_.program();
        if (program.position_slot != kNoSlot) {
            LaneVector& pos = m_.Slot(program.position_slot, index);
            pos.c[0] = Broadcast(float(x)) + LaneFloat{0, 1, 0, 1};
            pos.c[1] = Broadcast(float(y)) + LaneFloat{0, 0, 1, 1};
        }
        places_[count_pending_++] = {x, y, covered};
        if (count_pending_ == block_) Flush();
    }

    // Shades the pending quads and writes their covered pixels in order.
    void Flush() {
        const int n = count_pending_;
        count_pending_ = 0;
        if (n == 0 || m_.OutOfWork()) return;
        FillBlockItems(n);
        // The quads' places then keep the pixels the program left alive.
        if (m_.BlockQuads() > 1)
            m_.RunBlock(n);
        else
            places_[0].lanes &= m_.Run(kAllLanes);
        if (d_.tests_first) {
            for (int i = 0; i < n; ++i) {
                ShadedQuad& q = d_.shaded[i];
                q.x = places_[i].x, q.y = places_[i].y, q.lanes = places_[i].lanes;
                for (int l = 0; l < kShaderLanes && p_.depth; ++l) q.depth[l] = Depth(i, l, weights_[i]);
            }
            WriteTargets(d_, p_, d_.shaded, n);
            return;
        }
        if (!eight_bits_) {
            for (int i = 0; i < n; ++i)
                for (int l = 0; l < kShaderLanes; ++l)
                    if (places_[i].lanes >> l & 1)
                        WriteShadedFloat(d_, d_.color_slot, d_.color_saturated, p_, i, l,
                                         places_[i].x + (l & 1), places_[i].y + (l >> 1),
                                         Depth(i, l, weights_[i]));
            return;
        }
        // The colour the program wrote on 8-bit channels; a colour its final copy saturated reads the
        // same, Saturate being Saturate twice.
        if (stores_words_) {
            StoreShadedBlock(ShadedColorSlot(d_), places_, n, words_);
            return;
        }
        LaneInt colors[kShaderBlockQuads][4];
        ShadedColorBlock(ShadedColorSlot(d_), n, colors);
        const bool depth = p_.depth != nullptr;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!places_[i].lanes) continue;
            ShadedQuad& q = d_.shaded[count++];
            q.x = places_[i].x, q.y = places_[i].y, q.lanes = places_[i].lanes;
            std::copy(colors[i], colors[i] + 4, q.color);
            for (int l = 0; l < kShaderLanes && depth; ++l) q.depth[l] = Depth(i, l, weights_[i]);
        }
        WriteQuads(p_, d_.shaded, count);
    }

    // The affine interpolants, for the n pending quads.
    void FillBlockItems(int n) {
        const int first_column = t_.box.left & ~1;
        double x[kShaderBlockQuads], y[kShaderBlockQuads];
        for (int i = 0; i < n && any_affine_; ++i) x[i] = places_[i].x, y[i] = places_[i].y;
        // The quads come row pair by row pair: a block within one row pair takes one row's lanes.
        const bool one_row = places_[0].y == places_[n - 1].y;
        for (int k = 0; k < block_count_; ++k) {
            Interpolant& item = block_items_[k];
            if (item.kind == Interpolant::kAffine) {
                AffineBlockLanes(item.plane, x, y, n, item.target, kQuadStride);
                continue;
            }
            if (item.kind == Interpolant::kByColumn) {
                const LaneFloat* columns = d_.columns.data() + item.column;
                for (int i = 0; i < n; ++i)
                    item.target[i * kQuadStride] = columns[(places_[i].x - first_column) >> 1];
                continue;
            }
            if (one_row && item.kept && item.row_y == places_[0].y && item.filled >= n) continue;
            for (int i = 0; i < n; ++i) {
                const int y = places_[one_row ? 0 : i].y;
                if (item.row_y != y) item.row = AffineLanes(item.plane, 0, y), item.row_y = y;
                item.target[i * kQuadStride] = item.row;
            }
            item.filled = one_row ? n : 0;
        }
    }

    // `rhw`: rhw at the quad's first pixel, when the triangle is drawn in perspective.
    void Interpolate(Interpolant& item, int quad, int x, int y, const int64_t (*w)[kShaderLanes],
                     double rhw) {
        LaneFloat& out = item.target[quad * kQuadStride];
        switch (item.kind) {
            case Interpolant::kColor:
                out = EachLane([&](int l) {
                    return ColorUnit(
                        double(w[0][l] * item.color[0] + w[1][l] * item.color[1] + w[2][l] * item.color[2]),
                        double(t_.area));
                });
                break;
            case Interpolant::kAffine:
            case Interpolant::kByColumn:
            case Interpolant::kByRow:  // FillBlockItems
                break;
            case Interpolant::kPerspective: {
                const double base = item.plane.At(x, y);
                out = EachLane([&](int l) {
                    const double q = rhw_.Lane(rhw, l);
                    return q != 0 ? float(item.plane.Lane(base, l) / q) : 0.0f;
                });
                break;
            }
        }
    }

    // The depth the program wrote, else the triangle's depth at a lane's pixel, when a depth test uses it.
    int Depth(int quad, int lane, const int64_t (*w)[kShaderLanes]) {
        const int written = ShadedDepth(d_, quad, lane);
        if (written >= 0 || !p_.depth) return std::max(written, 0);
        __int128 n = 0;
        for (int k = 0; k < 3; ++k) n += __int128(w[k][lane]) * z_[k];
        return int(FloorDiv(n + 128 * __int128(t_.area), 256 * __int128(t_.area)));
    }

    PixelShaderDraw& d_;
    const PixelPipeline& p_;
    const TriangleEdges& t_;
    ShaderMachine& m_;
    bool whole_box_;
    bool perspective_ = false;
    Plane rhw_{};
    int64_t z_[3] = {};
    int64_t step_x_[3], step_y_[3];  // weights' change a pixel along x and y
    Interpolant items_[64];          // made quad by quad
    int count_ = 0;
    Interpolant block_items_[64];  // made for a block of quads at a time
    int block_count_ = 0;
    // The quads readied for the block: where they are, what they cover and the vertices' weights.
    QuadPlace places_[kShaderBlockQuads];
    int64_t weights_[kShaderBlockQuads][3][kShaderLanes];
    int count_pending_ = 0;
    int block_ = 1;
    // Every quad needs the vertices' weights (for depth or colours), not only those the triangle covers
    // in part.
    bool weighs_ = true;
    // Nothing is made quad by quad for a whole quad: no weights, interpolants or position.
    bool bare_ = false;
    bool any_affine_ = false;  // an interpolant of kind kAffine
    bool eight_bits_ = true;   // see WritesEightBits
    // The colours go to the target as they are, stored by words_ (else through shaded_).
    bool stores_words_ = false;
    QuadWordStore words_;
};

}  // namespace

void PreparePixelShader(const ShaderProgram& program, const ShaderConstants& constants,
                        const int coordinate_set[8], PixelShaderDraw* d) {
    d->machine.Load(program, constants, d->samplers);
    d->input_count = 0;
    for (const ShaderSemantic& s : program.inputs) {
        if (d->input_count == 16) break;
        PixelInput in{s.slot, s.mask, PixelInput::kZero, 0};
        if (s.usage == D3DDECLUSAGE_COLOR && s.index < 2)
            in.source = s.index == 0 ? PixelInput::kDiffuse : PixelInput::kSpecular;
        if (s.usage == D3DDECLUSAGE_TEXCOORD && s.index < 8)
            in.source = PixelInput::kCoordinates, in.set = uint8_t(coordinate_set[s.index] & 7);
        d->inputs[d->input_count++] = in;
        // Inputs no vertex gives stay 0.
        if (in.source == PixelInput::kZero)
            for (int c = 0; c < 4; ++c) d->machine.Fill(s.slot, c, Broadcast(0));
    }
    d->depth_slot = OutputSlot(program, D3DDECLUSAGE_DEPTH, 0);
    d->color_slot =
        d->machine.ForwardFinalCopy(OutputSlot(program, D3DDECLUSAGE_COLOR, 0), &d->color_saturated);
}

void PixelShaderDraw::BindTargets(const PixelPipeline& p) {
    target_count = 0;
    tests_first = color_slot == kNoSlot;
    for (const SurfaceStore* more : p.more_targets) tests_first = tests_first || more;
    if (!tests_first) return;
    for (int k = 0; k < 4; ++k) {
        SurfaceStore* target = k == 0 ? p.target : p.more_targets[k - 1];
        const uint16_t slot =
            k == 0 ? color_slot : OutputSlot(machine.program(), D3DDECLUSAGE_COLOR, uint8_t(k));
        if (!target || slot == kNoSlot) continue;
        ColorTarget& t = targets[target_count++];
        t.slot = slot;
        t.saturated = k == 0 && color_saturated;
        t.pipeline = p;
        t.pipeline.alpha_test = false;
        t.pipeline.depth = nullptr;
        t.pipeline.target = target;
        t.pipeline.write_mask = k == 0 ? p.write_mask : p.more_write_masks[k - 1];
        t.pipeline.wide = IsWideFormat(target->format);
        t.pipeline.packed = IsPackedFormat(target->format);
    }
}

void PixelShaderDraw::ShadeTriangle(const RasterSetup& r, const TriangleEdges& t) {
    TriangleShader(*this, r, t).Run();
}

bool PixelShaderDraw::ShadeRectangle(const RasterSetup& r, const ScreenVertex* corners) {
    PixelShaderDraw& d = *this;
    const ScreenVertex &tl = corners[0], &tr = corners[1], &bl = corners[2], &br = corners[3];
    auto near = [](const ScreenVertex& v) { return std::abs(v.x) <= 1e6 && std::abs(v.y) <= 1e6; };
    if (!(tl.y == tr.y && bl.y == br.y && tl.x == bl.x && tr.x == br.x && tl.x < tr.x && tl.y < bl.y) ||
        !near(tl) || !near(br) || !(tl.rhw == tr.rhw && tr.rhw == bl.rhw && bl.rhw == br.rhw))
        return false;
    // The far corner must lie on the planes of the other three (and, shaded flat, all four give one
    // colour, as the two triangles' first vertices would).
    auto affine = [&](double a, double b, double c, double e) { return e == b + c - a; };
    for (int i = 0; i < d.input_count; ++i)
        for (int c = 0; c < 4; ++c)
            if (!affine(VertexValue(tl, d.inputs[i], c), VertexValue(tr, d.inputs[i], c),
                        VertexValue(bl, d.inputs[i], c), VertexValue(br, d.inputs[i], c)))
                return false;
    auto same_colours = [&](const ScreenVertex& v) {
        return v.diffuse == tl.diffuse && v.specular == tl.specular;
    };
    if (!affine(tl.z, tr.z, bl.z, br.z) ||
        (r.flat && !(same_colours(tr) && same_colours(bl) && same_colours(br))))
        return false;
    TriangleEdges t;
    if (!SetupTriangleEdges(r, tl, tr, bl, &t)) return true;  // culled: so is the other half
    // The pixels whose centres lie in [x0, x1) x [y0, y1), as the two triangles' fill rule gives them.
    auto ceil = [](double v) { return int(PixelCeil(SnapCoordinate(v))); };
    t.box = Intersect(r.pipeline->clip, {ceil(tl.x), ceil(tl.y), ceil(br.x), ceil(br.y)});
    if (!t.box.Empty()) TriangleShader(d, r, t, true).Run();
    return true;
}

void PixelShaderDraw::ShadePixel(const RasterSetup& r, int px, int py, const ScreenVertex& a,
                                 const ScreenVertex& b, int64_t wa, int64_t wb) {
    PixelShaderDraw& d = *this;
    ShaderMachine& m = d.machine;
    const double total = double(wa + wb);
    for (int i = 0; i < d.input_count; ++i) {
        const PixelInput& in = d.inputs[i];
        for (int c = 0; c < 4; ++c) {
            if (!(in.mask >> c & 1)) continue;
            const double weighted = double(wa) * VertexValue(a, in, c) + double(wb) * VertexValue(b, in, c);
            m.Slot(in.slot).c[c] =
                Broadcast(IsColor(in) ? ColorUnit(weighted, total) : float(weighted / total));
        }
    }
    const ShaderProgram& program = m.program();
    if (program.position_slot != kNoSlot) {
        LaneVector& pos = m.Slot(program.position_slot);
        pos.c[0] = Broadcast(float(px)), pos.c[1] = Broadcast(float(py));
    }
    if (program.face_slot != kNoSlot)
        for (LaneFloat& c : m.Slot(program.face_slot).c) c = Broadcast(1);
    if (!(m.Run(kAllLanes) & 1)) return;
    const PixelPipeline& p = *r.pipeline;
    int depth = ShadedDepth(d, 0, 0);
    if (depth < 0 && p.depth) {
        const __int128 sum = wa + wb;
        depth = int(
            FloorDiv(__int128(wa) * DepthFixed(a.z) + __int128(wb) * DepthFixed(b.z) + 128 * sum, 256 * sum));
    }
    depth = std::max(depth, 0);
    ShadedQuad q;
    q.x = px, q.y = py, q.lanes = 1;
    if (d.tests_first) {
        q.depth[0] = depth;
        WriteTargets(d, p, &q, 1);
        return;
    }
    if (!WritesEightBits(d, p)) {
        WriteShadedFloat(d, d.color_slot, d.color_saturated, p, 0, 0, px, py, depth);
        return;
    }
    ShadedColorBlock(ShadedColorSlot(d), 1, &q.color);
    q.depth[0] = depth;
    WriteQuads(p, &q, 1);
}

}  // namespace d3d9
