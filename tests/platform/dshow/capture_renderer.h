// A test renderer that keeps every sample it is given (bytes and times), for the sub-types it is told
// to take; samples arrive on the source's streaming thread, so everything it keeps is read under its lock.
#pragma once

#include <mutex>
#include <vector>

#include "platform/dshow/base_renderer.h"
#include "platform/dshow/video_types.h"

// One kept sample: the bytes copied out of the media sample and its start and stop times, both 0
// until GetTime writes them.
struct CapturedSample {
    std::vector<BYTE> bytes;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
};

class CaptureRenderer : public T_CBaseRenderer {
  public:
    CaptureRenderer(const GUID& major, std::vector<GUID> subtypes)
        : T_CBaseRenderer(GUID_NULL, "CaptureRenderer"), major_(major), subtypes_(std::move(subtypes)) {}
    // Matches the major type exactly and then accepts any subtype in the list; an empty list
    // rejects every type.
    HRESULT CheckMediaType(const T_CMediaType* type) override {
        if (type->majortype != major_) return E_FAIL;
        for (const GUID& subtype : subtypes_)
            if (type->subtype == subtype) return S_OK;
        return E_FAIL;
    }
    HRESULT SetMediaType(const T_CMediaType* type) override {
        std::lock_guard<std::mutex> guard(lock_);
        connected_ = *type;
        return S_OK;
    }
    // The copy is made before the lock is taken, so readers on other threads are held up only for
    // the push_back.
    HRESULT DoRenderSample(IMediaSample* sample) override {
        CapturedSample kept;
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        kept.bytes.assign(bytes, bytes + sample->GetActualDataLength());
        sample->GetTime(&kept.start, &kept.stop);
        std::lock_guard<std::mutex> guard(lock_);
        samples_.push_back(std::move(kept));
        return S_OK;
    }
    // Only counts flushes; samples kept before a flush stay.
    void BeginFlush() override {
        std::lock_guard<std::mutex> guard(lock_);
        flushes_++;
    }
    void EndOfStream() override {
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
    }

    // Returns a copy, so the caller can read it while streaming goes on.
    std::vector<CapturedSample> Samples() {
        std::lock_guard<std::mutex> guard(lock_);
        return samples_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return samples_.size();
    }
    // Resets the samples and the end flag but keeps the flush count and the connected type.
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        samples_.clear();
        ended_ = false;
    }
    bool Ended() {
        std::lock_guard<std::mutex> guard(lock_);
        return ended_;
    }
    int Flushes() {
        std::lock_guard<std::mutex> guard(lock_);
        return flushes_;
    }
    T_CMediaType Connected() {
        std::lock_guard<std::mutex> guard(lock_);
        return connected_;
    }

  private:
    GUID major_;
    std::vector<GUID> subtypes_;
    std::mutex lock_;
    T_CMediaType connected_;
    std::vector<CapturedSample> samples_;
    bool ended_ = false;
    int flushes_ = 0;
};
