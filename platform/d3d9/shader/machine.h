// The interpreter of decoded shader programs: runs a program over four lanes at a time (a 2x2 quad of
// pixels, whose neighbours give the gradients of texld and dsx/dsy, or four vertices), with Direct3D's
// arithmetic, the device's constant registers under the program's own definitions, flow control
// (static and per lane) and texture sampling.
#pragma once

#include <array>
#include <vector>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/operations.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/texture/lanes.h"
#include "platform/d3d9/texture/shader_sampling.h"

namespace d3d9 {

// The device's constant registers of one shader stage.
struct ShaderConstants {
    const std::array<float, 4>* floats = nullptr;
    int float_count = 0;
    const std::array<int, 4>* ints = nullptr;  // 16
    const BOOL* bools = nullptr;               // 16
};

// At most this many instructions run for one group of lanes; a program that loops on past it ends there.
constexpr int kShaderInstructionBudget = 65536;

// The quads a straight pixel program (no flow control, predicates, relative addressing or texkill) runs
// at once: each instruction is decoded and dispatched once for all of them.
constexpr int kShaderBlockQuads = 16;

class ShaderMachine {
  public:
    ShaderMachine() = default;
    // A straight program's steps point into the machine's own registers: a copy would read the original's.
    ShaderMachine(const ShaderMachine&) = delete;
    ShaderMachine& operator=(const ShaderMachine&) = delete;

    // Makes the machine run `program` with the constants and the program's samplers (16 for pixel
    // shaders, 4 for vertex shaders; null when the program samples nothing).
    void Load(const ShaderProgram& program, const ShaderConstants& constants, const ShaderSampler* samplers);
    const ShaderProgram& program() const { return *program_; }
    // A register slot of quad `quad` of the block; the quads of a slot follow each other.
    LaneVector& Slot(uint16_t slot, int quad = 0) {
        return slots_[size_t(slot) * size_t(block_) + size_t(quad)];
    }
    // Sets a component of a slot in every quad of the block.
    void Fill(uint16_t slot, int c, LaneFloat value);
    // The quads RunBlock takes at once: 1 unless the program is a straight pixel program.
    int BlockQuads() const { return block_; }
    // Whether the program may write the slot: else what is put in it stays there from run to run.
    bool Writes(uint16_t slot) const { return written_[slot]; }

    // The draw's work left, which the runs count down (null: unbounded). Once it is overspent, Run
    // runs nothing and leaves every lane dead, and RunBlock's callers drop their quads.
    void SetWorkLeft(int64_t* left) { work_left_ = left; }
    bool OutOfWork() const { return work_left_ && *work_left_ < 0; }

    // Runs the program for the lanes of `lanes` of quad 0; returns those texkill did not kill.
    LaneMask Run(LaneMask lanes);
    // Runs a straight program for every lane of quads 0..quads-1 (at most BlockQuads()).
    void RunBlock(int quads);
    // The slot that holds what a straight program leaves in `output` after RunBlock: when its last
    // instruction copies a register whole into `output`, RunBlock leaves that copy out and the register
    // is read in its place (`saturated`: then read saturated, as the copy saturated it).
    uint16_t ForwardFinalCopy(uint16_t output, bool* saturated);

  private:
    struct Branch {
        bool per_lane;
        LaneMask saved, taken;
    };
    struct Loop {
        int start, end;
        int remaining, counter, step;
        LaneMask saved, live;
        int branches;  // open branches when the loop began
    };
    struct Call {
        int back;
        LaneMask saved;
        int branches, loops;
    };

    // Runs an instruction that is no flow control over quads 0..quads-1 (more than one only for straight
    // programs): its sources read, then its kind's helper.
    void Execute(const ShaderInstruction& in, int quads);
    // Runs the instruction's kind's helper on its sources as read; `straight`: the destination it may
    // write as it goes (see StraightDestination), for the kinds that may.
    void Operate(const ShaderInstruction& in, shader::Operands& o, LaneVector* straight);
    void ComponentWise(const ShaderInstruction& in, shader::Operands& o, LaneVector* straight);
    void Texture(const ShaderInstruction& in, const shader::Operands& o, LaneVector* straight);
    void Kill(const shader::Operands& o);
    // Resolves a source into its four components of quad 0 after swizzle and modifier (`scratch`: 0..3,
    // where values made up on the way are kept); quad q's follow at out[c] + q * kQuadStride.
    void Read(const ShaderOperand& o, int scratch, int quads, const LaneFloat* out[4]);
    const LaneVector* Register(const ShaderOperand& o, int scratch);
    void Write(const ShaderInstruction& in, const LaneVector* value, int quads);
    // The destination register of quad 0 when the instruction may write its results there as it makes
    // them: every lane written, and no source reads a value written before it is read (a component-wise
    // instruction's source may be its destination if no component reads one written before it); null
    // when they must wait for Write.
    LaneVector* StraightDestination(const ShaderInstruction& in, bool component_wise);
    // StraightDestination for the instruction's kind: component-wise and texture instructions.
    LaneVector* StraightFor(const ShaderInstruction& in);
    // Readies steps_ for RunBlock.
    void ResolveBlock();
    LaneMask Condition(const ShaderOperand& o);
    LaneMask Compare(const ShaderInstruction& in);
    // texld and its forms for quads 0..quads-1 into out[q].
    void Sample(const ShaderInstruction& in, const LaneFloat* const (*sources)[4], int quads,
                LaneVector* out);
    void SampleQuad(const ShaderInstruction& in, const ShaderSampler& sampler,
                    const LaneFloat* const (*sources)[4], int quad, LaneVector* out);
    void Break(LaneMask lanes);
    int Jump(int pc);  // the flow-control instruction at pc: where the program goes on

    const ShaderProgram* program_ = nullptr;
    const ShaderSampler* samplers_ = nullptr;
    int64_t* work_left_ = nullptr;
    std::vector<LaneVector> slots_;
    std::vector<bool> written_;  // by slot: see Writes
    int block_ = 1;
    size_t block_end_ = 0;  // the instructions RunBlock runs
    // A straight program's instruction with what does not change from block to block made once: the
    // sources in lane slots read as they are, and its straight destination.
    struct BlockStep {
        shader::Operands operands;  // but the sources of `unresolved` and the quads
        uint8_t unresolved;         // sources Read at each run (modified, or not in a lane slot)
        LaneVector* straight;
    };
    std::vector<BlockStep> steps_;
    LaneVector made_[4][kShaderBlockQuads];  // relative reads and modified sources
    LaneVector result_[kShaderBlockQuads];
    float floats_[256][4] = {};
    int ints_[16][4] = {};
    bool bools_[16] = {};
    LaneMask active_ = kAllLanes, killed_ = 0;
    // Blocks nest at most 24 deep (4 of them loops) in each of the main program and 4 calls.
    Branch branches_[128];
    Loop loops_[24];
    Call calls_[4];
    int branch_count_ = 0, loop_count_ = 0, call_count_ = 0;
};

}  // namespace d3d9
