// The block-compressed formats DXT1 to DXT5: 4 x 4 texel blocks of 8 bytes (DXT1) or 16 bytes, decoded
// texel by texel when sampled. DXT2 and DXT4 hold premultiplied colour and read as stored.
#pragma once

#include <cstdint>

#include "platform/d3d9/formats/pixel_format.h"

namespace d3d9 {

// The texel (x, y) of a block: DXT1; DXT2 and DXT3 (explicit alpha); DXT4 and DXT5 (interpolated alpha).
Color Dxt1Texel(const uint8_t* block, int x, int y);
Color Dxt3Texel(const uint8_t* block, int x, int y);
Color Dxt5Texel(const uint8_t* block, int x, int y);

}  // namespace d3d9
