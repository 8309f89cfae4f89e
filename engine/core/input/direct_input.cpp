/*
 * Creates the DirectInput object through COM, trying version 7 first and then version 8. The
 * object is kept in inputState together with a version number, 0 for 7 and 1 for 8, which the
 * other functions check to choose the interface. Devices made through either version are handed
 * out as version 7 device pointers. FailDirectInputStart releases the keyboard, the mouse, the
 * keyboard event and the object before the fatal exit.
 */
#include "engine/core/input/direct_input.h"

#include "engine/core/frame/system_functions.h"
#include "engine/core/memory/fatal_exit.h"
#include "engine/core/memory/log.h"
#include "platform/com/ole32.h"
#include "platform/kernel/module_registry.h"

namespace {

HRESULT CreateDirectInputObject(REFCLSID clsid, REFIID iid, void** object) {
    *object = nullptr;
    // CoCreateInstance comes from a loaded function table. When it is absent, class-not-registered
    // is reported, so callers take their failure path.
    if (!systemFunctions.CoCreateInstance) return REGDB_E_CLASSNOTREG;
    return systemFunctions.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

bool StartDirectInput7(HINSTANCE instance) {
    LogText("DirectInput7 の取得中... ");
    void* object = nullptr;
    const HRESULT result = CreateDirectInputObject(CLSID_DirectInput, IID_IDirectInput7A, &object);
    if (FAILED(result)) {
        LogText("取得に失敗。\n");
        LogPrintf("エラーコード 0x%x\n", unsigned(result));
        return false;
    }
    LogText("成功\n");
    LogIndentIn();
    LogText("引き続き初期化処理... ");
    auto* direct7 = static_cast<IDirectInput7A*>(object);
    // The object is initialised with version number 0x700 and released on failure, so the version
    // 8 attempt starts without it.
    const bool initialised = SUCCEEDED(direct7->Initialize(instance, 0x700));
    LogText(initialised ? "初期化成功\n" : "初期化に失敗。");
    LogIndentOut();
    if (!initialised) {
        direct7->Release();
        return false;
    }
    inputState.directInput = direct7;
    inputState.directInputVersion = 0;
    return true;
}

bool StartDirectInput8(HINSTANCE instance) {
    LogText("DirectInput8 の取得を試みます...");
    void* object = nullptr;
    if (FAILED(CreateDirectInputObject(CLSID_DirectInput8, IID_IDirectInput8A, &object))) {
        LogText("取得に失敗。");
        return false;
    }
    LogText("成功\n");
    LogText("引き続き初期化処理... ");
    auto* direct8 = static_cast<IDirectInput8A*>(object);
    // Initialised with version number 0x800 and released on failure, leaving inputState untouched.
    if (FAILED(direct8->Initialize(instance, 0x800))) {
        LogText("初期化に失敗。");
        direct8->Release();
        return false;
    }
    LogText("初期化成功\n");
    inputState.directInput = direct8;
    inputState.directInputVersion = 1;
    return true;
}

}  // namespace

bool StartDirectInput() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Version 8 is tried only when version 7 fails.
    if (StartDirectInput7(instance) || StartDirectInput8(instance)) return true;
    LogText("DirectInput を使用しません。\n");
    return false;
}

void ReleaseDirectInput() {
    if (!UsingDirectInput()) return;
    // The version decides which interface pointer is released; either way the slot is cleared.
    IUnknown* object = inputState.directInputVersion == 0 ? static_cast<IUnknown*>(DirectInput7())
                                                          : static_cast<IUnknown*>(DirectInput8());
    ReleaseInterface(object);
    inputState.directInput = nullptr;
}

IDirectInput7A* DirectInput7() {
    return static_cast<IDirectInput7A*>(inputState.directInput);
}

IDirectInput8A* DirectInput8() {
    return static_cast<IDirectInput8A*>(inputState.directInput);
}

HRESULT CreateInputDevice(REFGUID guid, IDirectInputDevice7A** device) {
    *device = nullptr;
    if (inputState.directInputVersion == 0)
        return DirectInput7()->CreateDeviceEx(guid, IID_IDirectInputDevice7A,
                                              reinterpret_cast<void**>(device), nullptr);
    // A version 8 device is stored through the version 7 pointer type, and the caller receives
    // whatever the creation produced along with its result.
    IDirectInputDevice8A* device8 = nullptr;
    const HRESULT result = DirectInput8()->CreateDevice(guid, &device8, nullptr);
    *device = device8;
    return result;
}

void ReleaseDevice(IDirectInputDevice7A*& device) {
    if (!device) return;
    device->Unacquire();
    ReleaseInterface(device);
}

void FailDirectInputStart(const char* message) {
    ReleaseDevice(inputState.keyboard);
    ReleaseDevice(inputState.mouse);
    // The handle is cleared after closing, so a later release finds nothing to close.
    if (inputState.keyboardEvent) CloseHandle(inputState.keyboardEvent);
    inputState.keyboardEvent = nullptr;
    ReleaseDirectInput();
    // starting is cleared before the fatal exit.
    inputState.starting = 0;
    FatalLibraryExit(message);
}
