// The in-place transform filter (a sample passes through changed in place) and the copying transform
// filter (each input sample becomes an output sample of the filter's own allocator).
#include <cstring>
#include <new>

#include "platform/dshow/transform_filters.h"

T_CTransInPlaceInputPin::T_CTransInPlaceInputPin(const char* objectName, T_CTransInPlaceFilter* filter,
                                                 LPCWSTR name)
    : T_CBaseInputPin(objectName, filter, &filter->InputLock(), name), transform_(filter) {}

// The in-place filter sends the input type out unchanged, so when the output is connected, the
// downstream pin must accept the same type.
HRESULT T_CTransInPlaceInputPin::CheckMediaType(const T_CMediaType* type) {
    const HRESULT result = transform_->CheckInputType(type);
    if (result != S_OK) return result;
    T_CTransInPlaceOutputPin* output = transform_->OutputPin();
    if (output && output->IsConnected() && output->GetConnected()->QueryAccept(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// A sample the base pin refuses, such as one arriving during a flush, never reaches the filter.
HRESULT T_CTransInPlaceInputPin::Receive(IMediaSample* sample) {
    HRESULT result = T_CBaseInputPin::Receive(sample);
    if (result != S_OK) return result;
    return transform_->Receive(sample);
}

HRESULT T_CTransInPlaceInputPin::EndOfStream() {
    T_CTransInPlaceOutputPin* output = transform_->OutputPin();
    return output && output->IsConnected() ? output->DeliverEndOfStream() : S_OK;
}

// The input pin's own flush state is set before the flush is passed downstream.
HRESULT T_CTransInPlaceInputPin::BeginFlush() {
    T_CBaseInputPin::BeginFlush();
    T_CTransInPlaceOutputPin* output = transform_->OutputPin();
    return output && output->IsConnected() ? output->DeliverBeginFlush() : S_OK;
}

HRESULT T_CTransInPlaceInputPin::EndFlush() {
    T_CBaseInputPin::EndFlush();
    T_CTransInPlaceOutputPin* output = transform_->OutputPin();
    return output && output->IsConnected() ? output->DeliverEndFlush() : S_OK;
}

HRESULT T_CTransInPlaceInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    T_CBasePin::NewSegment(start, stop, rate);
    T_CTransInPlaceOutputPin* output = transform_->OutputPin();
    if (output && output->IsConnected()) return output->GetConnected()->NewSegment(start, stop, rate);
    return S_OK;
}

T_CTransInPlaceOutputPin::T_CTransInPlaceOutputPin(const char* objectName, T_CTransInPlaceFilter* filter,
                                                   LPCWSTR name)
    : T_CBaseOutputPin(objectName, filter, &filter->InputLock(), name), transform_(filter) {}

// Once the input is connected, the output takes only that exact type.
HRESULT T_CTransInPlaceOutputPin::CheckMediaType(const T_CMediaType* type) {
    T_CTransInPlaceInputPin* input = transform_->InputPin();
    if (input && input->IsConnected()) return *type == input->CurrentMediaType() ? S_OK : S_FALSE;
    return transform_->CheckInputType(type);
}

// The only type on offer is the input's current one, at position 0.
HRESULT T_CTransInPlaceOutputPin::GetMediaType(int position, T_CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    T_CTransInPlaceInputPin* input = transform_->InputPin();
    if (position > 0 || !input || !input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    if (!type) return E_POINTER;
    *type = input->CurrentMediaType();
    return S_OK;
}

// The samples that arrive are passed on: downstream is offered the input's allocator.
HRESULT T_CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    T_CTransInPlaceInputPin* input = transform_->InputPin();
    IMemAllocator* upstream = input ? input->PinAllocator() : nullptr;
    // The FALSE argument means the samples are not read-only, since Transform changes them in
    // place. If the downstream pin refuses, the base class chooses the allocator. The extra
    // reference is for the caller.
    if (upstream && SUCCEEDED(pin->NotifyAllocator(upstream, FALSE))) {
        *allocator = upstream;
        upstream->AddRef();
        return S_OK;
    }
    return T_CBaseOutputPin::DecideAllocator(pin, allocator);
}

// Copies the upstream allocator's properties, so both allocators have buffers of the same count
// and size. The defaults are 1 buffer of 65536 bytes with alignment 1.
HRESULT T_CTransInPlaceOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES want = *request, actual{};
    T_CTransInPlaceInputPin* input = transform_->InputPin();
    IMemAllocator* upstream = input ? input->PinAllocator() : nullptr;
    if (upstream) upstream->GetProperties(&want);
    if (want.cBuffers <= 0) want.cBuffers = 1;
    if (want.cbBuffer <= 0) want.cbBuffer = 65536;
    if (want.cbAlign <= 0) want.cbAlign = 1;
    return allocator->SetProperties(&want, &actual);
}

T_CTransInPlaceFilter::T_CTransInPlaceFilter(const char* objectName, REFCLSID clsid)
    : T_CBaseFilter(objectName, &filterCritSec_, clsid) {}

T_CTransInPlaceFilter::~T_CTransInPlaceFilter() {
    delete input_;
    delete output_;
}

// Both pins are made on the first GetPin call; a failed allocation leaves that pin null.
T_CBasePin* T_CTransInPlaceFilter::GetPin(int n) {
    if (!input_)
        input_ = new (std::nothrow) T_CTransInPlaceInputPin("T_CTransInPlaceInputPin", this, u"Input");
    if (!output_)
        output_ = new (std::nothrow) T_CTransInPlaceOutputPin("T_CTransInPlaceOutputPin", this, u"Output");
    if (n == 0) return input_;
    if (n == 1) return output_;
    return nullptr;
}

// Makes a copy in a buffer from the output allocator, carrying over the data, times and sync and
// discontinuity flags. Returns null when no buffer is available or the data does not fit.
IMediaSample* T_CTransInPlaceFilter::Copy(IMediaSample* source) {
    IMediaSample* copy = nullptr;
    if (!output_ || FAILED(output_->GetDeliveryBuffer(&copy, nullptr, nullptr, 0))) return nullptr;
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    const long length = source->GetActualDataLength();
    if (length > copy->GetSize() || FAILED(source->GetPointer(&from)) || FAILED(copy->GetPointer(&to))) {
        copy->Release();
        return nullptr;
    }
    std::memcpy(to, from, static_cast<size_t>(length));
    copy->SetActualDataLength(length);
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(source->GetTime(&start, &stop))) copy->SetTime(&start, &stop);
    copy->SetSyncPoint(source->IsSyncPoint() == S_OK);
    copy->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
    return copy;
}

