// The renderer base: its input pin hands type checks and samples to the filter.
#include "platform/dshow/base_renderer.h"

#include <utility>

// The pin is built on the filter's interface lock, so pin calls and filter state changes share one
// recursive section.
T_CRendererInputPin::T_CRendererInputPin(T_CBaseRenderer* renderer, T_CCritSec* lock, LPCWSTR name)
    : T_CBaseInputPin("Renderer input pin", renderer, lock, name), renderer_(renderer) {}

HRESULT T_CRendererInputPin::CheckMediaType(const T_CMediaType* type) {
    return renderer_->CheckMediaType(type);
}

// The filter hears of the type only after the base pin accepts it, so a refusal leaves the
// filter's format as it was.
HRESULT T_CRendererInputPin::SetMediaType(const T_CMediaType* type) {
    const HRESULT result = T_CBaseInputPin::SetMediaType(type);
    if (FAILED(result)) return result;
    return renderer_->SetMediaType(type);
}

// Only S_OK from the base check reaches the renderer; S_FALSE or a failure is handed back and the
// sample is not rendered.
HRESULT T_CRendererInputPin::Receive(IMediaSample* sample) {
    const HRESULT checked = T_CBaseInputPin::Receive(sample);
    if (checked != S_OK) return checked;
    return renderer_->DoRenderSample(sample);
}

HRESULT T_CRendererInputPin::EndOfStream() {
    if (filter_->IsStopped()) return VFW_E_WRONG_STATE;
    renderer_->EndOfStream();
    renderer_->EndStream();
    return S_OK;
}

// The pending end is forgotten before the filter flushes, so no EC_COMPLETE comes on the next Run
// after a seek.
HRESULT T_CRendererInputPin::BeginFlush() {
    const HRESULT result = T_CBaseInputPin::BeginFlush();
    renderer_->ForgetEnd();
    renderer_->BeginFlush();
    return result;
}

T_CBaseRenderer::T_CBaseRenderer(REFCLSID clsid, const char* objectName)
    : T_CBaseFilter(objectName, &interfaceLock_, clsid), input_(this, &interfaceLock_, u"In") {}

// The flag is taken and cleared under endLock_, and the event is sent outside it, and only when
// Run succeeded.
HRESULT T_CBaseRenderer::Run(REFERENCE_TIME start) {
    const HRESULT result = T_CBaseFilter::Run(start);
    bool pending = false;
    {
        std::lock_guard<std::mutex> guard(endLock_);
        std::swap(pending, endPending_);
    }
    if (SUCCEEDED(result) && pending) NotifyEvent(EC_COMPLETE, S_OK, 0);
    return result;
}

HRESULT T_CBaseRenderer::Stop() {
    ForgetEnd();
    return T_CBaseFilter::Stop();
}

// A paused filter that gets the end keeps it pending; its next Run sends EC_COMPLETE.
void T_CBaseRenderer::EndStream() {
    {
        std::lock_guard<std::mutex> guard(endLock_);
        endPending_ = State() != State_Running;
        if (endPending_) return;
    }
    NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void T_CBaseRenderer::ForgetEnd() {
    std::lock_guard<std::mutex> guard(endLock_);
    endPending_ = false;
}

// Index 0 is the only pin; any other index, negative ones included, gives null.
T_CBasePin* T_CBaseRenderer::GetPin(int n) {
    return n == 0 ? &input_ : nullptr;
}
