// The sound module's start and end, sound handles loaded from files (whole or streamed), their play
// calls, and the stream thread, on the manually clocked output.
#include "tests/sound/sound_handles_fixture.h"
#include "tests/wait_until.h"

#include <atomic>

namespace {

// A second init is refused without touching the device, its buffers or the registered handle
// types, and a second end is refused too. When the DirectSound class cannot be created, the module
// stays uninitialised and later calls give -1.
TEST_F(SoundHandlesTest, SecondInitAndEndAfterFailedInitGiveMinusOne) {
    ASSERT_EQ(InitSound(), 0);
    IDirectSound* device = soundOutput.directSound;
    // Counted before the refused second init, so the check after it shows that this init made no
    // new buffers.
    const int buffers = GetLiveDirectSoundBufferCount();
    EXPECT_EQ(InitSound(), -1);
    EXPECT_EQ(soundOutput.directSound, device);
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), buffers);
    // The first init registers each of the three handle types once, and the refused second init
    // does not register them again.
    for (int type : {kHandleTypeSound, kHandleTypeSoftSound, kHandleTypeMusic})
        EXPECT_EQ(handleTypes[type].registered, 1) << type;
    EXPECT_EQ(handleTypes[kHandleTypeSound].limit, 32768);
    EXPECT_EQ(handleTypes[kHandleTypeSoftSound].limit, 8192);
    EXPECT_EQ(handleTypes[kHandleTypeMusic].limit, 256);
    EXPECT_EQ(soundOutput.loadSettings.vorbisBytesPerSample, 2);
    EXPECT_EQ(EndSound(), 0);
    EXPECT_NE(Log().find("DirectSound の終了処理は正常に終了しました"), std::string::npos);
    // The first end already ran, so this one gives -1. The loop after it shows that the end
    // unregistered all three handle types.
    EXPECT_EQ(EndSound(), -1);
    for (int type : {kHandleTypeSound, kHandleTypeSoftSound, kHandleTypeMusic})
        EXPECT_EQ(handleTypes[type].registered, 0) << type;

    // Making the DirectSound COM class fail to create sends the init down its failure path: the
    // device pointer stays null and the sound type stays unregistered.
    SetComClassFailing(CLSID_DirectSound, true);
    EXPECT_EQ(InitSound(), -1);
    EXPECT_EQ(soundOutput.directSound, nullptr);
    EXPECT_EQ(handleTypes[kHandleTypeSound].registered, 0);
    EXPECT_EQ(EndSound(), -1);
    // The file is valid 16-bit stereo, so the -1 from the load comes from the failed init and not
    // from the file.
    const std::string path = Write("a.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(100)));
    EXPECT_EQ(LoadSoundFile(path.c_str(), 3, -1), -1);
    EXPECT_EQ(PauseAllSounds(1), -1);
    EXPECT_EQ(UpdateAllStreamSounds(), -1);
}

