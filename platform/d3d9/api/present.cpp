#include "platform/d3d9/api/present.h"

#include <cstring>
#include <vector>

#include "platform/d3d9/api/presented_picture.h"
#include "platform/d3d9/pixel/surface_copy.h"
#include "platform/host/host.h"
#include "platform/host/picture_stretch.h"
#include "platform/user/user32.h"

namespace d3d9 {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The stretch of source (in the back buffer) onto target (client coordinates).
struct Frame {
    const SurfaceStore& back_buffer;
    IntRect source;
    IntRect target;
};

// StretchRect's point rule: the source pixel of target pixel `at`.
int SourceOf(int at, int target_start, int target_size, int source_start, int source_size) {
    return source_start +
           int((2 * (int64_t{at} - target_start) + 1) * source_size / (2 * int64_t{target_size}));
}

template <D3DFORMAT F>
constexpr bool kFourBytes = F == D3DFMT_X8R8G8B8 || F == D3DFMT_A8R8G8B8;

// Every 16-bit pixel of F as an opaque 0xFFRRGGBB, made on first use.
template <D3DFORMAT F>
const uint32_t* OpaqueTable() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint16_t pixel = uint16_t(v);
            uint8_t bytes[2];
            std::memcpy(bytes, &pixel, 2);
            t[v] = ArgbFromColor(Decode<F>(bytes)) | kOpaque;
        }
        return t;
    }();
    return table.data();
}

// count pixels of a row from `in`, each taken from its column (columns null: one after another).
template <D3DFORMAT F>
void ConvertRow(const uint8_t* in, const int32_t* columns, uint32_t* out, int count) {
    if constexpr (kFourBytes<F>) {
        if (!columns) {
            CopyPictureRow(in, out, count, kOpaque);
            return;
        }
        for (int i = 0; i < count; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 4 * size_t(columns[i]), 4);
            out[i] = pixel | kOpaque;
        }
    } else {
        const uint32_t* table = OpaqueTable<F>();
        for (int i = 0; i < count; ++i) {
            uint16_t pixel;
            std::memcpy(&pixel, in + 2 * size_t(columns ? columns[i] : i), 2);
            out[i] = table[pixel];
        }
    }
}

// Writes part of the frame into the picture in one pass: a row that repeats the one above is a copy of it,
// and a row shown one to one is read straight along (a 32-bit one is one copy).
template <D3DFORMAT F>
void WriteRows(const Frame& frame, const HostPicture& into, IntRect part) {
    const IntRect source = frame.source, target = frame.target;
    const int count = part.Width();
    thread_local std::vector<int32_t> columns;
    columns.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        columns[size_t(i)] =
            SourceOf(part.left + i, target.left, target.Width(), source.left, source.Width());
    const bool straight = source.Width() == target.Width();
    int previous_row = -1;
    const uint32_t* previous = nullptr;
    for (int y = part.top; y < part.bottom; ++y) {
        const int row = SourceOf(y, target.top, target.Height(), source.top, source.Height());
        uint32_t* out = into.pixels + size_t(y) * size_t(into.pitch) + part.left;
        if (row == previous_row) {
            std::memcpy(out, previous, size_t(count) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* in = frame.back_buffer.Row(row);
        if (straight)
            ConvertRow<F>(in + size_t(frame.back_buffer.bytes_per_pixel) * size_t(columns[0]), nullptr, out,
                          count);
        else
            ConvertRow<F>(in, columns.data(), out, count);
        previous_row = row;
        previous = out;
    }
}

// Formats outside the packed ones (no display format is one today) go through the surface copies'
// stretch first.
void WriteConverted(const Frame& frame, const HostPicture& into, IntRect part) {
    thread_local SurfaceStore converted;
    if (converted.width != part.Width() || converted.height != part.Height())
        converted.Allocate(D3DFMT_X8R8G8B8, part.Width(), part.Height());
    StretchPointPart(frame.back_buffer, frame.source, frame.target, part, converted, 0, 0);
    for (int y = 0; y < part.Height(); ++y)
        CopyPictureRow(converted.Row(y), into.pixels + size_t(part.top + y) * size_t(into.pitch) + part.left,
                       part.Width(), kOpaque);
}

void WriteFrame(void* context, const HostPicture& into, const RECT& part_rect) {
    const Frame& frame = *static_cast<const Frame*>(context);
    const IntRect part = FromRect(part_rect);
    if (part.Empty()) return;
    const bool packed = DispatchColorFormat(frame.back_buffer.format, [&](auto format) {
        WriteRows<decltype(format)::value>(frame, into, part);
    });
    if (!packed) WriteConverted(frame, into, part);
}

}  // namespace

void PresentPicture(const SurfaceStore& back_buffer, IntRect source, const IntRect* dest, HWND window) {
    RECT client{};
    IntRect area = GetClientRect(window, &client) ? FromRect(client) : back_buffer.Bounds();
    IntRect target = dest ? *dest : area;
    // Only the part inside the client area is written, in 32 bits, with StretchRect's point rule.
    IntRect visible = Intersect(target, area);
    if (visible.Empty()) visible = {};
    Frame frame{back_buffer, source, target};
    const RECT part{visible.left, visible.top, visible.right, visible.bottom};
    if (HostPresentFrame(window, part, true, WriteFrame, &frame)) {
        NoteHostPresent(window, area.Width(), area.Height());
        return;
    }
    PaintPresentedPicture(window, area.Width(), area.Height(), part, WriteFrame, &frame);
}

}  // namespace d3d9
