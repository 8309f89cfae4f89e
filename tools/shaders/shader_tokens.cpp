/*
 * Assembles shader token streams as a vector of 32-bit words. Pixel or Vertex seeds the version
 * token. Each builder call then appends an instruction token followed by its parameter tokens, and
 * returns the program so calls can be chained. Destination and Source pack a register's type and
 * index through RegisterBits, then add a write mask or a swizzle and modifier. End must come last:
 * it appends the end token and copies the words out as bytes.
 */
#include "tools/shaders/shader_tokens.h"

#include <cstring>

namespace {

constexpr uint32_t kParameterBit = 0x80000000u;
constexpr uint32_t kEndToken = 0x0000FFFF;

uint32_t RegisterBits(ShaderRegister type, uint32_t index) {
    // The register type is split: its low three bits go to bits 28 to 30, its next two to bits 11
    // and 12, so kRegSampler (10) at index 0 gives 0xA0000800.
    return kParameterBit | ((type & 7u) << 28) | (((type >> 3) & 3u) << 11) | (index & 0x7FFu);
}

}  // namespace

uint32_t Destination(ShaderRegister type, uint32_t index, uint32_t mask) {
    return RegisterBits(type, index) | (mask << 16);
}

uint32_t Source(ShaderRegister type, uint32_t index, uint32_t swizzle, uint32_t modifier) {
    return RegisterBits(type, index) | (swizzle << 16) | modifier;
}

ShaderProgram ShaderProgram::Pixel() {
    return ShaderProgram{{0xFFFF0200u}};
}

ShaderProgram ShaderProgram::Vertex() {
    return ShaderProgram{{0xFFFE0200u}};
}

ShaderProgram& ShaderProgram::Op(ShaderOpcode opcode, std::initializer_list<uint32_t> parameters) {
    return Op(opcode, std::vector<uint32_t>(parameters));
}

ShaderProgram& ShaderProgram::Op(ShaderOpcode opcode, const std::vector<uint32_t>& parameters) {
    // The parameter count sits from bit 24 up, so a dcl with two parameters carries 2 << 24.
    tokens.push_back(uint32_t(opcode) | (uint32_t(parameters.size()) << 24));
    tokens.insert(tokens.end(), parameters.begin(), parameters.end());
    return *this;
}

ShaderProgram& ShaderProgram::DeclarePixelInput(ShaderRegister type, uint32_t index) {
    return Op(kOpDcl, {kParameterBit, Destination(type, index)});
}

ShaderProgram& ShaderProgram::DeclareSampler2D(uint32_t index) {
    constexpr uint32_t kTexture2D = 2u << 27;
    return Op(kOpDcl, {kParameterBit | kTexture2D, Destination(kRegSampler, index)});
}

ShaderProgram& ShaderProgram::DeclareSamplerVolume(uint32_t index) {
    constexpr uint32_t kTextureVolume = 4u << 27;
    return Op(kOpDcl, {kParameterBit | kTextureVolume, Destination(kRegSampler, index)});
}

ShaderProgram& ShaderProgram::Define(uint32_t index, float x, float y, float z, float w) {
    uint32_t bits[4];
    const float values[4] = {x, y, z, w};
    // memcpy moves the float bit patterns into the integer tokens unchanged.
    std::memcpy(bits, values, sizeof bits);
    return Op(kOpDef, {Destination(kRegConst, index), bits[0], bits[1], bits[2], bits[3]});
}

ShaderProgram& ShaderProgram::DeclareVertexInput(uint32_t usage, uint32_t index) {
    return Op(kOpDcl, {kParameterBit | usage, Destination(kRegInput, index)});
}

std::vector<uint8_t> ShaderProgram::End() {
    tokens.push_back(kEndToken);
    std::vector<uint8_t> bytes(tokens.size() * 4);
    // The words are copied in host byte order.
    std::memcpy(bytes.data(), tokens.data(), bytes.size());
    return bytes;
}
