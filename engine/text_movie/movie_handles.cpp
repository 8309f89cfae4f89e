// Movie handles: open through the Theora decoder or a DirectShow graph, play, pause, and the frame
// update that the draws of a movie graphic make.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/files/cached_file.h"
#include "engine/core/files/file_access.h"
#include "engine/core/frame/library_init.h"
#include "engine/core/helpers/string_helpers.h"
#include "engine/core/memory/log.h"
#include "engine/core/memory/tracked_allocator.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/stream_sound.h"
#include "engine/text_movie/movie_record.h"
#include "engine/text_movie/movie_renderer_filter.h"
#include "engine/text_movie/movie_services.h"
#include "engine/text_movie/theora_movie.h"
#include "platform/com/ole32.h"
#include "platform/dshow/video_types.h"

namespace {

constexpr int kMovieHandleLimit = 100;
// Frame count passed to OpenTheoraMovie along with the file.
constexpr int kTheoraStockFrames = 10;
// Stored as the duration when the graph reports 0, so the duration is never zero.
constexpr int64_t kSmallestDuration = 166666;
// Size of the buffer, and the most read at once, when copying a movie to a temporary file: 1 MiB.
constexpr int64_t kCopyChunkBytes = 1048576;
constexpr int kPathChars = 260;

// Set by RegisterMovieHandleType and cleared by EndMovieHandleType; the entries that take a handle
// refuse it while this is 0.
int movieTypeRegistered = 0;

// The record of a valid movie handle that no load job is filling, or null.
MovieRecord* ValidMovie(int handle) {
    if (!movieTypeRegistered || IsHandleLoading(handle) != 0) return nullptr;
    return static_cast<MovieRecord*>(GetTypedHandleData(handle, kHandleTypeMovie));
}

template <typename T>
void ReleaseInterface(T*& pointer) {
    if (!pointer) return;
    pointer->Release();
    pointer = nullptr;
}

// The interfaces queried from the graph go before the graph itself; the renderer is released
// separately by ReleaseMovieRecord.
void ReleaseGraphInterfaces(MovieRecord* m) {
    ReleaseInterface(m->basicAudio);
    ReleaseInterface(m->seeking);
    ReleaseInterface(m->control);
    ReleaseInterface(m->graph);
}

void DeleteTemporaryCopy(MovieRecord* m) {
    // The path was widened from code page 932 in RenderTemporaryCopy and is narrowed back the same
    // way; the buffer allows two bytes a character.
    char path[kPathChars * 2];
    if (WideToMultiByte(932, m->path, path, sizeof path) > 0) DeleteFileA(path);
}

// Copies the movie through the file table into a temporary file (the movie may lie inside an archive)
// and renders that; the copy is deleted again when it does not render. 0, or -1.
int RenderTemporaryCopy(MovieRecord* m, const char* name) {
    FileAccessTable* table = GetFileFunctionTable();
    // The size comes from seeking to the end and reading the position back; the file is then
    // rewound for the copy.
    const uintptr_t file = table->open(name, 0, 1, 0);
    if (!file) return -1;
    table->seek(file, 0, SEEK_ORIGIN_END);
    const int64_t size = table->tell(file);
    table->seek(file, 0, SEEK_ORIGIN_START);
    void* buffer = TrackedAlloc(size_t(kCopyChunkBytes), "MovieCopy", __LINE__);
    char tempPath[kFilePathLimit];
    HANDLE temp = buffer ? MakeTempWriteFile(tempPath) : nullptr;
    if (!temp) {
        TrackedFree(buffer);
        table->close(file);
        return -1;
    }
    // m->path now names the copy, and temporaryFile 1 lets ReleaseMovieRecord delete it.
    MultiByteToWide(932, tempPath, m->path, kPathChars);
    m->temporaryFile = 1;
    // Only the bytes a read gave are written; a short read or write ends the copy.
    for (int64_t copied = 0; copied < size;) {
        // A 2.5 MiB movie is copied as 1, 1 and 0.5 MiB.
        const size_t chunk = size_t(std::min(size - copied, kCopyChunkBytes));
        const size_t read = table->read(buffer, 1, chunk, file);
        DWORD written = 0;
        if (read > 0) WriteFile(temp, buffer, DWORD(read), &written, nullptr);
        copied += written;
        if (written < chunk) break;
    }
    CloseHandle(temp);
    table->close(file);
    TrackedFree(buffer);
    if (SUCCEEDED(m->graph->RenderFile(m->path, nullptr))) return 0;
    DeleteTemporaryCopy(m);
    m->temporaryFile = 0;  // gone: its name may be another temporary file's by the time the movie goes
    return -1;
}

// Builds the graph that plays the file into the movie renderer. 0, or -1 after logging why.
int OpenMovieByDirectShow(MovieRecord* m, const char* name, int* width, int* height) {
    m->frameImage.pixels = nullptr;
    m->callbackState = 0;
    std::string failure;
    HRESULT created = S_OK;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(&m->graph)))) {
        m->graph = nullptr;
        failure = "CLSID_FilterGraph の作成に失敗しました\n";
    } else if (!(m->renderer = CreateMovieRenderer(nullptr, &created)) ||
               FAILED(m->graph->AddFilter(m->renderer, u"MovieRenderer"))) {
        failure = "Could not add renderer filter to graph!\n";
    } else if (FAILED(m->graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m->basicAudio)))) {
        m->basicAudio = nullptr;
        failure = "BasicAudio インターフェースの取得に失敗しました\n";
    } else if (FAILED(m->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m->control)))) {
        m->control = nullptr;
        failure = "IID_IMediaControlインターフェイスの取得に失敗しました\n";
    } else if (FAILED(m->graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m->seeking)))) {
        m->seeking = nullptr;
        failure = "IID_IMediaSeekingインターフェイスの取得に失敗しました\n";
    } else {
        MultiByteToWide(UINT(GetCodePage()), name, m->path, kPathChars);
        if (FAILED(m->graph->RenderFile(m->path, nullptr)) && RenderTemporaryCopy(m, name) != 0)
            failure = std::string("ファイル:") + name + " が開けませんでした\n";
    }
    if (!failure.empty()) {
        ReleaseGraphInterfaces(m);
        LogText(failure.c_str());
        return -1;
    }
    LONGLONG duration = 0, stop = 0;
    m->seeking->GetDuration(&duration);
    m->seeking->GetStopPosition(&stop);
    // The stop position is kept as reported; UpdateDirectShowMovie loops or stops once the
    // position reaches it.
    m->duration = duration == 0 ? kSmallestDuration : duration;
    m->stopPosition = stop;
    if (width) *width = m->renderer->width;
    if (height) *height = m->renderer->height;
    return 0;
}