// The quit flag set by a closed window must not let EndSound skip the stream thread. The end is
// held back by a lock until the thread is asked to stop, and afterwards streamStop is 2 and the
// thread pointer is cleared.
TEST_F(SoundHandlesTest, EndWaitsForTheStreamThreadEvenWhenTheWindowWasClosed) {
    // Set before the init, because the init decides from the processor count whether to start the
    // stream thread. The one-processor test below starts none.
    GetSystemInformation().processorCount = 2;
    ASSERT_EQ(InitSound(), 0);
    ASSERT_NE(soundOutput.streamThread, nullptr);
    // In file-image mode even a one-second file loads as a stream, as the joined-stream test
    // shows, so the play gives the thread refill work.
    soundOutput.loadSettings.streamMode = kStreamFileImage;
    const std::string path = Write("s.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(44100)));
    const int handle = LoadSoundFile(path.c_str(), 1, -1);
    ASSERT_NE(handle, -1);
    // Play type 3 loops, so the stream is still playing, and still needs refills, when the end
    // runs.
    ASSERT_EQ(PlaySoundHandle(handle, 3, 1), 0);
    libraryState.run.quit = 1;  // the pump reports the window closed from its first call
    // Hold the handle lock, which the thread's refill takes, until the end has asked the thread to
    // stop: the thread cannot have ended by itself. The end starts only once the lock is held, since
    // it deletes the lock's section, which a late holder would then wait on for ever.
    std::atomic<bool> held{false};
    // The holder takes the handle lock, signals, then polls until the end sets streamStop. Only
    // then does it release the lock, so the thread's refill can finish and the thread can exit.
    std::thread holder([&held] {
        SoundTypeLock lock;
        held = true;
        WaitUntil([] { return __atomic_load_n(&soundOutput.streamStop, __ATOMIC_ACQUIRE) != 0; },
                  [] { Sleep(1); });
    });
    // The holder is joined before failing, because a std::thread destroyed while still joinable
    // calls std::terminate.
    if (!WaitUntil([&held] { return held.load(); }, [] { Sleep(1); })) {
        holder.join();
        FAIL() << "the holder never took the lock";
    }
    // The end runs here while the holder still has the lock. It can only finish once the holder
    // sees streamStop and lets the thread through.
    const int ended = EndSound();
    holder.join();
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(soundOutput.streamStop, 2);
    EXPECT_EQ(soundOutput.streamThread, nullptr);
}

// processorCount is not raised here, so the init starts no stream thread and the end has nothing
// to wait for.
TEST_F(SoundHandlesTest, WithOneProcessorNoThreadIsStarted) {
    ASSERT_EQ(InitSound(), 0);
    EXPECT_EQ(soundOutput.streamThread, nullptr);
    EXPECT_EQ(EndSound(), 0);
}

// A request for twelve buffers is cut to ten. All ten are loaded whole (streamFlag 0), and each
// play takes the next buffer, so up to ten plays overlap.
TEST_F(SoundHandlesTest, TwelveBuffersAskedGiveTenThatPlayInTurn) {
    ASSERT_EQ(InitSound(), 0);
    const int before = GetLiveDirectSoundBufferCount();
    const std::string path = Write("a.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(2000)));
    const int handle = LoadSoundFile(path.c_str(), 12, -1);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(HandleTypeOf(handle), kHandleTypeSound);
    ASSERT_EQ(Record(handle)->bufferCount, 10);
    EXPECT_EQ(Record(handle)->streamFlag, 0);
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), before + 10);
    // Each play starts 10 frames after the one before. By the end of the loop the first play is
    // 100 frames in and the last is 10 frames in.
    for (int play = 0; play < 10; ++play) {
        ASSERT_EQ(PlaySoundHandle(handle, 1, 1), 0);
        AdvanceManualAudioOutputs(10);
    }
    // Ten overlapping plays, 10 frames apart: frame i of the mix sums (i + 10 k) for k = 0..9.
    TakeManualAudioFrames();
    AdvanceManualAudioOutputs(1);
    std::vector<int16_t> mixed = TakeManualAudioFrames();
    // A ramp's left sample equals its frame index, so the ten buffers sum to 100 + 90 + ... + 10 =
    // 550. This shows all ten sound at once.
    EXPECT_EQ(mixed[0], 100 + 90 + 80 + 70 + 60 + 50 + 40 + 30 + 20 + 10);
    EXPECT_EQ(QuerySoundPlaying(handle), 1);
    // One stop silences every buffer of the handle. Deleting the handle frees exactly the ten
    // buffers the load created.
    EXPECT_EQ(StopSoundHandle(handle), 0);
    EXPECT_EQ(QuerySoundPlaying(handle), 0);
    EXPECT_EQ(DeleteHandle(handle), 0);
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), before);
}

