/*
 * Turns a device context into something pixels can be written to. A window DC locks the host's
 * 32-bit picture. A memory DC yields its selected DIB-section bitmap of 16, 24 or 32 bits, with a
 * shift and width per channel mask. Callers acquire a target, write pixels or rows into it, and
 * then release it. Release unlocks a window picture and passes along whether anything was drawn,
 * which WriteDcRow records for every pixel whose drawn flag is set.
 */
#include "platform/gdi/dc_target.h"

#include <cstring>

namespace {

// pixel (0xXXRRGGBB) in the 16- or 32-bit target's masks: each channel's top bits.
uint32_t PackedPixel(const DcTarget& target, uint32_t pixel) {
    uint32_t packed = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int width = target.mask_width[channel];
        if (width == 0) continue;
        // Channel 0 is red and channel 2 is blue. For a 5-6-5 red mask (width 5, shift 11), red
        // 0xFF becomes 0xFF >> 3 = 0x1F, which packs to 0xF800. A mask wider than 8 bits gets zero
        // low bits.
        uint32_t value = (pixel >> (16 - 8 * channel)) & 0xFF;
        value = width <= 8 ? value >> (8 - width) : value << (width - 8);
        packed |= value << target.mask_shift[channel];
    }
    return packed;
}

}  // namespace

bool AcquireDcTarget(HDC dc, DcTarget* target) {
    DcRecord* record = FindDc(dc);
    if (!record) return false;
    // Only the window path sets target->window, and only the memory path sets target->bitmap;
    // ReleaseDcTarget clears both.
    if (record->kind == DcKind::kWindow) {
        if (!HostLockPicture(record->window, &target->picture)) return false;
        target->window = record->window;
        target->width = target->picture.width;
        target->height = target->picture.height;
        return true;
    }
    if (record->kind != DcKind::kMemory) return false;
    auto found = record->selected.find(GdiObjectKind::kBitmap);
    if (found == record->selected.end()) return false;
    auto* bitmap = FindGdiObjectAs<BitmapObject>(found->second, GdiObjectKind::kBitmap);
    int bits = bitmap ? bitmap->header.biBitCount : 0;
    // Fails for a bitmap that is not a section or that has any other bit count.
    if (!bitmap || !bitmap->section || (bits != 16 && bits != 24 && bits != 32)) return false;
    target->bitmap = bitmap;
    target->width = bitmap->width;
    target->height = bitmap->height;
    for (int i = 0; i < 3; ++i)
        MaskShiftWidth(bitmap->masks[i], &target->mask_shift[i], &target->mask_width[i]);
    return true;
}

void ReleaseDcTarget(DcTarget* target) {
    if (target->window) HostUnlockPicture(target->window, target->changed);
    target->window = nullptr;
    target->bitmap = nullptr;
}

void WriteDcPixel(DcTarget* target, int x, int y, uint32_t pixel) {
    const uint8_t drawn = 1;
    WriteDcRow(target, x, y, &pixel, &drawn, 1);
}

void WriteDcRow(DcTarget* target, int x, int y, const uint32_t* pixels, const uint8_t* drawn, int count) {
    bool wrote = false;
    if (target->window) {
        // Pitch counts pixels, not bytes. Nothing here checks bounds, so x, y and count must
        // already lie within width and height.
        uint32_t* out = target->picture.pixels + static_cast<size_t>(y) * target->picture.pitch + x;
        for (int i = 0; i < count; ++i) {
            if (!drawn[i]) continue;
            // The alpha byte is forced to opaque.
            out[i] = pixels[i] | 0xFF000000u;
            wrote = true;
        }
        target->changed |= wrote;
        return;
    }
    uint8_t* row = target->bitmap->Row(y);
    const int bit_count = target->bitmap->header.biBitCount;
    for (int i = 0; i < count; ++i) {
        if (!drawn[i]) continue;
        wrote = true;
        const uint32_t pixel = pixels[i];
        // For example, a 24-bit pixel takes 3 bytes, stored blue, green, red from the low byte up.
        uint8_t* at = row + static_cast<size_t>(x + i) * (bit_count / 8);
        if (bit_count == 24) {
            at[0] = static_cast<uint8_t>(pixel);
            at[1] = static_cast<uint8_t>(pixel >> 8);
            at[2] = static_cast<uint8_t>(pixel >> 16);
        } else if (bit_count == 16) {
            // memcpy stores the packed value in host byte order at any alignment.
            const uint16_t packed = static_cast<uint16_t>(PackedPixel(*target, pixel));
            std::memcpy(at, &packed, 2);
        } else if (bit_count == 32) {
            const uint32_t packed = PackedPixel(*target, pixel);
            std::memcpy(at, &packed, 4);
        }
    }
    target->changed |= wrote;
}

bool DcTargetOverlaps(const DcTarget& target, uintptr_t begin, uintptr_t end) {
    // A window target, or an empty bitmap, never overlaps.
    if (!target.bitmap || target.bitmap->pixels.empty()) return false;
    const auto pixels = reinterpret_cast<uintptr_t>(target.bitmap->pixels.data());
    // Half-open ranges: with pixels at 0x1000 and size 0x100, [0x10FF, 0x1200) overlaps but
    // [0x1100, 0x1200) does not.
    return begin < pixels + target.bitmap->pixels.size() && pixels < end;
}
