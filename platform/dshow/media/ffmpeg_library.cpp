/*
 * Defines the header's function pointers, null until loaded, and fills them by opening the five
 * libraries of the compiled-against major versions and looking each function up by name. Load runs
 * this once and returns that first outcome afterwards.
 */
#include "platform/dshow/media/ffmpeg_library.h"

#include <dlfcn.h>

namespace ffmpeg {

#define KORVALUND_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
KORVALUND_FFMPEG_FUNCTIONS(KORVALUND_FFMPEG_POINTER)
#undef KORVALUND_FFMPEG_POINTER

namespace {

// The libraries of the major versions the headers describe (their functions' types are those).
#define KORVALUND_FFMPEG_OPEN(name, major) \
    dlopen("lib" #name ".so." AV_STRINGIFY(major), RTLD_NOW | RTLD_LOCAL)

bool LoadOnce() {
    void* const avutil = KORVALUND_FFMPEG_OPEN(avutil, LIBAVUTIL_VERSION_MAJOR);
    void* const avcodec = KORVALUND_FFMPEG_OPEN(avcodec, LIBAVCODEC_VERSION_MAJOR);
    void* const avformat = KORVALUND_FFMPEG_OPEN(avformat, LIBAVFORMAT_VERSION_MAJOR);
    void* const swscale = KORVALUND_FFMPEG_OPEN(swscale, LIBSWSCALE_VERSION_MAJOR);
    void* const swresample = KORVALUND_FFMPEG_OPEN(swresample, LIBSWRESAMPLE_VERSION_MAJOR);
    if (!avutil || !avcodec || !avformat || !swscale || !swresample) return false;
    bool found = true;
// A missing name does not stop the lookup: every later pointer is still assigned, but found stays
// false.
#define KORVALUND_FFMPEG_LOOKUP(library, name)                         \
    name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    found = found && name != nullptr;
    KORVALUND_FFMPEG_FUNCTIONS(KORVALUND_FFMPEG_LOOKUP)
#undef KORVALUND_FFMPEG_LOOKUP
    return found;
}
#undef KORVALUND_FFMPEG_OPEN

}  // namespace

bool Load() {
    // A function-local static is initialised once, so concurrent first callers wait for a single
    // LoadOnce.
    static const bool loaded = LoadOnce();
    return loaded;
}

}  // namespace ffmpeg
