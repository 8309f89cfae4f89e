/*
 * Checks a Direct3D 9 shader token stream against its shader model and turns it into a
 * ParsedShader. ParseShaderTokens reads the model from the version word and rejects models the
 * caller does not accept. It then runs one Validator, whose Run loop skips comments and passes
 * each instruction to Instruction. Instruction reads the parameter tokens, then applies the role,
 * register, opcode, operand, model and flow-control checks in a fixed order, and appends each
 * accepted instruction to the output. State carried across instructions (declared registers, open
 * blocks, the call graph, colour writes and dependent-read orders) feeds the checks made at the
 * end token. ShaderStreamLength walks instruction starts on its own to find how long a stream is.
 */
#include "platform/d3d9/shader/validation.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/opcodes.h"

namespace d3d9 {

using namespace shader;

namespace {

// The model a stream is judged by: pixel or vertex, and the low half of the version word. V3 means
// 3.0; Extended means 2.x or 3.0.
struct Model {
    bool pixel;
    uint32_t version;
    bool V3() const { return version >= kVersion30; }
    bool Extended() const { return version >= kVersion2x; }  // ps_2_x and 3.0
};

// The registers of a type a model has (0: the type does not exist there).
uint16_t RegisterCount(const Model& m, uint8_t type) {
    // Pixel models. Only ps_2_0 has 12 temporaries; 2.x and 3.0 have 32. Before 3.0, kAddress
    // stands for the t# texture coordinates, not a0.
    if (m.pixel) {
        switch (type) {
            case kTemp:
                return m.version == kVersion20 ? 12 : 32;
            case kInput:
                return m.V3() ? 10 : 2;
            case kConst:
                return m.V3() ? 224 : 32;
            case kAddress:
                return m.V3() ? 0 : 8;  // t#
            case kConstInt:
            case kConstBool:
            case kPredicate:
                // i# and b# exist from 2.x on, with 16 registers each; p0 is a single register.
                return m.Extended() ? (type == kPredicate ? 1 : 16) : 0;
            case kSampler:
                return 16;
            case kColorOut:
                return 4;
            case kDepthOut:
                return 1;
            case kLoopRegister:
                return m.V3() ? 1 : 0;
            case kMisc:
                return m.V3() ? 2 : 0;
            case kLabelRegister:
                // Subroutine labels: 2048 in 3.0, 16 in ps_2_x, none in ps_2_0, so call and label
                // fail there in CheckRegister.
                return m.V3() ? 2048 : (m.Extended() ? 16 : 0);
            default:
                return 0;
        }
    }
    // Vertex models. kAddress is a0 with one register. vs_3_0 drops the rasterizer and attribute
    // outputs and writes everything through its 12 o# registers (kTexCoordOut). It also gains 4
    // samplers.
    switch (type) {
        case kTemp:
            return m.V3() ? 32 : 12;
        case kInput:
            return 16;
        case kConst:
            return 256;
        case kAddress:
        case kLoopRegister:
            return 1;
        case kConstInt:
        case kConstBool:
            return 16;
        case kRasterOut:
            return m.V3() ? 0 : 3;
        case kAttributeOut:
            return m.V3() ? 0 : 2;
        case kTexCoordOut:
            return m.V3() ? 12 : 8;
        case kSampler:
            return m.V3() ? 4 : 0;
        case kPredicate:
            return m.V3() ? 1 : 0;
        case kLabelRegister:
            return m.V3() ? 2048 : 16;
        default:
            return 0;
    }
}

// What an operand position takes.
enum class Role : uint8_t {
    // A role for each operand position. SourceRole and DestinationRole assign roles by opcode and
    // position, and RoleTakes turns a role into the register types allowed there.
    kFloatSource,
    kFloatDestination,
    kSampler,
    kIntConstant,
    kCondition,  // b# or p0
    kLabel,
    kLoopCounter,
    kPredicate,
    kPredicateDestination,
    kAddressDestination,
    kKill,
};

// For example, texld's coordinates are source 0 and its sampler is source 1. loop takes aL and
// then i#. callnz takes its label and then a b# or p0 condition. Every other source is a float
// source.
Role SourceRole(uint16_t opcode, int i) {
    switch (opcode) {
        case kTex:
        case kTexLdl:
        case kTexLdd:
            return i == 1 ? Role::kSampler : Role::kFloatSource;
        case kCall:
        case kLabel:
            return Role::kLabel;
        case kCallNz:
            return i == 0 ? Role::kLabel : Role::kCondition;
        case kLoop:
            return i == 0 ? Role::kLoopCounter : Role::kIntConstant;
        case kRep:
            return Role::kIntConstant;
        case kIf:
            return Role::kCondition;
        case kBreakP:
            return Role::kPredicate;
        default:
            return Role::kFloatSource;
    }
}

// mova writes a0 and setp writes p0. texkill's destination is the register it tests, so it gets a
// role of its own that also admits inputs.
Role DestinationRole(uint16_t opcode) {
    switch (opcode) {
        case kMova:
            return Role::kAddressDestination;
        case kSetP:
            return Role::kPredicateDestination;
        case kTexKill:
            return Role::kKill;
        default:
            return Role::kFloatDestination;
    }
}

// Pixel float sources also take t# (kAddress) and vPos/vFace (kMisc). Pixel float destinations are
// temporaries, oC# and oDepth; vertex ones are temporaries and the three output files.
bool RoleTakes(const Model& m, Role role, uint8_t type) {
    switch (role) {
        case Role::kFloatSource:
            return type == kTemp || type == kInput || type == kConst ||
                   (m.pixel && (type == kAddress || type == kMisc));
        case Role::kFloatDestination:
            return type == kTemp || (m.pixel && (type == kColorOut || type == kDepthOut)) ||
                   (!m.pixel && (type == kRasterOut || type == kAttributeOut || type == kTexCoordOut));
        case Role::kSampler:
            return type == kSampler;
        case Role::kIntConstant:
            return type == kConstInt;
        case Role::kCondition:
            return type == kConstBool || type == kPredicate;
        case Role::kLabel:
            return type == kLabelRegister;
        case Role::kLoopCounter:
            return type == kLoopRegister;
        case Role::kPredicate:
        case Role::kPredicateDestination:
            return type == kPredicate;
        case Role::kAddressDestination:
            return !m.pixel && type == kAddress;
        case Role::kKill:
            return type == kTemp || type == kInput || (m.pixel && type == kAddress);
    }
    // Reached only by a Role value outside the enumeration.
    return false;
}

// The swizzles ps_2_0 allows (it has no arbitrary swizzle).
bool Ps20Swizzle(uint8_t s) {
    // Replicate swizzles (one component to all four), the identity, and three fixed permutations;
    // ps_2_0 rejects any other swizzle.
    return IsReplicate(s) || s == kSwizzleIdentity || s == 0xC9 /* yzxw */ || s == 0xD2 /* zxyw */ ||
           s == 0x1B /* wzyx */;
}

// Whether a register of `type` may be indexed at all, and whether by a0 as well as by aL. Pixel programs
// index their inputs and constants in 3.0, by aL alone; vertex programs index constants, vs_3_0 its
// inputs too, by either, and vs_3_0 its outputs by aL alone.
bool RelativeAllowed(const Model& m, uint8_t type, bool destination) {
    // Only vs_3_0 o# destinations may be relative. Constants may be relative in every vertex model
    // and in ps_3_0; inputs may be relative in both 3.0 models.
    if (destination) return !m.pixel && m.V3() && type == kTexCoordOut;
    if (type == kConst) return !m.pixel || m.V3();
    return type == kInput && m.V3();
}
// a0 indexes only vertex sources. Every other relative operand must use aL, which Parameter
// enforces.
bool AddressIndexes(const Model& m, bool destination) {
    return !m.pixel && !destination;
}

// Whether two parameters name the same register (type and number).
bool SameRegister(const ParsedParameter& a, const ParsedParameter& b) {
    // Compares only the bits under 0x70001FFF. Write mask, swizzle, modifiers and the relative
    // flag are ignored, so r1.x and r1.yz count as the same register.
    return (a.token & 0x70001FFFu) == (b.token & 0x70001FFFu);
}

// The write masks an instruction allows (0: any).
uint8_t RequiredMask(uint16_t opcode, uint8_t mask) {
    // m3x2 must write xy (0x3), and m3x3 and m4x3 must write xyz. For m3x4 and m4x4, xyz is
    // returned as required when the mask is xyz; any other mask gets 0xF, so 0xB fails while 0x7
    // and 0xF pass.
    switch (opcode) {
        case kM3x2:
            return 0x3;
        case kM3x3:
        case kM4x3:
            return 0x7;
        case kM3x4:
        case kM4x4:
            return mask == 0x7 ? 0x7 : 0xF;
        default:
            return 0;
    }
}

// The deepest chain of dependent texture reads ps_2_0 allows.
constexpr int kPs20DependentReadOrder = 3;

// Validates one stream; Run is called once per Validator. The token array is borrowed. Every
// accepted instruction, declarations included, is appended to out_ in stream order.
class Validator {
  public:
    Validator(const uint32_t* tokens, size_t count, const Model& model, ParsedShader* out)
        : tokens_(tokens), count_(count), m_(model), out_(out) {}

