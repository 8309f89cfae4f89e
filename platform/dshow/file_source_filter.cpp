// The source filter that RenderFile puts first in a graph: a movie file decoded through FFmpeg's
// libraries (media_file_reader.h), with an output pin for its picture (RGB32, else RGB24, bottom-up rows)
// and one for its sound (16-bit PCM), and IMediaSeeking for its duration and positions.
// While the filter is paused or running a thread of its own decodes and delivers: each frame when the
// stream time of the graph's clock reaches it, sound a lead earlier (the audio renderer writes it ahead
// of its play position), and the first frame of a segment at once (the picture shown while paused), up to
// the end of the file or to a stop position a caller set. With no clock (SetSyncSource(null)) a running
// filter delivers as fast as it decodes. Stop, a seek and the filter's end stop the thread and join it. A
// wait for the clock is a wait of so many milliseconds; on the virtual clock every move of the clock also
// wakes the thread, so that a move made between its reading of the clock and the start of its wait cannot
// make it wait past the time it waits for.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/graph_filters.h"
#include "platform/dshow/media/media_file_reader.h"
#include "platform/dshow/seek_positions.h"
#include "platform/dshow/video_types.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel32.h"

namespace {

constexpr REFERENCE_TIME kSoundLead = 2000000;  // 200 ms
constexpr long kVideoBuffers = 2;
constexpr long kSoundBuffers = 4;
constexpr DWORD kLongestWait = 0x7FFFFFFE;

class SourcePin : public T_CBaseOutputPin {
  public:
    SourcePin(T_CBaseFilter* filter, T_CCritSec* lock, MediaFileReader* reader, bool video)
        : T_CBaseOutputPin(video ? "Video" : "Audio", filter, lock, video ? u"Video" : u"Audio"),
          reader_(reader),
          video_(video) {}
    HRESULT GetMediaType(int position, T_CMediaType* type) override {
        if (position < 0) return E_INVALIDARG;
        if (position >= (video_ ? 2 : 1)) return VFW_S_NO_MORE_ITEMS;
        type->Clear();
        return video_ ? VideoType(position == 0 ? FrameLayout::kRgb32 : FrameLayout::kRgb24, type)
                      : SoundType(type);
    }
    HRESULT CheckMediaType(const T_CMediaType* type) override {
        T_CMediaType offered;
        for (int i = 0; GetMediaType(i, &offered) == S_OK; ++i)
            if (*type == offered) return S_OK;
        return S_FALSE;
    }
    HRESULT SetMediaType(const T_CMediaType* type) override {
        if (video_)
            reader_->SetFrameLayout(type->subtype == MEDIASUBTYPE_RGB24 ? FrameLayout::kRgb24
                                                                        : FrameLayout::kRgb32);
        return T_CBaseOutputPin::SetMediaType(type);
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        const MediaFileInfo& info = reader_->Info();
        const long bytes =
            video_ ? long(reader_->PictureBytes()) : long(kMediaSoundPieceFrames) * 2 * info.channels;
        ALLOCATOR_PROPERTIES want = *request, actual{};
        want.cBuffers = std::max(want.cBuffers, video_ ? kVideoBuffers : kSoundBuffers);
        want.cbBuffer = std::max(want.cbBuffer, bytes);
        if (want.cbAlign <= 0) want.cbAlign = 1;
        const HRESULT result = allocator->SetProperties(&want, &actual);
        if (FAILED(result)) return result;
        return actual.cbBuffer >= bytes ? S_OK : E_FAIL;
    }
    bool IsVideo() const { return video_; }

