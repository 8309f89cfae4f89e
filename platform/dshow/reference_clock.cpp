// The graph's reference clock: the process clock (real, or the virtual clock tests move) in 100-ns units.
#include "platform/dshow/base_unknown.h"
#include "platform/dshow/graph_filters.h"
#include "platform/kernel/clock.h"

namespace {

// Only GetTime is defined here; identity and reference counting come from T_CUnknown.
class SystemReferenceClock : public IReferenceClock, public T_CUnknown {
  public:
    SystemReferenceClock() : T_CUnknown("SystemReferenceClock") {}
    T_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IReferenceClock)
            return GetInterface(static_cast<IReferenceClock*>(this), object);
        return T_CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    // Whole nanoseconds are cut to 100-ns units; 1,500,000,000 ns gives 15,000,000.
    HRESULT GetTime(REFERENCE_TIME* time) override {
        if (!time) return E_POINTER;
        *time = ClockNowNanoseconds() / 100;
        return S_OK;
    }
};

}  // namespace

// Returns the clock with one reference for the caller to release, or null if it could not be made.
IReferenceClock* CreateSystemReferenceClock() {
    IReferenceClock* held = nullptr;
    CreateObjectInterface<SystemReferenceClock>(IID_IReferenceClock, reinterpret_cast<void**>(&held));
    return held;
}
