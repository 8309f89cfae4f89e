// Media samples and the allocators that hand them out.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/ole32.h"
#include "platform/dshow/media_samples.h"
#include "platform/dshow/media_type.h"

T_CMediaSample::T_CMediaSample(T_CBaseAllocator* allocator, BYTE* buffer, long size)
    : allocator_(allocator), buffer_(buffer), size_(size) {}

// The sample owns the media type copy made by SetMediaType, so that copy is released here along
// with the sample.
T_CMediaSample::~T_CMediaSample() {
    DeleteMediaType(mediaType_);
}

HRESULT T_CMediaSample::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaSample || iid == IID_IMediaSample2)
        return GetInterface(static_cast<IMediaSample2*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

// At zero the sample is not deleted but handed back through ReleaseBuffer to its allocator's free
// list. Samples are deleted only by DeleteSamples. The count starts at 0, and GetBuffer adds the
// first reference.
ULONG T_CMediaSample::Release() {
    const long left = --references_;
    if (left == 0) allocator_->ReleaseBuffer(this);
    return static_cast<ULONG>(left);
}

// GetBuffer calls this before each lend, so a new holder never sees the times, flags, length or
// type left by the last one. The buffer pointer and size stay.
void T_CMediaSample::Reset() {
    actual_ = 0;
    start_ = stop_ = 0;
    flags_ = 0;
    streamId_ = AM_STREAM_MEDIA;
    preroll_ = false;
    DeleteMediaType(mediaType_);
    mediaType_ = nullptr;
}

HRESULT T_CMediaSample::GetPointer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
}

// With only a start of 100 set, start is 100 and stop becomes 101. The result is then
// VFW_S_NO_MORE_ITEMS rather than S_OK.
HRESULT T_CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (!start || !stop) return E_POINTER;
    if (!(flags_ & AM_SAMPLE_TIMEVALID)) return VFW_E_NOT_FOUND;
    *start = start_;
    *stop = (flags_ & AM_SAMPLE_STOPVALID) ? stop_ : start_ + 1;
    return (flags_ & AM_SAMPLE_STOPVALID) ? S_OK : VFW_S_NO_MORE_ITEMS;
}

// Both validity flags are cleared first. A null start therefore clears the time entirely, and a
// stop given without a start is ignored.
HRESULT T_CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    flags_ &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    if (start) {
        start_ = *start;
        flags_ |= AM_SAMPLE_TIMEVALID;
        if (stop) {
            stop_ = *stop;
            flags_ |= AM_SAMPLE_STOPVALID;
        }
    }
    return S_OK;
}

HRESULT T_CMediaSample::SetSyncPoint(BOOL sync) {
    flags_ = sync ? (flags_ | AM_SAMPLE_SPLICEPOINT) : (flags_ & ~AM_SAMPLE_SPLICEPOINT);
    return S_OK;
}

HRESULT T_CMediaSample::SetPreroll(BOOL preroll) {
    preroll_ = preroll != 0;
    return S_OK;
}

// The length may equal the buffer size but not exceed it: for a 4096-byte buffer, 4096 is accepted
// and 4097 fails.
HRESULT T_CMediaSample::SetActualDataLength(long length) {
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW_OR_INVALID;
    actual_ = length;
    return S_OK;
}

// The caller gets and owns a fresh copy. S_FALSE with a null result means no type has been set
// since the last Reset.
HRESULT T_CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (!mediaType_) return S_FALSE;
    *type = CreateMediaType(mediaType_);
    return *type ? S_OK : E_OUTOFMEMORY;
}

// The old type is dropped before the new copy is made, so on allocation failure the sample is left
// with no type.
HRESULT T_CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
    DeleteMediaType(mediaType_);
    mediaType_ = nullptr;
    if (!type) return S_OK;
    mediaType_ = CreateMediaType(type);
    return mediaType_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT T_CMediaSample::SetDiscontinuity(BOOL discontinuity) {
    flags_ = discontinuity ? (flags_ | AM_SAMPLE_DATADISCONTINUITY) : (flags_ & ~AM_SAMPLE_DATADISCONTINUITY);
    return S_OK;
}

// At most sizeof(AM_SAMPLE2_PROPERTIES) bytes are written, so a caller with a shorter structure
// gets only its leading fields; cbData records how many were written. pMediaType is the sample's
// own pointer, not a copy.
HRESULT T_CMediaSample::GetProperties(DWORD size, BYTE* properties) {
    if (!properties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    props.cbData = static_cast<DWORD>(std::min<size_t>(size, sizeof props));
    props.dwSampleFlags = flags_;
    props.lActual = actual_;
    props.tStart = start_;
    props.tStop = stop_;
    props.dwStreamId = streamId_;
    props.pMediaType = mediaType_;
    props.pbBuffer = buffer_;
    props.cbBuffer = size_;
    std::memcpy(properties, &props, props.cbData);
    return S_OK;
}

// A shorter input leaves the later fields zero. The actual length is checked before any field
// changes, so a rejected call leaves the sample untouched. Buffer, size and media type are never
// taken from the input.
HRESULT T_CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
    if (!properties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    std::memcpy(&props, properties, std::min<size_t>(size, sizeof props));
    if (props.lActual < 0 || props.lActual > size_) return E_INVALIDARG;
    flags_ = props.dwSampleFlags;
    actual_ = props.lActual;
    start_ = props.tStart;
    stop_ = props.tStop;
    streamId_ = props.dwStreamId;
    return S_OK;
}

T_CBaseAllocator::~T_CBaseAllocator() {
    DeleteSamples();
}

// Deletes every sample the allocator made, whether free or lent, and empties both lists.
void T_CBaseAllocator::DeleteSamples() {
    for (T_CMediaSample* sample : samples_) delete sample;
    samples_.clear();
    free_.clear();
}

HRESULT T_CBaseAllocator::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), object);
    return T_CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Properties change only while decommitted and with every sample back in free_. A zero alignment
