// An AVI file's own index of its chunks. The idx1 chunk after the movi list names each chunk by its stream
// (the two digits its four-character code starts with), its place (from the movi list's code, or from the
// file's start) and its size. An OpenDML file instead gives each stream a super index (indx, in the
// stream's header list) that names standard index chunks (ix##), each listing chunks of the stream by
// their data's place (from a base) and size; where any stream has one, FFmpeg reads no idx1. A chunk of
// size 0 is a frame the writer left empty: the picture before it shown a frame longer (capture and
// editing tools write one for each frame they drop or find unchanged). FFmpeg's demuxer neither delivers
// nor indexes empty chunks, though the stamps of the chunks after them count them.
#pragma once

#include <cstdint>
#include <vector>

struct AVIndexEntry;
struct AVStream;

#include "platform/dshow/media/media_demuxer.h"

// Bytes of a chunk's header (its code and size) before its data.
constexpr int64_t kAviChunkHeaderBytes = 8;

// The end of what the index lists of a stream: its last chunk with data stored whole in the file, and the
// empty chunks after it whose headers lie in the file.
struct AviIndexTail {
    int64_t lastChunk = -1;  // where that chunk's header starts; -1: the index lists none
    int64_t emptyAfter = 0;
};

// The tails of the streams numbered `streams` (tail i of stream i) of the AVI file in `source`. False where
// the file has no index, or one the file does not bear out: the chunk stored where the index places a
// stream's last chunk is not that chunk (another code, another size: the index is damaged).
bool ReadAviIndexTails(MediaByteSource* source, const std::vector<int>& streams,
                       std::vector<AviIndexTail>* tails);

// The entry FFmpeg's index of an AVI stream holds for the chunk whose data is stored at `position` (its
// header before it), found by its place; null where the index holds none.
const AVIndexEntry* AviChunkEntry(AVStream* stream, int64_t position);
