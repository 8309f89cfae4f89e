// The interpreter's arithmetic against the same arithmetic in C++ floats, by instruction family:
// component-wise, scalar (with Direct3D's rules at 0, for negative and large values), products and
// matrices, swizzles, write masks and modifiers.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

// Expected result where Direct3D's rules give an infinity: rcp and rsq of zero, exp of a large
// value and, negated, log of zero.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Lanes of three inputs each, over signs, zero, fractions and large values.
std::vector<std::array<Vec4, 4>> SampleInputs() {
    // Seven vectors mixing zeros of both signs, fractions, 1e30 and 1e-30, so that sums, products
    // and comparisons meet their edge cases.
    const Vec4 values[] = {{0.0f, -0.0f, 1.0f, -1.0f},    {0.25f, -0.75f, 2.5f, -3.5f},
                           {1e30f, -1e30f, 1e-30f, 7.0f}, {0.5f, 0.5f, -2.0f, 3.0f},
                           {-0.125f, 4.0f, 9.0f, 0.0f},   {100.0f, -0.5f, 0.75f, 1.5f},
                           {3.0f, -7.25f, 0.0625f, -1e5f}};
    std::vector<std::array<Vec4, 4>> lanes;
    const size_t n = std::size(values);
    // Lane i takes values i, i + 2 and i + 5 modulo seven as its three inputs, so each vector
    // meets different partners. For example, lane 3 gets values 3, 5 and 1, and lane 6 gets values
    // 6, 1 and 4. The fourth input stays zero.
    for (size_t i = 0; i < n; ++i) lanes.push_back({values[i], values[(i + 2) % n], values[(i + 5) % n], {}});
    return lanes;
}

// Comparison is exact, with no tolerance, except that any NaN matches any NaN. 0 and -0 compare
// equal, so the sign of a zero result goes unchecked.
bool SameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A size mismatch stops this helper before any indexing. Otherwise every component of every lane
// is checked, and each failure names its lane and component.
void ExpectLanes(const std::vector<Vec4>& got, const std::vector<Vec4>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t l = 0; l < got.size(); ++l)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_TRUE(SameFloat(got[l][c], want[l][c]))
                << what << " lane " << l << " component " << c << ": " << got[l][c] << " want " << want[l][c];
}

// Describes one component-wise instruction: how many sources it reads, the shader version its
// program is built for, and its per-component result in C++ floats, which may ignore the arguments
// it does not need.
struct ComponentCase {
    const char* name;
    uint16_t opcode;
    int sources;
    uint32_t version;
    std::function<float(float, float, float)> expect;
};

