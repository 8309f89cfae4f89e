/*
 * Finds attached game controllers through DirectInput and sets each up as a joypad record with
 * names, the joystick data format, axis ranges and dead zones, two force-feedback effects and
 * event notification. FindDirectInputPads runs the enumeration, and EnumJoypadCallback fills
 * inputState.pads in order up to kMaxJoypads. UpdateDirectInputPad reads a pad's state when time
 * has moved on or its event fired, reacquiring the device once on failure. ApplyDirectInputMotors
 * starts or stops the two effects, and ReleaseDirectInputPad undoes the setup.
 */
#include "engine/core/input/directinput_pads.h"

#include <initializer_list>

#include "engine/core/frame/window_mode.h"
#include "engine/core/input/direct_input.h"
#include "engine/core/input/input_module.h"
#include "engine/core/memory/log.h"

namespace {

// Offsets of the three position axes and three rotation axes in DIJOYSTATE, one for each step of
// the axis loops.
constexpr DWORD kJoypadAxisOffsets[6] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ};
// DirectInput dead zones are in units of 0..10000 of the range, so this is about 35 percent.
constexpr DWORD kPadRangeDeadZone = 3499;

// The device's names into the pad, logged. False for the Xbox 360 controller's DirectInput face.
bool TakeDeviceNames(IDirectInputDevice7A* device, JoypadRecord& pad) {
    DIDEVICEINSTANCEA info = {};
    info.dwSize = sizeof(info);
    device->GetDeviceInfo(&info);
    // The names are terminated before they are searched and copied.
    info.tszInstanceName[MAX_PATH - 1] = 0;
    info.tszProductName[MAX_PATH - 1] = 0;
    if (std::strstr(info.tszInstanceName, "XBOX 360 For Windows")) return false;
    LogText("入力装置を見つけました\n");
    std::memcpy(pad.instanceName, info.tszInstanceName, MAX_PATH);
    std::memcpy(pad.productName, info.tszProductName, MAX_PATH);
    LogIndentIn();
    LogPrintf("デバイスの登録名:%s", pad.instanceName);
    LogPrintf("デバイスの製品登録名:%s", pad.productName);
    LogIndentOut();
    return true;
}

// Every axis to -1000..1000 with the pad dead zone; a failure is logged for X and Y.
void SetAxisRangesAndDeadZones(IDirectInputDevice7A* device) {
    for (int axis = 0; axis < 6; ++axis) {
        DIPROPRANGE range = {
            {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), kJoypadAxisOffsets[axis], DIPH_BYOFFSET},
            -1000,
            1000};
        // Failures on the four axes other than X and Y are not logged.
        if (FAILED(device->SetProperty(DIPROP_RANGE, &range.diph))) {
            if (axis == 0) LogText("ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n");
            if (axis == 1) LogText("ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n");
        }
    }
    for (int axis = 0; axis < 6; ++axis) {
        DIPROPDWORD zone = {
            {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), kJoypadAxisOffsets[axis], DIPH_BYOFFSET},
            kPadRangeDeadZone};
        if (FAILED(device->SetProperty(DIPROP_DEADZONE, &zone.diph))) {
            if (axis == 0) LogText("ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n");
            if (axis == 1) LogText("ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n");
        }
    }
}

// The two motors' effects on X and Y: a sine wave and a constant force, both endless.
void CreateMotorEffects(IDirectInputDevice7A* device, JoypadRecord& pad) {
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    // All times are in microseconds: the attack starts from level 0 over 0.5 s and the fade goes
    // to 0 over 1 s.
    DIENVELOPE envelope = {sizeof(DIENVELOPE), 0, 500000, 0, 1000000};
    // Full magnitude, no offset or phase, and a 1.5 s period.
    DIPERIODIC periodic = {10000, 0, 0, 1500000};
    DIEFFECT sine = {sizeof(DIEFFECT),
                     DIEFF_POLAR | DIEFF_OBJECTOFFSETS,
                     INFINITE,
                     0,
                     10000,
                     DIEB_NOTRIGGER,
                     0,
                     2,
                     axes,
                     direction,
                     &envelope,
                     sizeof(periodic),
                     &periodic,
                     0};
    // Only the constant-force creation failure is logged; an effect that is not created stays
    // null, and the motor code skips it.
    device->CreateEffect(GUID_Sine, &sine, &pad.sineEffect, nullptr);
    DICONSTANTFORCE constant = {10000};
    DIEFFECT force = {sizeof(DIEFFECT),
                      DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS,
                      INFINITE,
                      0,
                      10000,
                      DIEB_NOTRIGGER,
                      0,
                      2,
                      axes,
                      direction,
                      nullptr,
                      sizeof(constant),
                      &constant,
                      0};
    if (FAILED(device->CreateEffect(GUID_ConstantForce, &force, &pad.constantForce, nullptr)))
        LogText("周期的エフェクトの作成に失敗しました。\n");
}

}  // namespace