    bool Run();
    const std::string& error() const { return error_; }

  private:
    // Only the first reason is kept. A caller that fails again after a callee already failed
    // (Declaration's "bad dcl register" after Parameter) does not hide the real cause. Always
    // returns false, so callers can write return Fail(...).
    bool Fail(const char* why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    bool Instruction(uint32_t token, size_t end);
    bool Declaration(ParsedInstruction& in, size_t end);
    bool Definition(ParsedInstruction& in, size_t end);
    bool Parameter(ParsedParameter* p, bool destination, size_t end);
    bool CheckDestination(const ParsedParameter& p, Role role);
    bool CheckSource(const ParsedParameter& p, Role role, bool any_swizzle = false);
    bool CheckRegister(uint8_t type, uint32_t number, bool relative);
    bool Structure(const ParsedInstruction& in);
    bool CheckOpcodeRules(const ParsedInstruction& in, const OpcodeInfo& info);
    bool CheckOperandRules(const ParsedInstruction& in);
    bool CheckShaderModel2Rules(const ParsedInstruction& in, const OpcodeInfo& info);
    bool DependentReads(const ParsedInstruction& in, const OpcodeInfo& info);
    bool Colors();
    bool OutputWrites(const ParsedInstruction& in);
    bool DynamicCallsWriteNoOutput();
    bool InDynamicFlow() const;
    bool Slots(const OpcodeInfo& info);

    const uint32_t* tokens_;
    size_t count_;
    // Index of the next token to read; it starts after the version token at index 0.
    size_t at_ = 1;
    Model m_;
    ParsedShader* out_;
    std::string error_;
    // Once set, any further dcl or def fails.
    bool started_ = false;  // an instruction other than a declaration was seen
    // Flow control: open blocks, the section (0 main, 1 after a ret, 2 in a subroutine: label_'s).
    // A block is dynamic where its pixels part ways: an if on a comparison or on p0, and a loop from a
    // break on a comparison or p0, or one inside a dynamic block, on.
    struct Block {
        bool loop, dynamic;
    };
    // Blocks still open, innermost last. Structure pushes and pops them, and InDynamicFlow and the
    // break handling read them.
    std::vector<Block> blocks_;
    // 1 after a ret forbids everything but a label. 2 means inside the subroutine of label_, so
    // its calls and oC# writes are recorded under that label.
    int section_ = 0;
    uint32_t label_ = 0;
    // Labels defined and labels called. Calls may come before their label, so the match is checked
    // only at the end token.
    std::set<uint32_t> labels_, called_;
    // Subroutines: those called where pixels part ways, each one's callees, and those writing oC#.
    std::set<uint32_t> dynamic_calls_, writing_outputs_;
    // Keyed by the label of the calling subroutine. Calls from the main program are not recorded
    // here.
    std::map<uint32_t, std::set<uint32_t>> callees_;
    // Declarations: input masks by register (v# then t#), samplers, outputs, misc registers.
    uint8_t inputs_[16] = {}, texcoords_[8] = {}, outputs_[12] = {}, misc_[2] = {};
    bool samplers_[16] = {};
    // Sums of each instruction's slot cost from the opcode table; Slots compares them against the
    // model's limits.
    int arithmetic_slots_ = 0, texture_slots_ = 0;
    // Shader model 2 pixel shaders: the oC# written; ps_2_0: per temporary, whether it was written and the
    // highest order of dependent read its contents come from (-1: none).
    bool colors_written_[4] = {};
    // ps_2_0 only: which temporaries have been written, used by DependentReads to decide whether a
    // read into an already-written register is dependent.
    bool temp_written_[32] = {};
    int8_t temp_order_[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Each pass consumes one comment or one instruction. Reaching count_ without an end token fails.
bool Validator::Run() {
    while (at_ < count_) {
        const uint32_t token = tokens_[at_];
        // The end token must be the last word, so the count given is exactly the stream's length.
        // Open blocks, an unfinished subroutine and calls to undefined labels are checked here,
        // once all code has been seen.
        if (token == kEndToken) {
            if (at_ + 1 != count_) return Fail("tokens after the end token");
            if (!blocks_.empty()) return Fail("unclosed flow-control block");
            if (section_ == 2) return Fail("subroutine without ret");
            for (uint32_t label : called_)
                if (!labels_.count(label)) return Fail("call of a label that is not defined");
            // These two need the whole program: every colour written and every subroutine's output
            // writes known.
            return Colors() && DynamicCallsWriteNoOutput();
        }
        if (IsParameterToken(token)) return Fail("parameter token where an instruction was expected");
        if (OpcodeOf(token) == kCommentOpcode) {
            // The test is written as a subtraction so a huge length cannot overflow. It allows a
            // comment to end exactly at count_; the loop then exits and "no end token" is
            // reported. For example, count_ 10, at_ 4 and length 5 give at_ 10.
            const size_t length = CommentLengthOf(token);
            if (length >= count_ - at_) return Fail("comment runs past the stream");
            at_ += 1 + length;
            continue;
        }
        // Before 2.0 an instruction token has no length; only 2.0 and later streams get this far,
        // since Accepted rejects the rest.
        const size_t length = LengthOf(token);
        if (length >= count_ - at_) return Fail("instruction runs past the stream");
        const size_t end = at_ + 1 + length;
        if (!Instruction(token, end)) return false;
        // Instruction must have consumed exactly the tokens the length field gives. Too many are
        // stopped by the end checks in Parameter; too few are caught here.
        if (at_ != end) return Fail("instruction length does not match its parameters");
    }
    // The tokens ran out before an end token.
    return Fail("no end token");
}

// Reads one parameter token and, if its relative flag is set, the index token after it. Each read
// is bounded by end, so a parameter never borrows tokens from the next instruction.
bool Validator::Parameter(ParsedParameter* p, bool destination, size_t end) {
    if (at_ >= end) return Fail("too few parameters");
    p->token = tokens_[at_++];
    if (!IsParameterToken(p->token)) return Fail("parameter token without its marker bit");
    if (!IsRelative(p->token)) return true;
    if (!RelativeAllowed(m_, RegisterTypeOf(p->token), destination))
        return Fail("relative addressing where the model has none");
    if (at_ >= end) return Fail("relative address token missing");
    p->relative = tokens_[at_++];
    const uint8_t type = RegisterTypeOf(p->relative);
    // The index must be register 0 of aL, or of a0 in a vertex source, and its type must exist in
    // the model. In ps_2_x, aL gives a count of 0 and fails.
    if (!IsParameterToken(p->relative) || RegisterNumberOf(p->relative) != 0 ||
        !(type == kLoopRegister || (type == kAddress && AddressIndexes(m_, destination))) ||
        RegisterCount(m_, type) == 0)
        return Fail("bad relative address register");
    return true;
}

// Range and declaration check for one register. For a relative operand only the base number is
// range-checked; the declaration checks are skipped because the register read is chosen at run
// time.
bool Validator::CheckRegister(uint8_t type, uint32_t number, bool relative) {
    const uint16_t count = RegisterCount(m_, type);
    if (count == 0) return Fail("register type the model does not have");
    if (number >= count) return Fail("register number out of range");
    if (relative) return true;
    if (type == kInput && !inputs_[number]) return Fail("input register not declared");
    // Only pixel t# need a dcl; a vertex kAddress is a0, which needs none.
    if (type == kAddress && m_.pixel && !texcoords_[number]) return Fail("texture coordinate not declared");
    if (type == kSampler && !samplers_[number]) return Fail("sampler not declared");
    if (type == kMisc && !misc_[number]) return Fail("vPos or vFace not declared");
    return true;
}

// The role check comes first, so a register type the role rejects fails before its number or
// declaration is looked at.
bool Validator::CheckDestination(const ParsedParameter& p, Role role) {
    const uint8_t type = RegisterTypeOf(p.token);
    if (!RoleTakes(m_, role, type)) return Fail("register type not allowed as this destination");
    if (!CheckRegister(type, RegisterNumberOf(p.token), p.relative != 0)) return false;
    if (ShiftOf(p.token) != 0) return Fail("result shift");
    const uint8_t mask = WriteMaskOf(p.token), modifiers = ResultModifiersOf(p.token);
    if (mask == 0) return Fail("empty write mask");
    if (role != Role::kFloatDestination && modifiers != 0) return Fail("result modifier not allowed here");
    const uint8_t allowed =
        m_.pixel ? (kResultSaturate | kResultPartialPrecision) : (m_.V3() ? kResultSaturate : uint8_t(0));
    if (modifiers & ~allowed) return Fail("result modifier the model does not have");
    // Before 3.0, a pixel colour output must be written on all four components.
    if (m_.pixel && !m_.V3() && type == kColorOut && mask != 0xF) return Fail("partial write of oC#");
    // vs_3_0 outputs must be declared before being written, unless indexed by aL.
    if (!m_.pixel && m_.V3() && type == kTexCoordOut && !p.relative && !outputs_[RegisterNumberOf(p.token)])
        return Fail("output register not declared");
    return true;
}

// `any_swizzle`: a predicate that guards an instruction may select per component.
bool Validator::CheckSource(const ParsedParameter& p, Role role, bool any_swizzle) {
    const uint8_t type = RegisterTypeOf(p.token);
    if (!RoleTakes(m_, role, type)) return Fail("register type not allowed as this source");
    if (!CheckRegister(type, RegisterNumberOf(p.token), p.relative != 0)) return false;
    // Two bits of a source token that must be zero.
    if (p.token & 0x0000C000u) return Fail("reserved source bits");
    const uint8_t modifier = SourceModifierOf(p.token), swizzle = SwizzleOf(p.token);
    if (role == Role::kCondition || role == Role::kPredicate) {
        if (type == kPredicate && !any_swizzle && !IsReplicate(swizzle))
            return Fail("predicate needs one component");
        if (modifier != kModNone && !(modifier == kModNot && type == kPredicate))
            return Fail("modifier not allowed on a condition");
        return true;
    }
    // Samplers, labels, aL and i# take no modifier; their swizzle is not checked.
    if (role != Role::kFloatSource)
        return modifier == kModNone ? true : Fail("modifier on a special register");
    const bool abs = modifier == kModAbs || modifier == kModAbsNegate;
    // Only none and negate are allowed before 3.0; abs and abs-negate are added in 3.0. Any other
    // modifier fails.
    if (!(modifier == kModNone || modifier == kModNegate || (abs && m_.V3())))
        return Fail("source modifier the model does not have");
    if (m_.pixel && m_.version == kVersion20 && !Ps20Swizzle(swizzle))
        return Fail("swizzle ps_2_0 does not have");
    return true;
}

// A dcl carries its usage token first, then the register, which may not be relative. A register
// may be declared in pieces, one set of components at a time.
bool Validator::Declaration(ParsedInstruction& in, size_t end) {
    if (at_ >= end) return Fail("dcl without its usage token");
    in.declaration = tokens_[at_++];
    if (!IsParameterToken(in.declaration)) return Fail("dcl usage token without its marker bit");
    if (!Parameter(&in.destination, true, end) || in.destination.relative) return Fail("bad dcl register");
    in.has_destination = true;
    const uint32_t token = in.destination.token;
    const uint8_t type = RegisterTypeOf(token), mask = WriteMaskOf(token);
    const uint32_t number = RegisterNumberOf(token);
    const uint16_t count = RegisterCount(m_, type);
    if (number >= count) return Fail("dcl of a register the model does not have");
    if (mask == 0 || ShiftOf(token) != 0) return Fail("bad dcl mask");
    const uint8_t modifiers = ResultModifiersOf(token);
    // Vertex models and ps_3_0 check the usage field; other pixel models do not.
    const bool semantic = !m_.pixel || m_.V3();
    const uint8_t usage = DeclarationUsageOf(in.declaration);
    // Samplers are declared whole, once each, and with 2D, cube or volume type only. In vs_2_0 the
    // sampler count is 0, so the range check above already fails.
    if (type == kSampler) {
        const uint8_t sampler = SamplerTypeOf(in.declaration);
        if (sampler != kSampler2D && sampler != kSamplerCube && sampler != kSamplerVolume)
            return Fail("bad sampler type");
        if (samplers_[number]) return Fail("sampler declared twice");
        samplers_[number] = true;
        return modifiers == 0 ? true : Fail("modifier on a sampler dcl");
    }
    // The usage must be at most D3DDECLUSAGE_SAMPLE. Except on vPos and vFace, bits under
    // 0x7FF0FFE0 of the usage token must be clear.
    if (semantic && (usage > D3DDECLUSAGE_SAMPLE || (type != kMisc && (in.declaration & 0x7FF0FFE0u))))
        return Fail("bad dcl usage");
    uint8_t* declared = nullptr;
    if (type == kInput) declared = &inputs_[number];
    if (m_.pixel && !m_.V3() && type == kAddress) declared = &texcoords_[number];
    if (!m_.pixel && m_.V3() && type == kTexCoordOut) declared = &outputs_[number];
    if (m_.pixel && m_.V3() && type == kMisc) declared = &misc_[number];
    // Each model declares only its own files. For example, a vertex dcl of o# before 3.0 finds no
    // table and fails.
    if (!declared) return Fail("dcl of a register that takes none");
    // A component may be declared only once. Split declarations combine: v0.xy then v0.zw leaves
    // the mask at 0x3 | 0xC = 0xF, while a second v0.x fails.
    if (*declared & mask) return Fail("register component declared twice");
    *declared |= mask;
    const bool input = type == kInput || type == kAddress || type == kMisc;
    // Only pixel inputs may carry centroid and partial precision.
    if (modifiers & ~(m_.pixel && input ? (kResultCentroid | kResultPartialPrecision) : 0))
        return Fail("modifier on a dcl");
    return true;
}

// def fills c#, defi fills i# and defb fills b#. Each is followed by exactly 4 values, or 1 for
// defb, and those values must end the instruction.
bool Validator::Definition(ParsedInstruction& in, size_t end) {
    if (!Parameter(&in.destination, true, end) || in.destination.relative) return Fail("bad def register");
    in.has_destination = true;
    const uint8_t want = in.opcode == kDef ? kConst : in.opcode == kDefI ? kConstInt : kConstBool;
    const uint32_t token = in.destination.token;
    if (RegisterTypeOf(token) != want || RegisterNumberOf(token) >= RegisterCount(m_, want))
        return Fail("def of a register the model does not have");
    const int values = in.opcode == kDefB ? 1 : 4;
    if (end - at_ != size_t(values)) return Fail("def with a wrong number of values");
    for (int i = 0; i < values; ++i) in.values[i] = tokens_[at_++];
    return true;
}

// Whether a condition (if, callnz) is a comparison's result that may differ from pixel to pixel: p0.
bool OnPredicate(const ParsedParameter& condition) {
    return RegisterTypeOf(condition.token) == kPredicate;
}

// True if any open block is dynamic, so a static if nested inside a dynamic one still counts as
// dynamic flow.
bool Validator::InDynamicFlow() const {
    return std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.dynamic; });
}

// Tracks block nesting, sections and calls for one instruction. It runs after the operand checks,
// so it sees a register already known to be valid.
bool Validator::Structure(const ParsedInstruction& in) {
    const uint16_t op = in.opcode;
    if (section_ == 1 && op != kLabel) return Fail("code after ret outside a subroutine");
    // Counted before this instruction's push, so four open loops are allowed and a fifth fails.
    const auto loops = std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.loop; });
    switch (op) {
        case kIf:
        case kIfC:
            // ifc always compares per pixel, so it is dynamic; if is dynamic only on p0.
            blocks_.push_back({false, op == kIfC || OnPredicate(in.sources[0])});
            break;
        case kLoop:
        case kRep:
            if (loops >= 4) return Fail("loops nested too deep");
            // Loops begin static; a break inside them may later mark them dynamic.
            blocks_.push_back({true, false});
            break;
        case kElse:
        case kEndIf:
            // else and endif must meet an if as the innermost block. else leaves the block open;
            // only endif closes it.
            if (blocks_.empty() || blocks_.back().loop) return Fail("else or endif without if");
            if (op == kEndIf) blocks_.pop_back();
            break;
        case kEndLoop:
        case kEndRep:
            if (blocks_.empty() || !blocks_.back().loop) return Fail("end of a loop without its start");
            blocks_.pop_back();
            break;
        case kBreak:
        case kBreakC:
        case kBreakP: {
            if (loops == 0) return Fail("break outside a loop");
            // The rest of the loop then runs for the pixels that did not leave it.
            const auto loop =
                std::find_if(blocks_.rbegin(), blocks_.rend(), [](const Block& b) { return b.loop; });
            // A conditional break, or a plain break inside dynamic flow, makes the innermost loop
            // dynamic, even with an if between them. Code later in that loop then counts as
            // dynamic.
            if (op != kBreak || InDynamicFlow()) loop->dynamic = true;
            break;
        }
        case kRet:
            // ret closes the main program or a subroutine at top level, and only a label may
            // follow it.
            if (!blocks_.empty()) return Fail("ret inside a block");
            section_ = 1;
            break;
        case kLabel: {
            if (section_ != 1) return Fail("label not after a ret");
            label_ = RegisterNumberOf(in.sources[0].token);
            // Labels must be unique; the number comes from the label register.
            if (!labels_.insert(label_).second) return Fail("label defined twice");
            section_ = 2;
            break;
        }
        case kCall:
        case kCallNz: {
            const uint32_t callee = RegisterNumberOf(in.sources[0].token);
            called_.insert(callee);
            // callnz on p0, or any call made inside dynamic flow, adds the callee to the
            // subroutines checked at the end for oC# writes.
            if (op == kCallNz && OnPredicate(in.sources[1])) dynamic_calls_.insert(callee);
            if (InDynamicFlow()) dynamic_calls_.insert(callee);
            // Calls made from inside a subroutine become edges of the call graph walked by
            // DynamicCallsWriteNoOutput.
            if (section_ == 2) callees_[label_].insert(callee);
            break;
        }
        default:
            break;
    }
    // A bound on all open blocks together, loops and ifs alike.
    if (blocks_.size() > 24) return Fail("blocks nested too deep");
    return true;
}

// ps_2_x and ps_3_0 write oC# neither under predication nor where pixels part ways (dynamic flow control);
// static flow control (on b# and i#) may hold such writes.
bool Validator::OutputWrites(const ParsedInstruction& in) {
    // Applies only to ps_2_x and ps_3_0, and only to instructions whose destination is a colour
    // output.
    if (!m_.pixel || !m_.Extended() || !in.has_destination) return true;
    if (RegisterTypeOf(in.destination.token) != kColorOut) return true;
    if (in.predicated) return Fail("oC# written under predication");
    if (InDynamicFlow()) return Fail("oC# written in dynamic flow control");
    // A subroutine's writes are only recorded here. Whether it is reached from dynamic flow is
    // known only after all code, so the failure is decided at the end.
    if (section_ == 2) writing_outputs_.insert(label_);
    return true;
}

// Neither a subroutine called in dynamic flow control nor one it calls writes oC#.
bool Validator::DynamicCallsWriteNoOutput() {
    // A depth-first walk from every subroutine called in dynamic flow through everything those
    // subroutines call. reached stops cycles and recursion from looping.
    std::set<uint32_t> reached;
    std::vector<uint32_t> next(dynamic_calls_.begin(), dynamic_calls_.end());
    while (!next.empty()) {
        const uint32_t label = next.back();
        next.pop_back();
        if (!reached.insert(label).second) continue;
        if (writing_outputs_.count(label)) return Fail("oC# written in dynamic flow control");
        for (uint32_t callee : callees_[label]) next.push_back(callee);
    }
    return true;
}

// Opcode-specific checks of controls and swizzles.
bool Validator::CheckOpcodeRules(const ParsedInstruction& in, const OpcodeInfo& info) {
    const uint16_t op = in.opcode;
    if (op == kTex) {
        // texld accepts control values up to kTexBias; every other opcode except the comparisons
        // takes none.
        if (in.controls > kTexBias) return Fail("bad texld controls");
    } else if (op == kIfC || op == kBreakC || op == kSetP) {
        // ifc, breakc and setp need a comparison code between kCmpGt and kCmpLe.
        if (in.controls < kCmpGt || in.controls > kCmpLe) return Fail("bad comparison");
    } else if (in.controls != 0) {
        return Fail("controls on an instruction that takes none");
    }
    if (op == kSinCos) {
        // sincos writes x and/or y only. Before 3.0 its angle must be a single replicated
        // component.
        if (WriteMaskOf(in.destination.token) & ~3u) return Fail("sincos writes only x and y");
        if (m_.version < kVersion30 && !IsReplicate(SwizzleOf(in.sources[0].token)))
            return Fail("sincos needs one component");
    }
    const bool scalar = info.kind == OpcodeKind::kScalar;
    // Each source of a scalar instruction must be a replicate swizzle.
    for (int i = 0; scalar && i < in.source_count; ++i)
        if (!IsReplicate(SwizzleOf(in.sources[i].token)))
            return Fail("scalar instruction needs one component");
    const bool matrix = info.kind == OpcodeKind::kMatrix;
    // A matrix instruction may not write the register holding its vector.
    if (matrix && (in.destination.token & 0x70001FFFu) == (in.sources[0].token & 0x70001FFFu))
        return Fail("matrix destination is its vector source");
    // The matrix rows must lie in the file. For example, m4x4 from c254 in a vertex model with 256
    // constants reaches 254 + 4 = 258 > 256 and fails. Relative matrices are not checked here.
    if (matrix && !in.sources[1].relative) {
        const uint8_t type = RegisterTypeOf(in.sources[1].token);
        if (RegisterNumberOf(in.sources[1].token) + MatrixShapeOf(op).rows > RegisterCount(m_, type))
            return Fail("matrix rows past the register file");
    }
    if (op == kCallNz || op == kIf) {
        const ParsedParameter& c = in.sources[op == kIf ? 0 : 1];
        // if and callnz on p0 need 2.x or later; 2.0 of either kind fails.
        if (RegisterTypeOf(c.token) == kPredicate && m_.version < kVersion2x) return Fail("predicate");
    }
    return true;
}

// The registers an instruction's destination may share with its sources, and the masks it may write.
bool Validator::CheckOperandRules(const ParsedInstruction& in) {
    const uint16_t op = in.opcode;
    const ParsedParameter &d = in.destination, *s = in.sources;
    const uint8_t mask = WriteMaskOf(d.token);
    const uint8_t required = RequiredMask(op, mask);
    if (required && mask != required) return Fail("write mask the instruction does not allow");
    switch (op) {
        case kNrm:
            if (RegisterTypeOf(d.token) != kTemp) return Fail("nrm writes a temporary");
            return SameRegister(d, s[0]) ? Fail("nrm destination is its source") : true;
        case kPow:
            return SameRegister(d, s[1]) ? Fail("pow destination is its exponent") : true;
        case kCrs:
            if (RegisterTypeOf(d.token) != kTemp) return Fail("crs writes a temporary");
            if (mask & 0x8) return Fail("crs writes no w");
            if (SameRegister(d, s[0]) || SameRegister(d, s[1])) return Fail("crs destination is a source");
            if (SwizzleOf(s[0].token) != kSwizzleIdentity || SwizzleOf(s[1].token) != kSwizzleIdentity)
                return Fail("crs sources take no swizzle");
            return true;
        case kSinCos:
            if (RegisterTypeOf(d.token) != kTemp) return Fail("sincos writes a temporary");
            // In 3.0, sincos takes only the angle, so only the temporary-destination rule applies.
            if (m_.V3()) return true;
            // Before 3.0 the series' two constants follow the angle, which may be the destination.
            if (RegisterTypeOf(s[1].token) != kConst || RegisterTypeOf(s[2].token) != kConst)
                return Fail("sincos constants not c#");
            // The two constants count as one register only when both are relative or both are
            // direct.
            if (SameRegister(s[1], s[2]) && s[1].relative == s[2].relative)
                return Fail("sincos constants are one register");
            return true;
        default:
            return true;
    }
}

// Pixel shader models 2.0 and 2.x: texture reads from whole temporaries or texture coordinates as they
// are, oC# written once each by a plain mov, and at most two constant registers an instruction.
bool Validator::CheckShaderModel2Rules(const ParsedInstruction& in, const OpcodeInfo& info) {
    if (m_.V3()) return true;
    // Distinct c# numbers read. mad r0, c1, c2, c1 reads two and passes; c1, c2, c3 reads three
    // and fails.
    std::set<uint32_t> constants;
    for (int i = 0; i < in.source_count; ++i)
        if (RegisterTypeOf(in.sources[i].token) == kConst) constants.insert(in.sources[i].token & 0x7FFu);
    if (constants.size() > 2) return Fail("more than two constant registers read");
    if (!m_.pixel) return true;
    const ParsedParameter& d = in.destination;
    if (info.kind == OpcodeKind::kTexture) {
        // Texture reads must fill a whole temporary. Their coordinates must be an unswizzled,
        // unmodified r# or t#, and the sampler unswizzled.
        if (RegisterTypeOf(d.token) != kTemp || WriteMaskOf(d.token) != 0xF)
            return Fail("texture read into other than a whole temporary");
        const uint8_t type = RegisterTypeOf(in.sources[0].token);
        if ((type != kTemp && type != kAddress) || SwizzleOf(in.sources[0].token) != kSwizzleIdentity ||
            SourceModifierOf(in.sources[0].token) != kModNone)
            return Fail("texture coordinates swizzled, modified or not r# or t#");
        if (SwizzleOf(in.sources[1].token) != kSwizzleIdentity) return Fail("sampler swizzled");
    }
    if (!in.has_destination || RegisterTypeOf(d.token) != kColorOut) return true;
    const ParsedParameter& s = in.sources[0];
    // Saturation and partial precision are kept: compilers write colours with mov_sat and mov_pp.
    if (in.opcode != kMov || SwizzleOf(s.token) != kSwizzleIdentity || SourceModifierOf(s.token) != kModNone)
        return Fail("oC# written by other than a plain mov");
    // Each oC# may be written once, and only by mov; Colors checks the set at the end.
    bool& written = colors_written_[RegisterNumberOf(d.token)];
    if (written) return Fail("oC# written twice");
    written = true;
    return true;
}

// Pixel shader models 2.0 and 2.x write oC0, and oC1 to oC3 only after the ones before them.
bool Validator::Colors() {
    if (!m_.pixel || m_.V3()) return true;
    if (!colors_written_[0]) return Fail("oC0 not written");
    for (int n = 1; n < 4; ++n)
        if (colors_written_[n] && !colors_written_[n - 1])
            return Fail("oC# written without the ones before it");
    return true;
}

// ps_2_0's limit on chains of dependent texture reads. A read is of the first order when its coordinates
// are a temporary or its destination was written before, of order n + 1 when either holds contents that
// come from a read of order n.
bool Validator::DependentReads(const ParsedInstruction& in, const OpcodeInfo& info) {
    if (!m_.pixel || m_.version != kVersion20 || !in.has_destination) return true;
    const ParsedParameter& d = in.destination;
    if (RegisterTypeOf(d.token) != kTemp || info.kind == OpcodeKind::kKill) return true;
    const uint32_t n = RegisterNumberOf(d.token);
    auto order_of = [&](const ParsedParameter& p, int rows) {
        int order = -1;
        if (RegisterTypeOf(p.token) != kTemp) return order;
        // A matrix source covers rows registers. The r < 32 bound keeps rows past r31 from reading
        // beyond temp_order_.
        for (uint32_t r = RegisterNumberOf(p.token); r < RegisterNumberOf(p.token) + uint32_t(rows) && r < 32;
             ++r)
            order = std::max<int>(order, temp_order_[r]);
        return order;
    };
    int order = -1;
    if (info.kind == OpcodeKind::kTexture) {
        // A worked chain: texld r0, t0 into an unwritten r0 has order 0. texld r1, r0 is dependent
        // and gets max(1, 1 + 0) = 1. add r2, r1, c0 carries order 1. texld r3, r2 gets 2, the
        // next read gets 3, and a fourth in the chain gets 4 and fails. Rewriting a temporary that
        // holds no read still gives max(1, 1 + -1) = 1.
        const bool dependent = RegisterTypeOf(in.sources[0].token) == kTemp || temp_written_[n];
        order = dependent ? std::max(1, 1 + std::max(order_of(in.sources[0], 1), order_of(d, 1))) : 0;
        if (order > kPs20DependentReadOrder) return Fail("dependent texture reads chained too deep");
    } else {
        const int rows = info.kind == OpcodeKind::kMatrix ? MatrixShapeOf(in.opcode).rows : 1;
        for (int i = 0; i < in.source_count; ++i)
            order = std::max(order, order_of(in.sources[i], i == 1 ? rows : 1));
        // A partial write keeps the components it leaves, so the destination's old order carries
        // over.
        if (WriteMaskOf(d.token) != 0xF) order = std::max(order, order_of(d, 1));
    }
    // May store -1, meaning the value comes from no texture read.
    temp_order_[n] = int8_t(order);
    temp_written_[n] = true;
    return true;
}

// Adds this instruction's cost, then checks the running totals, so the first instruction over the
// limit fails.
bool Validator::Slots(const OpcodeInfo& info) {
    // ps_2_0 counts texture and arithmetic instructions apart; the other models count them together.
    const bool split = m_.pixel && m_.version == kVersion20;
    (split && IsTextureInstruction(info) ? texture_slots_ : arithmetic_slots_) += info.slots;
    if (split) return arithmetic_slots_ <= 64 && texture_slots_ <= 32 ? true : Fail("too many instructions");
    // 3.0 allows 32768 slots, ps_2_x 512 and vs_2_0 256.
    const int limit = m_.V3() ? 32768 : (m_.pixel ? 512 : 256);
    return arithmetic_slots_ <= limit ? true : Fail("too many instructions");
}

// Reads one instruction whose tokens end at end, checks it, and appends it to the output.
bool Validator::Instruction(uint32_t token, size_t end) {
    ParsedInstruction in;
    in.opcode = OpcodeOf(token);
    in.controls = ControlsOf(token);
    in.predicated = IsPredicated(token);
    // at_ moves past the instruction token before any parameter is read; Run compares the final
    // at_ with end.
    ++at_;
    // These bits must be zero on every instruction token.
    if (token & 0x60000000u) return Fail("co-issue or reserved instruction bits");
    const bool declaration =
        in.opcode == kDcl || in.opcode == kDef || in.opcode == kDefI || in.opcode == kDefB;
    if (declaration) {
        // All dcl and def instructions come before the first other instruction. They skip the
        // opcode table and every later rule.
        if (started_) return Fail("declaration after the first instruction");
        if (in.predicated || in.controls) return Fail("predicated declaration");
        if ((in.opcode == kDefI || in.opcode == kDefB) && m_.pixel && !m_.Extended())
            return Fail("defi or defb in ps_2_0");
        if (!(in.opcode == kDcl ? Declaration(in, end) : Definition(in, end))) return false;
        out_->instructions.push_back(in);
        return true;
    }
    started_ = true;
    const OpcodeInfo* info = FindOpcode(in.opcode);
    const uint16_t lowest = info ? (m_.pixel ? info->pixel_min : info->vertex_min) : 0;
    // The opcode table gives each opcode's lowest pixel and vertex version; 0 means the opcode
    // does not exist for that kind.
    if (!info || lowest == 0 || m_.version < lowest) return Fail("opcode the model does not have");
    // Predication needs 2.x or 3.0 and an opcode with a destination, other than texkill and setp.
    if (in.predicated &&
        !(m_.Extended() && info->has_destination && in.opcode != kTexKill && in.opcode != kSetP))
        return Fail("predication not allowed");
    in.has_destination = info->has_destination;
    in.source_count = uint8_t(SourceCount(*info, m_.version));
    // Parameters are read in stream order: destination, then predicate, then sources. Each source
    // may bring an index token.
    if (in.has_destination && !Parameter(&in.destination, true, end)) return false;
    if (in.predicated && !Parameter(&in.predicate, false, end)) return false;
    for (int i = 0; i < in.source_count; ++i)
        if (!Parameter(&in.sources[i], false, end)) return false;
    // Every token is read before any check, so the length test in Run holds even for instructions
    // the checks would refuse. The chain stops at the first failing check.
    if (in.has_destination && !CheckDestination(in.destination, DestinationRole(in.opcode))) return false;
    if (in.predicated && !CheckSource(in.predicate, Role::kPredicate, true)) return false;
    for (int i = 0; i < in.source_count; ++i)
        if (!CheckSource(in.sources[i], SourceRole(in.opcode, i))) return false;
    if (!CheckOpcodeRules(in, *info) || !CheckOperandRules(in) || !CheckShaderModel2Rules(in, *info) ||
        !DependentReads(in, *info) || !OutputWrites(in) || !Structure(in) || !Slots(*info))
        return false;
    out_->instructions.push_back(in);
    return true;
}

// models holds the highest pixel and vertex versions accepted. 2.x is accepted only for pixel
// streams, whenever 2.0 is; vs_2_x and any other version return false.
bool Accepted(const Model& m, const ShaderModels& models) {
    const uint32_t highest = m.pixel ? models.pixel : models.vertex;
    switch (m.version) {
        case kVersion20:
            return highest >= kVersion20;
        case kVersion2x:
            return m.pixel && highest >= kVersion20;
        case kVersion30:
            return highest >= kVersion30;
        default:
            return false;
    }
}

// Whether the instruction token can start an instruction of the model: a declaration or one of the
// model's opcodes, of a length its parameters can have (each may bring a relative-address token).
bool StartsInstruction(uint32_t token, bool pixel, uint32_t version) {
    const uint16_t opcode = OpcodeOf(token);
    const uint32_t length = LengthOf(token);
    // dcl and defb always take two tokens; def and defi take five.
    if (opcode == kDcl || opcode == kDefB) return length == 2;
    if (opcode == kDef || opcode == kDefI) return length == 5;
    const OpcodeInfo* info = FindOpcode(opcode);
    const uint16_t lowest = info ? (pixel ? info->pixel_min : info->vertex_min) : 0;
    if (lowest == 0 || version < lowest) return false;
    const uint32_t parameters = uint32_t(info->has_destination) + uint32_t(SourceCount(*info, version));
    const uint32_t predicate = IsPredicated(token) ? 1 : 0;
    // An operand takes one token, or two with an index. add has a destination and two sources, so
    // its length must be 3 to 6, or 4 to 7 when predicated.
    return length >= parameters + predicate && length <= 2 * parameters + predicate;
}

}  // namespace