TEST(ShaderArithmeticTest, ComponentWiseInstructionsComputeWhatCppFloatsCompute) {
    // The comparison-to-flag instructions and sgn are built as vertex 3.0 programs; the others are
    // built as pixel 3.0 programs.
    const ComponentCase cases[] = {
        {"add", sh::kAdd, 2, kPs30, [](float a, float b, float) { return a + b; }},
        {"sub", sh::kSub, 2, kPs30, [](float a, float b, float) { return a - b; }},
        {"mul", sh::kMul, 2, kPs30, [](float a, float b, float) { return a * b; }},
        {"mad", sh::kMad, 3, kPs30, [](float a, float b, float c) { return a * b + c; }},
        {"min", sh::kMin, 2, kPs30, [](float a, float b, float) { return a < b ? a : b; }},
        {"max", sh::kMax, 2, kPs30, [](float a, float b, float) { return a >= b ? a : b; }},
        {"lrp", sh::kLrp, 3, kPs30, [](float a, float b, float c) { return a * (b - c) + c; }},
        {"cmp", sh::kCmp, 3, kPs30, [](float a, float b, float c) { return a >= 0 ? b : c; }},
        {"abs", sh::kAbs, 1, kPs30, [](float a, float, float) { return std::fabs(a); }},
        {"frc", sh::kFrc, 1, kPs30, [](float a, float, float) { return a - std::floor(a); }},
        {"slt", sh::kSlt, 2, kVs30, [](float a, float b, float) { return a < b ? 1.0f : 0.0f; }},
        {"sge", sh::kSge, 2, kVs30, [](float a, float b, float) { return a >= b ? 1.0f : 0.0f; }},
        {"sgn", sh::kSgn, 3, kVs30,
         [](float a, float, float) { return a > 0 ? 1.0f : (a < 0 ? -1.0f : 0.0f); }},
    };
    const auto inputs = SampleInputs();
    for (const ComponentCase& k : cases) {
        ProgramRunner run(k.version);
        // The result goes to r0. Sources follow in order, so source i reads input register i.
        std::vector<uint32_t> operands = {Destination(kRegTemp, 0)};
        for (int i = 0; i < k.sources; ++i) operands.push_back(run.In(uint32_t(i)));
        // The instruction token is written directly: the opcode sits in the low bits and the count
        // of operand words starts at bit 24. For example, mad's destination and three sources give
        // kMad | 4 << 24.
        run.tokens().tokens.push_back(k.opcode | uint32_t(operands.size()) << 24);
        run.tokens().tokens.insert(run.tokens().tokens.end(), operands.begin(), operands.end());
        // Copying r0 to the output afterwards lets the test see what the instruction wrote to a
        // temporary.
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        std::string why;
        // `why` receives the runner's explanation when a program is refused, and it is appended to
        // any failure message below.
        const std::vector<Vec4> got = run.Run(inputs, {}, &why);
        std::vector<Vec4> want;
        for (const auto& lane : inputs) {
            Vec4 w;
            // Component c of the expectation takes component c of the three inputs. For lrp on
            // lane 0's x, the inputs 0, 1e30 and 100 give 0 * (1e30 - 100) + 100 = 100.
            for (size_t c = 0; c < 4; ++c) w[c] = k.expect(lane[0][c], lane[1][c], lane[2][c]);
            want.push_back(w);
        }
        ExpectLanes(got, want, std::string(k.name) + " " + why);
    }
}

// Holds a scalar instruction's source values: x is fed as input 0's y and y as input 1's w. `want`
// is expected in all four components of the result.
struct ScalarCase {
    const char* name;
    uint16_t opcode;
    float x, y;
    float want;
};

// These cases pin Direct3D's rules. rcp of either zero is +infinity. rsq, log and pow use the
// source's absolute value (rsq -4 = 0.5, log -8 = 3, pow (-2)^3 = 8). exp and log are base 2.
TEST(ShaderArithmeticTest, ScalarInstructionsFollowDirect3DsRules) {
    const ScalarCase cases[] = {
        {"rcp 0", sh::kRcp, 0.0f, 0, kInf},
        {"rcp -0", sh::kRcp, -0.0f, 0, kInf},
        {"rcp 1", sh::kRcp, 1.0f, 0, 1.0f},
        {"rcp -4", sh::kRcp, -4.0f, 0, -0.25f},
        {"rcp 3", sh::kRcp, 3.0f, 0, 1.0f / 3.0f},
        {"rcp large", sh::kRcp, 1e38f, 0, 1.0f / 1e38f},
        {"rsq 0", sh::kRsq, 0.0f, 0, kInf},
        {"rsq -4", sh::kRsq, -4.0f, 0, 0.5f},
        {"rsq 1", sh::kRsq, 1.0f, 0, 1.0f},
        {"rsq 2", sh::kRsq, 2.0f, 0, 1.0f / std::sqrt(2.0f)},
        {"exp 3", sh::kExp, 3.0f, 0, 8.0f},
        {"exp -1", sh::kExp, -1.0f, 0, 0.5f},
        {"exp 0", sh::kExp, 0.0f, 0, 1.0f},
        {"exp large", sh::kExp, 200.0f, 0, kInf},
        {"exp 0.3", sh::kExp, 0.3f, 0, std::exp2(0.3f)},
        {"log 0", sh::kLog, 0.0f, 0, -kInf},
        {"log -8", sh::kLog, -8.0f, 0, 3.0f},
        {"log 1", sh::kLog, 1.0f, 0, 0.0f},
        {"log 10", sh::kLog, 10.0f, 0, std::log2(10.0f)},
        {"pow 2^3", sh::kPow, 2.0f, 3.0f, 8.0f},
        {"pow -2^3", sh::kPow, -2.0f, 3.0f, 8.0f},
        {"pow 0^2", sh::kPow, 0.0f, 2.0f, 0.0f},
        {"pow 4^0.5", sh::kPow, 4.0f, 0.5f, 2.0f},
        {"pow 0^-1", sh::kPow, 0.0f, -1.0f, kInf},
    };
    for (const ScalarCase& k : cases) {
        ProgramRunner run;
        // Reading through yyyy and wwww while the other components hold 9 makes a wrong-component
        // read show up; for example, rcp of 9 instead of 0 would not be infinity.
        const uint32_t x = run.In(0, kSwizzleYyyy), y = run.In(1, kSwizzleWwww);
        // Only pow has a second source; the other scalar instructions take one.
        if (k.opcode == sh::kPow)
            run.tokens().Op(Op(k.opcode), {Destination(kRegTemp, 0), x, y});
        else
            run.tokens().Op(Op(k.opcode), {Destination(kRegTemp, 0), x});
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        const auto got = run.Run({{Vec4{9, k.x, 9, 9}, Vec4{9, 9, 9, k.y}, Vec4{}, Vec4{}}});
        // The scalar result must appear replicated in all four components.
        ExpectLanes(got, {{k.want, k.want, k.want, k.want}}, k.name);
    }
}

