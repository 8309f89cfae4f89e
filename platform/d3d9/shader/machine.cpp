/*
 * Interprets a decoded program over lanes of LaneFloat registers. Load takes the device constants,
 * lays the program's own definitions over them and fills the constant slots. For a straight pixel
 * program it also precomputes one BlockStep per instruction. Run then executes quad 0 with flow
 * control through Jump and a per-lane active mask, while RunBlock executes a straight program over
 * up to kShaderBlockQuads quads with no flow control. Each other instruction reads its sources
 * through Read and Register into made_ scratch, computes through its opcode's operate, and stores
 * either directly into a straight destination or through Write. Both runs charge the shared work
 * counter.
 */
#include "platform/d3d9/shader/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/shader/opcodes.h"

namespace d3d9 {

using namespace shader;

namespace {

// Matches the four entries of calls_; a call made at this depth is skipped and the program goes on
// after it.
constexpr int kMaxCallDepth = 4;

// Reinterprets the 32 bits of a definition token as a float; memcpy keeps this defined behaviour
// where a pointer cast would not.
float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// An address-register value as a register index offset; far values (and NaN) fall outside every file.
int IndexOffset(float v) {
    // In range the float truncates toward zero (2.7 gives 2, -1.5 gives -1). NaN fails both
    // comparisons and gets the far value 1 << 20.
    return v >= -65536.0f && v <= 65536.0f ? int(v) : 1 << 20;
}

// Whether an instruction that writes the components of `mask` one after the other reads, through
// `swizzle`, one that it has already written.
bool ReadsWrittenComponent(uint8_t mask, uint8_t swizzle) {
    // Components are written in x, y, z, w order, so component c sees a new value when it reads a
    // component `from` below it that the mask also writes. Example: mask 0xF with swizzle 0x00
    // (.xxxx) gives true at c = 1; the identity swizzle 0xE4 never reads an earlier component and
    // gives false.
    for (int c = 0; c < 4; ++c) {
        const int from = SwizzleComponent(swizzle, c);
        if ((mask >> c & 1) && from < c && (mask >> from & 1)) return true;
    }
    return false;
}

// A pixel program that runs the same instructions on every lane: it can run a block of quads at once.
bool IsStraight(const ShaderProgram& program) {
    // RunBlock runs no instruction budget, so only programs no longer than the budget qualify.
    // Vertex programs always run one quad at a time.
    if (!program.pixel || program.code.size() > size_t(kShaderInstructionBudget)) return false;
    for (const ShaderInstruction& in : program.code) {
        const OpcodeKind kind = in.info->kind;
        // RunBlock runs every instruction in order with all lanes active and never calls Jump, so
        // flow control, texkill, predication or relative addressing anywhere disqualifies the
        // program.
        if (kind == OpcodeKind::kFlow || kind == OpcodeKind::kKill || in.predicated ||
            in.destination.relative != RelativeBy::kNone)
            return false;
        for (int i = 0; i < in.source_count; ++i)
            if (in.sources[i].relative != RelativeBy::kNone) return false;
    }
    return true;
}

}  // namespace

void ShaderMachine::Load(const ShaderProgram& program, const ShaderConstants& k,
                         const ShaderSampler* samplers) {
    program_ = &program;
    samplers_ = samplers;
    // Each slot owns block_ consecutive LaneVectors, one per quad (see Slot), so slots_ must be
    // sized after block_ is chosen.
    block_ = IsStraight(program) ? kShaderBlockQuads : 1;
    // Starts as the whole program; ForwardFinalCopy may later drop the last instruction from block
    // runs.
    block_end_ = program.code.size();
    slots_.assign(size_t(program.slot_count) * size_t(block_), LaneVector{});
    written_.assign(program.slot_count, false);
    for (const ShaderInstruction& in : program.code) {
        const ShaderDestination& d = in.destination;
        // Flow-control instructions write no register, so their destination fields are not
        // counted.
        if (in.info->kind == OpcodeKind::kFlow) continue;
        const bool relative = d.relative != RelativeBy::kNone;
        const int first = relative ? d.first : d.slot, end = relative ? d.first + d.count : d.slot + 1;
        // A relative destination may land anywhere in its declared range, so the whole range
        // counts as written. The bound on slot_count drops indices past the slot file.
        for (int slot = first; slot < end && slot < program.slot_count; ++slot) written_[size_t(slot)] = true;
    }
    // Registers past the device's count read 0. Null int or bool arrays give 0 and false for all
    // 16 registers.
    const int floats = std::clamp(k.float_count, 0, 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) floats_[i][c] = i < floats ? k.floats[i][size_t(c)] : 0.0f;
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 4; ++c) ints_[i][c] = k.ints ? k.ints[i][size_t(c)] : 0;
        bools_[i] = k.bools && k.bools[i];
    }
    // The program's own definitions take the place of the device's values.
    for (const auto& [n, bits] : program.float_definitions)
        for (int c = 0; c < 4; ++c) floats_[n][c] = FloatOf(bits[size_t(c)]);
    for (const auto& [n, bits] : program.int_definitions)
        for (int c = 0; c < 4; ++c) ints_[n][c] = int32_t(bits[size_t(c)]);
    for (const auto& [n, value] : program.bool_definitions) bools_[n] = value != 0;
    // Runs after the definitions so constant slots receive the program's own values; each slot is
    // broadcast to every quad of the block.
    for (const auto& [n, slot] : program.constant_slots)
        for (int c = 0; c < 4; ++c) Fill(slot, c, Broadcast(floats_[n][c]));
    // Last, because the steps hold pointers into slots_ as sized above. Resizing slots_ afterwards
    // would leave the steps pointing into freed storage.
    ResolveBlock();
}

