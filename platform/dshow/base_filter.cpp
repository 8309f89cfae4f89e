// The base filter and its pins.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/ole32.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/enumerator.h"
#include "platform/dshow/media_samples.h"

namespace {

// Copies at most 127 characters and always writes a terminator, so the result fits the
// 128-character name arrays of FILTER_INFO and PIN_INFO; a 200-character name keeps its first 127,
// with out[127] set to 0.
void CopyName(WCHAR* out, const std::u16string& name) {
    const size_t n = std::min<size_t>(name.size(), 127);
    std::copy(name.begin(), name.begin() + n, out);
    out[n] = 0;
}

}  // namespace

T_CBaseFilter::T_CBaseFilter(const char* objectName, T_CCritSec* lock, REFCLSID clsid)
    : T_CUnknown(objectName), filterLock_(lock), clsid_(clsid) {}

// Drops the reference SetSyncSource took on the clock.
T_CBaseFilter::~T_CBaseFilter() {
    if (clock_) clock_->Release();
}

HRESULT T_CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    // IMediaFilter and IPersist are bases of IBaseFilter, so one pointer answers all four; any
    // other interface goes to T_CUnknown.
    if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    return T_CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT T_CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

HRESULT T_CBaseFilter::Stop() {
    T_CAutoLock lock(filterLock_);
    HRESULT result = S_OK;
    // Pins are deactivated from Paused or Running alike; each connected pin is told even after one
    // fails, and the first failure is the one returned.
    if (state_ != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            T_CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT inactive = pin->Inactive();
                if (FAILED(inactive) && SUCCEEDED(result)) result = inactive;
            }
        }
    }
    // The filter is marked stopped whatever the pins answered.
    state_ = State_Stopped;
    return result;
}

HRESULT T_CBaseFilter::Pause() {
    T_CAutoLock lock(filterLock_);
    // Pins are activated only on leaving Stopped, so Pause from Running just changes the state.
    if (state_ == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            T_CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT active = pin->Active();
                // The first pin that fails to activate ends the call with its code, and state_
                // keeps its old value.
                if (FAILED(active)) return active;
            }
        }
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT T_CBaseFilter::Run(REFERENCE_TIME start) {
    T_CAutoLock lock(filterLock_);
    // Recorded before any transition, even if the pause below fails.
    start_ = start;
    // Run from Stopped passes through Pause so the pins get activated; from Paused they already
    // are.
    if (state_ == State_Stopped) {
        const HRESULT paused = Pause();
        if (FAILED(paused)) return paused;
    }
    state_ = State_Running;
    return S_OK;
}

HRESULT T_CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT T_CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    T_CAutoLock lock(filterLock_);
    // AddRef before Release keeps the clock alive when the clock already held is set again.
    if (clock) clock->AddRef();
    if (clock_) clock_->Release();
    clock_ = clock;
    return S_OK;
}

HRESULT T_CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    T_CAutoLock lock(filterLock_);
    *clock = clock_;
    // The caller gets its own reference; with no clock it gets null and still S_OK.
    if (clock_) clock_->AddRef();
    return S_OK;
}

HRESULT T_CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    std::vector<IPin*> list;
    // Null pins from GetPin are left out, so the enumerator may hold fewer pins than GetPinCount.
    for (int i = 0; i < GetPinCount(); ++i)
        if (T_CBasePin* pin = GetPin(i)) list.push_back(pin);
    return T_CEnumPins::Create("T_CEnumPins", std::move(list), pins);
}

HRESULT T_CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    *pin = nullptr;
    for (int i = 0; i < GetPinCount(); ++i) {
        T_CBasePin* candidate = GetPin(i);
        // Whole-name, exact match; QueryId hands out the same name, so the id QueryId gives finds
        // its pin here.
        if (candidate && candidate->Name() == std::u16string(id))
            return GetInterface(static_cast<IPin*>(candidate), reinterpret_cast<void**>(pin));
    }
    return VFW_E_NOT_FOUND;
}

