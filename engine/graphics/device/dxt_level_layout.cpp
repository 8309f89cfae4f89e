/*
 * Computes the block layout of one DXT mip level, and maps a Direct3D format to its DXT kind 1..5
 * by its four-character code.
 */
#include "engine/graphics/device/dxt_level_layout.h"

#include <algorithm>

DxtLevelLayout DxtLevelLayoutOf(int dxtKind, int width, int height, int level) {
    if (dxtKind < 1 || dxtKind > 5 || width < 1 || height < 1 || level < 0 || level > 30) return {};
    const int levelWidth = std::max(1, width >> level);
    const int levelHeight = std::max(1, height >> level);
    const int blockBytes = dxtKind == 1 ? 8 : 16;
    DxtLevelLayout layout;
    layout.blockRows = (levelHeight + 3) / 4;
    // Widths round up to whole 4-pixel blocks: a 10-pixel DXT1 level holds 3 blocks, so 24 bytes a
    // row.
    layout.rowBytes = (levelWidth + 3) / 4 * blockBytes;
    layout.bytes = layout.blockRows * layout.rowBytes;
    return layout;
}

int DxtKindOf(D3DFORMAT format) {
    for (int kind = 1; kind <= 5; ++kind)
        if (format == D3DFORMAT(MAKEFOURCC('D', 'X', 'T', '0' + kind))) return kind;
    return 0;
}
