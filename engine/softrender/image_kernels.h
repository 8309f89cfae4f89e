// The image kernels: a source surface drawn 1:1, or stretched into a rectangle, onto a destination
// under the render state.
#pragma once

#include <cstdint>

#include "engine/softrender/mem_img.h"

// The walk a 1:1 draw takes: row by row, or run by run through the source's run table. The table can
// stand for a draw of a whole source base under the transparent flag 1. Where the rows skip and copy
// whole steps of pixels they are taken instead: always for a copy by the source's alpha, and for a copy
// by colour key unless the table's runs are long (a sprite's, not scattered keys).
enum class SoftImageWalk { kRows, kRunTable };

void SoftDrawImage(MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                   const MEMIMG* blendImage);
// The walk SoftDrawImage takes for this draw.
SoftImageWalk ChosenImageWalk(const MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                              const MEMIMG* blendImage);
// SoftDrawImage through the given walk (benchmarks time both); the run table only where it can stand
// for the draw, the rows otherwise. The same pixels either way.
void SoftDrawImageWalking(MEMIMG* dest, const MEMIMG* source, int x, int y, int transparentFlag,
                          const MEMIMG* blendImage, SoftImageWalk walk);

// rect: {x1, y1, x2, y2}; corners given in reverse order mirror the picture. Sides of 65536 or more,
// and sources wider or higher than 65536, are refused.
void SoftDrawImageStretched(MEMIMG* dest, const MEMIMG* source, const int32_t* rect, int transparentFlag,
                            const MEMIMG* blendImage);