HRESULT T_CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    CopyName(info->achName, name_);
    info->pGraph = graph_;
    // The caller receives a reference on the graph and must release it, though the filter keeps
    // none itself.
    if (graph_) graph_->AddRef();
    return S_OK;
}

HRESULT T_CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    T_CAutoLock lock(filterLock_);
    graph_ = graph;
    sink_ = nullptr;
    if (graph) {
        // The sink is the graph itself: not referenced, as the graph is not.
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink_))))
            sink_->Release();
        else
            sink_ = nullptr;
    }
    // A null name is stored as empty.
    name_ = name ? std::u16string(name) : std::u16string();
    return S_OK;
}

HRESULT T_CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    // Without a graph, or when the graph lacks IMediaEventSink, sink_ is null and the call returns
    // E_NOTIMPL.
    IMediaEventSink* sink = sink_;
    return sink ? sink->Notify(code, param1, param2) : E_NOTIMPL;
}

T_CBasePin::T_CBasePin(const char*, T_CBaseFilter* filter, T_CCritSec* lock, LPCWSTR name,
                       PIN_DIRECTION direction)
    : filter_(filter), pinLock_(lock), name_(name ? name : u""), direction_(direction) {}

T_CBasePin::~T_CBasePin() {
    // Releases the reference AttemptConnection or ReceiveConnection took on the peer.
    if (connected_) connected_->Release();
}

HRESULT T_CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    // A pin answers only IUnknown and IPin here and passes nothing on; for any other interface the
    // out pointer is set to null.
    if (iid == IID_IUnknown || iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT T_CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    // A peer that cannot report its direction is refused with E_FAIL; two pins of the same
    // direction, e.g. two outputs, get VFW_E_INVALID_DIRECTION.
    if (FAILED(pin->QueryDirection(&other))) return E_FAIL;
    return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT T_CBasePin::GetMediaType(int position, T_CMediaType*) {
    // The base pin offers no types: position 0 already ends EnumMediaTypes, so AgreeMediaType
    // relies on the peer's list.
    return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT T_CBasePin::SetMediaType(const T_CMediaType* type) {
    // Stores a copy as the connection's type, which ConnectionMediaType and CurrentMediaType
    // report.
    mediaType_ = *type;
    return S_OK;
}

// Every attempt checks the other pin afresh: a failed attempt breaks the connection, which drops what
// the check took (an output pin's IMemInputPin of the other pin).
HRESULT T_CBasePin::AttemptConnection(IPin* receivePin, const T_CMediaType& type) {
    HRESULT checked = CheckConnect(receivePin);
    // Only exactly S_OK accepts; S_FALSE or any other code from CheckMediaType rejects the type.
    if (SUCCEEDED(checked) && CheckMediaType(&type) != S_OK) checked = VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(checked)) {
        BreakConnect();
        return checked;
    }
    // The peer is recorded and referenced before ReceiveConnection, so SetMediaType and
    // CompleteConnect see this pin as connected.
    connected_ = receivePin;
    connected_->AddRef();
    HRESULT result = SetMediaType(&type);
    if (SUCCEEDED(result)) {
        result = receivePin->ReceiveConnection(this, &type);
        if (SUCCEEDED(result)) {
            result = CompleteConnect(receivePin);
            if (SUCCEEDED(result)) return S_OK;
            // The peer has already accepted, so it is told to drop the connection when this side's
            // CompleteConnect fails.
            receivePin->Disconnect();
        }
    }
    // Undoes the steps: derived state first, then the peer reference and the type, leaving the pin
    // as it was before the attempt.
    BreakConnect();
    connected_->Release();
    connected_ = nullptr;
    mediaType_.Clear();
    return FAILED(result) ? result : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT T_CBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* type = nullptr;
    // Next returns S_FALSE once the list runs out, which ends the loop.
    while (types->Next(1, &type, nullptr) == S_OK) {
        T_CMediaType candidate(*type);
        // The enumerator's type is freed at once; the candidate holds its own copy.
        DeleteMediaType(type);
        // A partial type filters the list: only candidates that match it are tried.
        if (partial && !candidate.MatchesPartial(*partial)) continue;
        const HRESULT result = AttemptConnection(receivePin, candidate);
        if (SUCCEEDED(result)) return S_OK;
        // With no candidate tried the result stays VFW_E_NO_ACCEPTABLE_TYPES; otherwise the last
        // attempt's failure is returned.
        last = result;
    }
    return last;
}

HRESULT T_CBasePin::AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial) {
    // Only a type with major type, subtype and format type all set is tried directly; a partial
    // with just the major type set falls through to enumeration, where it filters the candidates.
    if (partial && partial->majortype != GUID_NULL && partial->subtype != GUID_NULL &&
        partial->formattype != GUID_NULL)
        return AttemptConnection(receivePin, T_CMediaType(*partial));
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    // The receiving pin's types are tried before this pin's own, and a source whose enumeration
    // fails is skipped.
    for (IPin* source : {receivePin, static_cast<IPin*>(this)}) {
        IEnumMediaTypes* types = nullptr;
        if (FAILED(source->EnumMediaTypes(&types))) continue;
        result = TryMediaTypes(receivePin, partial, types);
        types->Release();
        if (SUCCEEDED(result)) return S_OK;
    }
    // The failure of the last list tried, or VFW_E_NO_ACCEPTABLE_TYPES when neither pin could
    // enumerate.
    return result;
}

