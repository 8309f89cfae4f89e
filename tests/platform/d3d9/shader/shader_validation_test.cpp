// The token-stream validator: what each shader model refuses, what it accepts, and the search for the end
// of a stream handed over without its size.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/platform/d3d9/shader/shader_test_support.h"

namespace d3d9_test {
namespace {

// Colour output 0 with Destination's default write mask, shared by every case that writes all of
// oC0; the partial-write case passes kMaskRgb instead.
const uint32_t kOc0 = Destination(kRegColourOut, 0);

// ps_2_0 (or ps_2_x) with v0 and t0 and s0 declared, then `body`.
std::vector<uint32_t> Ps20(const std::function<void(Tokens&)>& body, uint32_t version = kPs20) {
    // Declarations go right after the version token, since the validator refuses a declaration
    // after the first instruction.
    Tokens p = Program(version);
    p.DeclarePixelInput(kRegInput, 0).DeclarePixelInput(kRegTexture, 0).DeclareSampler2D(0);
    // body adds the instructions under test after the declarations; the refusal cases that pop or
    // push a word treat the last word Words returns as the end token.
    body(p);
    return Words(p);
}

// ps_3_0 skeleton: v0 declared through DeclareSemantic and sampler s0 declared; nothing writes oC0
// unless body does.
std::vector<uint32_t> Ps30(const std::function<void(Tokens&)>& body) {
    Tokens p = Program(kPs30);
    DeclareSemantic(p, kRegInput, 0, 5, 0);
    p.DeclareSampler2D(0);
    body(p);
    return Words(p);
}

// vs_2_0 skeleton with only v0 declared; body writes any output the case needs.
std::vector<uint32_t> Vs20(const std::function<void(Tokens&)>& body) {
    Tokens p = Program(kVs20);
    DeclareSemantic(p, kRegInput, 0, 0, 0);
    body(p);
    return Words(p);
}

// vs_3_0 with v0 (position) and o0 (position) declared, then `body`.
std::vector<uint32_t> Vs30(const std::function<void(Tokens&)>& body) {
    Tokens p = Program(kVs30);
    DeclareSemantic(p, kRegInput, 0, 0, 0);
    // o0 is declared as the texture-coordinate output register type, the register the vs_3_0 cases
    // index by aL and by a0.
    DeclareSemantic(p, Reg(sh::kTexCoordOut), 0, 0, 0);
    body(p);
    return Words(p);
}

// Bit 13 of a parameter token marks relative addressing; the operand placed after such a token
// names the address register, as kA0x or kLoopCounter do below.
constexpr uint32_t kIndexed = 1u << 13;
// a0 with swizzle 0x00, which replicates x, as the relative address of a0-indexed operands.
const uint32_t kA0x = Source(Reg(sh::kAddress), 0, 0x00);
// aL, the loop counter, used as a relative address inside loop bodies.
const uint32_t kLoopCounter = Source(Reg(sh::kLoopRegister), 0);
// a0.x = v0.x
void SetA0(Tokens& p) {
    Raw(p, sh::kMova, {Destination(Reg(sh::kAddress), 0, kMaskX), Source(kRegInput, 0, 0x00)});
}
// Bit 28 of an instruction token marks predication; the predicate operand then follows the
// destination, as in the predicated mov cases.
constexpr uint32_t kPredicated = 1u << 28;
// p0 with the default swizzle, the operand a predicated instruction carries after its destination.
const uint32_t kP0 = Source(Reg(sh::kPredicate), 0);
// p0 = v0 > c0, component by component.
void SetP0(Tokens& p) {
    // The comparison sits in the instruction token from bit 16 up, the same place the ifc and
    // breakc cases put theirs.
    Raw(p, sh::kSetP | sh::kCmpGt << 16,
        {Destination(Reg(sh::kPredicate), 0), Source(kRegInput, 0), Source(kRegConst, 0)});
}
// if_gt v0.x, c0.x around `body`.
void InIfC(Tokens& p, const std::function<void(Tokens&)>& body) {
    // The if_gt compares v0.x with c0.x while the shader runs, so anything in body counts as
    // dynamic flow control for the oC# rules.
    Raw(p, sh::kIfC | sh::kCmpGt << 16, {Source(kRegInput, 0, 0x00), Source(kRegConst, 0, 0x00)});
    body(p);
    Raw(p, sh::kEndIf, {});
}
// sincos into r1.xy of the angle `angle` by the series' constants `first` and `second` (2.0 models).
void SinCos2(Tokens& p, uint32_t angle, uint32_t first, uint32_t second) {
    // The destination and mask stay fixed as r1.xy; the refusal cases vary only what they pass as
    // `first` and `second`.
    p.Op(Op(sh::kSinCos), {Destination(kRegTemp, 1, kMaskX | kMaskY), angle, first, second});
}
// Then a subroutine l1 that writes oC0.
void SubroutineWritingOc0(Tokens& p) {
    // The ret closes the main program so the label after it opens a subroutine; a label not
    // preceded by a ret is refused.
    Raw(p, sh::kRet, {});
    Raw(p, sh::kLabel, {Source(Reg(sh::kLabelRegister), 1)});
    // This oC0 write is the one the dynamic-flow cases trace through call and callnz.
    p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
    Raw(p, sh::kRet, {});
}
// Call target l1, the label SubroutineWritingOc0 defines.
const uint32_t kCallL1 = Source(Reg(sh::kLabelRegister), 1);

// loop aL, i0 around `body` (i0 left to the device).
void InLoop(Tokens& p, const std::function<void(Tokens&)>& body) {
    // loop takes aL and i0 as its two operands; inside body aL is then usable as a relative
    // address.
    Raw(p, sh::kLoop, {kLoopCounter, Source(Reg(sh::kConstInt), 0)});
    body(p);
    Raw(p, sh::kEndLoop, {});
}

// A program the validator must accept; name labels failure messages.
struct Case {
    const char* name;
    std::vector<uint32_t> words;
};

// A program the validator must refuse; reason is a substring the validator's explanation must
// contain, so rewording a message in the validator breaks these checks.
struct Refusal {
    const char* name;
    const char* reason;
    std::vector<uint32_t> words;
};

// Each program is refused under kSm3Models, and the text left in why must contain the case's
// reason, so a program refused for some other fault still fails.
TEST(ShaderValidationTest, RefusesWhatItsModelDoesNotAllow) {
    // Dropping the last word removes the end token.
    std::vector<uint32_t> no_end = Ps20([](Tokens& p) { p.Op(kOpMov, {kOc0, Source(kRegInput, 0)}); });
    no_end.pop_back();
    // An empty body gives declarations and the end token; a zero word appended after that end must
    // be refused.
    std::vector<uint32_t> after_end = Ps20([](Tokens&) {});
    after_end.push_back(0);
    std::vector<uint32_t> short_instruction = Ps20([](Tokens& p) {
        p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
    });
    // Inserted just before the end token, so the claimed parameters would have to reach past the
    // stream's last word.
    short_instruction.insert(short_instruction.end() - 1, 0x05000002u);  // add with 5 parameters, 1 there
    std::vector<uint32_t> long_comment = Ps20([](Tokens&) {});
    // Also placed before the end token: a comment token whose stated length covers more words than
    // remain.
    long_comment.insert(long_comment.end() - 1, 0x7FFEFFFEu);
    // Clearing bit 31 leaves a register parameter without its marker bit.
    const uint32_t bare_parameter = Source(kRegInput, 0) & 0x7FFFFFFFu;
    const std::vector<Refusal> cases = {
        {"missing end token", "no end token", no_end},
        {"tokens after the end", "tokens after the end token", after_end},
        {"instruction past the size", "instruction runs past the stream", short_instruction},
        {"comment past the size", "comment runs past the stream", long_comment},
        {"unknown opcode", "opcode the model does not have", Ps20([](Tokens& p) {
             // Raw takes the opcode as a plain number, so a value with no named constant can be
             // tried.
             Raw(p, 0x77, {kR0, Source(kRegInput, 0)});
         })},
        {"cnd is ps_1_x", "opcode the model does not have", Ps30([](Tokens& p) {
             // Opcode 80 is given by number; as the case's name says, ps_3_0 must refuse it.
             Raw(p, 80, {kR0, Source(kRegInput, 0), Source(kRegInput, 0), Source(kRegInput, 0)});
         })},
        {"slt in a pixel shader", "opcode the model does not have", Ps20([](Tokens& p) {
             Raw(p, sh::kSlt, {kR0, Source(kRegInput, 0), Source(kRegInput, 0)});
         })},
        {"texldl in ps_2_0", "opcode the model does not have", Ps20([](Tokens& p) {
             Raw(p, sh::kTexLdl, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
         })},
        {"rep in ps_2_0", "opcode the model does not have", Ps20([](Tokens& p) {
             // The matching endrep keeps the block balanced, so the only fault left is rep itself.
             Raw(p, sh::kRep, {Source(Reg(sh::kConstInt), 0)});
             Raw(p, sh::kEndRep, {});
         })},
        {"temp r12 in ps_2_0", "register number out of range", Ps20([](Tokens& p) {
             // ps_2_0 has r0 to r11, so r12 is the first number past its temporaries.
             p.Op(kOpMov, {Destination(kRegTemp, 12), Source(kRegInput, 0)});
         })},
        {"c32 in ps_2_0", "register number out of range", Ps20([](Tokens& p) {
             // ps_2_0 has c0 to c31, so c32 is one past its constants.
             p.Op(kOpMov, {kR0, Source(kRegConst, 32)});
         })},
        {"v2 in ps_2_0", "register number out of range", Ps20([](Tokens& p) {
             // Only v0 and v1 exist in ps_2_0.
             p.Op(kOpMov, {kR0, Source(kRegInput, 2)});
         })},
        {"undeclared t1", "texture coordinate not declared", Ps20([](Tokens& p) {
             // Ps20 declares t0 but not t1, and even a plain mov from an undeclared t1 is refused.
             p.Op(kOpMov, {kR0, Source(kRegTexture, 1)});
         })},
        {"undeclared s1", "sampler not declared", Ps20([](Tokens& p) {
             // Only s0 is declared.
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 1)});
         })},
        {"temp as a sampler", "not allowed as this source", Ps20([](Tokens& p) {
             // The third texld operand must be a sampler register; a temporary there fails on its
             // kind.
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegTemp, 0)});
         })},
        {"input written", "not allowed as this destination", Ps20([](Tokens& p) {
             // v0 is read-only, so the same register kind is refused as a destination.
             p.Op(kOpMov, {Destination(kRegInput, 0), Source(kRegInput, 0)});
         })},
        {"empty write mask", "empty write mask", Ps20([](Tokens& p) {
             // Write mask 0 selects no component.
             p.Op(kOpMov, {Destination(kRegTemp, 0, 0), Source(kRegInput, 0)});
         })},
        {"partial oC0 in ps_2_0", "partial write of oC#", Ps20([](Tokens& p) {
             // ps_2_0 must write all of oC0; kMaskRgb leaves a component out.
             p.Op(kOpMov, {Destination(kRegColourOut, 0, kMaskRgb), Source(kRegInput, 0)});
         })},
        {"result shift", "result shift", Ps20([](Tokens& p) {
             // Bit 24 in the destination token puts a nonzero value in its result-shift field.
             p.Op(kOpMov, {kR0 | 1u << 24, Source(kRegInput, 0)});
         })},
        {"abs modifier in ps_2_0", "source modifier the model does not have", Ps20([](Tokens& p) {
             // ps_2_0 refuses abs, while ps_3_0 accepts it, as the last mov of the accepted
             // flow-control case shows.
             p.Op(kOpMov, {kR0, Source(kRegInput, 0, kSwizzleXyzw, Modifier(sh::kModAbs))});
         })},
        {"bias modifier", "source modifier the model does not have", Ps30([](Tokens& p) {
             // Source modifier 2 is passed by number; ps_3_0 refuses it.
             p.Op(kOpMov, {kR0, Source(kRegInput, 0, kSwizzleXyzw, Modifier(2))});
         })},
        {"swizzle ps_2_0 lacks", "swizzle ps_2_0 does not have", Ps20([](Tokens& p) {
             // Swizzle(0, 0, 1, 1) is xxyy, refused in ps_2_0 even on a mov.
             p.Op(kOpMov, {kR0, Source(kRegInput, 0, Swizzle(0, 0, 1, 1))});
         })},
        {"rcp of four components", "scalar instruction needs one component", Ps20([](Tokens& p) {
             // rcp reads one component, and v0 with the default full swizzle selects four.
             p.Op(Op(sh::kRcp), {kR0, Source(kRegInput, 0)});
         })},
        {"matrix onto its vector", "matrix destination is its vector source", Ps20([](Tokens& p) {
             // m4x4 writing r0 while reading r0 as its vector is refused.
             p.Op(Op(sh::kM4x4), {kR0, Source(kRegTemp, 0), Source(kRegConst, 0)});
         })},
        {"matrix past the constants", "matrix rows past the register file", Ps20([](Tokens& p) {
             // With c30 as the first row the four rows are c30 to c33, two past c31, the last
             // ps_2_0 constant.
             p.Op(Op(sh::kM4x4), {kR0, Source(kRegInput, 0), Source(kRegConst, 30)});
         })},
        {"relative constant in ps_2_0", "relative addressing where the model has none", Ps20([](Tokens& p) {
             // Bit 13 marks c0 as relatively addressed by aL, and ps_2_0 takes no relative
             // addressing.
             p.Op(kOpMov, {kR0, Source(kRegConst, 0) | 1u << 13, Source(Reg(sh::kLoopRegister), 0)});
         })},
        {"parameter without its bit", "without its marker bit", Ps20([&](Tokens& p) {
             // Captured by reference so the lambda can reach bare_parameter.
             p.Op(kOpMov, {kR0, bare_parameter});
         })},
        {"predication in ps_2_0", "predication not allowed", Ps20([](Tokens& p) {
             // The words go straight into the stream rather than through Op; the predicate operand
             // sits between destination and source.
             p.tokens.insert(p.tokens.end(),
                             {0x12000001u, kR0, Source(Reg(sh::kPredicate), 0), Source(kRegInput, 0)});
         })},
        {"dcl after an instruction", "declaration after the first instruction", Ps20([](Tokens& p) {
             // The dcl of t1 follows the mov, so it comes after the first instruction.
             p.Op(kOpMov, {kR0, Source(kRegInput, 0)}).DeclarePixelInput(kRegTexture, 1);
         })},
        {"sampler declared twice", "sampler declared twice", Ps20([](Tokens& p) { p.DeclareSampler2D(0); })},
        {"65 arithmetic instructions", "too many instructions", Ps20([](Tokens& p) {
             // 65 movs, one more than the 64 arithmetic instructions ps_2_0 allows.
             for (int i = 0; i < 65; ++i) p.Op(kOpMov, {kR0, Source(kRegInput, 0)});
         })},
        {"endif without if", "endif without if", Ps30([](Tokens& p) { Raw(p, sh::kEndIf, {}); })},
        {"if without endif", "unclosed flow-control block", Ps30([](Tokens& p) {
             // b0 is defined so the if has a valid condition and the missing endif is the only
             // fault.
             DefineBool(p, 0, true);
             Raw(p, sh::kIf, {Source(Reg(sh::kConstBool), 0)});
         })},
        {"break outside a loop", "break outside a loop", Ps30([](Tokens& p) { Raw(p, sh::kBreak, {}); })},
        {"label before a ret", "label not after a ret", Ps30([](Tokens& p) {
             // The label opens the program with no ret before it.
             Raw(p, sh::kLabel, {Source(Reg(sh::kLabelRegister), 0)});
             Raw(p, sh::kRet, {});
         })},
        {"call of no label", "label that is not defined",
         Ps30([](Tokens& p) { Raw(p, sh::kCall, {Source(Reg(sh::kLabelRegister), 3)}); })},
        {"code after ret", "code after ret", Ps30([](Tokens& p) {
             // After the main program's ret only labelled subroutines may follow, so a bare mov
             // there is refused.
             Raw(p, sh::kRet, {});
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
         })},
        {"five nested loops", "loops nested too deep", Ps30([](Tokens& p) {
             // Five nested reps, all closed, so nesting depth is the only fault; four levels are
             // the most allowed.
             for (int i = 0; i < 5; ++i) Raw(p, sh::kRep, {Source(Reg(sh::kConstInt), 0)});
             for (int i = 0; i < 5; ++i) Raw(p, sh::kEndRep, {});
         })},
        {"vs_2_0 saturate", "result modifier the model does not have", Vs20([](Tokens& p) {
             // vs_2_0 refuses saturate, which ps_2_0 accepts on oC0 in the operands-apart case.
             p.Op(kOpMov, {Destination(kRegRasterOut, 0) | kSaturate, Source(kRegInput, 0)});
         })},
        {"texld in a vertex shader", "opcode the model does not have", Vs20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegInput, 0), Source(kRegSampler, 0)});
         })},
        {"vs_2_0 oT8", "register number out of range", Vs20([](Tokens& p) {
             // vs_2_0 has oT0 to oT7, so oT8 is out of range.
             p.Op(kOpMov, {Destination(kRegTexCoordOut, 8), Source(kRegInput, 0)});
         })},
        {"vs_3_0 output indexed by a0", "bad relative address register", Vs30([](Tokens& p) {
             // vs_3_0 refuses a0 as the address of an output, though the accepted vs_3_0 case
             // indexes an input by a0.
             SetA0(p);
             p.Op(kOpMov, {Destination(Reg(sh::kTexCoordOut), 0) | kIndexed, kA0x, Source(kRegInput, 0)});
         })},
        {"vs_2_0 input indexed", "relative addressing where the model has none", Vs20([](Tokens& p) {
             SetA0(p);
             // vs_2_0 refuses an indexed input, though the accepted vs_2_0 relative-constants case
             // indexes c4 by a0.
             p.Op(kOpMov, {Destination(kRegRasterOut, 0), Source(kRegInput, 0) | kIndexed, kA0x});
         })},
        {"vs_2_0 output indexed", "relative addressing where the model has none", Vs20([](Tokens& p) {
             InLoop(p, [](Tokens& p) {
                 // An output indexed by aL inside a loop, accepted in vs_3_0 but refused here.
                 p.Op(kOpMov,
                      {Destination(kRegTexCoordOut, 0) | kIndexed, kLoopCounter, Source(kRegInput, 0)});
             });
         })},
        {"ps_3_0 input indexed by a0", "bad relative address register", Ps30([](Tokens& p) {
             // a0 is refused as the address of a ps_3_0 input.
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0) | kIndexed, kA0x});
         })},
        {"defi in ps_2_0", "defi or defb in ps_2_0", Ps20([](Tokens& p) {
             // ps_2_0 refuses defi, which vs_2_0 and ps_3_0 accept in the cases that pass.
             DefineInt(p, 0, {1, 0, 0, 0});
         })},
        {"dependent reads four deep in ps_2_0", "dependent texture reads chained too deep",
         Ps20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
             // The read from t0 starts the chain and each of these four reads through r0 adds a
             // level: five in all, one past the four ps_2_0 accepts in the three-deep case below.
             for (int i = 0; i < 4; ++i) p.Op(kOpTexld, {kR0, Source(kRegTemp, 0), Source(kRegSampler, 0)});
         })},
        {"dependent read through arithmetic", "dependent texture reads chained too deep", Ps20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
             for (int i = 0; i < 3; ++i) {
                 // Copying the fetched r0 through an add into r1 still carries the dependency, so
                 // the loop adds three levels.
                 p.Op(kOpAdd, {Destination(kRegTemp, 1), Source(kRegTemp, 0), Source(kRegConst, 0)});
                 p.Op(kOpTexld, {kR0, Source(kRegTemp, 1), Source(kRegSampler, 0)});
             }
             // r2.x takes the fourth read's result before the last read, from t0, overwrites r2;
             // the case still expects the too-deep refusal.
             p.Op(kOpMov, {Destination(kRegTemp, 2, kMaskX), Source(kRegTemp, 0)});
             p.Op(kOpTexld, {Destination(kRegTemp, 2), Source(kRegTexture, 0), Source(kRegSampler, 0)});
         })},
        {"texld into r0.xy", "texture read into other than a whole temporary", Ps20([](Tokens& p) {
             // texld must fill a whole temporary in ps_2_0 and, per the next case, in ps_2_x;
             // ps_3_0 accepts r0.xy.
             p.Op(kOpTexld, {Destination(kRegTemp, 0, kMaskX | kMaskY), Source(kRegTexture, 0),
                             Source(kRegSampler, 0)});
         })},
        {"texld into r0.xy in ps_2_x", "texture read into other than a whole temporary",
         Ps20(
             [](Tokens& p) {
                 p.Op(kOpTexld, {Destination(kRegTemp, 0, kMaskX | kMaskY), Source(kRegTexture, 0),
                                 Source(kRegSampler, 0)});
             },
             kPs2x)},
        {"texld at t0.yzxw", "texture coordinates swizzled", Ps20([](Tokens& p) {
             // ps_2_0 texld coordinates must be a plain t# register; these three cases swizzle it,
             // negate it and use v0, and each is refused under the same reason.
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0, Swizzle(1, 2, 0, 3)), Source(kRegSampler, 0)});
         })},
        {"texld at -t0", "texture coordinates swizzled", Ps20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0, kSwizzleXyzw, Modifier(sh::kModNegate)),
                             Source(kRegSampler, 0)});
         })},
        {"texld at v0", "texture coordinates swizzled", Ps20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegInput, 0), Source(kRegSampler, 0)});
         })},
        {"nrm r0, r0", "nrm destination is its source", Ps20([](Tokens& p) {
             // nrm reading r0 into r0 is refused; the operands-apart case writes r1 from t0.
             p.Op(Op(sh::kNrm), {kR0, Source(kRegTemp, 0)});
         })},
        {"crs r0.xyz, r0, c0", "crs destination is a source", Ps20([](Tokens& p) {
             // The destination r0 is also the first source.
             p.Op(Op(sh::kCrs),
                  {Destination(kRegTemp, 0, kMaskRgb), Source(kRegTemp, 0), Source(kRegConst, 0)});
         })},
        {"crs r1, r0, c0", "crs writes no w", Ps20([](Tokens& p) {
             // The full mask includes w, which crs may not write; kMaskRgb is the mask the
             // operands-apart case uses.
             p.Op(Op(sh::kCrs), {Destination(kRegTemp, 1), Source(kRegTemp, 0), Source(kRegConst, 0)});
         })},
        {"crs of a swizzled source", "crs sources take no swizzle", Ps20([](Tokens& p) {
             // Swizzle(1, 2, 0, 3) is yzxw.
             p.Op(Op(sh::kCrs), {Destination(kRegTemp, 1, kMaskRgb), Source(kRegTemp, 0, Swizzle(1, 2, 0, 3)),
                                 Source(kRegConst, 0)});
         })},
        {"crs into oC0 of ps_3_0", "crs writes a temporary", Ps30([](Tokens& p) {
             // Even ps_3_0 refuses crs into oC0.
             p.Op(Op(sh::kCrs),
                  {Destination(kRegColourOut, 0, kMaskRgb), Source(kRegTemp, 0), Source(kRegConst, 0)});
         })},
        {"pow r0, c0.x, r0.x", "pow destination is its exponent", Ps20([](Tokens& p) {
             // The destination r0 is also the exponent register; the operands-apart case shows pow
             // may write the base's register.
             p.Op(Op(sh::kPow), {kR0, Source(kRegConst, 0, 0x00), Source(kRegTemp, 0, 0x00)});
         })},
        {"nrm oC0, r0 in ps_3_0", "nrm writes a temporary", Ps30([](Tokens& p) {
             p.Op(Op(sh::kNrm), {kOc0, Source(kRegTemp, 0)});
         })},
        {"vs_2_0 nrm oPos, v0", "nrm writes a temporary", Vs20([](Tokens& p) {
             p.Op(Op(sh::kNrm), {Destination(kRegRasterOut, 0), Source(kRegInput, 0)});
         })},
        {"sincos oC0.xy, c0.x in ps_3_0", "sincos writes a temporary", Ps30([](Tokens& p) {
             // ps_3_0 sincos takes only the angle, yet writing oC0 with it is still refused.
             p.Op(Op(sh::kSinCos),
                  {Destination(kRegColourOut, 0, kMaskX | kMaskY), Source(kRegConst, 0, 0x00)});
         })},
        {"sincos r1.xy, v0.x, c0, c0", "sincos constants are one register", Ps20([](Tokens& p) {
             // The same c0 for both series constants is refused; two distinct c# registers pass in
             // the accepted sincos cases.
             SinCos2(p, Source(kRegInput, 0, 0x00), Source(kRegConst, 0), Source(kRegConst, 0));
             // The oC0 write keeps the missing-output rule from firing, so the sincos is the only
             // fault.
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
         })},
        {"sincos r1.xy, v0.x, r2, c1", "sincos constants not c#", Ps20([](Tokens& p) {
             // A temporary as the first series constant.
             SinCos2(p, Source(kRegInput, 0, 0x00), Source(kRegTemp, 2), Source(kRegConst, 1));
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
         })},
        {"sincos r1.xy, v0.x, c0, v0", "sincos constants not c#", Ps20([](Tokens& p) {
             // An input as the second series constant.
             SinCos2(p, Source(kRegInput, 0, 0x00), Source(kRegConst, 0), Source(kRegInput, 0));
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
         })},
        {"vs_2_0 sincos r1.xy, v0.x, c3, c3", "sincos constants are one register", Vs20([](Tokens& p) {
             // vs_2_0 keeps the same rule, here with c3 twice.
             SinCos2(p, Source(kRegInput, 0, 0x00), Source(kRegConst, 3), Source(kRegConst, 3));
         })},
        {"ps_3_0 oC0 inside ifc", "oC# written in dynamic flow control", Ps30([](Tokens& p) {
             // The ifc condition depends on v0, so the oC0 write in its body is dynamic.
             InIfC(p, [](Tokens& p) { p.Op(kOpMov, {kOc0, Source(kRegInput, 0)}); });
         })},
        {"ps_3_0 oC0 inside if p0", "oC# written in dynamic flow control", Ps30([](Tokens& p) {
             SetP0(p);
             // p0 is set while the shader runs, so an if on p0.x is dynamic too.
             Raw(p, sh::kIf, {Source(Reg(sh::kPredicate), 0, 0x00)});
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
             Raw(p, sh::kEndIf, {});
         })},
        {"ps_3_0 oC0 inside a static if inside ifc", "oC# written in dynamic flow control",
         Ps30([](Tokens& p) {
             // A static if on b0 nested inside ifc does not make the write static; the enclosing
             // dynamic block decides.
             DefineBool(p, 0, true);
             InIfC(p, [](Tokens& p) {
                 Raw(p, sh::kIf, {Source(Reg(sh::kConstBool), 0)});
                 p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
                 Raw(p, sh::kEndIf, {});
             });
         })},
        {"ps_3_0 oC0 predicated", "oC# written under predication", Ps30([](Tokens& p) {
             // A predicated oC0 write is refused, in ps_3_0 here and ps_2_x next, while a
             // predicated temporary followed by a plain oC0 mov is accepted below.
             SetP0(p);
             p.Op(Op(sh::kMov | kPredicated), {kOc0, Source(Reg(sh::kPredicate), 0), Source(kRegInput, 0)});
         })},
        {"ps_2_x oC0 predicated", "oC# written under predication",
         Ps20(
             [](Tokens& p) {
                 SetP0(p);
                 p.Op(Op(sh::kMov | kPredicated), {kOc0, kP0, Source(kRegInput, 0)});
             },
             kPs2x)},
        {"ps_3_0 oC0 after a breakc in its loop", "oC# written in dynamic flow control", Ps30([](Tokens& p) {
             // The breakc ahead of the write makes later iterations depend on run-time data, so
             // the write is dynamic though no if encloses it.
             Raw(p, sh::kRep, {Source(Reg(sh::kConstInt), 0)});
             Raw(p, sh::kBreakC | sh::kCmpGt << 16, {Source(kRegInput, 0, 0x00), Source(kRegConst, 0, 0x00)});
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
             Raw(p, sh::kEndRep, {});
         })},
        {"ps_3_0 oC0 after a break inside ifc", "oC# written in dynamic flow control", Ps30([](Tokens& p) {
             // A break inside ifc makes the rest of the loop dynamic in the same way as breakc.
             Raw(p, sh::kRep, {Source(Reg(sh::kConstInt), 0)});
             InIfC(p, [](Tokens& p) { Raw(p, sh::kBreak, {}); });
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
             Raw(p, sh::kEndRep, {});
         })},
        {"ps_3_0 oC0 in a subroutine called inside ifc", "oC# written in dynamic flow control",
         Ps30([](Tokens& p) {
             // The call sits inside the ifc, so the oC0 write in l1 counts as dynamic.
             InIfC(p, [](Tokens& p) { Raw(p, sh::kCall, {kCallL1}); });
             SubroutineWritingOc0(p);
         })},
        {"ps_3_0 oC0 in a subroutine called on p0", "oC# written in dynamic flow control",
         Ps30([](Tokens& p) {
             SetP0(p);
             // callnz on p0.x is a dynamic call; the accepted static-flow case shows callnz on b0
             // is not.
             Raw(p, sh::kCallNz, {kCallL1, Source(Reg(sh::kPredicate), 0, 0x00)});
             SubroutineWritingOc0(p);
         })},
        {"ps_3_0 oC0 in a subroutine a subroutine calls inside ifc", "oC# written in dynamic flow control",
         Ps30([](Tokens& p) {
             // Main calls l2 without a condition and l2 calls l1 inside an ifc, so the dynamic
             // path is found only by following calls through subroutines.
             Raw(p, sh::kCall, {Source(Reg(sh::kLabelRegister), 2)});
             SubroutineWritingOc0(p);
             // l2 follows l1's closing ret, as every label must follow a ret.
             Raw(p, sh::kLabel, {Source(Reg(sh::kLabelRegister), 2)});
             InIfC(p, [](Tokens& p) { Raw(p, sh::kCall, {kCallL1}); });
             Raw(p, sh::kRet, {});
         })},
        {"m3x3 into four components", "write mask the instruction does not allow", Ps20([](Tokens& p) {
             // m3x3 writes three components but the full mask asks for four.
             p.Op(Op(sh::kM3x3), {Destination(kRegTemp, 1), Source(kRegTemp, 0), Source(kRegConst, 0)});
         })},
        {"m3x2 into three components", "write mask the instruction does not allow", Vs20([](Tokens& p) {
             // m3x2 writes two components but kMaskRgb asks for three.
             p.Op(Op(sh::kM3x2),
                  {Destination(kRegTemp, 1, kMaskRgb), Source(kRegInput, 0), Source(kRegConst, 0)});
         })},
        {"add oC0", "oC# written by other than a plain mov", Ps20([](Tokens& p) {
             // In ps_2_0 oC0 takes only a plain mov; add, a negated source and a swizzled source
             // each break that.
             p.Op(kOpAdd, {kOc0, Source(kRegInput, 0), Source(kRegConst, 0)});
         })},
        {"mov oC0, -v0", "oC# written by other than a plain mov", Ps20([](Tokens& p) {
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0, kSwizzleXyzw, Modifier(sh::kModNegate))});
         })},
        {"mov oC0, v0.yzxw", "oC# written by other than a plain mov", Ps20([](Tokens& p) {
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0, Swizzle(1, 2, 0, 3))});
         })},
        {"oC0 written twice", "oC# written twice", Ps20([](Tokens& p) {
             // oC0 is written twice, first from v0 and then from t0.
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
             p.Op(kOpMov, {kOc0, Source(kRegTexture, 0)});
         })},
        {"ps_2_0 without oC0", "oC0 not written", Ps20([](Tokens& p) {
             // Only r0 is written, and a ps_2_0 program must write oC0.
             p.Op(kOpMov, {kR0, Source(kRegInput, 0)});
         })},
        {"ps_2_x oC2 without oC1", "oC# written without the ones before it",
         Ps20(
             [](Tokens& p) {
                 // oC0 and oC2 are written with oC1 skipped.
                 p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
                 p.Op(kOpMov, {Destination(kRegColourOut, 2), Source(kRegInput, 0)});
             },
             kPs2x)},
        {"mad of three constants", "more than two constant registers read", Ps20([](Tokens& p) {
             // c0, c1 and c2 are three distinct constant registers; the operands-apart mad reads
             // c0 twice and c1, which counts as two, and ps_3_0 accepts three.
             p.Op(kOpMad, {kR0, Source(kRegConst, 0), Source(kRegConst, 1), Source(kRegConst, 2)});
         })},
        {"vs_2_0 mad of three constants", "more than two constant registers read", Vs20([](Tokens& p) {
             p.Op(kOpMad, {kR0, Source(kRegConst, 0), Source(kRegConst, 1), Source(kRegConst, 2)});
         })},
        {"version of ps_1_4", "version not accepted", {0xFFFF0104, 0x0000FFFF}},
        {"version of ps_1_1", "version not accepted", {0xFFFF0101, 0x0000FFFF}},
        {"version of vs_1_1", "version not accepted", {0xFFFE0101, 0x0000FFFF}},
        {"version of vs_2_x", "version not accepted", {0xFFFE0201, 0x0000FFFF}},
        {"no version", "version not accepted", {0x12345678, 0x0000FFFF}},
    };
    // Both checks run for every case, so a refusal for the wrong reason reports the text the
    // validator gave.
    for (const Refusal& k : cases) {
        std::string why;
        EXPECT_FALSE(Valid(k.words, kSm3Models, &why)) << k.name;
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.name << " refused for: " << why;
    }
}