TEST_F(SoundHandlesTest, GameEffectThreeBuffersStopPlayAndVolume) {
    ASSERT_EQ(InitSound(), 0);
    const std::string path = Write("a.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(1000)));
    const int handle = LoadSoundFile(path.c_str(), 3, -1);
    ASSERT_NE(handle, -1);
    // The volume comes first and the handle second. The record stores 128 as -299.
    ASSERT_EQ(SetSoundVolume(128, handle), 0);
    EXPECT_EQ(Record(handle)->volume, -299);
    for (int play = 0; play < 4; ++play) {
        ASSERT_EQ(StopSoundHandle(handle), 0);
        ASSERT_EQ(PlaySoundHandle(handle, 1, 1), 0);
        EXPECT_EQ(QuerySoundPlaying(handle), 1);
        // Each play moves to the next of the three buffers, so currentBuffer runs 1, 2, 0, 1.
        EXPECT_EQ(Record(handle)->currentBuffer, (play + 1) % 3);
        // 441 frames at 44100 Hz is 10 ms. Each play starts from zero, so every pass reads 10.
        AdvanceManualAudioOutputs(441);
        EXPECT_EQ(GetSoundPlayTime(handle), 10);
    }
    // The 1000-frame ramp ends within the 1000 frames played, and the handle then reports itself
    // stopped.
    Play(1000);
    EXPECT_EQ(QuerySoundPlaying(handle), 0);
}

// At 8000 bytes a second (mono 8-bit), 181 seconds is 1,448,000 bytes. That length and longer load
// as a stream with one 8000-byte buffer, while 1,447,999 bytes still loads whole into three
// buffers.
TEST_F(SoundHandlesTest, OneHundredEightyOneSecondsOrMoreBecomeAStreamSound) {
    ASSERT_EQ(InitSound(), 0);
    const WAVEFORMATEX format = WaveFormat(1, 1, 8000, 8);  // 8000 bytes a second
    struct Case {
        uint32_t bytes;
        int streamed;
    } cases[] = {{180 * 8000 + 7200, 0}, {181 * 8000 - 1, 0}, {181 * 8000, 1}, {190 * 8000, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pcm(c.bytes);
        // Each byte is its index divided by 800, cut to 8 bits, so the value rises every tenth of
        // a second.
        for (uint32_t i = 0; i < c.bytes; ++i) pcm[i] = static_cast<uint8_t>(i / 800);
        const std::string path = Write("long.wav", WaveFile(format, pcm));
        const int handle = LoadSoundFile(path.c_str(), 3, -1);
        ASSERT_NE(handle, -1) << c.bytes;
        SoundRecord* record = Record(handle);
        EXPECT_EQ(record->streamFlag, c.streamed) << c.bytes;
        EXPECT_EQ(record->bufferCount, c.streamed ? 1 : 3) << c.bytes;
        if (c.streamed) {
            EXPECT_EQ(record->stream.bufferSize, 8000);
            EXPECT_EQ(record->stream.totalSamples, static_cast<int>(c.bytes));
            EXPECT_EQ(record->stream.writePosition, 6000);  // the first fill: 3/4 second
            EXPECT_EQ(record->pcm, nullptr);
        } else {
            EXPECT_EQ(record->pcmSize, c.bytes);
        }
        ASSERT_EQ(PlaySoundHandle(handle, 1, 1), 0);
        // 132300 frames of the 44100 Hz output is 3 s, and both kinds report about 3000 ms within
        // 20 ms.
        Play(44100 * 3);
        EXPECT_EQ(QuerySoundPlaying(handle), 1);
        EXPECT_NEAR(GetSoundPlayTime(handle), c.streamed ? 3000 : 3000, 20) << c.bytes;
        EXPECT_EQ(DeleteHandle(handle), 0);
    }
}

// 2.5 s of 16-bit stereo needs a one-second buffer of 44100 × 4 = 176400 bytes. The first fill is
// 3/4 of it, 132300 bytes.
TEST_F(SoundHandlesTest, StreamSoundPlaysItsDataInOrderThenStops) {
    ASSERT_EQ(InitSound(), 0);
    soundOutput.loadSettings.streamMode = kStreamFileImage;
    const uint32_t frames = 44100 * 5 / 2;
    const std::vector<uint8_t> pcm = StereoRamp(frames);
    const std::string path = Write("s.wav", WaveFile(WaveFormat(1, 2, 44100, 16), pcm));
    const int handle = LoadSoundFile(path.c_str(), 3, -1);
    ASSERT_NE(handle, -1);
    SoundRecord* record = Record(handle);
    ASSERT_EQ(record->streamFlag, 1);
    EXPECT_EQ(record->stream.bufferSize, 176400);
    EXPECT_EQ(record->stream.writePosition, 132300);
    ASSERT_EQ(PlaySoundHandle(handle, 1, 1), 0);
    std::vector<int16_t> mixed = Play(44100 * 2);
    EXPECT_EQ(QuerySoundPlaying(handle), 1);
    EXPECT_NEAR(GetSoundPlayTime(handle), 2000, 11);
    std::vector<int16_t> rest = Play(44100 * 2);
    mixed.insert(mixed.end(), rest.begin(), rest.end());
    EXPECT_EQ(QuerySoundPlaying(handle), 0);  // played out, then stopped by itself
    // Four seconds of stereo gives 44100 × 4 × 2 samples. Only the first 110250 frames carry data,
    // and the rest must be silence.
    ASSERT_EQ(mixed.size(), size_t{44100 * 4 * 2});
    for (uint32_t i = 0; i < frames; ++i) {
        ASSERT_EQ(mixed[2 * i], static_cast<int16_t>(i % 30000)) << i;
        // The ramp's right channel is the left value negated.
        ASSERT_EQ(mixed[2 * i + 1], static_cast<int16_t>(-static_cast<int32_t>(i % 30000))) << i;
    }
    for (uint32_t i = frames * 2; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0) << i;
}

// 30000 frames is less than the first fill of 33075 frames (132300 bytes / 4), so the whole file
// is in the buffer at once. Play type 3 repeats it, and left sample i reads i % 30000 over the 3
// seconds.
TEST_F(SoundHandlesTest, LoopingStreamStartsAgainWithoutAGap) {
    ASSERT_EQ(InitSound(), 0);
    soundOutput.loadSettings.streamMode = kStreamFileImage;
    const uint32_t frames = 30000;  // shorter than the first fill
    const std::string path = Write("s.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(frames)));
    const int handle = LoadSoundFile(path.c_str(), 1, -1);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(PlaySoundHandle(handle, 3, 1), 0);
    std::vector<int16_t> mixed = Play(44100 * 3);
    for (uint32_t i = 0; i < 44100 * 3; ++i) ASSERT_EQ(mixed[2 * i], static_cast<int16_t>(i % frames)) << i;
    EXPECT_EQ(QuerySoundPlaying(handle), 1);
    // The play time starts again with each loop, so it never exceeds one file's length: 30000 ×
    // 1000 / 44100 = 680 ms.
    EXPECT_LE(GetSoundPlayTime(handle), static_cast<int>(frames * 1000 / 44100));
    EXPECT_EQ(StopSoundHandle(handle), 0);
    EXPECT_EQ(QuerySoundPlaying(handle), 0);
}

TEST_F(SoundHandlesTest, JoinedStreamPlaysThroughTheFirstOnesBuffer) {
    ASSERT_EQ(InitSound(), 0);
    soundOutput.loadSettings.streamMode = kStreamFileImage;
    const int before = GetLiveDirectSoundBufferCount();
    const std::string path = Write("s.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(44100)));
    const int first = LoadSoundFile(path.c_str(), 1, -1);
    // Passing the first handle joins the second stream to it. No buffer of its own is made, so the
    // count rises by one buffer only, and the first's userCount becomes 1.
    const int second = LoadSoundFile(path.c_str(), 1, first);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(Record(second)->stream.joinedTo, first);
    EXPECT_EQ(Record(first)->stream.userCount, 1);
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), before + 1);
    ASSERT_EQ(PlaySoundHandle(second, 1, 1), 0);
    std::vector<int16_t> mixed = Play(441 * 10);
    EXPECT_EQ(QuerySoundPlaying(second), 1);
    EXPECT_EQ(QuerySoundPlaying(first), 0);
    // Left sample 4000 at frame 4000 shows the second handle's data through the shared buffer,
    // while the first reports not playing.
    EXPECT_EQ(mixed[2 * 4000], 4000);
    // The first handle is kept while the second plays through it, and goes with the second.
    EXPECT_EQ(DeleteHandle(first), 0);
    EXPECT_EQ(Record(first)->stream.deletionPending, 1);
    EXPECT_EQ(DeleteHandle(second), 0);
    EXPECT_EQ(Record(first), nullptr);
    EXPECT_EQ(GetLiveDirectSoundBufferCount(), before);
}

TEST_F(SoundHandlesTest, PauseAndResumeOfAllSounds) {
    ASSERT_EQ(InitSound(), 0);
    const std::string path = Write("a.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(20000)));
    const int playing = LoadSoundFile(path.c_str(), 2, -1);
    const int idle = LoadSoundFile(path.c_str(), 2, -1);
    ASSERT_EQ(PlaySoundHandle(playing, 1, 1), 0);
    AdvanceManualAudioOutputs(100);
    // The pause stops the playing handle. The resume restarts only that handle, and the idle one
    // stays stopped.
    ASSERT_EQ(PauseAllSounds(1), 0);
    EXPECT_EQ(QuerySoundPlaying(playing), 0);
    AdvanceManualAudioOutputs(100);
    ASSERT_EQ(PauseAllSounds(0), 0);
    EXPECT_EQ(QuerySoundPlaying(playing), 1);
    EXPECT_EQ(QuerySoundPlaying(idle), 0);
    // Paused frames do not count, so the play time is that of 100 frames: 100 × 1000 / 44100 = 2
    // ms.
    EXPECT_EQ(GetSoundPlayTime(playing), 100 * 1000 / 44100);
}

// A missing file, garbage, an empty file, 24-bit samples and a file with no data are each refused
// without adding a handle. Handles -1, 0 and 12345 are refused by every call.
TEST_F(SoundHandlesTest, BadFilesAndHandlesAreRefused) {
    ASSERT_EQ(InitSound(), 0);
    const int live = handleTypes[kHandleTypeSound].count;
    WAVEFORMATEX wide = WaveFormat(1, 2, 44100, 24);
    const std::string cases[] = {
        ToWindowsPath(folder_ + "/missing.wav"),
        Write("garbage.wav", std::vector<uint8_t>(1000, 0x5A)),
        Write("empty.wav", {}),
        Write("wide.wav", WaveFile(wide, std::vector<uint8_t>(600, 1))),
        Write("nodata.wav", WaveFile(WaveFormat(1, 2, 44100, 16), {})),
    };
    for (const std::string& path : cases) EXPECT_EQ(LoadSoundFile(path.c_str(), 3, -1), -1) << path;
    EXPECT_EQ(handleTypes[kHandleTypeSound].count, live);
    for (int bad : {-1, 0, 12345}) {
        EXPECT_EQ(PlaySoundHandle(bad, 1, 1), -1);
        EXPECT_EQ(StopSoundHandle(bad), -1);
        EXPECT_EQ(QuerySoundPlaying(bad), -1);
        EXPECT_EQ(SetSoundVolume(255, bad), -1);
        EXPECT_EQ(GetSoundPlayTime(bad), -1);
    }
}

TEST_F(SoundHandlesTest, AsynchronousLoadRefusesTheHandleUntilItIsDone) {
    ASSERT_EQ(InitSound(), 0);
    // This thread is given as the main thread, so the main-thread requests are processed here in
    // the wait below.
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    libraryFlags.asyncLoad = 1;
    const std::string path = Write("a.wav", WaveFile(WaveFormat(1, 2, 44100, 16), StereoRamp(1000)));
    // With asyncLoad set, the load only queues work and returns a handle at once, even for the
    // missing file.
    const int handle = LoadSoundFile(path.c_str(), 3, -1);
    const int missing = LoadSoundFile(ToWindowsPath(folder_ + "/missing.wav").c_str(), 3, -1);
    ASSERT_NE(handle, -1);
    ASSERT_NE(missing, -1);
    // No worker runs yet: the loads stay pending and every call refuses the handles.
    EXPECT_EQ(IsHandleLoading(handle), 1);
    EXPECT_EQ(PlaySoundHandle(handle, 1, 1), -1);
    EXPECT_EQ(StopSoundHandle(handle), -1);
    EXPECT_EQ(QuerySoundPlaying(handle), -1);
    EXPECT_EQ(SetSoundVolume(10, handle), -1);
    EXPECT_EQ(GetSoundPlayTime(handle), -1);
    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    // Polls until neither handle reports loading, with the pump step run on each poll.
    WaitUntil(
        [&] { return IsHandleLoading(handle) != 1 && IsHandleLoading(missing) != 1; },
        [] {
            ProcessMainThreadRequests();  // wakes the workers for the requests queued before they existed
            Sleep(1);
        });
    EXPECT_EQ(IsHandleLoading(handle), 0);
    EXPECT_EQ(IsHandleLoading(missing), -1);  // the check deleted the failed load's handle
    EXPECT_EQ(Record(handle)->bufferCount, 3);
    EXPECT_EQ(PlaySoundHandle(handle, 1, 1), 0);
    EXPECT_EQ(QuerySoundPlaying(handle), 1);
    // The workers are stopped before the async loader ends, and the flag is cleared so later loads
    // are synchronous again.
    StopAsyncLoadThreads();
    EndAsyncLoad();
    libraryFlags.asyncLoad = 0;
}

// The file holds 46 bytes of room for the header, then three 4-byte frames. EndSound must write
// the header into that room and close the capture.
TEST_F(SoundHandlesTest, EndWritesTheCaptureHeaderOverTheSpaceLeftForIt) {
    ASSERT_EQ(InitSound(), 0);
    const std::string path = ToWindowsPath(folder_ + "/capture.wav");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> body(46 + 4 * 3, 0xEE);  // the space for the header, then three frames
    DWORD written = 0;
    WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    soundOutput.captureOpen = 1;
    soundOutput.captureFile = file;
    soundOutput.captureFrames = 3;
    ASSERT_EQ(EndSound(), 0);
    EXPECT_EQ(soundOutput.captureOpen, 0);
    std::ifstream in(folder_ + "/capture.wav", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected = {'R', 'I', 'F', 'F'};
    // The RIFF size is the file size minus 8: 46 + 12 − 8 = 50 = 4 × 3 + 38.
    Append32(expected, 4 * 3 + 38);
    for (char c : std::string("WAVEfmt ")) expected.push_back(static_cast<uint8_t>(c));
    Append32(expected, 18);
    Append16(expected, 1);
    Append16(expected, 2);
    Append32(expected, 44100);
    // The fmt chunk is 18 bytes, a WAVEFORMATEX with cbSize 0. Bytes per second are 44100 × 4 =
    // 176400, and the block is 4 bytes.
    Append32(expected, 176400);
    Append16(expected, 4);
    Append16(expected, 16);
    Append16(expected, 0);
    for (char c : std::string("data")) expected.push_back(static_cast<uint8_t>(c));
    Append32(expected, 4 * 3);
    // The three frames after the header are left as they were written.
    expected.insert(expected.end(), 12, 0xEE);
    EXPECT_EQ(bytes, expected);
}

// With the module absent, or with one export missing, the load gives -1 and keeps no module or
// pointers. With both present, the load fills the table and the free clears it.
TEST_F(SoundHandlesTest, AcmFunctionsAreAbsentWhileTheirModuleIs) {
    SetPlatformModuleAbsent("msacm32.dll", true);
    EXPECT_EQ(LoadAcmFunctions(), -1);
    EXPECT_EQ(acmFunctions.loaded, 0);
    EXPECT_EQ(acmFunctions.module, nullptr);
    EXPECT_EQ(acmFunctions.formatSuggest, nullptr);
    EXPECT_EQ(FreeAcmFunctions(), 0);
    SetPlatformModuleAbsent("msacm32.dll", false);
    SetPlatformExportAbsent("msacm32.dll", "acmStreamSize", true);
    EXPECT_EQ(LoadAcmFunctions(), -1);
    EXPECT_EQ(acmFunctions.module, nullptr);
    EXPECT_EQ(acmFunctions.formatSuggest, nullptr);
    SetPlatformExportAbsent("msacm32.dll", "acmStreamSize", false);
    EXPECT_EQ(LoadAcmFunctions(), 0);
    EXPECT_EQ(acmFunctions.loaded, 1);
    EXPECT_NE(acmFunctions.streamSize, nullptr);
    EXPECT_EQ(FreeAcmFunctions(), 0);
    EXPECT_EQ(acmFunctions.loaded, 0);
}

// Without InitSound, each of these calls gives -1.
TEST_F(SoundHandlesTest, CallsBeforeInitGiveMinusOne) {
    EXPECT_EQ(LoadSoundFile("x.wav", 3, -1), -1);
    EXPECT_EQ(PlaySoundHandle(0x0C000000, 1, 1), -1);
    EXPECT_EQ(PauseAllSounds(1), -1);
    EXPECT_EQ(EndSound(), -1);
}

}  // namespace
