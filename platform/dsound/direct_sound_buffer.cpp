/*
 * Implements IDirectSoundBuffer on top of the device's shared SoundMixer. Each secondary buffer
 * owns a voice that is registered with the mixer for as long as the buffer lives. The primary
 * buffer has no voice; it keeps only a format and a playing flag. Every query or change of
 * playback state first calls mixer.CatchUp, so output clocks mix what is due under the old state,
 * and only then takes the mixer mutex to touch the voice. Lock hands out pointers straight into
 * the voice's byte vector, and Unlock only checks them and takes the mutex.
 */
#include "platform/dsound/direct_sound_buffer.h"

#include <mutex>

namespace {

// Counts constructed minus destroyed buffers, including primaries and duplicates.
std::atomic<int> liveBuffers{0};

// The write cursor runs this many frames ahead of the play cursor while the buffer plays.
uint32_t WriteLeadFrames(uint32_t frequency) {
    // Ten milliseconds of frames. For example, at 22050 Hz this is 220 frames, which is 880 bytes
    // at a block align of 4.
    return frequency / 100;
}

// A consistent 8-bit stereo format: block align 2 × 8 / 8 = 2, and 22050 × 2 = 44100 bytes per
// second.
WAVEFORMATEX DefaultPrimaryFormat() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 44100;
    return format;
}

}  // namespace

// Called with +1 by both constructors and with -1 by the destructor.
void CountDirectSoundBuffer(int delta) {
    liveBuffers += delta;
}
int GetLiveDirectSoundBufferCount() {
    return liveBuffers.load();
}

// Rejects any format whose derived fields disagree. For example, 44100 Hz 16-bit stereo needs
// nBlockAlign 4 and nAvgBytesPerSec 176400.
bool IsPlayablePcmFormat(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format.nChannels < 1 || format.nChannels > 2) return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
    if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return false;
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    return format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