void FindDirectInputPads() {
    // Version 7 lists joystick-type devices and version 8 lists the game-controller class, in both
    // cases only attached ones.
    if (inputState.directInputVersion == 0) {
        DirectInput7()->EnumDevices(DIDEVTYPE_JOYSTICK, EnumJoypadCallback, nullptr, DIEDFL_ATTACHEDONLY);
    } else {
        DirectInput8()->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoypadCallback, nullptr, DIEDFL_ATTACHEDONLY);
    }
}

BOOL CALLBACK EnumJoypadCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    // While the table is full, enumeration stops.
    if (inputState.padCount >= kMaxJoypads) return DIENUM_STOP;
    JoypadRecord& pad = inputState.pads[inputState.padCount];
    // The slot is cleared first. A skipped device does not advance padCount, so the next device
    // reuses the slot.
    std::memset(&pad, 0, sizeof(pad));
    pad.xinputPad = -1;
    IDirectInputDevice7A* device = nullptr;
    if (FAILED(CreateInputDevice(instance->guidInstance, &device))) {
        LogText("入力装置の取得に失敗しました\n");
        return DIENUM_CONTINUE;
    }
    if (!TakeDeviceNames(device, pad)) {
        device->Release();
        return DIENUM_CONTINUE;
    }
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
        device->Release();
        LogText("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
        return DIENUM_CONTINUE;
    }
    // A cooperative-level failure is logged, but setup continues.
    if (FAILED(device->SetCooperativeLevel(GetMainWindowHandle(), DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
        LogText("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");
    SetAxisRangesAndDeadZones(device);
    pad.deadZone = kDefaultPadDeadZone;
    CreateMotorEffects(device, pad);
    pad.vibrationOn = 0;
    pad.vibrationPower = kDefaultVibrationPower;
    pad.motor1Applied = pad.motor2Applied = 0;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HRESULT result = device->SetEventNotification(event);
    // DI_POLLEDDEVICE counts as success: the device then has to be polled, which
    // UpdateDirectInputPad does before each read.
    if (result != DI_OK && result != DI_POLLEDDEVICE) {
        LogText("ジョイパッドイベントのセットアップが失敗しました\n");
        ReleaseInterface(pad.sineEffect);
        ReleaseInterface(pad.constantForce);
        device->Release();
        CloseHandle(event);
        std::memset(&pad, 0, sizeof(pad));
        return DIENUM_CONTINUE;
    }
    // The acquire result is not checked here; UpdateDirectInputPad reacquires when a read fails.
    device->Acquire();
    pad.event = event;
    pad.device = device;
    ClearPadState(&pad.state);
    ++inputState.padCount;
    LogText("ジョイパッドの追加は正常に終了しました\n");
    // Enumeration stops once the last slot is filled.
    return inputState.padCount >= kMaxJoypads ? DIENUM_STOP : DIENUM_CONTINUE;
}

// The device is unacquired before notification and effects are removed, and each effect is stopped
// before release.
void ReleaseDirectInputPad(JoypadRecord& pad) {
    if (!pad.device) return;
    pad.device->Unacquire();
    pad.device->SetEventNotification(nullptr);
    for (IDirectInputEffect** effect : {&pad.constantForce, &pad.sineEffect}) {
        if (*effect) (*effect)->Stop();
        ReleaseInterface(*effect);
    }
    ReleaseInterface(pad.device);
    if (pad.event) CloseHandle(pad.event);
}

int UpdateDirectInputPad(JoypadRecord& pad, uint32_t now) {
    // A second call at the same time is skipped unless the event fired; two calls both at 5000
    // read once.
    if (now == pad.lastUpdateTime && !InputEventSignalled(pad.event)) return 0;
    pad.lastUpdateTime = now;
    pad.device->Poll();
    DIJOYSTATE read;
    HRESULT result = pad.device->GetDeviceState(sizeof(read), &read);
    if (FAILED(result)) {
        // After a failed read the device is reacquired and read once more. The function returns -1
        // if the pump is stopping or DirectInput has been released in the meantime. The old state
        // is kept if the second read also fails.
        if (InputPumpStops() || !inputState.directInput) return -1;
        if (SUCCEEDED(pad.device->Acquire())) {
            if (InputPumpStops() || !inputState.directInput) return -1;
            result = pad.device->GetDeviceState(sizeof(read), &read);
        }
    }
    if (SUCCEEDED(result)) pad.state = read;
    // The event was created for manual reset, so it has to be reset here.
    if (InputEventSignalled(pad.event)) ResetEvent(pad.event);
    return 0;
}

void ApplyDirectInputMotors(JoypadRecord& pad, uint32_t motor1, uint32_t motor2) {
    // Motor 1 drives the constant force and motor 2 the sine effect. Each is started once or
    // stopped only when its value differs from the applied one.
    if (motor1 != pad.motor1Applied && pad.constantForce)
        motor1 ? pad.constantForce->Start(1, 0) : pad.constantForce->Stop();
    if (motor2 != pad.motor2Applied && pad.sineEffect)
        motor2 ? pad.sineEffect->Start(1, 0) : pad.sineEffect->Stop();
}