  private:
    HRESULT VideoType(FrameLayout layout, T_CMediaType* type) const {
        const MediaFileInfo& info = reader_->Info();
        VIDEOINFOHEADER format{};
        format.AvgTimePerFrame = info.frameTime;
        BITMAPINFOHEADER& bitmap = format.bmiHeader;
        bitmap.biSize = sizeof bitmap;
        bitmap.biWidth = info.width;
        bitmap.biHeight = info.height;  // positive: rows bottom-up, as DIBs are
        bitmap.biPlanes = 1;
        bitmap.biBitCount = layout == FrameLayout::kRgb32 ? 32 : 24;
        bitmap.biCompression = BI_RGB;
        bitmap.biSizeImage = DWORD(MediaFileReader::RowBytes(layout, info.width) * info.height);
        type->majortype = MEDIATYPE_Video;
        type->subtype = layout == FrameLayout::kRgb32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
        type->formattype = FORMAT_VideoInfo;
        type->bFixedSizeSamples = TRUE;
        type->lSampleSize = bitmap.biSizeImage;
        return type->SetFormat(&format, sizeof format) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SoundType(T_CMediaType* type) const {
        const MediaFileInfo& info = reader_->Info();
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = WORD(info.channels);
        format.nSamplesPerSec = DWORD(info.sampleRate);
        format.wBitsPerSample = 16;
        format.nBlockAlign = WORD(2 * info.channels);
        format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
        type->majortype = MEDIATYPE_Audio;
        type->subtype = MEDIASUBTYPE_PCM;
        type->formattype = FORMAT_WaveFormatEx;
        type->bFixedSizeSamples = TRUE;
        type->lSampleSize = format.nBlockAlign;
        return type->SetFormat(&format, sizeof format) ? S_OK : E_OUTOFMEMORY;
    }

    MediaFileReader* reader_;
    bool video_;
};

class FileSourceFilter : public T_CBaseFilter, public IMediaSeeking {
  public:
    explicit FileSourceFilter(std::unique_ptr<MediaFileReader> reader)
        : T_CBaseFilter("FileSource", &lock_, GUID_NULL),
          reader_(std::move(reader)),
          wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          stop_(reader_->Info().duration) {
        reader_->SetSoundLead(kSoundLead);
        reader_->ConvertPicturesLater(true);
        if (reader_->Info().hasVideo)
            pins_.push_back(std::make_unique<SourcePin>(this, &lock_, reader_.get(), true));
        if (reader_->Info().hasSound)
            pins_.push_back(std::make_unique<SourcePin>(this, &lock_, reader_.get(), false));
    }
    T_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
        return T_CBaseFilter::NonDelegatingQueryInterface(iid, object);
    }
    int GetPinCount() override { return int(pins_.size()); }
    T_CBasePin* GetPin(int n) override {
        return n >= 0 && n < GetPinCount() ? pins_[size_t(n)].get() : nullptr;
    }
    bool HasWake() const { return wake_ != nullptr; }

    HRESULT Pause() override {
        T_CAutoLock lock(&lock_);
        const FILTER_STATE before = state_;
        if (before == State_Running) {
            std::lock_guard<std::mutex> guard(stateLock_);
            pausedAt_ = clock_ ? ClockTime() - runStart_ : 0;
            running_ = false;
        }
        const HRESULT result = T_CBaseFilter::Pause();
        if (FAILED(result)) return result;
        if (before == State_Stopped) {
            {
                std::lock_guard<std::mutex> guard(stateLock_);
                pausedAt_ = 0;
                running_ = false;
            }
            StartStreaming();
        }
        SetEvent(wake_);
        return S_OK;
    }
    HRESULT Run(REFERENCE_TIME start) override {
        T_CAutoLock lock(&lock_);
        const HRESULT result = T_CBaseFilter::Run(start);
        if (FAILED(result)) return result;
        {
            std::lock_guard<std::mutex> guard(stateLock_);
            runStart_ = start;
            running_ = true;
        }
        SetEvent(wake_);
        return S_OK;
    }
    HRESULT Stop() override {
        T_CAutoLock lock(&lock_);
        StopStreaming();
        ReleaseClock();
        return T_CBaseFilter::Stop();
    }

