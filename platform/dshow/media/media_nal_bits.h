// The bits of a NAL unit's payload (H.264, HEVC), its emulation prevention bytes (00 00 03) taken out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NalBits {
  public:
    // The constructor drops a 3 that follows two or more zeros and restarts the zero count, so in
    // 00 00 03 00 00 03 both 3s go, while a 3 after a single zero is kept.
    NalBits(const uint8_t* data, size_t size) {
        int zeros = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 3 && zeros >= 2) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(data[i]);
        }
    }
    bool Byte(int* value) {
        // Byte reads only at a byte boundary: after an odd number of Bit calls it fails instead of
        // reading across two bytes.
        if (bit_ % 8 != 0 || bit_ / 8 >= bytes_.size()) return false;
        *value = bytes_[bit_ / 8];
        bit_ += 8;
        return true;
    }
    bool Bit(int* value) {
        if (bit_ / 8 >= bytes_.size()) return false;
        *value = (bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1;
        ++bit_;
        return true;
    }
    // An unsigned Exp-Golomb number.
    bool Golomb(int* value) {
        int zeros = 0, bit = 0;
        while (Bit(&bit) && bit == 0)
            if (++zeros > 30) return false;
        // Running out of bits before a 1 leaves bit at 0, so this fails.
        if (bit != 1) return false;
        int rest = 0;
        for (int i = 0; i < zeros; ++i) {
            if (!Bit(&bit)) return false;
            rest = rest << 1 | bit;
        }
        *value = (1 << zeros) - 1 + rest;
        return true;
    }
    // Skip counts from the start of the current byte, so a partly read byte counts as unread: at
    // bit 10, Skip(1) lands on bit 16.
    void Skip(size_t bytes) { bit_ = (bit_ / 8 + bytes) * 8; }
    size_t Left() const { return bit_ / 8 < bytes_.size() ? bytes_.size() - bit_ / 8 : 0; }

  private:
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};