// Every program must pass under the same kSm3Models set; on failure why names the rule that
// refused it.
TEST(ShaderValidationTest, AcceptsEachModelsInstructions) {
    const std::vector<Case> cases = {
        {"ps_2_0 modulate", Ps20([](Tokens& p) {
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
             p.Op(kOpMul, {kR0, Source(kRegTemp, 0), Source(kRegInput, 0)});
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 0)});
         })},
        {"ps_2_0 with a comment and a nop", Ps20([](Tokens& p) {
             // Words inserted raw ahead of the mov, among them a comment and a word equal to the
             // end token value used in the end-search test below.
             p.tokens.insert(p.tokens.end(), {0x0002FFFEu, 0x0000FFFFu, 0xDEADBEEFu, 0u});
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
         })},
        {"ps_3_0 flow control", Ps30([](Tokens& p) {
             // i0 and b0 are defined so the loop and the callnz have constants to read.
             DefineInt(p, 0, {3, 0, 1, 0});
             DefineBool(p, 0, true);
             Raw(p, sh::kLoop, {Source(Reg(sh::kLoopRegister), 0), Source(Reg(sh::kConstInt), 0)});
             // ifc compares v0.x with v0.y (swizzles 0x00 and 0x55), breaking in one branch and
             // reading c0[aL] in the else.
             Raw(p, sh::kIfC | sh::kCmpLt << 16, {Source(kRegInput, 0, 0x00), Source(kRegInput, 0, 0x55)});
             Raw(p, sh::kBreak, {});
             Raw(p, sh::kElse, {});
             p.Op(kOpAdd, {kR0, Source(kRegTemp, 0), Source(kRegConst, 0) | 1u << 13,
                           Source(Reg(sh::kLoopRegister), 0)});
             Raw(p, sh::kEndIf, {});
             Raw(p, sh::kEndLoop, {});
             // callnz on b0, then the main program's ret and a subroutine l1 holding only a ret.
             Raw(p, sh::kCallNz, {Source(Reg(sh::kLabelRegister), 1), Source(Reg(sh::kConstBool), 0)});
             // ps_3_0 accepts the abs modifier that ps_2_0 refuses.
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 0, kSwizzleXyzw, Modifier(sh::kModAbs))});
             Raw(p, sh::kRet, {});
             Raw(p, sh::kLabel, {Source(Reg(sh::kLabelRegister), 1)});
             Raw(p, sh::kRet, {});
         })},
        {"vs_2_0 integer and boolean constants", Vs20([](Tokens& p) {
             // vs_2_0 takes defi and defb, which ps_2_0 refuses.
             DefineInt(p, 0, {2, 0, 1, 0});
             DefineBool(p, 0, true);
             InLoop(p, [](Tokens& p) {
                 // c4 indexed by aL inside the loop: vs_2_0 allows relative constants, though not
                 // relative inputs or outputs.
                 p.Op(kOpAdd, {kR0, Source(kRegInput, 0), Source(kRegConst, 4) | kIndexed, kLoopCounter});
             });
             Raw(p, sh::kIf, {Source(Reg(sh::kConstBool), 0)});
             p.Op(kOpMov, {Destination(kRegRasterOut, 0), Source(kRegTemp, 0)});
             Raw(p, sh::kEndIf, {});
         })},
        {"vs_3_0 inputs by a0 and aL, outputs by aL", Vs30([](Tokens& p) {
             // v1 and o1 are declared alongside v0 and o0.
             DeclareSemantic(p, kRegInput, 1, 5, 0);
             DeclareSemantic(p, Reg(sh::kTexCoordOut), 1, 5, 0);
             SetA0(p);
             // A vs_3_0 input indexed by a0 is accepted, where an output indexed by a0 is refused
             // above.
             p.Op(kOpMov, {Destination(Reg(sh::kTexCoordOut), 0), Source(kRegInput, 0) | kIndexed, kA0x});
             InLoop(p, [](Tokens& p) {
                 // Both the output and the input are indexed by aL.
                 p.Op(kOpMov, {Destination(Reg(sh::kTexCoordOut), 0) | kIndexed, kLoopCounter,
                               Source(kRegInput, 0) | kIndexed, kLoopCounter});
             });
         })},
        {"ps_2_0 dependent reads three deep", Ps20([](Tokens& p) {
             // A first read plus three dependent reads is the deepest chain ps_2_0 accepts; the
             // read from t0 into r1 starts a fresh chain, and adding r0 and r1 is no read.
             p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
             for (int i = 0; i < 3; ++i) p.Op(kOpTexld, {kR0, Source(kRegTemp, 0), Source(kRegSampler, 0)});
             p.Op(kOpTexld, {Destination(kRegTemp, 1), Source(kRegTexture, 0), Source(kRegSampler, 0)});
             p.Op(kOpAdd, {Destination(kRegTemp, 2), Source(kRegTemp, 0), Source(kRegTemp, 1)});
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 2)});
         })},
        {"ps_2_x dependent reads five deep",
         Ps20(
             [](Tokens& p) {
                 // ps_2_x accepts a first read plus five dependent ones, two more than ps_2_0.
                 p.Op(kOpTexld, {kR0, Source(kRegTexture, 0), Source(kRegSampler, 0)});
                 for (int i = 0; i < 5; ++i)
                     p.Op(kOpTexld, {kR0, Source(kRegTemp, 0), Source(kRegSampler, 0)});
                 p.Op(kOpMov, {kOc0, Source(kRegTemp, 0)});
             },
             kPs2x)},
        {"ps_2_0 operands apart", Ps20([](Tokens& p) {
             // Each instruction keeps its destination apart from the operands the refusal cases
             // tie it to, so every operand rule holds.
             p.Op(Op(sh::kNrm), {Destination(kRegTemp, 1), Source(kRegTexture, 0)});
             p.Op(Op(sh::kCrs),
                  {Destination(kRegTemp, 2, kMaskRgb), Source(kRegTemp, 1), Source(kRegConst, 0)});
             // pow into r2.w with r2.x as base passes; only the exponent must not be the
             // destination.
             p.Op(Op(sh::kPow),
                  {Destination(kRegTemp, 2, kMaskW), Source(kRegTemp, 2, 0x00), Source(kRegConst, 1, 0x55)});
             // sincos writes r3.xy from r2.w with two distinct constants, c0 and c1.
             p.Op(Op(sh::kSinCos), {Destination(kRegTemp, 3, kMaskX | kMaskY), Source(kRegTemp, 2, 0xFF),
                                    Source(kRegConst, 0), Source(kRegConst, 1)});
             // m3x3 reads rows c2, c3 and c4 and writes three components.
             p.Op(Op(sh::kM3x3),
                  {Destination(kRegTemp, 4, kMaskRgb), Source(kRegTemp, 3), Source(kRegConst, 2)});
             // c0, c0.y and c1 name two distinct constant registers, within the limit of two.
             p.Op(kOpMad, {Destination(kRegTemp, 4, kMaskW), Source(kRegConst, 0), Source(kRegConst, 0, 0x55),
                           Source(kRegConst, 1)});
             // Saturate on oC0 passes in ps_2_0, and oC1 follows oC0 in order.
             p.Op(kOpMov, {kOc0 | kSaturate, Source(kRegTemp, 4)});
             p.Op(kOpMov, {Destination(kRegColourOut, 1), Source(kRegTemp, 2)});
         })},
        {"ps_3_0 outputs and coordinates as it likes", Ps30([](Tokens& p) {
             // ps_3_0 lifts the ps_2_x rules: texld into r0.xy from a swizzled v0, a saturated add
             // into oC0, and a second oC0 write by a mad of three constants.
             p.Op(kOpTexld, {Destination(kRegTemp, 0, kMaskX | kMaskY),
                             Source(kRegInput, 0, Swizzle(1, 0, 2, 3)), Source(kRegSampler, 0)});
             p.Op(kOpAdd, {kOc0 | kSaturate, Source(kRegTemp, 0), Source(kRegConst, 0)});
             p.Op(kOpMad, {kOc0, Source(kRegConst, 0), Source(kRegConst, 1), Source(kRegConst, 2)});
         })},
        {"sincos r1.xy, r1.x, c1, c2 in ps_2_0", Ps20([](Tokens& p) {
             p.Op(kOpMov, {Destination(kRegTemp, 1), Source(kRegInput, 0)});
             // sincos reading r1.x into r1.xy is accepted, unlike nrm or pow onto their own
             // sources.
             SinCos2(p, Source(kRegTemp, 1, 0x00), Source(kRegConst, 1), Source(kRegConst, 2));
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 1)});
         })},
        {"sincos r1.xy, r1.x, c1, c2 in vs_2_0", Vs20([](Tokens& p) {
             p.Op(kOpMov, {Destination(kRegTemp, 1), Source(kRegInput, 0)});
             SinCos2(p, Source(kRegTemp, 1, 0x00), Source(kRegConst, 1), Source(kRegConst, 2));
             p.Op(kOpMov, {Destination(kRegRasterOut, 0), Source(kRegTemp, 1)});
         })},
        {"ps_3_0 oC0 in static flow control and after dynamic flow control", Ps30([](Tokens& p) {
             // oC0 writes in a static if, in a rep ahead of its breakc, after the ifc ends and in
             // a subroutine called on b0 are all accepted.
             DefineBool(p, 0, true);
             Raw(p, sh::kIf, {Source(Reg(sh::kConstBool), 0)});
             p.Op(kOpMov, {kOc0, Source(kRegInput, 0)});
             Raw(p, sh::kEndIf, {});
             Raw(p, sh::kRep, {Source(Reg(sh::kConstInt), 0)});
             p.Op(kOpMov, {kOc0, Source(kRegConst, 0)});
             Raw(p, sh::kBreakC | sh::kCmpGt << 16, {Source(kRegInput, 0, 0x00), Source(kRegConst, 0, 0x00)});
             Raw(p, sh::kEndRep, {});
             InIfC(p, [](Tokens& p) { p.Op(kOpMov, {kR0, Source(kRegInput, 0)}); });
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 0)});
             Raw(p, sh::kCallNz, {kCallL1, Source(Reg(sh::kConstBool), 0)});
             SubroutineWritingOc0(p);
         })},
        {"ps_3_0 predicated temporaries, then oC0", Ps30([](Tokens& p) {
             // Predication on a temporary is allowed; oC0 itself is then written by a plain mov.
             SetP0(p);
             p.Op(Op(sh::kMov | kPredicated), {kR0, kP0, Source(kRegInput, 0)});
             p.Op(kOpMov, {kOc0, Source(kRegTemp, 0)});
         })},
        {"vs_2_0 relative constants", Vs20([](Tokens& p) {
             // mova sets a0.x, then c4 is read relative to it.
             Raw(p, sh::kMova, {Destination(Reg(sh::kAddress), 0, kMaskX), Source(kRegInput, 0, 0x00)});
             p.Op(kOpMov, {Destination(kRegRasterOut, 0), Source(kRegConst, 4) | 1u << 13,
                           Source(Reg(sh::kAddress), 0, 0x00)});
         })},
    };
    for (const Case& k : cases) {
        std::string why;
        EXPECT_TRUE(Valid(k.words, kSm3Models, &why)) << k.name << ": " << why;
    }
}

