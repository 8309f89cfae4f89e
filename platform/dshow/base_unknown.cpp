/*
 * Counts references atomically and deletes the object when its count falls to zero; a query that
 * no subclass answers gets E_NOINTERFACE.
 */
#include "platform/dshow/base_unknown.h"

ULONG T_CUnknown::NonDelegatingRelease() {
    const long left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT T_CUnknown::NonDelegatingQueryInterface(REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
    if (!object) return E_POINTER;
    *object = unknown;
    unknown->AddRef();
    return S_OK;
}