TEST(ShaderArithmeticTest, ProductsAndMatricesComputeWhatCppLoopsCompute) {
    // The matrix, one row per constant from c0 to c3.
    const Vec4 rows[4] = {{1.5f, -2.0f, 0.25f, 3.0f},
                          {0.0f, 4.0f, -1.0f, 0.5f},
                          {-3.0f, 0.125f, 2.0f, -1.0f},
                          {7.0f, 1.0f, -0.5f, 2.0f}};
    const std::vector<Vec4> constants(rows, rows + 4);
    const auto inputs = SampleInputs();
    // Sums the first n products in index order, which gives the expectation one fixed rounding
    // order for the exact comparison.
    auto dot = [](const Vec4& a, const Vec4& b, int n) {
        float s = a[0] * b[0];
        for (int k = 1; k < n; ++k) s += a[size_t(k)] * b[size_t(k)];
        return s;
    };
    struct Case {
        const char* name;
        uint16_t opcode;
        int rows, width;  // matrix rows written and the products' width
        uint32_t mask;
    };
    // Each matrix instruction comes with its rows written, product width and write mask. For
    // example, m3x2 writes only x and y, each from a three-component dot product.
    const Case matrices[] = {{"m4x4", sh::kM4x4, 4, 4, 0xF},
                             {"m4x3", sh::kM4x3, 3, 4, 0x7},
                             {"m3x4", sh::kM3x4, 4, 3, 0xF},
                             {"m3x3", sh::kM3x3, 3, 3, 0x7},
                             {"m3x2", sh::kM3x2, 2, 3, 0x3}};
    for (const Case& m : matrices) {
        ProgramRunner run;
        // r0 starts as c3, so the components the mask leaves alone hold known values. Each
        // expectation matches this by starting from rows[3].
        run.tokens().Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegConst, 3)});
        // The matrix form takes source v0 times rows read from consecutive constants starting at
        // c0.
        run.tokens().Op(Op(m.opcode), {Destination(kRegTemp, 0, m.mask), run.In(0), Source(kRegConst, 0)});
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        std::vector<Vec4> want;
        for (const auto& lane : inputs) {
            Vec4 w = rows[3];
            // Component r is the dot product of the input with row r over the width. For m3x2, a
            // lane expects (dot3(v, row 0), dot3(v, row 1), -0.5, 2), with the last two kept from
            // c3.
            for (int r = 0; r < m.rows; ++r) w[size_t(r)] = dot(lane[0], rows[r], m.width);
            want.push_back(w);
        }
        ExpectLanes(run.Run(inputs, constants), want, m.name);
    }
    struct Product {
        const char* name;
        uint16_t opcode;
        std::function<Vec4(const Vec4&, const Vec4&, const Vec4&)> expect;
    };
    const Product products[] = {
        {"dp3", sh::kDp3,
         [&](const Vec4& a, const Vec4& b, const Vec4&) {
             return Vec4{dot(a, b, 3), dot(a, b, 3), dot(a, b, 3), dot(a, b, 3)};
         }},
        {"dp4", sh::kDp4,
         [&](const Vec4& a, const Vec4& b, const Vec4&) {
             return Vec4{dot(a, b, 4), dot(a, b, 4), dot(a, b, 4), dot(a, b, 4)};
         }},
        {"dp2add", sh::kDp2Add,
         [&](const Vec4& a, const Vec4& b, const Vec4& c) {
             // dp2add adds the third source's x, which the program reads through swizzle 0x00.
             const float v = dot(a, b, 2) + c[0];
             return Vec4{v, v, v, v};
         }},
        {"crs", sh::kCrs,
         [](const Vec4& a, const Vec4& b, const Vec4&) {
             // The cross product of the first three components. w is expected as 0 because the
             // program writes it from c0.x after the instruction.
             return Vec4{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                         0.0f};
         }},
        {"nrm", sh::kNrm,
         [&](const Vec4& a, const Vec4&, const Vec4&) {
             // nrm scales all four components by the inverse length of the first three. For the
             // lane whose first vector is (0, 0, 0, 1), this gives 0 * infinity = NaN for x, y and
             // z and infinity for w, and SameFloat accepts the NaNs.
             const float f = 1.0f / std::sqrt(dot(a, a, 3));
             return Vec4{a[0] * f, a[1] * f, a[2] * f, a[3] * f};
         }},
    };
    // Three fixed lanes of small values: each holds the first vector, the second vector and, for
    // dp2add, the addend in x.
    const std::vector<std::array<Vec4, 4>> vectors = {
        {Vec4{1, 2, 3, 4}, Vec4{-0.5f, 0.25f, 8, 2}, Vec4{3, 0, 0, 0}, {}},
        {Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 1}, Vec4{-2, 0, 0, 0}, {}},
        {Vec4{-3, 4, 12, 0.5f}, Vec4{7, -1, 0.5f, 3}, Vec4{0.5f, 0, 0, 0}, {}}};
    for (const Product& p : products) {
        ProgramRunner run;
        // `two` marks crs, whose two sources are written under an xyz mask. `one` marks nrm, the
        // only single-source product.
        const bool two = p.opcode == sh::kCrs, one = p.opcode == sh::kNrm;
        const uint32_t mask = two ? kMaskRgb : kMaskAll;
        // nrm gets one source; crs, dp3 and dp4 get two; dp2add gets three, the third read through
        // swizzle 0x00, under a full mask.
        if (one)
            run.tokens().Op(Op(p.opcode), {Destination(kRegTemp, 0, mask), run.In(0)});
        else if (two || p.opcode != sh::kDp2Add)
            run.tokens().Op(Op(p.opcode), {Destination(kRegTemp, 0, mask), run.In(0), run.In(1)});
        else
            run.tokens().Op(Op(p.opcode), {Destination(kRegTemp, 0), run.In(0), run.In(1), run.In(2, 0x00)});
        // crs leaves w unwritten and r0 is never set before it, so w is filled from c0.x to make
        // it a known value.
        if (two) run.tokens().Op(kOpMov, {Destination(kRegTemp, 0, kMaskW), Source(kRegConst, 0, 0x00)});
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        std::vector<Vec4> want;
        for (const auto& lane : vectors) want.push_back(p.expect(lane[0], lane[1], lane[2]));
        // One constant register of zeros serves as c0.
        ExpectLanes(run.Run(vectors, {{0, 0, 0, 0}}), want, p.name);
    }
}

