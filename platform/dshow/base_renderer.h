// Renderers: one input pin whose samples the filter renders as they arrive (in the paused and running
// states; no presentation clock: the source delivers each sample when it falls due), and whose end of
// stream completes the graph: at once while running, else when the filter next runs (a stop or a flush
// forgets it). A flush and the end of the stream reach the filter too.
#pragma once

#include <mutex>

#include "platform/dshow/base_filter.h"

class T_CBaseRenderer;

class T_CRendererInputPin : public T_CBaseInputPin {
  public:
    T_CRendererInputPin(T_CBaseRenderer* renderer, T_CCritSec* lock, LPCWSTR name);
    HRESULT CheckMediaType(const T_CMediaType* type) override;
    HRESULT SetMediaType(const T_CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;

  private:
    T_CBaseRenderer* renderer_;
};

class T_CBaseRenderer : public T_CBaseFilter {
  public:
    T_CBaseRenderer(REFCLSID clsid, const char* objectName);
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT Stop() override;
    int GetPinCount() override { return 1; }
    T_CBasePin* GetPin(int n) override;
    virtual HRESULT CheckMediaType(const T_CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const T_CMediaType*) { return S_OK; }
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    // What the filter holds of the stream is dropped (a seek).
    virtual void BeginFlush() {}
    // No sample comes after the last one rendered.
    virtual void EndOfStream() {}
    T_CRendererInputPin* InputPin() { return &input_; }

  protected:
    ~T_CBaseRenderer() override = default;
    T_CCritSec interfaceLock_;
    T_CCritSec renderLock_;

  private:
    friend class T_CRendererInputPin;
    // The end of the stream came: completes the graph now while running, else when the filter runs.
    void EndStream();
    void ForgetEnd();

    T_CRendererInputPin input_;
    std::mutex endLock_;
    bool endPending_ = false;
};

// The base of video renderers; quality control and frame stepping are not carried.
class T_CBaseVideoRenderer : public T_CBaseRenderer {
  public:
    T_CBaseVideoRenderer(REFCLSID clsid, const char* objectName) : T_CBaseRenderer(clsid, objectName) {}

  protected:
    ~T_CBaseVideoRenderer() override = default;
};
