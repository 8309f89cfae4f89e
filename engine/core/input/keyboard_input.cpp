/*
 * Keeps inputState.keyboardState, indexed by DirectInput key code with bit 7 for down, filled from
 * one of two sources. UpdateKeyboardState picks the DirectInput keyboard device when input started
 * through DirectInput on an OS older than Vista. Otherwise it uses the window's GetKeyboardState
 * translated through KeyCodeMap. Either read runs at most once per millisecond unless the device's
 * event is set. StartKeyboard and ReleaseKeyboard make and free the device and its event;
 * GetKeyState1 and GetAllKeyStates start input if needed, refresh the state and report bit 7.
 */
#include "engine/core/input/keyboard_input.h"

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/message_pump.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/input/direct_input.h"
#include "engine/core/input/input_module.h"
#include "engine/core/memory/log.h"
#include "platform/user/user32.h"

// Rows are {virtual key, DirectInput key code}; the row of 0xFFFF ends the table, and a virtual
// key listed on two rows fills both codes.
const KeyCodeRow KeyCodeMap[] = {
    {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E},     {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21}, {0x47, 0x22},
    {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24},     {0x4B, 0x25}, {0x4C, 0x26}, {0x4D, 0x32}, {0x4E, 0x31},
    {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10},     {0x52, 0x13}, {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16},
    {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D},     {0x59, 0x15}, {0x5A, 0x2C}, {0x30, 0x0B}, {0x31, 0x02},
    {0x32, 0x03}, {0x33, 0x04}, {0x34, 0x05},     {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09},
    {0x39, 0x0A}, {0x70, 0x3B}, {0x71, 0x3C},     {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40},
    {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43},     {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58}, {0x60, 0x52},
    {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51},     {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47},
    {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37},     {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0xB5},
    {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD},     {0x28, 0xD0}, {0x21, 0xC9}, {0x22, 0xD1}, {0x23, 0xCF},
    {0x24, 0xC7}, {0x2D, 0xD2}, {0x2E, 0xD3},     {0x1B, 0x01}, {0x20, 0x39}, {0x08, 0x0E}, {0x09, 0x0F},
    {0x0D, 0x1C}, {0x0D, 0x9C}, {0xA0, 0x2A},     {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x9D}, {0xA4, 0x38},
    {0xA5, 0xB8}, {0x91, 0x46}, {0x14, 0x3A},     {0x13, 0xC5}, {0xBB, 0x27}, {0xBA, 0x92}, {0xDB, 0x1A},
    {0xDD, 0x1B}, {0xC0, 0x91}, {0xE2, 0x2B},     {0xBC, 0x33}, {0xDE, 0x90}, {0xBD, 0x0C}, {0xDC, 0x7D},
    {0xBE, 0x34}, {0xBF, 0x35}, {0xFFFF, 0xFFFF},
};

namespace {

// The DirectInput keyboard's state, read when its event says it changed or a millisecond passed. The
// right Shift key comes from the window's keyboard state.
int ReadDirectInputKeyboard(int pumpFirst, int now) {
    // Returns 0 and keeps the old state when this millisecond was already read and no new readings
    // are signalled.
    if (now == inputState.lastKeyboardTime && !InputEventSignalled(inputState.keyboardEvent)) return 0;
    if (pumpFirst && InputPumpStops()) return 0;
    if (!inputState.directInput || !inputState.keyboard) return 0;
    if (FAILED(inputState.keyboard->GetDeviceState(256, inputState.keyboardState))) {
        // A failed read is retried once after reacquiring, since the device may have lost
        // acquisition.
        if (FAILED(inputState.keyboard->Acquire())) return 0;
        if (FAILED(inputState.keyboard->GetDeviceState(256, inputState.keyboardState))) return 0;
    }
    inputState.lastKeyboardTime = now;
    // The event is manual-reset, so it stays set until it is reset here.
    if (InputEventSignalled(inputState.keyboardEvent)) ResetEvent(inputState.keyboardEvent);
    BYTE keys[256];
    if (GetKeyboardState(keys)) inputState.keyboardState[0x36] = keys[VK_RSHIFT];
    return 1;
}

// The window's keyboard state through the key code map, on the window's thread, once a millisecond.
int ReadWindowKeyboard(int pumpFirst, int now) {
    const DWORD windowThread = libraryState.run.windowThreadId;
    // GetKeyboardState reports the calling thread's state, so only the window's thread reads; with
    // no thread id recorded, any thread does.
    if (windowThread && GetCurrentThreadId() != windowThread) return 0;
    if (now == inputState.lastKeyboardTime) return 0;
    // The time is taken before the pump, so a read that the pump stops still uses up this
    // millisecond.
    inputState.lastKeyboardTime = now;
    if (pumpFirst && InputPumpStops()) return 0;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // Codes that the map does not fill stay 0.
    std::memset(inputState.keyboardState, 0, sizeof(inputState.keyboardState));
    for (const KeyCodeRow* row = KeyCodeMap; row->virtualKey != 0xFFFF; ++row)
        inputState.keyboardState[row->dik] = keys[row->virtualKey];
    return 1;
}

}  // namespace

