/*
 * Implements the owning pixel buffer. Its memory comes zeroed from calloc and is released with
 * free. A copy allocates its own block and copies the bytes, while a move hands over the pointer
 * and leaves the source empty and null. Assignment takes its argument by value and swaps, so copy
 * and move assignment share one path, and the old block is freed with the temporary.
 */
#include "platform/d3d9/formats/surface_store.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/d3d9_control.h"

namespace d3d9 {
namespace {

uint8_t* AllocateZeroed(size_t size) {
    // A size of zero gives a null buffer and never throws.
    if (size == 0) return nullptr;
    // An injected creation failure is treated like a failed calloc: both surface as
    // std::bad_alloc.
    void* memory = D3D9TakeCreationFailure("PixelMemory") ? nullptr : std::calloc(size, 1);
    if (!memory) throw std::bad_alloc();
    return static_cast<uint8_t*>(memory);
}

}  // namespace

PixelBytes::PixelBytes(size_t size) : data_(AllocateZeroed(size)), size_(size) {}

PixelBytes::PixelBytes(const PixelBytes& other) : PixelBytes(other.size_) {
    if (size_) std::memcpy(data_, other.data_, size_);
}

PixelBytes::PixelBytes(PixelBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PixelBytes& PixelBytes::operator=(PixelBytes other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

PixelBytes::~PixelBytes() {
    std::free(data_);
}

void PixelBytes::assign(size_t size, uint8_t value) {
    *this = PixelBytes(size);
    // Zero needs no memset because the new block is already zeroed.
    if (value != 0 && size_) std::memset(data_, value, size_);
}

}  // namespace d3d9