void ShaderMachine::ResolveBlock() {
    steps_.clear();
    // With one quad, steps_ stays empty and only Run is used.
    if (block_ == 1) return;
    // StraightFor requires every lane active, so this makes it choose destinations just as
    // RunBlock will run them.
    active_ = kAllLanes;
    for (const ShaderInstruction& in : program_->code) {
        BlockStep step{};
        Operands& o = step.operands;
        for (int i = 0; i < in.source_count; ++i) {
            const ShaderOperand& from = in.sources[i];
            // Only unmodified lane-slot sources can be pointed at once. Any other source sets its
            // bit in `unresolved` and is Read on every block run.
            if (from.file != OperandFile::kLanes || from.modifier != kModNone) {
                step.unresolved |= uint8_t(1u << i);
                continue;
            }
            for (int c = 0; c < 4; ++c)
                o.source[i][c] = &Slot(from.slot).c[SwizzleComponent(from.swizzle, c)];
        }
        o.count = in.source_count;
        o.controls = in.controls;
        o.mask = in.destination.mask;
        step.straight = StraightFor(in);
        steps_.push_back(step);
    }
}

void ShaderMachine::Fill(uint16_t slot, int c, LaneFloat value) {
    // Writing every quad lets a value set once, such as a constant, serve whichever quad reads it.
    for (int q = 0; q < block_; ++q) Slot(slot, q).c[c] = value;
}

