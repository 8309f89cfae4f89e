// The recording double's definitions of the library calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/core/files/file_access.h"
#include "engine/core/frame/library_init.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/input/input.h"
#include "engine/core/memory/log.h"
#include "engine/graphics/graphics.h"
#include "engine/sound/sound.h"
#include "engine/text_movie/fonts.h"
#include "platform/gdi/gdi32.h"
#include "platform/music/pxtone.h"
#include "platform/user/user32.h"
#include "tests/game/recording_library.h"

// The game's tests link with --allow-multiple-definition and this file ahead of the libraries: where a
// library object linked in for some other call defines one of these calls too, the double still wins.

namespace recording {

// One Library lives for the whole test run as a function-local static, and every double below
// reads and writes it through this call, so a test sees all recorded calls and set-up results in
// one place.
Library& Lib() {
    static Library library;
    return library;
}

// A fresh Library is assigned first, then each POV entry of the pad is set to kPovCentred so pad
// reads report a centred hat. The file map and handle counter kept beside OpenFileHandle are
// outside Library and are not touched here.
void Reset() {
    Lib() = Library();
    for (uint32_t& pov : Lib().pad.rgdwPOV) pov = kPovCentred;
}

// Counts by copying every matching call through Named, so the cost grows with the length of the
// whole call log.
int Count(const std::string& name) {
    return static_cast<int>(Named(name).size());
}

// Matches whole names only and returns copies in the order the calls were made; an unknown name
// gives an empty vector.
std::vector<Call> Named(const std::string& name) {
    std::vector<Call> found;
    for (const Call& call : Lib().calls) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

}  // namespace recording

namespace {

// Appends the call and hands back result so each double can record and return in one statement; a
// null text is stored as an empty string.
int Record(const char* name, std::vector<int64_t> args, const char* text = nullptr, int result = 0) {
    recording::Lib().calls.push_back({name, std::move(args), text != nullptr ? text : ""});
    return result;
}

}  // namespace

// A double does not fit the int64 argument list as it is, so its bytes are copied unchanged; equal
// values give equal bits, letting tests compare them exactly. Float arguments are widened to
// double before they reach this.
int64_t recording::Bits(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

using recording::Bits;

// Returns initResult so a test can make start-up fail.
int LibraryInit() {
    return Record("LibraryInit", {}, nullptr, recording::Lib().initResult);
}
int LibraryEnd() {
    return Record("LibraryEnd", {});
}

// With pumpLimit 3, counts 0, 1 and 2 call onPump with the count before it is raised and return
// pumpResult. At count 3 one failure is added and -1 returned; later calls also return -1, with no
// further failure, because the count is then above the limit.
int PumpMessages() {
    recording::Library& lib = recording::Lib();
    if (lib.pumpCount == lib.pumpLimit) ADD_FAILURE() << "the game ran past " << lib.pumpLimit << " frames";
    if (lib.pumpCount >= lib.pumpLimit) {
        ++lib.pumpCount;
        return -1;
    }
    if (lib.onPump) lib.onPump(lib.pumpCount);
    ++lib.pumpCount;
    return lib.pumpResult;
}

// Built on the microsecond clock, so each call also advances it by microsecondStep; with a step of
// 1000 each call adds one millisecond.
int GetMillisecondCount() {
    return static_cast<int>(GetMicrosecondCount() / 1000);
}

// Each read advances the clock before returning it, so the first read returns microsecondStep
// itself.
int64_t GetMicrosecondCount() {
    recording::Library& lib = recording::Lib();
    lib.microseconds += lib.microsecondStep;
    return lib.microseconds;
}

// The frame wait on the double's clock: it reads the clock until the deadline (the library's own wait
// sleeps on the process clock, which this clock does not follow).
int64_t WaitForMicrosecondCount(int64_t deadline) {
    // With a step of 100, a clock at 1000 and a deadline of 1250, the reads give 1100, 1200 and
    // 1300, and 1300 is returned. A negative reading also ends the wait.
    int64_t now = GetMicrosecondCount();
    while (now >= 0 && now < deadline) now = GetMicrosecondCount();
    return now;
}

int GetLocalDateTime(int dateTime[6]) {
    // Copies the whole dateTime array set in Library, whatever the test put there.
    std::memcpy(dateTime, recording::Lib().dateTime, sizeof(recording::Lib().dateTime));
    return 0;
}

int LogPrintf(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Text longer than 511 characters is cut to fit the 512-byte buffer; the log line is kept as
    // the call's text with no arguments.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return Record("LogPrintf", {}, text);
}
int SetFileLogEnabled(int enabled) {
    return Record("SetFileLogEnabled", {enabled});
}
int SetScreenLogFontSize(int size) {
    return Record("SetScreenLogFontSize", {size});
}
int ClearScreenLogPublic() {
    // Returns 0 without recording, so it never shows up in the call log.
    return 0;
}

int ChangeWindowMode(int windowMode) {
    // Only mode 0 returns fullScreenResult; every other mode returns 0.
    return Record("ChangeWindowMode", {windowMode}, nullptr,
                  windowMode == 0 ? recording::Lib().fullScreenResult : 0);
}
int SetWindowSizeRate(double rateX, double rateY) {
    return Record("SetWindowSizeRate", {Bits(rateX), Bits(rateY)});
}
int SetMainWindowText(const char* text) {
    return Record("SetMainWindowText", {}, text);
}
HWND GetMainWindowHandle() {
    // A fixed non-null handle, not recorded; pxtone_Ready and pxtone_Reset record the window they
    // receive as an integer.
    return reinterpret_cast<HWND>(0x1234);
}

int GetKeyState1(int keyCode) {
    ++recording::Lib().keyboardReads;
    // Every read is counted, even out of range; codes outside 0 to 255 read as not pressed.
    return keyCode >= 0 && keyCode < 256 && recording::Lib().keys[keyCode] ? 1 : 0;
}

int GetAllKeyStates(char* states) {
    ++recording::Lib().keyboardReads;
    // The caller's buffer must hold 256 bytes; each byte becomes 1 or 0.
    for (int i = 0; i < 256; ++i) states[i] = recording::Lib().keys[i] ? 1 : 0;
    return 0;
}

int GetPadButtonMask(int) {
    // The pad index is ignored, so every pad reports the same mask.
    ++recording::Lib().padReads;
    return recording::Lib().padMask;
}

int GetPadRawState(int, PadRawState* state) {
    ++recording::Lib().padReads;
    // A null state still counts as a read.
    if (state != nullptr) *state = recording::Lib().pad;
    return 0;
}

int SetScreenMode(int width, int height, int colorBits, int refreshRate) {
    return Record("SetScreenMode", {width, height, colorBits, refreshRate});
}
int SetTransparentColour(int red, int green, int blue) {
    return Record("SetTransparentColour", {red, green, blue});
}
int SetGraphicCreateOption(int flag) {
    return Record("SetGraphicCreateOption", {flag});
}

int LoadGraphFile(const char* fileName, int flag) {
    const auto& missing = recording::Lib().missingGraphics;
    const bool absent = std::find(missing.begin(), missing.end(), fileName) != missing.end();
    // Names listed in missingGraphics get -1 without using up a handle; any other name takes
    // nextGraphic, a counter shared with draw targets and fonts.
    return Record("LoadGraphFile", {flag}, fileName, absent ? -1 : recording::Lib().nextGraphic++);
}
int MakeDrawTarget(int width, int height, int alpha) {
    return Record("MakeDrawTarget", {width, height, alpha}, nullptr, recording::Lib().nextGraphic++);
}
int FreeGraphic(int graphic, int flag) {
    return Record("FreeGraphic", {graphic, flag});
}
int FreeAllGraphics(int flag) {
    return Record("FreeAllGraphics", {flag});
}

int SelectDrawTarget(int target) {
    return Record("SelectDrawTarget", {target});
}
int SetClipRect(int x1, int y1, int x2, int y2) {
    return Record("SetClipRect", {x1, y1, x2, y2});
}
int ClearDrawTarget(const RECT* area) {
    // Only whether an area was passed is recorded, not its corners.
    return Record("ClearDrawTarget", {area == nullptr ? 0 : 1});
}
int FlipFrameDefault() {
    // Records the clock as it stands, read from microseconds directly, so a flip never advances
    // time.
    return Record("FlipFrameDefault", {recording::Lib().microseconds});
}

int SetBlend(int mode, int param) {
    return Record("SetBlend", {mode, param});
}
int SetBright(int red, int green, int blue) {
    return Record("SetBright", {red, green, blue});
}
uint32_t PackColor(int red, int green, int blue) {
    // Packs the channels as red, green, blue bytes: (1, 2, 3) gives 0x010203. Nothing is recorded.
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}

int DrawImageAt(int x, int y, int graphic, int transparent) {
    return Record("DrawImageAt", {x, y, graphic, transparent});
}
int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int graphic, int transparent,
                  int turn) {
    return Record("DrawImagePart", {x, y, srcX, srcY, width, height, graphic, transparent, turn});
}
int DrawImagePartRotated(int x, int y, int srcX, int srcY, int width, int height, double scale, double angle,
                         int graphic, int transparent, int turn) {
    return Record("DrawImagePartRotated",
                  {x, y, srcX, srcY, width, height, Bits(scale), Bits(angle), graphic, transparent, turn});
}
int DrawImageStretched(int x1, int y1, int x2, int y2, int graphic, int transparent) {
    return Record("DrawImageStretched", {x1, y1, x2, y2, graphic, transparent});
}

int DrawBoxShape(int x1, int y1, int x2, int y2, uint32_t color, int fill) {
    return Record("DrawBoxShape", {x1, y1, x2, y2, color, fill});
}
int DrawCircleShape(int x, int y, int radius, uint32_t color, int fill) {
    return Record("DrawCircleShape", {x, y, radius, color, fill});
}
int DrawLineShape(int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
    return Record("DrawLineShape", {x1, y1, x2, y2, color, thickness});
}
int FillBox(int x1, int y1, int x2, int y2, uint32_t color) {
    return Record("FillBox", {x1, y1, x2, y2, color});
}
int OutlineBox(int x1, int y1, int x2, int y2, uint32_t color) {
    return Record("OutlineBox", {x1, y1, x2, y2, color});
}

int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int imageType, int jpegQuality,
                   int jpegSample2x1, int pngCompressLevel) {
    // Only the arguments are recorded, with the file name as text.
    return Record("SaveDrawScreen", {x1, y1, x2, y2, imageType, jpegQuality, jpegSample2x1, pngCompressLevel},
                  fileName);
}

