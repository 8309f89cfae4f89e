/*
 * Provides a minimal DirectDraw 7 COM object whose only state is whether Initialize has run. Its
 * three methods check their arguments and the initialised flag and otherwise succeed, and
 * WaitForVerticalBlank blocks until the next vertical blank. CreateDirectDraw7Object is the
 * factory registered for CLSID_DirectDraw7: it builds the object, answers the requested interface
 * and then drops its own reference.
 */
#include "platform/d3d9/ddraw.h"

#include "platform/d3d9/api/com_object.h"
#include "platform/d3d9/api/trace.h"
#include "platform/d3d9/api/vertical_blank.h"

namespace d3d9 {
namespace {

class DirectDraw final : public ComObject<IDirectDraw7> {
  public:
    HRESULT STDMETHODCALLTYPE Initialize(GUID* driver) override {
        Trace("IDirectDraw7::Initialize", driver);
        // A second Initialize fails and leaves the object unchanged. Every other method fails
        // until the first Initialize has succeeded.
        if (initialized_) return DDERR_ALREADYINITIALIZED;
        initialized_ = true;
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override {
        Trace("IDirectDraw7::SetCooperativeLevel", window, flags);
        if (!initialized_) return DDERR_NOTINITIALIZED;
        bool normal = (flags & DDSCL_NORMAL) != 0, exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
        // Exactly one of NORMAL and EXCLUSIVE must be set, and EXCLUSIVE also needs FULLSCREEN and
        // a window. For example, DDSCL_NORMAL alone succeeds, while EXCLUSIVE without FULLSCREEN
        // is refused. The level itself is not stored.
        if (normal == exclusive || (exclusive && !(flags & DDSCL_FULLSCREEN)) || (exclusive && !window))
            return DDERR_INVALIDPARAMS;
        return DD_OK;
    }

    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        Trace("IDirectDraw7::WaitForVerticalBlank", flags, event);
        if (!initialized_) return DDERR_NOTINITIALIZED;
        if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) return DDERR_INVALIDPARAMS;
        // Both accepted flags behave the same way: the call blocks until the next vertical blank.
        // The event handle is never used.
        WaitForNextVerticalBlank();
        return DD_OK;
    }

  protected:
    bool IsKnownInterface(REFIID riid) const override { return riid == IID_IDirectDraw7; }

  private:
    bool initialized_ = false;
};

}  // namespace
}  // namespace d3d9

HRESULT CreateDirectDraw7Object(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The object starts with one reference, and a successful QueryInterface adds a second. Release
    // then leaves the caller's reference as the only one. If the query fails, Release drops the
    // count to zero and deletes the object, and *object stays null.
    auto* dd = new d3d9::DirectDraw();
    HRESULT hr = dd->QueryInterface(riid, object);
    dd->Release();
    return hr;
}
