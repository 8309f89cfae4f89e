/*
 * Tells where a vertex keeps its data: it turns a flexible vertex format into declaration
 * elements, reads any supported element type as four floats, and reduces an element list to the
 * VertexLayout the fixed-function stages read. LayoutFromFvf passes through ElementsFromFvf and
 * LayoutFromDeclaration, so both vertex sources share one parser. ElementTypeSize feeds both the
 * running offsets in ElementsFromFvf and the whole-vertex size.
 */
#include "platform/d3d9/geometry/vertex_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/formats/channel_formats.h"

namespace d3d9 {

namespace {

// Declaration types past D3DDECLTYPE_UBYTE4.
enum : BYTE {
    // These continue the D3DDECLTYPE numbering from 6, so ElementTypeSize's table and
    // ReadElement's switch take the same codes.
    kShort2 = 6,
    kShort4,
    kUbyte4N,
    kShort2N,
    kShort4N,
    kUshort2N,
    kUshort4N,
    kUdec3,
    kDec3N,
    kFloat16x2,
    kFloat16x4,
};

template <typename T>
T Load(const uint8_t* p, int i) {
    T v;
    // memcpy reads the i-th T at p whatever p's alignment.
    std::memcpy(&v, p + i * int(sizeof(T)), sizeof(T));
    return v;
}

D3DVERTEXELEMENT9 Element(int offset, BYTE type, BYTE usage, BYTE index) {
    // Stream 0 and method 0, with the given offset, type, usage and usage index.
    return {0, WORD(offset), type, 0, usage, index};
}

}  // namespace

int ElementTypeSize(BYTE type) {
    // Indexed by type code; codes from the table's length on, such as D3DDECLTYPE_UNUSED, give 0.
    static constexpr int kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

void ReadElement(const uint8_t* p, BYTE type, float out[4]) {
    // Components a type does not carry keep these defaults.
    out[0] = out[1] = out[2] = 0, out[3] = 1;
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // FLOAT1 to FLOAT4 are codes 0 to 3, so i <= type reads type + 1 floats; FLOAT3 (2)
            // reads three.
            for (int i = 0; i <= type; ++i) out[i] = Load<float>(p, i);
            break;
        case D3DDECLTYPE_D3DCOLOR:  // bytes B, G, R, A
            // Output order is r, g, b, a: out[0] takes byte 2, out[2] byte 0, and alpha stays byte
            // 3.
            for (int i = 0; i < 4; ++i) out[i] = p[i == 3 ? 3 : 2 - i] / 255.0f;
            break;
        case D3DDECLTYPE_UBYTE4:
        case kUbyte4N:
            for (int i = 0; i < 4; ++i) out[i] = type == kUbyte4N ? p[i] / 255.0f : float(p[i]);
            break;
        case kShort2:
        case kShort4:
        case kShort2N:
        case kShort4N:
            for (int i = 0; i < (type == kShort2 || type == kShort2N ? 2 : 4); ++i) {
                const float v = Load<int16_t>(p, i);
                // Of the codes in this case only kShort2N and kShort4N are >= kShort2N, so those
                // are the ones divided to [-1, 1].
                out[i] = type >= kShort2N ? v / 32767.0f : v;
            }
            break;
        case kUshort2N:
        case kUshort4N:
            for (int i = 0; i < (type == kUshort2N ? 2 : 4); ++i) out[i] = Load<uint16_t>(p, i) / 65535.0f;
            break;
        case kUdec3:
        case kDec3N: {
            const uint32_t v = Load<uint32_t>(p, 0);
            for (int i = 0; i < 3; ++i) {
                // Three 10-bit fields from the low bits; for kDec3N, a field of 512 or more is
                // negative, so 1023 becomes -1 and -1/511. The top two bits are not read, and
                // out[3] stays 1.
                const int bits = int(v >> (10 * i) & 1023);
                out[i] = type == kUdec3 ? float(bits) : float(bits >= 512 ? bits - 1024 : bits) / 511.0f;
            }
            break;
        }
        case kFloat16x2:
        case kFloat16x4:
            for (int i = 0; i < (type == kFloat16x2 ? 2 : 4); ++i) out[i] = HalfToFloat(Load<uint16_t>(p, i));
            break;
        // Unknown types leave the defaults.
        default:
            break;
    }
}

std::vector<D3DVERTEXELEMENT9> ElementsFromFvf(DWORD fvf) {
    std::vector<D3DVERTEXELEMENT9> e;
    int offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW) {
        e.push_back(Element(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0));
        offset = 16;
    } else if (position >= D3DFVF_XYZ && position <= 0x00E) {  // XYZ and XYZB1..XYZB5
        e.push_back(Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0));
        offset = 12;
        const int weights = int(position - D3DFVF_XYZ) / 2;
        if (weights > 0) e.push_back(Element(offset, BYTE(weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0));
        offset += 4 * weights;
    }
    // Elements follow in this order, each present one placed at the running offset; the 0 offsets
    // here are overwritten.
    const std::pair<DWORD, D3DVERTEXELEMENT9> optional[] = {
        {D3DFVF_NORMAL, Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0)},
        {D3DFVF_PSIZE, Element(0, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0)},
        {D3DFVF_DIFFUSE, Element(0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0)},
        {D3DFVF_SPECULAR, Element(0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1)}};
    for (auto [bit, element] : optional) {
        if (!(fvf & bit)) continue;
        element.Offset = WORD(offset);
        e.push_back(element);
        offset += ElementTypeSize(element.Type);
    }
    const int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Sets past kStageCount are dropped from the list.
    for (int i = 0; i < std::min(sets, kStageCount); ++i) {
        static constexpr BYTE kSizes[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                          D3DDECLTYPE_FLOAT1};
        // Each set has two format bits from bit 16 up: 0 gives FLOAT2, 1 FLOAT3, 2 FLOAT4, 3
        // FLOAT1; set 1 with bits 18 and 19 equal to 1 is FLOAT3, 12 bytes.
        const BYTE type = kSizes[(fvf >> (16 + 2 * i)) & 3];
        e.push_back(Element(offset, type, D3DDECLUSAGE_TEXCOORD, BYTE(i)));
        offset += ElementTypeSize(type);
    }
    // The end marker's stream of 0xFF is where LayoutFromDeclaration stops and what
    // HasScreenPositions skips.
    e.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return e;
}

