// The null renderer: takes every sample and drops it; the end of its stream completes it.
#include <new>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/graph_filters.h"

namespace {

class NullRenderer;

class NullRendererInput : public T_CBaseInputPin {
  public:
    NullRendererInput(T_CBaseFilter* filter, T_CCritSec* lock) : T_CBaseInputPin("In", filter, lock, u"In") {}
    // Any media type is accepted.
    HRESULT CheckMediaType(const T_CMediaType*) override { return S_OK; }
    // End of stream while stopped is refused. Otherwise EC_COMPLETE is sent to the graph, which is
    // how the renderer completes.
    HRESULT EndOfStream() override {
        if (filter_->IsStopped()) return VFW_E_WRONG_STATE;
        return filter_->NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
};

class NullRenderer : public T_CBaseFilter {
  public:
    NullRenderer() : T_CBaseFilter("Null Renderer", &lock_, CLSID_NullRenderer), input_(this, &lock_) {}
    int GetPinCount() override { return 1; }
    // The only pin is at index 0.
    T_CBasePin* GetPin(int n) override { return n == 0 ? &input_ : nullptr; }

  private:
    T_CCritSec lock_;
    NullRendererInput input_;
};

}  // namespace

HRESULT CreateNullRenderer(REFIID iid, void** object) {
    return CreateObjectInterface<NullRenderer>(iid, object);
}