// becomes 1; any other must be a power of two, so 16 passes (16 & 15 is 0) and 12 fails (12 & 11
// is 8). Nothing is allocated until Commit.
HRESULT T_CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    if (allocated_ && free_.size() != samples_.size()) return VFW_E_BUFFERS_OUTSTANDING;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0 || request->cbAlign < 0)
        return E_INVALIDARG;
    const long align = request->cbAlign ? request->cbAlign : 1;
    if ((align & (align - 1)) != 0) return VFW_E_BADALIGN;
    properties_ = *request;
    properties_.cbAlign = align;
    *actual = properties_;
    propertiesSet_ = true;
    return S_OK;
}

HRESULT T_CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *props = properties_;
    return S_OK;
}

// Alloc runs only on the first commit or after memory was freed. Committing again after a Decommit
// that left samples out reuses the existing samples.
HRESULT T_CBaseAllocator::Commit() {
    std::lock_guard<std::mutex> guard(lock_);
    if (committed_) return S_OK;
    if (!propertiesSet_) return VFW_E_SIZENOTSET;
    if (!allocated_) {
        const HRESULT result = Alloc();
        if (FAILED(result)) return result;
        allocated_ = true;
    }
    committed_ = true;
    return S_OK;
}

// While samples are still lent, freeing is left to the ReleaseBuffer that returns the last one.
// notify_all wakes every waiting GetBuffer so it sees committed_ false and returns
// VFW_E_NOT_COMMITTED.
HRESULT T_CBaseAllocator::Decommit() {
    std::lock_guard<std::mutex> guard(lock_);
    committed_ = false;
    if (allocated_ && free_.size() == samples_.size()) {
        Free();
        allocated_ = false;
    }
    sampleFree_.notify_all();
    return S_OK;
}

// The times and flags are ignored. The call blocks until a sample is free or the allocator is
// decommitted.
HRESULT T_CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    std::unique_lock<std::mutex> guard(lock_);
    sampleFree_.wait(guard, [this] { return !committed_ || !free_.empty(); });
    if (!committed_) return VFW_E_NOT_COMMITTED;
    // Taking from the back lends the most recently returned sample next.
    T_CMediaSample* taken = free_.back();
    free_.pop_back();
    taken->Reset();
    taken->AddRef();
    NonDelegatingAddRef();  // a lent sample keeps its allocator
    *sample = taken;
    return S_OK;
}

// Reached from a sample's final Release. The inner scope drops lock_ before NonDelegatingRelease
// balances the reference GetBuffer took, so the lock is not held while that reference goes.
HRESULT T_CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(static_cast<T_CMediaSample*>(sample));
        // After a Decommit, the last sample to come back frees the memory here.
        if (!committed_ && allocated_ && free_.size() == samples_.size()) {
            Free();
            allocated_ = false;
        }
        sampleFree_.notify_one();
    }
    NonDelegatingRelease();
    return S_OK;
}

// The base destructor runs after this one and finds both lists already empty.
T_CMemAllocator::~T_CMemAllocator() {
    DeleteSamples();
    FreeBuffer(memory_);
}

BYTE* T_CMemAllocator::BufferFor(long bytes) {
    return new (std::nothrow) BYTE[bytes];
}

void T_CMemAllocator::FreeBuffer(BYTE* buffer) {
    delete[] buffer;
}

// Each slot holds the prefix plus the buffer, rounded up to the alignment in 64-bit arithmetic.
// With cbBuffer 1000, cbPrefix 10 and cbAlign 16, (1010+15)/16*16 gives 1024 per slot, or 3072
// bytes for three buffers. A block over 1 GiB is refused.
HRESULT T_CMemAllocator::Alloc() {
    const long align = properties_.cbAlign;
    const long long each =
        (static_cast<long long>(properties_.cbBuffer) + properties_.cbPrefix + align - 1) / align * align;
    const long long total = each * properties_.cBuffers;
    if (total > (1LL << 30)) return E_OUTOFMEMORY;
    DeleteSamples();
    FreeBuffer(memory_);
    memory_ = BufferFor(static_cast<long>(total));
    if (!memory_) return E_OUTOFMEMORY;
    for (long i = 0; i < properties_.cBuffers; ++i) {
        // Each sample's data starts cbPrefix bytes into its slot and reports cbBuffer as its size,
        // not the rounded slot size.
        auto* sample = new (std::nothrow)
            T_CMediaSample(this, memory_ + i * each + properties_.cbPrefix, properties_.cbBuffer);
        if (!sample) return E_OUTOFMEMORY;
        samples_.push_back(sample);
        free_.push_back(sample);
    }
    return S_OK;
}

// Called under lock_, only once every sample is back in free_, from Decommit or ReleaseBuffer.
void T_CMemAllocator::Free() {
    DeleteSamples();
    FreeBuffer(memory_);
    memory_ = nullptr;
}