// Returns -1 with the file closed again when it cannot be opened or the decoder refuses it, after
// which OpenMovie tries DirectShow. The sound track's handle from LoadSoundCore becomes the
// update's clock whenever it is not -1.
int OpenTheoraPath(MovieRecord* m, const char* fileName, int* width, int* height, int async) {
    FileAccessTable* table = GetFileFunctionTable();
    m->streamFile = table->open(fileName, 0, 1, 0);
    if (!m->streamFile) return -1;
    m->decoder = OpenTheoraMovie(table, m->streamFile, kTheoraStockFrames, async);
    if (!m->decoder) {
        table->close(m->streamFile);
        m->streamFile = 0;
        return -1;
    }
    SoundLoadSettings settings{};
    GetSoundLoadSettings(&settings);
    // The sound track streams from the movie file (a kept-open source), through the Ogg converter only.
    settings.streamMode = kStreamFromCallerStream;
    settings.disableBits = -5;
    settings.vorbisBuildSelector = 1;
    m->soundHandle = LoadSoundCore(&settings, fileName, 1, -1, 0, async);
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(m->decoder, &info);
    m->width = info.width;
    m->height = info.height;
    if (width) *width = info.width;
    if (height) *height = info.height;
    m->theora = 1;
    m->currentImage = GetTheoraImage(m->decoder);
    m->callbackState = 0;
    return 0;
}

// The sound track has played its last byte: a looping movie starts again from frame 0 with its sound,
// another shows its last frame and stops. False while the sound goes on.
bool FinishWithSound(MovieRecord* m, int last) {
    if (m->soundHandle == -1 || HasStreamSoundEnded(m->soundHandle) != 1) return false;
    const int current = GetTheoraCurrentFrame(m->decoder);
    // Bit 2 of playType means loop. With 100 frames and current frame 97, the loop advances 99 + 1
    // - 97 = 3 steps, past the last frame.
    if (m->playType & 2) {
        PlaySoundHandle(m->soundHandle, m->playType, 1);
        if (current != 0) AdvanceTheoraFrame(m->decoder, last + 1 - current);
        return true;
    }
    if (current < last) AdvanceTheoraFrame(m->decoder, last - current);
    m->wasPlaying = 0;
    m->stopped = 1;
    return true;
}

