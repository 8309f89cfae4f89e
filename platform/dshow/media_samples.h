// Media samples and the allocators that hand them out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/dshow/base_unknown.h"
#include "platform/dshow/dshow.h"

class T_CBaseAllocator;

// A buffer of an allocator; its last Release hands it back to the allocator.
class T_CMediaSample : public IMediaSample2 {
  public:
    T_CMediaSample(T_CBaseAllocator* allocator, BYTE* buffer, long size);
    virtual ~T_CMediaSample();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT GetPointer(BYTE** buffer) override;
    long GetSize() override { return size_; }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT IsSyncPoint() override { return (flags_ & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL sync) override;
    HRESULT IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL preroll) override;
    long GetActualDataLength() override { return actual_; }
    HRESULT SetActualDataLength(long length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** type) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT IsDiscontinuity() override { return (flags_ & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL discontinuity) override;
    HRESULT GetProperties(DWORD size, BYTE* properties) override;
    HRESULT SetProperties(DWORD size, const BYTE* properties) override;

    // Clears times, flags, length and type for the next use.
    void Reset();
    void SetBuffer(BYTE* buffer, long size) {
        buffer_ = buffer;
        size_ = size;
    }

  private:
    T_CBaseAllocator* allocator_;
    BYTE* buffer_;
    long size_;
    long actual_ = 0;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME stop_ = 0;
    DWORD flags_ = 0;
    DWORD streamId_ = AM_STREAM_MEDIA;
    bool preroll_ = false;
    AM_MEDIA_TYPE* mediaType_ = nullptr;
    std::atomic<long> references_{0};
};

// A pool of samples: GetBuffer waits for a free one while committed.
class T_CBaseAllocator : public IMemAllocator, public T_CUnknown {
  public:
    explicit T_CBaseAllocator(const char* objectName) : T_CUnknown(objectName) {}
    T_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                      DWORD flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

  protected:
    ~T_CBaseAllocator() override;
    // Makes the samples for the current properties (under the allocator's lock).
    virtual HRESULT Alloc() = 0;
    // Frees the samples' memory once they are all back.
    virtual void Free() = 0;
    void DeleteSamples();

    std::mutex lock_;
    std::condition_variable sampleFree_;
    ALLOCATOR_PROPERTIES properties_{};
    bool propertiesSet_ = false;
    bool committed_ = false;
    bool allocated_ = false;
    std::vector<T_CMediaSample*> samples_;
    std::vector<T_CMediaSample*> free_;
};

// Samples carved out of one block of memory.
class T_CMemAllocator : public T_CBaseAllocator {
  public:
    explicit T_CMemAllocator(const char* objectName = "T_CMemAllocator") : T_CBaseAllocator(objectName) {}

  protected:
    ~T_CMemAllocator() override;
    HRESULT Alloc() override;
    void Free() override;
    virtual BYTE* BufferFor(long bytes);
    virtual void FreeBuffer(BYTE* buffer);

  private:
    BYTE* memory_ = nullptr;
};
