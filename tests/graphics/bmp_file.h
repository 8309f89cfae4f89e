// A 24-bit bottom-up BMP file image of width x height pixels, each 0x00RRGGBB from rgb(x, y).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

inline std::vector<uint8_t> Bmp24File(int width, int height,
                                      const std::function<uint32_t(int x, int y)>& rgb) {
    // Each row is padded to a multiple of 4 bytes: width 5 takes 15 bytes and is stored in 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bmp(54 + size_t(stride) * size_t(height));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    // A 14-byte file header is followed by a 40-byte info header holding the size, pixel offset
    // 54, header size, width, height, one plane and 24 bits; the fields after these stay zero.
    bmp[26] = 1, bmp[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            // Row y is stored at height-1-y because the file is bottom-up, and each pixel's bytes
            // go blue, green, red.
            uint8_t* p = &bmp[54 + size_t(height - 1 - y) * size_t(stride) + size_t(x) * 3];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return bmp;
}
