// The in-place and the copying transform filters, each with one input and one output pin.
#pragma once

#include "platform/dshow/base_filter.h"

// Declared ahead because both in-place pins hold a pointer to the filter, which is defined after
// them.
class T_CTransInPlaceFilter;

class T_CTransInPlaceInputPin : public T_CBaseInputPin {
  public:
    T_CTransInPlaceInputPin(const char* objectName, T_CTransInPlaceFilter* filter, LPCWSTR name);
    HRESULT CheckMediaType(const T_CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  protected:
    // Back-pointer to the filter passed to the constructor. It is protected, unlike the output
    // pin's, so subclasses of this pin can reach it.
    T_CTransInPlaceFilter* transform_;
};

class T_CTransInPlaceOutputPin : public T_CBaseOutputPin {
  public:
    T_CTransInPlaceOutputPin(const char* objectName, T_CTransInPlaceFilter* filter, LPCWSTR name);
    HRESULT CheckMediaType(const T_CMediaType* type) override;
    HRESULT GetMediaType(int position, T_CMediaType* type) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  private:
    // Back-pointer to the filter given at construction; it is private, so only this class's own
    // members use it.
    T_CTransInPlaceFilter* transform_;
};

// Passes each sample on after Transform changed it in place.
class T_CTransInPlaceFilter : public T_CBaseFilter {
  public:
    T_CTransInPlaceFilter(const char* objectName, REFCLSID clsid);
    // Fixed at two, matching the input_ and output_ pins.
    int GetPinCount() override { return 2; }
    T_CBasePin* GetPin(int n) override;
    // Pure virtual: each subclass decides which input types it accepts. Unlike the copying
    // filter's hook, this one takes a plain AM_MEDIA_TYPE rather than a T_CMediaType.
    virtual HRESULT CheckInputType(const AM_MEDIA_TYPE* type) = 0;
    // Pure virtual hook that changes the sample's own buffer; there is no separate output sample
    // to fill.
    virtual HRESULT Transform(IMediaSample* sample) = 0;
    // Transform, then deliver downstream when the output is connected.
    virtual HRESULT Receive(IMediaSample* sample);
    T_CTransInPlaceInputPin* InputPin() { return input_; }
    T_CTransInPlaceOutputPin* OutputPin() { return output_; }
    // Returns filterCritSec_; receiveLock_ is a separate lock with no accessor.
    T_CCritSec& InputLock() { return filterCritSec_; }

  protected:
    // Protected, so outside code cannot delete the filter directly; only this class and its
    // subclasses can run the destructor.
    ~T_CTransInPlaceFilter() override;
    // Copies a sample into a buffer of the output's allocator; null on failure.
    IMediaSample* Copy(IMediaSample* source);
    T_CCritSec filterCritSec_;
    T_CCritSec receiveLock_;
    // Both pins start null, and InputPin and OutputPin return whatever is stored, so callers can
    // see null until the pins are set.
    T_CTransInPlaceInputPin* input_ = nullptr;
    T_CTransInPlaceOutputPin* output_ = nullptr;
};

class T_CTransformFilter;

class T_CTransformInputPin : public T_CBaseInputPin {
  public:
    T_CTransformInputPin(const char* objectName, T_CTransformFilter* filter, LPCWSTR name);
    HRESULT CheckMediaType(const T_CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

  private:
    T_CTransformFilter* transform_;
};

class T_CTransformOutputPin : public T_CBaseOutputPin {
  public:
    T_CTransformOutputPin(const char* objectName, T_CTransformFilter* filter, LPCWSTR name);
    HRESULT CheckMediaType(const T_CMediaType* type) override;
    HRESULT GetMediaType(int position, T_CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  protected:
    T_CTransformFilter* transform_;
};

// Copies each input sample into an output sample through Transform(input, output).
class T_CTransformFilter : public T_CBaseFilter {
  public:
    T_CTransformFilter(const char* objectName, REFCLSID clsid);
    int GetPinCount() override { return 2; }
    T_CBasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    // Subclasses decide which input types they accept, and through CheckTransform whether a given
    // input and output pair works together.
    virtual HRESULT CheckInputType(const T_CMediaType* type) = 0;
    virtual HRESULT CheckTransform(const T_CMediaType* in, const T_CMediaType* out) = 0;
    // Enumerates by position the output types the subclass offers.
    virtual HRESULT GetMediaType(int position, T_CMediaType* type) = 0;
    // The subclass fills request with the buffer count and size it wants from the output
    // allocator.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // Reads in and writes the result into out, a separate sample, unlike the in-place filter's
    // single-sample Transform.
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
    // These default hooks do nothing and succeed; override them for work tied to the start or end
    // of streaming.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    T_CTransformInputPin* InputPin() { return input_; }
    T_CTransformOutputPin* OutputPin() { return output_; }
    T_CCritSec& InputLock() { return filterCritSec_; }

  protected:
    ~T_CTransformFilter() override;
    T_CCritSec filterCritSec_;
    T_CCritSec receiveLock_;
    T_CTransformInputPin* input_ = nullptr;
    T_CTransformOutputPin* output_ = nullptr;
    bool streaming_ = false;
};
