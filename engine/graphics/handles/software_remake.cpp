#include "engine/graphics/handles/software_remake.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/memory/handle_manager.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/graphics/device/graphic_textures.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/graphic_records.h"
#include "engine/graphics/handles/graphic_setup.h"

namespace {

// The description a graphic of this kind gets when made in software mode.
GraphicDescription SoftwareDescription(const GraphicDescription& d) {
    GraphicDescription s{};
    s.alphaChannel = d.alphaChannel;
    s.renderTarget = d.blendImage ? 0 : 1;
    s.softwareMode = 1;
    s.bitDepth = uint8_t(GetColorDepth() == 32 ? 32 : 16);
    s.blendImage = d.blendImage;
    s.oneChannel = d.oneChannel;
    return s;
}

// Drops the block's device objects and gives it an empty software image; its device shape stays for the
// device's return. 0 or -1.
int RemakeBlock(GraphicImageBlock* block) {
    ReleaseGraphicDeviceObjects(block);
    block->description = SoftwareDescription(block->description);
    block->textureCount = 0;
    block->mipLevels = 0;
    block->renderTargetOption = 0;
    return FillSoftwareImageBlock(block);
}

bool MadeForTheDevice(const GraphicImageBlock& block) {
    return !block.description.hasTextures && block.deviceShape.description.hasTextures;
}

// Every graphic that has an image block, in slot order. A visit may grow the handle data it is given.
template <class Visit>
void ForEachGraphicWithBlock(Visit visit) {
    const HandleTypeRecord& graphics = handleTypes[kGraphicHandleType];
    if (!graphics.registered || graphics.count == 0) return;
    for (int i = graphics.lowest; i <= graphics.highest && i < graphics.limit; ++i) {
        auto* entry = static_cast<GraphicEntry*>(graphics.slots[i]);
        if (entry && entry->block) visit(entry);
    }
}

}  // namespace

int RemakeGraphicsAsSoftwareImages() {
    ForEachGraphicWithBlock([](GraphicEntry* entry) {
        // The first graphic of a shared block remakes it; the draw tiles mark the graphics whose view
        // is still to be made.
        if (entry->block->description.hasTextures) RemakeBlock(entry->block);
        if (entry->drawTileCount == 0) return;
        entry->drawTileCount = 0;
        BuildGraphicDrawInfo(int(entry->header.handle), 1);
    });
    return 0;
}

int RemakeGraphicsForDevice() {
    // Each software block is made anew for the device once, by its first graphic; every graphic showing
    // it then shows the new one. A block that cannot be made stays a software image.
    std::vector<std::pair<GraphicImageBlock*, GraphicImageBlock*>> remade;
    ForEachGraphicWithBlock([&remade](GraphicEntry* entry) {
        GraphicImageBlock* soft = entry->block;
        if (!MadeForTheDevice(*soft)) return;
        auto found =
            std::find_if(remade.begin(), remade.end(), [soft](const auto& r) { return r.first == soft; });
        if (found == remade.end()) found = remade.insert(remade.end(), {soft, MakeDeviceBlock(*soft)});
        if (found->second == nullptr) return;
        ReleaseMemImg(&entry->softView);
        entry->block = found->second;
        BuildGraphicDrawInfo(int(entry->header.handle), 1);
    });
    for (auto& [soft, device] : remade) {
        if (device == nullptr) continue;
        ReleaseMemImg(&soft->image);
        TrackedFree(soft);
    }
    return 0;
}