TEST(ShaderArithmeticTest, SwizzlesMasksAndModifiersShapeWhatIsWritten) {
    struct Case {
        uint32_t swizzle;
        uint8_t modifier;
        uint32_t mask;
        bool saturate;
    };
    const Case cases[] = {
        {kSwizzleXyzw, sh::kModNone, kMaskAll, false},
        {Swizzle(3, 2, 1, 0), sh::kModNone, kMaskAll, false},
        {Swizzle(1, 1, 0, 3), sh::kModNegate, kMaskAll, false},
        {Swizzle(2, 0, 3, 1), sh::kModAbs, 0x5, false},
        {Swizzle(0, 3, 3, 2), sh::kModAbsNegate, 0xA, false},
        {kSwizzleXyzw, sh::kModNegate, kMaskAll, true},
        {Swizzle(3, 3, 3, 3), sh::kModNone, kMaskX, true},
        {Swizzle(1, 2, 3, 0), sh::kModAbs, 0x6, true},
    };
    // `before` is passed as c0 and copied into r0 first, so components outside the mask read 7 to
    // 10 in the result.
    const Vec4 input = {-0.5f, 2.0f, 0.25f, -3.0f}, before = {7, 8, 9, 10};
    for (const Case& k : cases) {
        ProgramRunner run;
        run.tokens().Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegConst, 0)});
        // The destination mask and the saturate flag combine into one destination token; the
        // source carries the swizzle and the modifier.
        run.tokens().Op(kOpMov, {Destination(kRegTemp, 0, k.mask) | (k.saturate ? kSaturate : 0),
                                 run.In(0, k.swizzle, Modifier(k.modifier))});
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        Vec4 want = before;
        for (size_t c = 0; c < 4; ++c) {
            if (!(k.mask >> c & 1)) continue;
            // Component c reads the input component named by swizzle bits 2c and 2c + 1.
            float v = input[(k.swizzle >> (2 * c)) & 3];
            // Abs comes before negation, so abs-negate gives -|v|. Saturation comes last: negating
            // -0.5 gives 0.5, and negating 2 gives -2, which saturates to 0.
            if (k.modifier == sh::kModAbs || k.modifier == sh::kModAbsNegate) v = std::fabs(v);
            if (k.modifier == sh::kModNegate || k.modifier == sh::kModAbsNegate) v = -v;
            if (k.saturate) v = std::clamp(v, 0.0f, 1.0f);
            want[c] = v;
        }
        // The failure message identifies a case only by its swizzle and modifier numbers.
        ExpectLanes(run.Run({{input, {}, {}, {}}}, {before}), {want},
                    "swizzle " + std::to_string(k.swizzle) + " modifier " + std::to_string(k.modifier));
    }
}