    // IMediaSeeking: the duration of the file, the stop position (the duration until a caller sets one),
    // and the position the current segment starts at (the graph adds the stream time to it).
    HRESULT GetDuration(LONGLONG* duration) override {
        if (!duration) return E_POINTER;
        *duration = reader_->Info().duration;
        return S_OK;
    }
    HRESULT GetStopPosition(LONGLONG* stop) override {
        if (!stop) return E_POINTER;
        *stop = stop_;
        return S_OK;
    }
    HRESULT GetCurrentPosition(LONGLONG* current) override {
        if (!current) return E_POINTER;
        *current = segmentStart_;
        return S_OK;
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
        T_CAutoLock lock(&lock_);
        SeekPositions to;
        const HRESULT result =
            ResolveSeekPositions(segmentStart_, stop_, current, currentFlags, stop, stopFlags, &to);
        if (result != S_OK) return result;
        stop_ = to.stop;
        if (to.moveStop) stopSet_ = true;
        if (to.moveCurrent) Reposition(to.current);
        return S_OK;
    }

  private:
    ~FileSourceFilter() override {
        StopStreaming();
        ReleaseClock();
        if (wake_) CloseHandle(wake_);
    }

    // With stateLock_ held or on the streaming thread: the time of the clock held for streaming.
    REFERENCE_TIME ClockTime() const {
        REFERENCE_TIME now = 0;
        clock_->GetTime(&now);
        return now;
    }

    SourcePin* PinFor(bool video) const {
        for (const auto& pin : pins_)
            if (pin->IsVideo() == video) return pin.get();
        return nullptr;
    }

    void Reposition(REFERENCE_TIME position) {
        const bool streaming = worker_.joinable();
        if (streaming) {
            StopStreaming();
            for (const auto& pin : pins_) {
                if (!pin->IsConnected()) continue;
                pin->DeliverBeginFlush();
                pin->DeliverEndFlush();
            }
        }
        segmentStart_ = position;
        reader_->Seek(position);
        for (const auto& pin : pins_)
            if (pin->IsConnected()) pin->GetConnected()->NewSegment(position, stop_, 1.0);
        if (!streaming) return;
        {
            std::lock_guard<std::mutex> guard(stateLock_);
            pausedAt_ = 0;
            if (running_ && clock_) runStart_ = ClockTime();
        }
        StartStreaming();
    }

    // Under the filter lock.
    void StartStreaming() {
        for (const auto& pin : pins_)
            if (pin->IsConnected() && pin->Allocator()) pin->Allocator()->Commit();
        if (!clock_) GetSyncSource(&clock_);
        reader_->SetWantedTracks(PinConnected(true), PinConnected(false));
        reader_->PutFirstFrameFirst();
        AddVirtualClockListener(WakeOnClockMove, this);
        worker_ = std::thread([this] { Stream(); });
    }

    static void WakeOnClockMove(void* filter) { SetEvent(static_cast<FileSourceFilter*>(filter)->wake_); }

    // Under the filter lock: ends the streaming thread and waits for it.
    void StopStreaming() {
        if (worker_.joinable()) {
            {
                std::lock_guard<std::mutex> guard(stateLock_);
                quit_ = true;
            }
            SetEvent(wake_);
            for (const auto& pin : pins_)
                if (pin->Allocator()) pin->Allocator()->Decommit();
            worker_.join();
            RemoveVirtualClockListener(WakeOnClockMove, this);
            std::lock_guard<std::mutex> guard(stateLock_);
            quit_ = false;
        }
    }

    void ReleaseClock() {
        if (clock_) clock_->Release();
        clock_ = nullptr;
    }

    bool PinConnected(bool video) const {
        const SourcePin* pin = PinFor(video);
        return pin && pin->IsConnected();
    }

    void Stream() {
        bool posterShown = false;
        MediaUnit unit;
        while (reader_->Next(&unit)) {
            const bool poster = unit.video && !posterShown;
            // Only a stop a caller set cuts the stream: the file's length never drops what the file holds.
            if (!poster && stopSet_ && unit.start >= stop_) break;
            const REFERENCE_TIME due = poster       ? segmentStart_.load()
                                       : unit.video ? unit.start
                                                    : unit.start - kSoundLead;
            if (!WaitUntilDue(due)) return;
            posterShown = posterShown || unit.video;
            Deliver(unit);
        }
        for (const auto& pin : pins_)
            if (pin->IsConnected()) pin->DeliverEndOfStream();
        WaitForQuit();
    }

