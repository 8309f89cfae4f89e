// FFmpeg's libraries, loaded when the first movie file is opened instead of at program start: they bring
// along a hundred other libraries (every codec's), which a process that plays no movie would map,
// relocate and (under a sanitizer) scan at its end. ffmpeg::avcodec_open2(...) calls avcodec_open2(...)
// once ffmpeg::Load() has succeeded.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the movie file reader calls, with the library that holds it.
// clang-format off
#define KORVALUND_FFMPEG_FUNCTIONS(X) \
    X(avutil, av_log_set_level) X(avutil, av_malloc) X(avutil, av_free) X(avutil, av_freep) \
    X(avutil, av_rescale) X(avutil, av_rescale_q) X(avutil, av_frame_alloc) X(avutil, av_frame_free) \
    X(avutil, av_frame_unref) X(avutil, av_frame_move_ref) X(avutil, av_frame_clone) X(avutil, av_channel_layout_copy) X(avutil, av_channel_layout_default) \
    X(avutil, av_channel_layout_uninit) \
    X(avcodec, avcodec_find_decoder) X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_parameters_copy) X(avcodec, avcodec_open2) X(avcodec, avcodec_flush_buffers) \
    X(avcodec, avcodec_send_packet) X(avcodec, avcodec_receive_frame) X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) X(avcodec, av_packet_unref) X(avcodec, av_packet_clone) X(avcodec, av_packet_move_ref) \
    X(avcodec, av_get_audio_frame_duration2) \
    X(avformat, avio_alloc_context) X(avformat, avio_context_free) X(avformat, avformat_alloc_context) \
    X(avformat, avformat_open_input) X(avformat, avformat_find_stream_info) X(avformat, avformat_close_input) \
    X(avformat, avformat_seek_file) X(avformat, av_seek_frame) X(avformat, av_read_frame) \
    X(avformat, av_guess_frame_rate) X(avformat, avformat_index_get_entries_count) X(avformat, avformat_index_get_entry) \
    X(avformat, av_add_index_entry) \
    X(swscale, sws_getCachedContext) X(swscale, sws_scale) X(swscale, sws_freeContext) \
    X(swresample, swr_alloc_set_opts2) X(swresample, swr_init) X(swresample, swr_free) \
    X(swresample, swr_get_out_samples) X(swresample, swr_convert)
// clang-format on

namespace ffmpeg {

#define KORVALUND_FFMPEG_POINTER(library, name) extern decltype(&::name) name;
KORVALUND_FFMPEG_FUNCTIONS(KORVALUND_FFMPEG_POINTER)
#undef KORVALUND_FFMPEG_POINTER

// Loads the five libraries and every function above, once, whichever thread comes first. False when a
// library or a function cannot be found (the pointers are then not to be called).
bool Load();

}  // namespace ffmpeg