// An instruction whose destination is also one of its sources, read through swizzles that take the
// components it writes: every source reads the register as it was before the instruction. texld's
// partial write keeps the other components.
TEST(ShaderArithmeticTest, ADestinationThatIsASourceIsReadAsItWasBefore) {
    struct Operand {
        bool input;  // v0, else r0
        uint32_t swizzle;
        uint8_t modifier;
    };
    struct Case {
        const char* name;
        uint16_t opcode;
        uint32_t mask;
        bool saturate;
        std::vector<Operand> sources;
        std::function<float(float, float, float)> expect;
    };
    // Each swizzle is named by the components it takes, so most cases read r0 components that the
    // same instruction writes.
    const uint32_t yx = Swizzle(1, 0, 0, 0), wzyx = Swizzle(3, 2, 1, 0), yzwx = Swizzle(1, 2, 3, 0),
                   zxyw = Swizzle(2, 0, 1, 3), wxyz = Swizzle(3, 0, 1, 2), xyzw = kSwizzleXyzw;
    const Case cases[] = {
        {"mov", sh::kMov, 0x3, false, {{false, yx, 0}}, [](float a, float, float) { return a; }},
        {"add",
         sh::kAdd,
         0xE,
         false,
         {{false, zxyw, 0}, {true, xyzw, 0}},
         [](float a, float b, float) { return a + b; }},
        {"mad",
         sh::kMad,
         0xD,
         false,
         {{false, wzyx, 0}, {false, yzwx, 0}, {false, xyzw, 0}},
         [](float a, float b, float c) { return a * b + c; }},
        {"lrp",
         sh::kLrp,
         0xF,
         false,
         {{false, yzwx, 0}, {true, xyzw, 0}, {false, wxyz, 0}},
         [](float a, float b, float c) { return a * (b - c) + c; }},
        {"cmp",
         sh::kCmp,
         0x7,
         false,
         {{false, wzyx, sh::kModNegate}, {false, yzwx, 0}, {true, zxyw, 0}},
         [](float a, float b, float c) { return a >= 0 ? b : c; }},
        {"max",
         sh::kMax,
         0xF,
         true,
         {{false, wxyz, 0}, {false, yzwx, 0}},
         [](float a, float b, float) { return std::clamp(a >= b ? a : b, 0.0f, 1.0f); }},
        {"frc",
         sh::kFrc,
         0x3,
         false,
         {{false, yx, 0}},
         [](float a, float, float) { return a - std::floor(a); }},
    };
    // `before` is also c0 and is copied into r0 before the instruction, so the r0 sources start
    // from these non-integer values.
    const Vec4 input = {-0.5f, 2.0f, 0.25f, -3.0f}, before = {7.5f, -8.25f, 0.375f, 10.0f};
    for (const Case& k : cases) {
        ProgramRunner run;
        run.tokens().Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegConst, 0)});
        // The mask and saturate flag apply to r0, which the sources below also read.
        std::vector<uint32_t> operands = {Destination(kRegTemp, 0, k.mask) | (k.saturate ? kSaturate : 0)};
        for (const Operand& o : k.sources)
            operands.push_back(o.input ? run.In(0, o.swizzle, Modifier(o.modifier))
                                       : Source(kRegTemp, 0, o.swizzle, Modifier(o.modifier)));
        // The instruction with its length in its token, as the builder writes it.
        run.tokens().tokens.push_back(k.opcode | uint32_t(operands.size()) << 24);
        run.tokens().tokens.insert(run.tokens().tokens.end(), operands.begin(), operands.end());
        run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
        Vec4 want = before;
        for (size_t c = 0; c < 4; ++c) {
            if (!(k.mask >> c & 1)) continue;
            float v[3] = {};
            for (size_t i = 0; i < k.sources.size(); ++i) {
                const Operand& o = k.sources[i];
                // r0 sources read `before`, the register as it stood before the instruction. An
                // interpreter that wrote component by component would feed later components the
                // values it had just written, and would differ here.
                v[i] = (o.input ? input : before)[(o.swizzle >> (2 * c)) & 3];
                // Only negation is applied, since it is the one modifier these cases use.
                if (o.modifier == sh::kModNegate) v[i] = -v[i];
            }
            // Components outside the mask keep their `before` values.
            want[c] = k.expect(v[0], v[1], v[2]);
        }
        ExpectLanes(run.Run({{input, {}, {}, {}}}, {before}), {want}, k.name);
    }
    // A sampler with no texture gives (0, 0, 0, 1): x and z are written, y and w kept.
    ProgramRunner run;
    run.tokens().DeclareSampler2D(0);
    run.tokens().Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegConst, 0)});
    // Texture coordinates come from v0, and mask 0x5 writes x and z.
    run.tokens().Op(kOpTexld, {Destination(kRegTemp, 0, 0x5), run.In(0), Source(kRegSampler, 0)});
    run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
    ExpectLanes(run.Run({{input, {}, {}, {}}}, {before}), {{0.0f, before[1], 0.0f, before[3]}}, "texld");
    // The 2.0 models' sincos onto its own angle: x and y from the angle as it was, w kept (z is left
    // undefined).
    for (uint32_t version : {kPs20, kVs20}) {
        // Runs once for each 2.0 model, pixel and vertex.
        ProgramRunner model(version);
        model.tokens().Op(kOpMov, {Destination(kRegTemp, 0), Source(kRegConst, 0)});
        // sincos reads r0 through swizzle 0xFF, so every component is before.w = 10. c1 and c2 are
        // its two extra sources, both zero here.
        model.tokens().Op(Op(sh::kSinCos),
                          {Destination(kRegTemp, 0, kMaskX | kMaskY), Source(kRegTemp, 0, 0xFF),
                           Source(kRegConst, 1), Source(kRegConst, 2)});
        model.tokens().Op(kOpMov, {model.Out(), Source(kRegTemp, 0)});
        std::string why;
        // Constants c0 to c2 are `before` followed by two zero vectors.
        const std::vector<Vec4> got = model.Run({{input, {}, {}, {}}}, {before, {}, {}}, &why);
        ASSERT_EQ(got.size(), 1u) << std::hex << version << ": " << why;
        // Exact equality with the library's cos and sin of the same float angle: x holds the
        // cosine and y the sine.
        EXPECT_EQ(got[0][0], std::cos(before[3])) << std::hex << version;
        EXPECT_EQ(got[0][1], std::sin(before[3])) << std::hex << version;
        EXPECT_EQ(got[0][3], before[3]) << std::hex << version;
    }
}

