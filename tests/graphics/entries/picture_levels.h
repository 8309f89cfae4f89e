// A graphic's (or with -1 the draw screen's) top-left width x height pixels read through the back-buffer
// lock as red, green and blue levels in the target's own steps, row by row; empty when the lock fails.
#pragma once

#include <cstring>
#include <vector>

#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/image/soft_image.h"

// The levels into *levels, as Level (a caller that reads every frame keeps one vector, and so its memory);
// false, with *levels empty, when the lock fails.
template <typename Level>
bool ReadPictureLevelsInto(int graphic, int width, int height, std::vector<Level>* levels) {
    levels->clear();
    const RECT whole{0, 0, width, height};
    SoftImage image{};
    if (LockBackBuffer(&whole, &image, graphic, 1, 0) != 0 || image.pixels == nullptr) return false;
    const ColorFormat& f = image.format;
    const uint32_t red = f.redMask, green = f.greenMask, blue = f.blueMask;
    const int bytes = f.pixelBytes;
    const int redShift = __builtin_ctz(red), greenShift = __builtin_ctz(green),
              blueShift = __builtin_ctz(blue);
    levels->resize(size_t(width) * size_t(height) * 3);
    Level* out = levels->data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(image.pixels) + y * image.pitch;
        for (int x = 0; x < width; ++x, out += 3) {
            const uint8_t* at = row + x * bytes;
            uint32_t value = 0;
            if (bytes == 2) {
                uint16_t two;
                std::memcpy(&two, at, 2);
                value = two;
            } else if (bytes == 4) {
                std::memcpy(&value, at, 4);
            } else {
                std::memcpy(&value, at, size_t(bytes));
            }
            out[0] = Level((value & red) >> redShift);
            out[1] = Level((value & green) >> greenShift);
            out[2] = Level((value & blue) >> blueShift);
        }
    }
    ReleaseBackBufferLock();
    return true;
}

inline std::vector<int> ReadPictureLevels(int graphic, int width, int height) {
    std::vector<int> levels;
    ReadPictureLevelsInto(graphic, width, height, &levels);
    return levels;
}