const LaneVector* ShaderMachine::Register(const ShaderOperand& o, int scratch) {
    // The innermost loop's counter, or 0 outside any loop.
    const int loop = loop_count_ > 0 ? loops_[loop_count_ - 1].counter : 0;
    // Each source index has its own scratch, so two sources of one instruction never overwrite
    // each other's made value.
    LaneVector& made = made_[scratch][0];
    if (o.file == OperandFile::kLanes) {
        if (o.relative == RelativeBy::kNone) return &Slot(o.slot);
        auto inside = [&o](int index) { return index >= o.first && index < o.first + o.count; };
        if (o.relative == RelativeBy::kLoop) {
            // A loop-relative index outside the declared range reads as all zeros.
            if (inside(o.slot + loop)) return &Slot(uint16_t(o.slot + loop));
            made = LaneVector{};
            return &made;
        }
        // Indexed by a0: each lane (vertex) reads the register its own address names.
        const LaneFloat& address = Slot(program_->address_slot).c[o.relative_component];
        // Example: o.slot 5 and a0 component 2.9 on lane 0 give index 7. If 7 lies outside
        // first..first+count, that lane reads 0 in every component.
        for (int l = 0; l < kShaderLanes; ++l) {
            const int index = o.slot + IndexOffset(address[l]);
            for (int c = 0; c < 4; ++c) made.c[c][l] = inside(index) ? Slot(uint16_t(index)).c[c][l] : 0.0f;
        }
        return &made;
    }
    if (o.file != OperandFile::kConstant) {
        made = LaneVector{};
        return &made;
    }
    for (int l = 0; l < kShaderLanes; ++l) {
        const int offset = o.relative == RelativeBy::kLoop
                               ? loop
                               : IndexOffset(Slot(program_->address_slot).c[o.relative_component][l]);
        const int index = o.slot + offset;
        // A lane whose index falls outside 0..o.count reads 0 instead of a constant.
        const bool inside = index >= 0 && index < o.count;
        for (int c = 0; c < 4; ++c) made.c[c][l] = inside ? floats_[index][c] : 0.0f;
    }
    return &made;
}

void ShaderMachine::Read(const ShaderOperand& o, int scratch, int quads, const LaneFloat* out[4]) {
    const LaneVector* reg = Register(o, scratch);
    // The swizzle is applied by pointing at components, with no copy while there is no modifier.
    for (int c = 0; c < 4; ++c) out[c] = &reg->c[SwizzleComponent(o.swizzle, c)];
    if (o.modifier == kModNone) return;
    LaneVector* made = made_[scratch];
    // The quads are walked from last to first because out[c] may point into made[0]; quad 0 is
    // read before it is overwritten. Any modifier other than negate or abs gives -|x|.
    for (int q = quads - 1; q >= 0; --q) {
        LaneVector v;
        for (int c = 0; c < 4; ++c) {
            const LaneFloat& x = out[c][q * kQuadStride];
            v.c[c] = o.modifier == kModNegate ? -x : (o.modifier == kModAbs ? Abs(x) : -Abs(x));
        }
        made[q] = v;
    }
    for (int c = 0; c < 4; ++c) out[c] = &made[0].c[c];
}

void ShaderMachine::Write(const ShaderInstruction& in, const LaneVector* value, int quads) {
    const ShaderDestination& d = in.destination;
    int slot = d.slot;
    if (d.relative != RelativeBy::kNone) {
        // A relative destination is offset by the innermost loop counter; a write outside the
        // declared range is dropped.
        slot += loop_count_ > 0 ? loops_[loop_count_ - 1].counter : 0;
        if (slot < d.first || slot >= d.first + d.count) return;
    }
    LaneVector* reg = &Slot(uint16_t(slot));
    // With every lane active and no predicate, each quad is copied straight. Otherwise only quad 0
    // is written, since masked writes happen only in single-quad runs.
    const bool whole = active_ == kAllLanes && !in.predicated;
    if (whole) {
        for (int c = 0; c < 4; ++c) {
            if (!(d.mask >> c & 1)) continue;
            for (int q = 0; q < quads; ++q)
                reg[q].c[c] = d.saturate ? Saturate(value[q].c[c]) : value[q].c[c];
        }
        return;
    }
    const LaneInt lanes = MaskLanes(active_);
    for (int c = 0; c < 4; ++c) {
        if (!(d.mask >> c & 1)) continue;
        const LaneFloat v = d.saturate ? Saturate(value->c[c]) : value->c[c];
        LaneInt write = lanes;
        if (in.predicated) {
            const LaneFloat& p = Slot(in.predicate.slot).c[SwizzleComponent(in.predicate.swizzle, c)];
            // Each component uses its swizzled predicate component; the not modifier inverts the
            // test.
            write &= in.predicate.modifier == kModNot ? (p == 0.0f) : (p != 0.0f);
        }
        // A per-lane select keeps the old value in lanes that are not written.
        reg->c[c] = write ? v : reg->c[c];
    }
}