TEST(ShaderArithmeticTest, SaturateTurnsNanAndInfinitiesIntoTheRange) {
    ProgramRunner run;
    // r1 holds rcp of v0.x (zero) in every component, for reuse by the next instruction. Each
    // instruction that follows writes a different component of r0 under saturate.
    run.tokens().Op(Op(sh::kRcp), {Destination(kRegTemp, 1), run.In(0, 0x00)});
    run.tokens().Op(kOpMov, {Destination(kRegTemp, 0, kMaskX) | kSaturate, Source(kRegTemp, 1)});
    run.tokens().Op(kOpMul,
                    {Destination(kRegTemp, 0, kMaskY) | kSaturate, run.In(0, 0x00), Source(kRegTemp, 1)});
    // Swizzle 0x55 reads v0.y, the negative zero, in every component.
    run.tokens().Op(Op(sh::kRcp), {Destination(kRegTemp, 0, kMaskZ) | kSaturate, run.In(0, 0x55)});
    // Swizzle 0xFF reads v0.w = 1e30, which the source modifier negates.
    run.tokens().Op(kOpMov, {Destination(kRegTemp, 0, kMaskW) | kSaturate, run.In(0, 0xFF, kSourceNegate)});
    run.tokens().Op(kOpMov, {run.Out(), Source(kRegTemp, 0)});
    // x: rcp(0) = inf -> 1; y: 0 * inf = NaN -> 0; z: rcp(-0) = +inf -> 1; w: -1e30 -> 0.
    ExpectLanes(run.Run({{Vec4{0.0f, -0.0f, 0, 1e30f}, {}, {}, {}}}), {{1, 0, 1, 0}}, "saturate");
}