// When the output pin's allocator is not the input's, the sample is copied into an output buffer
// first, so Transform changes the buffer that goes downstream. With no connected output, the
// sample is transformed but not delivered. If Transform returns S_FALSE, the sample is skipped,
// and the result is still reported as S_OK.
HRESULT T_CTransInPlaceFilter::Receive(IMediaSample* sample) {
    const bool connected = output_ && output_->IsConnected();
    const bool copying = connected && output_->Allocator() != input_->PinAllocator();
    IMediaSample* passed = sample;
    if (copying) {
        passed = Copy(sample);
        if (!passed) return E_UNEXPECTED;
    }
    HRESULT result = Transform(passed);
    if (result == S_OK && connected) result = output_->Deliver(passed);
    if (copying) passed->Release();
    return result == S_FALSE ? S_OK : result;
}

T_CTransformInputPin::T_CTransformInputPin(const char* objectName, T_CTransformFilter* filter, LPCWSTR name)
    : T_CBaseInputPin(objectName, filter, &filter->InputLock(), name), transform_(filter) {}

HRESULT T_CTransformInputPin::CheckMediaType(const T_CMediaType* type) {
    return transform_->CheckInputType(type);
}

HRESULT T_CTransformInputPin::Receive(IMediaSample* sample) {
    const HRESULT result = T_CBaseInputPin::Receive(sample);
    if (result != S_OK) return result;
    return transform_->Receive(sample);
}

HRESULT T_CTransformInputPin::EndOfStream() {
    return transform_->EndOfStream();
}

T_CTransformOutputPin::T_CTransformOutputPin(const char* objectName, T_CTransformFilter* filter, LPCWSTR name)
    : T_CBaseOutputPin(objectName, filter, &filter->InputLock(), name), transform_(filter) {}

HRESULT T_CTransformOutputPin::CheckMediaType(const T_CMediaType* type) {
    T_CTransformInputPin* input = transform_->InputPin();
    if (!input || !input->IsConnected()) return E_UNEXPECTED;
    return transform_->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT T_CTransformOutputPin::GetMediaType(int position, T_CMediaType* type) {
    T_CTransformInputPin* input = transform_->InputPin();
    if (position < 0) return E_INVALIDARG;
    if (!input || !input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return transform_->GetMediaType(position, type);
}

HRESULT T_CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return transform_->DecideBufferSize(allocator, request);
}

T_CTransformFilter::T_CTransformFilter(const char* objectName, REFCLSID clsid)
    : T_CBaseFilter(objectName, &filterCritSec_, clsid) {}

T_CTransformFilter::~T_CTransformFilter() {
    delete input_;
    delete output_;
}

T_CBasePin* T_CTransformFilter::GetPin(int n) {
    if (!input_) input_ = new (std::nothrow) T_CTransformInputPin("T_CTransformInputPin", this, u"XForm In");
    if (!output_)
        output_ = new (std::nothrow) T_CTransformOutputPin("T_CTransformOutputPin", this, u"XForm Out");
    if (n == 0) return input_;
    if (n == 1) return output_;
    return nullptr;
}

// StartStreaming runs only on the move out of Stopped with both pins connected, and its failure
// cancels the pause. streaming_ records that it ran, so Stop calls StopStreaming only then.
HRESULT T_CTransformFilter::Pause() {
    T_CAutoLock lock(&filterCritSec_);
    if (state_ == State_Stopped && input_ && input_->IsConnected() && output_ && output_->IsConnected()) {
        const HRESULT result = StartStreaming();
        if (FAILED(result)) return result;
        streaming_ = true;
    }
    return T_CBaseFilter::Pause();
}

HRESULT T_CTransformFilter::Stop() {
    T_CAutoLock lock(&filterCritSec_);
    if (state_ == State_Stopped) return S_OK;
    // The filter's state is stopped first. Taking receiveLock_ then waits for a Receive in
    // progress to finish before StopStreaming runs.
    const HRESULT result = T_CBaseFilter::Stop();
    T_CAutoLock receiving(&receiveLock_);
    if (streaming_) StopStreaming();
    streaming_ = false;
    return result;
}

// Receive holds receiveLock_ for its whole run. With no connected output, the sample is accepted
// and dropped. If Transform returns S_FALSE, delivery is skipped and S_OK is returned.
HRESULT T_CTransformFilter::Receive(IMediaSample* sample) {
    T_CAutoLock receiving(&receiveLock_);
    if (!output_ || !output_->IsConnected()) return S_OK;
    IMediaSample* out = nullptr;
    HRESULT result = output_->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(result)) return result;
    result = Transform(sample, out);
    if (result == S_OK) result = output_->Deliver(out);
    out->Release();
    return result == S_FALSE ? S_OK : result;
}

HRESULT T_CTransformFilter::EndOfStream() {
    return output_ && output_->IsConnected() ? output_->DeliverEndOfStream() : S_OK;
}