HRESULT T_CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin) return E_POINTER;
    // The pin lock is held through the whole negotiation, including the peer's ReceiveConnection.
    T_CAutoLock lock(pinLock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    // Connections change only while the owning filter is stopped.
    if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
    return AgreeMediaType(receivePin, type);
}

// The passive side: the connecting pin has chosen the type, and this pin only checks and takes it,
// without calling back.
HRESULT T_CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    T_CAutoLock lock(pinLock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT result = CheckConnect(connector);
    if (FAILED(result)) {
        BreakConnect();
        return result;
    }
    const T_CMediaType offered(*type);
    // Same exact-S_OK rule as AttemptConnection.
    if (CheckMediaType(&offered) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    connected_ = connector;
    connected_->AddRef();
    result = SetMediaType(&offered);
    if (SUCCEEDED(result)) result = CompleteConnect(connector);
    // On failure the pin returns to unconnected, and BreakConnect undoes what CheckConnect or
    // CompleteConnect set up.
    if (FAILED(result)) {
        connected_->Release();
        connected_ = nullptr;
        mediaType_.Clear();
        BreakConnect();
    }
    return result;
}

HRESULT T_CBasePin::Disconnect() {
    T_CAutoLock lock(pinLock_);
    if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
    // S_FALSE tells the caller there was nothing to break.
    if (!connected_) return S_FALSE;
    // BreakConnect runs while connected_ is still set, so derived pins can still reach the peer.
    BreakConnect();
    connected_->Release();
    connected_ = nullptr;
    mediaType_.Clear();
    return S_OK;
}

HRESULT T_CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    T_CAutoLock lock(pinLock_);
    *pin = connected_;
    if (!connected_) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
}

HRESULT T_CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    T_CAutoLock lock(pinLock_);
    if (!connected_) {
        *type = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &mediaType_);
}

HRESULT T_CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = filter_;
    // The caller receives a reference on the filter in pFilter and must release it.
    filter_->AddRef();
    info->dir = direction_;
    CopyName(info->achName, name_);
    return S_OK;
}

HRESULT T_CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT T_CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((name_.size() + 1) * sizeof(WCHAR)));
    if (!*id) return E_OUTOFMEMORY;
    std::copy(name_.begin(), name_.end(), *id);
    (*id)[name_.size()] = 0;
    return S_OK;
}

HRESULT T_CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    const T_CMediaType offered(*type);
    // Any rejection, whatever its code, is reported as S_FALSE.
    return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

HRESULT T_CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    std::vector<T_CMediaType> list;
    // At most 64 types are gathered; the first position that does not give S_OK ends the list.
    for (int i = 0; i < 64; ++i) {
        T_CMediaType type;
        if (GetMediaType(i, &type) != S_OK) break;
        list.push_back(type);
    }
    return T_CEnumMediaTypes::Create("T_CEnumMediaTypes", std::move(list), types);
}

