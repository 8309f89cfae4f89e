// Whether a movie file holds fewer bytes than its container says it has: a file cut short, whose stated
// length then counts what is no longer there. A Matroska (or WebM) file tells the size of its segment,
// which holds everything after its header, unless it was written without going back. An AVI tells the
// size of its RIFF chunk (and an OpenDML file of each RIFF chunk that goes on from it), unless it was
// written without going back (a size of 0).
#pragma once

#include "platform/dshow/media/media_demuxer.h"

struct AVInputFormat;

// True where `format` reads the file from `source` (of the file's size) and the file says it holds more.
bool StoredShort(const AVInputFormat* format, MediaByteSource* source);