int StartKeyboard() {
    LogText("キーボードデバイスの初期化... ");
    IDirectInputDevice7A*& keyboard = inputState.keyboard;
    if (FAILED(CreateInputDevice(GUID_SysKeyboard, &keyboard)))
        FailDirectInputStart("キーボードデバイスの取得に失敗しました");
    if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard)))
        FailDirectInputStart("キーボードデバイスのデータ形式の設定に失敗しました");
    if (FAILED(keyboard->SetCooperativeLevel(GetMainWindowHandle(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        FailDirectInputStart("キーボードデバイスの協調レベルの設定に失敗しました");
    DIPROPDWORD buffer = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 100};
    if (FAILED(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph)))
        LogText("キーボードのプロパティ設定に失敗しました\n");
    // A manual-reset event, unset at first; a device that is polled rather than notifying
    // (DI_POLLEDDEVICE) is accepted too.
    inputState.keyboardEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HRESULT result = keyboard->SetEventNotification(inputState.keyboardEvent);
    if (result != DI_OK && result != DI_POLLEDDEVICE) {
        LogText("キーボードイベントのセットアップが失敗しました\n");
        // InitInput returns -1 straight away, so starting is cleared here.
        inputState.starting = 0;
        return -1;
    }
    // A second Acquire is tried before the start is failed.
    if (FAILED(keyboard->Acquire()) && FAILED(keyboard->Acquire()))
        FailDirectInputStart("キーボードデバイスの取得に失敗しました");
    LogText("初期化成功\n");
    inputState.lastKeyboardTime = GetMillisecondCount();
    return 0;
}

void ReleaseKeyboard() {
    ReleaseDevice(inputState.keyboard);
    if (inputState.keyboardEvent) CloseHandle(inputState.keyboardEvent);
    inputState.keyboardEvent = nullptr;
}

int UpdateKeyboardState(int pumpFirst) {
    // A call made while another is running returns 0; the Guard clears the flag on every return
    // path.
    if (inputState.updating) return 0;
    inputState.updating = 1;
    struct Guard {
        ~Guard() { inputState.updating = 0; }
    } guard;
    const bool directKeyboard =
        UsingDirectInput() && inputState.keyboard && GetSystemInformation().osVersionCode < OS_WINVISTA;
    const int now = GetMillisecondCount();
    return directKeyboard ? ReadDirectInputKeyboard(pumpFirst, now) : ReadWindowKeyboard(pumpFirst, now);
}

int GetKeyState1(int keyCode) {
    int started;
    if (InputStartedOrAnswer(&started)) return started;
    // Codes outside 0-255 read as up, without refreshing the state.
    if (keyCode < 0 || keyCode > 255) return 0;
    UpdateKeyboardState(1);
    return inputState.keyboardState[keyCode] & 0x80 ? 1 : 0;
}

int GetAllKeyStates(char* states) {
    int started;
    if (InputStartedOrAnswer(&started)) return started;
    UpdateKeyboardState(1);
    // states must hold 256 bytes; each gets 1 for down and 0 for up.
    for (int key = 0; key < 256; ++key) states[key] = inputState.keyboardState[key] & 0x80 ? 1 : 0;
    return 0;
}
