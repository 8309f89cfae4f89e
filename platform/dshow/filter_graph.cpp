// The filter graph: filters are added by name, connected directly or through a registered filter,
// and an output pin is rendered by the filters of the graph that take it, else by the registered ones
// (the MPEG audio decoder, the DirectSound renderer, then the null renderer). RenderFile puts a file
// source (file_source_filter.cpp) first and renders each of its pins; it fails with one HRESULT and
// leaves nothing of its own in the graph when the file cannot be read or no pin renders. Run starts the
// filters from the renderers upstream; the completion is reported once every connected renderer has seen
// the end of its stream.
// The graph's reference clock is the process clock unless SetSyncSource changes it (null: streams run as
// fast as their filters go). Stream time counts from Run, holds while paused, and restarts at 0 after a
// seek; IMediaSeeking's current position is the source's segment start plus the stream time, never past
// the stop position. A seek while running pauses the filters, seeks the source and runs them again;
// Stop keeps the position, so that Run goes on from it. IBasicAudio reaches the audio renderers.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/com/ole32.h"
#include "platform/dshow/base_unknown.h"
#include "platform/dshow/enumerator.h"
#include "platform/dshow/graph_filters.h"
#include "platform/dshow/seek_positions.h"
#include "platform/dshow/video_types.h"

namespace {

// RenderPin refuses a pin once its depth passes 8. Each filter inserted below a pin adds one level
// (RenderThrough passes depth + 1), so a chain of inserted filters ends at nine levels.
constexpr int kMaxRenderDepth = 8;

// One queued notification, stored exactly as Notify received it and handed back unchanged by
// GetEvent.
struct GraphEvent {
    long code;
    LONG_PTR param1;
    LONG_PTR param2;
};

// The filter's pins of one direction, each with a reference that the caller must drop with
// ReleaseAll. Pins of the other direction are released at once. The result is empty when EnumPins
// fails.
std::vector<IPin*> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    std::vector<IPin*> pins;
    IEnumPins* pinList = nullptr;
    if (FAILED(filter->EnumPins(&pinList))) return pins;
    IPin* pin = nullptr;
    // Next(1, ...) returns S_OK only when it hands out a pin, so the loop ends at S_FALSE or on a
    // failure.
    while (pinList->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction)
            pins.push_back(pin);
        else
            pin->Release();
    }
    pinList->Release();
    return pins;
}

// Clears the vector after releasing its pins, so that a second call releases nothing twice.
void ReleaseAll(std::vector<IPin*>& pins) {
    for (IPin* pin : pins) pin->Release();
    pins.clear();
}

// The reference that ConnectedTo returns is dropped at once; only the yes or no is kept.
bool IsConnected(IPin* pin) {
    IPin* other = nullptr;
    if (pin->ConnectedTo(&other) != S_OK) return false;
    other->Release();
    return true;
}

// Breaks a pin's connection at both ends.
void DisconnectBoth(IPin* pin) {
    // The peer is disconnected first, while this pin can still name it; pin->Disconnect alone
    // would leave the peer pointing here.
    IPin* other = nullptr;
    if (pin->ConnectedTo(&other) == S_OK) {
        other->Disconnect();
        other->Release();
    }
    pin->Disconnect();
}

// Drops the reference that QueryPinInfo adds, so the pointer stays valid only while filters_ or
// another holder keeps the filter.
IBaseFilter* FilterOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    if (info.pFilter) info.pFilter->Release();  // the graph holds it
    return info.pFilter;
}

// The first media type a pin offers is video.
bool OffersVideo(IPin* pin) {
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types))) return false;
    AM_MEDIA_TYPE* type = nullptr;
    const bool video = types->Next(1, &type, nullptr) == S_OK && type->majortype == MEDIATYPE_Video;
    DeleteMediaType(type);
    types->Release();
    return video;
}

