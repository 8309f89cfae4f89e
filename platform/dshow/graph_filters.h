// The filters the graph can insert by itself, in the order it tries them, the factories of the
// stand-in's COM classes, and what RenderFile and the graph's clock are made of.
#pragma once

#include <vector>

#include "platform/dshow/dshow.h"

struct RegisteredFilter {
    CLSID clsid;
    const char16_t* name;
    bool isRenderer;
};

const std::vector<RegisteredFilter>& RegisteredGraphFilters();

HRESULT CreateFilterGraph(REFIID iid, void** object);
HRESULT CreateNullRenderer(REFIID iid, void** object);
HRESULT CreateMpegAudioDecoderFilter(REFIID iid, void** object);
HRESULT CreateDirectSoundRenderer(REFIID iid, void** object);
// The source filter of a movie file (a Windows path), with a reference; the file's error when it cannot
// be read: VFW_E_NOT_FOUND (no such file), VFW_E_UNKNOWN_FILE_TYPE, VFW_E_UNSUPPORTED_STREAM.
HRESULT CreateFileSourceFilter(LPCWSTR path, IBaseFilter** filter);
// The process clock as a reference clock, with a reference; null when memory runs out.
IReferenceClock* CreateSystemReferenceClock();
