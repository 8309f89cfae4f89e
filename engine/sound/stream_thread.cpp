#include "engine/sound/stream_thread.h"

#include "engine/core/frame/message_pump.h"
#include "engine/sound/soft_sound_players.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_output_state.h"
#include "engine/sound/stream_sound.h"

namespace {

bool StopRequested() {
    return __atomic_load_n(&soundOutput.streamStop, __ATOMIC_ACQUIRE) == 1;
}

}  // namespace

DWORD StreamThreadWait() {
    return AnyStreamSoundPlaying() || AnySoftSoundPlayerPlaying() ? kStreamRefillPeriodMs : INFINITE;
}

DWORD WINAPI SoundStreamThreadMain(LPVOID) {
    while (!StopRequested() && soundOutput.initialised) {
        UpdateAllStreamSounds();
        UpdateAllSoftSoundPlayers();
        WaitForSingleObject(soundOutput.streamWake, StreamThreadWait());
    }
    __atomic_store_n(&soundOutput.streamStop, 2, __ATOMIC_RELEASE);
    return 0;
}

void StartStreamThread() {
    __atomic_store_n(&soundOutput.streamStop, 0, __ATOMIC_RELEASE);
    soundOutput.streamWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!soundOutput.streamWake) return;
    HANDLE thread = CreateThread(nullptr, 0, SoundStreamThreadMain, nullptr, CREATE_SUSPENDED,
                                 &soundOutput.streamThreadId);
    if (!thread) {
        CloseHandle(soundOutput.streamWake);
        soundOutput.streamWake = nullptr;
        return;
    }
    soundOutput.streamThread = thread;
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(thread);
}

// Waits until the stream thread has ended: the thread must not touch the handles that the end is
// about to delete. The window is served once first; the wait itself is on the thread's handle, since
// a polling sleep would move the virtual clock by as many steps as the thread took to see the flag,
// and the sound mixed before the end would depend on thread scheduling.
void StopStreamThread() {
    if (!soundOutput.streamThread) return;
    __atomic_store_n(&soundOutput.streamStop, 1, __ATOMIC_RELEASE);
    SetEvent(soundOutput.streamWake);
    PumpMessagesCore();
    WaitForSingleObject(soundOutput.streamThread, INFINITE);
    CloseHandle(soundOutput.streamThread);
    CloseHandle(soundOutput.streamWake);
    soundOutput.streamThread = nullptr;
    soundOutput.streamWake = nullptr;
    soundOutput.streamThreadId = 0;
}

void WakeStreamThread() {
    if (soundOutput.streamWake) SetEvent(soundOutput.streamWake);
}
