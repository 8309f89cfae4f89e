// Registration of the DirectShow stand-in's classes and the filters the graph may insert.
#include "platform/com/class_registry.h"
#include "platform/dshow/graph_filters.h"

// The filters that RenderPin tries, in this order, once no filter already in the graph takes a
// pin. Connect skips those whose flag marks a renderer when it looks for a filter to place between
// two pins.
const std::vector<RegisteredFilter>& RegisteredGraphFilters() {
    // A function-local static, so the list is built once, on the first call.
    static const std::vector<RegisteredFilter> filters = {
        {CLSID_MpegAudioDecoder, u"MPEG Audio Decoder", false},
        {CLSID_DSoundRender, u"Default DirectSound Device", true},
        {CLSID_NullRenderer, u"Null Renderer", true},
    };
    return filters;
}

// Registers the graph and each inserted filter's class with its factory.
void RegisterDirectShowModule() {
    RegisterComClass(CLSID_FilterGraph, &CreateFilterGraph);
    RegisterComClass(CLSID_NullRenderer, &CreateNullRenderer);
    RegisterComClass(CLSID_DSoundRender, &CreateDirectSoundRenderer);
    RegisterComClass(CLSID_MpegAudioDecoder, &CreateMpegAudioDecoderFilter);
}