LaneMask ShaderMachine::Condition(const ShaderOperand& o) {
    // A bool constant applies to all lanes or none.
    if (o.file == OperandFile::kBool) return bools_[o.slot] ? kAllLanes : 0;
    const LaneFloat& p = Slot(o.slot).c[SwizzleComponent(o.swizzle, 0)];
    return LanesOf(o.modifier == kModNot ? (p == 0.0f) : (p != 0.0f));
}

LaneMask ShaderMachine::Compare(const ShaderInstruction& in) {
    const LaneFloat *a[4], *b[4];
    Read(in.sources[0], 0, 1, a);
    Read(in.sources[1], 1, 1, b);
    // Only the first swizzled component of each source is compared; the controls choose the
    // comparison.
    return LanesOf(Compared(in.controls, *a[0], *b[0]));
}

void ShaderMachine::Sample(const ShaderInstruction& in, const LaneFloat* const (*sources)[4], int quads,
                           LaneVector* out) {
    static const ShaderSampler kUnbound;
    // Without a sampler array the default sampler is used. Source 1's slot is the sampler number.
    const ShaderSampler& sampler = samplers_ ? samplers_[in.sources[1].slot] : kUnbound;
    // A plain texld whose sampler takes no level of detail samples the coordinates as they are, all quads
    // at once.
    if (in.op == kTex && in.controls != kTexProject && in.controls != kTexBias &&
        !TakesLevelOfDetail(sampler)) {
        SampleRequest r;
        for (int a = 0; a < 3; ++a) r.coordinates[a] = sources[0][a];
        r.quads = quads;
        SampleLanes(sampler, r, out);
        return;
    }
    for (int q = 0; q < quads; ++q) SampleQuad(in, sampler, sources, q, &out[q]);
}

void ShaderMachine::SampleQuad(const ShaderInstruction& in, const ShaderSampler& sampler,
                               const LaneFloat* const (*sources)[4], int q, LaneVector* out) {
    const int at = q * kQuadStride;
    const LaneFloat* s[4] = {sources[0][0] + at, sources[0][1] + at, sources[0][2] + at, sources[0][3] + at};
    LaneFloat coordinate[3] = {*s[0], *s[1], *s[2]};
    // Projective texld divides x, y and z by w per lane before sampling.
    if (in.op == kTex && in.controls == kTexProject)
        for (LaneFloat& c : coordinate) c = c / *s[3];
    SampleRequest r;
    LaneFloat along_x[3], along_y[3];
    for (int a = 0; a < 3; ++a) r.coordinates[a] = &coordinate[a];
    // texldl takes its level from w. texldd takes its gradients from sources 2 and 3. Plain texld
    // derives gradients from the quad's neighbours only when the sampler needs them.
    if (in.op == kTexLdl) {
        r.source = LodSource::kGiven;
        r.lod = *s[3];
    } else if (in.op == kTexLdd) {
        for (int a = 0; a < 3; ++a)
            r.gradients_x[a] = sources[2][a] + at, r.gradients_y[a] = sources[3][a] + at;
    } else if (TakesLevelOfDetail(sampler)) {
        // Only a sampler whose level or filter depends on the level of detail needs the gradients.
        for (int a = 0; a < 3; ++a) {
            along_x[a] = AlongX(coordinate[a]);
            along_y[a] = AlongY(coordinate[a]);
            r.gradients_x[a] = &along_x[a];
            r.gradients_y[a] = &along_y[a];
        }
    }
    // texldb's bias comes from w.
    if (in.op == kTex && in.controls == kTexBias) r.lod = *s[3];
    SampleLanes(sampler, r, out);
}