    void WaitForQuit() {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(stateLock_);
                if (quit_) return;
            }
            WaitForSingleObject(wake_, INFINITE);
        }
    }

    // Waits until the stream time reaches `due` (a media time); false once the thread is to end.
    bool WaitUntilDue(REFERENCE_TIME due) {
        for (;;) {
            DWORD wait = INFINITE;
            {
                std::lock_guard<std::mutex> guard(stateLock_);
                if (quit_) return false;
                if (running_ && !clock_) return true;
                const REFERENCE_TIME streamTime = running_ ? ClockTime() - runStart_ : pausedAt_;
                const REFERENCE_TIME left = due - segmentStart_ - streamTime;
                if (left <= 0) return true;
                if (running_) wait = DWORD(std::min<REFERENCE_TIME>((left + 9999) / 10000, kLongestWait));
            }
            WaitForSingleObject(wake_, wait);
        }
    }

    void Deliver(const MediaUnit& unit) {
        SourcePin* pin = PinFor(unit.video);
        IMediaSample* sample = nullptr;
        if (!pin || FAILED(pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) return;
        BYTE* to = nullptr;
        sample->GetPointer(&to);
        long count = long(reader_->PictureBytes());
        if (!unit.picture) {
            count = std::min(sample->GetSize(), long(unit.bytes.size()));
            std::memcpy(to, unit.bytes.data(), size_t(count));
        } else if (sample->GetSize() < count || !reader_->ConvertPicture(unit, to)) {
            count = 0;
        }
        sample->SetActualDataLength(count);
        REFERENCE_TIME start = unit.start - segmentStart_, stop = unit.stop - segmentStart_;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        pin->Deliver(sample);
        sample->Release();
    }

    T_CCritSec lock_;
    std::unique_ptr<MediaFileReader> reader_;
    std::vector<std::unique_ptr<SourcePin>> pins_;
    HANDLE wake_;
    std::thread worker_;
    // The graph's clock, taken when streaming starts and held until the filter stops (taken under the
    // filter lock, so that the streaming thread never waits for that lock).
    IReferenceClock* clock_ = nullptr;
    std::mutex stateLock_;
    bool quit_ = false;
    bool running_ = false;
    REFERENCE_TIME runStart_ = 0;  // clock time of stream time 0 while running
    REFERENCE_TIME pausedAt_ = 0;  // stream time while paused
    std::atomic<REFERENCE_TIME> segmentStart_{0};
    std::atomic<REFERENCE_TIME> stop_;
    std::atomic<bool> stopSet_{false};
};

}  // namespace

HRESULT CreateFileSourceFilter(LPCWSTR path, IBaseFilter** filter) {
    if (!path || !filter) return E_POINTER;
    *filter = nullptr;
    const int length = WideCharToMultiByte(932, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return VFW_E_NOT_FOUND;
    std::string name(size_t(length), '\0');
    WideCharToMultiByte(932, 0, path, -1, name.data(), length, nullptr, nullptr);
    name.resize(size_t(length - 1));
    std::unique_ptr<MediaByteSource> bytes = OpenFileBytes(name);
    if (!bytes) return VFW_E_NOT_FOUND;
    std::unique_ptr<MediaFileReader> reader;
    const HRESULT opened = MediaFileReader::Open(std::move(bytes), &reader);
    if (FAILED(opened)) return opened;
    auto* source = new (std::nothrow) FileSourceFilter(std::move(reader));
    if (!source) return E_OUTOFMEMORY;
    source->NonDelegatingAddRef();
    const HRESULT result = source->HasWake() ? source->NonDelegatingQueryInterface(
                                                   IID_IBaseFilter, reinterpret_cast<void**>(filter))
                                             : E_OUTOFMEMORY;
    source->NonDelegatingRelease();
    return result;
}