int CreateFontPublic(const char* face, int size, int thickness, int fontType, int charSet, int edgeSize,
                     int italic, int handle) {
    // The face is kept as text and the returned handle comes from the same counter as graphics.
    return Record("CreateFontPublic", {size, thickness, fontType, charSet, edgeSize, italic, handle}, face,
                  recording::Lib().nextGraphic++);
}
int DrawStringWithFont(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor,
                       int vertical) {
    return Record("DrawStringWithFont", {x, y, color, font, edgeColor, vertical}, text);
}

namespace {

std::map<int, std::FILE*>& OpenFiles() {
    // Maps handles to the real open files; it sits outside Library, so Reset leaves it as it is.
    static std::map<int, std::FILE*> files;
    return files;
}

}  // namespace

int OpenFileHandle(const char* path, int backgroundFlag) {
    // The path is opened for reading; a failed open returns handle 0 and is still recorded.
    // Handles count up from 1 and are never reused.
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    static int nextHandle = 1;
    int handle = 0;
    if (file != nullptr) {
        handle = nextHandle++;
        OpenFiles()[handle] = file;
        ++recording::Lib().openFiles;
    }
    return Record("OpenFileHandle", {backgroundFlag}, path, handle);
}
int ReadFileHandle(void* buffer, int size, int handle) {
    auto found = OpenFiles().find(handle);
    // An unknown handle or a negative size gives -1; otherwise the byte count read, which is short
    // at the end of the file.
    if (found == OpenFiles().end() || size < 0) return -1;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), found->second));
}
// One line without its CR LF (or LF), cut to size - 1 bytes; -1 at the end of the file.
int ReadFileHandleLine(char* buffer, int size, int handle) {
    auto found = OpenFiles().find(handle);
    // Fewer than 2 bytes leaves no room for a character and the terminator.
    if (found == OpenFiles().end() || size < 2) return -1;
    int length = 0, c = std::fgetc(found->second);
    if (c == EOF) return -1;
    for (; c != EOF && c != '\n'; c = std::fgetc(found->second)) {
        if (length < size - 1) buffer[length++] = static_cast<char>(c);
    }
    // With size 8, the line "ab" followed by CR LF stores a, b and CR, then drops the CR and
    // returns 2. With size 3, "abc" followed by CR LF keeps only "ab", so no CR is left to drop.
    // An empty line returns 0, not -1.
    if (length > 0 && buffer[length - 1] == '\r') --length;
    buffer[length] = '\0';
    return length;
}
int CloseFileHandle(int handle) {
    auto found = OpenFiles().find(handle);
    // An unknown handle is recorded and returns -1 without changing the open-file count.
    if (found == OpenFiles().end()) return Record("CloseFileHandle", {handle}, nullptr, -1);
    std::fclose(found->second);
    OpenFiles().erase(found);
    --recording::Lib().openFiles;
    return Record("CloseFileHandle", {handle});
}
int64_t GetFileSizeByPath(const char* path) {
    // Opens its own copy of the file, so this is not counted in openFiles; the size is returned as
    // an int.
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return Record("GetFileSizeByPath", {}, path, -1);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return Record("GetFileSizeByPath", {}, path, static_cast<int>(size));
}

