// The DXT texture formats: the kind of a format and the block layout of its mip levels.
#pragma once

#include "platform/d3d9/d3d9.h"

// One mip level of a block-compressed texture: 4 x 4 blocks of 8 bytes (DXT1) or 16 bytes (DXT2-5).
struct DxtLevelLayout {
    int blockRows;
    int rowBytes;
    int bytes;  // blockRows x rowBytes
};

// dxtKind 1..5; level 0 has the texture's size, each further level half of it (at least 1). A kind
// outside 1..5, a size below 1 or a negative level gives all zeroes.
DxtLevelLayout DxtLevelLayoutOf(int dxtKind, int width, int height, int level);

// 1..5 for DXT1..DXT5, else 0.
int DxtKindOf(D3DFORMAT format);
