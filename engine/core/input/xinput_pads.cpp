/*
 * Loads an XInput library at run time and turns each connected controller's packet into the
 * DirectInput-style joystick state the rest of the input code reads. LoadXInput stores the module
 * and its two function pointers in the shared inputState. Every other function checks the pointer
 * it calls, so after a failed load or FreeXInput they do nothing. FindXInputPads appends a record
 * per answering user, UpdateXInputPad reads and converts a packet each poll, and ApplyXInputMotors
 * sends motor speeds scaled by the pad's vibration power.
 */
#include "engine/core/input/xinput_pads.h"

#include "engine/core/memory/log.h"
#include "platform/kernel/module_registry.h"

namespace {

// Joystick button n is pressed when entry n's bit is set in wButtons, so this order decides which
// XInput button becomes which joystick button.
constexpr DWORD kXInputButtonBits[10] = {XINPUT_GAMEPAD_A,
                                         XINPUT_GAMEPAD_B,
                                         XINPUT_GAMEPAD_X,
                                         XINPUT_GAMEPAD_Y,
                                         XINPUT_GAMEPAD_LEFT_SHOULDER,
                                         XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                         XINPUT_GAMEPAD_BACK,
                                         XINPUT_GAMEPAD_START,
                                         XINPUT_GAMEPAD_LEFT_THUMB,
                                         XINPUT_GAMEPAD_RIGHT_THUMB};

}  // namespace

void LoadXInput() {
    LogText("XInput DLL の読み込み中... ");
    HMODULE module = LoadLibraryA("xinput1_3.dll");
    if (!module) module = LoadLibraryA("xinput9_1_0.dll");
    if (!module) {
        LogText("失敗、XInputは使用しません\n");
        return;
    }
    LogText("成功\n");
    inputState.xinputModule = module;
    inputState.XInputGetState =
        reinterpret_cast<XInputGetStateFunction>(GetProcAddress(module, "XInputGetState"));
    inputState.XInputSetState =
        reinterpret_cast<XInputSetStateFunction>(GetProcAddress(module, "XInputSetState"));
}

void FreeXInput() {
    if (inputState.xinputModule) FreeLibrary(inputState.xinputModule);
    // Clearing the pointers turns later Find, Update and Apply calls into no-ops instead of calls
    // into an unloaded module.
    inputState.xinputModule = nullptr;
    inputState.XInputGetState = nullptr;
    inputState.XInputSetState = nullptr;
}

void FindXInputPads() {
    // Users 0 to 3 are probed; a nonzero return means no controller there. Each found pad is
    // appended at the current padCount.
    for (int user = 0; user < 4 && inputState.XInputGetState; ++user) {
        XINPUT_STATE probe;
        if (inputState.XInputGetState(DWORD(user), &probe) != 0) continue;
        LogPrintf("ジョイパッドナンバー %d は Xbox360 Controller です", inputState.padCount);
        JoypadRecord& pad = inputState.pads[inputState.padCount++];
        std::memset(&pad, 0, sizeof(pad));
        pad.xinputPad = user;
        pad.deadZone = kDefaultPadDeadZone;
        pad.vibrationPower = kDefaultVibrationPower;
        ClearPadState(&pad.state);
    }
}

void UpdateXInputPad(JoypadRecord& pad) {
    if (!inputState.XInputGetState ||
        inputState.XInputGetState(DWORD(pad.xinputPad), &pad.xinputState) != 0) {
        // Only the packet is zeroed; pad.state is not converted, so the last joystick state stays.
        std::memset(&pad.xinputState, 0, sizeof(pad.xinputState));
        return;
    }
    ConvertXInputState(&pad);
}