TEST(ShaderArithmeticTest, GradientsAreTheDifferencesAcrossTheQuad) {
    // Lane l is the quad's pixel (l & 1, l >> 1).
    const std::vector<std::array<Vec4, 4>> quad = {
        {Vec4{1, 10, -2, 0}}, {Vec4{4, 30, -2, 8}}, {Vec4{0, 15, 5, 0.5f}}, {Vec4{9, 11, 5, -1}}};
    for (uint16_t opcode : {sh::kDsx, sh::kDsy}) {
        ProgramRunner run;
        // The gradient of v0 is written straight to the output.
        run.tokens().Op(Op(opcode), {run.Out(), run.In(0)});
        std::vector<Vec4> want;
        for (size_t l = 0; l < 4; ++l) {
            // dsx goes across the lane's row, from the left pixel (l & 2) to the right (+1). dsy
            // goes down its column, from the top pixel (l & 1) to the bottom (+2). So lane 3
            // expects dsx = (9, -4, 0, -1.5) and dsy = (5, -19, 7, -9), and both pixels of a row,
            // or of a column, share one difference.
            const size_t from = opcode == sh::kDsx ? (l & 2) : (l & 1),
                         to = from + (opcode == sh::kDsx ? 1 : 2);
            Vec4 w;
            // Only input 0 of each lane takes part in the gradient.
            for (size_t c = 0; c < 4; ++c) w[c] = quad[to][0][c] - quad[from][0][c];
            want.push_back(w);
        }
        ExpectLanes(run.Run(quad), want, opcode == sh::kDsx ? "dsx" : "dsy");
    }
}

}  // namespace
}  // namespace d3d9_test
