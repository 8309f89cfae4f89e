// Reference counting of the base classes. Aggregation is not supported: an object's IUnknown is its own.
#pragma once

#include <atomic>
#include <new>

#include "platform/dshow/dshow.h"

struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

  protected:
    virtual ~INonDelegatingUnknown() = default;
};

// Reference counting; objects start at 0 and are deleted when the count returns to 0.
class T_CUnknown : public INonDelegatingUnknown {
  public:
    explicit T_CUnknown(const char* objectName) : objectName_(objectName) {}
    ULONG NonDelegatingAddRef() override { return ++references_; }
    ULONG NonDelegatingRelease() override;
    HRESULT NonDelegatingQueryInterface(REFIID, void** object) override;
    const char* ObjectName() const { return objectName_; }

  protected:
    ~T_CUnknown() override = default;

  private:
    const char* objectName_;
    std::atomic<long> references_{0};
};

// Hands out `unknown` as the interface asked for (AddRef'ed).
HRESULT GetInterface(IUnknown* unknown, void** object);

// Makes an object of a class counted as T_CUnknown counts and hands out its `iid` interface; the object
// goes again when it has no such interface. E_OUTOFMEMORY when it cannot be made.
template <class Object>
HRESULT CreateObjectInterface(REFIID iid, void** object) {
    auto* made = new (std::nothrow) Object();
    if (!made) return E_OUTOFMEMORY;
    made->NonDelegatingAddRef();
    const HRESULT result = made->NonDelegatingQueryInterface(iid, object);
    made->NonDelegatingRelease();
    return result;
}

#define T_DECLARE_IUNKNOWN                                                         \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { \
        return NonDelegatingQueryInterface(iid, object);                           \
    }                                                                              \
    ULONG STDMETHODCALLTYPE AddRef() override {                                    \
        return NonDelegatingAddRef();                                              \
    }                                                                              \
    ULONG STDMETHODCALLTYPE Release() override {                                   \
        return NonDelegatingRelease();                                             \
    }