bool HasScreenPositions(const std::vector<D3DVERTEXELEMENT9>& elements) {
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Stream != 0xFF && e.Usage == D3DDECLUSAGE_POSITIONT) return true;
    return false;
}

VertexLayout LayoutFromFvf(DWORD fvf) {
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    const int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Only plain XYZ or XYZRHW positions, with at most kStageCount sets all of format code 0 (two
    // floats), give a layout; anything else returns the default, invalid one.
    bool readable = (position == D3DFVF_XYZ || position == D3DFVF_XYZRHW) && sets <= kStageCount;
    for (int i = 0; i < sets && readable; ++i) readable = ((fvf >> (16 + 2 * i)) & 3) == 0;
    if (!readable) return {};
    const std::vector<D3DVERTEXELEMENT9> elements = ElementsFromFvf(fvf);
    VertexLayout l = LayoutFromDeclaration(elements);
    // The whole vertex, with the point size that no stage reads.
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Stream != 0xFF) l.size = std::max(l.size, e.Offset + ElementTypeSize(e.Type));
    return l;
}

VertexLayout LayoutFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
    VertexLayout l;
    // Any element on a stream other than 0, or of a type the stages cannot read, returns early
    // with valid still false.
    bool position = false;
    for (const auto& e : elements) {
        if (e.Stream == 0xFF) break;
        if (e.Stream != 0) return l;
        int end = e.Offset;
        switch (e.Usage) {
            case D3DDECLUSAGE_POSITIONT:
            case D3DDECLUSAGE_POSITION:
                if (e.Type != (e.Usage == D3DDECLUSAGE_POSITIONT ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT3))
                    return l;
                l.pretransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
                l.position = e.Offset;
                position = true;
                // end is one past the bytes read, and size becomes the largest end over all
                // elements.
                end += l.pretransformed ? 16 : 12;
                break;
            case D3DDECLUSAGE_NORMAL:
                if (e.Type != D3DDECLTYPE_FLOAT3) return l;
                l.normal = e.Offset, end += 12;
                break;
            case D3DDECLUSAGE_COLOR:
                if (e.Type != D3DDECLTYPE_D3DCOLOR || e.UsageIndex > 1) return l;
                (e.UsageIndex == 0 ? l.diffuse : l.specular) = e.Offset;
                end += 4;
                break;
            case D3DDECLUSAGE_TEXCOORD:
                // FLOAT4 sets are accepted, but only their first two floats are read.
                if (e.UsageIndex >= kStageCount ||
                    (e.Type != D3DDECLTYPE_FLOAT2 && e.Type != D3DDECLTYPE_FLOAT4))
                    return l;
                l.tex[e.UsageIndex] = e.Offset;
                // tex_count is the highest set index plus one.
                l.tex_count = std::max(l.tex_count, int(e.UsageIndex) + 1);
                end += 8;
                break;
            default:
                break;  // read by shaders only
        }
        l.size = std::max(l.size, end);
    }
    // A layout is valid only if it had a position element.
    l.valid = position;
    return l;
}

}  // namespace d3d9
