// The DirectSound renderer, the graph's default audio renderer: PCM samples go into a looping
// DirectSound buffer of two seconds that plays while the filter runs. Samples arrive ahead of their time
// (the source delivers sound a lead before the picture) and are written one after the other; the part of
// the buffer no sample filled is kept silent, so that a late stream plays silence, not old sound. At the
// end of the stream what is left to play moves to the buffer's start, and the buffer plays once to its
// end and stops: nothing comes round again. A device or buffer that cannot be made leaves the filter
// silent; the graph plays on. IBasicAudio sets the buffer's volume and pan (the balance).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/dshow/base_renderer.h"
#include "platform/dshow/graph_filters.h"
#include "platform/dshow/video_types.h"
#include "platform/dsound/direct_sound_buffer.h"
#include "platform/dsound/dsound.h"

namespace {

constexpr DWORD kBufferSeconds = 2;

class DirectSoundRenderer : public T_CBaseRenderer, public IBasicAudio {
  public:
    DirectSoundRenderer() : T_CBaseRenderer(CLSID_DSoundRender, "DirectSoundRenderer") {}
    T_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), object);
        return T_CBaseRenderer::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT CheckMediaType(const T_CMediaType* type) override {
        if (type->majortype != MEDIATYPE_Audio || type->subtype != MEDIASUBTYPE_PCM ||
            type->formattype != FORMAT_WaveFormatEx || !type->pbFormat || type->cbFormat < 16)
            return E_FAIL;
        return IsPlayablePcmFormat(FormatOf(*type)) ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const T_CMediaType* type) override {
        std::lock_guard<std::mutex> guard(lock_);
        format_ = FormatOf(*type);
        DropBuffer();
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* bytes = nullptr;
        if (FAILED(sample->GetPointer(&bytes)) || !bytes) return E_POINTER;
        const long length = sample->GetActualDataLength();
        std::lock_guard<std::mutex> guard(lock_);
        if (buffer_ && length > 0) Write(bytes, DWORD(length));
        return S_OK;
    }
    void BeginFlush() override {
        std::lock_guard<std::mutex> guard(lock_);
        Rewind();
    }
    void EndOfStream() override {
        std::lock_guard<std::mutex> guard(lock_);
        if (buffer_) PlayOutOnce();
    }

    HRESULT Pause() override {
        T_CAutoLock lock(&interfaceLock_);
        const HRESULT result = T_CBaseRenderer::Pause();
        std::lock_guard<std::mutex> guard(lock_);
        if (SUCCEEDED(result) && !buffer_ && InputPin()->IsConnected()) MakeBuffer();
        if (buffer_) buffer_->Stop();
        return result;
    }
    HRESULT Run(REFERENCE_TIME start) override {
        T_CAutoLock lock(&interfaceLock_);
        const HRESULT result = T_CBaseRenderer::Run(start);
        std::lock_guard<std::mutex> guard(lock_);
        if (SUCCEEDED(result) && buffer_) buffer_->Play(0, 0, ended_ ? 0 : DSBPLAY_LOOPING);
        return result;
    }
    HRESULT Stop() override {
        T_CAutoLock lock(&interfaceLock_);
        {
            std::lock_guard<std::mutex> guard(lock_);
            Rewind();
        }
        return T_CBaseRenderer::Stop();
    }

    // IBasicAudio
    HRESULT put_Volume(long volume) override {
        return SetLevel(volume, DSBVOLUME_MIN, DSBVOLUME_MAX, &volume_, &IDirectSoundBuffer::SetVolume);
    }
    HRESULT get_Volume(long* volume) override { return GetLevel(volume_, volume); }
    HRESULT put_Balance(long balance) override {
        return SetLevel(balance, DSBPAN_LEFT, DSBPAN_RIGHT, &balance_, &IDirectSoundBuffer::SetPan);
    }
    HRESULT get_Balance(long* balance) override { return GetLevel(balance_, balance); }

  private:
    ~DirectSoundRenderer() override {
        DropBuffer();
        if (device_) device_->Release();
    }

    // A volume or balance: kept, and given to the buffer when there is one.
    HRESULT SetLevel(long value, long lowest, long highest, long* kept,
                     HRESULT (IDirectSoundBuffer::*set)(LONG)) {
        if (value < lowest || value > highest) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(lock_);
        *kept = value;
        if (buffer_) (buffer_->*set)(value);
        return S_OK;
    }
    HRESULT GetLevel(const long& kept, long* value) {
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> guard(lock_);
        *value = kept;
        return S_OK;
    }

    static WAVEFORMATEX FormatOf(const AM_MEDIA_TYPE& type) {
        WAVEFORMATEX format{};
        std::memcpy(&format, type.pbFormat, std::min<size_t>(type.cbFormat, sizeof format));
        format.cbSize = 0;
        return format;
    }

    void MakeBuffer() {
        if (!device_ && FAILED(DirectSoundCreate(nullptr, &device_, nullptr))) {
            device_ = nullptr;
            return;
        }
        device_->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags =
            DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
        size_ = format_.nAvgBytesPerSec * kBufferSeconds / format_.nBlockAlign * format_.nBlockAlign;
        desc.dwBufferBytes = size_;
        desc.lpwfxFormat = &format_;
        if (FAILED(device_->CreateSoundBuffer(&desc, &buffer_, nullptr))) {
            buffer_ = nullptr;
            return;
        }
        buffer_->SetVolume(volume_);
        buffer_->SetPan(balance_);
        Rewind();
    }

    void DropBuffer() {
        if (buffer_) buffer_->Release();
        buffer_ = nullptr;
    }

    // Silence from the start, played from the start.
    void Rewind() {
        written_ = 0;
        ended_ = false;
        if (!buffer_) return;
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
        Fill(0, nullptr, size_);
    }

    // Copies `bytes` (or silence) into the ring from `at` on.
    void Fill(DWORD at, const BYTE* bytes, DWORD count) {
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0, secondBytes = 0;
        if (count == 0 || FAILED(buffer_->Lock(at, count, &first, &firstBytes, &second, &secondBytes, 0)))
            return;
        const BYTE silence = format_.wBitsPerSample == 8 ? 0x80 : 0;
        if (bytes) {
            std::memcpy(first, bytes, firstBytes);
            if (second) std::memcpy(second, bytes + firstBytes, secondBytes);
        } else {
            std::memset(first, silence, firstBytes);
            if (second) std::memset(second, silence, secondBytes);
        }
        buffer_->Unlock(first, firstBytes, second, secondBytes);
    }

    // Bytes written and not yet played. More than half the ring ahead cannot be (the source writes at
    // most a lead and a sample ahead): the play cursor went past what was written, so writing goes on
    // from the cursor.
    DWORD Queued() {
        DWORD play = 0, write = 0;
        if (FAILED(buffer_->GetCurrentPosition(&play, &write))) return 0;
        const DWORD queued = (written_ + size_ - play) % size_;
        if (queued <= size_ / 2) return queued;
        written_ = play;
        return 0;
    }

    void Write(const BYTE* bytes, DWORD length) {
        const DWORD room = Room();
        DWORD count = std::min(length, room);
        count -= count % format_.nBlockAlign;
        Fill(written_, bytes, count);
        written_ = (written_ + count) % size_;
        Fill(written_, nullptr, room - count);
    }

    // What is queued moves to the start of the buffer, silence follows, and a running buffer plays on
    // from the start without looping.
    void PlayOutOnce() {
        DWORD status = 0;
        buffer_->GetStatus(&status);
        buffer_->Stop();
        const DWORD queued = Queued();
        DWORD play = 0, write = 0;
        buffer_->GetCurrentPosition(&play, &write);
        std::vector<BYTE> left(queued);
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0, secondBytes = 0;
        if (queued && SUCCEEDED(buffer_->Lock(play, queued, &first, &firstBytes, &second, &secondBytes, 0))) {
            std::memcpy(left.data(), first, firstBytes);
            if (second) std::memcpy(left.data() + firstBytes, second, secondBytes);
            buffer_->Unlock(first, firstBytes, second, secondBytes);
        }
        Fill(0, left.data(), queued);
        Fill(queued, nullptr, size_ - queued);
        written_ = queued;
        ended_ = true;
        buffer_->SetCurrentPosition(0);
        if (status & DSBSTATUS_PLAYING) buffer_->Play(0, 0, 0);
    }

    // Bytes that may be written before the play cursor: the ring less what is queued and one block.
    DWORD Room() { return size_ - format_.nBlockAlign - Queued(); }

    std::mutex lock_;
    WAVEFORMATEX format_{};
    IDirectSound* device_ = nullptr;
    IDirectSoundBuffer* buffer_ = nullptr;
    DWORD size_ = 0;
    DWORD written_ = 0;   // where the next sample goes
    bool ended_ = false;  // the stream's end came: the buffer plays once, not round
    long volume_ = 0;
    long balance_ = 0;
};

}  // namespace

HRESULT CreateDirectSoundRenderer(REFIID iid, void** object) {
    return CreateObjectInterface<DirectSoundRenderer>(iid, object);
}
