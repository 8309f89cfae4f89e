/*
 * Converts a SoftImage into separately allocated rows of 8-bit R, G, B (and A) bytes for the PNG
 * and JPEG writers.
 */
#include "engine/image/writer_rows.h"

#include "engine/image/image_memory.h"

uint8_t** BuildImageRows(SoftImage* image, int channels) {
    const int height = image->height;
    // The array is zeroed, so a failure partway through frees only the rows already allocated.
    auto rows = static_cast<uint8_t**>(ImageAllocZeroed(sizeof(uint8_t*) * static_cast<uint64_t>(height)));
    if (!rows) return nullptr;
    for (int y = 0; y < height; ++y) {
        rows[y] = static_cast<uint8_t*>(ImageAlloc(static_cast<uint64_t>(image->width) * channels));
        if (!rows[y]) {
            FreeImageRows(rows, height);
            return nullptr;
        }
        for (int x = 0; x < image->width; ++x) {
            int rgba[4] = {0, 0, 0, 0};
            GetImagePixelRgba(image, x, y, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            // rgba is in r, g, b, a order, so 3 channels drop the alpha.
            for (int c = 0; c < channels; ++c) rows[y][x * channels + c] = static_cast<uint8_t>(rgba[c]);
        }
    }
    return rows;
}

void FreeImageRows(uint8_t** rows, int height) {
    if (!rows) return;
    for (int y = 0; y < height; ++y) ImageFree(rows[y]);
    ImageFree(rows);
}
