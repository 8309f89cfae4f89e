/*
 * Tests a video renderer base class through a subclass that records what reaches it: each type
 * check, the subtype it was set to, and the bytes of every sample it renders. Samples travel from
 * a test push source's output pin into the renderer's single input pin and on to DoRenderSample,
 * whose result flows back to the push. The tests check the pin layout and type checks, which
 * filter states let samples render, and how end of stream turns into the graph's completion event,
 * including when that event is kept or dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/ole32.h"
#include "platform/dshow/base_renderer.h"
#include "platform/dshow/video_types.h"
#include "tests/platform/dshow/push_source.h"

namespace {

// A renderer that keeps what it was given.
class RecordingRenderer : public T_CBaseVideoRenderer {
  public:
    RecordingRenderer() : T_CBaseVideoRenderer(GUID_NULL, "RecordingRenderer") {}
    // Counts every call and accepts only the video major type; the connection test relies on the
    // count being above zero after an audio connection is refused.
    HRESULT CheckMediaType(const T_CMediaType* type) override {
        checked++;
        return type->majortype == MEDIATYPE_Video ? S_OK : E_FAIL;
    }
    // Keeps the subtype so the test can see that the connected type reached the filter.
    HRESULT SetMediaType(const T_CMediaType* type) override {
        setSubtype = type->subtype;
        return S_OK;
    }
    // Copies exactly the actual data length, not the buffer size; returning renderResult lets the
    // test make rendering fail and see that failure come back out of Push.
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        rendered.emplace_back(bytes, bytes + sample->GetActualDataLength());
        return renderResult;
    }
    int checked = 0;
    GUID setSubtype = GUID_NULL;
    std::vector<std::vector<BYTE>> rendered;
    HRESULT renderResult = S_OK;
};

// Builds a type with the given major type, the RGB32 subtype and no format block; the audio case
// uses it with MEDIATYPE_Audio so that only the major type differs.
AM_MEDIA_TYPE VideoType(const GUID& major) {
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    type.subtype = MEDIASUBTYPE_RGB32;
    type.formattype = GUID_NULL;
    return type;
}

TEST(BaseVideoRenderer, HasOneInputPinThatAsksTheFilterAboutTypes) {
    auto* renderer = new RecordingRenderer();
    IBaseFilter* held = HoldFilter(renderer);
    EXPECT_EQ(renderer->GetPinCount(), 1);
    ASSERT_NE(renderer->GetPin(0), nullptr);
    EXPECT_EQ(renderer->GetPin(1), nullptr);
    EXPECT_EQ(renderer->GetPin(0)->Direction(), PINDIR_INPUT);

    // The renderer's CheckMediaType rejects the audio major type, so this connection must fail and
    // leave the input pin unconnected.
    auto* audio = new TestPushSource(VideoType(MEDIATYPE_Audio), 64);
    IBaseFilter* audioHeld = HoldFilter(audio);
    EXPECT_NE(audio->GetPin(0)->Connect(renderer->GetPin(0), nullptr), S_OK);
    EXPECT_GT(renderer->checked, 0);
    EXPECT_FALSE(renderer->GetPin(0)->IsConnected());

    auto* video = new TestPushSource(VideoType(MEDIATYPE_Video), 64);
    IBaseFilter* videoHeld = HoldFilter(video);
    ASSERT_EQ(video->GetPin(0)->Connect(renderer->GetPin(0), nullptr), S_OK);
    EXPECT_EQ(renderer->setSubtype, MEDIASUBTYPE_RGB32);
    // Filters are released in the order given: the video source, then the audio source, then the
    // renderer.
    ReleaseFilterChain({videoHeld, audioHeld, held});
}

TEST(BaseVideoRenderer, RendersSamplesOnlyOnceStreamingAndPassesTheResultBack) {
    auto* renderer = new RecordingRenderer();
    auto* source = new TestPushSource(VideoType(MEDIATYPE_Video), 64);
    std::vector<IBaseFilter*> filters = {HoldFilter(source), HoldFilter(renderer)};
    ASSERT_EQ(source->GetPin(0)->Connect(renderer->GetPin(0), nullptr), S_OK);

    // Only the source is paused here, so the still-stopped renderer refuses the push with
    // VFW_E_WRONG_STATE and records nothing.
    ASSERT_EQ(filters[0]->Pause(), S_OK);
    EXPECT_EQ(source->Push({1, 2, 3}), VFW_E_WRONG_STATE);  // the renderer is stopped
    EXPECT_TRUE(renderer->rendered.empty());
    // A paused renderer already renders, so {4, 5} is the first sample kept.
    ASSERT_EQ(filters[1]->Pause(), S_OK);
    EXPECT_EQ(source->Push({4, 5}), S_OK);
    // The renderer is started before the source, so it is already running when the source starts.
    for (IBaseFilter* filter : {filters[1], filters[0]}) ASSERT_EQ(filter->Run(0), S_OK);
    EXPECT_EQ(source->Push({6}), S_OK);
    // The sample is still recorded when rendering fails, which is why {7} is expected below even
    // though Push returns E_FAIL.
    renderer->renderResult = E_FAIL;
    EXPECT_EQ(source->Push({7}), E_FAIL);
    const std::vector<std::vector<BYTE>> expected = {{4, 5}, {6}, {7}};
    EXPECT_EQ(renderer->rendered, expected);
    for (IBaseFilter* filter : filters) filter->Stop();
    ReleaseFilterChain(filters);
}

// The end of the stream completes the graph while running; one that came while paused completes it when
// the graph runs, unless a stop or a flush came between.
TEST(BaseVideoRenderer, EndOfStreamCompletesTheGraphWhenItRuns) {
    // A real filter graph is needed so that the end of stream shows up as a completion on
    // IMediaEvent.
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    auto* renderer = new RecordingRenderer();
    auto* source = new TestPushSource(VideoType(MEDIATYPE_Video), 64);
    ASSERT_EQ(graph->AddFilter(HoldFilter(renderer), u"Renderer"), S_OK);
    ASSERT_EQ(graph->AddFilter(HoldFilter(source), u"Source"), S_OK);
    // The graph now holds the filters, so the raw pointers stay usable after these releases.
    renderer->Release();
    source->Release();
    ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
    auto completed = [&] { return TakeCompletion(events); };

    // Each stopped, paused and running case below is checked against the end of stream's effect on
    // the graph.
    EXPECT_EQ(source->PushEndOfStream(), VFW_E_WRONG_STATE);  // stopped
    ASSERT_EQ(control->Pause(), S_OK);
    EXPECT_EQ(source->PushEndOfStream(), S_OK);
    EXPECT_FALSE(completed()) << "paused: no completion yet";
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_TRUE(completed()) << "the end that came while paused";
    // A single end of stream gives only one completion.
    EXPECT_FALSE(completed());
    ASSERT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(source->PushEndOfStream(), S_OK);
    EXPECT_TRUE(completed()) << "running: at once";

    // Each pass leaves an end of stream pending while paused, then drops it, first by a stop and
    // then by a flush.
    for (bool flush : {false, true}) {
        SCOPED_TRACE(flush);
        ASSERT_EQ(control->Stop(), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
        EXPECT_EQ(source->PushEndOfStream(), S_OK);
        if (flush) {
            renderer->GetPin(0)->BeginFlush();
            renderer->GetPin(0)->EndFlush();
        } else {
            ASSERT_EQ(control->Stop(), S_OK);
        }
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_FALSE(completed()) << "the end was forgotten";
    }

    // The graph's wait for the completion takes the other events it passes over: on a time-out every
    // one queued, else those before the completion; an event after it stays.
    IMediaEventSink* sink = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
    constexpr long kOtherEvent = 0x0E;  // ends no wait
    long code = -1;
    LONG_PTR p1 = 0, p2 = 0;
    ASSERT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(sink->Notify(kOtherEvent, 1, 0), S_OK);
    // With nothing complete, a zero time-out returns E_ABORT and a code of 0, and it has consumed
    // the queued event.
    EXPECT_EQ(events->WaitForCompletion(0, &code), E_ABORT);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT) << "the time-out took the other event";
    ASSERT_EQ(sink->Notify(kOtherEvent, 2, 0), S_OK);
    EXPECT_EQ(source->PushEndOfStream(), S_OK);
    ASSERT_EQ(sink->Notify(kOtherEvent, 3, 0), S_OK);
    // The wait consumes event 2 and the completion, leaving only event 3 in the queue.
    EXPECT_EQ(events->WaitForCompletion(0, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, kOtherEvent);
    EXPECT_EQ(p1, 3) << "the event after the completion stays";
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    sink->Release();
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
}

}  // namespace
