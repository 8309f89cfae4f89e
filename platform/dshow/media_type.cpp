/*
 * These helpers manage AM_MEDIA_TYPE values whose format block lives in COM task memory and whose
 * pUnk holds a counted reference. CopyMediaType is the only place that deep-copies: it gives the
 * copy its own block and its own pUnk reference. FreeMediaType undoes exactly that. T_CMediaType
 * sends its construction, assignment, Clear and destruction through these two functions, so each
 * instance owns one block and one reference.
 */
#include "platform/dshow/media_type.h"

#include <cstring>

#include "platform/com/ole32.h"

// Leaves a null block, a size of 0 and no pUnk, so calling it again has no further effect.
void FreeMediaType(AM_MEDIA_TYPE& type) {
    if (type.pbFormat) CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) type.pUnk->Release();
    type.pUnk = nullptr;
}

// Starts with a member-wise copy, then replaces the shared block pointer with a fresh copy. A
// source with a size but no block, or a block but size 0, yields no block. If the allocation
// fails, pUnk is also cleared, so the failed copy holds no reference.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dest, const AM_MEDIA_TYPE* source) {
    *dest = *source;
    dest->pbFormat = nullptr;
    dest->cbFormat = 0;
    if (source->cbFormat && source->pbFormat) {
        dest->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!dest->pbFormat) {
            dest->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dest->pbFormat, source->pbFormat, source->cbFormat);
        dest->cbFormat = source->cbFormat;
    }
    // The member-wise copy shares the source's pointer, so the copy takes its own reference.
    if (dest->pUnk) dest->pUnk->AddRef();
    return S_OK;
}

// Both the struct and its block come from task memory, so DeleteMediaType frees both with
// CoTaskMemFree.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type) return nullptr;
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

T_CMediaType::T_CMediaType() : AM_MEDIA_TYPE{} {}
T_CMediaType::T_CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{} {
    // If the allocation fails, this leaves a type with no format block and no pUnk.
    CopyMediaType(this, &other);
}
T_CMediaType::T_CMediaType(const T_CMediaType& other) : AM_MEDIA_TYPE{} {
    CopyMediaType(this, &other);
}
T_CMediaType& T_CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    // Without this check, Clear would free the block before it was copied from.
    if (&other != this) {
        Clear();
        CopyMediaType(this, &other);
    }
    return *this;
}
T_CMediaType& T_CMediaType::operator=(const T_CMediaType& other) {
    return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}
T_CMediaType::~T_CMediaType() {
    FreeMediaType(*this);
}
void T_CMediaType::Clear() {
    FreeMediaType(*this);
    // After freeing, all other fields, the GUIDs included, are also reset to zero.
    static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
}
// Compares only the three GUIDs and the format bytes; sample size, flags and pUnk play no part.
bool T_CMediaType::operator==(const T_CMediaType& other) const {
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           cbFormat == other.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}
// The new block is allocated and filled before the old one is freed, so a failed allocation keeps
// the old format. A size of 0 just drops the block.
bool T_CMediaType::SetFormat(const void* format, ULONG size) {
    BYTE* block = size ? static_cast<BYTE*>(CoTaskMemAlloc(size)) : nullptr;
    if (size && !block) return false;
    if (size) std::memcpy(block, format, size);
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = size;
    return true;
}
bool T_CMediaType::MatchesPartial(const AM_MEDIA_TYPE& partial) const {
    return (partial.majortype == GUID_NULL || partial.majortype == majortype) &&
           (partial.subtype == GUID_NULL || partial.subtype == subtype) &&
           (partial.formattype == GUID_NULL || partial.formattype == formattype);
}