LaneVector* ShaderMachine::StraightDestination(const ShaderInstruction& in, bool component_wise) {
    const ShaderDestination& d = in.destination;
    // Inactive lanes, predication or a relative destination need Write's masking.
    if (active_ != kAllLanes || in.predicated || d.relative != RelativeBy::kNone) return nullptr;
    for (int i = 0; i < in.source_count; ++i) {
        const ShaderOperand& o = in.sources[i];
        // A modified source was copied out before anything is written.
        if (o.file != OperandFile::kLanes || o.modifier != kModNone) continue;
        if (o.relative != RelativeBy::kNone) return nullptr;
        // Example: add r0, r0, r1 with identity swizzles may write r0 straight; mov r0, r0.yxzw
        // may not, because y reads x after x is written. A texture source in its own destination
        // is never allowed.
        if (o.slot == d.slot && (!component_wise || ReadsWrittenComponent(d.mask, o.swizzle))) return nullptr;
    }
    return &Slot(d.slot);
}

LaneVector* ShaderMachine::StraightFor(const ShaderInstruction& in) {
    const OpcodeKind kind = in.info->kind;
    if (kind != OpcodeKind::kComponentWise && kind != OpcodeKind::kTexture) return nullptr;
    return StraightDestination(in, kind == OpcodeKind::kComponentWise);
}

void ShaderMachine::Execute(const ShaderInstruction& in, int quads) {
    Operands o;
    for (int i = 0; i < in.source_count; ++i) Read(in.sources[i], i, quads, o.source[i]);
    o.count = in.source_count;
    o.quads = quads;
    o.controls = in.controls;
    o.mask = in.destination.mask;
    // Decided per instruction, because active_ changes during Run.
    Operate(in, o, StraightFor(in));
}

void ShaderMachine::Operate(const ShaderInstruction& in, Operands& o, LaneVector* straight) {
    // Reset each time so that only ComponentWise's straight path saturates; elsewhere Write does
    // it.
    o.saturate = false;
    switch (in.info->kind) {
        case OpcodeKind::kComponentWise:
            return ComponentWise(in, o, straight);
        case OpcodeKind::kScalar:
        case OpcodeKind::kDot:
        case OpcodeKind::kVector:
            // Scalar, dot and vector results always go through result_ and Write.
            in.info->operate(o, result_);
            return Write(in, result_, o.quads);
        case OpcodeKind::kTexture:
            return Texture(in, o, straight);
        case OpcodeKind::kKill:
            return Kill(o);
        default:  // nop (flow control runs in Jump)
            return;
    }
}

void ShaderMachine::ComponentWise(const ShaderInstruction& in, Operands& o, LaneVector* straight) {
    // Written straight to the destination where it may be (saturated there), else left for Write.
    if (straight) {
        o.saturate = in.destination.saturate;
        return in.info->operate(o, straight);
    }
    in.info->operate(o, result_);
    Write(in, result_, o.quads);
}

void ShaderMachine::Texture(const ShaderInstruction& in, const Operands& o, LaneVector* straight) {
    // Samples give all four components: straight to a destination that takes them as they are.
    const bool whole = straight && in.destination.mask == 0xF && !in.destination.saturate;
    Sample(in, o.source, o.quads, whole ? straight : result_);
    if (!whole) Write(in, result_, o.quads);
}

void ShaderMachine::Kill(const Operands& o) {  // never in a block
    const LaneFloat* const* s = o.source[0];
    // A lane is killed when any of x, y or z is below zero; w is not tested. Killed lanes
    // accumulate until Run returns.
    const LaneInt below = (*s[0] < 0.0f) | (*s[1] < 0.0f) | (*s[2] < 0.0f);
    killed_ |= active_ & LanesOf(below);
}