HRESULT T_CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Only recorded; CurrentStartTime reports the start.
    segmentStart_ = start;
    segmentStop_ = stop;
    segmentRate_ = rate;
    return S_OK;
}

T_CBaseOutputPin::T_CBaseOutputPin(const char* objectName, T_CBaseFilter* filter, T_CCritSec* lock,
                                   LPCWSTR name)
    : T_CBasePin(objectName, filter, lock, name, PINDIR_OUTPUT) {}

HRESULT T_CBaseOutputPin::CheckConnect(IPin* pin) {
    const HRESULT result = T_CBasePin::CheckConnect(pin);
    if (FAILED(result)) return result;
    // Beyond the direction check, the peer must expose IMemInputPin; that reference is kept in
    // inputPin_ until BreakConnect.
    if (FAILED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&inputPin_)))) {
        // Reset so BreakConnect, which AttemptConnection calls next, finds nothing to release.
        inputPin_ = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT T_CBaseOutputPin::BreakConnect() {
    // The allocator is decommitted and released, then the peer's IMemInputPin reference taken in
    // CheckConnect.
    if (allocator_) {
        allocator_->Decommit();
        allocator_->Release();
        allocator_ = nullptr;
    }
    if (inputPin_) inputPin_->Release();
    inputPin_ = nullptr;
    return S_OK;
}

HRESULT T_CBaseOutputPin::CompleteConnect(IPin*) {
    // The allocator chosen is stored in allocator_, which Active, Inactive and GetDeliveryBuffer
    // use.
    return DecideAllocator(inputPin_, &allocator_);
}

HRESULT T_CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES request{};
    // The result is ignored; T_CBaseInputPin answers E_NOTIMPL and leaves the request all zero.
    pin->GetAllocatorRequirements(&request);
    // An alignment of 0 is raised to 1, so DecideBufferSize always sees an alignment of at least
    // 1.
    if (request.cbAlign == 0) request.cbAlign = 1;
    // The input pin's allocator comes first; only if it cannot be sized or the input pin refuses
    // it does the pin make one of its own.
    if (SUCCEEDED(pin->GetAllocator(allocator))) {
        if (SUCCEEDED(DecideBufferSize(*allocator, &request)) &&
            SUCCEEDED(pin->NotifyAllocator(*allocator, FALSE)))
            return S_OK;
        (*allocator)->Release();
        *allocator = nullptr;
    }
    // The nothrow allocation turns out-of-memory into E_OUTOFMEMORY rather than an exception.
    auto* own = new (std::nothrow) T_CMemAllocator();
    if (!own) return E_OUTOFMEMORY;
    own->QueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
    HRESULT result = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(result)) result = pin->NotifyAllocator(*allocator, FALSE);
    // On failure *allocator is left null, so allocator_ stays null after CompleteConnect.
    if (FAILED(result)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return result;
}