int LoadSoundFile(const char* path, int bufferCount, int joinHandle) {
    // Sound handles come from nextSound, a counter kept apart from the graphic handles.
    return Record("LoadSoundFile", {bufferCount, joinHandle}, path, recording::Lib().nextSound++);
}
int PlaySoundHandle(int handle, int playType, int fromTop) {
    std::vector<int>& playing = recording::Lib().playingSounds;
    // The playing list keeps each handle once; every call is recorded, even when the handle is
    // already playing.
    if (std::find(playing.begin(), playing.end(), handle) == playing.end()) playing.push_back(handle);
    return Record("PlaySoundHandle", {handle, playType, fromTop});
}
int StopSoundHandle(int handle) {
    std::vector<int>& playing = recording::Lib().playingSounds;
    // Removes every copy of the handle and records the call even when it was not playing.
    playing.erase(std::remove(playing.begin(), playing.end(), handle), playing.end());
    return Record("StopSoundHandle", {handle});
}
int QuerySoundPlaying(int handle) {
    const std::vector<int>& playing = recording::Lib().playingSounds;
    // Playing lasts from a play call until a stop; nothing ends a sound by itself.
    return std::find(playing.begin(), playing.end(), handle) != playing.end() ? 1 : 0;
}
int SetSoundVolume(int volume, int handle) {
    return Record("SetSoundVolume", {volume, handle});
}

