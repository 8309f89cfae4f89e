// The stream thread: it refills the stream sounds and soft-sound players that play, once a refill
// period while any does, and sleeps until one starts while none does (a machine with one processor has
// no thread: its message pump refills).
#pragma once

#include "platform/kernel/kernel32.h"

// The pause between two refill passes while anything streams. A stream asks for data once less than a
// quarter second is written ahead of its play cursor, so a pass this often keeps it fed with a wide margin.
constexpr DWORD kStreamRefillPeriodMs = 10;

// Starts the thread (the wake-up event too) and ends it, waiting for it.
void StartStreamThread();
void StopStreamThread();
// Wakes the thread for a stream sound or soft-sound player that starts to play. Nothing without a thread.
void WakeStreamThread();
// How long the thread waits after a pass: the refill period while a stream sound or soft-sound player
// plays, else INFINITE (until woken).
DWORD StreamThreadWait();
DWORD WINAPI SoundStreamThreadMain(LPVOID parameter);