HRESULT T_CBaseOutputPin::Active() {
    // Without an allocator, Pause fails for a connected output pin with VFW_E_NO_ALLOCATOR.
    return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT T_CBaseOutputPin::Inactive() {
    return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT T_CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                            REFERENCE_TIME* stop, DWORD flags) {
    // Buffers come from the allocator chosen in DecideAllocator and committed by Active when the
    // filter leaves Stopped.
    return allocator_ ? allocator_->GetBuffer(sample, start, stop, flags) : VFW_E_NO_ALLOCATOR;
}

HRESULT T_CBaseOutputPin::Deliver(IMediaSample* sample) {
    // Samples go to the peer's IMemInputPin; end of stream and flushes below go through its IPin
    // instead.
    return inputPin_ ? inputPin_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT T_CBaseOutputPin::DeliverEndOfStream() {
    return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT T_CBaseOutputPin::DeliverBeginFlush() {
    return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT T_CBaseOutputPin::DeliverEndFlush() {
    return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED;
}

T_CBaseInputPin::T_CBaseInputPin(const char* objectName, T_CBaseFilter* filter, T_CCritSec* lock,
                                 LPCWSTR name)
    : T_CBasePin(objectName, filter, lock, name, PINDIR_INPUT) {}

T_CBaseInputPin::~T_CBaseInputPin() {
    // Drops the allocator reference from GetAllocator or NotifyAllocator.
    if (allocator_) allocator_->Release();
}

HRESULT T_CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    // IMemInputPin is answered here and the rest as for any pin; both interfaces share the
    // filter's reference count.
    if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
    return T_CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT T_CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    T_CAutoLock lock(pinLock_);
    // Made on the first request and kept, so later calls return the same allocator.
    if (!allocator_) {
        auto* own = new (std::nothrow) T_CMemAllocator();
        if (!own) return E_OUTOFMEMORY;
        own->QueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&allocator_));
    }
    *allocator = allocator_;
    // The caller gets its own reference besides the one the pin keeps.
    allocator_->AddRef();
    return S_OK;
}

HRESULT T_CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator) return E_POINTER;
    T_CAutoLock lock(pinLock_);
    // AddRef before Release keeps the allocator alive when the one already held is notified again.
    allocator->AddRef();
    if (allocator_) allocator_->Release();
    allocator_ = allocator;
    readOnly_ = readOnly != 0;
    return S_OK;
}

HRESULT T_CBaseInputPin::CheckStreaming() {
    // Checked in order: not connected, then stopped, then flushing; only flushing gives a success
    // code, S_FALSE.
    if (!connected_) return VFW_E_NOT_CONNECTED;
    if (filter_->IsStopped()) return VFW_E_WRONG_STATE;
    if (flushing_) return S_FALSE;
    return S_OK;
}

HRESULT T_CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    const HRESULT streaming = CheckStreaming();
    // Any result other than S_OK, including S_FALSE while flushing, is returned without reading
    // the sample.
    if (streaming != S_OK) return streaming;
    IMediaSample2* sample2 = nullptr;
    // Reset on every call, so nothing from the previous sample remains.
    sampleProps_ = AM_SAMPLE2_PROPERTIES{};
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        // With IMediaSample2 the sample fills the properties itself.
        sample2->GetProperties(sizeof sampleProps_, reinterpret_cast<BYTE*>(&sampleProps_));
        sample2->Release();
    } else {
        // Without it the properties are built from IMediaSample calls, with cbData giving the full
        // structure size.
        sampleProps_.cbData = sizeof sampleProps_;
        sampleProps_.lActual = sample->GetActualDataLength();
        sample->GetPointer(&sampleProps_.pbBuffer);
        sampleProps_.cbBuffer = sample->GetSize();
        // Both time flags are set whenever GetTime answers anything but VFW_E_NOT_FOUND.
        if (sample->GetTime(&sampleProps_.tStart, &sampleProps_.tStop) != VFW_E_NOT_FOUND)
            sampleProps_.dwSampleFlags |= AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
        sampleProps_.dwStreamId = AM_STREAM_MEDIA;
    }
    return S_OK;
}

HRESULT T_CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) return E_POINTER;
    *processed = 0;
    HRESULT result = S_OK;
    while (*processed < count && (result = Receive(samples[*processed])) == S_OK) ++*processed;
    return result;
}

HRESULT T_CBaseInputPin::BeginFlush() {
    // Read by CheckStreaming, so Receive answers S_FALSE until EndFlush or Inactive.
    flushing_ = true;
    return S_OK;
}

HRESULT T_CBaseInputPin::EndFlush() {
    flushing_ = false;
    return S_OK;
}

HRESULT T_CBaseInputPin::BreakConnect() {
    // Drops the allocator whether the pin made it or was notified of it.
    if (allocator_) {
        allocator_->Decommit();
        allocator_->Release();
        allocator_ = nullptr;
    }
    return S_OK;
}

HRESULT T_CBaseInputPin::Inactive() {
    // Stopping ends any flush; with no allocator there is nothing to decommit, so unlike an output
    // pin this gives S_OK.
    flushing_ = false;
    return allocator_ ? allocator_->Decommit() : S_OK;
}