// Serves all of its interfaces from one object. lock_ guards the filter list, the state and the
// times, and is recursive because Connect, Render and RenderFile call AddFilter, RemoveFilter,
// Pause and Stop while holding it. eventLock_ guards only the event queue and completion counts,
// so Notify never takes lock_.
class FilterGraph : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaEvent,
                    public IMediaFilter,
                    public IMediaEventSink,
                    public IMediaSeeking,
                    public IBasicAudio,
                    public T_CUnknown {
  public:
    // The graph holds clock_ until SetSyncSource replaces it or the graph is destroyed.
    FilterGraph() : T_CUnknown("CFilterGraph"), clock_(CreateSystemReferenceClock()) {}
    T_DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        // IFilterGraph is answered with the IGraphBuilder pointer because IGraphBuilder extends
        // IFilterGraph.
        if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
            return GetInterface(static_cast<IGraphBuilder*>(this), object);
        if (iid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), object);
        if (iid == IID_IMediaEvent) return GetInterface(static_cast<IMediaEvent*>(this), object);
        if (iid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), object);
        if (iid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
        if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
        if (iid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), object);
        return T_CUnknown::NonDelegatingQueryInterface(iid, object);
    }

    // IFilterGraph
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
        if (!filter) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
            return VFW_E_DUPLICATE_NAME;
        const HRESULT joined = filter->JoinFilterGraph(this, name);
        if (FAILED(joined)) return joined;
        filter->AddRef();
        filters_.push_back(filter);
        filter->SetSyncSource(clock_);
        return S_OK;
    }
    // The filter is stopped and every connection it has is broken at both ends, so its neighbours
    // keep no pointer to it. It then leaves the graph, and the reference taken in AddFilter is
    // dropped last.
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = std::find(filters_.begin(), filters_.end(), filter);
        if (found == filters_.end()) return VFW_E_NOT_FOUND;
        filter->Stop();
        for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
            std::vector<IPin*> pins = PinsOf(filter, direction);
            for (IPin* pin : pins) DisconnectBoth(pin);
            ReleaseAll(pins);
        }
        filters_.erase(found);
        filter->JoinFilterGraph(nullptr, nullptr);
        filter->Release();
        return S_OK;
    }
    // The enumerator takes a snapshot with its own references, so filters added or removed later
    // do not show in it.
    HRESULT EnumFilters(IEnumFilters** filters) override {
        if (!filters) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return T_CEnumFilters::Create("CEnumFilters", filters_, filters);
    }
    // The first filter, in the order added, whose name matches exactly. The graph reference that
    // QueryFilterInfo returns is dropped at once.
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
        if (!name || !filter) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (IBaseFilter* candidate : filters_) {
            FILTER_INFO info{};
            if (FAILED(candidate->QueryFilterInfo(&info))) continue;
            if (info.pGraph) info.pGraph->Release();
            if (std::u16string(info.achName) == std::u16string(name)) {
                *filter = candidate;
                candidate->AddRef();
                return S_OK;
            }
        }
        *filter = nullptr;
        return VFW_E_NOT_FOUND;
    }
    // Connects only while stopped and inserts nothing. A null type lets the two pins agree on one
    // themselves.
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
        if (!out || !in) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
        return out->Connect(in, type);
    }
    HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT Disconnect(IPin* pin) override {
        if (!pin) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return pin->Disconnect();
    }
    // Leaves the current clock as it is; the process clock was set when the graph was made.
    HRESULT SetDefaultSyncSource() override { return S_OK; }

    // IGraphBuilder
    HRESULT Connect(IPin* out, IPin* in) override {
        if (!out || !in) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
        if (SUCCEEDED(out->Connect(in, nullptr))) return S_OK;
        for (const RegisteredFilter& registered : RegisteredGraphFilters()) {
            if (registered.isRenderer) continue;
            // Create adds the filter to the graph. RemoveFilter drops the graph's reference and
            // middle->Release drops the one Create returned.
            IBaseFilter* middle = Create(registered);
            if (!middle) continue;
            bool done = false;
            std::vector<IPin*> inputs = PinsOf(middle, PINDIR_INPUT);
            std::vector<IPin*> outputs = PinsOf(middle, PINDIR_OUTPUT);
            if (!inputs.empty() && !outputs.empty() && SUCCEEDED(out->Connect(inputs[0], nullptr))) {
                done = SUCCEEDED(outputs[0]->Connect(in, nullptr));
                if (!done) DisconnectBoth(out);
            }
            ReleaseAll(inputs);
            ReleaseAll(outputs);
            if (!done) RemoveFilter(middle);
            middle->Release();
            if (done) return S_OK;
        }
        return VFW_E_CANNOT_CONNECT;
    }
    // A pin that is already connected is refused rather than rendered again.
    HRESULT Render(IPin* out) override {
        if (!out) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
        if (IsConnected(out)) return VFW_E_ALREADY_CONNECTED;
        return RenderPin(out, 0);
    }
    // The second argument is ignored. When no pin renders, the source is removed and
    // VFW_E_CANNOT_RENDER is returned. Otherwise a video pin left unrendered outranks a sound pin:
    // with the video pin failing and the sound pin rendering, the result is
    // VFW_S_VIDEO_NOT_RENDERED.
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
        if (!file) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
        IBaseFilter* source = nullptr;
        const HRESULT opened = CreateFileSourceFilter(file, &source);
        if (FAILED(opened)) return opened;
        // The path doubles as the filter's name, so FindFilterByName finds the source by its path.
        const HRESULT added = AddFilter(source, file);
        if (FAILED(added)) {
            source->Release();
            return added;
        }
        bool videoLeft = false, soundLeft = false, any = false;
        std::vector<IPin*> outputs = PinsOf(source, PINDIR_OUTPUT);
        for (IPin* pin : outputs) {
            const bool rendered = SUCCEEDED(RenderPin(pin, 0));
            any = any || rendered;
            // Picks which flag to set by the pin's first media type.
            if (!rendered) (OffersVideo(pin) ? videoLeft : soundLeft) = true;
        }
        ReleaseAll(outputs);
        if (!any) RemoveFilter(source);
        // Drops the creation reference; the graph's own reference from AddFilter keeps a rendered
        // source alive.
        source->Release();
        if (!any) return VFW_E_CANNOT_RENDER;
        if (videoLeft) return VFW_S_VIDEO_NOT_RENDERED;
        return soundLeft ? VFW_S_AUDIO_NOT_RENDERED : S_OK;
    }

    // IMediaControl
    HRESULT Run() override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ == State_Running) return S_OK;
        if (state_ == State_Stopped) {
            const HRESULT paused = Pause();
            if (FAILED(paused)) return paused;
        }
        runStart_ = ClockTime() - pausedTime_;
        const HRESULT result = RunFilters();
        if (FAILED(result)) {
            Stop();
            return result;
        }
        state_ = State_Running;
        return S_OK;
    }
    // Leaving Stopped recounts the renderers and sets the stream time to 0; leaving Running
    // freezes the stream time. Downstream filters are paused before those that feed them. A
    // failure stops the graph and returns that filter's result.
    HRESULT Pause() override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (state_ == State_Stopped) {
            StartCompletionCount();
            pausedTime_ = 0;
        } else if (state_ == State_Running) {
            pausedTime_ = ClockTime() - runStart_;
        }
        for (IBaseFilter* filter : DownstreamFirst()) {
            const HRESULT result = filter->Pause();
            if (FAILED(result)) {
                Stop();
                return result;
            }
        }
        state_ = State_Paused;
        return S_OK;
    }
    // The position is read before StopFilters, because after it state_ is Stopped and the stream
    // time reads 0. The source is then moved back to that position so that the next Run goes on
    // from it. When the graph is already stopped, nothing is moved.
    HRESULT Stop() override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        IMediaSeeking* seeking = SeekingFilter();
        LONGLONG position = 0;
        const bool keep = seeking && state_ != State_Stopped;
        if (keep) position = CurrentPosition(seeking);
        StopFilters();
        if (keep)
            seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                  AM_SEEKING_NoPositioning);
        if (seeking) seeking->Release();
        return S_OK;
    }
    // Answers at once; the graph has no state in between, so the timeout is not used.
    HRESULT GetState(LONG, OAFilterState* state) override {
        if (!state) return E_POINTER;
        *state = state_;
        return S_OK;
    }

    // IMediaEvent
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeout) override {
        if (!code || !param1 || !param2) return E_POINTER;
        std::unique_lock<std::mutex> guard(eventLock_);
        if (!WaitFor(guard, timeout, [this] { return !events_.empty(); })) return E_ABORT;
        const GraphEvent event = events_.front();
        events_.pop_front();
        *code = event.code;
        *param1 = event.param1;
        *param2 = event.param2;
        return S_OK;
    }
    // Ends on EC_COMPLETE, EC_ERRORABORT or EC_USERABORT and writes that code. On a time-out it
    // writes 0 and returns E_ABORT.
    HRESULT WaitForCompletion(long timeout, long* code) override {
        if (!code) return E_POINTER;
        *code = 0;
        if (state_ != State_Running) return VFW_E_WRONG_STATE;
        std::unique_lock<std::mutex> guard(eventLock_);
        auto ending = [this] {
            return std::find_if(events_.begin(), events_.end(), [](const GraphEvent& e) {
                return e.code == EC_COMPLETE || e.code == EC_ERRORABORT || e.code == EC_USERABORT;
            });
        };
        const bool ended = WaitFor(guard, timeout, [&] { return ending() != events_.end(); });
        // The wait takes every other event it passes over: all of them on a time-out, else those queued
        // before the one that ended it, which it takes too.
        auto found = ending();
        // The post-increment moves past the ending event, so the erase below removes it too.
        if (found != events_.end()) *code = (found++)->code;
        events_.erase(events_.begin(), found);
        return ended ? S_OK : E_ABORT;
    }
    // Nothing to free: the parameters are queued by value, exactly as Notify got them.
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }

    // IMediaFilter (the graph's clock)
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_FilterGraph;
        return S_OK;
    }
    // The start time is ignored; IMediaControl::Run reads the clock and works out runStart_
    // itself.
    HRESULT Run(REFERENCE_TIME) override { return static_cast<IMediaControl*>(this)->Run(); }
    HRESULT GetState(DWORD, FILTER_STATE* state) override {
        if (!state) return E_POINTER;
        *state = state_;
        return S_OK;
    }
    // The new clock gets its reference before the old one loses its own, so passing in the current
    // clock cannot drop its last reference. A null clock makes ClockTime read 0, and the filters
    // then stream as fast as they go.
    HRESULT SetSyncSource(IReferenceClock* clock) override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (clock) clock->AddRef();
        if (clock_) clock_->Release();
        clock_ = clock;
        for (IBaseFilter* filter : filters_) filter->SetSyncSource(clock);
        return S_OK;
    }
    // Returns S_FALSE with a null pointer when no clock is set.
    HRESULT GetSyncSource(IReferenceClock** clock) override {
        if (!clock) return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        *clock = clock_;
        if (!clock_) return S_FALSE;
        clock_->AddRef();
        return S_OK;
    }

    // IMediaSeeking, through the first filter that seeks (the source).
    HRESULT GetDuration(LONGLONG* duration) override {
        return WithSeeking([&](IMediaSeeking* seeking) { return seeking->GetDuration(duration); });
    }
    HRESULT GetStopPosition(LONGLONG* stop) override {
        return WithSeeking([&](IMediaSeeking* seeking) { return seeking->GetStopPosition(stop); });
    }
    // Computed here rather than taken from the source, whose own current position is only its
    // segment start.
    HRESULT GetCurrentPosition(LONGLONG* current) override {
        if (!current) return E_POINTER;
        return WithSeeking([&](IMediaSeeking* seeking) {
            *current = CurrentPosition(seeking);
            return S_OK;
        });
    }
    // Relative positions count from the graph's position, not from the segment start. A running
    // graph is paused around the seek, then run again with runStart_ set to now, so the stream
    // time restarts at 0. For example, at segment start 10 s plus 4 s played, a seek to 20 s then
    // reads 20 s plus the time since. Moving the current position also clears queued events and
    // recounts the renderers.
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
        return WithSeeking([&](IMediaSeeking* seeking) {
            LONGLONG stopNow = 0;
            seeking->GetStopPosition(&stopNow);
            SeekPositions to;
            const HRESULT resolved = ResolveSeekPositions(CurrentPosition(seeking), stopNow, current,
                                                          currentFlags, stop, stopFlags, &to);
            if (resolved != S_OK) return resolved;
            const bool running = state_ == State_Running;
            if (running)
                for (IBaseFilter* filter : DownstreamFirst()) filter->Pause();
            const HRESULT result =
                seeking->SetPositions(&to.current, to.moveCurrent ? AM_SEEKING_AbsolutePositioning : 0,
                                      &to.stop, to.moveStop ? AM_SEEKING_AbsolutePositioning : 0);
            if (SUCCEEDED(result) && to.moveCurrent) {
                pausedTime_ = 0;
                StartCompletionCount();
            }
            if (running) {
                runStart_ = ClockTime();
                RunFilters();
            }
            return result;
        });
    }

    // IBasicAudio, through the audio renderers (E_NOTIMPL without one).
    HRESULT put_Volume(long volume) override {
        return ToAudioRenderers([&](IBasicAudio* audio) { return audio->put_Volume(volume); });
    }
    HRESULT get_Volume(long* volume) override {
        return ToAudioRenderers([&](IBasicAudio* audio) { return audio->get_Volume(volume); });
    }
    HRESULT put_Balance(long balance) override {
        return ToAudioRenderers([&](IBasicAudio* audio) { return audio->put_Balance(balance); });
    }
    HRESULT get_Balance(long* balance) override {
        return ToAudioRenderers([&](IBasicAudio* audio) { return audio->get_Balance(balance); });
    }

    // IMediaEventSink
    HRESULT Notify(long code, LONG_PTR param1, LONG_PTR param2) override {
        std::lock_guard<std::mutex> guard(eventLock_);
        if (code == EC_COMPLETE) {
            if (++completed_ != renderers_) return S_OK;
        }
        events_.push_back({code, param1, param2});
        eventArrived_.notify_all();
        return S_OK;
    }

  private:
    // The filters are stopped before each is removed (which disconnects and releases it), and the
    // clock is released last.
    ~FilterGraph() override {
        StopFilters();
        while (!filters_.empty()) RemoveFilter(filters_.back());
        if (clock_) clock_->Release();
    }

    // Reads 0 with no clock. Run then sets runStart_ to minus the paused time, so the stream time
    // stays where the pause left it: paused at 3 s, it keeps reading 3 s.
    REFERENCE_TIME ClockTime() const {
        REFERENCE_TIME now = 0;
        if (clock_) clock_->GetTime(&now);
        return now;
    }

    // Each filter gets the same runStart_, the clock time of stream time 0. The loop stops at the
    // first failure.
    HRESULT RunFilters() {
        for (IBaseFilter* filter : DownstreamFirst()) {
            const HRESULT result = filter->Run(runStart_);
            if (FAILED(result)) return result;
        }
        return S_OK;
    }

    // The order is reversed, so the source stops delivering before the filters downstream of it
    // stop.
    void StopFilters() {
        std::vector<IBaseFilter*> order = DownstreamFirst();
        std::reverse(order.begin(), order.end());
        for (IBaseFilter* filter : order) filter->Stop();
        state_ = State_Stopped;
        pausedTime_ = 0;
    }

    // The first filter that seeks, with a reference; null when none does.
    IMediaSeeking* SeekingFilter() {
        for (IBaseFilter* filter : filters_) {
            IMediaSeeking* seeking = nullptr;
            if (SUCCEEDED(filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))))
                return seeking;
        }
        return nullptr;
    }

    // lock_ is held across the call, so the state and times that the call reads stay fixed.
    template <typename Call>
    HRESULT WithSeeking(Call call) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        IMediaSeeking* seeking = SeekingFilter();
        if (!seeking) return E_NOTIMPL;
        const HRESULT result = call(seeking);
        seeking->Release();
        return result;
    }

    // The segment's start plus the stream time, held at the stop position.
    LONGLONG CurrentPosition(IMediaSeeking* seeking) {
        LONGLONG start = 0, stop = 0;
        seeking->GetCurrentPosition(&start);
        seeking->GetStopPosition(&stop);
        const REFERENCE_TIME streamTime = state_ == State_Running  ? ClockTime() - runStart_
                                          : state_ == State_Paused ? pausedTime_
                                                                   : 0;
        const LONGLONG position = start + std::max<REFERENCE_TIME>(streamTime, 0);
        return stop > 0 ? std::min(position, stop) : position;
    }

    // Calls every audio renderer; the first failure, else the first result.
    template <typename Call>
    HRESULT ToAudioRenderers(Call call) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        HRESULT result = E_NOTIMPL;
        for (IBaseFilter* filter : filters_) {
            IBasicAudio* audio = nullptr;
            if (FAILED(filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)))) continue;
            const HRESULT called = call(audio);
            audio->Release();
            if (result == E_NOTIMPL || (FAILED(called) && SUCCEEDED(result))) result = called;
        }
        return result;
    }

    // The predicate forms recheck ready after every wake, so spurious wakes do not end the wait.
    // After a timeout the result is ready's last value.
    template <typename Ready>
    bool WaitFor(std::unique_lock<std::mutex>& guard, long timeout, Ready ready) {
        if (timeout < 0 || static_cast<DWORD>(timeout) == INFINITE_WAIT) {
            eventArrived_.wait(guard, ready);
            return true;
        }
        return eventArrived_.wait_for(guard, std::chrono::milliseconds(timeout), ready);
    }

    // A renderer: a connected input pin and no output pin.
    static bool IsRenderer(IBaseFilter* filter) {
        std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
        std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
        const bool renderer = outputs.empty() && std::any_of(inputs.begin(), inputs.end(),
                                                             [](IPin* pin) { return IsConnected(pin); });
        ReleaseAll(inputs);
        ReleaseAll(outputs);
        return renderer;
    }

    // With no renderer, EC_COMPLETE is queued at once, so WaitForCompletion returns instead of
    // waiting for a notice that never comes.
    void StartCompletionCount() {
        std::lock_guard<std::mutex> guard(eventLock_);
        events_.clear();
        completed_ = 0;
        renderers_ = static_cast<int>(std::count_if(filters_.begin(), filters_.end(), IsRenderer));
        if (renderers_ == 0) events_.push_back({EC_COMPLETE, 0, 0});
    }

    // The filters ordered so that every filter comes after those its outputs feed.
    std::vector<IBaseFilter*> DownstreamFirst() {
        std::vector<IBaseFilter*> order;
        std::vector<IBaseFilter*> left = filters_;
        while (!left.empty()) {
            bool moved = false;
            for (auto it = left.begin(); it != left.end();) {
                bool ready = true;
                std::vector<IPin*> outputs = PinsOf(*it, PINDIR_OUTPUT);
                for (IPin* pin : outputs) {
                    IPin* other = nullptr;
                    if (pin->ConnectedTo(&other) != S_OK) continue;
                    IBaseFilter* next = FilterOf(other);
                    other->Release();
                    if (std::find(left.begin(), left.end(), next) != left.end()) ready = false;
                }
                ReleaseAll(outputs);
                if (ready) {
                    order.push_back(*it);
                    it = left.erase(it);
                    moved = true;
                } else {
                    ++it;
                }
            }
            // Only a cycle leaves a pass with nothing taken; the remaining filters keep the order
            // they were added in.
            if (!moved) {  // a loop: take the rest as they are
                order.insert(order.end(), left.begin(), left.end());
                break;
            }
        }
        return order;
    }

    // Returns the caller's reference, apart from the graph's own; null when the class cannot be
    // made or added.
    IBaseFilter* Create(const RegisteredFilter& registered) {
        IBaseFilter* filter = nullptr;
        if (FAILED(CoCreateInstance(registered.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter))))
            return nullptr;
        if (FAILED(AddFilter(filter, registered.name))) {
            filter->Release();
            return nullptr;
        }
        return filter;
    }

    // Connects `out` to a free input pin of `filter`, then renders the filter's outputs.
    bool RenderThrough(IPin* out, IBaseFilter* filter, int depth) {
        std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
        bool done = false;
        for (IPin* in : inputs) {
            if (done || IsConnected(in) || FAILED(out->Connect(in, nullptr))) continue;
            done = RenderOutputs(filter, depth + 1);
            if (!done) DisconnectBoth(out);
        }
        ReleaseAll(inputs);
        return done;
    }

    // Every unconnected output must render. A filter with no outputs succeeds at once, which ends
    // the recursion at renderers. On a failure, all the outputs are disconnected, including those
    // that had rendered.
    bool RenderOutputs(IBaseFilter* filter, int depth) {
        std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
        bool done = true;
        for (IPin* pin : outputs)
            if (done && !IsConnected(pin)) done = SUCCEEDED(RenderPin(pin, depth));
        if (!done)
            for (IPin* pin : outputs) DisconnectBoth(pin);
        ReleaseAll(outputs);
        return done;
    }

    // The filters already present are tried first, except the pin's own filter, and then the
    // registered ones in list order. A registered filter that cannot finish the path is removed
    // again.
    HRESULT RenderPin(IPin* out, int depth) {
        if (depth > kMaxRenderDepth) return VFW_E_CANNOT_RENDER;
        IBaseFilter* own = FilterOf(out);
        // A copy, because rendering through a filter can add or remove filters and so change
        // filters_ while it is walked.
        const std::vector<IBaseFilter*> present = filters_;
        for (IBaseFilter* filter : present)
            if (filter != own && RenderThrough(out, filter, depth)) return S_OK;
        for (const RegisteredFilter& registered : RegisteredGraphFilters()) {
            IBaseFilter* added = Create(registered);
            if (!added) continue;
            const bool done = RenderThrough(out, added, depth);
            if (!done) RemoveFilter(added);
            added->Release();
            if (done) return S_OK;
        }
        return VFW_E_CANNOT_RENDER;
    }

    std::recursive_mutex lock_;
    // Each entry holds the reference taken in AddFilter.
    std::vector<IBaseFilter*> filters_;
    FILTER_STATE state_ = State_Stopped;
    IReferenceClock* clock_;
    REFERENCE_TIME runStart_ = 0;    // clock time of stream time 0 while running
    REFERENCE_TIME pausedTime_ = 0;  // stream time while paused
    std::mutex eventLock_;
    std::condition_variable eventArrived_;
    std::deque<GraphEvent> events_;
    // completed_ and renderers_ are guarded by eventLock_, like events_.
    int completed_ = 0;
    int renderers_ = 0;
};

}  // namespace

// The factory that dshow_module.cpp registers for CLSID_FilterGraph; iid picks which of the
// graph's interfaces is returned.
HRESULT CreateFilterGraph(REFIID iid, void** object) {
    return CreateObjectInterface<FilterGraph>(iid, object);
}
