/*
 * Reads one texel of any format as float channels through the format table. Block formats go
 * through their per-texel block decoder, and the others through the table's float decoder.
 */
#include "platform/d3d9/formats/texel_float.h"

#include "platform/d3d9/formats/format_table.h"

namespace d3d9 {

bool FiltersAtEightBits(D3DFORMAT format) {
    return IsColorFormat(format) && !IsWideFormat(format);
}

ColorF FetchTexelFloat(D3DFORMAT format, const uint8_t* bits, int pitch, int x, int y) {
    const FormatInfo& f = FormatOf(format);
    if (f.block_texel)
        return UnitColor(f.block_texel(
            bits + size_t(y / 4) * size_t(pitch) + size_t(x / 4) * size_t(f.block_bytes), x & 3, y & 3));
    // A format with neither a block nor a pixel decoder reads as opaque black.
    if (!f.decode) return {0, 0, 0, 1};
    return f.decode(bits + size_t(y) * size_t(pitch) + size_t(x) * size_t(f.bytes));
}

}  // namespace d3d9