// ShaderStreamLength must walk instruction lengths from the version token and return the count
// through the end token, or 0 if none lies within the bound.
TEST(ShaderValidationTest, TheEndIsFoundByInstructionLengthsWithinTheBound) {
    // A comment and a constant that hold the end token's value do not end the stream.
    Tokens p = Program(kPs20);
    // A comment whose single payload word equals the end token value.
    p.tokens.insert(p.tokens.end(), {0x0001FFFEu, 0x0000FFFFu});
    // def c0 with two components that equal the end token value.
    p.Op(Op(sh::kDef), {Destination(kRegConst, 0), 0x0000FFFFu, 0x0000FFFFu, 0, 0});
    p.Op(kOpMov, {kOc0, Source(kRegConst, 0)});
    const std::vector<uint32_t> words = Words(p);
    EXPECT_EQ(d3d9::ShaderStreamLength(words.data(), words.size()), words.size());
    // A bound one word short cuts off the real end token, so the result is 0 though earlier words
    // hold its value.
    EXPECT_EQ(d3d9::ShaderStreamLength(words.data(), words.size() - 1), 0u);
    // An instruction whose length reaches past the bound.
    const uint32_t reaching[] = {kPs20, 0x0F000001u, 0, 0};
    EXPECT_EQ(d3d9::ShaderStreamLength(reaching, std::size(reaching)), 0u);
    // A ps_1_4 version token, which Valid refuses above, also yields 0 here though an end token
    // follows it.
    const uint32_t old[] = {0xFFFF0104, 0x0000FFFF};
    EXPECT_EQ(d3d9::ShaderStreamLength(old, std::size(old)), 0u);
}

TEST(ShaderValidationTest, TheGeneratorsProgramsPassAsShaderModel2AndTheBrokenSeedsDoNot) {
    // The corpus sits under the directory the KORVALUND_TEST_DIR macro names.
    const std::filesystem::path corpus =
        std::filesystem::path(KORVALUND_TEST_DIR) / "d3d9/shader_tokens_fuzz_corpus";
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Dividing by 4 rounds down, so a trailing part-word of a file is dropped.
        std::vector<uint32_t> words(bytes.size() / 4);
        // memcpy reads the file's bytes as words in host byte order.
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        const std::string name = entry.path().filename().string();
        // Only the two seeds named here must be refused; every other file must pass.
        const bool broken = name == "cut_short" || name == "no_end_token";
        std::string why;
        // The model set {0x200, 0x200} replaces kSm3Models, as the test's name says for shader
        // model 2.
        EXPECT_EQ(Valid(words, {0x200, 0x200}, &why), !broken) << name << ": " << why;
        programs += !broken;
    }
    // At least 61 valid programs must be read, so an empty or misplaced corpus fails rather than
    // passing with no checks.
    EXPECT_GT(programs, 60);
}

}  // namespace
}  // namespace d3d9_test
