#include "engine/graphics/filters/graphic_filter.h"

#include <cstdarg>

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/device/direct3d_system.h"
#include "engine/graphics/device/graphic_textures.h"
#include "engine/graphics/draw/scene_latch.h"
#include "engine/graphics/filters/blend_filter_pixels.h"
#include "engine/graphics/filters/blur_scale_pixels.h"
#include "engine/graphics/filters/filter_arguments.h"
#include "engine/graphics/filters/filter_geometry.h"
#include "engine/graphics/filters/filter_routines.h"
#include "engine/graphics/filters/filter_work_surfaces.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_handles.h"

namespace {

constexpr int kMaxFilterArguments = 5;

bool IsLiveGraphic(int handle) {
    return LookupGraphic(handle, 0) != nullptr;
}

// Passes of a kind on the shader path. The processor path does every kind in one, also with shaders
// that the start's self-test did not verify: a second processor pass would read the destination before
// anything was written into it.
int FilterPassCount(const GraphicFilterContext& c, int hsbMode) {
    if (c.blendFlag || !FilterUsesShaders(&c)) return 1;
    if (c.kind == kFilterGaussBlur) return 2;
    return c.kind == kFilterHsb && hsbMode != 1 ? 2 : 1;
}

bool ReadGraphicSizes(const GraphicFilterContext& c, FilterGraphicSizes* sizes) {
    if (GetGraphicSize(c.sourceHandle, &sizes->sourceWidth, &sizes->sourceHeight) < 0) return false;
    if (GetGraphicSize(c.destinationHandle, &sizes->destinationWidth, &sizes->destinationHeight) < 0)
        return false;
    return !c.blendFlag || GetGraphicSize(c.blendHandle, &sizes->blendWidth, &sizes->blendHeight) >= 0;
}

// A render-target graphic that is the current draw target and is read by the filter gets its drawn
// pixels into its texture first.
void UpdateDrawTargetRead(const GraphicFilterContext& c, int gradient) {
    int target = GetDrawTargetHandle();
    if (!IsRenderTargetGraphic(target)) return;
    if (target == c.sourceHandle || target == c.destinationHandle ||
        (c.blendFlag && target == c.blendHandle) || target == gradient) {
        EndSceneIfBegun();
        UpdateRenderTargetTexture(target);
    }
}

// Work textures that cannot be had end the loop; a routine that fails (a shader that cannot be made,
// images that cannot be read) lets the later passes run and log, but nothing is written.
int RunShaderPasses(GraphicFilterContext* c, const FilterArguments& converted) {
    int result = 0;
    for (c->pass = 0; c->pass < c->passCount; ++c->pass) {
        int slot = 0, workSource = -1;
        if (GetWorkRenderTexture(c, c->x2 - c->x1, c->y2 - c->y1, 1, &slot, &workSource) < 0 ||
            !IsLiveGraphic(c->destinationHandle))
            return -1;
        if (RunFilterRoutine(c, converted) < 0) result = -1;
    }
    return result == 0 ? CopyFilterResultToTarget(1, c->destinationHandle, c) : result;
}

// Where a rectangle of a graphic lies in its image block; none for a graphic that is not live.
BlockRect InBlock(int graphic, int64_t x, int64_t y, int64_t width, int64_t height) {
    const GraphicEntry* entry = LookupGraphic(graphic, 0);
    if (entry == nullptr) return BlockRect{};
    return BlockRect{entry->block, entry->x + x, entry->y + y, entry->x + x + width, entry->y + y + height};
}

// The bands of the processor path; one band when they could write where a later band still reads (a
// destination that overlaps its own source or blend rectangle elsewhere in the same pixels), or when the
// gradient's pixels are the destination's.
std::vector<FilterBand> ProcessorBands(const GraphicFilterContext& c, int downScale) {
    const int margin = !c.blendFlag && c.kind == kFilterGaussBlur ? kGaussBandMargin : 0;
    std::vector<FilterBand> bands = FilterBands(c, downScale, margin, FilterBandPixels());
    std::vector<BandAccess> accesses;
    for (const FilterBand& band : bands) {
        const GraphicFilterContext b = BandContext(c, band);
        const int width = b.x2 - b.x1, rows = b.y2 - b.y1;
        accesses.push_back(
            BandAccess{{InBlock(b.sourceHandle, b.x1, b.y1, width, rows),
                        b.blendFlag ? InBlock(b.blendHandle, b.blendX, b.blendY, width, rows) : BlockRect{}},
                       InBlock(b.destinationHandle, b.destinationX, b.destinationY + b.writeTop,
                               b.resultWidth, b.writeRows)});
    }
    const BlockRect gradient = c.lookupGraphic >= 0 ? InBlock(c.lookupGraphic, 0, 0, 1, 1) : BlockRect{};
    const bool gradientWritten = gradient.block != nullptr && gradient.block == accesses.front().writes.block;
    if (bands.size() > 1 && (gradientWritten || !BandsReadBeforeWritten(accesses)))
        return {FilterBand{0, c.resultHeight, 0, c.y2 - c.y1}};
    return bands;
}

// The processor path a band at a time: each band is read and filtered, then the band before it is
// written, so that a band's margin is read before its neighbour overwrites it. A band that fails ends the
// run; what was written before stays.
int RunProcessorBands(GraphicFilterContext* c, const FilterArguments& converted, int downScale) {
    GraphicFilterContext pending{};
    bool havePending = false;
    int result = 0;
    for (const FilterBand& band : ProcessorBands(*c, downScale)) {
        GraphicFilterContext next = BandContext(*c, band);
        int slot = 0, workSource = -1;
        const bool filtered = GetWorkRenderTexture(&next, 0, 0, 1, &slot, &workSource) == 0 &&
                              IsLiveGraphic(next.destinationHandle) &&
                              RunFilterRoutine(&next, converted) == 0;
        if (havePending && FinishFilterResult(&pending) < 0) result = -1;
        havePending = filtered;
        if (!filtered) return -1;
        pending = next;
    }
    if (havePending && FinishFilterResult(&pending) < 0) result = -1;
    return result;
}

}  // namespace