void ShaderMachine::Break(LaneMask lanes) {
    Loop& loop = loops_[loop_count_ - 1];
    // The lanes are also removed from every branch opened since the loop began, so no endif inside
    // the loop brings them back.
    loop.live &= ~lanes;
    for (int b = loop.branches; b < branch_count_; ++b) {
        branches_[b].saved &= ~lanes;
        branches_[b].taken &= ~lanes;
    }
    active_ &= ~lanes;
}

int ShaderMachine::Jump(int pc) {
    const std::vector<ShaderInstruction>& code = program_->code;
    const ShaderInstruction& in = code[size_t(pc)];
    switch (in.op) {
        case kIf:
        case kIfC: {
            const bool per_lane = in.op == kIfC || in.sources[0].file == OperandFile::kLanes;
            if (!per_lane) {
                // A static branch: the part that does not run is jumped over.
                const bool taken = bools_[in.sources[0].slot];
                // A static branch pushes an entry only when its taken part runs or an else exists;
                // the else or endif that follows pops it. With no else and not taken, the program
                // jumps past the endif with nothing pushed.
                if (taken || code[size_t(in.link)].op == kElse) branches_[branch_count_++] = {false, 0, 0};
                return taken ? pc + 1 : in.link + 1;
            }
            const LaneMask condition = in.op == kIfC ? Compare(in) : Condition(in.sources[0]);
            branches_[branch_count_++] = {true, active_, active_ & condition};
            active_ &= condition;
            // When no lane takes the branch, the program goes to the else or endif itself so its
            // handler restores the lanes.
            return active_ ? pc + 1 : in.link;  // its else or endif takes over
        }
        case kElse: {
            const Branch& b = branches_[branch_count_ - 1];
            if (!b.per_lane) {  // reached only after the taken part
                --branch_count_;
                return in.link + 1;
            }
            active_ = b.saved & ~b.taken;
            return active_ ? pc + 1 : in.link;
        }
        case kEndIf: {
            const Branch& b = branches_[--branch_count_];
            if (b.per_lane) active_ = b.saved;
            return pc + 1;
        }
        case kLoop:
        case kRep: {
            // The count, start and step in the ranges Direct3D gives them: 0..255, 0..255, -128..127.
            const int* i = ints_[in.sources[in.op == kLoop ? 1 : 0].slot];
            // loop reads its count, start and step from its int register. rep keeps the outer
            // loop's counter with step 0. A zero count or no active lane skips past the loop's
            // end.
            const int count = std::clamp(i[0], 0, 255);
            if (count == 0 || active_ == 0) return in.link + 1;
            const bool loop = in.op == kLoop;
            const int start =
                loop ? std::clamp(i[1], 0, 255) : (loop_count_ > 0 ? loops_[loop_count_ - 1].counter : 0);
            const int step = loop ? std::clamp(i[2], -128, 127) : 0;
            loops_[loop_count_++] = {pc + 1, in.link, count, start, step, active_, active_, branch_count_};
            return pc + 1;
        }
        case kEndLoop:
        case kEndRep: {
            Loop& loop = loops_[loop_count_ - 1];
            // Example: count 3 runs the body, then the end takes remaining to 2 and 1 and repeats,
            // and exits at 0, so the body runs three times. A loop with no live lane exits early.
            if (--loop.remaining > 0 && loop.live) {
                loop.counter += loop.step;
                active_ = loop.live;
                return loop.start;
            }
            active_ = loop.saved;
            --loop_count_;
            return pc + 1;
        }
        case kBreak:
        case kBreakC:
        case kBreakP: {
            LaneMask lanes = active_;
            if (in.op == kBreakC) lanes &= Compare(in);
            if (in.op == kBreakP) lanes &= Condition(in.sources[0]);
            Break(lanes);
            Loop& loop = loops_[loop_count_ - 1];
            // While some lane is still live the program goes on. Otherwise branches opened inside
            // the loop are dropped and the program goes on at the break's link.
            if (loop.live) return pc + 1;
            branch_count_ = loop.branches;
            return in.link;
        }
        case kCall:
        case kCallNz: {
            LaneMask lanes = active_;
            if (in.op == kCallNz) lanes &= Condition(in.sources[1]);
            // With no calling lane, or at the depth limit, the call is skipped. Otherwise the
            // program enters after the label at its link.
            if (!lanes || call_count_ == kMaxCallDepth) return pc + 1;
            calls_[call_count_++] = {pc + 1, active_, branch_count_, loop_count_};
            active_ = lanes;
            return in.link + 1;
        }
        case kRet: {
            // A ret outside any call ends the program. Restoring the counts drops branches and
            // loops left open in the subroutine.
            if (call_count_ == 0) return int(code.size());
            const Call& c = calls_[--call_count_];
            active_ = c.saved;
            branch_count_ = c.branches;
            loop_count_ = c.loops;
            return c.back;
        }
        default:  // label
            return pc + 1;
    }
}