// The decoder only steps forward, so a target behind the current frame is reached by wrapping past
// the end; the frame callback runs on every update, also while stopped.
void UpdateTheoraMovie(MovieRecord* m) {
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(m->decoder, &info);
    const int last = info.frameCount - 1;
    if (!m->stopped && !FinishWithSound(m, last)) {
        int64_t target;
        if (m->soundHandle != -1) {
            const int64_t played = GetSoundPlayTime(m->soundHandle);
            // The play time is taken as milliseconds: 2500 ms at 30 frames a second gives 2500 *
            // 1000 * 30 / 1000000 = 75, clamped to the last frame.
            target = int64_t(double(played < 0 ? 0 : played) * 1000.0 * info.framesPerSecond / 1000000.0);
            if (target > last) target = last;
        } else {
            // Without sound the clock is microseconds since clockStart: 4.2 s at 24 frames a
            // second is frame 100, which with 100 frames wraps to 0 when looping and otherwise
            // stays at 99.
            target =
                int64_t(double(GetMicrosecondCount() - m->clockStart) * info.framesPerSecond / 1000000.0);
            if (target < 0) target = 0;
            if (target >= info.frameCount) target = (m->playType & 2) ? target % info.frameCount : last;
        }
        const int current = GetTheoraCurrentFrame(m->decoder);
        if (target > current) {
            AdvanceTheoraFrame(m->decoder, int(target - current));
        } else if (target < current) {
            // With 100 frames, current 98 and target 3, this advances 100 - 98 + 3 = 5 frames
            // through the end.
            AdvanceTheoraFrame(m->decoder, int(info.frameCount - current + target));
        } else if (target == last && !(m->playType & 2) && m->soundHandle == -1) {
            m->wasPlaying = 0;
            m->stopped = 1;
        }
    }
    if (m->frameCallback) m->frameCallback(m, m->callbackParameter);
}

// The frame image borrows the renderer's buffer while the frame lock is held, and the callback
// runs under that lock; frameImageBorrowed keeps ReleaseMovieRecord from freeing the buffer.
void UpdateDirectShowMovie(MovieRecord* m) {
    if (m->renderer && m->renderer->TakeNewFrame() && m->frameCallback) {
        std::lock_guard<std::mutex> lock(m->renderer->FrameLock());
        T_CMovieRendererFilter* r = m->renderer;
        m->frameImage.width = r->width;
        m->frameImage.height = r->height;
        m->frameImage.pitch = r->rowPitch;
        m->frameImage.pixels = r->frameBuffer;
        m->frameImage.mipCount = 0;
        m->frameImageBorrowed = 1;
        if (r->formatCode == kMovieFrameRgb24)
            SetColorFormatRgb24(&m->frameImage.format);
        else
            SetColorFormatXrgb8(&m->frameImage.format);
        m->currentImage = &m->frameImage;
        m->frameCallback(m, m->callbackParameter);
    }
    // At the stop position a looping movie seeks to 0 and runs again; any other is only marked
    // stopped.
    if (m->seeking && m->control) {
        LONGLONG position = 0;
        m->seeking->GetCurrentPosition(&position);
        if (position >= m->stopPosition) {
            if (m->playType & 2) {
                LONGLONG start = 0;
                m->seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning);
                m->control->Run();
            } else {
                m->wasPlaying = 0;
                m->stopped = 1;
            }
        }
    }
}

}  // namespace

// No init callback; ReleaseMovieRecord runs for each deleted movie handle.
int RegisterMovieHandleType() {
    if (movieTypeRegistered) return -1;
    if (RegisterHandleType(kHandleTypeMovie, sizeof(MovieRecord), kMovieHandleLimit, nullptr,
                           ReleaseMovieRecord, "ムービー") < 0)
        return -1;
    movieTypeRegistered = 1;
    return 0;
}

int EndMovieHandleType() {
    if (!movieTypeRegistered) return -1;
    EndHandleType(kHandleTypeMovie);
    movieTypeRegistered = 0;
    return 0;
}

int CheckMovieTypeInit() {
    return movieTypeRegistered ? 0 : -1;
}

// Theora is tried first and DirectShow after it. A new movie is stopped, has playType 1 and is not
// marked as playing; a null halfWidthSetting gives 0.
int OpenMovie(const int32_t* halfWidthSetting, const char* fileName, int* width, int* height, int,
              int async) {
    if (!movieTypeRegistered || !fileName) return -1;
    const int handle = AddHandle(kHandleTypeMovie, -1);
    if (handle == -1) return -1;
    MovieRecord* m = static_cast<MovieRecord*>(GetHandleData(handle));
    m->halfWidth = halfWidthSetting ? *halfWidthSetting : 0;
    m->soundHandle = -1;
    if (OpenTheoraPath(m, fileName, width, height, async) < 0) {
        // Cleared so the release after a failed open deletes no file this record never made.
        m->temporaryFile = 0;
        if (OpenMovieByDirectShow(m, fileName, width, height) < 0) {
            LogText("ムービーファイルオープン処理時にエラーが発生しました\n");
            DeleteHandle(handle);
            return -1;
        }
        m->currentImage = &m->frameImage;
    }
    m->stopped = 1;
    m->playType = 1;
    m->wasPlaying = 0;
    return handle;
}