int ApplyGraphicFilter(int graphic, int kind, ...) {
    int width = 0, height = 0;
    if (GetGraphicSize(graphic, &width, &height) < 0) return -1;
    int arguments[kMaxFilterArguments] = {};
    va_list list;
    va_start(list, kind);
    int count = FilterArgumentCount(0, kind, nullptr);
    for (int i = 0; i < count; ++i) arguments[i] = va_arg(list, int);
    for (int i = count; i < FilterArgumentCount(0, kind, arguments); ++i) arguments[i] = va_arg(list, int);
    va_end(list);
    return RunGraphicFilter(0, graphic, -1, graphic, 0, kind, 0, 0, width, height, 0, 0, 0, 0, 0, arguments);
}

int RunGraphicFilter(int blendFlag, int source, int blendGraphic, int destination, int blendRatio, int kind,
                     int x1, int y1, int x2, int y2, int blendX, int blendY, int thirteenth, int destinationX,
                     int destinationY, const int* arguments) {
    if (!IsLiveGraphic(source) || !IsLiveGraphic(destination)) return -1;
    if (blendFlag && !IsLiveGraphic(blendGraphic)) return -1;
    if (CheckFilterKind(blendFlag, kind) < 0) return -1;
    if (arguments == nullptr && FilterArgumentCount(blendFlag, kind, nullptr) > 0) return -1;
    GraphicFilterContext c{};
    c.sourceHandle = source;
    c.destinationHandle = destination;
    c.blendHandle = blendGraphic;
    c.blendRatio = FilterBlendRatio(blendRatio);
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.blendX = blendX, c.blendY = blendY;
    c.thirteenth = thirteenth;
    c.destinationX = destinationX, c.destinationY = destinationY;
    c.blendFlag = blendFlag ? 1 : 0;
    c.kind = kind;
    FilterGraphicSizes sizes{};
    if (!ReadGraphicSizes(c, &sizes)) return -1;
    int downScale = !c.blendFlag && kind == kFilterDownScale ? DownScaleFactor(arguments[0]) : 0;
    int clipped = ClipFilterRectangle(&c, sizes, downScale);
    if (clipped <= 0) return clipped;

    FilterArguments converted;
    ConvertFilterArguments(c.blendFlag, kind, arguments, &converted);
    c.lookupGraphic = !c.blendFlag && kind == kFilterGradientMap ? converted.gradient : -1;
    UpdateDrawTargetRead(c, c.lookupGraphic);
    c.passCount = FilterPassCount(c, converted.mode);
    const bool shaderPath = FilterUsesShaders(&c) != 0;
    c.onProcessor = shaderPath ? 0 : 1;

    BeginSceneIfNeeded();
    SaveFilterDrawState(&c);
    const int result =
        shaderPath ? RunShaderPasses(&c, converted) : RunProcessorBands(&c, converted, downScale);
    RestoreFilterDrawState(&c);
    return result < 0 ? -1 : 0;
}