LaneMask ShaderMachine::Run(LaneMask lanes) {
    // Once the work is overspent, no lane survives.
    if (OutOfWork()) return 0;
    active_ = lanes;
    killed_ = 0;
    branch_count_ = loop_count_ = call_count_ = 0;
    const int n = int(program_->code.size());
    int budget = kShaderInstructionBudget;
    // Every instruction visited costs one unit of budget, flow control included, so a program that
    // loops forever stops at the budget.
    for (int pc = 0; pc < n && budget > 0; --budget) {
        const ShaderInstruction& in = program_->code[size_t(pc)];
        if (in.info->kind == OpcodeKind::kFlow) {
            pc = Jump(pc);
            continue;
        }
        // Instructions are skipped, though still counted, while no lane is active.
        if (active_) Execute(in, 1);
        ++pc;
    }
    // Charges only the instructions actually visited.
    if (work_left_) *work_left_ -= kShaderInstructionBudget - budget;
    return lanes & ~killed_;
}

void ShaderMachine::RunBlock(int quads) {
    active_ = kAllLanes;
    killed_ = 0;
    for (size_t i = 0; i < block_end_; ++i) {
        const ShaderInstruction& in = program_->code[i];
        const BlockStep& step = steps_[i];
        // A copy, so the precomputed operands stay intact; only the unresolved sources are read
        // afresh.
        Operands o = step.operands;
        o.quads = quads;
        for (int k = 0; k < in.source_count; ++k)
            if (step.unresolved >> k & 1) Read(in.sources[k], k, quads, o.source[k]);
        Operate(in, o, step.straight);
    }
    // Charges each instruction once per quad, whether or not ForwardFinalCopy shortened the run.
    if (work_left_) *work_left_ -= int64_t(program_->code.size()) * quads;
}

uint16_t ShaderMachine::ForwardFinalCopy(uint16_t output, bool* saturated) {
    const std::vector<ShaderInstruction>& code = program_->code;
    *saturated = false;
    // Only for block programs not already shortened, so the copy cannot be dropped twice.
    if (block_ == 1 || output == kNoSlot || block_end_ != code.size() || code.empty()) return output;
    const ShaderInstruction& last = code.back();
    const ShaderDestination& d = last.destination;
    const ShaderOperand& from = last.sources[0];
    // Example: a last mov oC0, r2 with full mask, identity swizzle and no modifier returns r2's
    // slot, and RunBlock stops before the mov.
    if (last.op != kMov || d.slot != output || d.mask != 0xF || from.file != OperandFile::kLanes ||
        from.swizzle != 0xE4 || from.modifier != kModNone)
        return output;
    --block_end_;
    *saturated = d.saturate;
    return from.slot;
}

}  // namespace d3d9
