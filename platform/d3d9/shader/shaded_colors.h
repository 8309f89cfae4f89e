// A program's colour output on 8-bit channels: saturated, times 255, plus one half, truncated.
#pragma once

#include "platform/d3d9/pixel/pixel_write.h"
#include "platform/d3d9/texture/lanes.h"

namespace d3d9 {

// The channels of quads 0..n-1 of `out` (registers one quad apart; null: black) into channels[quad].
// The registers lie one after another, so the block is converted as one run of floats, eight at a time
// where the processor has AVX2.
void ShadedColorBlock(const LaneVector* out, int n, LaneInt (*channels)[4]);

// The same four lanes at a time on SSE2, as the wide path must give them.
void ShadedColorBlockNarrow(const LaneVector* out, int n, LaneInt (*channels)[4]);

// The vector units a block's colours may be converted and stored with.
enum class ShadedUnits { kSse2, kAvx2, kAvx512 };
// The widest the processor has.
ShadedUnits WidestShadedUnits();

// The colours of quads 0..n-1 of `out` (as ShadedColorBlock gives them) stored by `store` at places[i]:
// each quad's words made in registers and stored as they are made, with the widest units the processor
// has.
void StoreShadedBlock(const LaneVector* out, const QuadPlace* places, int n, const QuadWordStore& store);

// The same on the given units (at most WidestShadedUnits()): each gives what SSE2 gives.
void StoreShadedBlockOn(ShadedUnits units, const LaneVector* out, const QuadPlace* places, int n,
                        const QuadWordStore& store);

}  // namespace d3d9
