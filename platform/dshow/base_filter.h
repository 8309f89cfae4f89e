// The base filter and its pins: output pins deliver through the connected input pin's IMemInputPin.
#pragma once

#include <atomic>
#include <string>

#include "platform/dshow/base_unknown.h"
#include "platform/dshow/critical_section.h"
#include "platform/dshow/media_type.h"

class T_CBasePin;

// Keeps filter state, clock and graph membership, and walks the pins a derived filter supplies
// through GetPinCount and GetPin; the pins' reference counts are the filter's own.
class T_CBaseFilter : public IBaseFilter, public T_CUnknown {
  public:
    T_CBaseFilter(const char* objectName, T_CCritSec* lock, REFCLSID clsid);
    T_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    // Derived filters supply their pin count and pins; GetPin may return null, which EnumPins,
    // FindPin, Stop and Pause skip.
    virtual int GetPinCount() = 0;
    virtual T_CBasePin* GetPin(int n) = 0;
    // Sends an event to the graph's event sink (nothing outside a graph).
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
    // Pins read this to refuse connection changes unless stopped, and input pins read it in
    // CheckStreaming.
    bool IsStopped() const { return state_ == State_Stopped; }
    FILTER_STATE State() const { return state_; }
    IFilterGraph* Graph() const { return graph_; }

  protected:
    ~T_CBaseFilter() override;
    // Taken by the state calls, SetSyncSource, GetSyncSource and JoinFilterGraph; the filter never
    // deletes it.
    T_CCritSec* filterLock_;
    // Changed under the filter lock; atomic because streaming threads read it without the lock.
    std::atomic<FILTER_STATE> state_{State_Stopped};
    // Stream start time from the last Run.
    REFERENCE_TIME start_ = 0;

  private:
    CLSID clsid_;
    // Held with a reference, dropped when replaced and in the destructor.
    IReferenceClock* clock_ = nullptr;
    IFilterGraph* graph_ = nullptr;  // not referenced: the graph holds the filter
    // Null outside a graph or when the graph lacks IMediaEventSink.
    IMediaEventSink* sink_ = nullptr;
    // Set by JoinFilterGraph; QueryFilterInfo reports at most its first 127 characters.
    std::u16string name_;
};

// The connection handshake shared by input and output pins: Connect negotiates a type and calls
// the peer's ReceiveConnection, and the virtual hooks below let derived pins check, finish and
// undo a connection.
class T_CBasePin : public IPin {
  public:
    T_CBasePin(const char* objectName, T_CBaseFilter* filter, T_CCritSec* lock, LPCWSTR name,
               PIN_DIRECTION direction);
    virtual ~T_CBasePin();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return NonDelegatingQueryInterface(iid, object);
    }
    // A pin lives as long as its filter, since its count is the filter's count.
    ULONG STDMETHODCALLTYPE AddRef() override { return filter_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return filter_->Release(); }
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);

    HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryId(LPWSTR* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // 0 (S_OK) when the type is acceptable, anything else when not.
    virtual HRESULT CheckMediaType(const T_CMediaType* type) = 0;
    // The pin's preferred types: E_INVALIDARG below 0, VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, T_CMediaType* type);
    virtual HRESULT SetMediaType(const T_CMediaType* type);
    // Hooks in connection order: CheckConnect vets the peer, SetMediaType stores the type,
    // CompleteConnect finishes; BreakConnect undoes them on failure or disconnect.
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect() { return S_OK; }
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    // Called by the filter for connected pins: Active on leaving Stopped, Inactive on Stop.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }

    bool IsConnected() const { return connected_ != nullptr; }
    IPin* GetConnected() const { return connected_; }
    const T_CMediaType& CurrentMediaType() const { return mediaType_; }
    REFERENCE_TIME CurrentStartTime() const { return segmentStart_; }
    T_CBaseFilter* Filter() const { return filter_; }
    PIN_DIRECTION Direction() const { return direction_; }
    const std::u16string& Name() const { return name_; }

  protected:
    HRESULT AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial);
    HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);
    HRESULT AttemptConnection(IPin* receivePin, const T_CMediaType& type);

    T_CBaseFilter* filter_;
    T_CCritSec* pinLock_;
    // Referenced while connected; null means unconnected.
    IPin* connected_ = nullptr;
    // Cleared on disconnect or a failed connection.
    T_CMediaType mediaType_;
    // Recorded by NewSegment.
    REFERENCE_TIME segmentStart_ = 0;
    REFERENCE_TIME segmentStop_ = 0;
    double segmentRate_ = 1.0;

  private:
    std::u16string name_;
    PIN_DIRECTION direction_;
};

// Sends samples downstream: CheckConnect takes the peer's IMemInputPin and CompleteConnect settles
// an allocator through DecideAllocator.
class T_CBaseOutputPin : public T_CBasePin {
  public:
    T_CBaseOutputPin(const char* objectName, T_CBaseFilter* filter, T_CCritSec* lock, LPCWSTR name);
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    // An output pin refuses these stream calls from upstream; its Deliver methods pass them
    // downstream instead.
    HRESULT EndOfStream() override { return E_FAIL; }
    HRESULT BeginFlush() override { return E_FAIL; }
    HRESULT EndFlush() override { return E_FAIL; }

    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
    // Derived pins set buffer counts and sizes on the allocator; the request holds the input pin's
    // needs, with an alignment of at least 1.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                              DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    IMemAllocator* Allocator() const { return allocator_; }

  protected:
    // The peer's IMemInputPin, referenced from CheckConnect to BreakConnect.
    IMemInputPin* inputPin_ = nullptr;
    // Chosen on connection and referenced until BreakConnect.
    IMemAllocator* allocator_ = nullptr;
};

// Receives samples through IMemInputPin; QueryInterface, AddRef and Release are declared again so
// both bases resolve to the same handling.
class T_CBaseInputPin : public T_CBasePin, public IMemInputPin {
  public:
    T_CBaseInputPin(const char* objectName, T_CBaseFilter* filter, T_CCritSec* lock, LPCWSTR name);
    ~T_CBaseInputPin() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return NonDelegatingQueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return filter_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return filter_->Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    // E_NOTIMPL leaves the output pin's request all zero apart from an alignment of 1.
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Checks that the pin may stream and notes the sample's properties; derived pins then process it.
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    HRESULT ReceiveCanBlock() override { return S_OK; }
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;

    IMemAllocator* PinAllocator() const { return allocator_; }
    const AM_SAMPLE2_PROPERTIES& SampleProps() const { return sampleProps_; }

  protected:
    HRESULT CheckStreaming();
    // Made by GetAllocator or set by NotifyAllocator; referenced until BreakConnect or
    // destruction.
    IMemAllocator* allocator_ = nullptr;
    // The read-only flag from the last NotifyAllocator.
    bool readOnly_ = false;
    // Set from BeginFlush until EndFlush or Inactive.
    bool flushing_ = false;
    // Properties of the last sample Receive accepted.
    AM_SAMPLE2_PROPERTIES sampleProps_{};
};