// Returns the stream's length in tokens, counting the version and end tokens, or 0 when no end
// token can be found within max_tokens. No instruction is validated here.
size_t ShaderStreamLength(const uint32_t* tokens, size_t max_tokens) {
    if (!tokens || max_tokens == 0) return 0;
    const uint32_t version = tokens[0];
    const uint32_t prefix = version & 0xFFFF0000u;
    // Before 2.0 instruction tokens carry no length: such streams are not walked.
    if ((prefix != kPixelVersionPrefix && prefix != kVertexVersionPrefix) || (version & 0xFFFF) < kVersion20)
        return 0;
    const bool pixel = prefix == kPixelVersionPrefix;
    // Only the words where instructions start are read; the walk stops at the first one that cannot
    // start the next instruction, so nothing after a stream cut short without its end is read.
    size_t at = 1;
    while (at < max_tokens) {
        const uint32_t token = tokens[at];
        if (token == kEndToken) return at + 1;
        // A parameter token where an instruction should start means the walk has lost its place.
        if (IsParameterToken(token)) return 0;
        const uint16_t opcode = OpcodeOf(token);
        const bool comment = opcode == kCommentOpcode;
        if (!comment && !StartsInstruction(token, pixel, version & 0xFFFF)) return 0;
        const size_t length = comment ? CommentLengthOf(token) : LengthOf(token);
        // The same bound as Run. A length reaching max_tokens ends the walk with 0 before any
        // later word is read.
        if (length >= max_tokens - at) return 0;
        at += 1 + length;
    }
    // max_tokens ran out before an end token.
    return 0;
}

// error may be null. out is cleared before parsing and again on failure, so a failed parse leaves
// no partial instructions.
bool ParseShaderTokens(const uint32_t* tokens, size_t count, const ShaderModels& models, ParsedShader* out,
                       std::string* error) {
    std::string unused;
    std::string& why = error ? *error : unused;
    *out = ParsedShader{};
    // The version word and an end token need at least two tokens.
    if (!tokens || count < 2) {
        why = "stream too short";
        return false;
    }
    const uint32_t prefix = tokens[0] & 0xFFFF0000u;
    // The version word's high half says pixel or vertex; the low half is the version.
    const Model model{prefix == kPixelVersionPrefix, tokens[0] & 0xFFFF};
    if ((prefix != kPixelVersionPrefix && prefix != kVertexVersionPrefix) || !Accepted(model, models)) {
        why = "version not accepted";
        return false;
    }
    out->pixel = model.pixel;
    out->version = model.version;
    Validator validator(tokens, count, model, out);
    if (validator.Run()) return true;
    why = validator.error();
    *out = ParsedShader{};
    return false;
}

}  // namespace d3d9