// A primary buffer returns before lpwfxFormat is read. A secondary buffer needs a non-null format
// with a nonzero nBlockAlign. Its bytes start as silence: 0x80 for unsigned 8-bit samples and 0
// for 16-bit ones.
DirectSoundBuffer::DirectSoundBuffer(std::shared_ptr<SoundDeviceState> device, const DSBUFFERDESC& desc)
    : device_(std::move(device)),
      primary_((desc.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0),
      flags_(desc.dwFlags),
      primaryFormat_(DefaultPrimaryFormat()) {
    CountDirectSoundBuffer(1);
    if (primary_) return;
    voice_.data = std::make_shared<std::vector<uint8_t>>(desc.dwBufferBytes,
                                                         desc.lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0);
    voice_.format = *desc.lpwfxFormat;
    voice_.format.cbSize = 0;
    // A trailing partial frame is dropped. For example, 1001 bytes at align 4 gives 250 frames.
    voice_.frames = desc.dwBufferBytes / voice_.format.nBlockAlign;
    voice_.frequency = voice_.format.nSamplesPerSec;
    // The mixer keeps the voice by address, so voice_ must stay in place until RemoveVoice runs in
    // the destructor.
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    device_->mixer.AddVoice(&voice_);
}

// The duplicate shares the original's bytes through the shared_ptr, so data written through either
// buffer is heard in both. Position, playing and looping are not copied.
DirectSoundBuffer::DirectSoundBuffer(std::shared_ptr<SoundDeviceState> device,
                                     const DirectSoundBuffer& original)
    : device_(std::move(device)),
      primary_(false),
      flags_(original.flags_),
      primaryFormat_(DefaultPrimaryFormat()) {
    CountDirectSoundBuffer(1);
    // The original's fields are written under this mutex by its setters, so they are read under it
    // too.
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    voice_.data = original.voice_.data;
    voice_.format = original.voice_.format;
    voice_.frames = original.voice_.frames;
    voice_.frequency = original.voice_.frequency;
    voice_.volume = original.voice_.volume;
    voice_.pan = original.voice_.pan;
    device_->mixer.AddVoice(&voice_);
}

// A primary buffer never registered a voice, so there is nothing to remove.
DirectSoundBuffer::~DirectSoundBuffer() {
    CountDirectSoundBuffer(-1);
    if (primary_) return;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    device_->mixer.RemoveVoice(&voice_);
}

HRESULT DirectSoundBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
        // Per COM, the returned interface carries its own reference.
        AddRef();
        *object = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DirectSoundBuffer::AddRef() {
    return ++references_;
}

ULONG DirectSoundBuffer::Release() {
    const ULONG left = --references_;
    // After delete, only the local copy of the count is used.
    if (left == 0) delete this;
    return left;
}

// A primary buffer reports both cursors as zero.
HRESULT DirectSoundBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
    if (primary_) {
        if (playCursor) *playCursor = 0;
        if (writeCursor) *writeCursor = 0;
        return DS_OK;
    }
    // CatchUp runs before the mutex is taken, as in every method here.
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    const DWORD align = voice_.format.nBlockAlign;
    const DWORD play = voice_.PositionFrame() * align;
    // When stopped, the write cursor equals the play cursor. When playing, it leads and wraps. For
    // example, with 8820 bytes, align 4 at 22050 Hz and play at 8600, the write cursor is (8600 +
    // 880) % 8820 = 660.
    DWORD write = play;
    if (voice_.playing)
        write =
            static_cast<DWORD>((play + uint64_t{WriteLeadFrames(voice_.frequency)} * align) % SizeInBytes());
    if (playCursor) *playCursor = play;
    if (writeCursor) *writeCursor = write;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
    // With a null format, the call only reports the size needed. With both pointers null, it is
    // rejected.
    if (!format && !sizeWritten) return DSERR_INVALIDPARAM;
    if (!format) {
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    *format = primary_ ? primaryFormat_ : voice_.format;
    if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(LPLONG volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    // Each control is available only if the buffer was created with its DSBCAPS_CTRL flag, and
    // never on the primary buffer.
    if (primary_ || !(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    *volume = voice_.volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(LPLONG pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (primary_ || !(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    *pan = voice_.pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(LPDWORD frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    *frequency = voice_.frequency;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetStatus(LPDWORD status) {
    if (!status) return DSERR_INVALIDPARAM;
    if (primary_) {
        *status = primaryPlaying_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    *status = 0;
    if (voice_.playing) *status = DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT DirectSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                                LPDWORD bytes2, DWORD flags) {
    if (primary_) return DSERR_PRIOLEVELNEEDED;
    if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
    const DWORD size = SizeInBytes();
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        DWORD play = 0;
        // The play cursor is discarded; only the write cursor replaces offset, and it is caught up
        // first.
        GetCurrentPosition(&play, &offset);
    }
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    // Checked after both flags adjust offset and bytes.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    uint8_t* base = voice_.data->data();
    // A region running past the end is split in two. For example, with size 8000, offset 7000 and
    // 2000 bytes, you get 1000 bytes at base+7000 and 1000 bytes at base. Without audio2, only the
    // first part is given.
    const DWORD first = std::min(bytes, size - offset);
    *audio1 = base + offset;
    *bytes1 = first;
    if (audio2) *audio2 = bytes > first ? base : nullptr;
    if (bytes2) *bytes2 = audio2 && bytes > first ? bytes - first : 0;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
    if (primary_) return DSERR_INVALIDCALL;
    const uint8_t* base = voice_.data->data();
    const DWORD size = SizeInBytes();
    auto inside = [&](LPVOID p, DWORD n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // The pointer must lie within [base, base+size] and n must fit in what remains, so the end
        // pointer with zero bytes is accepted.
        return b >= base && b <= base + size && n <= static_cast<DWORD>(base + size - b);
    };
    if (!audio1 || !inside(audio1, bytes1)) return DSERR_INVALIDPARAM;
    if (audio2 && !inside(audio2, bytes2)) return DSERR_INVALIDPARAM;
    // The mixer thread reads the bytes under its mutex: taking it here hands what was written over.
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    return DS_OK;
}

HRESULT DirectSoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
    if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    if (primary_) {
        // The primary buffer can only be played looping.
        if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
        primaryPlaying_ = true;
        return DS_OK;
    }
    // The looping flag is taken from every call. The position is left as it is, so Play after Stop
    // resumes where it stopped.
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
    voice_.playing = true;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(DWORD newPosition) {
    if (primary_) return DSERR_INVALIDCALL;
    // A position equal to the size is accepted and then wraps to frame zero.
    if (newPosition > SizeInBytes()) return DSERR_INVALIDPARAM;
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    // Rounds down to a whole frame; for example, 1003 bytes at align 4 gives frame 250.
    uint64_t frame = newPosition / voice_.format.nBlockAlign;
    if (frame >= voice_.frames) frame = 0;
    // The whole frame goes in the upper 32 bits, with the lower 32 bits zeroed.
    voice_.position = frame << 32;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
    if (!primary_) return DSERR_INVALIDCALL;
    if (!format || !IsPlayablePcmFormat(*format)) return DSERR_BADFORMAT;
    // The format is checked before the cooperative level.
    if (device_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    primaryFormat_ = *format;
    primaryFormat_.cbSize = 0;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetVolume(LONG volume) {
    if (primary_ || !(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // Catching up first means frames already due are mixed at the old volume. The same holds for
    // pan and frequency below.
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    voice_.volume = volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(LONG pan) {
    if (primary_ || !(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    voice_.pan = pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(DWORD frequency) {
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    // DSBFREQUENCY_ORIGINAL restores the format's own sample rate.
    voice_.frequency = frequency == DSBFREQUENCY_ORIGINAL ? voice_.format.nSamplesPerSec : frequency;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
    device_->mixer.CatchUp();
    std::lock_guard<std::mutex> guard(device_->mixer.Mutex());
    if (primary_)
        primaryPlaying_ = false;
    else
        voice_.playing = false;
    return DS_OK;
}
