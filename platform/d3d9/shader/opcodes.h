// The instructions of shader models 2.0 to 3.0, one row each: the opcode, what kind of instruction it is
// and the operation it computes, what it takes and in which models it exists. The validator, the
// decoder, the interpreter and the shader tool's assembler read this table: an instruction is added with
// its row (and, for a new operation, the lane function it computes with, in operations.h).
#pragma once

#include <cstdint>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/operations.h"

namespace d3d9::shader {

enum Opcode : uint16_t {
    kNop = 0,
    kMov = 1,
    kAdd = 2,
    kSub = 3,
    kMad = 4,
    kMul = 5,
    kRcp = 6,
    kRsq = 7,
    kDp3 = 8,
    kDp4 = 9,
    kMin = 10,
    kMax = 11,
    kSlt = 12,
    kSge = 13,
    kExp = 14,
    kLog = 15,
    kLit = 16,
    kDst = 17,
    kLrp = 18,
    kFrc = 19,
    kM4x4 = 20,
    kM4x3 = 21,
    kM3x4 = 22,
    kM3x3 = 23,
    kM3x2 = 24,
    kCall = 25,
    kCallNz = 26,
    kLoop = 27,
    kRet = 28,
    kEndLoop = 29,
    kLabel = 30,
    kDcl = 31,
    kPow = 32,
    kCrs = 33,
    kSgn = 34,
    kAbs = 35,
    kNrm = 36,
    kSinCos = 37,
    kRep = 38,
    kEndRep = 39,
    kIf = 40,
    kIfC = 41,
    kElse = 42,
    kEndIf = 43,
    kBreak = 44,
    kBreakC = 45,
    kMova = 46,
    kDefB = 47,
    kDefI = 48,
    kTexKill = 65,
    kTex = 66,  // texld, texldp, texldb
    kExpP = 78,
    kLogP = 79,
    kDef = 81,
    kCmp = 88,
    kDp2Add = 90,
    kDsx = 91,
    kDsy = 92,
    kTexLdd = 93,
    kSetP = 94,
    kTexLdl = 95,
    kBreakP = 96,
};

enum class OpcodeKind : uint8_t {
    kNone,           // nop
    kComponentWise,  // each written component from the same component of the sources
    kScalar,         // one value from the first component of each source, in every component
    kDot,            // a dot product, in every component
    kVector,         // the four components made together
    kMatrix,         // mNxM: decoded into one dot product a written row (MatrixShape)
    kTexture,        // a sample through a sampler (texld and its forms)
    kKill,           // texkill
    kFlow,           // flow control: it moves through the program and computes nothing
};

struct OpcodeInfo {
    uint16_t opcode;
    OpcodeKind kind;
    bool has_destination;
    uint8_t sources;     // in 3.0; sincos takes 3 in 2.0 (see SourceCount)
    uint8_t slots;       // instruction slots it counts for
    uint16_t pixel_min;  // lowest pixel shader version, 0: none
    uint16_t vertex_min;
    Operation operate;  // what the arithmetic kinds compute (null for the others)
};

namespace opcode_table {

constexpr uint16_t P20 = kVersion20, P2X = kVersion2x, P30 = kVersion30;
constexpr OpcodeKind kNone = OpcodeKind::kNone, kComponentWise = OpcodeKind::kComponentWise,
                     kScalar = OpcodeKind::kScalar, kDot = OpcodeKind::kDot, kVector = OpcodeKind::kVector,
                     kMatrix = OpcodeKind::kMatrix, kTexture = OpcodeKind::kTexture,
                     kKill = OpcodeKind::kKill, kFlow = OpcodeKind::kFlow;

// opcode, kind, destination, sources, slots, lowest pixel version, lowest vertex version, operation
inline constexpr OpcodeInfo kOpcodes[] = {
    {kNop, kNone, false, 0, 1, P20, P20, nullptr},
    {kMov, kComponentWise, true, 1, 1, P20, P20, ComponentWise<Mov>},
    {kAdd, kComponentWise, true, 2, 1, P20, P20, ComponentWise<Add>},
    {kSub, kComponentWise, true, 2, 1, P20, P20, ComponentWise<Sub>},
    {kMad, kComponentWise, true, 3, 1, P20, P20, ComponentWise<Mad>},
    {kMul, kComponentWise, true, 2, 1, P20, P20, ComponentWise<Mul>},
    {kRcp, kScalar, true, 1, 1, P20, P20, ReplicatedScalar<Rcp>},
    {kRsq, kScalar, true, 1, 1, P20, P20, ReplicatedScalar<Rsq>},
    {kDp3, kDot, true, 2, 1, P20, P20, Dot<3>},
    {kDp4, kDot, true, 2, 1, P20, P20, Dot<4>},
    {kMin, kComponentWise, true, 2, 1, P20, P20, ComponentWise<Min>},
    {kMax, kComponentWise, true, 2, 1, P20, P20, ComponentWise<Max>},
    {kSlt, kComponentWise, true, 2, 1, 0, P20, ComponentWise<SetLess>},
    {kSge, kComponentWise, true, 2, 1, 0, P20, ComponentWise<SetGreaterEqual>},
    {kExp, kScalar, true, 1, 1, P20, P20, ReplicatedScalar<Exp>},
    {kLog, kScalar, true, 1, 1, P20, P20, ReplicatedScalar<Log>},
    {kLit, kVector, true, 1, 3, 0, P20, WholeVector<LitCoefficients>},
    {kDst, kVector, true, 2, 1, 0, P20, WholeVector<Distance>},
    {kLrp, kComponentWise, true, 3, 2, P20, P20, ComponentWise<Lerp>},
    {kFrc, kComponentWise, true, 1, 1, P20, P20, ComponentWise<Fractions>},
    {kM4x4, kMatrix, true, 2, 4, P20, P20, nullptr},
    {kM4x3, kMatrix, true, 2, 3, P20, P20, nullptr},
    {kM3x4, kMatrix, true, 2, 4, P20, P20, nullptr},
    {kM3x3, kMatrix, true, 2, 3, P20, P20, nullptr},
    {kM3x2, kMatrix, true, 2, 2, P20, P20, nullptr},
    {kCall, kFlow, false, 1, 2, P2X, P20, nullptr},
    {kCallNz, kFlow, false, 2, 3, P2X, P20, nullptr},
    {kLoop, kFlow, false, 2, 3, P30, P20, nullptr},
    {kRet, kFlow, false, 0, 1, P2X, P20, nullptr},
    {kEndLoop, kFlow, false, 0, 2, P30, P20, nullptr},
    {kLabel, kFlow, false, 1, 0, P2X, P20, nullptr},
    {kPow, kScalar, true, 2, 3, P20, P20, ReplicatedScalar<Pow>},
    {kCrs, kVector, true, 2, 2, P20, P20, WholeVector<Cross>},
    {kSgn, kComponentWise, true, 3, 3, 0, P20, ComponentWise<Sign>},
    {kAbs, kComponentWise, true, 1, 1, P20, P20, ComponentWise<Absolute>},
    {kNrm, kVector, true, 1, 3, P20, P20, WholeVector<Normalize>},
    {kSinCos, kVector, true, 1, 8, P20, P20, WholeVector<SinCos>},
    {kRep, kFlow, false, 1, 3, P2X, P20, nullptr},
    {kEndRep, kFlow, false, 0, 2, P2X, P20, nullptr},
    {kIf, kFlow, false, 1, 3, P2X, P20, nullptr},
    {kIfC, kFlow, false, 2, 3, P2X, P30, nullptr},
    {kElse, kFlow, false, 0, 1, P2X, P20, nullptr},
    {kEndIf, kFlow, false, 0, 1, P2X, P20, nullptr},
    {kBreak, kFlow, false, 0, 1, P2X, P30, nullptr},
    {kBreakC, kFlow, false, 2, 3, P2X, P30, nullptr},
    {kMova, kComponentWise, true, 1, 1, 0, P20, ComponentWise<Rounded>},
    {kTexKill, kKill, true, 0, 1, P20, 0, nullptr},
    {kTex, kTexture, true, 2, 1, P20, 0, nullptr},
    {kExpP, kScalar, true, 1, 1, 0, P20, ReplicatedScalar<Exp>},
    {kLogP, kScalar, true, 1, 1, 0, P20, ReplicatedScalar<Log>},
    {kCmp, kComponentWise, true, 3, 1, P20, 0, ComponentWise<Choose>},
    {kDp2Add, kDot, true, 3, 2, P20, 0, Dot<2, true>},
    {kDsx, kComponentWise, true, 1, 2, P2X, 0, ComponentWise<GradientX>},
    {kDsy, kComponentWise, true, 1, 2, P2X, 0, ComponentWise<GradientY>},
    {kTexLdd, kTexture, true, 4, 3, P2X, 0, nullptr},
    {kSetP, kComponentWise, true, 2, 1, P2X, P30, ComponentWise<SetPredicate>},
    {kTexLdl, kTexture, true, 2, 2, P30, P30, nullptr},
    {kBreakP, kFlow, false, 1, 3, P2X, P30, nullptr},
};

}  // namespace opcode_table

// The row of an opcode of shader models 2 and 3 (not dcl, def, defi, defb or comments); null for others.
constexpr const OpcodeInfo* FindOpcode(uint16_t opcode) {
    for (const OpcodeInfo& info : opcode_table::kOpcodes)
        if (info.opcode == opcode) return &info;
    return nullptr;
}

constexpr int SourceCount(const OpcodeInfo& info, uint32_t version) {
    // Before 3.0 sincos also takes the two constants of its series.
    if (info.opcode == kSinCos && version < kVersion30) return 3;
    return info.sources;
}

// Whether the instruction counts as a texture instruction in ps_2_0.
constexpr bool IsTextureInstruction(const OpcodeInfo& info) {
    return info.kind == OpcodeKind::kTexture || info.kind == OpcodeKind::kKill;
}

// A matrix instruction's rows (one dot product each) and the components of its vector.
struct MatrixShape {
    int rows, width;
};
constexpr MatrixShape MatrixShapeOf(uint16_t opcode) {
    switch (opcode) {
        case kM4x4:
            return {4, 4};
        case kM4x3:
            return {3, 4};
        case kM3x4:
            return {4, 3};
        case kM3x3:
            return {3, 3};
        default:  // m3x2
            return {2, 3};
    }
}

}  // namespace d3d9::shader