BOOL pxtone_Ready(HWND window, int channels, int sampleRate, int bitsPerSample, float bufferSeconds,
                  BOOL directSound, PxtonePlayCallback callback) {
    // The callback is recorded only as whether one was given, and the float buffer length as the
    // bits of its double value.
    return Record("pxtone_Ready",
                  {reinterpret_cast<intptr_t>(window), channels, sampleRate, bitsPerSample,
                   Bits(bufferSeconds), directSound, callback != nullptr},
                  nullptr, TRUE);
}
BOOL pxtone_Reset(HWND window, int channels, int sampleRate, int bitsPerSample, float bufferSeconds,
                  BOOL directSound, PxtonePlayCallback callback) {
    return Record("pxtone_Reset",
                  {reinterpret_cast<intptr_t>(window), channels, sampleRate, bitsPerSample,
                   Bits(bufferSeconds), directSound, callback != nullptr},
                  nullptr, TRUE);
}
BOOL pxtone_Release() {
    return Record("pxtone_Release", {}, nullptr, TRUE);
}
BOOL pxtone_Tune_Load(HMODULE module, const char* resourceType, const char* path) {
    // The resource type pointer is recorded as a number, not read as text.
    return Record("pxtone_Tune_Load",
                  {reinterpret_cast<intptr_t>(module), reinterpret_cast<intptr_t>(resourceType)}, path, TRUE);
}
BOOL pxtone_Tune_Release() {
    return Record("pxtone_Tune_Release", {}, nullptr, TRUE);
}
BOOL pxtone_Tune_Start(int32_t startSample, int32_t fadeInMs) {
    return Record("pxtone_Tune_Start", {startSample, fadeInMs}, nullptr, TRUE);
}
int32_t pxtone_Tune_Stop() {
    return Record("pxtone_Tune_Stop", {});
}
BOOL pxtone_Tune_Fadeout(int32_t milliseconds) {
    return Record("pxtone_Tune_Fadeout", {milliseconds}, nullptr, TRUE);
}
void pxtone_Tune_SetLoop(BOOL loop) {
    Record("pxtone_Tune_SetLoop", {loop});
}
float pxtone_Tune_SetVolume(float volume) {
    // The volume is recorded and 1.0 is always returned.
    Record("pxtone_Tune_SetVolume", {Bits(volume)});
    return 1.0f;
}

// The font's bytes are kept as the call's text.
HANDLE WINAPI AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* count) {
    // Pushed directly rather than through Record, because a string built from the pointer and size
    // keeps any zero bytes in the font data, which a C string would cut off.
    recording::Lib().calls.push_back({"AddFontMemResourceEx",
                                      {size, reserved != nullptr},
                                      std::string(static_cast<const char*>(data), size)});
    HANDLE result = recording::Lib().memoryFontResult;
    // The count reports one font when memoryFontResult is non-null and none otherwise.
    if (count != nullptr) *count = result != nullptr ? 1 : 0;
    return result;
}
BOOL WINAPI RemoveFontMemResourceEx(HANDLE handle) {
    return Record("RemoveFontMemResourceEx", {reinterpret_cast<intptr_t>(handle)}, nullptr, TRUE);
}
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Text and caption are joined with a bar into one string; the box always answers IDOK.
    recording::Lib().calls.push_back(
        {"MessageBoxA", {reinterpret_cast<intptr_t>(owner), type}, std::string(text) + "|" + caption});
    return IDOK;
}
