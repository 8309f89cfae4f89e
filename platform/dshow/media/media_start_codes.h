// The pictures of a video elementary stream (MPEG-1 or MPEG-2 video, H.264, HEVC) found by a scan of its
// start codes, at the speed of reading its bytes rather than of the demuxer's parser: each picture (an
// access unit: the parameter sets, headers and slices the parser gives out as one packet) is counted, and
// each key picture (an MPEG intra picture, an H.264 IDR picture or recovery point, an HEVC random access
// point) noted with where its access unit starts. A stream the scan cannot be sure to split as the parser
// does (MPEG-2 field pictures, H.264 that may code fields or scales its quantisers in the sequence, any
// other codec) is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"

enum class ScannedCodec { kMpegVideo, kH264, kHevc };

struct ScannedKey {
    int64_t position = 0;  // where its access unit starts
    int64_t picture = 0;   // how many pictures come before it
};

struct StartCodeScan {
    int64_t pictures = 0;
    std::vector<ScannedKey> keys;
};

// Stretches a stream is scanned in at once, where its source reads from several threads.
constexpr int64_t kScanStretchBytes = int64_t(16) << 20;

// False when the stream is one the scan refuses, or its bytes do not read.
bool ScanStartCodes(MediaByteSource* source, ScannedCodec codec, StartCodeScan* scan,
                    int64_t stretchBytes = kScanStretchBytes);