void ApplyXInputMotors(JoypadRecord& pad, uint32_t motor1, uint32_t motor2) {
    const bool changed1 = motor1 != pad.motor1Applied, changed2 = motor2 != pad.motor2Applied;
    // Nothing is sent when neither requested value differs from the applied one.
    if (!(changed1 || changed2) || !inputState.XInputSetState) return;
    XINPUT_VIBRATION speeds = {0, 0};
    // Power 0..5000 scales to 0..65535 and saturates above: power 2500 gives 2500*65535/5000 =
    // 32767. The right motor takes only the power beyond 5000, so 7500 gives 32767 on the right
    // and full on the left.
    if (changed1 && motor1)
        speeds.wLeftMotorSpeed =
            pad.vibrationPower > 5000 ? 65535 : WORD(int64_t(pad.vibrationPower) * 65535 / 5000);
    if (changed2 && motor2)
        speeds.wRightMotorSpeed = WORD((int64_t(pad.vibrationPower) - 5000) * 65535 / 5000);
    inputState.XInputSetState(DWORD(pad.xinputPad), &speeds);
}

int32_t XInputStickAxis(int16_t value, uint32_t deadZone, bool inverted) {
    // The 16.16 dead zone is scaled to the stick's 32767 range: deadZone 32768 (0.5) gives dz
    // 16383, and value 24575 maps to (24575-16383)*1000/16384 = 500.
    int32_t dz = int16_t((deadZone * 32767u) >> 16);
    int32_t result;
    // The extremes map straight to ±1000, keeping -32768, whose magnitude exceeds 32767, from
    // scaling past -1000.
    if (value == -32768) {
        result = -1000;
    } else if (value == 32767) {
        result = 1000;
    } else if (value >= -dz && value <= dz) {
        result = 0;
    } else {
        int32_t moved = value > 0 ? value - dz : value + dz;
        result = moved * 1000 / (32767 - dz);
    }
    return inverted ? -result : result;
}

int32_t XInputTriggerAxis(uint8_t left, uint8_t right, uint32_t deadZone) {
    // The same scaling on the 0..255 trigger range: deadZone 32768 gives t 127, so left 191 adds
    // 500 and right 191 subtracts 500, and both pulled equally give 0.
    int32_t t = int32_t((deadZone * 255u) >> 16);
    int32_t z = 0;
    if (left > t) z = (left - t) * 1000 / (255 - t);
    if (right > t) z += (t - right) * 1000 / (255 - t);
    return z;
}

uint32_t XInputPov(uint16_t buttons) {
    bool up = buttons & XINPUT_GAMEPAD_DPAD_UP, down = buttons & XINPUT_GAMEPAD_DPAD_DOWN;
    bool left = buttons & XINPUT_GAMEPAD_DPAD_LEFT, right = buttons & XINPUT_GAMEPAD_DPAD_RIGHT;
    // Diagonals need two adjacent bits; a lone direction needs its perpendicular bits clear.
    // Values are hundredths of a degree clockwise from up.
    if (up && !left && !right) return 0;
    if (up && right) return 4500;
    if (right && !up && !down) return 9000;
    if (right && down) return 13500;
    if (down && !right && !left) return 18000;
    if (down && left) return 22500;
    if (left && !up && !down) return 27000;
    if (left && up) return 31500;
    return kPovCentred;
}

void ConvertXInputState(JoypadRecord* pad) {
    const XINPUT_GAMEPAD& gamepad = pad->xinputState.Gamepad;
    DIJOYSTATE& state = pad->state;
    state.lX = XInputStickAxis(gamepad.sThumbLX, pad->deadZone, false);
    // XInput thumb Y is positive upward; the joystick state takes the opposite sign.
    state.lY = XInputStickAxis(gamepad.sThumbLY, pad->deadZone, true);
    state.lRx = XInputStickAxis(gamepad.sThumbRX, pad->deadZone, false);
    state.lRy = XInputStickAxis(gamepad.sThumbRY, pad->deadZone, true);
    for (int button = 0; button < 10; ++button)
        state.rgbButtons[button] = gamepad.wButtons & kXInputButtonBits[button] ? 0x80 : 0;
    state.rgdwPOV[0] = XInputPov(gamepad.wButtons);
    // XInput has one d-pad, so the other three POVs always read centred.
    state.rgdwPOV[1] = state.rgdwPOV[2] = state.rgdwPOV[3] = kPovCentred;
    state.lZ = XInputTriggerAxis(gamepad.bLeftTrigger, gamepad.bRightTrigger, pad->deadZone);
}
