// The rows the PNG and JPEG writers hand their libraries: one block of R, G, B (and A) bytes per image
// row, read with GetImagePixelRgba.
#pragma once

#include <cstdint>

#include "engine/image/soft_image.h"

// height rows of width x channels bytes (channels 3 or 4); null when an allocation fails (nothing is
// left allocated).
uint8_t** BuildImageRows(SoftImage* image, int channels);
// Frees the rows and their array; null is ignored.
void FreeImageRows(uint8_t** rows, int height);
