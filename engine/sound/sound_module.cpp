// The sound module's start and end: the device, the three sound handle types and their lists, and the
// stream thread.
#include <cstring>

#include "engine/core/frame/system_info.h"
#include "engine/core/memory/handle_manager.h"
#include "engine/core/memory/log.h"
#include "engine/sound/music_handles.h"
#include "engine/sound/soft_sound_players.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_output_state.h"
#include "engine/sound/stream_sound.h"
#include "engine/sound/stream_thread.h"
#include "platform/kernel/kernel32.h"

namespace {

constexpr int kSoundHandleLimit = 32768;
constexpr int kSoftSoundHandleLimit = 8192;
constexpr int kMusicHandleLimit = 256;

// The handle types must be registered, and both lists made empty, before any handle of these types
// is created or linked.
void RegisterSoundHandleTypes() {
    RegisterHandleType(kHandleTypeSound, sizeof(SoundRecord), kSoundHandleLimit, InitSoundRecord,
                       ReleaseSoundRecord, "サウンド");
    // Soft sounds need no per-handle initialisation, only the release callback.
    RegisterHandleType(kHandleTypeSoftSound, sizeof(SoftSoundPlayer), kSoftSoundHandleLimit,
                       NoOpHandleCallback, ReleaseSoftSoundPlayer, "ソフトサウンド");
    RegisterHandleType(kHandleTypeMusic, sizeof(MusicRecord), kMusicHandleLimit, InitMusicRecord,
                       ReleaseMusicRecord, "ミュージック");
    InitHandleList(&soundOutput.streamHead, &soundOutput.streamTail);
    InitHandleList(&soundOutput.playerHead, &soundOutput.playerTail);
}

// Sound handles, then plain soft-sound data, then the players (which the data pass keeps).
void DeleteSoundAndSoftSoundHandles() {
    // A null keep callback deletes every sound handle.
    DeleteAllHandles(kHandleTypeSound, nullptr);
    DeleteAllHandles(kHandleTypeSoftSound, KeepSoftSoundPlayers);
    DeleteAllHandles(kHandleTypeSoftSound, KeepSoftSoundData);
}

void FinishOutputCapture() {
    // When no capture file is open, there is no header to write.
    if (!soundOutput.captureOpen) return;
    uint8_t header[46];
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](int at, uint16_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const uint32_t frames = soundOutput.captureFrames;
    std::memcpy(header, "RIFF", 4);
    // The RIFF size is the file length less its first 8 bytes: 46 + 4 × frames − 8.
    put32(4, 4 * frames + 38);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // The 18-byte format chunk describes PCM (tag 1), 2 channels, 44100 Hz, 176400 bytes per
    // second (44100 × 4), 4-byte blocks, 16 bits per sample and a zero extra size.
    put32(16, 18);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 176400);
    put16(32, 4);
    put16(34, 16);
    put16(36, 0);
    std::memcpy(header + 38, "data", 4);
    // The data chunk holds 4 bytes per frame: two 16-bit channels.
    put32(42, 4 * frames);
    HANDLE file = soundOutput.captureFile;
    DWORD written = 0;
    // The header is written at the start of the file, and the file is then closed.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFile(file, header, sizeof header, &written, nullptr);
    CloseHandle(file);
    soundOutput.captureOpen = 0;
    soundOutput.captureFile = nullptr;
}

}  // namespace

int InitSound() {
    // A second start while already running, or while a device still exists, is refused.
    if (soundOutput.initialised || soundOutput.directSound) return -1;
    if (StartSoundDevice() != 0) return -1;
    soundOutput.loadSettings = SoundLoadSettings{0, 0, 2, 0};
    LogSoundDeviceCaps();
    RegisterSoundHandleTypes();
    soundOutput.initialised = 1;
    DeleteSoundAndSoftSoundHandles();
    // The stream thread is started only with more than one processor.
    if (GetSystemInformation().processorCount > 1) StartStreamThread();
    LogText("DirectSound の初期化は正常に終了しました\n");
    return 0;
}

int EndSound() {
    if (!soundOutput.initialised || !soundOutput.directSound) return -1;
    // Stopping the thread first means no refill runs while the handles below are deleted.
    StopStreamThread();
    FinishOutputCapture();
    DeleteSoundAndSoftSoundHandles();
    DeleteAllHandles(kHandleTypeMusic, nullptr);
    DeleteTemporaryMidiFile();
    // Each handle type is ended only after all of its handles have been deleted.
    EndHandleType(kHandleTypeSound);
    EndHandleType(kHandleTypeSoftSound);
    EndHandleType(kHandleTypeMusic);
    ReleaseSoundDevice();
    LogText("DirectSound の終了処理は正常に終了しました\n");
    // The flag is cleared last, once everything above has been released.
    soundOutput.initialised = 0;
    return 0;
}