MovieRecord* GetMovieData(int handle) {
    return ValidMovie(handle);
}

int SetMovieFrameCallback(int handle, MovieFrameCallback callback, void* parameter) {
    MovieRecord* m = ValidMovie(handle);
    if (!m) return -1;
    m->frameCallback = callback;
    m->callbackParameter = parameter;
    return 0;
}

// Does nothing while the movie plays, or for resumeOnly 1 when it was not playing at its pause;
// playType -1 keeps the current type and 0 becomes 1.
int PlayMovie(int handle, int playType, int resumeOnly) {
    MovieRecord* m = ValidMovie(handle);
    if (!m) return -1;
    const int newType = playType == -1 ? m->playType : playType;
    if (!m->stopped || (resumeOnly == 1 && !m->wasPlaying)) return 0;
    if (m->theora) {
        TheoraMovieInfo info{};
        GetTheoraMovieInfo(m->decoder, &info);
        // The clock start is set back by the current frame's time so the clock resumes at that
        // frame: at 30 frames a second and frame 60, 2000000 microseconds before now.
        m->clockStart = GetMicrosecondCount() -
                        int64_t(1000000.0 / info.framesPerSecond * GetTheoraCurrentFrame(m->decoder));
        if (m->soundHandle != -1) PlaySoundHandle(m->soundHandle, newType == 0 ? 1 : newType, 0);
    } else if (m->control) {
        m->control->Run();
    }
    m->stopped = 0;
    m->playType = newType == 0 ? 1 : newType;
    m->wasPlaying = 1;
    return 0;
}

// keep 1 leaves wasPlaying set, so ResumeAllMovies, which plays with resumeOnly 1, starts the
// movie again. A Theora movie stops its sound and makes one more update before it is marked
// stopped.
int PauseMovie(int handle, int keep) {
    MovieRecord* m = ValidMovie(handle);
    if (!m) return -1;
    if (m->stopped) return 0;
    if (m->theora) {
        if (m->soundHandle != -1) StopSoundHandle(m->soundHandle);
        UpdateMovieFrame(handle);
    } else {
        if (!m->control) return 0;
        m->control->Pause();
    }
    m->stopped = 1;
    if (keep != 1) m->wasPlaying = 0;
    return 0;
}

// The second argument is ignored.
int UpdateMovieFrame(int handle, int) {
    MovieRecord* m = ValidMovie(handle);
    if (!m) return -1;
    if (m->theora)
        UpdateTheoraMovie(m);
    else
        UpdateDirectShowMovie(m);
    return 0;
}

int InvalidateMovieImage(int handle) {
    MovieRecord* m = ValidMovie(handle);
    if (!m) return -1;
    if (m->theora) InvalidateTheoraImage(m->decoder);
    return 0;
}

namespace {

// Calls `call` for every live movie handle from the lowest to the highest used slot.
template <typename Call>
int ForEachMovie(Call call) {
    // Returns -1 before the type is registered; with null slots no handle is visited.
    if (!movieTypeRegistered) return -1;
    HandleTypeRecord& type = handleTypes[kHandleTypeMovie];
    for (int index = type.lowest; index <= type.highest && index < type.limit; index++) {
        const HandleHeader* header =
            type.slots ? static_cast<const HandleHeader*>(type.slots[index]) : nullptr;
        if (header) call(int(header->handle));
    }
    return 0;
}

}  // namespace

int PauseAllMovies() {
    return ForEachMovie([](int handle) { PauseMovie(handle, 1); });
}

int ResumeAllMovies() {
    return ForEachMovie([](int handle) { PlayMovie(handle, -1, 1); });
}

// Also closes the Theora file and deletes the movie's sound handle.
int ReleaseMovieRecord(HandleHeader* data) {
    MovieRecord* m = reinterpret_cast<MovieRecord*>(data);
    if (m->theora) {
        CloseTheoraMovie(m->decoder);
        if (m->streamFile) GetFileFunctionTable()->close(m->streamFile);
        if (m->soundHandle != -1) DeleteHandle(m->soundHandle);
        m->decoder = nullptr;
        m->streamFile = 0;
        m->theora = 0;
    }
    // The graph goes before its temporary file: its source holds the file open, and an open file is not
    // deleted.
    ReleaseGraphInterfaces(m);
    ReleaseInterface(m->renderer);
    if (m->temporaryFile == 1) {
        DeleteTemporaryCopy(m);
        m->temporaryFile = 0;
    }
    // A borrowed frame buffer belongs to the renderer and is only forgotten, not freed.
    if (m->frameImage.pixels) {
        if (!m->frameImageBorrowed) ReleaseSoftImage(&m->frameImage);
        m->frameImage.pixels = nullptr;
    }
    if (m->event) {
        CloseHandle(m->event);
        m->event = nullptr;
    }
    return 0;
}
